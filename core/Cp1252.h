// SPDX-License-Identifier: GPL-3.0-or-later
// Windows-1252 <-> Unicode, the one place where code points meet the program's single-byte text.
//
// Forward: every character that has a Windows-1252 code becomes that byte (0x80-0x9F included:
// Œ, Š, Ÿ, ’, € ...); every other character, and every lone surrogate, is dropped. Composition
// (NFC) is the caller's job and happens before (see core/Edge.h).
// Backward: each byte becomes its character; the five bytes Windows-1252 leaves undefined
// (0x81, 0x8D, 0x8F, 0x90, 0x9D) map to the C1 controls of the same value, as Windows does, so
// that every byte string round-trips.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace UUtil {

// The Windows-1252 byte of a code point, or -1 when it has none.
int Cp1252FromCodePoint(char32_t cp);
// The code point of a Windows-1252 byte.
char32_t CodePointFromCp1252(unsigned char byte);

std::string Cp1252FromUtf16(std::u16string_view text);
std::u16string Utf16FromCp1252(std::string_view text);

// UTF-8 variants for the command line. Invalid UTF-8 sequences are dropped like unmappable
// characters; use IsValidUtf8 first where invalid input must be reported.
std::string Cp1252FromUtf8(std::string_view text);
std::string Utf8FromCp1252(std::string_view text);
bool IsValidUtf8(std::string_view text);
// True when every byte is below 0x80: text that is the same in UTF-8, Windows-1252 and NFC.
inline bool IsAscii(std::string_view bytes) {
    // Eight bytes at a time, then the few left: most names are shorter than a vector loop's start.
    std::uint64_t any = 0;
    std::size_t i = 0;
    for (std::uint64_t word; i + sizeof word <= bytes.size(); i += sizeof word) {
        std::memcpy(&word, bytes.data() + i, sizeof word);
        any |= word;
    }
    for (; i < bytes.size(); ++i)
        any |= static_cast<unsigned char>(bytes[i]);
    return (any & 0x8080808080808080u) == 0;
}
// The core's text of a name given in UTF-8 where composition (NFC) cannot change it: ASCII as
// it stands (name then views utf8), and valid UTF-8 below U+0300 converted into scratch (name
// views the start of scratch, which keeps its room from one name to the next). Composition needs
// a combining mark, the first of which is U+0300, and every Latin name stays below it; so do
// names with the Greek, Cyrillic and Vietnamese letters and the typographic punctuation that
// stand composed. Returns false, leaving name alone and scratch's contents undefined, for text
// with any other character from U+0300 on or that is not valid UTF-8: the caller composes it
// first.
bool CoreNameWithoutComposition(std::string_view utf8, std::string& scratch,
                                std::string_view& name);
// Where a long name can be cut so that its pieces, converted one at a time, give what the whole
// gives: the first cut at least `least` bytes in that comes before a character below U+0300 (an
// ASCII byte or the lead byte of U+0080..U+02FF, each starting a new cluster that nothing before
// it composes with), or the end of utf8 where there is none.
std::size_t NamePieceEnd(std::string_view utf8, std::size_t least);
// Decodes one UTF-8 sequence at text[i]; returns its length and sets cp, or returns 0 for an
// invalid sequence (overlong forms, surrogates, values above U+10FFFF and cut sequences included).
// Inline: the conversions and checks of every name call it for each character.
inline std::size_t DecodeUtf8(std::string_view text, std::size_t i, char32_t& cp) {
    const auto byteAt = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byteAt(i);
    if (lead < 0x80) {
        cp = lead;
        return 1;
    }
    std::size_t length;
    char32_t min;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, min = 0x80, cp = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, min = 0x800, cp = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, min = 0x10000, cp = lead & 0x07;
    } else {
        return 0;
    }
    if (text.size() - i < length)
        return 0;
    for (std::size_t k = 1; k < length; ++k) {
        const unsigned char next = byteAt(i + k);
        if ((next & 0xC0) != 0x80)
            return 0;
        cp = (cp << 6) | (next & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return 0;
    return length;
}

// Appends the UTF-8 form of one code point (U+0000 to U+10FFFF).
void AppendUtf8(std::string& out, char32_t cp);

} // namespace UUtil
