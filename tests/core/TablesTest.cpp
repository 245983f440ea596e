// SPDX-License-Identifier: GPL-3.0-or-later
// The angel and essence tables: every row's shape and the facts the program relies on.
#include "core/Cp1252Literal.h"
#include "core/UUtil.h"

#include <gtest/gtest.h>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

using namespace UUtil;
using namespace UUtil::literals;

namespace {

// The fixed wrapper around every angel fragment. PhraseOf strips these pieces by their lengths
// alone, so changing any of them changes where every phrase starts.
constexpr std::string_view kOpening = "{\\rtf1\\b\\f0\\fs20 ";
constexpr std::string_view kMiddle = "\\b0\\par\\par ";
constexpr std::string_view kClosing = "\\par}";

// The attribute phrase of a row, as written in its fragment.
std::string_view PhraseOf(int row) {
    // This is only meaningful for a row whose fragment has the checked shape. For row 2 it drops
    // 17 + 6 ("JELIEL") + 12 characters in front and 5 behind, leaving "Dieu secourable." with its
    // closing period.
    std::string_view fragment = AngelText(row);
    fragment.remove_prefix(kOpening.size() + AngelRow(row)[0].size() + kMiddle.size());
    fragment.remove_suffix(kClosing.size());
    return fragment;
}

// The names are read in order from one whitespace-separated list, so a hyphenated name like
// NITH-HAIAH stays one word. Repeated names such as LAUVIAH are checked at each of their rows.
TEST(AngelTable, NamesStandInRowOrder) {
    const std::string kNames =
        "VEHUIAH JELIEL SITAEL ELEMIAH MAHASIAH LELAEL ACHAIAH CAHETEL HAZIEL ALADIAH LAUVIAH "
        "HAHAIAH IEZALEL MEBAHEL HARIEL HAKAMIAH LAUVIAH CALIEL LEUVIAH PAHALIAH NELCHAEL YEIAYEL "
        "MELAHEL HAEUIAH NITH-HAIAH HAAIAH YERATEL SEHEIAH REIYEL OMAEL LECABEL VASARIAH YEHUIAH "
        "LEHAHIAH CHAVAKIAH MENADEL ANIEL HAAMIAH REHAEL YEIAZEL HAHAHEL MIKAEL VEULIAH YELAHIAH "
        "SEALIAH ARIEL ASALIAH MIHAEL VEHUEL DANIEL HAHASIAH IMAMIAH NANAEL NITHAEL MEBAHIAH POIEL "
        "NEMAMIAH YEIALEL HARAHEL MITZRAEL UMABEL IAH-HEL ANAUEL MEHIEL DAMABIAH MANAKEL EYAEL "
        "HABUHIAH ROCHEL JABAMIAH HAIAYEL MUMIAH";
    std::istringstream names(kNames);
    std::string name;
    int row = 0;
    // The pre-increment makes the first name row 1, and the final count confirms the list held
    // exactly 72 names.
    while (names >> name)
        EXPECT_EQ(AngelRow(++row)[0], name) << row;
    EXPECT_EQ(row, 72);
}

// ASSERTs stop the current row at its first fault, so the phrase scan below only runs on fragments
// whose prefix and suffix lengths PhraseOf can trust.
TEST(AngelTable, EveryFragmentHasTheFragmentShape) {
    for (int row = kFirstRow; row <= kLastRow; ++row) {
        SCOPED_TRACE(row);
        const std::string_view name = AngelRow(row)[0];
        const std::string_view fragment = AngelText(row);
        ASSERT_EQ(AngelRow(row)[1], fragment);
        ASSERT_TRUE(
            fragment.starts_with(std::string(kOpening) + std::string(name) + std::string(kMiddle)));
        ASSERT_TRUE(fragment.ends_with(".\\par}"));
        EXPECT_LE(fragment.size(), 101u);

        const std::string_view phrase = PhraseOf(row);
        // The phrase must be plain 7-bit text with no bare braces, since a brace would open or
        // close an RTF group.
        for (std::size_t i = 0; i < phrase.size(); ++i) {
            const auto c = static_cast<unsigned char>(phrase[i]);
            ASSERT_LT(c, 0x80) << "raw byte at " << i;
            ASSERT_NE(c, '{');
            ASSERT_NE(c, '}');
            if (c != '\\')
                continue;
            // The only escapes: \'xx with two small hex digits, and "\rquote " with its space.
            const std::string_view rest = phrase.substr(i);
            // i lands on the space of "\rquote " and the loop's ++i steps past it, 8 characters in
            // all. In the other branch, i += 3 plus ++i skips all 4 characters of \'xx.
            if (rest.starts_with("\\rquote ")) {
                i += 7;
            } else {
                ASSERT_GE(rest.size(), 4u);
                ASSERT_EQ(rest[1], '\'') << phrase;
                // Only lowercase hex digits pass this check.
                for (const char hex : rest.substr(2, 2))
                    ASSERT_TRUE((hex >= '0' && hex <= '9') || (hex >= 'a' && hex <= 'f')) << phrase;
                i += 3;
            }
        }
    }
}

// Whole fragments are compared for a sample of rows, including both LAUVIAH rows and both
// hyphenated names, so a change of wording or escaping shows up here.
TEST(AngelTable, TellingRowsAreVerbatim) {
    const std::map<int, std::string_view> kRows = {
        {1,
         R"({\rtf1\b\f0\fs20 VEHUIAH\b0\par\par Dieu \'e9lev\'e9 et exalt\'e9 au-dessus de toute chose.\par})"},
        {2, R"({\rtf1\b\f0\fs20 JELIEL\b0\par\par Dieu secourable.\par})"},
        {3,
         R"({\rtf1\b\f0\fs20 SITAEL\b0\par\par Dieu, l\rquote esp\'e9rance de toutes les cr\'e9atures.\par})"},
        {11, R"({\rtf1\b\f0\fs20 LAUVIAH\b0\par\par Dieu lou\'e9 et exalt\'e9.\par})"},
        {17, R"({\rtf1\b\f0\fs20 LAUVIAH\b0\par\par Dieu admirable.\par})"},
        {24, R"({\rtf1\b\f0\fs20 HAEUIAH\b0\par\par Dieu bon par lui-m\'eame.\par})"},
        {25, R"({\rtf1\b\f0\fs20 NITH-HAIAH\b0\par\par Dieu qui donne la sagesse.\par})"},
        {33, R"({\rtf1\b\f0\fs20 YEHUIAH\b0\par\par Dieu qui conna\'eet toutes choses.\par})"},
        {39, R"({\rtf1\b\f0\fs20 REHAEL\b0\par\par Dieu qui re\'e7oit les p\'e9cheurs.\par})"},
        {42,
         R"({\rtf1\b\f0\fs20 MIKAEL\b0\par\par Vertu de Dieu, Maison de Dieu, Semblable \'e0 Dieu.\par})"},
        {48, R"({\rtf1\b\f0\fs20 MIHAEL\b0\par\par Dieu, p\'e8re secourable.\par})"},
        {62, R"({\rtf1\b\f0\fs20 IAH-HEL\b0\par\par Etre supr\'eame.\par})"},
        {72, R"({\rtf1\b\f0\fs20 MUMIAH\b0\par\par Fin de toutes choses.\par})"},
    };
    for (const auto& [row, fragment] : kRows)
        EXPECT_EQ(AngelText(row), fragment) << row;
}

TEST(AngelTable, SharesExactlyFiveAttributesAndPeaksAt101Characters) {
    std::map<std::string_view, std::vector<int>> rowsByPhrase;
    std::size_t longest = 0;
    for (int row = kFirstRow; row <= kLastRow; ++row) {
        // Rows are visited in ascending order, so each row list is already sorted and compares
        // directly with kShared.
        rowsByPhrase[PhraseOf(row)].push_back(row);
        longest = std::max(longest, AngelText(row).size());
    }
    std::set<std::vector<int>> shared;
    // Only phrases used by more than one row are kept. The expected set means exactly five pairs
    // share a phrase and no phrase is used three times.
    for (const auto& [phrase, rows] : rowsByPhrase)
        if (rows.size() > 1)
            shared.insert(rows);
    const std::set<std::vector<int>> kShared = {{4, 26}, {6, 57}, {8, 36}, {33, 59}, {44, 55}};
    EXPECT_EQ(shared, kShared);
    EXPECT_EQ(longest, 101u);
    EXPECT_NE(AngelText(11), AngelText(17)); // same name, different attributes
}

TEST(ReferenceTables, SelectNothingOutsideOneTo72) {
    // Out-of-range selectors, including both int extremes, must give empty results from all three
    // accessors rather than reaching into the tables.
    for (const int n :
         {0, -1, 73, 1000, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()}) {
        EXPECT_TRUE(AngelText(n).empty()) << n;
        EXPECT_TRUE(AngelRow(n)[0].empty()) << n;
        EXPECT_TRUE(EssenceText(n).empty()) << n;
    }
}

TEST(EssenceTable, PhrasesAreDistinctPlainAndOfTheirLengths) {
    std::set<std::string_view> phrases;
    std::size_t longest = 0;
    for (int row = kFirstRow; row <= kLastRow; ++row) {
        SCOPED_TRACE(row);
        const std::string_view phrase = EssenceText(row);
        // Each essence is 6 to 62 bytes with no trailing period and no backslash or brace. Across
        // all 72 rows they must be distinct, and the longest must be exactly 62.
        EXPECT_GE(phrase.size(), 6u);
        EXPECT_LE(phrase.size(), 62u);
        EXPECT_NE(phrase.back(), '.');
        EXPECT_EQ(phrase.find_first_of("\\{}"), std::string_view::npos);
        phrases.insert(phrase);
        longest = std::max(longest, phrase.size());
    }
    EXPECT_EQ(phrases.size(), 72u);
    EXPECT_EQ(longest, 62u);
}

TEST(EssenceTable, TellingRows) {
    // The u8 literal passed through _w1252 must yield the same bytes as the hand-escaped string on
    // the next line, which checks the conversion and the table together.
    EXPECT_EQ(EssenceText(1), u8"Volonté"_w1252);
    EXPECT_EQ(EssenceText(1), "Volont\xE9");
    EXPECT_EQ(EssenceText(72), "Rena\xEEtre");
    EXPECT_EQ(EssenceText(27),
              "Propagation de la lumi\xE8re, de la civilisation et de la libert\xE9");
    EXPECT_EQ(EssenceText(49), "\xC9l\xE9vation ou Grandeur");
    EXPECT_EQ(EssenceText(50), "\xC9loquence");
    EXPECT_EQ(EssenceText(70), "Alchimie");
}

} // namespace
