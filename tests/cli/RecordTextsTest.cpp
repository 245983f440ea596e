// SPDX-License-Identifier: GPL-3.0-or-later
// The fixed texts of a reading in each form the outputs write.
#include "core/RecordTexts.h"

#include <gtest/gtest.h>

using namespace UUtil;

// Each fixed text comes in three forms: raw UTF-8, a quoted JSON string, and an unquoted TSV field
// with the line breaks escaped.
TEST(FixedTexts, ArePreparedForEveryNumberAndTheApologies) {
    EXPECT_EQ(AngelPaneForms(25).utf8, "NITH-HAIAH\n\nDieu qui donne la sagesse.");
    EXPECT_EQ(AngelPaneForms(25).json, R"("NITH-HAIAH\n\nDieu qui donne la sagesse.")");
    EXPECT_EQ(AngelPaneForms(25).tsv, R"(NITH-HAIAH\n\nDieu qui donne la sagesse.)");
    EXPECT_EQ(AngelPaneForms(3).utf8, "SITAEL\n\nDieu, l’espérance de toutes les créatures.");
    // 0, 73 and -1 each get the angel apology, and essence 0 gets its own.
    for (const std::int64_t outside : {std::int64_t{0}, std::int64_t{73}, std::int64_t{-1}})
        EXPECT_EQ(AngelPaneForms(outside).utf8, "Désolé, aucun Dieu ne correspond.");
    EXPECT_EQ(EssenceForms(49).utf8, "Élévation ou Grandeur");
    EXPECT_EQ(EssenceForms(0).json, R"("Désolé, aucune Essence ne correspond.")");
}
