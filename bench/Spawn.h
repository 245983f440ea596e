// SPDX-License-Identifier: GPL-3.0-or-later
// Starts a benchmarked program, waits for it, and says when it started and what it printed.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace VelmarinBench {

// CLOCK_MONOTONIC in nanoseconds: one clock for the whole machine, so a time taken here and one
// printed by the child can be subtracted.
std::int64_t MonotonicNs();

struct TRunOptions {
    std::vector<std::string> argv; // argv[0] is the program's path
    bool captureStdout = false;    // else standard output goes to stdoutPath
    std::string stdoutPath = "/dev/null";
    int timeoutSeconds = 120; // then the child is killed and the run counts as failed
};

struct TRunResult {
    std::int64_t startNs = 0; // just before the process was created
    std::int64_t endNs = 0;   // just after it was reaped
    std::int64_t cpuNs = 0;   // processor time it used, user and system
    std::string output;       // its standard output, when captured
    bool ok = false;          // started, exited by itself with status 0, in time
    std::string failure;      // why not, when !ok
};

TRunResult RunProgram(const TRunOptions& options);

// "a b c" for messages.
std::string JoinArgs(const std::vector<std::string>& argv);

} // namespace VelmarinBench
