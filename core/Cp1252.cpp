// SPDX-License-Identifier: GPL-3.0-or-later
// Windows-1252 <-> UTF-16 / UTF-8 conversion with the program's own code-point table.
#include "core/Cp1252.h"

#include "core/Cp1252Literal.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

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

// The Windows-1252 byte of each code point U+0080..U+02FF, the characters of two UTF-8 bytes below
// the combining marks, or 0 where it has none (no such code point has byte 0).
constexpr std::array<unsigned char, 0x300 - 0x80> MakeTwoByteCodes() {
    std::array<unsigned char, 0x300 - 0x80> codes{};
    for (char32_t cp = 0x80; cp < 0x300; ++cp) {
        const int byte = detail::ByteOfCodePoint(cp);
        codes[cp - 0x80] = byte < 0 ? 0 : static_cast<unsigned char>(byte);
    }
    return codes;
}

constexpr std::array<unsigned char, 0x300 - 0x80> kTwoByteCodes = MakeTwoByteCodes();

// Characters from U+0300 on that composition (NFC) leaves as they are wherever they stand, among
// each other and beside the characters below U+0300: letters of class 0 that are already
// composed and compose with nothing before or after them. The Greek and Cyrillic letters, the
// Latin letters of Vietnamese and Welsh (U+1E00..U+1EFF), the typographic punctuation (’, –, …)
// and €. The edge's tests check them against Qt's composition, every pair of them included.
// Names with anything else, a combining mark first of all, are composed by the caller.
bool StandsComposed(char32_t cp) {
    struct TRange {
        char32_t first;
        char32_t last;
    };
    static constexpr TRange kRanges[] = {
        {0x0386, 0x0386}, {0x0388, 0x038A}, {0x038C, 0x038C}, {0x038E, 0x03A1},
        {0x03A3, 0x03FF}, {0x0400, 0x0482}, {0x048A, 0x04FF}, {0x1E00, 0x1EFF},
        {0x2010, 0x2027}, {0x2030, 0x205E}, {0x20AC, 0x20AC}, {0x2122, 0x2122},
    };
    for (const TRange& range : kRanges)
        if (cp >= range.first && cp <= range.last)
            return true;
    return false;
}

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
        // Names are mostly ASCII: eight such bytes are passed at once.
        if (std::uint64_t word; text.size() - i >= sizeof word) {
            std::memcpy(&word, text.data() + i, sizeof word);
            if ((word & 0x8080808080808080u) == 0) {
                i += sizeof word;
                continue;
            }
        }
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
    // Below U+0300 the UTF-8 holds no byte from 0xCC up (the lead bytes from U+0300 on), so each
    // character is one byte or a lead from 0xC2 to 0xCB and one continuation byte: checked and
    // converted in one pass, into the scratch string's own room. Anything else (a stray
    // continuation byte, an overlong lead, a cut sequence) is not valid UTF-8, as DecodeUtf8 says.
    // From U+0300 on, a character is decoded whole and taken only where it stands composed; each
    // gives at most one byte, so the room of the UTF-8 is enough.
    const std::size_t size = utf8.size();
    if (scratch.size() < size)
        scratch.resize(size);
    char* const out = scratch.data();
    std::size_t written = 0;
    for (std::size_t i = 0; i < size; ++i) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        if (lead < 0x80) {
            out[written++] = static_cast<char>(lead);
            continue;
        }
        if (lead >= 0xCC) {
            char32_t wide = 0;
            const std::size_t length = DecodeUtf8(utf8, i, wide);
            if (length == 0 || !StandsComposed(wide))
                return false;
            const int byte = Cp1252FromCodePoint(wide);
            out[written] = static_cast<char>(byte);
            written += byte >= 0 ? 1 : 0;
            i += length - 1;
            continue;
        }
        if (lead < 0xC2 || i + 1 == size)
            return false;
        const auto next = static_cast<unsigned char>(utf8[++i]);
        if ((next & 0xC0) != 0x80)
            return false;
        const unsigned cp = ((lead & 0x1Fu) << 6) | (next & 0x3Fu);
        // A character without a Windows-1252 code is dropped, as Cp1252FromUtf8 drops it.
        const unsigned char byte = kTwoByteCodes[cp - 0x80];
        out[written] = static_cast<char>(byte);
        written += byte != 0 ? 1 : 0;
    }
    name = std::string_view(out, written);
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
