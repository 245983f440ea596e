// SPDX-License-Identifier: GPL-3.0-or-later
// Launches the floor window and the program's window alternately, floor first, each built with the
// first-paint probe (FirstPaintProbe.cpp), and prints the medians of their start-up times and peak
// memory:
//   startup-floor-ms, startup-program-ms     process start to the first painted window
//   memory-floor-kb, memory-program-kb       peak resident memory at that moment
//   cpu-floor-ms, cpu-program-ms             processor time of the whole run, which the load of a
//                                            shared machine disturbs less than the wall time
// Usage: velmarin_bench_startup [--runs N] [--verbose] FLOOR PROGRAM
// Both need a display (scripts/bench.mjs starts Xvfb). One unmeasured launch of each comes first,
// so that neither pays for loading the libraries from disk.
#include "bench/Spawn.h"
#include "bench/Stats.h"

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

using namespace VelmarinBench;

namespace {

struct TSample {
    double milliseconds = 0;
    double peakKb = 0;
    double cpuMilliseconds = 0;
};

// Runs one probe and reads its report; exits the runner when the probe fails or says nothing.
TSample Launch(const std::string& program) {
    TRunOptions options;
    options.argv = {program};
    options.captureStdout = true;
    options.timeoutSeconds = 30;
    const TRunResult run = RunProgram(options);
    if (!run.ok) {
        std::fprintf(stderr, "velmarin_bench_startup: %s\n", run.failure.c_str());
        std::exit(1);
    }
    std::istringstream report(run.output);
    std::string tag;
    long long paintedNs = 0;
    long peakKb = 0;
    while (report >> tag) {
        if (tag == "velmarin-first-paint" && report >> paintedNs >> peakKb)
            return {static_cast<double>(paintedNs - run.startNs) / 1e6, static_cast<double>(peakKb),
                    static_cast<double>(run.cpuNs) / 1e6};
    }
    std::fprintf(stderr, "velmarin_bench_startup: %s painted no window\n", program.c_str());
    std::exit(1);
}

} // namespace

int main(int argc, char* argv[]) {
    int runs = 31;
    bool verbose = false;
    std::vector<std::string> programs;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--runs" && i + 1 < argc)
            runs = std::atoi(argv[++i]);
        else if (arg == "--verbose")
            verbose = true;
        else
            programs.push_back(arg);
    }
    if (programs.size() != 2 || runs < 1) {
        std::fprintf(stderr,
                     "usage: velmarin_bench_startup [--runs N] [--verbose] FLOOR PROGRAM\n");
        return 2;
    }

    Launch(programs[0]);
    Launch(programs[1]);
    std::vector<double> times[2];
    std::vector<double> peaks[2];
    std::vector<double> cpu[2];
    // Strict alternation, floor then program, in one run: a drift in the machine's load reaches
    // both alike, and each median is taken over launches made side by side.
    for (int launch = 0; launch < 2 * runs; ++launch) {
        const int which = launch % 2;
        const TSample sample = Launch(programs[which]);
        times[which].push_back(sample.milliseconds);
        peaks[which].push_back(sample.peakKb);
        cpu[which].push_back(sample.cpuMilliseconds);
        if (verbose)
            std::fprintf(stderr, "%s %.2f ms %.0f kB, %.2f ms of processor time\n",
                         which == 0 ? "floor" : "program", sample.milliseconds, sample.peakKb,
                         sample.cpuMilliseconds);
    }
    std::printf("startup-floor-ms %.3f\n", Median(times[0]));
    std::printf("startup-program-ms %.3f\n", Median(times[1]));
    std::printf("memory-floor-kb %.0f\n", Median(peaks[0]));
    std::printf("memory-program-kb %.0f\n", Median(peaks[1]));
    std::printf("cpu-floor-ms %.3f\n", Median(cpu[0]));
    std::printf("cpu-program-ms %.3f\n", Median(cpu[1]));
    return 0;
}
