// SPDX-License-Identifier: GPL-3.0-or-later
// Typed UTF-8 names to the core's Windows-1252 text: a one-pass way for ASCII and Latin names, the
// edge's general conversion for the rest.
#include "cli/NameEdge.h"

#include "cli/Format.h"
#include "core/Cp1252.h"
#include "core/Edge.h"

#include <QString>
#include <QStringDecoder>
#include <array>
#include <cstdint>
#include <cstring>

namespace VelmarinCli {

bool IsAscii(std::string_view bytes) {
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

constexpr bool IsContinuation(unsigned char byte) {
    return (byte & 0xC0) == 0x80;
}

// The ASCII bytes JSON or TSV write as escapes: controls, quote, backslash, DEL.
constexpr bool IsEscaped(unsigned char byte) {
    return byte < 0x20 || byte == '"' || byte == '\\' || byte == 0x7F;
}

// The Windows-1252 byte of each code point below U+0300, or -1 where it has none: the core's own
// map, read once.
using TLatinTable = std::array<std::int16_t, kFirstCombiningMark>;

const TLatinTable& LatinBytes() {
    static const TLatinTable table = [] {
        TLatinTable bytes;
        for (char32_t cp = 0; cp < kFirstCombiningMark; ++cp)
            bytes[cp] = static_cast<std::int16_t>(UUtil::Cp1252FromCodePoint(cp));
        return bytes;
    }();
    return table;
}

std::string GeneralConversion(std::string_view utf8) {
    return UUtil::ToWindows1252(NameText(utf8));
}

} // namespace

TNameScan ScanName(std::string_view bytes, std::string& scratch) {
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
        } else if (byte >= kFirstLatinLead && byte <= kLastLatinLead && i + 1 < size &&
                   IsContinuation(in[i + 1])) {
            const char32_t cp = ((byte & 0x1Fu) << 6) | (in[i + 1] & 0x3Fu);
            escaped |= cp <= 0x9F || cp == 0xAD; // the hidden ones here: C1 controls, soft hyphen
            const std::int16_t mapped = latin[cp];
            if (mapped >= 0)
                *out++ = static_cast<char>(mapped);
            i += 2;
        } else {
            for (; i < size; ++i)
                note(in[i]);
            scan.plain = IsPlainText(bytes);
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

std::string_view CoreName(std::string_view utf8, std::string& scratch) {
    const TNameScan scan = ScanName(utf8, scratch);
    if (scan.valid)
        return scan.cp1252;
    // Outside the contract; Qt's decoder drops what is not UTF-8, as it did for the window.
    scratch = GeneralConversion(utf8);
    return scratch;
}

QString NameText(std::string_view utf8) {
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless |
                                                       QStringConverter::Flag::ConvertInitialBom);
    return decoder.decode(QByteArrayView(utf8.data(), static_cast<qsizetype>(utf8.size())));
}

std::string Utf8(std::string_view cp1252) {
    return UUtil::Utf8FromCp1252(cp1252);
}

} // namespace VelmarinCli
