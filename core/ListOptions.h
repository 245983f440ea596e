// SPDX-License-Identifier: GPL-3.0-or-later
// The names a list's options take, in one table each: the companion's --format, --encoding,
// --separator and --header-row read them here, and so does the page's and the npm module's
// WebAssembly entry (web/Liste.cpp), so that every edition accepts exactly the same names.
#pragma once

#include "core/Dialect.h"
#include "core/ListBatch.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace UUtil {

struct TFormatName {
    std::string_view name;
    TBatchFormat format;
};

inline constexpr TFormatName kFormatNames[] = {
    {"json", TBatchFormat::JsonLines},
    {"tsv", TBatchFormat::Tsv},
    {"csv", TBatchFormat::Csv},
};

// The encodings by the names iconv and spreadsheets give them; the first name of each is the one
// messages list.
struct TEncodingName {
    std::string_view name;
    TEncoding encoding;
};

inline constexpr TEncodingName kEncodingNames[] = {
    {"utf-8", TEncoding::Utf8},
    {"utf8", TEncoding::Utf8},
    {"utf-16", TEncoding::Utf16}, // the byte order mark or the bytes tell the order
    {"utf-16le", TEncoding::Utf16Le},
    {"utf-16be", TEncoding::Utf16Be},
    {"windows-1252", TEncoding::Windows1252},
    {"cp1252", TEncoding::Windows1252},
    {"iso-8859-15", TEncoding::Iso885915},
    {"latin-9", TEncoding::Iso885915},
    {"latin9", TEncoding::Iso885915},
    {"macintosh", TEncoding::MacRoman}, // iconv's name, and LibreOffice's "CSV Macintosh"
    {"macroman", TEncoding::MacRoman},
    {"mac", TEncoding::MacRoman},
};

struct TSeparatorName {
    std::string_view name;
    char separator;
};

inline constexpr TSeparatorName kSeparatorNames[] = {
    {"tab", '\t'}, {"\t", '\t'},   {"\\t", '\t'}, {"semicolon", ';'},
    {";", ';'},    {"comma", ','}, {",", ','},
};

// Each looks its name up in its table, formats and encodings in any case; nullopt for a name
// it does not know.
std::optional<TBatchFormat> FormatNamed(std::string_view name);
std::optional<TEncoding> EncodingNamed(std::string_view name);
std::optional<char> SeparatorNamed(std::string_view name);
// A header's row: a whole number from 1 on, in decimal digits.
std::optional<std::int64_t> HeaderRowNamed(std::string_view text);

// Why a name is refused, in the companion's words: "format inconnu « x » : json, tsv ou csv".
std::string UnknownFormatText(std::string_view name);
std::string UnknownEncodingText(std::string_view name);
std::string UnknownSeparatorText(std::string_view name);
std::string BadHeaderRowText(std::string_view text);

} // namespace UUtil
