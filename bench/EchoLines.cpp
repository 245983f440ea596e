// SPDX-License-Identifier: GPL-3.0-or-later
// The batch floor: reads the lines of a file and writes them back unchanged to standard output,
// with the companion's I/O style (read(2) in 1 MiB chunks, lines found with memchr, output
// gathered in a 1 MiB block and written with write(2)). What is left between it and the companion
// is the work of the readings themselves.
// Usage: velmarin_bench_echo FILE
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

namespace {

constexpr std::size_t kChunk = std::size_t{1} << 20;

bool WriteAll(std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = write(STDOUT_FILENO, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

} // namespace

int main(int argc, char* argv[]) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: velmarin_bench_echo FILE\n");
        return 2;
    }
    const int fd = open(argv[1], O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        std::perror(argv[1]);
        return 2;
    }
    std::vector<char> input(kChunk);
    std::size_t held = 0; // bytes of an unfinished line at the front of input
    std::string output;
    output.reserve(kChunk + 4096);
    for (;;) {
        if (held == input.size())
            input.resize(input.size() * 2);
        const ssize_t count = read(fd, input.data() + held, input.size() - held);
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0) {
            std::perror(argv[1]);
            return 2;
        }
        const std::size_t end = held + static_cast<std::size_t>(count);
        std::size_t begin = 0;
        while (const void* found = std::memchr(input.data() + begin, '\n', end - begin)) {
            const std::size_t length =
                static_cast<std::size_t>(static_cast<const char*>(found) - input.data()) - begin;
            output.append(input.data() + begin, length);
            output.push_back('\n');
            begin += length + 1;
            if (output.size() >= kChunk) {
                if (!WriteAll(output))
                    return 2;
                output.clear();
            }
        }
        if (count == 0) { // a last line without its line break
            if (begin < end) {
                output.append(input.data() + begin, end - begin);
                output.push_back('\n');
            }
            break;
        }
        held = end - begin;
        std::memmove(input.data(), input.data() + begin, held);
    }
    close(fd);
    return WriteAll(output) ? 0 : 2;
}
