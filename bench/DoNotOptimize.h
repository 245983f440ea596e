// SPDX-License-Identifier: GPL-3.0-or-later
// Keeps the compiler from folding benchmarked work away: a value passed here counts as read and
// possibly changed by code it cannot see, at the cost of no instruction of its own.
#pragma once

namespace VelmarinBench {

template <typename T> inline void DoNotOptimize(T& value) {
    asm volatile("" : "+m"(value) : : "memory");
}

} // namespace VelmarinBench
