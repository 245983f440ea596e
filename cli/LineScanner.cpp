// SPDX-License-Identifier: GPL-3.0-or-later
// The Latin line scan, in 16-byte SSE2 blocks where the processor has them and in 8-byte words
// elsewhere.
#include "cli/LineScanner.h"

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

namespace VelmarinCli {

namespace {

// Tests on the eight bytes of a word at once, each marking bit 7 of the bytes that pass it.
constexpr std::uint64_t kOnes = 0x0101010101010101u;
constexpr std::uint64_t kHighBits = 0x8080808080808080u;

// Nonzero when some byte is below limit (at most 0x80): the classic subtract-and-mask form, whose
// marks above the first are unreliable but whose "any" is exact.
constexpr std::uint64_t AnyBelow(std::uint64_t word, unsigned limit) {
    return (word - kOnes * limit) & ~word & kHighBits;
}

constexpr std::uint64_t AnyEqual(std::uint64_t word, unsigned char byte) {
    return AnyBelow(word ^ (kOnes * byte), 1);
}

// Exactly the bytes that equal byte: no carry crosses from one byte to the next.
constexpr std::uint64_t BytesEqual(std::uint64_t word, unsigned char byte) {
    constexpr std::uint64_t kLowBits = ~kHighBits;
    const std::uint64_t x = word ^ (kOnes * byte);
    return ~(((x & kLowBits) + kLowBits) | x) & kHighBits;
}

// How many bytes of a word are marked.
constexpr unsigned CountMarked(std::uint64_t marks) {
    return static_cast<unsigned>(((marks >> 7) * kOnes) >> 56);
}

std::uint64_t Load64(const char* p) {
    std::uint64_t word;
    std::memcpy(&word, p, sizeof word);
    return word;
}

} // namespace

// Eight bytes at a time in plain integers: each test marks bit 7 of the bytes that pass it.
bool ScanLatinLineInWords(std::string_view line, char* out, TLatinLine& result) {
    // Byte k of a word is bits 8k..8k+7: the words are read in the machine's order.
    if constexpr (std::endian::native != std::endian::little)
        return false;
    const char* const in = line.data();
    const std::size_t size = line.size();
    std::uint64_t broken = 0; // any mark: not a line for this path
    std::uint64_t escaped = 0;
    unsigned tabs = 0;
    std::size_t tab = 0;
    // Marks (at bit 7) for byte 0 of the next word, from the last byte of this one.
    std::uint64_t leadBefore = 0;
    std::uint64_t c2Before = 0;
    std::uint64_t c3Before = 0;
    for (std::size_t at = 0; at < size; at += 8) {
        // Bytes past the end of the line read as letters.
        const std::size_t count = std::min<std::size_t>(size - at, 8);
        const std::uint64_t keep = ~std::uint64_t{0} >> (8 * (8 - count));
        const std::uint64_t word = (Load64(in + at) & keep) | (0x6161616161616161u & ~keep);

        const std::uint64_t high = word & kHighBits;
        const std::uint64_t bit6 = (word << 1) & kHighBits;
        const std::uint64_t continuation = high & ~bit6;
        const std::uint64_t lead = high & bit6;
        const std::uint64_t c2 = BytesEqual(word, 0xC2);
        const std::uint64_t c3 = BytesEqual(word, 0xC3);
        const std::uint64_t afterLead = (lead << 8) | leadBefore;
        const std::uint64_t afterC2 = (c2 << 8) | c2Before;
        const std::uint64_t afterC3 = (c3 << 8) | c3Before;
        // Only 0xC2 and 0xC3 lead, each followed by one continuation byte, and none stray; after
        // 0xC2 only 0xA0..0xBF (U+0080..U+009F are C1 controls, which the table maps).
        broken |= (lead & ~(c2 | c3)) | (continuation ^ afterLead) | (afterC2 & ~(word << 2));
        leadBefore = lead >> 56;
        c2Before = c2 >> 56;
        c3Before = c3 >> 56;

        const std::uint64_t tabMarks = BytesEqual(word, '\t');
        tabs += CountMarked(tabMarks);
        const auto tabByte =
            static_cast<std::size_t>(std::countr_zero(tabMarks | std::uint64_t{1} << 63) / 8);
        tab = tabMarks != 0 ? at + tabByte : tab;
        const std::uint64_t noTab = word ^ ((tabMarks >> 7) * ('\t' ^ 'a'));
        escaped |= AnyBelow(noTab, 0x20) | AnyEqual(noTab, '"') | AnyEqual(noTab, '\\') |
                   AnyEqual(noTab, 0x7F) | (afterC2 & BytesEqual(word, 0xAD));

        // A lead byte becomes a space (0x80 >> 2); 0x40 is added after 0xC3.
        const std::uint64_t value = (word & ~((lead >> 7) * 0xFF)) | (lead >> 2) | (afterC3 >> 1);
        std::memcpy(out + at, &value, sizeof value);
    }
    broken |= leadBefore;
    if (broken != 0 || tabs != 1)
        return false;
    result.tab = tab;
    result.plain = escaped == 0;
    return true;
}

#if defined(__SSE2__) || defined(_M_X64)

namespace {

// Sixteen bytes at a time with the instructions every x86-64 processor has. Each test gives one bit
// per byte (bit k for byte k), and the rules are checked on those bits.
bool ScanLatinLineInBlocks(std::string_view line, char* out, TLatinLine& result) {
    const char* const in = line.data();
    const std::size_t size = line.size();
    const __m128i zero = _mm_setzero_si128();
    const __m128i letters = _mm_set1_epi8('a');
    const __m128i positions = _mm_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    unsigned broken = 0; // any bit: not a line for this path
    unsigned escaped = 0;
    unsigned tabsSeen = 0;
    std::size_t tab = 0;
    unsigned leadBefore = 0; // bit 0: the last byte of the previous block was such a lead
    unsigned c2Before = 0;
    unsigned c3Before = 0;
    for (std::size_t at = 0; at < size; at += 16) {
        // Bytes past the end of the line read as letters.
        const auto count = static_cast<char>(std::min<std::size_t>(size - at, 16));
        const __m128i inLine = _mm_cmplt_epi8(positions, _mm_set1_epi8(count));
        const __m128i read = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + at));
        const __m128i bytes =
            _mm_or_si128(_mm_and_si128(inLine, read), _mm_andnot_si128(inLine, letters));

        const __m128i highBytes = _mm_cmplt_epi8(bytes, zero);
        const __m128i bit6Bytes = _mm_cmplt_epi8(_mm_slli_epi64(bytes, 1), zero);
        const __m128i leadBytes = _mm_and_si128(highBytes, bit6Bytes);
        const __m128i c3Bytes = _mm_cmpeq_epi8(bytes, _mm_set1_epi8(static_cast<char>(0xC3)));
        const auto high = static_cast<unsigned>(_mm_movemask_epi8(highBytes));
        const auto lead = static_cast<unsigned>(_mm_movemask_epi8(leadBytes));
        const unsigned continuation = high & ~lead;
        const auto bit5 = static_cast<unsigned>(_mm_movemask_epi8(_mm_slli_epi64(bytes, 2)));
        const auto c2 = static_cast<unsigned>(
            _mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(static_cast<char>(0xC2)))));
        const auto c3 = static_cast<unsigned>(_mm_movemask_epi8(c3Bytes));
        const unsigned afterLead = ((lead << 1) | leadBefore) & 0xFFFF;
        const unsigned afterC2 = ((c2 << 1) | c2Before) & 0xFFFF;
        // The rules of ScanLatinLineInWords.
        broken |= (lead & ~(c2 | c3)) | (continuation ^ afterLead) | (afterC2 & ~bit5);

        const auto tabs =
            static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('\t'))));
        broken |= (tabs & (tabs - 1)) | (tabsSeen != 0 ? tabs : 0); // a second tab
        tab = tabs != 0 ? at + static_cast<std::size_t>(std::countr_zero(tabs)) : tab;
        tabsSeen |= tabs;
        const auto controls =
            static_cast<unsigned>(_mm_movemask_epi8(_mm_cmplt_epi8(bytes, _mm_set1_epi8(0x20)))) &
            ~high;
        const auto quotes = static_cast<unsigned>(
            _mm_movemask_epi8(_mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('"')),
                                                        _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\\'))),
                                           _mm_cmpeq_epi8(bytes, _mm_set1_epi8(0x7F)))));
        const auto softHyphens =
            static_cast<unsigned>(
                _mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(static_cast<char>(0xAD))))) &
            afterC2;
        escaped |= (controls & ~tabs) | quotes | softHyphens;

        // U+00C0..U+00FF, 0xC3 then 0x80..0xBF, is the byte 0xC0..0xFF; U+00A0..U+00BF is its
        // own continuation byte; a lead byte becomes a space.
        const __m128i afterC3Bytes =
            _mm_or_si128(_mm_slli_si128(c3Bytes, 1), _mm_cvtsi32_si128(c3Before != 0 ? 0xFF : 0));
        const __m128i value =
            _mm_or_si128(_mm_or_si128(_mm_andnot_si128(leadBytes, bytes),
                                      _mm_and_si128(leadBytes, _mm_set1_epi8(' '))),
                         _mm_and_si128(afterC3Bytes, _mm_set1_epi8(0x40)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + at), value);

        leadBefore = lead >> 15;
        c2Before = c2 >> 15;
        c3Before = c3 >> 15;
    }
    broken |= leadBefore; // the line ends inside a character
    if (broken != 0 || tabsSeen == 0)
        return false;
    result.tab = tab;
    result.plain = escaped == 0;
    return true;
}

} // namespace

bool ScanLatinLine(std::string_view line, char* out, TLatinLine& result) {
    return ScanLatinLineInBlocks(line, out, result);
}

#else

bool ScanLatinLine(std::string_view line, char* out, TLatinLine& result) {
    return ScanLatinLineInWords(line, out, result);
}

#endif

} // namespace VelmarinCli
