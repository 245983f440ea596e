// SPDX-License-Identifier: GPL-3.0-or-later
// The batch's hand-tuned way through the lines nearly every batch is made of. Everything here is
// for speed alone: the general path (ParseBatchRecord, ComputeReading and the writers of
// Reading.h) gives the same bytes for every line, and the tests and the batch fuzzer hold the two
// to that.
#pragma once

#include "cli/Batch.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

namespace VelmarinCli {

class TFastPath final : public TBatchFastPath {
public:
    explicit TFastPath(TBatchFormat format);
    ~TFastPath() override;
    TFastPath(const TFastPath&) = delete;
    TFastPath& operator=(const TFastPath&) = delete;

    // The most bytes Write can use for a line of this size, room for its whole-piece copies
    // included.
    std::size_t Bound(std::size_t lineSize) const override { return fixedBound + lineSize; }

    // Writes at out the record of the line numbered ligne, without the explanation, and returns
    // its end, when the line is "prénom<TAB>nom" in valid UTF-8 with nothing that JSON or TSV
    // escapes, and either in ASCII and U+00A0..U+02FF (every French name) or of two names short
    // enough to be kept once worked out (Greek, Vietnamese, accents written apart). Returns
    // nullptr, having written nothing that counts, for any other line. The line must come from
    // TLineReader, whose padding lets it be read past its end; ligne never goes down from one call
    // to the next.
    char* Write(std::string_view line, std::int64_t ligne, char* out) override;

private:
    struct TState;
    std::unique_ptr<TState> state;
    std::size_t fixedBound = 0;
};

// The scan of a whole line that Write starts with: one pass in blocks of 16 or 8 bytes, without a
// branch on what the bytes are. Where the line holds exactly one tab and otherwise only ASCII and
// U+00A0..U+02FF but Ÿ (the Latin letters of French, Polish, Czech, Romanian, Turkish... names),
// it writes to out, in the line's own positions, text that the name arithmetic reads exactly as it
// reads CoreName of each name: each character's Windows-1252 byte, and a space for the lead byte
// of each two-byte character (the arithmetic drops spaces like every non-letter, so nothing has
// to move); from U+0100 on both bytes are spaces, as no letter there but Ÿ counts in the
// arithmetic (Œ, Š, Ž and the rest are dropped like ł or ř). For any other line it returns false.
// The bytes after the
// line must be readable up to the next multiple of 16, and out must have room for
// line.size() + 16 bytes.
struct TLatinLine {
    std::size_t tab = 0; // where the tab is, in the line and in out
    bool plain = false;  // nothing that JSON or TSV escapes (a control, quote, backslash, DEL or
                         // soft hyphen), apart from that tab
};
bool ScanLatinLine(std::string_view line, char* out, TLatinLine& result);
// The same eight bytes at a time in plain integers: what ScanLatinLine runs where the processor
// has no SSE2, declared here so that the tests check both ways on every machine.
bool ScanLatinLineInWords(std::string_view line, char* out, TLatinLine& result);

} // namespace VelmarinCli
