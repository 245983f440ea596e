// SPDX-License-Identifier: GPL-3.0-or-later
// Replays inputs through the fuzz target it is linked with, without libFuzzer: every file named on
// the command line, and every file of every folder named, once each, in name order. The tests of
// an ordinary build run each target's committed seeds (fuzz/corpus/<target>/) through it, so the
// checks of the fuzz targets hold on every build, not only in a clang fuzzing build.
//
// A target reports a fault by aborting; the input it was given is then named on standard error.
#include <algorithm>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <unistd.h>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

// The input being replayed, for the signal handler: a fixed buffer, written before each input.
char gCurrent[4096];

extern "C" void ReportInput(int signal) {
    static constexpr char kPrefix[] = "replay: the fault came with the input ";
    [[maybe_unused]] ssize_t written = write(STDERR_FILENO, kPrefix, sizeof kPrefix - 1);
    written = write(STDERR_FILENO, gCurrent, std::strlen(gCurrent));
    written = write(STDERR_FILENO, "\n", 1);
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

bool Replay(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "replay: cannot read %s\n", file.c_str());
        return false;
    }
    const std::vector<char> bytes{std::istreambuf_iterator<char>(in),
                                  std::istreambuf_iterator<char>()};
    std::snprintf(gCurrent, sizeof gCurrent, "%s", file.c_str());
    // A copy of exactly the input's size, so that a sanitizer sees any read past its end.
    std::vector<std::uint8_t> input(bytes.begin(), bytes.end());
    LLVMFuzzerTestOneInput(input.empty() ? nullptr : input.data(), input.size());
    return true;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s FILE|FOLDER...\n", argv[0]);
        return 2;
    }
    for (const int signal : {SIGABRT, SIGSEGV, SIGBUS, SIGFPE, SIGILL})
        std::signal(signal, ReportInput);
    std::size_t replayed = 0;
    bool readable = true;
    for (int i = 1; i < argc; ++i) {
        const std::filesystem::path named(argv[i]);
        std::error_code error;
        const bool folder = std::filesystem::is_directory(named, error);
        std::vector<std::filesystem::path> files;
        if (!error && folder) {
            for (const auto& entry : std::filesystem::directory_iterator(named, error))
                if (entry.is_regular_file())
                    files.push_back(entry.path());
            std::sort(files.begin(), files.end());
        } else if (!error) {
            files.push_back(named);
        }
        if (error) {
            std::fprintf(stderr, "replay: cannot read %s: %s\n", argv[i], error.message().c_str());
            readable = false;
            continue;
        }
        for (const auto& file : files) {
            if (Replay(file))
                ++replayed;
            else
                readable = false;
        }
    }
    if (!readable)
        return 1;
    // No input at all is a fault too: an emptied seed folder must not pass unnoticed.
    if (replayed == 0) {
        std::fprintf(stderr, "replay: no input to replay\n");
        return 1;
    }
    std::printf("replay: %zu inputs, no fault\n", replayed);
    return 0;
}
