// SPDX-License-Identifier: GPL-3.0-or-later
// The explanation of a reading: how every number comes about, from each typed character to the
// essence, and the French words that say it. The companion's --explain (as text, and as the JSON
// "detail" object the npm module gives too) and the page's "Détail du calcul" all write what this
// file builds; each edge only says how it composes a name's characters (TNameComposer).
//
// The numbers are the core's own steps (NameSums, PairSteps, EssenceSteps). A name can be
// millions of characters long, so the report is never held whole: everything that needs memory
// in proportion to the names is prepared first (TExplanation), and the writers then hand the
// report on in small blocks through a sink (core/Sink.h).
#pragma once

#include "core/CharacterSteps.h"
#include "core/Sink.h"
#include "core/UUtil.h"

#include <csignal>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace UUtil {

// How an edge composes a name (valid UTF-8): the Windows-1252 text the name arithmetic reads
// (which may point into scratch or into utf8), and its characters one by one as composed, visited
// in order while visit returns true. The companion composes with Qt's NFC; the page's names come
// composed by the browser.
struct TNameComposer {
    std::function<std::string_view(std::string_view utf8, std::string& scratch)> coreName;
    std::function<void(std::string_view utf8, const std::function<bool(char32_t)>& visit)>
        forEachCharacter;
};

// Everything the report shows, worked out before a byte of it is written: what can run out of
// memory runs out here. Not copyable: the Windows-1252 views may point into the scratch strings.
class TExplanation {
public:
    struct TName {
        std::string_view utf8; // as given (valid UTF-8)
        std::string scratch;
        std::string_view cp1252; // what the name arithmetic reads
        TNameSums sums;
        std::int64_t letters = 0; // how many characters the normalized name, its vowels and its
        std::int64_t vowels = 0;  // consonants hold (a digit 0 counts as a character but adds 0)
        std::int64_t consonants = 0;
    };

    // stop: where given, a stop signal that, once set, leaves the explanation unfinished.
    TExplanation(std::string_view prenomUtf8, std::string_view nomUtf8,
                 const TNameComposer& composer, const volatile std::sig_atomic_t* stop = nullptr);
    TExplanation(const TExplanation&) = delete;
    TExplanation& operator=(const TExplanation&) = delete;

    TName prenom;
    TName nom;
    TPairSteps dieu;
    TPairSteps guide;
    TPairSteps voix;
    TEssenceSteps essence; // its numbers are the reading's own, which the steps end at
};

// The report is handed on in blocks of about this size.
inline constexpr std::size_t kExplanationBlock = std::size_t{64} << 10;

// The report as French text, ending with a line break: each name's title, one line per
// character (visible says whether a character can be shown as itself, from the edge's Unicode
// tables), its letter lines, then one block per number. As one JSON object, the "detail" of the
// companion's --json and of the npm module.
void WriteExplanationText(const TExplanation& explanation, const TNameComposer& composer,
                          const std::function<bool(char32_t)>& visible, TSink& sink);
void WriteExplanationJson(const TExplanation& explanation, const TNameComposer& composer,
                          TSink& sink);

// The report's words for a page to lay out, as one JSON object: for each name its title, its
// characters (each with what became of it, in words), its letter lines and what was left out; for
// each number its title and lines. bound (above 0) is how many characters and letters of each
// kind a name lists at most, the words then saying how many there are in all. shownPrenom and
// shownNom are the names as typed, for the titles.
//   {"prenom":{"titre":...,"caracteres":[{"caractere":...,"unicode":...,"devenu":...,
//     "lettre":...,"valeur":...}],"reste":...,"aucun":...,"lignes":[...]},"nom":{...},
//    "nombres":[{"titre":...,"lignes":[...]}, ...]}
void WriteExplanationWords(const TExplanation& explanation, const TNameComposer& composer,
                           std::string_view shownPrenom, std::string_view shownNom,
                           std::size_t bound, TSink& sink);

// Appends a name for a terminal or a page: each character that could drive a terminal or hide
// from the reader (controls, format characters such as the bidirectional overrides, line
// separators) as "<U+001B>", the code point name the per-character lines use; a byte that is not
// UTF-8 as "\xFF"; every other character as it is.
void AppendShownName(std::string& out, std::string_view utf8);

// What became of a character, in words: "compté", "replié en e", "ignoré (ni lettre ni
// chiffre)".
void AppendCharacterFate(std::string& out, const TCharacterStep& step);

} // namespace UUtil
