// SPDX-License-Identifier: GPL-3.0-or-later
// Prints the rows of kHiddenRanges (core/HiddenCharacters.cpp) from Qt Core's Unicode tables:
// the controls, the soft hyphen and the categories Cf, Zl and Zp, as ranges of code points.
#include <QChar>
#include <cstdio>

namespace {

bool Hidden(char32_t cp) {
    if (cp < 0x300)
        return cp < 0x20 || (cp >= 0x7F && cp <= 0x9F) || cp == 0xAD;
    const QChar::Category category = QChar::category(cp);
    return category == QChar::Other_Format || category == QChar::Separator_Line ||
           category == QChar::Separator_Paragraph;
}

} // namespace

int main() {
    char32_t first = 0;
    bool inRange = false;
    for (char32_t cp = 0; cp <= 0x110000; ++cp) {
        const bool hidden = cp <= 0x10FFFF && Hidden(cp);
        if (hidden && !inRange)
            first = cp;
        if (!hidden && inRange)
            std::printf("    {0x%04X, 0x%04X},\n", static_cast<unsigned>(first),
                        static_cast<unsigned>(cp - 1));
        inRange = hidden;
    }
}
