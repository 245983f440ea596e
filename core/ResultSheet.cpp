// SPDX-License-Identifier: GPL-3.0-or-later
// One reading without a window: the numbers, and what each field shows for them. The window's
// button, the companion and the web binding all take their reading from here.
#include "core/UUtil.h"

namespace UUtil {

TPaneContent AngelContent(std::int64_t n) {
    if (!IsRow(n))
        return {TContentKind::PlainLine, kNoAngel};
    return {TContentKind::RichText, AngelText(static_cast<int>(n))};
}

std::string_view EssenceContent(std::int64_t n) {
    return IsRow(n) ? EssenceText(static_cast<int>(n)) : kNoEssence;
}

TResultSheet ComputeResultSheet(std::string_view prenom, std::string_view nom) {
    return ResultSheetOfNumbers(ReadingNumbers(prenom, nom));
}

TResultSheet ResultSheetOfNumbers(const TReadingNumbers& numbers) {
    TResultSheet sheet;
    sheet.numbers = numbers;
    sheet.dieu = AngelContent(sheet.numbers.dieu);
    sheet.guide = AngelContent(sheet.numbers.guide);
    sheet.voix = AngelContent(sheet.numbers.voix);
    sheet.sum = std::to_string(sheet.numbers.sum);
    sheet.essence = EssenceContent(sheet.numbers.essence);
    return sheet;
}

} // namespace UUtil
