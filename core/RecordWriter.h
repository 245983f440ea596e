// SPDX-License-Identifier: GPL-3.0-or-later
// The batch's record writers: one per output format, chosen once per batch, each writing whole
// records of the list's rows into the batch's output.
//
// A writer lays its records out with the core's record syntax (core/Record.h) and knows
// everything its format adds around them: TSV's header row and a reading's other cells, CSV's
// byte order mark, header of the input's own titles, carried and blank rows, and the escaping of
// an explanation in each format. When one of its functions returns, the record it wrote is
// whole, its line end included.
#pragma once

#include "core/Dialect.h"
#include "core/Record.h"
#include "core/Sink.h"

#include <memory>
#include <span>
#include <string_view>

namespace UUtil {

enum class TBatchFormat { JsonLines, Tsv, Csv };

// Hands a reading's explanation on through deliver, in blocks, as one JSON object or as text;
// false once deliver refused a block or the explanation stopped.
using TExplanationFn = std::function<bool(bool json, const TWriteFn& deliver)>;

class TRecordWriter {
public:
    virtual ~TRecordWriter() = default;

    // Before the first row is read: TSV's header row.
    virtual void Start() {}
    // Once the list's layout is known, before its first record (or at the end of a list without
    // one): CSV's header row, of the list's own titles in its separator.
    virtual void Header(char /*separator*/, std::span<const std::string_view> /*titles*/) {}
    // A row above the header (a title, a note) and a blank row: kept where they stand in a
    // spreadsheet's output, so that its rows line up with the input's.
    virtual void Carried(const TListRecord& /*row*/, char /*separator*/) {}
    virtual void Blank() {}
    // A reading of row (a Names row), with its explanation inside it where explanation is given
    // (a batch with explain set gives one for every reading). False where the explanation
    // stopped: the record then ends there, on its own line (EndCutShort).
    virtual bool Reading(const TListRecord& row, const TReadingNumbers& numbers,
                         const TExplanationFn* explanation) = 0;
    // The error record of row, in place of its reading.
    virtual void Error(const TListRecord& row, std::string_view message) = 0;
    // Ends, on its own line, a record that could not be finished.
    virtual void EndCutShort() = 0;
};

// The writer of format into out; explain: every reading has its explanation, and the TSV and
// CSV rows a column for it.
std::unique_ptr<TRecordWriter> MakeRecordWriter(TBatchFormat format, bool explain, TSink& out);

} // namespace UUtil
