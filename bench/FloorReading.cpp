// SPDX-License-Identifier: GPL-3.0-or-later
#include "bench/FloorReading.h"

#include <array>
#include <cmath>
#include <cstdint>

namespace VelmarinBench {
namespace {

// Each byte's vowel value in the low half and consonant value in the high half of one word, so a
// name's two sums take one load and one addition per byte. The folding is written out again here
// (ASCII letters and digits, the accented Latin letters of Windows-1252) rather than taken from
// the core, so that the comparison in CoreBench.cpp checks one against the other.
constexpr std::uint64_t PackedValue(unsigned b) {
    char folded = 0;
    const auto in = [b](unsigned lo, unsigned hi) { return b >= lo && b <= hi; };
    if (in('A', 'Z'))
        folded = static_cast<char>(b - 'A' + 'a');
    else if (in('a', 'z') || in('0', '9'))
        folded = static_cast<char>(b);
    else if (in(0xC0, 0xC4) || in(0xE0, 0xE4))
        folded = 'a';
    else if (b == 0xC7 || b == 0xE7)
        folded = 'c';
    else if (in(0xC8, 0xCB) || in(0xE8, 0xEB))
        folded = 'e';
    else if (in(0xCC, 0xCF) || in(0xEC, 0xEF))
        folded = 'i';
    else if (b == 0xD1 || b == 0xF1)
        folded = 'n';
    else if (in(0xD2, 0xD6) || in(0xF2, 0xF6))
        folded = 'o';
    else if (in(0xD9, 0xDC) || in(0xF9, 0xFC))
        folded = 'u';
    else if (b == 0x9F || b == 0xDD || b == 0xFD || b == 0xFF)
        folded = 'y';
    if (folded == 0)
        return 0;
    if (folded >= '0' && folded <= '9')
        return std::uint64_t(folded - '0') << 32;
    const std::uint64_t value = std::uint64_t(folded - 'a' + 1);
    const bool vowel = folded == 'a' || folded == 'e' || folded == 'i' || folded == 'o' ||
                       folded == 'u' || folded == 'y';
    return vowel ? value : value << 32;
}

constexpr std::array<std::uint64_t, 256> MakePacked() {
    std::array<std::uint64_t, 256> packed{};
    for (unsigned b = 0; b < 256; ++b)
        packed[b] = PackedValue(b);
    return packed;
}

constexpr std::array<std::uint64_t, 256> kPacked = MakePacked();

// Below this the double arithmetic is exact enough: x^2 + y^2 < 2^41 is exact, its square root
// r < 2^21 comes out within half an ulp (2^-32), while the root of an integer lies at least
// 1/(8r + 4) > 2^-24 away from any half-integer; so adding a half and truncating rounds right (no
// tie exists). Names reach this only past tens of thousands of letters.
constexpr std::uint64_t kFastLimit = std::uint64_t{1} << 20;

std::int64_t Reduce(std::int64_t n) {
    return n > 72 ? (n - 73) % 72 + 1 : n;
}

std::int64_t Pair(std::uint64_t x, std::uint64_t y) {
    if (x >= kFastLimit || y >= kFastLimit)
        return UUtil::PairNumber(static_cast<std::int64_t>(x), static_cast<std::int64_t>(y));
    const double root = std::sqrt(static_cast<double>(x * x + y * y));
    return Reduce(static_cast<std::int64_t>(x + y) - static_cast<std::int64_t>(root + 0.5));
}

// Both halves of a word stay exact while a name has fewer than 2^32 / 26 bytes.
constexpr std::size_t kPackedLimit = 150'000'000;

} // namespace

UUtil::TReadingNumbers FloorReading(std::string_view prenom, std::string_view nom) {
    if (prenom.size() >= kPackedLimit || nom.size() >= kPackedLimit)
        return UUtil::ReadingNumbers(prenom, nom);
    std::uint64_t first = 0;
    for (const char c : prenom)
        first += kPacked[static_cast<unsigned char>(c)];
    std::uint64_t last = 0;
    for (const char c : nom)
        last += kPacked[static_cast<unsigned char>(c)];
    const std::uint64_t firstVowels = first & 0xFFFFFFFFu;
    const std::uint64_t firstConsonants = first >> 32;
    const std::uint64_t lastVowels = last & 0xFFFFFFFFu;
    const std::uint64_t lastConsonants = last >> 32;
    const std::uint64_t firstAll = firstVowels + firstConsonants;
    const std::uint64_t lastAll = lastVowels + lastConsonants;

    UUtil::TReadingNumbers numbers;
    numbers.dieu = static_cast<int>(Pair(firstAll, lastAll));
    numbers.guide = static_cast<int>(Pair(firstVowels, lastVowels));
    numbers.voix = static_cast<int>(Pair(firstConsonants, lastConsonants));
    numbers.sum = numbers.dieu + numbers.guide + numbers.voix;
    numbers.essence =
        static_cast<int>(Reduce(static_cast<std::int64_t>(firstAll + lastAll) - numbers.sum));
    return numbers;
}

} // namespace VelmarinBench
