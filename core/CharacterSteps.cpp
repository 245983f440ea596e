// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/CharacterSteps.h"

#include "core/Cp1252.h"
#include "core/Format.h"
#include "core/UUtil.h"

namespace UUtil {

namespace {

// The Windows-1252 characters that Unicode counts as letters: A-Z, a-z, the accented and other
// Latin letters from À on (but × and ÷), and ƒ Š Œ Ž š œ ž Ÿ ª µ º and the modifier letter ˆ.
// Only the ones the name arithmetic drops are asked about, to tell "a letter not counted" from
// "not a letter" in the explanation.
bool IsWindowsLetter(unsigned char byte) {
    if ((byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z'))
        return true;
    if (byte >= 0xC0)
        return byte != 0xD7 && byte != 0xF7;
    switch (byte) {
    case 0x83:
    case 0x88:
    case 0x8A:
    case 0x8C:
    case 0x8E:
    case 0x9A:
    case 0x9C:
    case 0x9E:
    case 0x9F:
    case 0xAA:
    case 0xB5:
    case 0xBA:
        return true;
    default:
        return false;
    }
}

} // namespace

TCharacterStep CharacterStep(char32_t codePoint) {
    TCharacterStep step;
    step.codePoint = codePoint;
    const int byte = Cp1252FromCodePoint(codePoint);
    if (byte < 0) {
        step.fate = TCharacterFate::NoWindowsCode;
        return step;
    }
    const char windowsChar = static_cast<char>(byte);
    const std::string folded = NormalizeName(std::string_view(&windowsChar, 1));
    if (folded.empty()) {
        step.fate = IsWindowsLetter(static_cast<unsigned char>(byte))
                        ? TCharacterFate::LetterNotCounted
                        : TCharacterFate::NotCounted;
        return step;
    }
    step.letter = folded[0];
    step.value = static_cast<int>(NameValue(folded));
    step.fate = folded[0] == windowsChar ? TCharacterFate::Counted : TCharacterFate::Folded;
    return step;
}

std::string_view CharacterFateWord(TCharacterFate fate) {
    switch (fate) {
    case TCharacterFate::Counted:
        return "compté";
    case TCharacterFate::Folded:
        return "replié";
    case TCharacterFate::LetterNotCounted:
    case TCharacterFate::NotCounted:
    case TCharacterFate::NoWindowsCode:
        break;
    }
    return "ignoré";
}

std::string_view CharacterDropReason(TCharacterFate fate) {
    switch (fate) {
    case TCharacterFate::NoWindowsCode:
        return "aucun code Windows-1252";
    case TCharacterFate::LetterNotCounted:
        return "lettre ni comptée ni repliée";
    default:
        return "ni lettre ni chiffre";
    }
}

void AppendCodePointName(std::string& out, char32_t cp) {
    out.append("U+");
    AppendHex(out, cp, cp > 0xFFFF ? (cp > 0xFFFFF ? 6 : 5) : 4, THexCase::Upper);
}

} // namespace UUtil
