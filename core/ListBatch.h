// SPDX-License-Identifier: GPL-3.0-or-later
// The batch: rows of names in, one output record per row out, streamed.
//
// The rows are read by the list reader (core/Dialect.h): tab, semicolon or comma separated,
// quoted as spreadsheets quote, in UTF-8, UTF-16, Windows-1252 or ISO-8859-15, with or without a
// header row. RunBatch joins them to the readings and writes JSON Lines, TSV or CSV through the
// record writer of its format (core/RecordWriter.h), on plain callbacks (no event loop, no standard
// streams, no files), so that the companion, the page's list, the tests and the fuzzers all drive
// the same code. Empty lines give no record but keep their numbers; a record's "ligne" is the line
// where its row starts.
//
// What differs from one program to the other comes in through TBatchHost: how a name is composed
// (Qt's NFC in the companion, the browser's on the page), and the companion's fast path and
// explanation report.
#pragma once

#include "core/Dialect.h"
#include "core/RecordWriter.h"

#include <csignal>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace UUtil {

struct TBatchOptions {
    TBatchFormat format = TBatchFormat::JsonLines;
    bool explain = false;
    std::string sourceName; // how error messages name the input ("noms.tsv", ...)
    std::string programName = "velmarin-cli";
    TDialectOptions dialect;
    std::size_t chunk = TRowReader::kDefaultChunk;
    // false: every line takes the general path, as the tests and fuzzers that compare the two
    // paths need.
    bool fastPath = true;
    // Runs for each line that is not empty, before anything else is done with it. Only tests set
    // it: throwing std::bad_alloc from it stands for an allocation that fails in that record.
    std::function<void(std::int64_t ligne)> beforeRecord;
    // Set by a signal handler (or the page's worker) to the number of the signal that asks the
    // batch to stop: the batch then ends after the record it is writing, before the next line,
    // or inside an explanation, between two of its blocks (TBatchResult::bytesAfterLastRecord).
    const volatile std::sig_atomic_t* stopSignal = nullptr;
    // Runs before each read of the input, once the output so far has been handed on, with the
    // lines read until then: the page's progress.
    std::function<void(std::int64_t lines)> progress;
    // Kept by out's writer: how many bytes reached the output, so that when a write fails the
    // batch can tell how many records arrived whole (TBatchResult::wholeRecords).
    const std::uint64_t* outputArrived = nullptr;
};

struct TBatchResult {
    std::int64_t lines = 0;           // lines read, empty and malformed ones included
    std::int64_t readings = 0;        // records of a reading
    std::int64_t empty = 0;           // skipped without a record
    std::int64_t malformed = 0;       // an error record in their place
    std::int64_t outOfMemory = 0;     // likewise, for lack of memory
    std::int64_t firstFailedLine = 0; // the "ligne" of the first error record, 0 without one
    std::int64_t firstFailedRow = 0;  // the same row as a spreadsheet numbers it
    bool readFailed = false;          // the input broke off: the records before it were written
    bool writeFailed = false;         // output or error stream refused bytes: the run stopped there
    int stoppedBy = 0;                // the stop signal that ended the batch early, if any
    bool inputRefused = false;        // nothing read: the reader's refusal went to err
    std::string_view workbook;        // the input is a workbook of this kind ("XLSX", ...)
    std::int64_t headerRow = 0;       // the header's row as a spreadsheet numbers it, 0 without one
    // The encoding the input was read in: the one given, or the one found (UTF-8 for ASCII).
    TEncoding encoding = TEncoding::Utf8;
    // Where out refused bytes (and options.outputArrived is set): the records that reached it
    // whole, the header apart, and the bytes of a record cut short after the last of them. Where
    // a stop signal came while a record was partly handed on, the bytes of that record (ended
    // on its own line).
    std::int64_t wholeRecords = 0;
    std::uint64_t bytesAfterLastRecord = 0;

    bool AnyLineFailed() const { return malformed > 0 || outOfMemory > 0; }
};

// A faster way through the plain lines nearly every batch is made of, giving the general path's
// bytes. Write returns the end of the record it wrote at out (Bound bytes are free there), or
// nullptr for a line it leaves to the general path.
class TBatchFastPath {
public:
    virtual ~TBatchFastPath() = default;
    virtual std::size_t Bound(std::size_t lineSize) const = 0;
    virtual char* Write(std::string_view line, std::int64_t ligne, char* out) = 0;
};

// The explanation report of a reading ("detail"). Prepare does everything that needs memory in
// proportion to the names, before the record's first byte; Write then hands the report on
// through deliver in blocks, as text or as one JSON object, and returns false once deliver refused.
class TBatchExplainer {
public:
    virtual ~TBatchExplainer() = default;
    virtual void Prepare(std::string_view prenomUtf8, std::string_view nomUtf8) = 0;
    virtual bool Write(bool json, const TWriteFn& deliver) = 0;

    // Set by the batch, for a long row, to its stop signal: once that is set, Prepare may leave its
    // work unfinished, the batch then writing nothing of the record.
    const volatile std::sig_atomic_t* stopSignal = nullptr;
};

struct TBatchHost {
    // The Windows-1252 text the name arithmetic reads for a name in valid UTF-8: composed (NFC)
    // first, then each character with a Windows-1252 code as that byte, every other one dropped.
    // The result may point into scratch or into utf8.
    std::function<std::string_view(std::string_view utf8, std::string& scratch)> coreName;
    // For the batch's format (the fast path writes no CSV); none: every line takes the general
    // path.
    TBatchFastPath* fastPath = nullptr;
    TBatchExplainer* explainer = nullptr; // needed for options.explain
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
                      const TBatchOptions& options, const TBatchHost& host);

} // namespace UUtil
