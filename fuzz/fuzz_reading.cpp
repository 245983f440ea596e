// SPDX-License-Identifier: GPL-3.0-or-later
// Fuzzes the reading from typed bytes to the four numbers against an exact-integer model.
//
// The input is taken as UTF-8 and cut at its first NUL byte into the first name and the last name
// (without a NUL the last name is empty). Both go through the same edge as the window and the
// command line (Qt's UTF-8 decoding, NFC, Windows-1252), then through the core. The model below
// recomputes every number with integers only: letter values from the folding table, the rounded
// hypotenuse from an integer square root, and the reduction as the repeated subtraction it is
// defined to be. Floating point appears nowhere in it, so any disagreement is the core's rounding
// or bookkeeping going wrong.
//
// Where the typed text holds nothing from U+0300 on, there is nothing to compose, and the edge must
// agree with the core's own UTF-8 decoder.
//
// The same bytes also give two arbitrary non-negative 64-bit integers for PairNumber alone: name
// values large enough to leave the core's floating-point path need names of tens of millions of
// letters, which no fuzzer input reaches.
#include "core/Cp1252.h"
#include "core/Edge.h"
#include "core/UUtil.h"

#include <QString>
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

namespace {

[[noreturn]] void Fail(const char* what, long long got, long long expected) {
    std::fprintf(stderr, "fuzz_reading: %s: got %lld, expected %lld\n", what, got, expected);
    std::abort();
}

void Expect(const char* what, long long got, long long expected) {
    if (got != expected)
        Fail(what, got, expected);
}

// The letter a Windows-1252 byte counts as, or 0: a-z and 0-9 as themselves, A-Z as small letters,
// the accented letters of the folding table as their base letter, everything else nothing.
char ModelLetter(unsigned char b) {
    if (b >= 'A' && b <= 'Z')
        return static_cast<char>(b - 'A' + 'a');
    if ((b >= 'a' && b <= 'z') || (b >= '0' && b <= '9'))
        return static_cast<char>(b);
    static constexpr struct {
        unsigned char first;
        unsigned char last;
        char base;
    } kFolds[] = {
        {0xC0, 0xC4, 'a'}, {0xE0, 0xE4, 'a'}, {0xC7, 0xC7, 'c'}, {0xE7, 0xE7, 'c'},
        {0xC8, 0xCB, 'e'}, {0xE8, 0xEB, 'e'}, {0xCC, 0xCF, 'i'}, {0xEC, 0xEF, 'i'},
        {0xD1, 0xD1, 'n'}, {0xF1, 0xF1, 'n'}, {0xD2, 0xD6, 'o'}, {0xF2, 0xF6, 'o'},
        {0xD9, 0xDC, 'u'}, {0xF9, 0xFC, 'u'}, {0x9F, 0x9F, 'y'}, {0xDD, 0xDD, 'y'},
        {0xFD, 0xFD, 'y'}, {0xFF, 0xFF, 'y'},
    };
    for (const auto& fold : kFolds)
        if (b >= fold.first && b <= fold.last)
            return fold.base;
    return 0;
}

struct TModelSums {
    std::int64_t all = 0;
    std::int64_t vowels = 0;
    std::int64_t consonants = 0;
};

TModelSums ModelSums(std::string_view cp1252) {
    TModelSums sums;
    for (const char c : cp1252) {
        const char letter = ModelLetter(static_cast<unsigned char>(c));
        if (letter == 0)
            continue;
        const int value = letter >= 'a' ? letter - 'a' + 1 : letter - '0';
        sums.all += value;
        if (std::strchr("aeiouy", letter) != nullptr)
            sums.vowels += value;
        else
            sums.consonants += value;
    }
    return sums;
}

// x^2 + y^2 needs up to 126 bits: the model keeps it as two 64-bit halves and multiplies through
// 32-bit quarters, in plain portable integer arithmetic.
struct TModelWide {
    std::uint64_t hi = 0;
    std::uint64_t lo = 0;
};

TModelWide ModelSquare(std::uint64_t a) {
    const std::uint64_t aHi = a >> 32;
    const std::uint64_t aLo = a & 0xFFFFFFFFu;
    const std::uint64_t low = aLo * aLo;
    const std::uint64_t middle = aHi * aLo; // counted twice
    const std::uint64_t high = aHi * aHi;
    // low + 2 * (middle << 32), with its carries into the high half.
    TModelWide r{high + (middle >> 31), low};
    const std::uint64_t shifted = middle << 33;
    r.lo += shifted;
    if (r.lo < shifted)
        ++r.hi;
    return r;
}

TModelWide ModelAdd(TModelWide a, TModelWide b) {
    TModelWide r{a.hi + b.hi, a.lo + b.lo};
    if (r.lo < a.lo)
        ++r.hi;
    return r;
}

TModelWide ModelSubtract(TModelWide a, TModelWide b) {
    TModelWide r{a.hi - b.hi, a.lo - b.lo};
    if (a.lo < b.lo)
        --r.hi;
    return r;
}

bool ModelAtMost(TModelWide a, TModelWide b) {
    return a.hi != b.hi ? a.hi < b.hi : a.lo <= b.lo;
}

// The largest r with r * r <= n, bit by bit.
std::uint64_t ISqrt(TModelWide n) {
    std::uint64_t r = 0;
    for (int bit = 63; bit >= 0; --bit) {
        const std::uint64_t candidate = r | (std::uint64_t{1} << bit);
        if (ModelAtMost(ModelSquare(candidate), n))
            r = candidate;
    }
    return r;
}

std::int64_t ModelReduce72(std::uint64_t n) {
    // The repeated subtraction itself, in 72 * 2^k steps so that 64-bit inputs finish: subtracting
    // a multiple of 72 while the value stays above 72 is the same as subtracting 72 that many
    // times.
    for (std::uint64_t step = std::uint64_t{72} << 56; step >= 72; step /= 2)
        while (n > step && n - step > 72)
            n -= step;
    while (n > 72)
        n -= 72;
    return static_cast<std::int64_t>(n);
}

// Reduce72(x + y - round(sqrt(x^2 + y^2))) for 0 <= x, y < 2^63. With r = isqrt(n), the root rounds
// up exactly when sqrt(n) >= r + 1/2, that is n >= r^2 + r + 1/4, that is n - r^2 > r for
// integers. x + y stays below 2^64, and so does the rounded length, which is at most x + y.
std::int64_t ModelPair(std::uint64_t x, std::uint64_t y) {
    const TModelWide n = ModelAdd(ModelSquare(x), ModelSquare(y));
    const std::uint64_t r = ISqrt(n);
    const TModelWide rest = ModelSubtract(n, ModelSquare(r));
    const std::uint64_t rounded = rest.hi != 0 || rest.lo > r ? r + 1 : r;
    if (rounded > x + y) // a triangle's side is never longer than the other two together
        Fail("rounded hypotenuse above x + y", static_cast<long long>(rounded),
             static_cast<long long>(x + y));
    return ModelReduce72(x + y - rounded);
}

std::int64_t ModelReduce72Signed(std::int64_t n) {
    return n > 72 ? ModelReduce72(static_cast<std::uint64_t>(n)) : n;
}

UUtil::TReadingNumbers ModelReading(std::string_view prenom, std::string_view nom) {
    const TModelSums first = ModelSums(prenom);
    const TModelSums last = ModelSums(nom);
    UUtil::TReadingNumbers numbers;
    numbers.dieu = static_cast<int>(ModelPair(first.all, last.all));
    numbers.guide = static_cast<int>(ModelPair(first.vowels, last.vowels));
    numbers.voix = static_cast<int>(ModelPair(first.consonants, last.consonants));
    numbers.sum = numbers.dieu + numbers.guide + numbers.voix;
    numbers.essence = static_cast<int>(
        ModelReduce72Signed(first.all + last.all - numbers.dieu - numbers.guide - numbers.voix));
    return numbers;
}

void CheckNumbers(const char* what, const UUtil::TReadingNumbers& got,
                  const UUtil::TReadingNumbers& expected) {
    if (got == expected)
        return;
    std::fprintf(stderr, "fuzz_reading: %s: got %d %d %d %d %d, expected %d %d %d %d %d\n", what,
                 got.dieu, got.guide, got.voix, got.essence, got.sum, expected.dieu, expected.guide,
                 expected.voix, expected.essence, expected.sum);
    std::abort();
}

void CheckRange(const char* what, int n) {
    if (n < 0 || n > 72)
        Fail(what, n, 72);
}

void CheckPane(const char* what, const UUtil::TPaneContent& pane, int n) {
    const bool row = n >= 1 && n <= 72;
    Expect(what, pane.kind == UUtil::TContentKind::RichText, row);
    if (pane.text != (row ? UUtil::AngelText(n) : UUtil::kNoAngel))
        Fail(what, n, n);
}

void CheckReading(std::string_view prenom, std::string_view nom) {
    const UUtil::TReadingNumbers numbers = UUtil::ReadingNumbers(prenom, nom);
    CheckRange("dieu in 0..72", numbers.dieu);
    CheckRange("guide in 0..72", numbers.guide);
    CheckRange("voix in 0..72", numbers.voix);
    CheckRange("essence in 0..72", numbers.essence);

    CheckNumbers("model", numbers, ModelReading(prenom, nom));
    CheckNumbers("names swapped", UUtil::ReadingNumbers(nom, prenom), numbers);
    CheckNumbers("the four functions",
                 {UUtil::DieuNumber(prenom, nom), UUtil::GuideNumber(prenom, nom),
                  UUtil::VoixNumber(prenom, nom), UUtil::EssenceNumber(prenom, nom),
                  numbers.dieu + numbers.guide + numbers.voix},
                 numbers);

    // A pair number is 0 exactly when one of the two names counts nothing.
    const std::int64_t first = UUtil::NameValue(prenom);
    const std::int64_t last = UUtil::NameValue(nom);
    Expect("dieu is 0 exactly when a name is worth 0", numbers.dieu == 0, first == 0 || last == 0);

    // What the window shows is built from the same numbers.
    const UUtil::TResultSheet sheet = UUtil::ComputeResultSheet(prenom, nom);
    CheckNumbers("result sheet", sheet.numbers, numbers);
    CheckPane("dieu pane", sheet.dieu, numbers.dieu);
    CheckPane("guide pane", sheet.guide, numbers.guide);
    CheckPane("voix pane", sheet.voix, numbers.voix);
    if (sheet.sum != std::to_string(numbers.sum))
        Fail("sum", std::atoll(sheet.sum.c_str()), numbers.sum);
    const bool essenceRow = numbers.essence >= 1 && numbers.essence <= 72;
    if (sheet.essence != (essenceRow ? UUtil::EssenceText(numbers.essence) : UUtil::kNoEssence))
        Fail("essence phrase", numbers.essence, numbers.essence);
}

void CheckPairNumber(const std::uint8_t* data, std::size_t size) {
    if (size < 17)
        return;
    std::uint64_t x = 0;
    std::uint64_t y = 0;
    std::memcpy(&x, data + 1, sizeof x);
    std::memcpy(&y, data + 9, sizeof y);
    // The first byte picks the width, so that small values, values around the core's switch from
    // floating point to integers (2^28 to 2^30) and the full 63 bits all come up often.
    const int bits = 1 + data[0] % 63;
    const std::uint64_t mask = (std::uint64_t{1} << bits) - 1;
    x &= mask;
    y &= mask;
    const auto sx = static_cast<std::int64_t>(x);
    const auto sy = static_cast<std::int64_t>(y);
    const std::int64_t expected = ModelPair(x, y);
    Expect("PairNumber", UUtil::PairNumber(sx, sy), expected);
    Expect("PairNumber swapped", UUtil::PairNumber(sy, sx), expected);
}

// The edge conversion the window and the command line apply to a typed name. Text below U+0300
// has nothing to compose, so there it must agree with the core's plain UTF-8 decoder.
std::string ThroughTheEdge(std::string_view utf8) {
    const std::string cp1252 =
        UUtil::ToWindows1252(QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())));
    const bool belowCombiningMarks = std::all_of(utf8.begin(), utf8.end(), [](char c) {
        const auto b = static_cast<unsigned char>(c);
        return b < 0xCC; // lead bytes 0xCC and up start U+0300 and everything above it
    });
    if (belowCombiningMarks && UUtil::IsValidUtf8(utf8) && cp1252 != UUtil::Cp1252FromUtf8(utf8))
        Fail("edge differs from the plain decoder on text below U+0300", 0, 0);
    return cp1252;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::size_t cut = bytes.find('\0');
    const std::string_view prenomUtf8 = bytes.substr(0, cut);
    const std::string_view nomUtf8 =
        cut == std::string_view::npos ? std::string_view() : bytes.substr(cut + 1);

    const std::string prenom = ThroughTheEdge(prenomUtf8);
    const std::string nom = ThroughTheEdge(nomUtf8);
    CheckReading(prenom, nom);

    CheckPairNumber(data, size);
    return 0;
}
