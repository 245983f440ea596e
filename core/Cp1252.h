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

#include <cstdint>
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
// Decodes one UTF-8 sequence at text[i]; returns its length and sets cp, or returns 0 for an
// invalid sequence (overlong forms, surrogates, values above U+10FFFF and cut sequences included).
std::size_t DecodeUtf8(std::string_view text, std::size_t i, char32_t& cp);
// Appends the UTF-8 form of one code point (U+0000 to U+10FFFF).
void AppendUtf8(std::string& out, char32_t cp);

} // namespace UUtil
