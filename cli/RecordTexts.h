// SPDX-License-Identifier: GPL-3.0-or-later
// The fixed texts of a reading (angel panes, essences, apologies) prepared once in the forms the
// outputs write.
#pragma once

#include "cli/Format.h"
#include "core/UUtil.h"

#include <array>
#include <cstdint>
#include <string>

namespace VelmarinCli {

// What a result pane shows as plain UTF-8 text: a fragment's paragraphs joined by "\n" (no
// trailing line break), or the apology line itself.
std::string PanePlainText(const UUtil::TPaneContent& content);

// One fixed text in each form the outputs write, built once so that a batch of a million records
// never converts or escapes the same phrase twice.
struct TTextForms {
    std::string utf8; // plain UTF-8
    std::string json; // a JSON string literal, quotes included
    std::string tsv;  // escaped for one TSV field
};

// The forms of what the pane of angel number n shows (UUtil::AngelContent(n)): the fragment's
// plain text for 1..72, the apology for any other number.
const TTextForms& AngelPaneForms(std::int64_t n);
// The forms of the essence field for essence number n (UUtil::EssenceContent(n)).
const TTextForms& EssenceForms(std::int64_t n);

// The json and tsv forms of those texts once more, laid out for the batch's writers: all in one
// block, each one padded for WritePadded, so that a record copies its four texts without a call.
struct TRecordTexts {
    TPaddedText json;
    TPaddedText tsv;
};

class TRecordTextTable {
public:
    TRecordTextTable();
    TRecordTextTable(const TRecordTextTable&) = delete; // the views point into its own block
    TRecordTextTable& operator=(const TRecordTextTable&) = delete;

    const TRecordTexts& Angel(std::int64_t n) const { return angels_[Row(n)]; }
    const TRecordTexts& Essence(std::int64_t n) const { return essences_[Row(n)]; }
    // The longest form of all: what a record must leave room for.
    std::size_t Longest() const { return longest_; }

private:
    static std::size_t Row(std::int64_t n) {
        return UUtil::IsRow(n) ? static_cast<std::size_t>(n) : 0;
    }

    std::string block_;
    std::array<TRecordTexts, UUtil::kLastRow + 1> angels_;
    std::array<TRecordTexts, UUtil::kLastRow + 1> essences_;
    std::size_t longest_ = 0;
};

// Built on first use.
inline const TRecordTextTable& RecordTexts() {
    static const TRecordTextTable table;
    return table;
}

} // namespace VelmarinCli
