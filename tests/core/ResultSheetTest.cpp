// SPDX-License-Identifier: GPL-3.0-or-later
// One reading without a window: the five contents of the result sheet.
#include "core/UUtil.h"

#include <gtest/gtest.h>

using namespace UUtil;

namespace {

constexpr auto kRich = TContentKind::RichText;
constexpr auto kLine = TContentKind::PlainLine;

struct TPaneExpectation {
    TContentKind kind;
    int row; // the angel row shown, for a rich-text fragment
};

TEST(ResultSheet, FillsTheFiveContentsInOrder) {
    const struct {
        const char* label;
        std::string_view prenom, nom;
        TPaneExpectation dieu, guide, voix;
        std::string_view sum;
        std::string_view essence;
    } kCases[] = {
        {"Jean Dupont", "Jean", "Dupont", {kRich, 25}, {kRich, 6}, {kRich, 19}, "50", "Alchimie"},
        {"both empty", "", "", {kLine, 0}, {kLine, 0}, {kLine, 0}, "0", kNoEssence},
        {"empty first name", "", "Dupont", {kLine, 0}, {kLine, 0}, {kLine, 0}, "0", "Justice"},
        {"no vowels", "Bcd", "Fgh", {kRich, 7}, {kLine, 0}, {kRich, 7}, "14", "Loyaut\xE9"},
        {"single vowels", "a", "a", {kRich, 1}, {kRich, 1}, {kLine, 0}, "2", kNoEssence},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.label);
        const TResultSheet sheet = ComputeResultSheet(c.prenom, c.nom);
        const std::pair<const TPaneContent*, TPaneExpectation> panes[] = {
            {&sheet.dieu, c.dieu}, {&sheet.guide, c.guide}, {&sheet.voix, c.voix}};
        for (const auto& [content, expected] : panes) {
            EXPECT_EQ(content->kind, expected.kind);
            EXPECT_EQ(content->text, expected.kind == kRich ? AngelText(expected.row) : kNoAngel);
        }
        EXPECT_EQ(sheet.sum, c.sum);
        EXPECT_EQ(sheet.essence, c.essence);
        EXPECT_EQ(sheet.numbers, ReadingNumbers(c.prenom, c.nom));
    }
}

TEST(ResultSheet, ApologiesAreTheProgramsOwnWording) {
    EXPECT_EQ(kNoAngel, "D\xE9sol\xE9, aucun Dieu ne correspond.");
    EXPECT_EQ(kNoEssence, "D\xE9sol\xE9, aucune Essence ne correspond.");
    for (const std::int64_t n : {std::int64_t{0}, std::int64_t{-1}, std::int64_t{73}}) {
        EXPECT_EQ(AngelContent(n).kind, kLine);
        EXPECT_EQ(AngelContent(n).text, kNoAngel);
        EXPECT_EQ(EssenceContent(n), kNoEssence);
    }
    EXPECT_EQ(AngelContent(72).text, AngelText(72));
    EXPECT_EQ(EssenceContent(1), EssenceText(1));
}

} // namespace
