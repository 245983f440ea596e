// SPDX-License-Identifier: GPL-3.0-or-later
// Faults found while fuzzing the edge and measuring huge names, each kept as the smallest input
// that shows it.
#include "core/Edge.h"

#include <gtest/gtest.h>
#include <string>

namespace {

// Qt 6.4's composition loses its place after a character outside the BMP that it has just
// composed or decomposed (here the Kaithi letter U+1109A, alone or as U+11099 + U+110BA): the next
// letter is left decomposed, so Å or Š arrives as a plain A or S and counts as a letter that the
// folding table drops. The rest of the name must compose as if that character were not there.
TEST(Regression, ComposesPastCharactersOutsideTheBmp) {
    const struct {
        const char* label;
        std::u32string typed;
        std::string cp1252;
    } kCases[] = {
        {"decomposed A ring after a composed letter", U"\U00011099\U000110BAA\u030A", "\xC5"},
        {"precomposed A ring after a composed letter", U"Jean\U00011099\U000110BA\u00C5sa",
         "Jean\xC5sa"},
        {"precomposed S caron after a decomposed letter", U"\u0338\U0001109A\u0160", "\x8A"},
        // The letter right after it may itself be outside Latin-1 and need recomposing: the
        // angstrom sign composes to Å, and A with dot below has no Windows-1252 code at all.
        {"angstrom sign right after the letter", U"\U0001109A\u212B", "\xC5"},
        {"A dot below after the letter and a mark", U"\u03B1\u0303\U0001109A\u0334\u1EA0", ""},
        // Not every starter may begin a new piece: the Tibetan vowel sign U+0F81 has combining
        // class 0 but decomposes into two marks, which join the marks before it. Put in order,
        // the dot below then reaches the S first, and S with dot below has no code.
        {"S caron, a mark outside the BMP, a Tibetan sign, a dot below",
         U"\u0160\U0001D165\u0F81\u0323", ""},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.label);
        const QString typed =
            QString::fromUcs4(c.typed.data(), static_cast<qsizetype>(c.typed.size()));
        EXPECT_EQ(UUtil::ToWindows1252(typed), c.cp1252);
    }
}

} // namespace
