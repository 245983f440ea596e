// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/Sink.h"

#include <utility>

namespace UUtil {

TSink::TSink(TWriteFn write, std::size_t flushAt)
    : write(std::move(write))
    , flushAt(flushAt) {
    // Room for a block and the longest single step after it: no reallocation while writing.
    text.reserve(2 * flushAt);
}

void TSink::Flush() {
    if (!text.empty() && !failed && write(text))
        handed += text.size();
    else if (!text.empty()) {
        failed = true;
        refused += text.size();
    }
    text.clear();
}

} // namespace UUtil
