// SPDX-License-Identifier: GPL-3.0-or-later
// Windows-1252 code points, and string literals written in UTF-8 source but stored as
// Windows-1252 bytes, converted while compiling.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

namespace UUtil::detail {

// The characters of bytes 0x80-0x9F. The five bytes Windows-1252 leaves undefined keep the C1
// control of the same value, as Windows itself does, so that every byte has a character.
inline constexpr std::array<char32_t, 32> kCp1252High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, // 80-87
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F, // 88-8F
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, // 90-97
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178, // 98-9F
};

constexpr char32_t CodePointOfByte(unsigned char byte) {
    return byte >= 0x80 && byte <= 0x9F ? kCp1252High[byte - 0x80] : char32_t{byte};
}

constexpr int ByteOfCodePoint(char32_t cp) {
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF))
        return static_cast<int>(cp);
    for (std::size_t i = 0; i < kCp1252High.size(); ++i)
        if (kCp1252High[i] == cp)
            return static_cast<int>(0x80 + i);
    return -1;
}

// Not constexpr: reached during constant evaluation, it stops the compilation with its name.
void Cp1252LiteralInvalid(const char* why);

// A UTF-8 string literal re-encoded as Windows-1252 at compile time. A character without a
// Windows-1252 code, or malformed UTF-8, stops the compilation.
template <std::size_t N> struct Cp1252Literal {
    char bytes[N]{};
    std::size_t size = 0;

    consteval Cp1252Literal(const char8_t (&utf8)[N]) {
        for (std::size_t i = 0; i + 1 < N;) {
            const unsigned char lead = utf8[i];
            char32_t cp = 0;
            std::size_t length = 1;
            if (lead < 0x80) {
                cp = lead;
            } else if ((lead & 0xE0) == 0xC0) {
                cp = lead & 0x1F;
                length = 2;
            } else if ((lead & 0xF0) == 0xE0) {
                cp = lead & 0x0F;
                length = 3;
            } else {
                Cp1252LiteralInvalid("not a Windows-1252 character");
            }
            for (std::size_t k = 1; k < length; ++k) {
                if (i + k + 1 >= N || (utf8[i + k] & 0xC0) != 0x80)
                    Cp1252LiteralInvalid("malformed UTF-8");
                cp = (cp << 6) | (utf8[i + k] & 0x3F);
            }
            const int byte = ByteOfCodePoint(cp);
            if (byte < 0)
                Cp1252LiteralInvalid("not a Windows-1252 character");
            bytes[size++] = static_cast<char>(byte);
            i += length;
        }
    }
};

} // namespace UUtil::detail

namespace UUtil::literals {

template <detail::Cp1252Literal S> constexpr std::string_view operator""_w1252() {
    return {S.bytes, S.size};
}

} // namespace UUtil::literals
