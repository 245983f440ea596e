// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/CommandLine.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using UUtil::TOptionProblem;
using TKind = TOptionProblem::TKind;

enum { kExplain, kExit, kFormat, kHelp, kVersion, kVerbose };

// "explain" and "exit" share a beginning, as do "version" and "verbose".
constexpr UUtil::TOptionSpec kSpecs[] = {
    {kExplain, "explain"},          {kExit, "exit"},
    {kFormat, "format", 'f', true}, {kHelp, "help", 'h'},
    {kVersion, "version", 'v'},     {kVerbose, "verbose"},
};

UUtil::TCommandLine Read(std::vector<const char*> arguments,
                         const UUtil::TForeignArguments& foreign = {}) {
    arguments.insert(arguments.begin(), "program");
    return UUtil::ReadCommandLine(static_cast<int>(arguments.size()), arguments.data(), kSpecs,
                                  foreign);
}

// The options read, as "id=value" in order.
std::string Uses(const UUtil::TCommandLine& line) {
    std::string text;
    for (const UUtil::TOptionUse& use : line.options) {
        text += (text.empty() ? "" : " ") + std::to_string(use.id);
        if (use.valueIndex != 0)
            text += "=" + std::string(use.value);
    }
    return text;
}

TEST(ReadCommandLine, ReadsOptionsAsGnuToolsDo) {
    struct TCase {
        std::vector<const char*> arguments;
        std::string uses;
        std::vector<int> names;
    };
    const TCase cases[] = {
        {{"--expl", "a", "--vers"}, "0 4", {2}}, // unambiguous beginnings
        {{"--exit"}, "1", {}},                   // a whole name that begins none
        {{"-hv", "-vh"}, "3 4 4 3", {}},         // grouped letters, in order
        {{"--form=tsv", "--format", "-x", "-fjson"}, "2=tsv 2=-x 2=json", {}},
        {{"-f", "tsv", "-hf", "csv"}, "2=tsv 3 2=csv", {}},   // a value ends a group
        {{"a", "-", "--", "--help", "-h"}, "", {1, 2, 4, 5}}, // "-" is a name; "--" ends options
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.uses);
        const UUtil::TCommandLine line = Read(c.arguments);
        EXPECT_TRUE(line.problems.empty());
        EXPECT_EQ(Uses(line), c.uses);
        EXPECT_EQ(line.names, c.names);
    }
}

TEST(ReadCommandLine, NamesEachProblemAsTypedAndGoesOn) {
    struct TCase {
        std::vector<const char*> arguments;
        TKind kind;
        std::string text;
        std::vector<std::string_view> candidates;
    };
    const TCase cases[] = {
        {{"--ex"}, TKind::Ambiguous, "--ex", {"explain", "exit"}},
        {{"--ver=1"}, TKind::Ambiguous, "--ver", {"version", "verbose"}},
        {{"--=x"}, TKind::Unknown, "--=x", {}},
        {{"--=x", "--gros=1"}, TKind::Unknown, "--=x", {}}, // the first one is named first
        {{"--gros=1"}, TKind::Unknown, "--gros", {}},
        {{"-json"}, TKind::Unknown, "-json", {}},
        {{"--help=x"}, TKind::HasValue, "--help", {}},
        {{"--he=x"}, TKind::HasValue, "--help", {}},
        {{"-v=1"}, TKind::HasValue, "-v", {}},
        {{"--form"}, TKind::NoValue, "--format", {}},
        {{"-f"}, TKind::NoValue, "-f", {}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.text);
        const UUtil::TCommandLine line = Read(c.arguments);
        ASSERT_FALSE(line.problems.empty());
        const TOptionProblem& problem = line.problems.front();
        EXPECT_EQ(problem.kind, c.kind);
        EXPECT_EQ(problem.text, c.text);
        EXPECT_EQ(problem.index, 1);
        EXPECT_EQ(problem.candidates, c.candidates);
        EXPECT_EQ(Uses(line), ""); // an option written wrongly does not act
    }
    // The reading goes on past a problem: what follows still counts.
    const UUtil::TCommandLine line = Read({"-xh", "--gros", "--vers", "--help"});
    EXPECT_EQ(line.problems.size(), 2u);
    EXPECT_EQ(Uses(line), "3 4 3");
    ASSERT_NE(line.First({kHelp, kVersion}), nullptr);
    EXPECT_EQ(line.First({kHelp, kVersion})->index, 1);
    EXPECT_EQ(line.First({kVersion})->index, 3);
}

TEST(ReadCommandLine, LeavesForeignOptionsAndTheirValuesAlone) {
    // Stands for Qt's "-style NAME" and "-reverse".
    const auto foreign = [](int i) { return i == 1 ? 2 : i == 4 ? 1 : 0; };
    const UUtil::TCommandLine line = Read({"-style", "-h", "-v", "-reverse"}, foreign);
    EXPECT_TRUE(line.problems.empty());
    EXPECT_EQ(Uses(line), "4");
}

TEST(ShortenedArgument, CutsBetweenCharactersPastTheLimit) {
    struct TCase {
        std::string text;
        std::size_t max;
        std::string shown;
        bool cut;
    };
    const TCase cases[] = {
        {"abc", 3, "abc", false},
        {"abcd", 3, "abc", true},
        {"éé\xE2\x82\xAC€", 3, "éé\xE2\x82\xAC", true}, // whole characters, never half of one
        {"\xFF\xFE"
         "abc",
         3,
         "\xFF\xFE"
         "a",
         true},                     // a byte that is not UTF-8 counts as one
        {"\xC3", 3, "\xC3", false}, // a character cut off at the end
        {"", 3, "", false},
    };
    for (const TCase& c : cases) {
        bool cut = !c.cut;
        EXPECT_EQ(UUtil::ShortenedArgument(c.text, c.max, cut), c.shown);
        EXPECT_EQ(cut, c.cut);
    }
}

} // namespace
