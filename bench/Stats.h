// SPDX-License-Identifier: GPL-3.0-or-later
// Medians for the bench runners: the figures are medians, which one slow run on a shared
// machine cannot move.
#pragma once

#include <algorithm>
#include <vector>

namespace VelmarinBench {

inline double Median(std::vector<double> values) {
    if (values.empty())
        return 0.0;
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2.0;
}

} // namespace VelmarinBench
