// SPDX-License-Identifier: GPL-3.0-or-later
// What the reading makes of each character of a composed name, and the words that say it: the
// facts every explanation of a reading shows (the companion's --explain, the page's "Détail du
// calcul"), taken from the very tables the name arithmetic reads.
#pragma once

#include <string>
#include <string_view>

namespace UUtil {

// What became of one character of the NFC-composed name.
enum class TCharacterFate {
    Counted,          // already a small letter or a digit: counts as itself
    Folded,           // a capital or an accented letter, counted as its base letter
    LetterNotCounted, // a Windows-1252 letter the reading neither counts nor folds (Œ, ß, Å ...)
    NotCounted,       // a Windows-1252 character that is neither a letter nor a digit
    NoWindowsCode     // no Windows-1252 code: dropped at the edge, before the name arithmetic
};

struct TCharacterStep {
    char32_t codePoint = 0;
    TCharacterFate fate = TCharacterFate::NotCounted;
    char letter = 0; // the a-z or 0-9 it counts as (Counted and Folded only)
    int value = 0;
};

// The step of one character, as the name arithmetic treats it.
TCharacterStep CharacterStep(char32_t codePoint);

constexpr bool IsCountedFate(TCharacterFate fate) {
    return fate == TCharacterFate::Counted || fate == TCharacterFate::Folded;
}

// "compté", "replié" or "ignoré" (UTF-8).
std::string_view CharacterFateWord(TCharacterFate fate);
// Why an ignored character is left out: "ni lettre ni chiffre", "lettre ni comptée ni repliée"
// or "aucun code Windows-1252" (UTF-8).
std::string_view CharacterDropReason(TCharacterFate fate);

// Appends "U+00E9": the code point in hexadecimal capitals, at least four digits.
void AppendCodePointName(std::string& out, char32_t cp);

} // namespace UUtil
