// SPDX-License-Identifier: GPL-3.0-or-later
// Windows-1252 <-> Unicode with the program's own code-point table.
#include "core/Cp1252.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace UUtil;

namespace {

TEST(Cp1252, EveryByteRoundTripsThroughUtf16AndUtf8) {
    std::string all;
    for (int b = 0; b < 256; ++b)
        all.push_back(static_cast<char>(b));
    EXPECT_EQ(Cp1252FromUtf16(Utf16FromCp1252(all)), all);
    EXPECT_EQ(Cp1252FromUtf8(Utf8FromCp1252(all)), all);
    EXPECT_TRUE(IsValidUtf8(Utf8FromCp1252(all)));
}

TEST(Cp1252, TheHighBlockMapsToItsTypographicCharacters) {
    const std::pair<char32_t, int> kCases[] =
        {
            {U'€', 0x80},      {U'‚', 0x82},    {U'Š', 0x8A},
            {U'Œ', 0x8C},      {U'Ž', 0x8E},    {U'‘', 0x91},
            {U'’', 0x92},      {U'“', 0x93},    {U'–', 0x96},
            {U'—', 0x97},      {U'š', 0x9A},    {U'œ', 0x9C},
            {U'Ÿ', 0x9F},      {U'é', 0xE9},    {U'ÿ', 0xFF},
            {U'\u00A0', 0xA0}, {U'A', 0x41},    {U'\u0081', 0x81},
            {U'\u009D', 0x9D}, // undefined in Windows-1252: kept as C1 controls
            {U'ł', -1},        {U'ı', -1},      {U'Ω', -1},
            {U'\u0301', -1},   {U'\u200F', -1}, {U'😀', -1},
            {U'\u0080', -1},   {U'\u0092', -1}, // C1 controls whose bytes are taken by characters
        };
    for (const auto& [cp, byte] : kCases) {
        EXPECT_EQ(Cp1252FromCodePoint(cp), byte) << static_cast<unsigned>(cp);
        if (byte >= 0) {
            EXPECT_EQ(CodePointFromCp1252(static_cast<unsigned char>(byte)), cp);
        }
    }
}

TEST(Cp1252, DropsWhatHasNoCodeAndLoneSurrogates) {
    const struct {
        const char* label;
        std::u16string utf16;
        std::string cp1252;
    } kCases[] = {
        {"Polish", u"Łukasz Wałęsa", "ukasz Wasa"},
        {"Turkish dotless i", u"Işık", "Ik"},
        {"Greek", u"Ωmega", "mega"},
        {"emoji pair dropped as one", u"a😀b", "ab"},
        {"lone high surrogate", std::u16string(u"a") + char16_t(0xD83D) + u"b", "ab"},
        {"lone low surrogate", std::u16string(u"a") + char16_t(0xDE00) + u"b", "ab"},
        {"high surrogate at the end", std::u16string(u"a") + char16_t(0xD83D), "a"},
        {"right-to-left mark", u"a\u200Fb", "ab"},
        {"typographic quotes", u"l’Œuvre €", "l\x92\x8Cuvre \x80"},
    };
    for (const auto& c : kCases)
        EXPECT_EQ(Cp1252FromUtf16(c.utf16), c.cp1252) << c.label;
}

TEST(Cp1252, Utf8ValidationAndLenientDecoding) {
    const struct {
        const char* label;
        std::string_view utf8;
        bool valid;
        std::string_view cp1252;
    } kCases[] = {
        {"ascii", "Jean", true, "Jean"},
        {"accents", "\xC3\xA9l\xC3\xA8ve", true, "\xE9l\xE8ve"},
        {"euro", "\xE2\x82\xAC", true, "\x80"},
        {"four-byte emoji",
         "a\xF0\x9F\x98\x80"
         "b",
         true, "ab"},
        {"overlong slash",
         "a\xC0\xAF"
         "b",
         false, "ab"},
        {"encoded surrogate",
         "a\xED\xA0\x80"
         "b",
         false, "ab"},
        {"above U+10FFFF",
         "a\xF4\x90\x80\x80"
         "b",
         false, "ab"},
        {"cut sequence", "a\xE2\x82", false, "a"},
        {"lone continuation",
         "\x80"
         "a",
         false, "a"},
        {"Latin-1 byte", "caf\xE9", false, "caf"},
    };
    for (const auto& c : kCases) {
        EXPECT_EQ(IsValidUtf8(c.utf8), c.valid) << c.label;
        EXPECT_EQ(Cp1252FromUtf8(c.utf8), c.cp1252) << c.label;
    }
}

// The one-pass conversion below the combining marks agrees with validating and converting apart:
// every character of one and two bytes, each between ASCII letters and at the end (where a
// longer name left the scratch string longer), and the broken sequences that look like them.
TEST(Cp1252, NamesBelowTheCombiningMarksConvertInOnePass) {
    std::vector<std::string> texts;
    for (char32_t cp = 0; cp < 0x300; ++cp) {
        std::string c;
        AppendUtf8(c, cp);
        texts.push_back("Ren" + c + "e");
        texts.push_back("x" + c);
    }
    for (const std::string_view broken : {"\x80", "\xBF", "\xC0\x80", "\xC1\xBF", "\xC2", "\xC3(",
                                          "\xCB", "caf\xE9", "\xC3\xA9\xC3", "\xC2\xC2\xA0"})
        texts.push_back("Jean" + std::string(broken) + "ne");
    std::string scratch(64, '#');
    for (const std::string& text : texts) {
        std::string_view name;
        const bool converted = CoreNameWithoutComposition(text, scratch, name);
        const bool expected =
            IsValidUtf8(text) && std::none_of(text.begin(), text.end(), [](char c) {
                return static_cast<unsigned char>(c) >= 0xCC;
            });
        EXPECT_EQ(converted, expected) << text;
        if (converted && expected) {
            EXPECT_EQ(name, Cp1252FromUtf8(text)) << text;
        }
    }
    // From U+0300 on, composition may change the text: the caller composes it first, but for
    // letters and punctuation that stand composed (edge_tests checks them against Qt).
    std::string_view name = "unchanged";
    EXPECT_FALSE(CoreNameWithoutComposition("Jose\xCC\x81", scratch, name));
    EXPECT_FALSE(CoreNameWithoutComposition("\xE2\x84\xA6", scratch, name)); // the ohm sign, Ω
    EXPECT_FALSE(CoreNameWithoutComposition("\xCE\x91\xED\xA0\x80", scratch, name));
    EXPECT_EQ(name, "unchanged");
    ASSERT_TRUE(CoreNameWithoutComposition("D\xE2\x80\x99"
                                           "Aubign\xC3\xA9 \xCE\x91",
                                           scratch, name));
    EXPECT_EQ(name, "D\x92"
                    "Aubign\xE9 "); // ’ has a byte, α none
}

} // namespace
