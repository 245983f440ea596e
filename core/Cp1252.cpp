// SPDX-License-Identifier: GPL-3.0-or-later
// Windows-1252 <-> UTF-16 / UTF-8 conversion with the program's own code-point table.
#include "core/Cp1252.h"

#include "core/Cp1252Literal.h"

#include <algorithm>
#include <array>

namespace UUtil {
namespace {

// Reverse table for the 0x80-0x9F block, built once at compile time: code point -> byte.
struct THighEntry {
    char32_t cp;
    unsigned char byte;
};

constexpr std::array<THighEntry, 32> MakeHighEntries() {
    std::array<THighEntry, 32> entries{};
    for (unsigned i = 0; i < 32; ++i)
        entries[i] = {detail::kCp1252High[i], static_cast<unsigned char>(0x80 + i)};
    return entries;
}

constexpr std::array<THighEntry, 32> kHighEntries = MakeHighEntries();

} // namespace

void AppendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

int Cp1252FromCodePoint(char32_t cp) {
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF))
        return static_cast<int>(cp);
    for (const THighEntry& entry : kHighEntries)
        if (entry.cp == cp)
            return entry.byte;
    return -1;
}

char32_t CodePointFromCp1252(unsigned char byte) {
    return detail::CodePointOfByte(byte);
}

std::string Cp1252FromUtf16(std::u16string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i];
        if (unit >= 0xD800 && unit <= 0xDFFF) {
            // A surrogate pair encodes a character above U+FFFF, which has no Windows-1252 code;
            // a lone surrogate is no character at all. Both are dropped, the pair as one.
            if (unit <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
                text[i + 1] <= 0xDFFF)
                ++i;
            continue;
        }
        if (const int byte = Cp1252FromCodePoint(unit); byte >= 0)
            out.push_back(static_cast<char>(byte));
    }
    return out;
}

std::u16string Utf16FromCp1252(std::string_view text) {
    std::u16string out;
    out.reserve(text.size());
    for (const char c : text)
        out.push_back(static_cast<char16_t>(CodePointFromCp1252(static_cast<unsigned char>(c))));
    return out;
}

std::string Cp1252FromUtf8(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        char32_t cp = 0;
        const std::size_t length = DecodeUtf8(text, i, cp);
        if (length == 0) {
            ++i; // an invalid byte is dropped on its own; decoding resumes at the next one
            continue;
        }
        i += length;
        if (const int byte = Cp1252FromCodePoint(cp); byte >= 0)
            out.push_back(static_cast<char>(byte));
    }
    return out;
}

std::string Utf8FromCp1252(std::string_view text) {
    std::string out;
    out.reserve(text.size() + text.size() / 4);
    for (const char c : text)
        AppendUtf8(out, CodePointFromCp1252(static_cast<unsigned char>(c)));
    return out;
}

bool IsValidUtf8(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        char32_t cp = 0;
        const std::size_t length = DecodeUtf8(text, i, cp);
        if (length == 0)
            return false;
        i += length;
    }
    return true;
}

bool CoreNameWithoutComposition(std::string_view utf8, std::string& scratch,
                                std::string_view& name) {
    if (IsAscii(utf8)) { // each character is its own byte
        name = utf8;
        return true;
    }
    // Below U+0300 the UTF-8 holds no byte from 0xCC up (the lead bytes from U+0300 on).
    for (const char c : utf8) {
        if (static_cast<unsigned char>(c) >= 0xCC)
            return false;
    }
    if (!IsValidUtf8(utf8))
        return false;
    scratch = Cp1252FromUtf8(utf8);
    name = scratch;
    return true;
}

std::size_t NamePieceEnd(std::string_view utf8, std::size_t least) {
    std::size_t cut = std::min(utf8.size(), least);
    while (cut < utf8.size()) {
        const auto byte = static_cast<unsigned char>(utf8[cut]);
        if (byte < 0x80 || (byte >= 0xC2 && byte < 0xCC))
            break;
        ++cut;
    }
    return cut;
}

} // namespace UUtil
