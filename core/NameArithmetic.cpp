// SPDX-License-Identifier: GPL-3.0-or-later
// Name normalization, letter values and the four numbers of a reading.
#include "core/UUtil.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace UUtil {
namespace {

// What one Windows-1252 byte becomes in a normalized name: its letter or digit (0 when dropped),
// and what it adds to the whole value, to the vowels and to the consonants.
struct TLetter {
    char folded = 0;
    std::uint8_t value = 0;
    std::uint8_t vowelValue = 0;
    std::uint8_t consonantValue = 0;
};

constexpr char FoldByte(unsigned char b) {
    if (b >= 'A' && b <= 'Z')
        return static_cast<char>(b - 'A' + 'a');
    if ((b >= 'a' && b <= 'z') || (b >= '0' && b <= '9'))
        return static_cast<char>(b);
    // Accented letters fold to their base letter; every other code above 0x7F (Å, Æ, Œ, Š, Ž, Ð,
    // Ø, Þ, ß, ...) is dropped, ligatures included: they are never expanded into two letters.
    const auto in = [b](unsigned lo, unsigned hi) { return b >= lo && b <= hi; };
    if (in(0xC0, 0xC4) || in(0xE0, 0xE4))
        return 'a';
    if (b == 0xC7 || b == 0xE7)
        return 'c';
    if (in(0xC8, 0xCB) || in(0xE8, 0xEB))
        return 'e';
    if (in(0xCC, 0xCF) || in(0xEC, 0xEF))
        return 'i';
    if (b == 0xD1 || b == 0xF1)
        return 'n';
    if (in(0xD2, 0xD6) || in(0xF2, 0xF6))
        return 'o';
    if (in(0xD9, 0xDC) || in(0xF9, 0xFC))
        return 'u';
    if (b == 0x9F || b == 0xDD || b == 0xFD || b == 0xFF)
        return 'y';
    return 0;
}

constexpr bool IsVowelChar(char c) {
    return c == 'a' || c == 'e' || c == 'i' || c == 'o' || c == 'u' || c == 'y';
}

constexpr std::array<TLetter, 256> MakeLetters() {
    std::array<TLetter, 256> letters{};
    for (unsigned b = 0; b < 256; ++b) {
        TLetter& letter = letters[b];
        letter.folded = FoldByte(static_cast<unsigned char>(b));
        if (letter.folded >= 'a' && letter.folded <= 'z')
            letter.value = static_cast<std::uint8_t>(letter.folded - 'a' + 1);
        else if (letter.folded >= '0' && letter.folded <= '9')
            letter.value = static_cast<std::uint8_t>(letter.folded - '0');
        if (IsVowelChar(letter.folded))
            letter.vowelValue = letter.value;
        else
            letter.consonantValue = letter.value;
    }
    return letters;
}

constexpr std::array<TLetter, 256> kLetters = MakeLetters();

constexpr const TLetter& LetterOf(char c) {
    return kLetters[static_cast<unsigned char>(c)];
}

constexpr std::uint64_t Magnitude(std::int64_t v) {
    return v < 0 ? std::uint64_t{0} - static_cast<std::uint64_t>(v) : static_cast<std::uint64_t>(v);
}

// The floating-point type of the scaled form. x86-64's long double has the 64-bit significand the
// reading is defined with; VELMARIN_DOUBLE_HYPOT computes in double instead, as a compiler whose
// long double is a double does, so that the narrower path can be built and tested here too.
#ifdef VELMARIN_DOUBLE_HYPOT
using THypotFloat = double;
#else
using THypotFloat = long double;
#endif

// Up to this magnitude the scaled form is provably rounded right: with a d-bit significand its
// relative error stays below 2^(2-d), while the square root of an integer lies at least 1/(8h + 4)
// away from the nearest half-integer, so both agree while h^2 < 2^(d-5) (h < 2^29.5 for a 64-bit
// significand, 2^24 for a 53-bit one). Name values only grow this large from names of tens of
// millions of letters; above the limit the root is rounded exactly in integers instead.
constexpr std::uint64_t kScaledFormLimit = std::uint64_t{1}
                                           << ((std::numeric_limits<THypotFloat>::digits - 8) / 2);

// Up to this magnitude a^2 + b^2 < 2^53 is held exactly by a double, whose square root is
// correctly rounded on every machine: the root is rounded exactly from it, in integers.
constexpr std::uint64_t kSmallFormLimit = std::uint64_t{1} << 26;

// round(sqrt(a^2 + b^2)) for a, b <= kSmallFormLimit. The double's root lies at most one above the
// integer root r (it may round up to r + 1), never below it; then, as in RoundedHypotExact, the
// length rounds up when a^2 + b^2 - r^2 > r. Below kScaledFormLimit that is exactly what the
// scaled form gives, and at a fraction of its cost: the long double's division and square root
// took a fifth of a batch's processor time (and WebAssembly has no long double in hardware).
std::uint64_t RoundedHypotSmall(std::uint64_t a, std::uint64_t b) {
    const std::uint64_t n = a * a + b * b;
    auto r = static_cast<std::uint64_t>(std::sqrt(static_cast<double>(n)));
    r -= r * r > n ? 1 : 0;
    return n - r * r > r ? r + 1 : r;
}

// The reading is defined by this computation: the scaled form a * sqrt(1 + (b/a)^2) with a 64-bit
// significand, rounded to nearest with ties to even (the default rounding mode). Up to
// kScaledFormLimit it is the correctly rounded length, which every real name's values (far below
// kSmallFormLimit) get from RoundedHypotSmall; the integer form below backs it up beyond.
std::uint64_t RoundedHypotScaled(std::uint64_t a, std::uint64_t b) {
    if (b == 0)
        return a;
    const auto la = static_cast<THypotFloat>(a);
    const THypotFloat t = static_cast<THypotFloat>(b) / la;
    // llrint rounds in the current mode, to nearest with ties to even, like nearbyint, and hands
    // back the integer from the x87 unit in one step; nearbyint plus a cast saved and restored the
    // floating-point environment and switched the unit's rounding mode twice, which made this the
    // slowest step of a reading. The result is below 2^30: it fits a long long.
    return static_cast<std::uint64_t>(std::llrint(la * std::sqrt(THypotFloat{1} + t * t)));
}

// A 128-bit unsigned value, just enough for a^2 + b^2 with 64-bit magnitudes, portably.
struct TWide {
    std::uint64_t hi = 0;
    std::uint64_t lo = 0;

    friend constexpr bool operator==(TWide, TWide) = default;
    friend constexpr bool operator<(TWide l, TWide r) {
        return l.hi != r.hi ? l.hi < r.hi : l.lo < r.lo;
    }
    friend constexpr TWide operator+(TWide l, TWide r) {
        const std::uint64_t lo = l.lo + r.lo;
        return {l.hi + r.hi + (lo < l.lo ? 1 : 0), lo};
    }
    friend constexpr TWide operator-(TWide l, TWide r) {
        return {l.hi - r.hi - (l.lo < r.lo ? 1 : 0), l.lo - r.lo};
    }
};

constexpr TWide Square(std::uint64_t v) {
    const std::uint64_t h = v >> 32;
    const std::uint64_t l = v & 0xFFFFFFFFu;
    const std::uint64_t cross = h * l; // < 2^64
    const TWide hh{h * h, 0};
    const TWide ll{0, l * l};
    const TWide twiceCross{cross >> 63, cross << 1};
    const TWide shifted{(twiceCross.hi << 32) | (twiceCross.lo >> 32), twiceCross.lo << 32};
    return hh + ll + shifted;
}

// round(sqrt(a^2 + b^2)) exactly in integers: r = isqrt(n), plus one when n - r^2 > r (the root
// then lies at or above r + 1/2, and a tie cannot occur for an integer n).
std::uint64_t RoundedHypotExact(std::uint64_t a, std::uint64_t b) {
    const TWide n = Square(a) + Square(b); // < 2^127
    // A floating-point estimate, then exact corrections. The estimate is off by a few units of
    // its last place: a handful of steps with a 64-bit significand, at most a couple of thousand
    // with a 53-bit one, and only for names of tens of millions of letters.
    const THypotFloat estimate =
        std::sqrt(static_cast<THypotFloat>(n.hi) * THypotFloat{18446744073709551616.0} +
                  static_cast<THypotFloat>(n.lo));
    // The root of n < 2^127 is below floor(2^63.5); capping there keeps every square below 2^127.
    constexpr std::uint64_t kRootCap = 13043817825332782212u;
    std::uint64_t r = estimate >= static_cast<THypotFloat>(kRootCap)
                          ? kRootCap
                          : static_cast<std::uint64_t>(estimate);
    while (n < Square(r))
        --r;
    while (r < kRootCap && !(n < Square(r + 1)))
        ++r;
    const TWide rest = n - Square(r);
    return rest.hi != 0 || rest.lo > r ? r + 1 : r;
}

} // namespace

bool IsVowel(char c) {
    return IsVowelChar(c);
}

std::string NormalizeName(std::string_view text) {
    std::string normalized;
    normalized.reserve(text.size());
    for (const char c : text)
        if (const char folded = LetterOf(c).folded)
            normalized.push_back(folded);
    return normalized;
}

namespace {

// Each byte's vowel value in the low half of a word and its consonant value in the high half, so
// that one addition a letter sums both: a batch sums every name of every row.
constexpr std::array<std::uint64_t, 256> MakePackedValues() {
    std::array<std::uint64_t, 256> packed{};
    for (std::size_t b = 0; b < 256; ++b)
        packed[b] = kLetters[b].vowelValue | std::uint64_t{kLetters[b].consonantValue} << 32;
    return packed;
}

constexpr std::array<std::uint64_t, 256> kPackedValues = MakePackedValues();

// The most bytes whose packed values add up without a carry between the halves: 2^24 letters of
// value 26 at most stay below 2^32.
constexpr std::size_t kPackedRun = std::size_t{1} << 24;
static_assert(kPackedRun * 26 < std::uint64_t{1} << 32, "no letter is worth more than z");

} // namespace

TNameSums NameSums(std::string_view text) {
    TNameSums sums;
    while (!text.empty()) {
        const std::size_t run = std::min(text.size(), kPackedRun);
        std::uint64_t packed = 0;
        for (const char c : text.substr(0, run))
            packed += kPackedValues[static_cast<unsigned char>(c)];
        sums.vowels += static_cast<std::int64_t>(packed & 0xFFFFFFFFu);
        sums.consonants += static_cast<std::int64_t>(packed >> 32);
        text.remove_prefix(run);
    }
    sums.all = sums.vowels + sums.consonants;
    return sums;
}

std::int64_t NameValue(std::string_view text) {
    return NameSums(text).all;
}

std::string SelectLetters(std::string_view text, bool wantVowels) {
    std::string selected;
    for (const char c : text) {
        const char folded = LetterOf(c).folded;
        if (folded && IsVowelChar(folded) == wantVowels)
            selected.push_back(folded);
    }
    return selected;
}

namespace {

// round(sqrt(x^2 + y^2)), below 2^64 for every pair of 64-bit inputs.
std::uint64_t RoundedHypot(std::int64_t x, std::int64_t y) {
    const std::uint64_t mx = Magnitude(x);
    const std::uint64_t my = Magnitude(y);
    const std::uint64_t a = mx > my ? mx : my;
    const std::uint64_t b = mx > my ? my : mx;
    if (a <= kSmallFormLimit)
        return RoundedHypotSmall(a, b);
    return a <= kScaledFormLimit ? RoundedHypotScaled(a, b) : RoundedHypotExact(a, b);
}

// x + y - rounded, exact, clamped to the 64-bit range.
std::int64_t PairDifference(std::int64_t x, std::int64_t y, std::uint64_t rounded) {
    if (x >= 0 && y >= 0) {
        // rounded >= max(x, y), so 0 <= x + y - rounded <= min(x, y): exact in unsigned
        // arithmetic and within range.
        return static_cast<std::int64_t>(static_cast<std::uint64_t>(x) +
                                         static_cast<std::uint64_t>(y) - rounded);
    }
    // Names never give negative values. For other callers: with a negative input x + y is below
    // the larger magnitude and so below the rounded length, and the difference is negative.
    // Both sides as sums of magnitudes, in 128 bits, then clamped.
    TWide plus{};
    TWide minus{0, rounded};
    for (const std::int64_t v : {x, y}) {
        if (v >= 0)
            plus = plus + TWide{0, Magnitude(v)};
        else
            minus = minus + TWide{0, Magnitude(v)};
    }
    constexpr auto kMin = std::numeric_limits<std::int64_t>::min();
    if (plus < minus) {
        const TWide below = minus - plus;
        return below.hi != 0 || below.lo >= Magnitude(kMin) ? kMin
                                                            : -static_cast<std::int64_t>(below.lo);
    }
    const TWide above = plus - minus;
    constexpr auto kMax = std::numeric_limits<std::int64_t>::max();
    return above.hi != 0 || above.lo > static_cast<std::uint64_t>(kMax)
               ? kMax
               : static_cast<std::int64_t>(above.lo);
}

} // namespace

namespace {

// PairNumber, which a reading's three pairs share inline (NumbersOfSums): every real name takes
// the first branch; it is spelled out here so that the compiler keeps it inline and the rare
// paths out of the way.
inline std::int64_t PairNumberOf(std::int64_t x, std::int64_t y) {
    if (x >= 0 && y >= 0 && x <= static_cast<std::int64_t>(kSmallFormLimit) &&
        y <= static_cast<std::int64_t>(kSmallFormLimit)) {
        const auto a = static_cast<std::uint64_t>(x);
        const auto b = static_cast<std::uint64_t>(y);
        return Reduce72(x + y - static_cast<std::int64_t>(RoundedHypotSmall(a, b)));
    }
    return Reduce72(PairDifference(x, y, RoundedHypot(x, y)));
}

} // namespace

std::int64_t PairNumber(std::int64_t x, std::int64_t y) {
    return PairNumberOf(x, y);
}

TPairSteps PairSteps(std::int64_t x, std::int64_t y) {
    TPairSteps steps;
    steps.x = x;
    steps.y = y;
    steps.hypotenuse = std::hypot(static_cast<double>(x), static_cast<double>(y));
    steps.rounded = RoundedHypot(x, y);
    steps.whole = Square(Magnitude(x)) + Square(Magnitude(y)) == Square(steps.rounded);
    steps.difference = PairDifference(x, y, steps.rounded);
    steps.reduced = Reduce72(steps.difference);
    return steps;
}

namespace {

// The numbers of two names from their sums, each pair number from pair (PairNumberOf, or the
// memo's); the essence's difference before its reduction goes to *difference. The one place
// where the sum and the essence are worked out.
template <typename TPairFn>
TReadingNumbers NumbersOfSums(const TNameSums& first, const TNameSums& last,
                              std::int64_t* difference, const TPairFn& pair) {
    TReadingNumbers numbers;
    numbers.dieu = static_cast<int>(pair(first.all, last.all));
    numbers.guide = static_cast<int>(pair(first.vowels, last.vowels));
    numbers.voix = static_cast<int>(pair(first.consonants, last.consonants));
    numbers.sum = numbers.dieu + numbers.guide + numbers.voix;
    *difference = first.all + last.all - numbers.sum;
    numbers.essence = static_cast<int>(Reduce72(*difference));
    return numbers;
}

TReadingNumbers NumbersOfSums(const TNameSums& first, const TNameSums& last,
                              std::int64_t* difference) {
    return NumbersOfSums(first, last, difference, PairNumberOf);
}

} // namespace

TPairMemo::TPairMemo() {
    static_assert(kLastRow < kUnknown, "no pair number is taken for unknown");
    known.fill(kUnknown);
}

TReadingNumbers TPairMemo::Numbers(const TNameSums& prenom, const TNameSums& nom) {
    const auto pair = [this](std::int64_t x, std::int64_t y) -> std::int64_t {
        if (x < 0 || y < 0 || x >= static_cast<std::int64_t>(kSide) ||
            y >= static_cast<std::int64_t>(kSide))
            return PairNumberOf(x, y);
        std::uint8_t& number =
            known[static_cast<std::size_t>(x) * kSide + static_cast<std::size_t>(y)];
        if (number == kUnknown)
            number = static_cast<std::uint8_t>(PairNumberOf(x, y));
        return number;
    };
    std::int64_t difference = 0;
    return NumbersOfSums(prenom, nom, &difference, pair);
}

TReadingNumbers ReadingNumbers(std::string_view prenom, std::string_view nom) {
    std::int64_t difference = 0;
    return NumbersOfSums(NameSums(prenom), NameSums(nom), &difference);
}

TEssenceSteps EssenceSteps(const TNameSums& prenom, const TNameSums& nom) {
    TEssenceSteps steps;
    steps.prenom = prenom.all;
    steps.nom = nom.all;
    steps.numbers = NumbersOfSums(prenom, nom, &steps.difference);
    return steps;
}

int DieuNumber(std::string_view prenom, std::string_view nom) {
    return static_cast<int>(PairNumber(NameValue(prenom), NameValue(nom)));
}

int GuideNumber(std::string_view prenom, std::string_view nom) {
    return static_cast<int>(PairNumber(NameSums(prenom).vowels, NameSums(nom).vowels));
}

int VoixNumber(std::string_view prenom, std::string_view nom) {
    return static_cast<int>(PairNumber(NameSums(prenom).consonants, NameSums(nom).consonants));
}

int EssenceNumber(std::string_view prenom, std::string_view nom) {
    return ReadingNumbers(prenom, nom).essence;
}

} // namespace UUtil
