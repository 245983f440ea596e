// SPDX-License-Identifier: GPL-3.0-or-later
// The --explain report: how every number of a reading comes about, from each typed character to
// the essence, as French text or as a JSON "detail" object.
//
// The numbers are the core's own steps (UUtil::NameSums, UUtil::PairSteps, UUtil::EssenceSteps);
// this file only shows them. A name can be millions of characters long, so the report is never
// held whole: everything that needs memory in proportion to the names is prepared first
// (TExplanation), and the writing then hands the report on in small blocks through a sink
// (core/Sink.h).
#pragma once

#include "core/CharacterSteps.h"
#include "core/Sink.h"
#include "core/UUtil.h"

#include <QString>
#include <csignal>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace VelmarinCli {

// The companion writes the core's record and formats (core/Record.h, core/Format.h).
using namespace UUtil;

// Calls visit for each character of the name (valid UTF-8) as the edge composes it (NFC), in
// order, while it returns true.
template <typename TVisit> void ForEachCharacterStep(std::string_view utf8, TVisit visit);

// Everything the report shows, worked out before a byte of it is written: what can run out of
// memory runs out here. Not copyable: the Windows-1252 views may point into the scratch strings.
class TExplanation {
public:
    struct TName {
        std::string_view utf8; // as given (valid UTF-8)
        std::string scratch;
        std::string_view cp1252; // what the name arithmetic reads
        UUtil::TNameSums sums;
        std::int64_t letters = 0; // how many characters the normalized name, its vowels and its
        std::int64_t vowels = 0;  // consonants hold (a digit 0 counts as a character but adds 0)
        std::int64_t consonants = 0;
    };

    // stop: where given, a stop signal that, once set, leaves the explanation unfinished.
    TExplanation(std::string_view prenomUtf8, std::string_view nomUtf8,
                 const volatile std::sig_atomic_t* stop = nullptr);
    TExplanation(const TExplanation&) = delete;
    TExplanation& operator=(const TExplanation&) = delete;

    TName prenom;
    TName nom;
    UUtil::TPairSteps dieu;
    UUtil::TPairSteps guide;
    UUtil::TPairSteps voix;
    UUtil::TEssenceSteps essence; // its numbers are the reading's own, which the steps end at
};

// The report is handed on in blocks of about this size.
inline constexpr std::size_t kExplanationBlock = std::size_t{64} << 10;

// The report as French text, ending with a line break, and as one JSON object.
void WriteExplanationText(const TExplanation& explanation, UUtil::TSink& sink);
void WriteExplanationJson(const TExplanation& explanation, UUtil::TSink& sink);

// Appends a name for a terminal: each character that could drive the terminal or hide from the
// reader (controls, format characters such as the bidirectional overrides, line separators) as
// "<U+001B>", the code point name the per-character lines use; every other character as it is.
void AppendShownName(std::string& out, std::string_view utf8);

// The next piece of a name, composed, taken off the front of utf8 (see NextNamePiece): a long
// name is never held whole as Qt's text.
QString NextComposedPiece(std::string_view& utf8);

template <typename TVisit> void ForEachCharacterStep(std::string_view utf8, TVisit visit) {
    while (!utf8.empty()) {
        const QString composed = NextComposedPiece(utf8);
        const qsizetype size = composed.size();
        for (qsizetype i = 0; i < size; ++i) {
            char32_t cp = composed[i].unicode();
            if (QChar::isHighSurrogate(cp) && i + 1 < size && composed[i + 1].isLowSurrogate()) {
                cp = QChar::surrogateToUcs4(composed[i].unicode(), composed[i + 1].unicode());
                ++i;
            }
            if (!visit(CharacterStep(cp)))
                return;
        }
    }
}

} // namespace VelmarinCli
