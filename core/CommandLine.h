// SPDX-License-Identifier: GPL-3.0-or-later
// The options of the window and of the companion, read as GNU tools read theirs: short options
// alone or grouped ("-hv"), long options whole or cut to any unambiguous beginning ("--exp" for
// "--explain"), a value after "=" or in the next argument, options and names in any order, and
// "--" before names that start with "-". The reader only sorts the arguments; each program says
// in its own words what is wrong, and decides what an option does.
//
// getopt_long would sort them the same way, but it reports in the C library's English, never
// names the candidates of an ambiguous option to its caller, keeps its state in globals, moves
// the arguments around (the window hands them on to Qt afterwards), and the Windows C runtime has
// none.
#pragma once

#include <functional>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace UUtil {

struct TOptionSpec {
    int id;                // what the caller knows the option by
    std::string_view name; // the long name without its dashes ("help"), or empty
    char letter = 0;       // the short name ('h'), or 0
    bool takesValue = false;
};

struct TOptionUse {
    int id;
    int index;              // the argument that names it
    std::string_view value; // its value, when it takes one
    int valueIndex = 0;     // the argument that holds the value
};

struct TOptionProblem {
    enum class TKind {
        Unknown,   // text: the whole argument as typed ("-json", "--=x", "--jsno")
        Ambiguous, // text: the long option as typed, without "=..."; candidates: the long names
        HasValue,  // text: the option that takes none ("--help", "-h")
        NoValue,   // text: the option whose value is missing ("--format")
    };
    TKind kind;
    int index;
    std::string text;
    std::vector<std::string_view> candidates;
};

struct TCommandLine {
    std::vector<TOptionUse> options; // in the order given
    std::vector<int> names;          // the arguments that are no options ("-" alone is one)
    std::vector<TOptionProblem> problems;

    // The first use of any of the given options, or null.
    const TOptionUse* First(std::initializer_list<int> ids) const;
};

// How many arguments from argument i on belong to another reader (the window leaves Qt's own
// options to Qt), 0 when argument i is for this one.
using TForeignArguments = std::function<int(int i)>;

TCommandLine ReadCommandLine(int argc, const char* const argv[], std::span<const TOptionSpec> specs,
                             const TForeignArguments& foreign = {});

// The beginning of text that a message can show whole: at most maxCharacters UTF-8 characters
// (each byte that is not UTF-8 counting as one), cut between two characters. cut says whether
// anything was left off.
std::string_view ShortenedArgument(std::string_view text, std::size_t maxCharacters, bool& cut);

} // namespace UUtil
