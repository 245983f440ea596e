// SPDX-License-Identifier: GPL-3.0-or-later
// The companion's bridge between typed UTF-8 and the core's Windows-1252 text.
#pragma once

#include <QString>
#include <string>
#include <string_view>

namespace VelmarinCli {

// The Windows-1252 text the core reads for a typed name given as valid UTF-8: Unicode NFC, then
// each character with a Windows-1252 code as that byte, every other character dropped (the same
// rule as the window's, UUtil::ToWindows1252). Pure ASCII, most names, comes back as the same
// bytes without a copy; otherwise the result is written to scratch and the view points into it.
std::string_view CoreName(std::string_view utf8, std::string& scratch);

// The valid UTF-8 name as Qt text, character for character: unlike QString::fromUtf8, which takes
// a leading U+FEFF for a byte order mark, it drops nothing.
// The next piece of a name (valid UTF-8), taken off its front: pieces are cut before a character
// below U+0300, which never combines with one before it, so that they compose as the whole name
// does and a long name is handled a piece at a time.
std::string_view NextNamePiece(std::string_view& utf8);

QString NameText(std::string_view utf8);

// The UTF-8 of Windows-1252 text.
std::string Utf8(std::string_view cp1252);

} // namespace VelmarinCli
