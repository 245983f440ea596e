// SPDX-License-Identifier: GPL-3.0-or-later
// The batch mode: rows of names in, one output record per row out, streamed.
//
// The rows are read by the core's list reader (core/Dialect.h): tab, semicolon or comma
// separated, quoted as spreadsheets quote, in UTF-8, UTF-16, Windows-1252 or ISO-8859-15, with or
// without a header row. RunBatch joins them to the readings and writes JSON Lines, TSV or CSV
// through the core's record writers (core/Record.h), on plain callbacks (no Qt event loop, no
// standard streams), so that tests and fuzzers can drive it from memory. Empty lines give no
// record but keep their numbers; a record's "ligne" is the line where its row starts.
#pragma once

#include "core/Dialect.h"

#include <csignal>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace VelmarinCli {

// The companion writes the core's record and formats (core/Record.h, core/Format.h).
using namespace UUtil;

using UUtil::TReadFn;
// Writes all of the bytes; returns false on a write error.
using TWriteFn = std::function<bool(std::string_view bytes)>;

enum class TBatchFormat { JsonLines, Tsv, Csv };

struct TBatchOptions {
    TBatchFormat format = TBatchFormat::JsonLines;
    bool explain = false;
    std::string sourceName; // how standard error names the input ("noms.tsv", ...)
    std::string programName = "velmarin-cli";
    UUtil::TDialectOptions dialect;
    std::size_t chunk = UUtil::TRowReader::kDefaultChunk;
    // false: every line takes the general path, as the tests and fuzzers that compare the two
    // paths need.
    bool fastPath = true;
    // Runs for each line that is not empty, before anything else is done with it. Only tests set
    // it: throwing std::bad_alloc from it stands for an allocation that fails in that record.
    std::function<void(std::int64_t ligne)> beforeRecord;
    // Set by a signal handler to the number of the signal that asks the batch to stop: the batch
    // then ends after the record it is writing, before the next line.
    const volatile std::sig_atomic_t* stopSignal = nullptr;
    // Kept by out's writer: how many bytes reached the output, so that when a write fails the
    // batch can tell how many records arrived whole (TBatchResult::wholeRecords).
    const std::uint64_t* outputArrived = nullptr;
};

struct TBatchResult {
    std::int64_t lines = 0;       // lines read, empty and malformed ones included
    std::int64_t empty = 0;       // skipped without a record
    std::int64_t malformed = 0;   // an error record in their place
    std::int64_t outOfMemory = 0; // likewise, for lack of memory
    bool readFailed = false;      // the input broke off: the records before it were written
    bool writeFailed = false;     // output or error stream refused bytes: the run stopped there
    int stoppedBy = 0;            // the stop signal that ended the batch early, if any
    // Where out refused bytes (and options.outputArrived is set): the records that reached it
    // whole, the header apart, and the bytes of a record cut short after the last of them.
    std::int64_t wholeRecords = 0;
    std::uint64_t bytesAfterLastRecord = 0;

    bool AnyLineFailed() const { return malformed > 0 || outOfMemory > 0; }
};

// Reads every row and writes, in input order, one record to out for each row that is not empty
// and not the header (a TSV or CSV header first). A row that is malformed, or that the memory
// left does not suffice for, gets an error record in its place and
// "<program> : <source>, ligne N : <error>" on err; the batch goes on. After such rows, one
// summary line on err says how many failed out of how many lines were read. Both outputs are
// buffered in large blocks and flushed before each read and at the end. An error whose advice
// concerns the whole file (two encodings mixed) gives it on err once, and in every record. A
// stop signal ends the batch between two records, with a summary of what was read.
TBatchResult RunBatch(const TReadFn& read, const TWriteFn& out, const TWriteFn& err,
                      const TBatchOptions& options);

} // namespace VelmarinCli
