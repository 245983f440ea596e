// SPDX-License-Identifier: GPL-3.0-or-later
// The batch mode: lines "prénom<TAB>nom" in, one output record per line out, streamed.
//
// The pieces work on bytes through plain callbacks (no Qt event loop, no standard streams), so
// that tests and fuzzers can drive them from memory:
//   TLineReader      splits any byte stream into lines;
//   ParseBatchRecord splits one line into the two names or gives the French error;
//   RunBatch         joins them to the readings and writes JSON Lines or TSV.
//
// What a line is: the input is cut at each "\n"; one "\r" right before it (or at the very end of
// the input) belongs to the line break. Every cut ends a line, even an empty one; the bytes after
// the last "\n" form a last line when there are any. So "a\tb" and "a\tb\n" are one line each,
// "\n" is one (empty) line, and the empty input has none. RunBatch then drops one UTF-8 byte order
// mark (EF BB BF) at the very start of the input, as editors on Windows write it, and skips empty
// lines without a record; every line, empty or not, keeps its number.
#pragma once

#include <csignal>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace VelmarinCli {

// Reads up to size bytes into buffer; returns the count, 0 at the end of the input, or a
// negative value on a read error.
using TReadFn = std::function<std::ptrdiff_t(char* buffer, std::size_t size)>;
// Writes all of the bytes; returns false on a write error.
using TWriteFn = std::function<bool(std::string_view bytes)>;

class TLineReader {
public:
    // 128 KiB: few enough reads, and a buffer that stays in the processor's cache; every fresh
    // page of a larger one costs a fault, which on a virtual machine weighs more than the reads.
    static constexpr std::size_t kDefaultChunk = std::size_t{1} << 17;
    // Bytes after the buffer that reads never fill, so that a line may be read past its end.
    static constexpr std::size_t kPadding = 64;

    // beforeRead runs before each call of read: RunBatch flushes its output there, so that lines
    // typed at a terminal are answered at once while a file is still read in large chunks.
    explicit TLineReader(TReadFn read, std::function<void()> beforeRead = {},
                         std::size_t chunk = kDefaultChunk);

    // The next line without its line break. The view stays valid until the next call, and the
    // kPadding bytes after it (of any value) may be read as well, for copies in whole pieces.
    // Returns false at the end of the input or after a read error (see Failed).
    bool Next(std::string_view& line);
    bool Failed() const { return failed_; }
    // The line just returned was too long for the memory left: its bytes were read and let go up
    // to its line break, and the view is empty. The lines after it are read as usual.
    bool LineLost() const { return lineLost_; }

private:
    bool Fill();
    std::size_t Capacity() const { return buffer_.size() - kPadding; }

    TReadFn read_;
    std::function<void()> beforeRead_;
    std::vector<char> buffer_; // at least one whole line, then the padding
    std::size_t begin_ = 0;    // start of the unread bytes
    std::size_t end_ = 0;      // end of the bytes read so far
    std::size_t scanned_ = 0;  // bytes after begin_ already known to hold no "\n"
    bool atEnd_ = false;
    bool failed_ = false;
    bool lineLost_ = false;
};

// One line of a batch: the two names, or why there are none.
struct TBatchRecord {
    bool ok = false;
    std::string_view prenom; // valid UTF-8 when ok; views into the line
    std::string_view nom;
    std::string_view error; // French, when not ok (a constant text)
    // Not UTF-8, but every byte is a Windows-1252 character: the error says how to convert the
    // file, and shortError is the same error without that advice.
    bool windows1252 = false;
    std::string_view shortError;
};

// "prénom<TAB>nom": exactly one tab, both sides valid UTF-8 (either may be empty).
TBatchRecord ParseBatchRecord(std::string_view line);

// Whether the first line of an input shows UTF-16 text: a UTF-16 byte order mark, or the NUL
// bytes that Latin characters have in every other position. Gives "UTF-16" (the byte order mark
// tells the order), "UTF-16LE" or "UTF-16BE", the name iconv knows it by; empty for other text.
std::string_view Utf16Encoding(std::string_view firstLine);

inline constexpr std::string_view kErrorNoTab = "aucune tabulation : attendu « prénom<TAB>nom »";
inline constexpr std::string_view kErrorManyTabs =
    "plus d'une tabulation : attendu « prénom<TAB>nom »";
inline constexpr std::string_view kErrorPrenomUtf8 = "le prénom n'est pas du texte UTF-8 valide";
inline constexpr std::string_view kErrorNomUtf8 = "le nom n'est pas du texte UTF-8 valide";
inline constexpr std::string_view kErrorPrenomCp1252 =
    "le prénom n'est pas du texte UTF-8 valide ; le fichier semble en Windows-1252 : "
    "convertissez-le avec iconv -f WINDOWS-1252 -t UTF-8";
inline constexpr std::string_view kErrorNomCp1252 =
    "le nom n'est pas du texte UTF-8 valide ; le fichier semble en Windows-1252 : "
    "convertissez-le avec iconv -f WINDOWS-1252 -t UTF-8";
// A line that the memory left does not suffice to read or to compute.
inline constexpr std::string_view kErrorMemory = "mémoire insuffisante pour cette ligne";

enum class TBatchFormat { JsonLines, Tsv };

struct TBatchOptions {
    TBatchFormat format = TBatchFormat::JsonLines;
    bool explain = false;
    std::string sourceName; // how standard error names the input ("noms.tsv", ...)
    std::string programName = "velmarin-cli";
    std::size_t chunk = TLineReader::kDefaultChunk;
    // false: every line takes the general path, as the tests and fuzzers that compare the two
    // paths need.
    bool fastPath = true;
    // Runs for each line that is not empty, before anything else is done with it. Only tests set
    // it: throwing std::bad_alloc from it stands for an allocation that fails in that record.
    std::function<void(std::int64_t ligne)> beforeRecord;
    // Set by a signal handler to the number of the signal that asks the batch to stop: the batch
    // then ends after the record it is writing, before the next line.
    const volatile std::sig_atomic_t* stopSignal = nullptr;
};

struct TBatchResult {
    std::int64_t lines = 0;       // lines read, empty and malformed ones included
    std::int64_t empty = 0;       // skipped without a record
    std::int64_t malformed = 0;   // an error record in their place
    std::int64_t outOfMemory = 0; // likewise, for lack of memory
    bool readFailed = false;      // the input broke off: the records before it were written
    bool writeFailed = false;     // output or error stream refused bytes: the run stopped there
    bool utf16 = false;           // the input is UTF-16: refused whole, nothing written to out
    int stoppedBy = 0;            // the stop signal that ended the batch early, if any

    bool AnyLineFailed() const { return malformed > 0 || outOfMemory > 0; }
};

// Reads every line and writes, in input order, one record to out for each line that is not empty
// (a TSV header first). A line that is malformed, or that the memory left does not suffice for,
// gets an error record in its place and "<program> : <source>, ligne N : <error>" on err; the batch
// goes on. After such lines, one summary line on err says how many failed out of how many were
// read. Both outputs are buffered in large blocks and flushed before each read and at the end.
// Only the first of the lines that look like Windows-1252 gets the advice to convert the file on
// err; every one of them has it in its record. An input whose first line that is not empty looks
// like UTF-16 is refused with one message on err and no output at all. A stop signal ends the
// batch between two records, with a summary of what was read.
TBatchResult RunBatch(const TReadFn& read, const TWriteFn& out, const TWriteFn& err,
                      const TBatchOptions& options);

} // namespace VelmarinCli
