// SPDX-License-Identifier: GPL-3.0-or-later
// Writes a batch file of one line, "<first name>\t<last name>\n", whose first name fills the given
// number of bytes, for timing the companion on one huge record.
//
// Usage: velmarin_bench_long_line BYTES KIND FILE
//   KIND latin:      a French compound name over and over, precomposed accents (UTF-8)
//        decomposed: the same name with its accents as combining marks
//        ascii:      letters only
//        cyrillic-decomposed: и + combining breve, decomposed text without a single Latin letter
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

int main(int argc, char* argv[]) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: velmarin_bench_long_line BYTES "
                             "latin|decomposed|ascii|cyrillic-decomposed FILE\n");
        return 2;
    }
    const long long bytes = std::atoll(argv[1]);
    const std::string kind = argv[2];
    std::string unit;
    if (kind == "latin")
        unit = "J\xC3\xA9r\xC3\xB4me-Ang\xC3\xA8le O\xE2\x80\x99Neil ";
    else if (kind == "decomposed")
        unit = "Je\xCC\x81ro\xCC\x82me-Ange\xCC\x80le O\xE2\x80\x99Neil ";
    else if (kind == "ascii")
        unit = "JeanDupontMarie";
    else if (kind == "cyrillic-decomposed")
        unit = "\xD0\xB8\xCC\x86";
    else {
        std::fprintf(stderr, "velmarin_bench_long_line: unknown kind %s\n", argv[2]);
        return 2;
    }
    std::FILE* out = std::fopen(argv[3], "wb");
    if (out == nullptr) {
        std::perror(argv[3]);
        return 2;
    }
    // Whole units only, so that no UTF-8 sequence is cut; then ASCII letters up to the size.
    std::string block;
    while (block.size() + unit.size() <= (std::size_t{1} << 20))
        block += unit;
    long long written = 0;
    while (written + static_cast<long long>(block.size()) <= bytes) {
        std::fwrite(block.data(), 1, block.size(), out);
        written += static_cast<long long>(block.size());
    }
    while (written + static_cast<long long>(unit.size()) <= bytes) {
        std::fwrite(unit.data(), 1, unit.size(), out);
        written += static_cast<long long>(unit.size());
    }
    for (; written < bytes; ++written)
        std::fputc('x', out);
    std::fputs("\tDupont\n", out);
    return std::fclose(out) == 0 ? 0 : 2;
}
