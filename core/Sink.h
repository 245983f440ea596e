// SPDX-License-Identifier: GPL-3.0-or-later
// Output gathered in one block and handed to a writer in large writes: the batch's records and
// messages and the explanation report all go out through it.
#pragma once

#include "core/Format.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace UUtil {

// Writes all of the bytes; returns false on a write error.
using TWriteFn = std::function<bool(std::string_view bytes)>;

// Bytes are appended to Text(); Step hands them on once flushAt of them have gathered, Flush at
// once. After a write that failed nothing more is handed on, and the writers stop early.
class TSink {
public:
    TSink(TWriteFn write, std::size_t flushAt);

    std::string& Text() { return text; }
    void Append(std::string_view bytes) { text.append(bytes); }
    void Step() {
        if (text.size() >= flushAt)
            Flush();
    }
    void Flush();
    bool Failed() const { return failed; }
    // Bytes the writer took, and every byte appended so far: after a failed write the writers
    // still append (they stop at their next check), and a record's end must still be counted
    // where it would have been, not where the writer stopped taking bytes.
    std::uint64_t Handed() const { return handed; }
    std::uint64_t Written() const { return handed + refused + text.size(); }
    // For the writers that escape a long text into Text() (core/Format.h): steps the sink
    // between its pieces.
    TSpillFn Spill() {
        return [this](std::string&) { Step(); };
    }

private:
    TWriteFn write;
    std::string text;
    std::size_t flushAt;
    std::uint64_t handed = 0;
    std::uint64_t refused = 0; // appended after the write that failed, or refused by it
    bool failed = false;
};

} // namespace UUtil
