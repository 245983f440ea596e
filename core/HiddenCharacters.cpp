// SPDX-License-Identifier: GPL-3.0-or-later
// The hidden characters as ranges of code points: the C0 and C1 controls, DEL, the soft hyphen,
// and every character of the Unicode categories Cf (format), Zl and Zp (line and paragraph
// separators). Written by tools/hidden-characters.cpp from Qt Core's Unicode tables; the edge's
// tests check it against them for every code point, so a newer Unicode shows up as a failure.
#include "core/Format.h"

#include <algorithm>
#include <array>

namespace UUtil {

namespace {

struct THiddenRange {
    char32_t first;
    char32_t last;
};

constexpr std::array<THiddenRange, 23> kHiddenRanges = {{
    {0x0000, 0x001F},   {0x007F, 0x009F},   {0x00AD, 0x00AD},   {0x0600, 0x0605},
    {0x061C, 0x061C},   {0x06DD, 0x06DD},   {0x070F, 0x070F},   {0x0890, 0x0891},
    {0x08E2, 0x08E2},   {0x180E, 0x180E},   {0x200B, 0x200F},   {0x2028, 0x202E},
    {0x2060, 0x2064},   {0x2066, 0x206F},   {0xFEFF, 0xFEFF},   {0xFFF9, 0xFFFB},
    {0x110BD, 0x110BD}, {0x110CD, 0x110CD}, {0x13430, 0x13438}, {0x1BCA0, 0x1BCA3},
    {0x1D173, 0x1D17A}, {0xE0001, 0xE0001}, {0xE0020, 0xE007F},
}};

} // namespace

bool IsHiddenCharacter(char32_t cp) {
    // Latin text, nearly every name, is settled before the table: below the combining marks only
    // the controls and the soft hyphen are hidden.
    if (cp < 0x300)
        return cp < 0x20 || (cp >= 0x7F && cp <= 0x9F) || cp == 0xAD;
    const auto after =
        std::upper_bound(kHiddenRanges.begin(), kHiddenRanges.end(), cp,
                         [](char32_t c, const THiddenRange& r) { return c < r.first; });
    return after != kHiddenRanges.begin() && cp <= (after - 1)->last;
}

} // namespace UUtil
