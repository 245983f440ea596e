// SPDX-License-Identifier: GPL-3.0-or-later
// The fixed texts of a reading (angel panes, essences, apologies) prepared once in the forms the
// outputs write.
#pragma once

#include "core/UUtil.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace UUtil {

// What a result pane shows as plain UTF-8 text: a fragment's paragraphs joined by "\n" (no
// trailing line break), or the apology line itself.
std::string PanePlainText(const TPaneContent& content);

// One fixed text in each form the outputs write, built once so that a batch of a million records
// never converts or escapes the same phrase twice.
struct TTextForms {
    std::string_view utf8; // plain UTF-8
    std::string_view json; // a JSON string literal, quotes included
    std::string_view tsv;  // escaped for one TSV field
    std::string_view csv;  // one CSV cell, always quoted: the same whatever the separator
};

// Every form lies in one block that stays readable for kTextFormsSlack bytes past the end of each,
// so that the batch's fast path may copy them in whole pieces.
inline constexpr std::size_t kTextFormsSlack = 64;

// Every fixed text's forms, built on first use (see TextRows).
class TTextRows {
public:
    TTextRows();
    TTextRows(const TTextRows&) = delete; // the views point into its own block
    TTextRows& operator=(const TTextRows&) = delete;

    std::string block;
    std::array<TTextForms, kLastRow + 1> angels;   // 0: the apology, 1..72 the rows
    std::array<TTextForms, kLastRow + 1> essences; // likewise
    std::size_t longest = 0;                       // the size of the longest form
};

// Inline, as are the accessors below: the batch reads four texts for every record.
inline const TTextRows& TextRows() {
    static const TTextRows rows;
    return rows;
}

// The two tables of fixed texts, and the row of each that number n gives: its own for 1..72, the
// apology (0) for any other.
enum class TTextTable { Angels, Essences };

constexpr std::size_t TextRow(std::int64_t n) {
    return IsRow(n) ? static_cast<std::size_t>(n) : 0;
}

inline const TTextForms& TextForms(TTextTable table, std::size_t row) {
    switch (table) {
    case TTextTable::Angels:
        return TextRows().angels[row];
    case TTextTable::Essences:
        break;
    }
    return TextRows().essences[row];
}

// The forms of what the pane of angel number n shows (AngelContent(n)): the fragment's
// plain text for 1..72, the apology for any other number.
inline const TTextForms& AngelPaneForms(std::int64_t n) {
    return TextForms(TTextTable::Angels, TextRow(n));
}

// The forms of the essence field for essence number n (EssenceContent(n)).
inline const TTextForms& EssenceForms(std::int64_t n) {
    return TextForms(TTextTable::Essences, TextRow(n));
}

} // namespace UUtil
