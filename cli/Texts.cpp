#include "cli/Texts.h"

#include "cli/Format.h"
#include "core/Cp1252.h"
#include "core/Edge.h"
#include "core/RichText.h"

#include <QString>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

namespace VelmarinCli {

bool IsAscii(std::string_view bytes)
{
    // An OR over all bytes: the compiler turns this loop into wide vector code, which matters
    // because every name of a batch passes here.
    unsigned char any = 0;
    for (const char c : bytes)
        any |= static_cast<unsigned char>(c);
    return any < 0x80;
}

namespace {

// Text whose code points all lie below U+0300 is already NFC: no character there decomposes or
// is a singleton, and composition needs a combining mark, the first of which is U+0300. For such
// text (all of Latin-1 and Latin Extended-A/B: every accented name of French and its neighbours)
// the core's character map alone gives the result, without a round trip through QString. In
// UTF-8 those characters are ASCII and the two-byte sequences led by 0xC2 (U+0080..U+00BF) to
// 0xCB (U+02C0..U+02FF).
constexpr char32_t kFirstCombiningMark = 0x300;
constexpr unsigned char kFirstLatinLead = 0xC2;
constexpr unsigned char kLastLatinLead = 0xCB;

constexpr bool IsContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// The bytes JSON or TSV write as escapes: controls, quote, backslash.
constexpr bool IsEscaped(unsigned char byte) { return byte < 0x20 || byte == '"' || byte == '\\'; }

// The Windows-1252 byte of each code point below U+0300, or -1 where it has none: the core's own
// map, read once.
using TLatinTable = std::array<std::int16_t, kFirstCombiningMark>;

const TLatinTable& LatinBytes()
{
    static const TLatinTable table = [] {
        TLatinTable bytes;
        for (char32_t cp = 0; cp < kFirstCombiningMark; ++cp)
            bytes[cp] = static_cast<std::int16_t>(UUtil::Cp1252FromCodePoint(cp));
        return bytes;
    }();
    return table;
}

// Tests on the eight bytes of a word at once, each marking bit 7 of the bytes that pass it.
constexpr std::uint64_t kOnes = 0x0101010101010101u;
constexpr std::uint64_t kHighBits = 0x8080808080808080u;

// Nonzero when some byte is below limit (at most 0x80): the classic subtract-and-mask form, whose
// marks above the first are unreliable but whose "any" is exact.
constexpr std::uint64_t AnyBelow(std::uint64_t word, unsigned limit)
{
    return (word - kOnes * limit) & ~word & kHighBits;
}

constexpr std::uint64_t AnyEqual(std::uint64_t word, unsigned char byte)
{
    return AnyBelow(word ^ (kOnes * byte), 1);
}

// Exactly the bytes that equal byte: no carry crosses from one byte to the next.
constexpr std::uint64_t BytesEqual(std::uint64_t word, unsigned char byte)
{
    constexpr std::uint64_t kLowBits = ~kHighBits;
    const std::uint64_t x = word ^ (kOnes * byte);
    return ~(((x & kLowBits) + kLowBits) | x) & kHighBits;
}

// How many bytes of a word are marked.
constexpr unsigned CountMarked(std::uint64_t marks)
{
    return static_cast<unsigned>(((marks >> 7) * kOnes) >> 56);
}

std::uint64_t Load64(const char* p)
{
    std::uint64_t word;
    std::memcpy(&word, p, sizeof word);
    return word;
}

std::string GeneralConversion(std::string_view utf8)
{
    return UUtil::ToWindows1252(
        QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())));
}

TTextForms MakeForms(std::string utf8)
{
    TTextForms forms;
    AppendJsonString(forms.json, utf8);
    AppendTsvField(forms.tsv, utf8);
    forms.utf8 = std::move(utf8);
    return forms;
}

// Index 0 holds the apology, 1..72 the rows; built on first use (thread-safe static init).
using TFormsTable = std::array<TTextForms, UUtil::kLastRow + 1>;

const TFormsTable& AngelTable()
{
    static const TFormsTable table = [] {
        TFormsTable t;
        for (int n = 0; n <= UUtil::kLastRow; ++n)
            t[static_cast<std::size_t>(n)] = MakeForms(PanePlainText(UUtil::AngelContent(n)));
        return t;
    }();
    return table;
}

const TFormsTable& EssenceTable()
{
    static const TFormsTable table = [] {
        TFormsTable t;
        for (int n = 0; n <= UUtil::kLastRow; ++n)
            t[static_cast<std::size_t>(n)] = MakeForms(Utf8(UUtil::EssenceContent(n)));
        return t;
    }();
    return table;
}

} // namespace

TNameScan ScanName(std::string_view bytes, std::string& scratch)
{
    const auto* const in = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t size = bytes.size();
    TNameScan scan;
    bool escaped = false;
    const auto note = [&](unsigned char byte) {
        scan.hasTab |= byte == '\t';
        escaped |= IsEscaped(byte);
    };
    // ASCII, most names, is its own Windows-1252 text: the core reads it in place.
    std::size_t i = 0;
    while (i < size && in[i] < 0x80)
        note(in[i++]);
    if (i == size) {
        scan.valid = true;
        scan.plain = !escaped;
        scan.cp1252 = bytes;
        return scan;
    }

    // From the first other byte on, the name is copied: an ASCII byte as it is, a Latin lead and
    // its continuation byte as the character's Windows-1252 byte (if it has one). Anything else
    // goes to the general path, which also tells valid UTF-8 from invalid.
    if (scratch.size() < size) // never longer than the UTF-8
        scratch.resize(size);
    char* const first = scratch.data();
    std::memcpy(first, in, i);
    char* out = first + i;
    const TLatinTable& latin = LatinBytes();
    while (i < size) {
        const unsigned char byte = in[i];
        if (byte < 0x80) {
            note(byte);
            *out++ = static_cast<char>(byte);
            ++i;
        } else if (byte >= kFirstLatinLead && byte <= kLastLatinLead && i + 1 < size
                   && IsContinuation(in[i + 1])) {
            const std::int16_t mapped = latin[((byte & 0x1Fu) << 6) | (in[i + 1] & 0x3Fu)];
            if (mapped >= 0)
                *out++ = static_cast<char>(mapped);
            i += 2;
        } else {
            for (; i < size; ++i)
                note(in[i]);
            scan.plain = !escaped;
            scan.valid = UUtil::IsValidUtf8(bytes);
            if (scan.valid) {
                scratch = GeneralConversion(bytes);
                scan.cp1252 = scratch;
            }
            return scan;
        }
    }
    scan.valid = true;
    scan.plain = !escaped;
    scan.cp1252 = std::string_view(first, static_cast<std::size_t>(out - first));
    return scan;
}

// Eight bytes at a time in plain integers: each test marks bit 7 of the bytes that pass it.
bool ScanLatinLineInWords(std::string_view line, char* out, TLatinLine& result)
{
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
        escaped |= AnyBelow(noTab, 0x20) | AnyEqual(noTab, '"') | AnyEqual(noTab, '\\');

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
bool ScanLatinLineInBlocks(std::string_view line, char* out, TLatinLine& result)
{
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

        const auto tabs = static_cast<unsigned>(
            _mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('\t'))));
        broken |= (tabs & (tabs - 1)) | (tabsSeen != 0 ? tabs : 0); // a second tab
        tab = tabs != 0 ? at + static_cast<std::size_t>(std::countr_zero(tabs)) : tab;
        tabsSeen |= tabs;
        const auto controls = static_cast<unsigned>(
            _mm_movemask_epi8(_mm_cmplt_epi8(bytes, _mm_set1_epi8(0x20)))) & ~high;
        const auto quotes = static_cast<unsigned>(_mm_movemask_epi8(
            _mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('"')),
                         _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\\')))));
        escaped |= (controls & ~tabs) | quotes;

        // U+00C0..U+00FF, 0xC3 then 0x80..0xBF, is the byte 0xC0..0xFF; U+00A0..U+00BF is its
        // own continuation byte; a lead byte becomes a space.
        const __m128i afterC3Bytes = _mm_or_si128(_mm_slli_si128(c3Bytes, 1),
                                                  _mm_cvtsi32_si128(c3Before != 0 ? 0xFF : 0));
        const __m128i value = _mm_or_si128(
            _mm_or_si128(_mm_andnot_si128(leadBytes, bytes),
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

bool ScanLatinLine(std::string_view line, char* out, TLatinLine& result)
{
    return ScanLatinLineInBlocks(line, out, result);
}

#else

bool ScanLatinLine(std::string_view line, char* out, TLatinLine& result)
{
    return ScanLatinLineInWords(line, out, result);
}

#endif

std::string_view CoreName(std::string_view utf8, std::string& scratch)
{
    const TNameScan scan = ScanName(utf8, scratch);
    if (scan.valid)
        return scan.cp1252;
    // Outside the contract; Qt's decoder drops what is not UTF-8, as it did for the window.
    scratch = GeneralConversion(utf8);
    return scratch;
}

std::string Utf8(std::string_view cp1252)
{
    return UUtil::Utf8FromCp1252(cp1252);
}

std::string PanePlainText(const UUtil::TPaneContent& content)
{
    if (content.kind == UUtil::TContentKind::RichText)
        return Utf8(UUtil::PlainText(UUtil::ReadRichText(content.text)));
    return Utf8(content.text);
}

const TTextForms& AngelPaneForms(std::int64_t n)
{
    return AngelTable()[UUtil::IsRow(n) ? static_cast<std::size_t>(n) : 0];
}

const TTextForms& EssenceForms(std::int64_t n)
{
    return EssenceTable()[UUtil::IsRow(n) ? static_cast<std::size_t>(n) : 0];
}

TRecordTextTable::TRecordTextTable()
{
    // Each form at the start of a piece, with a whole piece of room after it; the block is filled
    // before any view into it is taken, so that it never moves afterwards.
    const auto padded = [](std::size_t size) { return (size / kCopyPiece + 1) * kCopyPiece; };
    std::size_t total = 0;
    for (std::int64_t n = 0; n <= UUtil::kLastRow; ++n)
        for (const TTextForms* forms : {&AngelPaneForms(n), &EssenceForms(n)})
            total += padded(forms->json.size()) + padded(forms->tsv.size());
    block_.assign(total, '\0');
    std::size_t at = 0;
    const auto place = [&](const std::string& form) {
        form.copy(block_.data() + at, form.size());
        const TPaddedText text{block_.data() + at, form.size()};
        at += padded(form.size());
        longest_ = std::max(longest_, form.size());
        return text;
    };
    for (std::int64_t n = 0; n <= UUtil::kLastRow; ++n) {
        const auto row = static_cast<std::size_t>(n);
        angels_[row] = {place(AngelPaneForms(n).json), place(AngelPaneForms(n).tsv)};
        essences_[row] = {place(EssenceForms(n).json), place(EssenceForms(n).tsv)};
    }
}

} // namespace VelmarinCli
