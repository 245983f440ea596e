// SPDX-License-Identifier: GPL-3.0-or-later
// One reading without a window: the five contents of the result sheet.
#include "core/Cp1252.h"
#include "core/RichText.h"
#include "core/UUtil.h"
#include "tests/ReadingTable.h"

#include <gtest/gtest.h>

using namespace UUtil;

namespace {

// Panes with an angel hold rich text; panes without one hold a single plain line.
constexpr auto kRich = TContentKind::RichText;
constexpr auto kLine = TContentKind::PlainLine;

// The readings every edition must give (tests/readings.tsv): each pane's kind and content, the
// plain text it shows, the sum as a number and as text, and the essence.
TEST(ResultSheet, FillsTheFiveContentsOfTheReadingTable) {
    for (const VelmarinTests::TReadingRow& row :
         VelmarinTests::ReadReadingTable(VELMARIN_READINGS)) {
        SCOPED_TRACE(row.tag);
        // The table is UTF-8, so names are converted to Windows-1252 before computing, and the
        // shown texts are converted back for comparison.
        const std::string prenom = Cp1252FromUtf8(row.prenom);
        const std::string nom = Cp1252FromUtf8(row.nom);
        const TResultSheet sheet = ComputeResultSheet(prenom, nom);
        const struct {
            const TPaneContent& content;
            int row;
            const std::string& shown;
        } panes[] = {{sheet.dieu, row.dieu, row.texteDieu},
                     {sheet.guide, row.guide, row.texteGuide},
                     {sheet.voix, row.voix, row.texteVoix}};
        for (const auto& pane : panes) {
            // IsRow decides whether a number has an angel; otherwise the pane holds kNoAngel as a
            // plain line.
            const bool angel = IsRow(pane.row);
            EXPECT_EQ(pane.content.kind, angel ? kRich : kLine);
            EXPECT_EQ(pane.content.text, angel ? AngelText(pane.row) : kNoAngel);
            // Rich content is parsed and flattened to plain text before it is compared with what
            // the pane shows.
            const std::string plain =
                angel ? PlainText(ReadRichText(pane.content.text)) : std::string(pane.content.text);
            EXPECT_EQ(Utf8FromCp1252(plain), pane.shown);
        }
        EXPECT_EQ(sheet.numbers.sum, row.velmarin);
        EXPECT_EQ(sheet.sum, std::to_string(row.velmarin));
        EXPECT_EQ(Utf8FromCp1252(sheet.essence), row.texteEssence);
        EXPECT_EQ(sheet.numbers, ReadingNumbers(prenom, nom));
    }
}

TEST(ResultSheet, ApologiesAreTheProgramsOwnWording) {
    EXPECT_EQ(kNoAngel, "D\xE9sol\xE9, aucun Dieu ne correspond.");
    EXPECT_EQ(kNoEssence, "D\xE9sol\xE9, aucune Essence ne correspond.");
    // 0, -1 and 73 lie outside the rows and get the apologies, while 72 and 1 are edges that still
    // have texts.
    for (const std::int64_t n : {std::int64_t{0}, std::int64_t{-1}, std::int64_t{73}}) {
        EXPECT_EQ(AngelContent(n).kind, kLine);
        EXPECT_EQ(AngelContent(n).text, kNoAngel);
        EXPECT_EQ(EssenceContent(n), kNoEssence);
    }
    EXPECT_EQ(AngelContent(72).text, AngelText(72));
    EXPECT_EQ(EssenceContent(1), EssenceText(1));
}

} // namespace
