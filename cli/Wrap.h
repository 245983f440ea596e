// SPDX-License-Identifier: GPL-3.0-or-later
// Text for a terminal broken at spaces before the terminal's right edge, which would otherwise
// break it inside a word: the --explain report read at a narrow terminal.
#pragma once

#include "core/Sink.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace VelmarinCli {

// Takes text in pieces of any size and hands it on to write with each line longer than columns
// broken at its last space that fits; the following part starts under the line's own indent
// and two spaces more. A word longer than the line stays whole (the terminal breaks it). The
// columns are characters of UTF-8, the bold and plain escape sequences (ESC [ ... m) taking
// none. Only the current line's unwritten end is held.
class TLineWrapper {
public:
    TLineWrapper(UUtil::TWriteFn write, std::size_t columns);

    bool Write(std::string_view bytes);
    // Hands on the last line's unwritten end.
    bool Finish();

private:
    bool Put(char c);
    bool Emit(std::string_view bytes);
    bool HandOn();

    UUtil::TWriteFn write;
    std::size_t columns;
    std::string pending;              // the current line's bytes not yet let go
    std::string out;                  // what goes to write at the end of this piece
    std::size_t column = 0;           // where the current line is, pending included
    std::size_t indent = 0;           // the line's leading spaces
    bool leading = true;              // still in the leading spaces
    std::size_t breakAt = 0;          // a space in pending to break at, plus one (0: none)
    std::size_t columnAfterBreak = 0; // the columns of pending after that space
    int escape = 0;                   // 1 after ESC, 2 inside ESC [ ... (no columns)
    bool failed = false;
};

} // namespace VelmarinCli
