// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/Wrap.h"

#include <utility>

namespace VelmarinCli {

TLineWrapper::TLineWrapper(UUtil::TWriteFn write, std::size_t columns)
    : write(std::move(write))
    , columns(columns) {}

// Gathered, and handed on once per piece written: a word that runs past the edge goes out a
// character at a time.
bool TLineWrapper::Emit(std::string_view bytes) {
    out.append(bytes);
    return !failed;
}

bool TLineWrapper::HandOn() {
    if (!failed && !out.empty() && !write(out))
        failed = true;
    out.clear();
    return !failed;
}

bool TLineWrapper::Write(std::string_view bytes) {
    for (const char c : bytes)
        Put(c);
    return HandOn();
}

bool TLineWrapper::Put(char c) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '\n') {
        pending.push_back('\n');
        const bool written = Emit(pending);
        pending.clear();
        column = indent = 0;
        leading = true;
        breakAt = columnAfterBreak = 0;
        escape = 0;
        return written;
    }
    pending.push_back(c);
    if (escape == 1) { // ESC [ starts a sequence; after ESC alone, the next byte ends it
        escape = c == '[' ? 2 : 0;
        return true;
    }
    if (escape == 2) {
        escape = byte >= 0x40 && byte <= 0x7E ? 0 : 2;
        return true;
    }
    if (c == '\x1b') {
        escape = 1;
        return true;
    }
    if ((byte & 0xC0) == 0x80) // inside a character: its first byte counted
        return true;
    if (c == ' ' && leading) {
        ++indent;
        ++column;
        return true;
    }
    leading = false;
    if (c == ' ') {
        breakAt = pending.size();
        columnAfterBreak = 0;
        ++column;
        return true;
    }
    ++column;
    if (breakAt > 0)
        ++columnAfterBreak;
    if (column <= columns)
        return true;
    // Past the edge: break at the last space, or, with none, let the word run on.
    if (breakAt == 0) {
        const bool written = Emit(pending);
        pending.clear();
        return written;
    }
    const std::size_t hanging = indent + 2 < columns / 2 ? indent + 2 : 0;
    std::string line = pending.substr(0, breakAt - 1); // the space gives way to the line end
    line.push_back('\n');
    line.append(hanging, ' ');
    pending.erase(0, breakAt);
    breakAt = 0;
    column = hanging + columnAfterBreak;
    return Emit(line);
}

bool TLineWrapper::Finish() {
    Emit(pending);
    pending.clear();
    return HandOn();
}

} // namespace VelmarinCli
