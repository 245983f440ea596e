// SPDX-License-Identifier: GPL-3.0-or-later
// Name normalization, letter values and the four numbers of a reading.
#include "core/Cp1252.h"
#include "core/Cp1252Literal.h"
#include "core/UUtil.h"
#include "tests/ReadingTable.h"

#include <cmath>
#include <cstdint>
#include <gtest/gtest.h>
#include <limits>
#include <random>
#include <string>
#include <utility>
#include <vector>

using namespace UUtil;
using namespace UUtil::literals;

namespace {

struct TNameCase {
    const char* label;
    std::string_view typed;
    std::string_view normalized;
    std::int64_t value;
    std::string_view vowels;
    std::string_view consonants;
};

const TNameCase kNameCases[] = {
    {"empty", "", "", 0, "", ""},
    {"plain", "Jean", "jean", 30, "ea", "jn"},
    {"plain last name", "Dupont", "dupont", 90, "uo", "dpnt"},
    {"accented capital", u8"ÉLODIE"_w1252, "elodie", 50, "eoie", "ld"},
    {"accented small", u8"Élodie"_w1252, "elodie", 50, "eoie", "ld"},
    {"hyphen dropped", "Anne-Marie", "annemarie", 80, "aeaie", "nnmr"},
    {"apostrophe dropped", "O'Neil", "oneil", 55, "oei", "nl"},
    {"elision", "D'Estaing", "destaing", 79, "eai", "dstng"},
    {"digits count as consonants", "ABC123", "abc123", 12, "a", "bc123"},
    {"ligature vanishes", u8"Œdipe"_w1252, "dipe", 34, "ie", "dp"},
    {"sharp s vanishes", u8"Strauß"_w1252, "strau", 79, "au", "str"},
    {"no vowel left", u8"Ærø"_w1252, "r", 18, "", "r"},
    {"y with diaeresis", u8"Ÿves"_w1252, "yves", 71, "ye", "vs"},
    {"y is a vowel", "Yves", "yves", 71, "ye", "vs"},
    {"digit 2", "Picard2", "picard2", 53, "ia", "pcrd2"},
    {"spaces and punctuation", " J.-P. ", "jp", 26, "", "jp"},
    {"zero counts nothing", "a0", "a0", 1, "a", "0"},
    {"control bytes and NUL",
     std::string_view("a\0\x01\x7F"
                      "b",
                      5),
     "ab", 3, "a", "b"},
};

TEST(NameArithmetic, NormalizesValuesAndSelectsLetters) {
    for (const TNameCase& c : kNameCases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(NormalizeName(c.typed), c.normalized);
        EXPECT_EQ(NormalizeName(NormalizeName(c.typed)), c.normalized);
        EXPECT_EQ(NameValue(c.typed), c.value);
        EXPECT_EQ(SelectLetters(c.typed, true), c.vowels);
        EXPECT_EQ(SelectLetters(c.typed, false), c.consonants);
        const TNameSums sums = NameSums(c.typed);
        EXPECT_EQ(sums.all, c.value);
        EXPECT_EQ(sums.vowels, NameValue(c.vowels));
        EXPECT_EQ(sums.consonants, NameValue(c.consonants));
    }
}

TEST(NameArithmetic, FoldsExactlyTheAccentedLettersOfTheFoldingTable) {
    const struct {
        std::string_view letters;
        char base;
    } kFolding[] = {
        {u8"ÀÁÂÃÄàáâãä"_w1252, 'a'}, {u8"Çç"_w1252, 'c'},   {u8"ÈÉÊËèéêë"_w1252, 'e'},
        {u8"ÌÍÎÏìíîï"_w1252, 'i'},   {u8"Ññ"_w1252, 'n'},   {u8"ÒÓÔÕÖòóôõö"_w1252, 'o'},
        {u8"ÙÚÛÜùúûü"_w1252, 'u'},   {u8"ŸÝýÿ"_w1252, 'y'},
    };
    std::string folded(256, '\0');
    for (const auto& row : kFolding)
        for (const char c : row.letters)
            folded[static_cast<unsigned char>(c)] = row.base;

    for (int b = 0x80; b <= 0xFF; ++b) {
        SCOPED_TRACE(b);
        const std::string byte(1, static_cast<char>(b));
        const std::string expected = folded[b] ? std::string(1, folded[b]) : std::string();
        EXPECT_EQ(NormalizeName(byte), expected);
    }
    for (int b = 0; b < 0x80; ++b) {
        const char c = static_cast<char>(b);
        const bool kept =
            (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        EXPECT_EQ(NormalizeName(std::string(1, c)).size(), kept ? 1u : 0u) << b;
    }
}

TEST(NameArithmetic, IsVowelOnlyForTheSixSmallVowels) {
    std::string vowels;
    for (int b = 0; b < 256; ++b)
        if (IsVowel(static_cast<char>(b)))
            vowels.push_back(static_cast<char>(b));
    EXPECT_EQ(vowels, "aeiouy");
}

TEST(NameArithmetic, Reduce72IsTheRepeatedSubtraction) {
    const std::pair<std::int64_t, std::int64_t> kCases[] = {
        {72, 72},
        {73, 1},
        {144, 72},
        {145, 1},
        {0, 0},
        {-5, -5},
        {1, 1},
        {std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int64_t>::min()},
        // 2^63 - 1 = 72 * 128102389400760775 + 7
        {std::numeric_limits<std::int64_t>::max(), 7},
    };
    for (const auto& [n, reduced] : kCases)
        EXPECT_EQ(Reduce72(n), reduced) << n;

    for (std::int64_t n = -300; n <= 5000; ++n) {
        std::int64_t slow = n;
        while (slow > 72)
            slow -= 72;
        ASSERT_EQ(Reduce72(n), slow) << n;
    }
}

// The readings every edition must give (tests/readings.tsv), with the names swapped too: the
// numbers do not depend on which name comes first. The essence's steps end at the same numbers.
TEST(NameArithmetic, NumbersOfTheReadingTableAreSymmetric) {
    for (const VelmarinTests::TReadingRow& row :
         VelmarinTests::ReadReadingTable(VELMARIN_READINGS)) {
        SCOPED_TRACE(row.tag);
        const std::string prenom = Cp1252FromUtf8(row.prenom);
        const std::string nom = Cp1252FromUtf8(row.nom);
        for (const bool swapped : {false, true}) {
            const std::string_view first = swapped ? nom : prenom;
            const std::string_view last = swapped ? prenom : nom;
            EXPECT_EQ(DieuNumber(first, last), row.dieu);
            EXPECT_EQ(GuideNumber(first, last), row.guide);
            EXPECT_EQ(VoixNumber(first, last), row.voix);
            EXPECT_EQ(EssenceNumber(first, last), row.essence);
            const TReadingNumbers all = ReadingNumbers(first, last);
            EXPECT_EQ(all.dieu, row.dieu);
            EXPECT_EQ(all.guide, row.guide);
            EXPECT_EQ(all.voix, row.voix);
            EXPECT_EQ(all.essence, row.essence);
            EXPECT_EQ(all.sum, row.velmarin);

            const TEssenceSteps steps = EssenceSteps(NameSums(first), NameSums(last));
            EXPECT_EQ(steps.numbers, all);
            EXPECT_EQ(steps.prenom, NameValue(first));
            EXPECT_EQ(steps.nom, NameValue(last));
            EXPECT_EQ(steps.difference, steps.prenom + steps.nom - row.velmarin);
        }
    }
}

// The root of x^2 + y^2 rounded to nearest, in integers, from the definition: with r = isqrt(n),
// the root rounds up when it reaches r + 1/2, that is when (r + 1/2)^2 <= n, or, times four and
// less 4r^2, when 4r + 1 <= 4(n - r^2). Exact for magnitudes below 2^31, where n fits in 64
// unsigned bits (and 4(n - r^2) <= 8r stays far below 2^64).
std::int64_t ExactPairNumber(std::int64_t x, std::int64_t y) {
    const std::uint64_t n = static_cast<std::uint64_t>(x) * static_cast<std::uint64_t>(x) +
                            static_cast<std::uint64_t>(y) * static_cast<std::uint64_t>(y);
    auto r = static_cast<std::uint64_t>(std::sqrt(static_cast<double>(n)));
    while (r * r > n)
        --r;
    while ((r + 1) * (r + 1) <= n)
        ++r;
    const std::uint64_t rounded = 4 * r + 1 <= 4 * (n - r * r) ? r + 1 : r;
    return Reduce72(x + y - static_cast<std::int64_t>(rounded));
}

// The pairs (k^2, k) sit exactly on the hardest case of the rounding: x^2 + y^2 = k^4 + k^2 is
// r^2 + r for r = k^2, a quarter below (k^2 + 1/2)^2 = k^4 + k^2 + 1/4, so the root lies just
// under a half and rounds down to k^2, and the pair number is k^2 + k - k^2 = k, reduced. The
// root's form changes when the larger value passes 2^26 (the end of the small form, k past 2^13)
// and 2^28 (2^22 with the hypotenuse in double), that is for k past 2^14 (2^11): names of about
// ten million letters reach it. Every switch point is crossed in either build, then k is drawn up
// to the largest whose square fits 64 bits.
TEST(PairNumber, RoundsDownAtTheTieJustBelowAHalfAcrossTheSwitchToIntegers) {
    const auto reduced = [](std::int64_t k) { return (k - 1) % 72 + 1; };
    constexpr std::int64_t kLargest = 3'037'000'499; // k^2 < 2^63 <= (k + 1)^2
    std::vector<std::int64_t> ks;
    for (const std::int64_t switchPoint :
         {std::int64_t{1} << 11, std::int64_t{1} << 13, std::int64_t{1} << 14}) {
        for (std::int64_t k = switchPoint - 64; k <= switchPoint + 4096; ++k)
            ks.push_back(k);
    }
    ks.push_back(kLargest);
    std::mt19937_64 random(28);
    std::uniform_int_distribution<std::int64_t> draw(1, kLargest);
    for (int i = 0; i < 20000; ++i)
        ks.push_back(draw(random));
    for (const std::int64_t k : ks) {
        ASSERT_EQ(PairNumber(k * k, k), reduced(k)) << k;
        ASSERT_EQ(PairNumber(k, k * k), reduced(k)) << k;
        ASSERT_EQ(PairSteps(k * k, k).rounded, static_cast<std::uint64_t>(k * k)) << k;
    }
    // Two of them by their values: rounding up at the tie would give 40 and 55.
    EXPECT_EQ(PairNumber(std::int64_t{16385} * 16385, 16385), 41);
    EXPECT_EQ(PairNumber(std::int64_t{20000} * 20000, 20000), 56);
}

TEST(PairNumber, EqualsTheExactlyRoundedRootForEveryPairUpTo5000) {
    for (std::int64_t x = 0; x <= 5000; ++x)
        for (std::int64_t y = x; y <= 5000; ++y)
            ASSERT_EQ(PairNumber(x, y), ExactPairNumber(x, y)) << x << ", " << y;
}

TEST(PairNumber, EqualsTheExactlyRoundedRootFarBeyondNearHalfIntegers) {
    // The hardest pairs are those whose root lies just below or above a half-integer:
    // x^2 + y^2 = r^2 + r or r^2 + r + 1. Draw x and r, then take the y that lands closest.
    std::mt19937_64 random(20261215);
    for (const int bits : {13, 16, 20, 24, 27, 28, 29, 30}) {
        std::uniform_int_distribution<std::int64_t> draw(1, (std::int64_t{1} << bits) - 1);
        for (int i = 0; i < 40000; ++i) {
            const std::int64_t x = draw(random);
            const std::int64_t r = x + draw(random) / 2 + 1;
            const auto target =
                static_cast<std::uint64_t>(r) * r + r - static_cast<std::uint64_t>(x) * x;
            auto y = static_cast<std::int64_t>(std::sqrt(static_cast<double>(target)));
            for (const std::int64_t candidate : {y - 1, y, y + 1}) {
                if (candidate >= 0) {
                    ASSERT_EQ(PairNumber(x, candidate), ExactPairNumber(x, candidate))
                        << x << ", " << candidate;
                }
            }
        }
    }
}

TEST(PairNumber, StaysDefinedAtTheEdgesOfTheIntegerRange) {
    constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
    constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
    // Scaled Pythagorean triples are exact at any size: x + y - hypot = 3k + 4k - 5k = 2k.
    for (const std::int64_t k : {std::int64_t{1} << 30, std::int64_t{1} << 45, (kMax / 4) - 1}) {
        EXPECT_EQ(PairNumber(3 * k, 4 * k), Reduce72(2 * k)) << k;
        EXPECT_EQ(PairNumber(4 * k, 3 * k), Reduce72(2 * k)) << k;
    }
    EXPECT_EQ(PairNumber(kMax, 0), 0);
    EXPECT_EQ(PairNumber(0, kMax), 0);
    const std::int64_t huge = PairNumber(kMax, kMax);
    EXPECT_GE(huge, 1);
    EXPECT_LE(huge, 72);
    // Negative values never come from names; they stay defined, negative and in range.
    EXPECT_EQ(PairNumber(-3, 4), -4);
    EXPECT_EQ(PairNumber(kMin, kMin), kMin);
    EXPECT_EQ(PairNumber(kMin, kMax), PairNumber(kMax, kMin));
}

TEST(PairNumber, IsZeroExactlyWhenOneInputIsZero) {
    for (std::int64_t x = 0; x <= 300; ++x)
        for (std::int64_t y = 0; y <= 300; ++y) {
            const std::int64_t pair = PairNumber(x, y);
            if (x == 0 || y == 0)
                ASSERT_EQ(pair, 0) << x << ", " << y;
            else
                ASSERT_TRUE(pair >= 1 && pair <= 72) << x << ", " << y;
        }
}

TEST(NameArithmetic, HundredMillionLetterNamesGiveExactNumbers) {
    // 2.6e9 for the z's: past 32 bits and past the scaled form's exact range.
    const std::string zs(100'000'000, 'z');
    const std::string es(100'000'000, '\xE9'); // é, a vowel worth 5

    const std::int64_t zValue = 2'600'000'000;
    EXPECT_EQ(NameValue(zs), zValue);
    const TReadingNumbers numbers = ReadingNumbers(zs, "Dupont");
    EXPECT_EQ(numbers.dieu, ExactPairNumber(zValue, 90));
    EXPECT_EQ(numbers.guide, 0);
    EXPECT_EQ(numbers.voix, ExactPairNumber(zValue, 54));
    EXPECT_EQ(numbers.essence, Reduce72(zValue + 90 - numbers.dieu - numbers.guide - numbers.voix));
    EXPECT_EQ(DieuNumber(zs, "Dupont"), numbers.dieu);
    EXPECT_EQ(EssenceNumber(zs, "Dupont"), numbers.essence);

    const TReadingNumbers both = ReadingNumbers(es, zs);
    EXPECT_EQ(both.dieu, ExactPairNumber(500'000'000, zValue));
    EXPECT_EQ(both.guide, 0);
    EXPECT_EQ(both.voix, 0);
    EXPECT_EQ(both, ReadingNumbers(zs, es));
}

} // namespace

namespace {

TEST(PairSteps, ShowTheWorkedExampleStepByStep) {
    struct TCase {
        std::int64_t x, y;
        std::uint64_t rounded;
        std::int64_t difference, reduced;
    };
    const TCase cases[] = {
        {30, 90, 95, 25, 25},     // Jean / Dupont, whole names: hypotenuse 94.87
        {6, 36, 36, 6, 6},        // their vowels: 36.497 rounds down
        {168, 203, 264, 107, 35}, // 263.501... rounds up, then one reduction
        {260, 260, 368, 152, 8},  // reduced twice
        {0, 90, 90, 0, 0},        {-3, 4, 5, -4, -4},
    };
    for (const TCase& c : cases) {
        const TPairSteps steps = PairSteps(c.x, c.y);
        EXPECT_EQ(steps.x, c.x);
        EXPECT_EQ(steps.y, c.y);
        EXPECT_EQ(steps.rounded, c.rounded) << c.x << ", " << c.y;
        EXPECT_EQ(steps.difference, c.difference) << c.x << ", " << c.y;
        EXPECT_EQ(steps.reduced, c.reduced) << c.x << ", " << c.y;
        EXPECT_NEAR(steps.hypotenuse, std::hypot(double(c.x), double(c.y)), 1e-9);
    }
}

TEST(PairSteps, SayWhetherTheLengthIsWhole) {
    constexpr std::int64_t k = std::int64_t{1} << 60; // squares far beyond 64 bits
    EXPECT_TRUE(PairSteps(3, 4).whole);
    EXPECT_TRUE(PairSteps(0, 90).whole);
    EXPECT_TRUE(PairSteps(-3, 4).whole);
    EXPECT_TRUE(PairSteps(3 * (k / 4), 4 * (k / 4)).whole);
    EXPECT_FALSE(PairSteps(3 * (k / 4), 4 * (k / 4) + 1).whole);
    EXPECT_FALSE(PairSteps(1, 1).whole);
}

TEST(PairSteps, AgreeWithPairNumberEverywhere) {
    constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
    constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
    std::mt19937_64 random(7);
    std::vector<std::pair<std::int64_t, std::int64_t>> pairs = {
        {kMax, kMax}, {kMin, kMin}, {kMin, kMax}, {kMax, 0}, {1, kMax}, {2'600'000'000, 90}};
    for (int i = 0; i < 20000; ++i) {
        const int bits = 1 + static_cast<int>(random() % 62);
        const auto mask = (std::int64_t{1} << bits) - 1;
        pairs.emplace_back(static_cast<std::int64_t>(random()) & mask,
                           static_cast<std::int64_t>(random()) & mask);
    }
    for (const auto& [x, y] : pairs) {
        const TPairSteps steps = PairSteps(x, y);
        ASSERT_EQ(steps.reduced, PairNumber(x, y)) << x << ", " << y;
        ASSERT_EQ(steps.reduced, Reduce72(steps.difference)) << x << ", " << y;
        if (x >= 0 && y >= 0 && x < (std::int64_t{1} << 31) && y < (std::int64_t{1} << 31)) {
            ASSERT_EQ(steps.reduced, ExactPairNumber(x, y)) << x << ", " << y;
        }
    }
}

} // namespace

namespace {

// The memo against the computation it keeps, twice over each pair of sums (worked out, then
// kept): sums on both sides of its table's edge, zero, and sums too large for it.
TEST(TPairMemo, GivesTheNumbersOfTheSumsFirstWorkedOutThenKept) {
    const auto sums = [](std::int64_t vowels, std::int64_t consonants) {
        return TNameSums{vowels + consonants, vowels, consonants};
    };
    std::vector<TNameSums> table = {sums(0, 0),     sums(0, 255),   sums(255, 0),
                                    sums(128, 127), sums(128, 128), sums(255, 255),
                                    sums(256, 1),   sums(40, 90),   sums(3, 2'600'000'000)};
    std::mt19937 random(34);
    for (int i = 0; i < 200; ++i)
        table.push_back(sums(random() % 300, random() % 300));
    TPairMemo memo;
    for (int round = 0; round < 2; ++round)
        for (const TNameSums& prenom : table)
            for (const TNameSums& nom : table)
                ASSERT_EQ(memo.Numbers(prenom, nom), EssenceSteps(prenom, nom).numbers)
                    << prenom.vowels << "+" << prenom.consonants << ", " << nom.vowels << "+"
                    << nom.consonants;
}

} // namespace
