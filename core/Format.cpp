// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/Format.h"

#include "core/CharacterSteps.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace UUtil {

namespace {

// For each byte, what a writer does with it: 0 copies it as it is; kUnicodeEscape writes the
// format's escape of its code point; kLook marks a lead byte whose character may be hidden,
// which is decoded to tell; any other value is the character that follows the backslash of a
// short escape. No hidden character lies in U+00C0..U+02FF, so the lead bytes 0xC3..0xCB of
// accented Latin letters are copied at once, like continuation bytes.
constexpr char kUnicodeEscape = 'u';
constexpr char kLook = 1;

constexpr std::array<char, 256> MakeEscapes(bool json) {
    std::array<char, 256> escapes{};
    for (int c = 0; c < 0x20; ++c)
        escapes[static_cast<std::size_t>(c)] = kUnicodeEscape;
    escapes[0x7F] = kUnicodeEscape;
    escapes[0xC2] = kLook;
    for (int c = 0xCC; c < 0x100; ++c)
        escapes[static_cast<std::size_t>(c)] = kLook;
    escapes['\\'] = '\\';
    escapes['\t'] = 't';
    escapes['\n'] = 'n';
    escapes['\r'] = 'r';
    if (json) {
        escapes['"'] = '"';
        escapes['\b'] = 'b';
        escapes['\f'] = 'f';
    }
    return escapes;
}

constexpr std::array<char, 256> kJsonEscapes = MakeEscapes(true);
constexpr std::array<char, 256> kTsvEscapes = MakeEscapes(false);

// CSV keeps tabs and line breaks (a quoted cell holds them) and every other byte as it is; only
// the hidden characters are shown by their code points.
constexpr std::array<char, 256> MakeCsvEscapes() {
    std::array<char, 256> escapes = MakeEscapes(false);
    for (const unsigned char kept : {'\\', '\t', '\n', '\r'})
        escapes[kept] = 0;
    return escapes;
}

constexpr std::array<char, 256> kCsvEscapes = MakeCsvEscapes();

// Inside a quoted cell a quote is doubled, through the same call as the code points.
constexpr std::array<char, 256> MakeCsvQuotedEscapes() {
    std::array<char, 256> escapes = MakeCsvEscapes();
    escapes['"'] = kUnicodeEscape;
    return escapes;
}

constexpr std::array<char, 256> kCsvQuotedEscapes = MakeCsvQuotedEscapes();

// The next character from p on that the table escapes, or end. escape and cp say how, and length
// how many bytes it takes. A sequence cut short (not UTF-8, outside the writers' contract) is
// copied as it is.
const char* NextEscape(const char* p, const char* end, const std::array<char, 256>& escapes,
                       char& escape, char32_t& cp, std::size_t& length) {
    while (p != end) {
        const auto lead = static_cast<unsigned char>(*p);
        escape = escapes[lead];
        if (escape == 0) {
            ++p;
            continue;
        }
        cp = lead;
        length = 1;
        if (escape != kLook)
            return p;
        length = lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        if (static_cast<std::size_t>(end - p) < length) {
            ++p;
            continue;
        }
        cp = lead & (0xFFu >> (length + 1));
        for (std::size_t k = 1; k < length; ++k)
            cp = (cp << 6) | (static_cast<unsigned char>(p[k]) & 0x3Fu);
        if (cp <= 0x10FFFF && IsHiddenCharacter(cp)) {
            escape = kUnicodeEscape;
            return p;
        }
        p += length;
    }
    return end;
}

// Appends the text with an escape for each character that needs one; the runs between are
// copied whole.
template <typename TAppendEscape>
void AppendEscapedPiece(std::string& out, std::string_view text,
                        const std::array<char, 256>& escapes, TAppendEscape appendEscape) {
    const char* run = text.data();
    const char* const end = run + text.size();
    char escape = 0;
    char32_t cp = 0;
    std::size_t length = 0;
    for (const char* p = run; (p = NextEscape(p, end, escapes, escape, cp, length)) != end;) {
        out.append(run, static_cast<std::size_t>(p - run));
        if (escape == kUnicodeEscape) {
            appendEscape(cp);
        } else {
            out.push_back('\\');
            out.push_back(escape);
        }
        p += length;
        run = p;
    }
    out.append(run, static_cast<std::size_t>(end - run));
}

// The same in pieces cut between characters, with spill called after each but the last: the
// escapes of a character never depend on its neighbours, so the pieces give the same bytes.
template <typename TAppendEscape>
void AppendEscaped(std::string& out, std::string_view text, const std::array<char, 256>& escapes,
                   const TSpillFn& spill, TAppendEscape appendEscape) {
    while (spill && text.size() > kSpillPiece) {
        std::size_t cut = kSpillPiece;
        while (cut < text.size() && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
            ++cut;
        AppendEscapedPiece(out, text.substr(0, cut), escapes, appendEscape);
        text.remove_prefix(cut);
        spill(out);
    }
    AppendEscapedPiece(out, text, escapes, appendEscape);
}

// A backslash, the letter, then the code in that many hexadecimal digits.
void AppendHexEscape(std::string& out, char letter, char32_t code, int digits) {
    out.push_back('\\');
    out.push_back(letter);
    AppendHex(out, code, digits, THexCase::Lower);
}

} // namespace

void AppendHex(std::string& out, std::uint32_t value, int digits, THexCase letters) {
    const char* const hex = letters == THexCase::Upper ? "0123456789ABCDEF" : "0123456789abcdef";
    for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4)
        out.push_back(hex[(value >> shift) & 0xF]);
}

void AppendJsonString(std::string& out, std::string_view text, const TSpillFn& spill) {
    out.push_back('"');
    AppendEscaped(out, text, kJsonEscapes, spill, [&out](char32_t cp) {
        if (cp <= 0xFFFF) {
            AppendHexEscape(out, 'u', cp, 4);
            return;
        }
        const char32_t offset = cp - 0x10000; // a surrogate pair
        AppendHexEscape(out, 'u', 0xD800 + (offset >> 10), 4);
        AppendHexEscape(out, 'u', 0xDC00 + (offset & 0x3FF), 4);
    });
    out.push_back('"');
}

void AppendTsvField(std::string& out, std::string_view text, const TSpillFn& spill) {
    AppendEscaped(out, text, kTsvEscapes, spill, [&out](char32_t cp) {
        if (cp <= 0xFFFF)
            AppendHexEscape(out, 'u', cp, 4);
        else
            AppendHexEscape(out, 'U', cp, 8);
    });
}

namespace {

// The bytes a CSV cell holds as they are, wherever they stand: printable ASCII but the quote and
// the two separators, continuation bytes, and the lead bytes of U+00C0..U+02FF, where no hidden
// character lies. A cell of such bytes, not starting like a formula, is copied whole.
constexpr std::array<bool, 256> MakeCsvPlain() {
    std::array<bool, 256> plain{};
    for (int c = 0x20; c < 0x7F; ++c)
        plain[static_cast<std::size_t>(c)] = c != '"' && c != ';' && c != ',';
    for (int c = 0x80; c < 0xC0; ++c)
        plain[static_cast<std::size_t>(c)] = true;
    for (int c = 0xC3; c <= 0xCB; ++c)
        plain[static_cast<std::size_t>(c)] = true;
    return plain;
}

constexpr std::array<bool, 256> kCsvPlain = MakeCsvPlain();

} // namespace

bool StartsAsFormula(std::string_view text) {
    if (text.empty())
        return false;
    const char lead = text.front();
    if (lead == '=' || lead == '@' || lead == '\t' || lead == '\r')
        return true;
    if (lead != '+' && lead != '-')
        return false;
    // After the sign: nothing, or a number.
    std::string_view rest = text.substr(1);
    if (rest.empty())
        return false;
    bool digit = false;
    bool exponent = false;
    while (!rest.empty()) {
        const char c = rest.front();
        if (c >= '0' && c <= '9') {
            digit = true;
            rest.remove_prefix(1);
        } else if (c == ' ' || c == '.' || c == ',') {
            rest.remove_prefix(1);
        } else if (rest.starts_with("\xC2\xA0") || rest.starts_with("\xE2\x80\xAF")) {
            rest.remove_prefix(rest.front() == '\xC2' ? 2 : 3); // thousands, as French writes them
        } else if ((c == 'e' || c == 'E') && digit && !exponent) {
            exponent = true;
            rest.remove_prefix(1);
            if (!rest.empty() && (rest.front() == '+' || rest.front() == '-'))
                rest.remove_prefix(1);
        } else if (c == '%' && digit && rest.size() == 1) {
            rest.remove_prefix(1);
        } else {
            return true;
        }
    }
    return !digit;
}

void AppendCsvCell(std::string& out, std::string_view text, char separator, const TSpillFn& spill,
                   bool quote) {
    const bool plain = std::all_of(text.begin(), text.end(),
                                   [](char c) { return kCsvPlain[static_cast<unsigned char>(c)]; });
    const bool formula = StartsAsFormula(text);
    if (plain && !formula && !quote) {
        for (; spill && text.size() > kSpillPiece; text.remove_prefix(kSpillPiece)) {
            out.append(text.substr(0, kSpillPiece));
            spill(out);
        }
        out.append(text);
        return;
    }
    // The escapes add no separator, quote or line break: the text alone says whether the cell is
    // quoted, so that it is written in one pass.
    const char special[] = {separator, '"', '\n', '\r'};
    const bool quoted = quote || text.find_first_of(std::string_view(special, sizeof special)) !=
                                     std::string_view::npos;
    if (quoted)
        out.push_back('"');
    // What a spreadsheet would run as a formula stays text behind the apostrophe spreadsheets
    // themselves use.
    if (formula)
        out.push_back('\'');
    AppendEscaped(out, text, quoted ? kCsvQuotedEscapes : kCsvEscapes, spill, [&out](char32_t cp) {
        if (cp == '"') {
            out.append("\"\"");
            return;
        }
        out.push_back('<');
        AppendCodePointName(out, cp);
        out.push_back('>');
    });
    if (quoted)
        out.push_back('"');
}

void AppendInt(std::string& out, std::int64_t n) {
    if (n >= 0 && n < 1000) { // every number of a reading
        char digits[3];
        char* at = digits + 3;
        do {
            *--at = static_cast<char>('0' + n % 10);
            n /= 10;
        } while (n > 0);
        // A pointer and a length: appending a range of iterators goes through a general replace.
        out.append(at, static_cast<std::size_t>(digits + 3 - at));
        return;
    }
    char digits[20]; // enough for any 64-bit number
    const char* const end = std::to_chars(digits, digits + sizeof digits, n).ptr;
    out.append(digits, static_cast<std::size_t>(end - digits));
}

void TJsonWriter::BeforeValue() {
    if (afterKey_) {
        afterKey_ = false;
        return;
    }
    if (!hasItems_.empty()) {
        if (hasItems_.back())
            out_.push_back(',');
        hasItems_.back() = true;
    }
}

void TJsonWriter::BeginObject() {
    BeforeValue();
    out_.push_back('{');
    hasItems_.push_back(false);
}

void TJsonWriter::EndObject() {
    out_.push_back('}');
    hasItems_.pop_back();
}

void TJsonWriter::BeginArray() {
    BeforeValue();
    out_.push_back('[');
    hasItems_.push_back(false);
}

void TJsonWriter::EndArray() {
    out_.push_back(']');
    hasItems_.pop_back();
}

void TJsonWriter::Key(std::string_view key) {
    BeforeValue();
    AppendJsonString(out_, key);
    out_.push_back(':');
    afterKey_ = true;
}

void TJsonWriter::String(std::string_view text) {
    BeforeValue();
    AppendJsonString(out_, text, spill_);
}

void TJsonWriter::Int(std::int64_t n) {
    BeforeValue();
    AppendInt(out_, n);
}

void TJsonWriter::Double(double x) {
    BeforeValue();
    if (!std::isfinite(x)) { // JSON has no infinities; none arise from finite name values
        out_.append("null");
        return;
    }
    char digits[32];
#ifdef __EMSCRIPTEN__
    // Emscripten's C++ library has no std::to_chars for floating point: the shortest "%g" form
    // that reads back as x, which is what to_chars gives for the values a reading holds.
    int length = 0;
    for (int precision = 1; precision <= 17; ++precision) {
        length = std::snprintf(digits, sizeof digits, "%.*g", precision, x);
        if (std::strtod(digits, nullptr) == x)
            break;
    }
    out_.append(digits, static_cast<std::size_t>(length));
#else
    const auto result = std::to_chars(digits, digits + sizeof digits, x);
    out_.append(digits, static_cast<std::size_t>(result.ptr - digits));
#endif
}

void TJsonWriter::Raw(std::string_view json) {
    BeforeValue();
    out_.append(json);
}

} // namespace UUtil
