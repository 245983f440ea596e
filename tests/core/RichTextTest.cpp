// SPDX-License-Identifier: GPL-3.0-or-later
// The rich-text reader on every angel fragment and on malformed input.
#include "core/RichText.h"

#include "core/UUtil.h"

#include <gtest/gtest.h>
#include <random>
#include <string>

using namespace UUtil;

namespace {

// Parses the fragment, then flattens it to plain text with paragraphs joined by newlines.
std::string Plain(std::string_view rtf) {
    return PlainText(ReadRichText(rtf));
}

// Each fragment gives three paragraphs, all at 20 half-points: the bold name, an empty paragraph,
// then the phrase. The phrase ends with a period and keeps no brace or backslash left from the
// markup.
TEST(RichText, EveryAngelFragmentReadsAsBoldNameEmptyLinePhrase) {
    for (int row = kFirstRow; row <= kLastRow; ++row) {
        SCOPED_TRACE(row);
        const TRichDocument doc = ReadRichText(AngelText(row));
        ASSERT_EQ(doc.paragraphs.size(), 3u);

        const auto& name = doc.paragraphs[0].runs;
        ASSERT_EQ(name.size(), 1u);
        EXPECT_EQ(name[0].text, AngelRow(row)[0]);
        EXPECT_TRUE(name[0].bold);
        EXPECT_EQ(name[0].halfPoints, 20);

        EXPECT_TRUE(doc.paragraphs[1].runs.empty());
        EXPECT_FALSE(doc.paragraphs[1].bold);
        EXPECT_EQ(doc.paragraphs[1].halfPoints, 20);

        const auto& phrase = doc.paragraphs[2].runs;
        ASSERT_EQ(phrase.size(), 1u);
        EXPECT_FALSE(phrase[0].bold);
        EXPECT_EQ(phrase[0].halfPoints, 20);
        EXPECT_EQ(phrase[0].text.back(), '.');
        EXPECT_EQ(phrase[0].text.find_first_of("\\{}"), std::string::npos);
    }
}

TEST(RichText, DecodesEscapesAndQuotes) {
    // The literals are split after hex escapes so that following letters such as e or a are not
    // read as more hex digits.
    EXPECT_EQ(Plain(AngelText(25)), "NITH-HAIAH\n\nDieu qui donne la sagesse.");
    // The space after \rquote belongs to the control word; exactly two digits form an escape.
    EXPECT_EQ(Plain(AngelText(3)), "SITAEL\n\nDieu, l\x92"
                                   "esp\xE9rance de toutes les cr\xE9"
                                   "atures.");
    EXPECT_EQ(Plain(AngelText(24)), "HAEUIAH\n\nDieu bon par lui-m\xEA"
                                    "me.");
}

TEST(RichText, GroupsSaveAndRestoreTheCharacterState) {
    // Inside the inner group, bold and size 40 apply only to b; closing it restores size 30
    // without bold for c. Leaving the outer group brings back the default of 24 for d.
    const TRichDocument doc = ReadRichText("{\\fs30 a{\\b\\fs40 b}c}d");
    ASSERT_EQ(doc.paragraphs.size(), 1u);
    const auto& runs = doc.paragraphs[0].runs;
    ASSERT_EQ(runs.size(), 4u);
    EXPECT_EQ(runs[0].text, "a");
    EXPECT_EQ(runs[0].halfPoints, 30);
    EXPECT_EQ(runs[1].text, "b");
    EXPECT_TRUE(runs[1].bold);
    EXPECT_EQ(runs[1].halfPoints, 40);
    EXPECT_EQ(runs[2].text, "c");
    EXPECT_FALSE(runs[2].bold);
    EXPECT_EQ(runs[2].halfPoints, 30);
    EXPECT_EQ(runs[3].text, "d");
    EXPECT_EQ(runs[3].halfPoints, 24);
}

TEST(RichText, ToleratesMalformedInput) {
    const struct {
        const char* label;
        std::string_view rtf;
        std::string_view plain;
    } kCases[] = {
        {"empty", "", ""},
        {"unclosed group", "{\\rtf1\\b abc", "abc"},
        {"extra closing braces", "}}}abc}", "abc"},
        {"escape cut short", "ab\\'e", "ab"},
        {"escape with one digit", "ab\\'9", "ab"},
        {"escape with bad digits", "\\'zzab", "zzab"},
        {"capital hex digits", "\\'E9", "\xE9"},
        {"stray backslash at the end", "abc\\", "abc"},
        {"huge parameter", "\\fs99999999999999999999999 x", "x"},
        {"negative parameter", "\\fs-20 x", "x"},
        {"unknown control word", "\\foo bar \\zzz1 baz", "bar baz"},
        {"unknown destination", "{\\*\\generator Writer {nested} \\}}shown", "shown"},
        {"unclosed destination", "a{\\*\\x hidden", "a"},
        {"font table", "{\\rtf1{\\fonttbl{\\f0 Arial;}}x}", "x"},
        {"escaped braces and backslash", "\\{\\}\\\\", "{}\\"},
        {"source line breaks", "a\r\nb\n", "ab"},
        {"backslash line break ends a paragraph", "a\\\nb", "a\nb"},
        {"unicode escape with fallback", "\\u8217?s \\u20013?x", "\x92s ?x"},
        {"long control word", "\\abcdefghijklmnopqrstuvwxyzabcdefghijklmnop x", "x"},
        {"trailing paragraph end", "a\\par", "a"},
        {"empty paragraphs", "\\par\\par a", "\n\na"},
        {"raw high bytes pass", "\xE9\x92", "\xE9\x92"},
        {"NUL byte", std::string_view("a\0b", 3), std::string_view("a\0b", 3)},
    };
    for (const auto& c : kCases)
        EXPECT_EQ(Plain(c.rtf), c.plain) << c.label;
}

// The only check is that the plain text never grows past the input. The inputs stress nesting
// depth (4 million open braces), unmatched closers, half a million paragraphs, cut escapes inside
// groups, and random markup.
TEST(RichText, MegabytesOfHostileInputStayBounded) {
    const std::string inputs[] = {
        std::string(4'000'000, '{'),
        std::string(4'000'000, '}'),
        [] {
            std::string s;
            for (int i = 0; i < 500'000; ++i)
                s += "\\par";
            return s;
        }(),
        [] {
            std::string s;
            for (int i = 0; i < 500'000; ++i)
                s += "{\\b\\'";
            return s;
        }(),
        [] {
            std::mt19937 random(7);
            std::string s(4'000'000, '\0');
            // Every character here is significant to the reader or forms part of a known control
            // word, so the random text stays dense with markup.
            const char alphabet[] = "{}\\'*abfsuparq09 -\n";
            for (char& c : s)
                c = alphabet[random() % (sizeof alphabet - 1)];
            return s;
        }(),
    };
    for (const std::string& input : inputs) {
        const TRichDocument doc = ReadRichText(input);
        EXPECT_LE(PlainText(doc).size(), input.size());
    }
}

} // namespace
