// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/ListOptions.h"

#include <algorithm>
#include <charconv>
#include <iterator>
#include <vector>

namespace UUtil {

namespace {

// Lowers ASCII A to Z only; every other byte, including each byte of a UTF-8 sequence, is kept as
// it is, so "UTF-8" matches "utf-8" but an accented capital is not folded.
std::string Lower(std::string_view name) {
    std::string lower(name);
    for (char& c : lower)
        c = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    return lower;
}

// « name », as the companion quotes what it was given.
std::string Quoted(std::string_view name) {
    return "« " + std::string(name) + " »";
}

} // namespace

// Matches in any case because the tables hold lowercase names: "JSON" becomes "json" and gives
// JsonLines; a name found nowhere gives nullopt.
std::optional<TBatchFormat> FormatNamed(std::string_view name) {
    const std::string lower = Lower(name);
    for (const TFormatName& known : kFormatNames)
        if (known.name == lower)
            return known.format;
    return std::nullopt;
}

std::optional<TEncoding> EncodingNamed(std::string_view name) {
    const std::string lower = Lower(name);
    for (const TEncodingName& known : kEncodingNames)
        if (known.name == lower)
            return known.encoding;
    return std::nullopt;
}

// Compared as given, not lowered: "TAB" is refused, while a real tab and the two characters
// backslash and t both give '\t'.
std::optional<char> SeparatorNamed(std::string_view name) {
    for (const TSeparatorName& known : kSeparatorNames)
        if (known.name == name)
            return known.separator;
    return std::nullopt;
}

// from_chars takes no leading '+' or space, so "+3" and " 3" fail, and "3x" fails on the end
// check. "-2" parses but is refused by row < 1, as is "0"; a number past int64 fails with
// result_out_of_range.
std::optional<std::int64_t> HeaderRowNamed(std::string_view text) {
    std::int64_t row = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), row);
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || row < 1)
        return std::nullopt;
    return row;
}

std::string UnknownFormatText(std::string_view name) {
    return "format inconnu " + Quoted(name) + " : json, tsv ou csv";
}

// Keeps a name only where its encoding differs from the row above it, so each encoding's aliases
// must sit together in the table. With the current table that gives seven names, from utf-8 to
// macintosh.
std::string UnknownEncodingText(std::string_view name) {
    // The first name of each encoding, in the table's order.
    std::vector<std::string_view> names;
    for (std::size_t i = 0; i < std::size(kEncodingNames); ++i)
        if (i == 0 || kEncodingNames[i].encoding != kEncodingNames[i - 1].encoding)
            names.push_back(kEncodingNames[i].name);
    std::string text = "codage inconnu " + Quoted(name) + " : ";
    // Joins with ", " and puts " ou " before the last name: "utf-8, utf-16, ..., iso-8859-15 ou
    // macintosh".
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i > 0)
            text += i + 1 == names.size() ? " ou " : ", ";
        text += names[i];
    }
    return text;
}

std::string UnknownSeparatorText(std::string_view name) {
    return "séparateur inconnu " + Quoted(name) + " : tab, semicolon (;) ou comma (,)";
}

std::string BadHeaderRowText(std::string_view text) {
    return "--header-row attend le numéro d'une ligne, 1 ou plus, pas " + Quoted(text);
}

} // namespace UUtil
