// SPDX-License-Identifier: GPL-3.0-or-later
// The --explain report as the companion composes names: the core's explanation
// (core/Explanation.h, which builds the steps and their words) over Qt's NFC and Unicode tables.
#pragma once

#include "core/CharacterSteps.h"
#include "core/Explanation.h"
#include "core/Sink.h"
#include "core/UUtil.h"

#include <QString>
#include <csignal>
#include <string_view>

namespace VelmarinCli {

// The companion writes the core's record and formats (core/Record.h, core/Format.h).
using namespace UUtil;

// How the companion composes a name: CoreName, and Qt's NFC a piece at a time.
const TNameComposer& CompanionComposer();

// The explanation of two names as the companion composes them.
class TCompanionExplanation : public UUtil::TExplanation {
public:
    TCompanionExplanation(std::string_view prenomUtf8, std::string_view nomUtf8,
                          const volatile std::sig_atomic_t* stop = nullptr)
        : UUtil::TExplanation(prenomUtf8, nomUtf8, CompanionComposer(), stop) {}
};

// The report as French text, ending with a line break, and as one JSON object.
void WriteExplanationText(const TCompanionExplanation& explanation, TSink& sink);
void WriteExplanationJson(const TCompanionExplanation& explanation, TSink& sink);

// The next piece of a name, composed, taken off the front of utf8 (see NextNamePiece): a long
// name is never held whole as Qt's text.
QString NextComposedPiece(std::string_view& utf8);

// Calls visit for each character (its code point) of the name (valid UTF-8) as the edge composes
// it (NFC), in order, while it returns true.
template <typename TVisit> void ForEachComposedCharacter(std::string_view utf8, TVisit visit) {
    while (!utf8.empty()) {
        const QString composed = NextComposedPiece(utf8);
        const qsizetype size = composed.size();
        for (qsizetype i = 0; i < size; ++i) {
            char32_t cp = composed[i].unicode();
            if (QChar::isHighSurrogate(cp) && i + 1 < size && composed[i + 1].isLowSurrogate()) {
                cp = QChar::surrogateToUcs4(composed[i].unicode(), composed[i + 1].unicode());
                ++i;
            }
            if (!visit(cp))
                return;
        }
    }
}

// The same, with what the reading makes of each character.
template <typename TVisit> void ForEachCharacterStep(std::string_view utf8, TVisit visit) {
    ForEachComposedCharacter(utf8, [&visit](char32_t cp) { return visit(CharacterStep(cp)); });
}

} // namespace VelmarinCli
