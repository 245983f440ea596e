// SPDX-License-Identifier: GPL-3.0-or-later
// The batch's fast path: the names' letter sums from the names met lately, or else from the Latin
// line scan, in 16-byte SSE2 blocks where the processor has them and in 8-byte words elsewhere;
// then the record copied together from pieces prepared once.
#include "cli/FastPath.h"

#include "cli/NameEdge.h"
#include "cli/Reading.h"
#include "core/Cp1252.h"
#include "core/Format.h"
#include "core/RecordTexts.h"

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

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

// Exactly the bytes below limit (at most 0x80).
constexpr std::uint64_t BytesBelow(std::uint64_t word, unsigned limit) {
    constexpr std::uint64_t kLowBits = ~kHighBits;
    return ~(((word & kLowBits) + kOnes * (0x80 - limit)) | word) & kHighBits;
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
    std::uint64_t c5Before = 0;
    std::uint64_t wideBefore = 0;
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
        const std::uint64_t c5 = BytesEqual(word, 0xC5);
        // The leads of U+0080..U+02FF, 0xC2..0xCB; those past 0xC3 lead the wide letters.
        const std::uint64_t fromC0 = word ^ (kOnes * 0xC0);
        const std::uint64_t latinLead = BytesBelow(fromC0, 0x0C) & ~BytesBelow(fromC0, 0x02);
        const std::uint64_t wide = latinLead & ~(c2 | c3);
        const std::uint64_t afterLead = (lead << 8) | leadBefore;
        const std::uint64_t afterC2 = (c2 << 8) | c2Before;
        const std::uint64_t afterC3 = (c3 << 8) | c3Before;
        const std::uint64_t afterC5 = (c5 << 8) | c5Before;
        const std::uint64_t afterWide = (wide << 8) | wideBefore;
        // Only 0xC2..0xCB lead, each followed by one continuation byte, and none stray; after
        // 0xC2 only 0xA0..0xBF (U+0080..U+009F are C1 controls, which the table maps); no Ÿ
        // (0xC5 0xB8), the one wide letter that Windows-1252 holds as a letter.
        broken |= (lead & ~latinLead) | (continuation ^ afterLead) | (afterC2 & ~(word << 2)) |
                  (afterC5 & BytesEqual(word, 0xB8));
        leadBefore = lead >> 56;
        c2Before = c2 >> 56;
        c3Before = c3 >> 56;
        c5Before = c5 >> 56;
        wideBefore = wide >> 56;

        const std::uint64_t tabMarks = BytesEqual(word, '\t');
        tabs += CountMarked(tabMarks);
        const auto tabByte =
            static_cast<std::size_t>(std::countr_zero(tabMarks | std::uint64_t{1} << 63) / 8);
        tab = tabMarks != 0 ? at + tabByte : tab;
        const std::uint64_t noTab = word ^ ((tabMarks >> 7) * ('\t' ^ 'a'));
        escaped |= AnyBelow(noTab, 0x20) | AnyEqual(noTab, '"') | AnyEqual(noTab, '\\') |
                   AnyEqual(noTab, 0x7F) | (afterC2 & BytesEqual(word, 0xAD));

        // A lead byte becomes a space (0x80 >> 2), and so does a wide letter's second byte; 0x40
        // is added after 0xC3.
        const std::uint64_t spaces = lead | afterWide;
        const std::uint64_t value =
            (word & ~((spaces >> 7) * 0xFF)) | (spaces >> 2) | (afterC3 >> 1);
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
// per byte (bit k for byte k), and the rules are checked on those bits. Measured against the
// eight-byte words alone (a million-line batch, medians of 15 runs): 12 to 16 % less processor
// time in TSV and JSON.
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
    unsigned c5Before = 0;
    unsigned wideBefore = 0;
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
        const auto c5 = static_cast<unsigned>(
            _mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(static_cast<char>(0xC5)))));
        // 0xC2..0xCB, in signed bytes -62..-53.
        const __m128i latinLeadBytes =
            _mm_and_si128(_mm_cmpgt_epi8(bytes, _mm_set1_epi8(static_cast<char>(0xC1))),
                          _mm_cmplt_epi8(bytes, _mm_set1_epi8(static_cast<char>(0xCC))));
        const __m128i wideBytes = _mm_andnot_si128(
            _mm_or_si128(c3Bytes, _mm_cmpeq_epi8(bytes, _mm_set1_epi8(static_cast<char>(0xC2)))),
            latinLeadBytes);
        const auto latinLead = static_cast<unsigned>(_mm_movemask_epi8(latinLeadBytes));
        const auto wide = static_cast<unsigned>(_mm_movemask_epi8(wideBytes));
        const auto b8 = static_cast<unsigned>(
            _mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(static_cast<char>(0xB8)))));
        const unsigned afterLead = ((lead << 1) | leadBefore) & 0xFFFF;
        const unsigned afterC2 = ((c2 << 1) | c2Before) & 0xFFFF;
        const unsigned afterC5 = ((c5 << 1) | c5Before) & 0xFFFF;
        // The rules of ScanLatinLineInWords.
        broken |=
            (lead & ~latinLead) | (continuation ^ afterLead) | (afterC2 & ~bit5) | (afterC5 & b8);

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
        // A wide letter's second byte becomes a space too.
        const __m128i spaceBytes =
            _mm_or_si128(leadBytes, _mm_or_si128(_mm_slli_si128(wideBytes, 1),
                                                 _mm_cvtsi32_si128(wideBefore != 0 ? 0xFF : 0)));
        const __m128i value =
            _mm_or_si128(_mm_or_si128(_mm_andnot_si128(spaceBytes, bytes),
                                      _mm_and_si128(spaceBytes, _mm_set1_epi8(' '))),
                         _mm_and_si128(afterC3Bytes, _mm_set1_epi8(0x40)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + at), value);

        leadBefore = lead >> 15;
        c2Before = c2 >> 15;
        c3Before = c3 >> 15;
        c5Before = c5 >> 15;
        wideBefore = wide >> 15;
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

namespace {

// Text that may be copied in whole pieces of kCopyPiece bytes: the block it lies in stays readable
// at least one piece past its start and up to the end of the piece that holds its last byte.
// Copying such text costs a few vector moves instead of a call, which counts for the short texts
// every record repeats (its names, its fixed texts and the pieces between them). out must have
// room for kCopyPiece bytes beyond the text. One piece holds nearly every name and text, so the
// loop is seldom entered.
constexpr std::size_t kCopyPiece = 64;

static_assert(UUtil::TRowReader::kPadding >= kCopyPiece, "names are copied in whole pieces");
static_assert(UUtil::TRowReader::kPadding >= 16,
              "ScanLatinLine reads lines in whole 16-byte blocks");
static_assert(kTextFormsSlack >= kCopyPiece, "fixed texts are copied in whole pieces");

char* WritePadded(char* out, std::string_view text) {
    // Most pieces between two values, line numbers and names fit in one vector register.
    if (text.size() <= 16) {
        std::memcpy(out, text.data(), 16);
        return out + text.size();
    }
    std::memcpy(out, text.data(), kCopyPiece);
    for (std::size_t i = kCopyPiece; i < text.size(); i += kCopyPiece)
        std::memcpy(out + i, text.data() + i, kCopyPiece);
    return out + text.size();
}

// The decimal text of 0..999, which holds the numbers of every reading (at most 216): one table
// read instead of a division per digit. With the line number counted up in place below, it saves
// about 15 % of the processor time of a million-line batch against std::to_chars for both
// (medians of 15 runs, TSV and JSON alike); each alone, 1 to 7 %.
struct TSmallDecimal {
    char digits[3];
    std::uint8_t size;
};

constexpr std::array<TSmallDecimal, 1000> MakeSmallDecimals() {
    std::array<TSmallDecimal, 1000> table{};
    for (int n = 0; n < 1000; ++n) {
        TSmallDecimal& entry = table[static_cast<std::size_t>(n)];
        entry.size = n >= 100 ? 3 : n >= 10 ? 2 : 1;
        for (int i = entry.size - 1, rest = n; i >= 0; --i, rest /= 10)
            entry.digits[i] = static_cast<char>('0' + rest % 10);
    }
    return table;
}

constexpr std::array<TSmallDecimal, 1000> kSmallDecimals = MakeSmallDecimals();
constexpr std::size_t kIntBound = 20; // the digits and sign of any 64-bit number

char* WriteLargeInt(char* out, std::int64_t n) {
    return std::to_chars(out, out + kIntBound, n).ptr;
}

// out must have room for kIntBound bytes.
inline char* WriteInt(char* out, std::int64_t n) {
    if (n < 0 || n >= 1000)
        return WriteLargeInt(out, n);
    const TSmallDecimal& entry = kSmallDecimals[static_cast<std::size_t>(n)];
    std::memcpy(out, entry.digits, sizeof entry.digits);
    return out + entry.size;
}

// The current line number in decimal, counted up in place: adding one to a few digits costs less
// than converting the number for every record. The digits are followed by room enough to copy
// them in whole pieces.
class TLineNumberText {
public:
    // Counts up to n, which is never below the number already reached.
    std::string_view Text(std::int64_t n) {
        for (; number < n; ++number)
            Next();
        return {digits + first, kDigits - first};
    }

private:
    void Next() {
        std::size_t i = kDigits - 1;
        while (digits[i] == '9')
            digits[i--] = '0';
        if (i < first) {
            first = i;
            digits[i] = '1';
        } else {
            ++digits[i];
        }
    }

    static constexpr std::size_t kDigits = 20; // more than a 64-bit count can need
    char digits[kDigits + kCopyPiece] = {'0', '0', '0', '0', '0', '0', '0', '0', '0', '0',
                                         '0', '0', '0', '0', '0', '0', '0', '0', '0', '0'};
    std::size_t first = kDigits - 1;
    std::int64_t number = 0;
};

// The letter sums of the names met lately, by their bytes as read. Real lists repeat their first
// and last names a great deal, so most names of a row are found here, which spares the row its
// scan and its sums. The table is fixed: each name has the one slot its bytes choose, and a later
// name takes the slot over. Only names the path may take are kept: those of lines the scan took
// as plain, and those worked out apart (TState::OtherNameSums), in valid UTF-8 with nothing that
// JSON or TSV escapes. A line whose two names are both found is then one the path takes: the
// scan's rules hold for each name alone (no character crosses the tab), and a kept name holds no
// tab.
class TNameMemo {
public:
    static constexpr std::size_t kLongest = 24; // longer names are not kept

    // The sums of the name of size bytes at p (at most kLongest), if it is kept. The kLongest
    // bytes from p must be readable: the name is read in whole words.
    bool Find(const char* p, std::size_t size, UUtil::TNameSums& sums) const {
        const TKey key(p, size);
        const TSlot& slot = table[key.Slot()];
        if (slot.size != size || ((slot.words[0] ^ key.words[0]) | (slot.words[1] ^ key.words[1]) |
                                  (slot.words[2] ^ key.words[2])) != 0)
            return false;
        sums.vowels = slot.vowels;
        sums.consonants = slot.consonants;
        sums.all = sums.vowels + sums.consonants;
        return true;
    }

    void Keep(const char* p, std::size_t size, const UUtil::TNameSums& sums) {
        const TKey key(p, size);
        TSlot& slot = table[key.Slot()];
        std::copy(std::begin(key.words), std::end(key.words), slot.words);
        slot.size = static_cast<std::uint8_t>(size);
        slot.vowels = static_cast<std::uint16_t>(sums.vowels);
        slot.consonants = static_cast<std::uint16_t>(sums.consonants);
    }

private:
    static constexpr unsigned kSlotBits = 12;

    // A name's bytes in words, those past its end cleared.
    struct TKey {
        TKey(const char* p, std::size_t size)
            : size(size) {
            for (std::size_t i = 0; i < std::size(words); ++i)
                words[i] = Load64(p + 8 * i) & Load64(kKeep + kLongest - size + 8 * i);
        }
        std::size_t Slot() const {
            // Not the size: names that differ only in it (by NULs at their end) share a slot.
            const std::uint64_t mixed = words[0] * 0x9E3779B97F4A7C15u ^
                                        words[1] * 0xC2B2AE3D27D4EB4Fu ^
                                        words[2] * 0x165667B19E3779F9u;
            return static_cast<std::size_t>((mixed * 0xD6E8FEB86659FD93u) >> (64 - kSlotBits));
        }

        std::uint64_t words[3];
        std::size_t size;
    };
    static_assert(sizeof TKey::words == kLongest);

    // A slot never kept holds the empty name, whose sums are indeed zero.
    struct TSlot {
        std::uint64_t words[3] = {};
        std::uint16_t vowels = 0; // at most 26 a letter
        std::uint16_t consonants = 0;
        std::uint8_t size = 0;
    };
    static_assert(kLongest * 26 <= UINT16_MAX, "a kept name's sums fit its slot");

    // kLongest bytes kept, then kLongest cleared: the mask of a name of n bytes starts at
    // kLongest - n.
    static constexpr std::array<char, 2 * kLongest> kKeepBytes = [] {
        std::array<char, 2 * kLongest> keep{};
        std::fill_n(keep.begin(), kLongest, '\xff');
        return keep;
    }();
    static constexpr const char* kKeep = kKeepBytes.data();

    std::array<TSlot, std::size_t{1} << kSlotBits> table{};
};

constexpr std::size_t kFieldCount = std::size(kRecordFields);

// What a fast record holds: a reading of two cells, without explanation.
constexpr bool InFastRecord(const TFieldName& name) {
    switch (name.value) {
    case TValue::LineNumber:
    case TValue::Name:
    case TValue::Number:
    case TValue::FixedText:
        return true;
    case TValue::Message:
    case TValue::OtherCells:
    case TValue::Explanation:
        break;
    }
    return false;
}

// The values of one record.
struct TValues {
    std::string_view ligne;
    std::string_view prenom;
    std::string_view nom;
    UUtil::TReadingNumbers numbers;
};

// Where kRecordFields[i] stands among the fields of its kind.
constexpr std::size_t PlaceInKind(std::size_t i) {
    std::size_t place = 0;
    for (std::size_t j = 0; j < i; ++j)
        place += kRecordFields[j].value == kRecordFields[i].value ? 1 : 0;
    return place;
}

// The numbers whose pieces are prepared: all a reading gives, the velmarin (three pair numbers
// added) the largest. Any other is written after the piece before it.
constexpr std::int64_t kNumberPieces = 3 * kLastRow + 1;

// The fixed pieces of a record, prepared once. Before a number or a fixed text, the piece is
// prepared with each value after it, so that such a field costs one copy.
struct TPieces {
    std::array<std::string_view, kFieldCount> before; // the piece before each field
    std::array<std::array<std::string_view, kNumberPieces>, CountFields(TValue::Number)> numbers;
    std::array<std::array<std::string_view, kLastRow + 1>, CountFields(TValue::FixedText)> texts;
    std::string_view end; // after the last value: the record's closing and line break
};

// The field kRecordFields[I] of a fast record, the piece before it included: a constant switch,
// which folds away.
template <std::size_t I> char* WriteField(char* out, const TPieces& pieces, const TValues& values) {
    constexpr TFieldName name = kRecordFields[I];
    constexpr std::size_t place = PlaceInKind(I);
    switch (name.value) {
    case TValue::LineNumber:
        return WritePadded(WritePadded(out, pieces.before[I]), values.ligne);
    case TValue::Name:
        return WritePadded(WritePadded(out, pieces.before[I]),
                           NameOf(values.prenom, values.nom, name.field));
    case TValue::Number: {
        const std::int64_t n = NumberOf(values.numbers, name.field);
        if (n >= 0 && n < kNumberPieces)
            return WritePadded(out, pieces.numbers[place][static_cast<std::size_t>(n)]);
        return WriteInt(WritePadded(out, pieces.before[I]), n);
    }
    case TValue::FixedText:
        return WritePadded(
            out, pieces.texts[place][TextRow(TextChoiceOf(values.numbers, name.field).number)]);
    case TValue::Message:
    case TValue::OtherCells:
    case TValue::Explanation: // not in a fast record (InFastRecord)
        break;
    }
    return out;
}

// Each field of the record, unrolled at compile time over the table: no step of a record asks
// what the next field is.
template <std::size_t I = 0>
char* WriteFields(char* out, const TPieces& pieces, const TValues& values) {
    if constexpr (I == kFieldCount) {
        return out;
    } else {
        if constexpr (InFastRecord(kRecordFields[I]))
            out = WriteField<I>(out, pieces, values);
        return WriteFields<I + 1>(out, pieces, values);
    }
}

} // namespace

struct TFastPath::TState {
    // The sums of a name that the scan leaves (a letter past U+02FF, an accent written apart),
    // where the general path reads it as it is and neither JSON nor TSV escapes anything in it,
    // as for the scan's plain lines: worked out once by the companion's own composition, the
    // batch host's (CoreName), and kept. False for any other name.
    bool OtherNameSums(std::string_view name, UUtil::TNameSums& sums) {
        if (names.Find(name.data(), name.size(), sums))
            return true;
        if (!UUtil::IsValidUtf8(name))
            return false;
        escaped.clear();
        UUtil::AppendTsvField(escaped, name);
        if (escaped != name)
            return false;
        escaped.clear();
        UUtil::AppendJsonString(escaped, name);
        if (escaped.size() != name.size() + 2 || escaped.compare(1, name.size(), name) != 0)
            return false;
        sums = UUtil::NameSums(CoreName(name, scratch));
        names.Keep(name.data(), name.size(), sums);
        return true;
    }

    std::string text; // every piece, then room to copy the last one in whole pieces
    TPieces pieces;
    TLineNumberText ligne;
    std::string line; // the line as ScanLatinLine writes it
    TNameMemo names;
    UUtil::TPairMemo pairs;
    std::string escaped; // a name as the writers write it
    std::string scratch; // for CoreName
};

TFastPath::TFastPath(TBatchFormat format)
    : state(std::make_unique<TState>()) {
    // The record of a reading laid out by the general path's own layout functions, with each
    // value left out: what lies between two values is one fixed piece. A plain name needs no
    // escape, so its quotes belong to the pieces around it.
    TState& s = *state;
    const bool tsv = format == TBatchFormat::Tsv;
    std::string record;
    std::array<std::size_t, kFieldCount> cuts{};
    const auto cutAt = [&cuts](const TFieldName& name, std::size_t at) {
        for (std::size_t i = 0; i < kFieldCount; ++i)
            if (kRecordFields[i].field == name.field)
                cuts[i] = at;
    };
    const TRecordShape shape{.ligne = true, .reading = true};
    if (tsv) {
        AppendTsvRecord(record, shape,
                        [&](std::string& out, const TFieldName& name) { cutAt(name, out.size()); });
    } else {
        AppendJsonRecord(record, shape, [&](TJsonWriter& json, const TFieldName& name) {
            const bool quoted = name.value == TValue::Name;
            if (quoted)
                record.push_back('"');
            cutAt(name, record.size());
            json.Raw(quoted ? "\"" : "");
        });
        record.push_back('\n');
    }
    // Every piece goes into one block, its place noted; the views are taken once the block is
    // complete, and stay valid.
    using TPlace = std::pair<std::size_t, std::size_t>;
    const auto add = [&s](std::string_view before, std::string_view value) {
        const TPlace place{s.text.size(), before.size() + value.size()};
        s.text.append(before);
        s.text.append(value);
        return place;
    };
    std::array<TPlace, kFieldCount> before{};
    std::array<std::array<TPlace, kNumberPieces>, CountFields(TValue::Number)> numbers{};
    std::array<std::array<TPlace, kLastRow + 1>, CountFields(TValue::FixedText)> texts{};
    std::size_t from = 0;
    for (std::size_t i = 0; i < kFieldCount; ++i) {
        const TFieldName& name = kRecordFields[i];
        if (!InFastRecord(name))
            continue;
        const std::string_view piece = std::string_view(record).substr(from, cuts[i] - from);
        from = cuts[i];
        before[i] = add(piece, "");
        if (name.value == TValue::Number)
            for (std::int64_t n = 0; n < kNumberPieces; ++n)
                numbers[PlaceInKind(i)][static_cast<std::size_t>(n)] =
                    add(piece, std::to_string(n));
        if (name.value == TValue::FixedText) {
            const TTextTable table = TextChoiceOf({}, name.field).table;
            for (std::size_t row = 0; row <= kLastRow; ++row) {
                const TTextForms& forms = TextForms(table, row);
                texts[PlaceInKind(i)][row] = add(piece, tsv ? forms.tsv : forms.json);
            }
        }
    }
    const TPlace end = add(std::string_view(record).substr(from), "");
    s.text.append(kCopyPiece, '\0');
    const auto view = [&s](TPlace place) {
        return std::string_view(s.text).substr(place.first, place.second);
    };
    for (std::size_t i = 0; i < kFieldCount; ++i)
        s.pieces.before[i] = view(before[i]);
    for (std::size_t k = 0; k < numbers.size(); ++k)
        for (std::size_t n = 0; n < numbers[k].size(); ++n)
            s.pieces.numbers[k][n] = view(numbers[k][n]);
    for (std::size_t k = 0; k < texts.size(); ++k)
        for (std::size_t row = 0; row < texts[k].size(); ++row)
            s.pieces.texts[k][row] = view(texts[k][row]);
    s.pieces.end = view(end);
    // The pieces, the line number and the numbers in decimal, the fixed texts at their longest,
    // and what the last copy in whole pieces may write past the end; the names come to the
    // line's size. The counts follow the record's field list.
    fixedBound = record.size() +
                 kIntBound * (CountFields(TValue::LineNumber) + CountFields(TValue::Number)) +
                 CountFields(TValue::FixedText) * TextRows().longest + kCopyPiece;
}

TFastPath::~TFastPath() = default;

char* TFastPath::Write(std::string_view line, std::int64_t ligne, char* out) {
    TState& s = *state;
    std::size_t tab = line.find('\t');
    const bool keepable =
        tab <= TNameMemo::kLongest && line.size() - tab - 1 <= TNameMemo::kLongest;
    UUtil::TNameSums first;
    UUtil::TNameSums last;
    if (!keepable || !s.names.Find(line.data(), tab, first) ||
        !s.names.Find(line.data() + tab + 1, line.size() - tab - 1, last)) {
        if (s.line.size() < line.size() + 16)
            s.line.resize(line.size() + 16);
        TLatinLine latin;
        if (ScanLatinLine(line, s.line.data(), latin) && latin.plain) {
            tab = latin.tab;
            const std::string_view names(s.line.data(), line.size());
            first = UUtil::NameSums(names.substr(0, tab));
            last = UUtil::NameSums(names.substr(tab + 1));
            if (keepable) {
                s.names.Keep(line.data(), tab, first);
                s.names.Keep(line.data() + tab + 1, line.size() - tab - 1, last);
            }
        } else if (!keepable || !s.OtherNameSums(line.substr(0, tab), first) ||
                   !s.OtherNameSums(line.substr(tab + 1), last)) {
            return nullptr;
        }
    }
    const TValues values{s.ligne.Text(ligne), line.substr(0, tab), line.substr(tab + 1),
                         s.pairs.Numbers(first, last)};
    return WritePadded(WriteFields(out, s.pieces, values), s.pieces.end);
}

} // namespace VelmarinCli
