// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/Dialect.h"

#include "core/Cp1252.h"
#include "core/Record.h"
#include "core/UUtil.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <new>

namespace UUtil {

std::string_view EncodingName(TEncoding encoding) {
    switch (encoding) {
    case TEncoding::Utf8:
        return "UTF-8";
    case TEncoding::Utf16:
        return "UTF-16";
    case TEncoding::Utf16Le:
        return "UTF-16LE";
    case TEncoding::Utf16Be:
        return "UTF-16BE";
    case TEncoding::Windows1252:
        return "Windows-1252";
    case TEncoding::Iso885915:
        return "ISO-8859-15";
    case TEncoding::MacRoman:
        return "MacRoman";
    case TEncoding::Detect:
        break;
    }
    return "?";
}

bool IsUtf16Encoding(TEncoding encoding) {
    return encoding == TEncoding::Utf16 || encoding == TEncoding::Utf16Le ||
           encoding == TEncoding::Utf16Be;
}

namespace {

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";
constexpr std::string_view kUtf16LeBom = "\xFF\xFE";
constexpr std::string_view kUtf16BeBom = "\xFE\xFF";
// Written in place of a lone surrogate: a byte that is never UTF-8, so that the row fails.
constexpr char kInvalidByte = '\xFF';

bool IsUtf16(TEncoding encoding) {
    return encoding == TEncoding::Utf16 || encoding == TEncoding::Utf16Le ||
           encoding == TEncoding::Utf16Be;
}

// UTF-16 without a byte order mark: the NULs that Latin characters have in every other
// position, in at least half of the even or of the odd positions and more there than in the
// others. UTF-8 text may hold a NUL or two, but not in such a pattern.
TEncoding Utf16FromNuls(std::string_view bytes) {
    std::size_t nuls[2] = {0, 0};
    for (std::size_t i = 0; i < bytes.size(); ++i)
        nuls[i % 2] += bytes[i] == '\0' ? 1 : 0;
    const std::size_t odd = nuls[1] > nuls[0] ? 1 : 0;
    const std::size_t positions = (bytes.size() + 1 - odd) / 2;
    if (nuls[odd] < 2 || nuls[odd] == nuls[1 - odd] || 2 * nuls[odd] < positions)
        return TEncoding::Detect;
    // In little-endian order the high byte, NUL for Latin characters, comes second.
    return odd == 1 ? TEncoding::Utf16Le : TEncoding::Utf16Be;
}

// The byte order of text said to be UTF-16 that has no mark: the NULs of Latin text where there
// are enough of them, or else the byte that repeats most, which is a high byte (the characters of
// one script share it, as Greek's 0x03), while low bytes vary. Little-endian, the order of
// Windows' "Unicode text", where nothing tells.
TEncoding Utf16Order(std::string_view bytes) {
    if (const TEncoding order = Utf16FromNuls(bytes); order != TEncoding::Detect)
        return order;
    std::array<std::array<std::size_t, 256>, 2> counts{};
    for (std::size_t i = 0; i < bytes.size(); ++i)
        ++counts[i % 2][static_cast<unsigned char>(bytes[i])];
    const std::size_t evenMost = *std::max_element(counts[0].begin(), counts[0].end());
    const std::size_t oddMost = *std::max_element(counts[1].begin(), counts[1].end());
    return evenMost > oddMost ? TEncoding::Utf16Be : TEncoding::Utf16Le;
}

// The encoding a byte order mark at the start of bytes names, or Detect.
TEncoding MarkedEncoding(std::string_view bytes) {
    return bytes.starts_with(kUtf8Bom)      ? TEncoding::Utf8
           : bytes.starts_with(kUtf16LeBom) ? TEncoding::Utf16Le
           : bytes.starts_with(kUtf16BeBom) ? TEncoding::Utf16Be
                                            : TEncoding::Detect;
}

// Whether every byte is a character of Windows-1252: none of the five it leaves undefined, which
// the core's table keeps as C1 controls.
bool IsWindows1252Text(std::string_view bytes) {
    for (const char c : bytes) {
        const char32_t cp = CodePointFromCp1252(static_cast<unsigned char>(c));
        if (cp >= 0x80 && cp <= 0x9F)
            return false;
    }
    return true;
}

// ISO-8859-15 is Latin-1 with eight characters replaced, the euro and the French Œ, œ and Ÿ
// among them.
char32_t CodePointFromIso885915(unsigned char byte) {
    switch (byte) {
    case 0xA4:
        return 0x20AC;
    case 0xA6:
        return 0x0160;
    case 0xA8:
        return 0x0161;
    case 0xB4:
        return 0x017D;
    case 0xB8:
        return 0x017E;
    case 0xBC:
        return 0x0152;
    case 0xBD:
        return 0x0153;
    case 0xBE:
        return 0x0178;
    default:
        return byte;
    }
}

// MacRoman, the Macintosh's encoding before Unicode (LibreOffice's "CSV Macintosh"): the
// characters of the bytes 0x80..0xFF, as Apple's mapping table gives them.
// clang-format off
constexpr char32_t kMacRoman[128] = {
    0x00C4, 0x00C5, 0x00C7, 0x00C9, 0x00D1, 0x00D6, 0x00DC, 0x00E1,
    0x00E0, 0x00E2, 0x00E4, 0x00E3, 0x00E5, 0x00E7, 0x00E9, 0x00E8,
    0x00EA, 0x00EB, 0x00ED, 0x00EC, 0x00EE, 0x00EF, 0x00F1, 0x00F3,
    0x00F2, 0x00F4, 0x00F6, 0x00F5, 0x00FA, 0x00F9, 0x00FB, 0x00FC,
    0x2020, 0x00B0, 0x00A2, 0x00A3, 0x00A7, 0x2022, 0x00B6, 0x00DF,
    0x00AE, 0x00A9, 0x2122, 0x00B4, 0x00A8, 0x2260, 0x00C6, 0x00D8,
    0x221E, 0x00B1, 0x2264, 0x2265, 0x00A5, 0x00B5, 0x2202, 0x2211,
    0x220F, 0x03C0, 0x222B, 0x00AA, 0x00BA, 0x03A9, 0x00E6, 0x00F8,
    0x00BF, 0x00A1, 0x00AC, 0x221A, 0x0192, 0x2248, 0x2206, 0x00AB,
    0x00BB, 0x2026, 0x00A0, 0x00C0, 0x00C3, 0x00D5, 0x0152, 0x0153,
    0x2013, 0x2014, 0x201C, 0x201D, 0x2018, 0x2019, 0x00F7, 0x25CA,
    0x00FF, 0x0178, 0x2044, 0x20AC, 0x2039, 0x203A, 0xFB01, 0xFB02,
    0x2021, 0x00B7, 0x201A, 0x201E, 0x2030, 0x00C2, 0x00CA, 0x00C1,
    0x00CB, 0x00C8, 0x00CD, 0x00CE, 0x00CF, 0x00CC, 0x00D3, 0x00D4,
    0xF8FF, 0x00D2, 0x00DA, 0x00DB, 0x00D9, 0x0131, 0x02C6, 0x02DC,
    0x00AF, 0x02D8, 0x02D9, 0x02DA, 0x00B8, 0x02DD, 0x02DB, 0x02C7,
};
// clang-format on

char32_t CodePointFrom(TEncoding encoding, unsigned char byte) {
    switch (encoding) {
    case TEncoding::Iso885915:
        return CodePointFromIso885915(byte);
    case TEncoding::MacRoman:
        return byte < 0x80 ? byte : kMacRoman[byte - 0x80];
    case TEncoding::Detect:
    case TEncoding::Utf8:
    case TEncoding::Utf16:
    case TEncoding::Utf16Le:
    case TEncoding::Utf16Be:
    case TEncoding::Windows1252:
        break;
    }
    return CodePointFromCp1252(byte);
}

// Which single-byte encoding a row's bytes show, where they show one:
// - ISO-8859-15: its euro (0xA4, a currency sign nobody types in Windows-1252) or its Œ, œ, Ÿ
//   (0xBC..0xBE) beside a letter, where Windows-1252 has the fractions ¼ ½ ¾ beside digits;
// - MacRoman: its small accented letters (é 0x8E, è 0x8F, à 0x88, ç 0x8D, ...) or a byte
//   Windows-1252 leaves undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D: Å ç è ê ù) inside words,
//   where Windows-1252 has quotes, dashes and symbols, and no small letter of Latin-1
//   (0xE0..0xFF) beside a small letter, which is how French reads in Windows-1252.
// - Windows-1252: its own bytes 0x80..0x9F (quotes, dashes, €, œ) outside words.
// Detect where nothing tells, the Latin letters being the same bytes in all but MacRoman:
// Windows-1252 then, as most single-byte files are, until a row shows ISO-8859-15.
TEncoding SingleByteShown(const std::vector<std::string_view>& cells) {
    const auto isLetter = [](unsigned char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c >= 0xC0;
    };
    const auto isSmall = [](unsigned char c) { return c >= 'a' && c <= 'z'; };
    constexpr std::string_view kMacFrenchSmall =
        "\x88\x89\x8D\x8E\x8F\x90\x91\x94\x95\x99\x9D\x9E\x9F";
    constexpr std::string_view kUndefinedCp1252 = "\x81\x8D\x8F\x90\x9D";
    int iso = 0;
    int mac = 0;
    int latinSmall = 0;
    int windows = 0;
    for (const std::string_view cell : cells)
        for (std::size_t i = 0; i < cell.size(); ++i) {
            const auto c = static_cast<unsigned char>(cell[i]);
            if (c < 0x80)
                continue;
            const auto before = i > 0 ? static_cast<unsigned char>(cell[i - 1]) : 0;
            const auto after = i + 1 < cell.size() ? static_cast<unsigned char>(cell[i + 1]) : 0;
            if (c == 0xA4 || (c >= 0xBC && c <= 0xBE && (isLetter(before) || isLetter(after))))
                ++iso;
            else if (c >= 0xE0 && (isSmall(before) || isSmall(after)))
                ++latinSmall;
            else if ((kUndefinedCp1252.find(cell[i]) != std::string_view::npos ||
                      kMacFrenchSmall.find(cell[i]) != std::string_view::npos) &&
                     isLetter(before) && isLetter(after))
                ++mac;
            else if (c <= 0x9F)
                ++windows; // Windows-1252's quotes, dashes, € and œ
        }
    if (mac > 0 && latinSmall == 0 && iso == 0 && windows == 0)
        return TEncoding::MacRoman;
    if (iso > 0 && mac == 0 && windows == 0)
        return TEncoding::Iso885915;
    return windows > 0 ? TEncoding::Windows1252 : TEncoding::Detect;
}

// The separator that "sep=;" (or quoted, as some programs write it) names on a file's first
// line, or 0 for another line.
char SeparatorLine(std::string_view line) {
    if (line.size() == 7 && line.front() == '"' && line.back() == '"')
        line = line.substr(1, 5);
    const bool named = line.size() == 5 && (line.starts_with("sep=") || line.starts_with("SEP=")) &&
                       std::string_view("\t;,").find(line[4]) != std::string_view::npos;
    return named ? line[4] : '\0';
}

char* NewBuffer(std::size_t size) {
    auto* const bytes = static_cast<char*>(std::calloc(size, 1));
#if defined(__cpp_exceptions)
    if (bytes == nullptr)
        throw std::bad_alloc();
#else
    if (bytes == nullptr) // built without exceptions: as a failed allocation ends the program
        std::abort();
#endif
    return bytes;
}

} // namespace

TRowReader::TRowReader(TReadFn read, const TDialectOptions& options,
                       std::function<void()> beforeRead, std::size_t chunk)
    : read(std::move(read))
    , beforeRead(std::move(beforeRead))
    , options(options)
    , buffer(NewBuffer((chunk > 0 ? chunk : 1) + kPadding))
    , bufferSize((chunk > 0 ? chunk : 1) + kPadding)
    , separator(options.separator)
    , separatorFound(options.separator != 0)
    , encoding(options.encoding) {}

// The first bytes settle the encoding's family: a byte order mark, or the NULs of UTF-16, or
// else what they show of UTF-8.
void TRowReader::Start() {
    started = true;
    // The first kDetectBytes bytes tell (a pipe may hand them out a few at a time). A line typed
    // at a terminal (a line end, no NUL) is enough, so that it is answered without waiting for
    // more: its LF already settles what the first bytes would.
    while (Fill(true) == TFill::Read) {
        const std::string_view bytes(buffer.get(), end);
        if (end >= kDetectBytes || (bytes.find('\n') != std::string_view::npos &&
                                    bytes.find('\0') == std::string_view::npos))
            break;
    }
    // Lines end in CR alone (old Macs) where the first bytes hold a CR and no LF at all: a stray
    // CR inside a name of an LF file changes nothing. Where they hold no line end at all (a
    // first line longer than they are), the first line end read decides (FindLineEnd).
    const std::string_view head(buffer.get(), std::min(end, kDetectBytes));
    if (head.find('\n') == std::string_view::npos && head.find('\r') != std::string_view::npos)
        lineEnd = '\r';
    lineEndKnown = head.find_first_of("\r\n") != std::string_view::npos;
    if (end == 0)
        return;
    std::string_view first(buffer.get(), end);
    workbook = WorkbookKind(first);
    if (!workbook.empty()) {
        // Its bytes read as text would give rows of garbage.
        refusal = workbook == "ZIP" ? "une archive ZIP, pas un fichier texte"
                                    : "un classeur " + std::string(workbook) +
                                          ", pas un fichier texte : enregistrez-le en CSV, "
                                          "ou lisez-le sur la page du Velmarin, qui lit les "
                                          "classeurs";
        begin = end = 0;
        atEnd = true;
        return;
    }
    // A byte order mark is taken off; where an encoding is given, it must be the mark's.
    const TEncoding given = options.encoding;
    const TEncoding marked = MarkedEncoding(first);
    const bool agrees = marked == given || (given == TEncoding::Utf16 && IsUtf16(marked)) ||
                        given == TEncoding::Detect;
    if (marked != TEncoding::Detect && !agrees) {
        refusal = "la marque d'ordre des octets au début du fichier dit ";
        refusal.append(EncodingName(marked));
        refusal.append(", --encoding dit ");
        refusal.append(EncodingName(given));
        refusal.append(" : donnez le bon codage, ou aucun");
        begin = end = 0;
        atEnd = true;
        return;
    }
    const std::size_t drop = marked == TEncoding::Utf8     ? kUtf8Bom.size()
                             : marked != TEncoding::Detect ? kUtf16LeBom.size()
                                                           : 0;
    if (marked != TEncoding::Detect)
        encoding = marked;
    else if (given == TEncoding::Utf16)
        encoding = Utf16Order(head);
    else if (given == TEncoding::Detect)
        encoding = Utf16FromNuls(head);
    if (IsUtf16(encoding)) {
        // What was read is UTF-16: it goes through the conversion like every later read.
        raw.assign(first.substr(drop));
        converting = true;
        begin = end = 0;
        rawEnded = atEnd && !failed; // the whole input may be in already
        atEnd = failed;
        return;
    }
    begin = drop;
    if (encoding == TEncoding::Utf8)
        encoding = options.encoding; // a byte order mark said UTF-8: as if it were given
    if (encoding == TEncoding::Detect) {
        // A sequence cut at the end of what was read says nothing either way.
        const std::string_view bytes = first.substr(drop);
        for (std::size_t i = 0; i < bytes.size();) {
            char32_t cp = 0;
            const std::size_t length = DecodeUtf8(bytes, i, cp);
            if (length == 0 && bytes.size() - i < 4 && static_cast<unsigned char>(bytes[i]) >= 0xC2)
                break;
            firstBytes.utf8 |= length > 1;
            firstBytes.notUtf8 |= length == 0;
            i += length > 0 ? length : 1;
        }
        if (firstBytes.notUtf8)
            firstBytes.singleByte = SingleByteShown({bytes});
    }
}

std::ptrdiff_t TRowReader::ReadConverted(char* to, std::size_t size) {
    if (!converting)
        return read(to, size);
    const bool little = encoding == TEncoding::Utf16Le;
    std::size_t written = 0;
    bool& inputEnded = rawEnded;
    while (written == 0) {
        if (raw.size() < 4 && !inputEnded) {
            // Two bytes of UTF-16 give at most three of UTF-8.
            const std::size_t want = std::max<std::size_t>(size / 3 * 2, 4);
            const std::size_t had = raw.size();
            raw.resize(had + want);
            const std::ptrdiff_t count = read(raw.data() + had, want);
            raw.resize(had + static_cast<std::size_t>(std::max<std::ptrdiff_t>(count, 0)));
            if (count < 0)
                return count;
            inputEnded = count == 0;
        }
        std::size_t at = 0;
        const auto unitAt = [&](std::size_t i) {
            const auto lo = static_cast<unsigned char>(raw[i + (little ? 0 : 1)]);
            const auto hi = static_cast<unsigned char>(raw[i + (little ? 1 : 0)]);
            return static_cast<char32_t>(lo | (hi << 8));
        };
        while (at + 2 <= raw.size() && size - written >= 4) {
            char32_t cp = unitAt(at);
            std::size_t units = 1;
            if (cp >= 0xD800 && cp <= 0xDBFF) {
                if (at + 4 > raw.size() && !inputEnded)
                    break; // the pair's second half is still to come
                const char32_t low = at + 4 <= raw.size() ? unitAt(at + 2) : 0;
                if (low >= 0xDC00 && low <= 0xDFFF) {
                    cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                    units = 2;
                } else {
                    cp = 0xD800; // lone
                }
            }
            at += 2 * units;
            if (cp >= 0xD800 && cp <= 0xDFFF) {
                to[written++] = kInvalidByte;
                continue;
            }
            std::string utf8;
            AppendUtf8(utf8, cp);
            std::memcpy(to + written, utf8.data(), utf8.size());
            written += utf8.size();
        }
        raw.erase(0, at);
        if (inputEnded) {
            if (!raw.empty() && size - written >= 1) { // an odd byte at the end
                to[written++] = kInvalidByte;
                raw.clear();
            }
            break;
        }
    }
    return static_cast<std::ptrdiff_t>(written);
}

void TRowReader::TFreeBytes::operator()(char* bytes) const {
    std::free(bytes);
}

// The most the buffer grows to: the longest line with a CR and an LF after it.
std::size_t TRowReader::MostCapacity() const {
    return std::max(options.longestLine + 2, Capacity());
}

bool TRowReader::Grow() {
    const std::size_t capacity = std::min(std::max<std::size_t>(Capacity() * 2, 1), MostCapacity());
    char* const grown = static_cast<char*>(std::realloc(buffer.get(), capacity + kPadding));
    if (grown == nullptr)
        return false;
    static_cast<void>(buffer.release());
    buffer.reset(grown);
    bufferSize = capacity + kPadding;
    std::memset(grown + capacity, 0, kPadding);
    return true;
}

TRowReader::TFill TRowReader::Fill(bool mayLose) {
    if (atEnd)
        return TFill::End;
    if (begin > 0) { // keep the unfinished row at the front of the buffer
        std::memmove(buffer.get(), buffer.get() + begin, end - begin);
        end -= begin;
        begin = 0;
    }
    // UTF-16 needs room for a whole character's UTF-8 at least.
    if (end == Capacity() || (IsUtf16(encoding) && Capacity() - end < 4)) {
        // The buffer holds one unfinished row: it grows to take it whole. Where memory does not
        // allow it, the row's first line is lost; what was read of it, and each bufferful after,
        // is let go until its line end.
        if (!lineLost) {
            const bool tooLong = Capacity() >= MostCapacity();
            if (tooLong || !Grow()) {
                if (!mayLose)
                    return TFill::Full;
                lineLost = true;
                lineTooLong = tooLong;
            }
        }
        if (lineLost) {
            end = 0;
            dropped = true;
        }
    }
    if (beforeRead)
        beforeRead();
    // A long line is read a few megabytes at a time: between two reads a stop signal is seen.
    constexpr std::size_t kLargestRead = std::size_t{8} << 20;
    const std::ptrdiff_t count =
        ReadConverted(buffer.get() + end, std::min(Capacity() - end, kLargestRead));
    if (count <= 0) {
        failed = count < 0;
        atEnd = true;
        return TFill::End;
    }
    end += static_cast<std::size_t>(count);
    return TFill::Read;
}

// Finds the end of the line that starts at begin + from: end is where its text ends (a CR
// before its LF, or at the end of the input, left out), next where the following line starts,
// both from begin. A lost line (see Fill) has an empty text.
bool TRowReader::FindLineEnd(std::size_t from, std::size_t& lineStop, std::size_t& next,
                             bool mayLose) {
    std::size_t searched = from;
    for (;;) {
        const char* const base = buffer.get() + begin;
        const std::size_t available = end - begin;
        if (!lineEndKnown && !DecideLineEnd(base, searched, available))
            searched = SettledPart(base, searched, available);
        const void* found =
            lineEndKnown ? std::memchr(base + searched, lineEnd, available - searched) : nullptr;
        if (found != nullptr) {
            const auto at = static_cast<std::size_t>(static_cast<const char*>(found) - base);
            lineStop = at;
            if (lineEnd == '\n' && at > from && base[at - 1] == '\r')
                --lineStop;
            next = at + 1;
            if (lineLost)
                lineStop = from;
            return true;
        }
        if (lineEndKnown)
            searched = available;
        // Offsets count from begin, which Fill moves to the buffer's front: they stay right.
        const TFill fill = Fill(mayLose);
        if (fill == TFill::Full)
            return false;
        if (dropped) { // the lost line's bytes were let go
            dropped = false;
            searched = from = 0;
        }
        if (fill == TFill::End && !lineEndKnown &&
            DecideLineEnd(buffer.get() + begin, searched, end - begin))
            continue; // a CR at the very end
        if (fill == TFill::End) {
            const std::size_t left = end - begin;
            if (failed || (left <= from && !lineLost))
                return false;
            lineStop = lineLost ? from : left;
            if (!lineLost && lineEnd == '\n' && lineStop > from &&
                buffer.get()[begin + lineStop - 1] == '\r')
                --lineStop;
            next = left;
            return true;
        }
    }
}

// Where the first bytes held no line end, the first one read decides: a CR followed by anything
// but an LF ends lines alone. False while the bytes after searched hold none, or end on a CR
// whose next byte is still to come.
bool TRowReader::DecideLineEnd(const char* base, std::size_t searched, std::size_t available) {
    const std::string_view bytes(base + searched, available - searched);
    const std::size_t at = bytes.find_first_of("\r\n");
    if (at == std::string_view::npos || (bytes[at] == '\r' && at + 1 == bytes.size() && !atEnd))
        return false;
    lineEnd = bytes[at] == '\r' && (at + 1 == bytes.size() || bytes[at + 1] != '\n') ? '\r' : '\n';
    lineEndKnown = true;
    return true;
}

// How far the bytes are known to hold no line end while none has decided: up to a CR at their
// very end, which the next read may follow with an LF.
std::size_t TRowReader::SettledPart(const char* base, std::size_t searched, std::size_t available) {
    return available > searched && base[available - 1] == '\r' ? available - 1 : available;
}

bool TRowReader::DetectSeparator(std::string_view text) {
    // Outside quotes, so that a comma inside a quoted name does not decide.
    bool seen[3] = {false, false, false}; // tab, semicolon, comma
    bool quoted = false;
    for (const char c : text) {
        if (c == '"')
            quoted = !quoted;
        else if (!quoted && (c == '\t' || c == ';' || c == ','))
            seen[c == '\t' ? 0 : c == ';' ? 1 : 2] = true;
    }
    if (!seen[0] && !seen[1] && !seen[2])
        return false;
    separator = seen[0] ? '\t' : seen[1] ? ';' : ',';
    separatorFound = true;
    return true;
}

void TRowReader::SplitCells(std::string_view line, char separator,
                            std::vector<std::string_view>& cells) {
    for (;;) {
        const std::size_t cut = line.find(separator);
        cells.push_back(line.substr(0, cut));
        if (cut == std::string_view::npos)
            return;
        line.remove_prefix(cut + 1);
    }
}

namespace {

// Where a row's quotes stand after text: inside a quoted cell or not. Quotes count only where a
// cell starts with one, as spreadsheets write them; a quote inside an unquoted cell is a quote.
struct TQuoteScan {
    bool inQuotes = false;
    bool cellStart = true;
    std::size_t at = 0;

    void Advance(std::string_view text, char separator) {
        for (; at < text.size(); ++at) {
            const char c = text[at];
            if (inQuotes) {
                if (c == '"') {
                    if (at + 1 < text.size() && text[at + 1] == '"')
                        ++at;
                    else
                        inQuotes = false;
                }
            } else if (c == separator) {
                cellStart = true;
                continue;
            } else if (c == '"' && cellStart) {
                inQuotes = true;
            }
            cellStart = false;
        }
    }
};

} // namespace

void TRowReader::SplitQuoted(std::string_view text, TRow& row) {
    unquoted.clear();
    unquoted.reserve(text.size()); // taking quotes off never lengthens: the views stay valid
    std::vector<std::size_t> cuts{0};
    row.quoted.assign(1, false);
    bool inQuotes = false;
    bool cellStart = true;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inQuotes) {
            if (c != '"') {
                unquoted.push_back(c);
            } else if (i + 1 < text.size() && text[i + 1] == '"') {
                unquoted.push_back('"');
                ++i;
            } else {
                inQuotes = false;
            }
            continue;
        }
        if (c == separator) {
            if (cuts.size() == kMostCells) {
                row.tooManyCells = true;
                return;
            }
            cuts.push_back(unquoted.size());
            row.quoted.push_back(false);
            cellStart = true;
            continue;
        }
        if (c == '"' && cellStart) {
            inQuotes = true;
            row.quoted.back() = true;
        } else {
            unquoted.push_back(c);
        }
        cellStart = false;
    }
    cuts.push_back(unquoted.size());
    const std::string_view all(unquoted);
    for (std::size_t i = 0; i + 1 < cuts.size(); ++i)
        row.cells.push_back(all.substr(cuts[i], cuts[i + 1] - cuts[i]));
}

bool TRowReader::Next(TRow& row) {
    row.line = {};
    row.cells.clear();
    row.quoted.clear();
    row.lost = row.tooLong = false;
    row.unclosedQuote = row.tooManyCells = false;
    if (!started)
        Start();
    if (!refusal.empty())
        return false;
    lineLost = lineTooLong = false;
    std::size_t stop = 0;
    std::size_t next = 0;
    if (!FindLineEnd(0, stop, next, true))
        return false;
    row.ligne = ++lines;
    if (const char named = lines == 1 && !lineLost && stop <= options.longestLine
                               ? SeparatorLine(std::string_view(buffer.get() + begin, stop))
                               : '\0';
        named != '\0') {
        // "sep=;" on the first line, as spreadsheets write it to name the separator: no row.
        // A separator given still wins.
        if (!separatorFound)
            separator = named;
        separatorFound = true;
        begin += next;
        if (!FindLineEnd(0, stop, next, true))
            return false;
        row.ligne = ++lines;
    }
    row.sheetRow = ++sheetRows;
    if (lineLost || stop > options.longestLine) {
        row.tooLong = lineTooLong || !lineLost;
        row.lost = !row.tooLong;
        begin += next;
        return true;
    }
    std::string_view line(buffer.get() + begin, stop);
    if (line.empty()) {
        begin += next;
        return true;
    }
    if (!separatorFound) {
        // The first row that shows one decides; where a quoted cell carries it over the next
        // lines, all of it. Until then a row is one cell, whatever it is cut at.
        std::string_view text = line;
        std::size_t textNext = next;
        for (int k = 1;
             !DetectSeparator(text) && std::count(text.begin(), text.end(), '"') % 2 == 1 &&
             k < kMostLinesPerRow && !options.interactive;
             ++k) {
            std::size_t moreStop = 0;
            if (!FindLineEnd(textNext, moreStop, textNext, false))
                break;
            text = std::string_view(buffer.get() + begin, moreStop);
        }
        line = std::string_view(buffer.get() + begin, stop); // the buffer may have moved
        if (!separatorFound) // a quote never closed: its first line, quotes aside
            separator = line.find('\t') != std::string_view::npos  ? '\t'
                        : line.find(';') != std::string_view::npos ? ';'
                        : line.find(',') != std::string_view::npos ? ','
                                                                   : '\t';
    }
    if (line.find('"') == std::string_view::npos || plainTsv) {
        // Cut into cells only when needed: the batch's fast path takes it whole. Counting its
        // cells costs no memory; a line shorter than the limit cannot reach it, and nearly every
        // line is, so it is not counted.
        if (line.size() >= kMostCells &&
            static_cast<std::size_t>(std::count(line.begin(), line.end(), separator)) >= kMostCells)
            row.tooManyCells = true;
        else
            row.line = line;
        begin += next;
        return true;
    }
    // A quoted cell may go on over the next lines.
    TQuoteScan quotes;
    quotes.Advance(line, separator);
    std::size_t rowStop = stop;
    std::size_t rowNext = next;
    int rowLines = 1;
    while (quotes.inQuotes) {
        std::size_t moreStop = 0;
        std::size_t moreNext = 0;
        if (rowLines == kMostLinesPerRow || options.interactive ||
            !FindLineEnd(rowNext, moreStop, moreNext, false)) {
            row.unclosedQuote = true;
            begin += next;
            return true;
        }
        rowStop = moreStop;
        rowNext = moreNext;
        ++rowLines;
        quotes.Advance(std::string_view(buffer.get() + begin, rowStop), separator);
    }
    lines += rowLines - 1;
    SplitQuoted(std::string_view(buffer.get() + begin, rowStop), row);
    begin += rowNext;
    return true;
}

const TListRecord& TListRows::Fail(std::string_view error, std::string_view shortError,
                                   bool adviceOnce) {
    record.kind = TListRecord::TKind::Error;
    record.error = error;
    record.shortError = shortError.empty() ? error : shortError;
    record.adviceOnce = adviceOnce;
    return record;
}

// Fails the record; false, for the conversion that could not be made. A short error is said in
// full once: its advice concerns the whole file.
bool TListRows::Refuse(std::string_view error, std::string_view shortError) {
    Fail(error, shortError, !shortError.empty());
    return false;
}

// The error of a row that is not UTF-8, naming the first cell that is not.
bool TListRows::FailUtf8(const std::vector<std::string_view>& cells) {
    for (std::size_t i = 0; i < cells.size(); ++i)
        if (!IsValidUtf8(cells[i]))
            return Refuse(i == prenomColumn ? kErrorPrenomUtf8
                          : i == nomColumn  ? kErrorNomUtf8
                                            : kErrorCellUtf8);
    return Refuse(kErrorCellUtf8);
}

// Brings the row's cells to UTF-8 in record.cells, or fails the record and returns false.
bool TListRows::ToUtf8(const std::vector<std::string_view>& cells) {
    if (text == TEncoding::Detect && !textFromInput) {
        textFromInput = true; // what the first bytes read showed, once
        const TRowReader::TFirstBytes& first = reader.FirstBytes();
        if (first.utf8)
            text = TEncoding::Utf8;
        else if (first.notUtf8) {
            text =
                first.singleByte == TEncoding::Detect ? TEncoding::Windows1252 : first.singleByte;
            textByDefault = first.singleByte == TEncoding::Detect;
            noticeDue = true;
        }
    }
    bool ascii = true;
    bool valid = true;
    for (const std::string_view cell : cells) {
        if (IsAscii(cell))
            continue;
        ascii = false;
        valid = valid && IsValidUtf8(cell);
    }
    TEncoding single = options.encoding;
    if (IsUtf16(reader.ByteEncoding())) {
        if (!valid)
            return Refuse(kErrorUtf16);
        single = TEncoding::Utf8;
    } else if (single == TEncoding::Detect && !ascii) {
        if (textByDefault && !valid) {
            // Windows-1252 was taken for want of a sign: a row that shows ISO-8859-15 settles it
            // (the rows before held none of the bytes where the two differ; MacRoman would have
            // read them otherwise, and is found on the first row that is not UTF-8 or never).
            const TEncoding shown = SingleByteShown(cells);
            textByDefault = shown == TEncoding::Detect;
            if (shown == TEncoding::Iso885915) {
                text = shown;
                noticeDue = true;
            }
        }
        if (text == TEncoding::Detect) {
            const TEncoding found = valid ? TEncoding::Utf8 : SingleByteShown(cells);
            textByDefault = found == TEncoding::Detect;
            const TEncoding shown = textByDefault ? TEncoding::Windows1252 : found;
            // Bytes that no encoding we read explains decide nothing.
            bool explained = true;
            for (const std::string_view cell : cells)
                explained = explained && IsWindows1252Text(cell);
            explained = explained || shown != TEncoding::Windows1252;
            if (explained) {
                text = shown;
                noticeDue = !valid;
            }
        }
        // Bytes that Windows-1252 leaves undefined are no text of any encoding we read as
        // Windows-1252; in a file read so, they are what is wrong, not UTF-8. Asked only where
        // it tells something: most rows are UTF-8.
        bool defined = true;
        if (!valid && text != TEncoding::MacRoman && text != TEncoding::Iso885915)
            for (const std::string_view cell : cells)
                defined = defined && IsWindows1252Text(cell);
        if (!valid && !defined)
            return text == TEncoding::Windows1252 ? Refuse(kErrorUndefinedCp1252) : FailUtf8(cells);
        if (text == TEncoding::Utf8 && !valid)
            return Refuse(kErrorMixedNotUtf8, kErrorMixedShortNotUtf8);
        if (text == TEncoding::Iso885915 && valid)
            return Refuse(kErrorMixedUtf8Iso, kErrorMixedShortUtf8Iso);
        if (text == TEncoding::MacRoman && valid)
            return Refuse(kErrorMixedUtf8Mac, kErrorMixedShortUtf8Mac);
        if (text != TEncoding::Utf8 && valid)
            return Refuse(kErrorMixedUtf8, kErrorMixedShortUtf8);
        single = text;
    }
    record.cells.assign(cells.begin(), cells.end());
    if (ascii)
        return true;
    if (single == TEncoding::Utf8 || single == TEncoding::Detect || IsUtf16(single)) {
        if (!valid)
            return FailUtf8(cells);
        return true;
    }
    // A single-byte encoding: every byte is a character.
    std::size_t size = 0;
    for (const std::string_view cell : cells)
        size += cell.size();
    converted.clear();
    converted.reserve(3 * size); // the views below stay valid
    for (std::size_t i = 0; i < cells.size(); ++i) {
        const std::size_t from = converted.size();
        for (const char c : cells[i])
            AppendUtf8(converted, CodePointFrom(single, static_cast<unsigned char>(c)));
        record.cells[i] = std::string_view(converted).substr(from);
    }
    return true;
}

namespace {

// A cell's letters folded as a title's are, as far as a title's length: the first row of a list
// may be one huge line, which is not copied whole for that. Folding works character by
// character, so pieces cut between characters give what the whole cell gives.
std::string FoldedTitle(std::string_view utf8) {
    constexpr std::size_t kPiece = std::size_t{4} << 10;
    constexpr std::size_t kLongestTitle = [] {
        std::size_t longest = 0;
        for (const THeaderTitle& title : kHeaderTitles)
            longest = std::max(longest, title.folded.size());
        return longest;
    }();
    std::string folded;
    while (!utf8.empty() && folded.size() <= kLongestTitle) {
        std::size_t cut = std::min(utf8.size(), kPiece);
        while (cut < utf8.size() && (static_cast<unsigned char>(utf8[cut]) & 0xC0) == 0x80)
            ++cut;
        folded.append(NormalizeName(Cp1252FromUtf8(utf8.substr(0, cut))));
        utf8.remove_prefix(cut);
    }
    return folded;
}

} // namespace

namespace {

// The companion's own TSV header, with or without its "detail" column.
bool IsCompanionTsvHeader(std::string_view line) {
    for (const bool detail : {false, true}) {
        std::string header;
        AppendTsvHeader(header, detail);
        header.pop_back(); // its line end
        if (line == header)
            return true;
    }
    return false;
}

int HexDigit(char c) {
    return c >= '0' && c <= '9'   ? c - '0'
           : c >= 'a' && c <= 'f' ? c - 'a' + 10
           : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                  : -1;
}

constexpr char32_t kNoEscape = 0xFFFFFFFF;

// The character whose hexadecimal digits (as AppendTsvField writes them after \u or \U) start
// text, or kNoEscape.
char32_t HexEscape(std::string_view text, std::size_t digits) {
    if (digits == 0 || text.size() < digits)
        return kNoEscape;
    char32_t cp = 0;
    for (std::size_t i = 0; i < digits; ++i) {
        const int digit = HexDigit(text[i]);
        if (digit < 0)
            return kNoEscape;
        cp = cp * 16 + static_cast<char32_t>(digit);
    }
    const bool valid = cp <= 0x10FFFF && (cp < 0xD800 || cp > 0xDFFF);
    return valid ? cp : kNoEscape;
}

} // namespace

// The companion's TSV writes \\, \t, \n, \r and \uXXXX or \UXXXXXXXX for what would split a
// row or drive a terminal: undone here, so that its output read back gives the names it was made
// from. A backslash before anything else stays as it is.
void TListRows::UndoTsvEscapes() {
    std::size_t size = 0;
    for (const std::string_view cell : record.cells)
        size += cell.size();
    unescaped.clear();
    unescaped.reserve(size); // an escape is never shorter than its character: views stay valid
    for (std::string_view& cell : record.cells) {
        if (cell.find('\\') == std::string_view::npos)
            continue;
        const std::size_t from = unescaped.size();
        for (std::size_t i = 0; i < cell.size(); ++i) {
            const char c = cell[i];
            const char after = i + 1 < cell.size() ? cell[i + 1] : '\0';
            const char plain = after == '\\'  ? '\\'
                               : after == 't' ? '\t'
                               : after == 'n' ? '\n'
                               : after == 'r' ? '\r'
                                              : '\0';
            const std::size_t digits = after == 'u' ? 4 : after == 'U' ? 8 : 0;
            const char32_t cp = HexEscape(cell.substr(std::min(i + 2, cell.size())), digits);
            if (c == '\\' && plain != '\0') {
                unescaped.push_back(plain);
                ++i;
            } else if (c == '\\' && cp != kNoEscape) {
                AppendUtf8(unescaped, cp);
                i += 1 + digits;
            } else {
                unescaped.push_back(c);
            }
        }
        cell = std::string_view(unescaped).substr(from);
    }
}

namespace {

// The columns a row's titles name: the first cell of each role in kHeaderTitles, or size for
// none.
struct TTitledColumns {
    std::size_t prenom;
    std::size_t nom;
    std::size_t fullName;
};

TTitledColumns TitledColumns(const std::vector<std::string_view>& cells) {
    TTitledColumns columns{cells.size(), cells.size(), cells.size()};
    for (std::size_t i = 0; i < cells.size(); ++i) {
        // "Prénom", "PRENOM", "prénom " all fold to the same letters.
        const std::string folded = FoldedTitle(cells[i]);
        for (const THeaderTitle& title : kHeaderTitles) {
            if (title.folded != folded)
                continue;
            std::size_t& column = title.role == TTitleRole::Prenom ? columns.prenom
                                  : title.role == TTitleRole::Nom  ? columns.nom
                                                                   : columns.fullName;
            column = std::min(column, i);
            break;
        }
    }
    return columns;
}

bool AllEmpty(const std::vector<std::string_view>& cells) {
    return std::all_of(cells.begin(), cells.end(),
                       [](std::string_view cell) { return cell.empty(); });
}

// "Colonne 3": a column without a title, as a spreadsheet's user counts columns.
std::string ColumnTitle(std::size_t column) {
    return "Colonne " + std::to_string(column + 1);
}

} // namespace

const std::vector<std::string_view>& TListRows::CellsOf(const TRow& row) {
    if (!row.cells.empty() || row.line.empty())
        return row.cells;
    split.clear();
    TRowReader::SplitCells(row.line, reader.Separator(), split);
    return split;
}

// Settles the columns: from the header's row, or without one (nullptr) as wide as the first
// row that is not blank.
void TListRows::Settle(const TRow* header) {
    settled = true;
    headerSeen = header != nullptr;
    if (header == nullptr) {
        titles.assign(std::max<std::size_t>(firstWidth, 2), std::string());
        for (std::size_t i = 2; i < titles.size(); ++i)
            titles[i] = ColumnTitle(i);
        titles[0] = "Prénom";
        titles[1] = "Nom";
        titleViews.assign(titles.begin(), titles.end());
        return;
    }
    headerRow = header->sheetRow;
    const std::vector<std::string_view>& cells = record.cells;
    const TTitledColumns columns = TitledColumns(cells);
    const bool titled = columns.prenom < cells.size() && columns.nom < cells.size();
    // A row taken as the header gives no reading: said once where nothing in it is a title.
    headerNoticeDue = options.header == THeader::Yes && options.headerRow == 0 &&
                      columns.prenom == cells.size() && columns.nom == cells.size() &&
                      columns.fullName == cells.size();
    fullNames = !titled && columns.fullName < cells.size();
    if (titled) {
        prenomColumn = columns.prenom;
        nomColumn = columns.nom;
    }
    titles.assign(cells.begin(), cells.end());
    // A title left empty is named as the column it heads, so that no column of the output is
    // without one.
    for (std::size_t i = 0; i < titles.size(); ++i)
        if (titles[i].empty())
            titles[i] = ColumnTitle(i);
    titleViews.assign(titles.begin(), titles.end());
    companionTsv = reader.Separator() == '\t' && IsCompanionTsvHeader(header->line);
}

void TListRows::SettleWithoutHeader() {
    if (!settled)
        Settle(nullptr);
}

void TListRows::Search(const TRow& row) {
    if (settled)
        return;
    ++allRowsSearched;
    const bool failed = row.lost || row.tooLong || row.unclosedQuote || row.tooManyCells;
    const std::vector<std::string_view>& cells = failed ? row.cells : CellsOf(row);
    const bool blank = !failed && AllEmpty(cells);
    if (options.headerRow > 0) {
        // The header stands where it was said to; a row past it that is not it (the row given
        // was blank, or is beyond the input's end) leaves the list without one.
        if (row.sheetRow > options.headerRow || (row.sheetRow == options.headerRow && blank))
            Settle(nullptr);
        else if (row.sheetRow == options.headerRow && !failed && ToUtf8(cells))
            Settle(&row);
        else if (row.sheetRow == options.headerRow)
            Settle(nullptr);
        return;
    }
    if (blank) {
        if (allRowsSearched >= kHeaderSearchAllRows)
            Settle(nullptr);
        return;
    }
    ++rowsSearched;
    if (firstWidth == 0)
        firstWidth = std::max<std::size_t>(cells.size(), 1);
    if (options.header == THeader::No || failed || !ToUtf8(cells)) {
        // No titles to read: the columns stay the first two.
        if (options.header != THeader::Detect || failed)
            Settle(nullptr);
        else if (rowsSearched >= kHeaderSearchRows || allRowsSearched >= kHeaderSearchAllRows)
            Settle(nullptr);
        return;
    }
    const TTitledColumns columns = TitledColumns(record.cells);
    const bool titled = (columns.prenom < cells.size() && columns.nom < cells.size()) ||
                        columns.fullName < cells.size();
    // Above a header stand rows of one cell (a title, merged across the columns, a note): a
    // row of two cells or more that is not the header is the first row of a list without
    // one, answered at once (a program that writes names into a pipe waits for each answer).
    const auto filled = std::count_if(cells.begin(), cells.end(),
                                      [](std::string_view cell) { return !cell.empty(); });
    if (options.header == THeader::Yes || titled)
        Settle(&row);
    else if (filled >= 2 || options.interactive || rowsSearched >= kHeaderSearchRows ||
             allRowsSearched >= kHeaderSearchAllRows)
        Settle(nullptr);
}

const TListRecord& TListRows::Read(const TRow& row) {
    record.kind = TListRecord::TKind::Empty;
    record.ligne = row.ligne;
    record.sheetRow = row.sheetRow;
    record.prenom = record.nom = {};
    record.cells.clear();
    record.quoted.clear();
    record.otherCells.clear();
    record.error = record.shortError = {};
    record.adviceOnce = false;
    if (!settled) {
        // Read alone, without Search before: this row settles the list.
        Search(row);
        const bool failed = row.lost || row.tooLong || row.unclosedQuote || row.tooManyCells;
        if (!settled && (failed || !AllEmpty(CellsOf(row))))
            Settle(nullptr);
    }
    if (row.lost)
        return Fail(kErrorMemory);
    if (row.tooLong)
        return Fail(kErrorLineTooLong);
    if (row.unclosedQuote)
        return Fail(kErrorUnclosedQuote);
    if (row.tooManyCells)
        return Fail(kErrorTooManyCells);
    const std::vector<std::string_view>& rowCells = CellsOf(row);
    const bool isHeader = headerRow > 0 && row.sheetRow == headerRow;
    const bool above = headerRow > 0 && row.sheetRow < headerRow;
    // A blank row (a spreadsheet writes one as ";;;;") is no person; above the header, it is
    // carried like the others.
    if (AllEmpty(rowCells) && !above)
        return record;
    const bool converted = ToUtf8(rowCells);
    if (isHeader || above) {
        // Carried as it is (where its bytes could be read), never read for names.
        record.kind = isHeader ? TListRecord::TKind::Header : TListRecord::TKind::Above;
        record.error = record.shortError = {};
        record.adviceOnce = false;
        if (!converted)
            record.cells.clear();
        return record;
    }
    if (!converted)
        return record;
    if (row.quoted.size() == record.cells.size())
        record.quoted = row.quoted;
    if (companionTsv)
        UndoTsvEscapes();
    const std::vector<std::string_view>& cells = record.cells;
    if (fullNames)
        return Fail(kErrorFullNameHeader, kErrorFullName, true);
    if (cells.size() < 2) {
        const char separator = reader.Separator();
        const bool wholeName = cells[0].find(' ') != std::string_view::npos;
        if (wholeName && !reader.SeparatorFound())
            return Fail(kErrorFullName);
        if (wholeName)
            return Fail(separator == ';'   ? kErrorFullNameSemicolon
                        : separator == ',' ? kErrorFullNameComma
                                           : kErrorFullNameTab);
        return Fail(separator == ';'   ? kErrorNoSemicolon
                    : separator == ',' ? kErrorNoComma
                                       : kErrorNoTab);
    }
    if (std::max(prenomColumn, nomColumn) >= cells.size())
        return Fail(kErrorShortRow);
    if (cells[prenomColumn].empty() && cells[nomColumn].empty())
        return Fail(kErrorNoNames);
    record.kind = TListRecord::TKind::Names;
    record.prenom = cells[prenomColumn];
    record.nom = cells[nomColumn];
    for (std::size_t i = 0; i < cells.size(); ++i)
        if (i != prenomColumn && i != nomColumn)
            record.otherCells.push_back(cells[i]);
    return record;
}

bool TListRows::PlainTwoColumns() const {
    // Under a header that titles one column of whole names, every row is an error record.
    return settled && !fullNames && reader.Separator() == '\t' && prenomColumn == 0 &&
           nomColumn == 1 &&
           (options.encoding == TEncoding::Detect || options.encoding == TEncoding::Utf8) &&
           (text == TEncoding::Utf8 ||
            (text == TEncoding::Detect &&
             // Until a row's text is first converted, the first bytes have not been asked: where
             // they hold no UTF-8 and are not all ASCII, that row settles a single-byte encoding
             // (the rows before, an unclosed quote or a header not searched, converted nothing).
             (textFromInput || reader.FirstBytes().utf8 || !reader.FirstBytes().notUtf8)));
}

std::string_view TListRows::TakeNotice() {
    if (noticeDue) {
        noticeDue = false;
        return text == TEncoding::Iso885915  ? kNoticeIso885915
               : text == TEncoding::MacRoman ? kNoticeMacRoman
                                             : kNoticeWindows1252;
    }
    if (headerNoticeDue) {
        headerNoticeDue = false;
        return kNoticeHeaderWithoutTitles;
    }
    return {};
}

void TListRows::NoteUtf8() {
    if (text == TEncoding::Detect)
        text = TEncoding::Utf8;
}

std::string_view WorkbookKind(std::string_view firstBytes) {
    if (firstBytes.starts_with("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1"))
        return "XLS";
    if (!firstBytes.starts_with("PK\x03\x04"))
        return {};
    if (firstBytes.find("application/vnd.oasis.opendocument.spreadsheet") != std::string_view::npos)
        return "ODS";
    // Office Open XML: Excel starts with "[Content_Types].xml", LibreOffice with "_rels/.rels".
    if (firstBytes.find("xl/") != std::string_view::npos ||
        firstBytes.find("[Content_Types].xml") != std::string_view::npos ||
        (firstBytes.size() >= 41 && firstBytes.substr(30, 11) == "_rels/.rels"))
        return "XLSX";
    return "ZIP";
}

bool LooksBinary(std::string_view firstBytes) {
    if (firstBytes.find('\0') == std::string_view::npos || firstBytes.starts_with(kUtf16LeBom) ||
        firstBytes.starts_with(kUtf16BeBom))
        return false;
    return Utf16FromNuls(firstBytes.substr(0, TRowReader::kDetectBytes)) == TEncoding::Detect;
}

} // namespace UUtil
