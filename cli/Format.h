// SPDX-License-Identifier: GPL-3.0-or-later
// Escaping for the companion's machine-readable outputs (JSON and TSV) and a small JSON writer
// that keeps keys in the order they are written.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace VelmarinCli {

// Characters that could drive a terminal or hide from a reader: the C0 and C1 controls, DEL,
// the format characters (bidirectional overrides, zero-width joiners, U+FEFF, the soft hyphen)
// and the line and paragraph separators. No output of the companion writes them as they are.
bool IsHiddenCharacter(char32_t cp);

// Appends text as a JSON string literal, quotes included. The bytes are copied unchanged apart
// from the escapes JSON requires (quote, backslash, the controls below U+0020) and the hidden
// characters, written as \uXXXX (a surrogate pair above U+FFFF). The caller passes valid UTF-8,
// so the result is valid JSON text that reads back as exactly that text.
void AppendJsonString(std::string& out, std::string_view text);

// Appends text as one TSV field: backslash as \\, tab as \t, line feed as \n, carriage return as
// \r, and every other hidden character as \uXXXX, or \UXXXXXXXX above U+FFFF (hexadecimal, as in
// C), so that a field never splits a row or a column, never drives a terminal, and unescapes to
// exactly the text given.
void AppendTsvField(std::string& out, std::string_view text);

// Whether the valid UTF-8 text holds nothing that JSON or TSV escapes: both may copy it whole.
bool IsPlainText(std::string_view text);

// Appends the decimal text of n.
void AppendInt(std::string& out, std::int64_t n);

// The same three as raw writers for the batch's output block: each writes at out, which must
// have room for the bound below, and returns the end of what it wrote. The Append forms above
// are these with the room made in the string.
char* WriteJsonString(char* out, std::string_view text);
char* WriteTsvField(char* out, std::string_view text);
inline char* WriteInt(char* out, std::int64_t n);

// The most bytes each writer can produce: each byte of a hidden character becomes at most six
// ("\u0001"; "\u202e" for three bytes, two escapes or "\U000e0001" for four), and a 64-bit number
// takes at most 20.
constexpr std::size_t JsonStringBound(std::size_t size) {
    return 6 * size + 2;
}
constexpr std::size_t TsvFieldBound(std::size_t size) {
    return 6 * size;
}
inline constexpr std::size_t kIntBound = 20;

// The decimal text of 0..999, which holds the numbers of every reading (at most 216): one table
// read instead of a division per digit.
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

inline constexpr std::array<TSmallDecimal, 1000> kSmallDecimals = MakeSmallDecimals();

char* WriteLargeInt(char* out, std::int64_t n);

inline char* WriteInt(char* out, std::int64_t n) {
    if (n < 0 || n >= 1000)
        return WriteLargeInt(out, n);
    const TSmallDecimal& entry = kSmallDecimals[static_cast<std::size_t>(n)];
    std::memcpy(out, entry.digits, sizeof entry.digits); // the bound leaves room for all three
    return out + entry.size;
}

// Appends through a raw writer: room for its bound first, then cut to what it wrote.
template <typename TWrite> void AppendWritten(std::string& out, std::size_t bound, TWrite write) {
    const std::size_t before = out.size();
    out.resize(before + bound);
    char* const end = write(out.data() + before);
    out.resize(static_cast<std::size_t>(end - out.data()));
}

// Copies bytes that need no escape; a plain memcpy, named for what it means at its call sites.
inline char* WriteRaw(char* out, std::string_view bytes) {
    if (!bytes.empty())
        std::memcpy(out, bytes.data(), bytes.size());
    return out + bytes.size();
}

// Text that may be copied in whole pieces of kCopyPiece bytes: the block it lies in stays readable
// at least one piece past its start and up to the end of the piece that holds its last byte.
// Copying such text costs a few vector moves instead of a call, which counts for the short texts
// every record repeats (its names and four fixed texts).
inline constexpr std::size_t kCopyPiece = 64;

struct TPaddedText {
    const char* data = nullptr;
    std::size_t size = 0;
};

// Copies the text in whole pieces: out must have room for kCopyPiece bytes beyond it. One piece
// holds nearly every name and text, so the loop is seldom entered and no branch depends on how
// long each text is.
inline char* WritePadded(char* out, TPaddedText text) {
    std::memcpy(out, text.data, kCopyPiece);
    for (std::size_t i = kCopyPiece; i < text.size; i += kCopyPiece)
        std::memcpy(out + i, text.data + i, kCopyPiece);
    return out + text.size;
}

// Writes one JSON value into a string, inserting commas itself; keys come out in the order they
// are written. It checks nothing: the caller nests Begin/End and Key/value correctly.
class TJsonWriter {
public:
    explicit TJsonWriter(std::string& out)
        : out_(out) {}

    void BeginObject();
    void EndObject();
    void BeginArray();
    void EndArray();
    void Key(std::string_view key);
    void String(std::string_view text);
    void Int(std::int64_t n);
    void Double(double x);
    void Raw(std::string_view json); // an already encoded value

private:
    void BeforeValue();

    std::string& out_;
    std::vector<bool> hasItems_; // one entry per open object or array
    bool afterKey_ = false;
};

} // namespace VelmarinCli
