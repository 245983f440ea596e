// SPDX-License-Identifier: GPL-3.0-or-later
// The rich-text reader: one forward pass, a stack of character states for groups, and nothing
// that can read past the end of its input.
#include "core/RichText.h"

#include "core/Cp1252.h"

#include <algorithm>

namespace UUtil {
namespace {

struct TCharState {
    bool bold = false;
    int halfPoints = 24;
};

// Font sizes outside this range are ignored rather than trusted: \fs0 or \fs999999999 would
// only make a pane unreadable.
constexpr int kMinHalfPoints = 2;
constexpr int kMaxHalfPoints = 3276;
// Numeric parameters are read to the end of their digits but saturate here, so a parameter of a
// thousand digits neither overflows nor ends the control word early.
constexpr long kParameterLimit = 1'000'000'000L;

int HexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

bool IsLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

class TReader {
public:
    explicit TReader(std::string_view rtf)
        : input(rtf) {}

    TRichDocument Read() {
        while (pos < input.size()) {
            const char c = input[pos++];
            switch (c) {
            case '{':
                OpenGroup();
                break;
            case '}':
                CloseGroup();
                break;
            case '\\':
                ReadControl();
                break;
            case '\r':
            case '\n':
                break; // line breaks in the source are not text
            default:
                AppendText(c);
                break;
            }
        }
        if (!paragraph.runs.empty())
            EndParagraph();
        return std::move(document);
    }

private:
    void OpenGroup() {
        stack.push_back(state);
        // "{\*" marks a destination the reader may not know: skip the whole group.
        if (input.substr(pos, 2) == "\\*") {
            SkipGroup();
        }
    }

    void CloseGroup() {
        if (stack.empty())
            return; // an unbalanced brace closes nothing
        state = stack.back();
        stack.pop_back();
    }

    // Skips to the end of the group opened just before pos, nested groups and escaped braces
    // included; an unclosed group runs to the end of the input.
    void SkipGroup() {
        int depth = 1;
        while (pos < input.size() && depth > 0) {
            const char c = input[pos++];
            if (c == '\\')
                ++pos; // the escaped character, whatever it is, cannot open or close a group
            else if (c == '{')
                ++depth;
            else if (c == '}')
                --depth;
        }
        if (pos > input.size())
            pos = input.size();
        CloseGroup();
    }

    void ReadControl() {
        if (pos >= input.size())
            return; // a stray backslash at the very end
        const char c = input[pos];
        if (IsLetter(c)) {
            ReadControlWord();
            return;
        }
        ++pos;
        switch (c) {
        case '\'':
            ReadHexEscape();
            break;
        case '\\':
        case '{':
        case '}':
            AppendText(c);
            break;
        case '~':
            AppendText('\xA0'); // non-breaking space
            break;
        case '_':
            AppendText('-'); // non-breaking hyphen
            break;
        case '\r':
        case '\n':
            EndParagraph(); // a backslash before a line break is a paragraph end
            break;
        default:
            break; // \-, \*, \| and unknown control symbols show nothing
        }
    }

    void ReadHexEscape() {
        // Exactly two hexadecimal digits belong to the escape; one cut short or with a bad digit
        // shows nothing, and what follows it is read as usual.
        if (pos + 2 > input.size()) {
            pos = input.size();
            return;
        }
        const int high = HexValue(input[pos]);
        const int low = HexValue(input[pos + 1]);
        if (high < 0 || low < 0)
            return;
        pos += 2;
        AppendText(static_cast<char>(high * 16 + low));
    }

    void ReadControlWord() {
        const std::size_t start = pos;
        while (pos < input.size() && IsLetter(input[pos]))
            ++pos;
        const std::string_view word = input.substr(start, pos - start);

        bool hasParameter = false;
        bool negative = false;
        long parameter = 0;
        if (pos < input.size() && input[pos] == '-' && pos + 1 < input.size() &&
            IsDigit(input[pos + 1])) {
            negative = true;
            ++pos;
        }
        while (pos < input.size() && IsDigit(input[pos])) {
            hasParameter = true;
            if (parameter < kParameterLimit)
                parameter = parameter * 10 + (input[pos] - '0');
            ++pos;
        }
        if (negative)
            parameter = -parameter;
        // The one space that ends a control word belongs to it.
        if (pos < input.size() && input[pos] == ' ')
            ++pos;

        Apply(word, hasParameter, parameter);
    }

    void Apply(std::string_view word, bool hasParameter, long parameter) {
        if (word == "b") {
            state.bold = !hasParameter || parameter != 0;
        } else if (word == "fs") {
            if (hasParameter && parameter >= kMinHalfPoints && parameter <= kMaxHalfPoints)
                state.halfPoints = static_cast<int>(parameter);
        } else if (word == "plain") {
            state = TCharState{};
        } else if (word == "par" || word == "line") {
            EndParagraph();
        } else if (word == "rquote") {
            AppendText('\x92');
        } else if (word == "lquote") {
            AppendText('\x91');
        } else if (word == "rdblquote") {
            AppendText('\x94');
        } else if (word == "ldblquote") {
            AppendText('\x93');
        } else if (word == "endash") {
            AppendText('\x96');
        } else if (word == "emdash") {
            AppendText('\x97');
        } else if (word == "tab") {
            AppendText('\t');
        } else if (word == "u" && hasParameter) {
            // \uN gives a Unicode character (negative N for the upper half of 16 bits), followed
            // by one fallback character that a reader knowing \u skips.
            const long unit = parameter < 0 ? parameter + 65536 : parameter;
            const int byte =
                unit >= 0 && unit <= 0xFFFF ? Cp1252FromCodePoint(static_cast<char32_t>(unit)) : -1;
            AppendText(byte >= 0 ? static_cast<char>(byte) : '?');
            SkipFallback();
        } else if (word == "fonttbl" || word == "colortbl" || word == "stylesheet" ||
                   word == "info" || word == "pict") {
            if (!stack.empty())
                SkipGroup(); // tables and pictures hold no text of the document
        }
        // \rtf, \f, \b0's relatives and every unknown word change nothing we show.
    }

    void SkipFallback() {
        if (pos >= input.size())
            return;
        if (input[pos] == '\\' && pos + 1 < input.size() && input[pos + 1] == '\'') {
            pos = std::min(pos + 4, input.size());
        } else if (input[pos] != '\\' && input[pos] != '{' && input[pos] != '}') {
            ++pos;
        }
    }

    void AppendText(char c) {
        std::vector<TRichRun>& runs = paragraph.runs;
        if (runs.empty() || runs.back().bold != state.bold ||
            runs.back().halfPoints != state.halfPoints) {
            runs.push_back(TRichRun{std::string(), state.bold, state.halfPoints});
        }
        runs.back().text.push_back(c);
    }

    void EndParagraph() {
        paragraph.bold = state.bold;
        paragraph.halfPoints = state.halfPoints;
        document.paragraphs.push_back(std::move(paragraph));
        paragraph = TRichParagraph{};
    }

    std::string_view input;
    std::size_t pos = 0;
    TCharState state;
    std::vector<TCharState> stack;
    TRichParagraph paragraph;
    TRichDocument document;
};

} // namespace

TRichDocument ReadRichText(std::string_view rtf) {
    return TReader(rtf).Read();
}

std::string PlainText(const TRichDocument& document) {
    std::string text;
    for (std::size_t i = 0; i < document.paragraphs.size(); ++i) {
        if (i > 0)
            text.push_back('\n');
        for (const TRichRun& run : document.paragraphs[i].runs)
            text += run.text;
    }
    return text;
}

} // namespace UUtil
