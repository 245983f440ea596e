// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/Explain.h"

#include "cli/NameEdge.h"
#include "core/Edge.h"
#include "core/Format.h"

#include <QChar>

namespace VelmarinCli {

namespace {

// Whether a character can be shown as itself: a letter, mark, digit, punctuation or symbol, as
// Qt's Unicode tables say; spaces, controls, format characters and unassigned code points are
// shown by their code point.
bool Visible(char32_t cp) {
    return QChar::isPrint(cp) && !QChar::isSpace(cp) && !IsHiddenCharacter(cp);
}

} // namespace

const TNameComposer& CompanionComposer() {
    static const TNameComposer composer{
        CoreName, [](std::string_view utf8, const std::function<bool(char32_t)>& visit) {
            ForEachComposedCharacter(utf8, visit);
        }};
    return composer;
}

QString NextComposedPiece(std::string_view& utf8) {
    // The composition the edge applies before it maps characters to Windows-1252, so that each
    // step is one character exactly as the name arithmetic received it.
    return UUtil::Composed(NameText(NextNamePiece(utf8)));
}

void WriteExplanationText(const TCompanionExplanation& explanation, TSink& sink) {
    UUtil::WriteExplanationText(explanation, CompanionComposer(), Visible, sink);
}

void WriteExplanationJson(const TCompanionExplanation& explanation, TSink& sink) {
    UUtil::WriteExplanationJson(explanation, CompanionComposer(), sink);
}

} // namespace VelmarinCli
