// SPDX-License-Identifier: GPL-3.0-or-later
// Text helpers the companion's tests share: a code point as UTF-8, and a TSV reader's unescaping,
// written from the format's description in the manual page, so that the tests check the writer
// against what a reader of the format does rather than against the writer's own code.
#pragma once

#include "core/Cp1252.h"

#include <string>
#include <string_view>

namespace VelmarinTest {

// Not through QString::fromUcs4, which drops a U+FEFF as a byte order mark.
inline std::string Utf8Of(char32_t cp) {
    std::string text;
    UUtil::AppendUtf8(text, cp);
    return text;
}

inline std::string UnescapeTsv(std::string_view field) {
    std::string text;
    for (std::size_t i = 0; i < field.size(); ++i) {
        if (field[i] != '\\') {
            text.push_back(field[i]);
            continue;
        }
        const char c = field.at(++i);
        if (c == 'u' || c == 'U') {
            const std::size_t digits = c == 'u' ? 4 : 8;
            const auto cp = static_cast<char32_t>(
                std::stoul(std::string(field.substr(i + 1, digits)), nullptr, 16));
            text += Utf8Of(cp);
            i += digits;
            continue;
        }
        text.push_back(c == 't' ? '\t' : c == 'n' ? '\n' : c == 'r' ? '\r' : c);
    }
    return text;
}

} // namespace VelmarinTest
