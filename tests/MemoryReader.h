// SPDX-License-Identifier: GPL-3.0-or-later
// A batch's input from memory, for the tests of the list reader and of the batch.
#pragma once

#include "core/Dialect.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

// A reader over a string that hands out at most step bytes per call, as a pipe might.
inline UUtil::TReadFn MemoryReader(std::string data, std::size_t step) {
    auto offset = std::make_shared<std::size_t>(0);
    return [data = std::move(data), step, offset](char* buffer, std::size_t size) {
        const std::size_t count = std::min({step, size, data.size() - *offset});
        std::memcpy(buffer, data.data() + *offset, count);
        *offset += count;
        return static_cast<std::ptrdiff_t>(count);
    };
}
