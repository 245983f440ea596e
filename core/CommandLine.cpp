// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/CommandLine.h"

#include "core/Cp1252.h"

#include <algorithm>

namespace UUtil {

namespace {

using TKind = TOptionProblem::TKind;

// Holds argv and the option specs, and fills one TCommandLine as ReadCommandLine hands it each
// dashed argument; each Read method returns the index of the last argument it consumed, so the
// caller's loop goes on past a value taken from the next argument.
class TReader {
public:
    TReader(int argc, const char* const argv[], std::span<const TOptionSpec> specs)
        : argc_(argc)
        , argv_(argv)
        , specs_(specs) {}

    TCommandLine& Result() { return result_; }

    // Reads the option at argument i; returns the index of the last argument it used.
    int ReadLong(int i) {
        const std::string_view argument(argv_[i]);
        const std::size_t equals = argument.find('=');
        const bool hasValue = equals != std::string_view::npos;
        // Without "=", equals is npos and the substring runs to the end; with it, "--format=json"
        // has equals 8 and gives the name "format".
        const std::string_view name = argument.substr(2, hasValue ? equals - 2 : equals);
        if (name.empty()) { // "--=x": no name to look for, so no option can match it
            Problem(TKind::Unknown, i, std::string(argument));
            return i;
        }
        std::vector<const TOptionSpec*> matches;
        for (const TOptionSpec& known : specs_) {
            // An exact match drops any prefix matches found before it, so a name that begins a
            // longer one is never ambiguous.
            if (known.name == name) { // a whole name wins over the longer names it begins
                matches.assign(1, &known);
                break;
            }
            // Specs sharing an id are two spellings of one option, so a prefix matching both
            // counts once and is not reported as ambiguous.
            if (known.name.starts_with(name) &&
                std::none_of(matches.begin(), matches.end(),
                             [&known](const TOptionSpec* m) { return m->id == known.id; }))
                matches.push_back(&known);
        }
        if (matches.empty()) {
            Problem(TKind::Unknown, i, "--" + std::string(name));
            return i;
        }
        if (matches.size() > 1) {
            TOptionProblem& problem = Problem(TKind::Ambiguous, i, "--" + std::string(name));
            for (const TOptionSpec* match : matches)
                problem.candidates.push_back(match->name);
            return i;
        }
        const TOptionSpec& known = *matches.front();
        const std::string fullName = "--" + std::string(known.name);
        if (!known.takesValue) {
            if (hasValue)
                Problem(TKind::HasValue, i, fullName);
            else
                result_.options.push_back({known.id, i, {}, 0});
            return i;
        }
        if (hasValue) {
            // The value is whatever follows "=", possibly empty ("--format="), and lies in the
            // same argument.
            result_.options.push_back({known.id, i, argument.substr(equals + 1), i});
            return i;
        }
        return TakeNextAsValue(known, i, fullName);
    }

    int ReadShort(int i) {
        const std::string_view argument(argv_[i]);
        bool unknownSaid = false;
        // Each letter after the dash is its own option, read left to right: "-hv" gives h, then v.
        for (std::size_t at = 1; at < argument.size(); ++at) {
            const auto known =
                std::find_if(specs_.begin(), specs_.end(), [&](const TOptionSpec& s) {
                    return s.letter != 0 && s.letter == argument[at];
                });
            // An unknown letter is reported once for the whole argument, but the letters after it
            // are still read: with only 'h' known, "-hx" gives h and one Unknown problem "-hx".
            if (known == specs_.end()) {
                // Named as a whole: "-json" is a long option typed with one dash more often than
                // a group of letters.
                if (!unknownSaid)
                    Problem(TKind::Unknown, i, std::string(argument));
                unknownSaid = true;
                continue;
            }
            const std::string shortName = std::string("-") + known->letter;
            if (known->takesValue) {
                // The rest of the argument is the value: "-fjson" gives "json", and a lone "-f"
                // takes the next argument.
                if (at + 1 < argument.size()) {
                    result_.options.push_back({known->id, i, argument.substr(at + 1), i});
                    return i;
                }
                return TakeNextAsValue(*known, i, shortName);
            }
            // For "-h=x" the problem text is the argument up to the letter, "-h".
            if (at + 1 < argument.size() && argument[at + 1] == '=') {
                Problem(TKind::HasValue, i, std::string(argument.substr(0, at + 1)));
                return i;
            }
            result_.options.push_back({known->id, i, {}, 0});
        }
        return i;
    }

private:
    TOptionProblem& Problem(TKind kind, int index, std::string text) {
        result_.problems.push_back({kind, index, std::move(text), {}});
        return result_.problems.back();
    }

    // The value of an option is the next argument, whatever it looks like.
    int TakeNextAsValue(const TOptionSpec& known, int i, const std::string& typedName) {
        // A value-taking option in the last argument has no value to take.
        if (i + 1 >= argc_) {
            Problem(TKind::NoValue, i, typedName);
            return i;
        }
        // The next argument is taken even if it starts with a dash, as in "--format --help".
        result_.options.push_back({known.id, i, argv_[i + 1], i + 1});
        return i + 1;
    }

    int argc_;
    const char* const* argv_;
    std::span<const TOptionSpec> specs_;
    TCommandLine result_;
};

} // namespace

// The earliest use in command-line order wins, whatever order the ids are listed in.
const TOptionUse* TCommandLine::First(std::initializer_list<int> ids) const {
    for (const TOptionUse& use : options)
        if (std::find(ids.begin(), ids.end(), use.id) != ids.end())
            return &use;
    return nullptr;
}

TCommandLine ReadCommandLine(int argc, const char* const argv[], std::span<const TOptionSpec> specs,
                             const TForeignArguments& foreign) {
    TReader reader(argc, argv, specs);
    TCommandLine& result = reader.Result();
    bool onlyNames = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument(argv[i]);
        // After "--", and for "-" alone, an empty argument or one without a leading dash, the
        // argument is a name.
        if (onlyNames || argument.size() < 2 || argument[0] != '-') {
            result.names.push_back(i);
            continue;
        }
        if (argument == "--") {
            onlyNames = true;
            continue;
        }
        if (foreign) {
            // The callback claims taken arguments from i on; adding taken-1 lets the loop's
            // increment step past all of them.
            if (const int taken = foreign(i); taken > 0) {
                i += taken - 1;
                continue;
            }
        }
        i = argument.starts_with("--") ? reader.ReadLong(i) : reader.ReadShort(i);
    }
    // The result lives inside reader, so it is moved out rather than copied.
    return std::move(result);
}

std::string_view ShortenedArgument(std::string_view text, std::size_t maxCharacters, bool& cut) {
    std::size_t at = 0;
    // A lead byte gives the sequence length, e.g. 0xC3 of "é" gives 2; a stray continuation, a cut
    // or an invalid sequence advances one byte and still counts as one character.
    for (std::size_t count = 0; at < text.size() && count < maxCharacters; ++count) {
        const unsigned char lead = static_cast<unsigned char>(text[at]);
        const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        at += length > 1 && at + length <= text.size() && IsValidUtf8(text.substr(at, length))
                  ? length
                  : 1;
    }
    // Cut is set only when bytes remain after the last whole character counted.
    cut = at < text.size();
    return text.substr(0, at);
}

} // namespace UUtil
