// SPDX-License-Identifier: GPL-3.0-or-later
// Times whole commands, round after round, and prints the median wall time of each and the median
// processor time (user and system), which the load of a shared machine disturbs less:
//   time-NAME-s <seconds>
//   cpu-NAME-s <seconds>
// Usage: velmarin_bench_time [--runs N] [--warmup N] [--verbose] NAME PROGRAM ARGS... [:: NAME ...]
// Standard output of every command goes to /dev/null. Each round runs every command once,
// starting with a different one each time, so that drift in the machine's load reaches all alike.
#include "bench/Spawn.h"
#include "bench/Stats.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

using namespace VelmarinBench;

namespace {

struct TCommand {
    std::string name;
    std::vector<std::string> argv;
    std::vector<double> seconds;
    std::vector<double> cpuSeconds;
};

// Runs the command once and adds its wall and processor times to its samples.
void TimeOnce(TCommand& command, bool keep) {
    TRunOptions options;
    options.argv = command.argv;
    options.timeoutSeconds = 600;
    const TRunResult run = RunProgram(options);
    if (!run.ok) {
        std::fprintf(stderr, "velmarin_bench_time: %s\n", run.failure.c_str());
        std::exit(1);
    }
    if (keep) {
        command.seconds.push_back(static_cast<double>(run.endNs - run.startNs) / 1e9);
        command.cpuSeconds.push_back(static_cast<double>(run.cpuNs) / 1e9);
    }
}

} // namespace

int main(int argc, char* argv[]) {
    int runs = 5;
    int warmup = 1;
    bool verbose = false;
    std::vector<TCommand> commands;
    bool startCommand = true;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (commands.empty() && arg == "--runs" && i + 1 < argc)
            runs = std::atoi(argv[++i]);
        else if (commands.empty() && arg == "--warmup" && i + 1 < argc)
            warmup = std::atoi(argv[++i]);
        else if (commands.empty() && arg == "--verbose")
            verbose = true;
        else if (arg == "::")
            startCommand = true;
        else if (startCommand) {
            commands.push_back({arg, {}, {}, {}});
            startCommand = false;
        } else
            commands.back().argv.push_back(arg);
    }
    bool usable = runs >= 1 && !commands.empty();
    for (const TCommand& command : commands)
        usable = usable && !command.argv.empty();
    if (!usable) {
        std::fprintf(stderr, "usage: velmarin_bench_time [--runs N] [--warmup N] [--verbose] "
                             "NAME PROGRAM ARGS... [:: NAME PROGRAM ARGS...]\n");
        return 2;
    }

    for (int round = 0; round < warmup; ++round)
        for (TCommand& command : commands)
            TimeOnce(command, false);
    for (int round = 0; round < runs; ++round) {
        for (std::size_t k = 0; k < commands.size(); ++k) {
            TCommand& command = commands[(round + k) % commands.size()];
            TimeOnce(command, true);
            if (verbose)
                std::fprintf(stderr, "%s %.3f s, %.3f s of processor time\n", command.name.c_str(),
                             command.seconds.back(), command.cpuSeconds.back());
        }
    }
    for (const TCommand& command : commands) {
        std::printf("time-%s-s %.4f\n", command.name.c_str(), Median(command.seconds));
        std::printf("cpu-%s-s %.4f\n", command.name.c_str(), Median(command.cpuSeconds));
    }
    return 0;
}
