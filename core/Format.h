// SPDX-License-Identifier: GPL-3.0-or-later
// Escaping for the machine-readable outputs (JSON, TSV and CSV) and a small JSON writer that keeps
// keys in the order they are written.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace UUtil {

// Characters that could drive a terminal or hide from a reader: the C0 and C1 controls, DEL,
// the format characters (bidirectional overrides, zero-width joiners, U+FEFF, the soft hyphen)
// and the line and paragraph separators. No output of the companion writes them as they are.
bool IsHiddenCharacter(char32_t cp);

// Hands on what a writer has put in out so far, while it escapes a long text: a writer that
// streams its output passes one, writes out's bytes there and clears out, so that an escaped text
// is never held whole. Called between pieces of about kSpillPiece bytes of the text; an empty
// function keeps everything in out.
using TSpillFn = std::function<void(std::string& out)>;
inline constexpr std::size_t kSpillPiece = std::size_t{16} << 10;

// Appends text as a JSON string literal, quotes included. The bytes are copied unchanged apart
// from the escapes JSON requires (quote, backslash, the controls below U+0020) and the hidden
// characters, written as \uXXXX (a surrogate pair above U+FFFF). The caller passes valid UTF-8,
// so the result is valid JSON text that reads back as exactly that text.
void AppendJsonString(std::string& out, std::string_view text, const TSpillFn& spill = {});

// Appends text as one TSV field: backslash as \\, tab as \t, line feed as \n, carriage return as
// \r, and every other hidden character as \uXXXX, or \UXXXXXXXX above U+FFFF (hexadecimal, as in
// C), so that a field never splits a row or a column, never drives a terminal, and unescapes to
// exactly the text given.
void AppendTsvField(std::string& out, std::string_view text, const TSpillFn& spill = {});

// Appends text as one CSV cell for spreadsheets (RFC 4180): quoted, its quotes doubled, where it
// holds the separator, a quote or a line break, or where quote asks it (a cell that came
// quoted); a leading apostrophe where a spreadsheet would run it as a formula
// (StartsAsFormula), so that it shows as text; tabs and line breaks kept, every other hidden
// character written <U+XXXX>. text is valid UTF-8.
void AppendCsvCell(std::string& out, std::string_view text, char separator,
                   const TSpillFn& spill = {}, bool quote = false);

// Whether a spreadsheet opening a CSV cell would run it as a formula: it starts with "=" or "@",
// with a tab or a carriage return (which it skips before looking again), or with "+" or "-" not
// followed by a number. A number is written as people write one in either notation: digits,
// with spaces, non-breaking spaces, points or commas between them, an optional exponent or
// percent sign; "+33 6 12 34 56 78", "-12,50", "-1 234.5" and "-" alone are data, kept as they
// are, where "+A1", "-2+3" and "=1+2" are guarded.
bool StartsAsFormula(std::string_view text);

// Appends the decimal text of n.
void AppendInt(std::string& out, std::int64_t n);
// Appends value in exactly digits hexadecimal digits, in capitals or in small letters.
enum class THexCase { Upper, Lower };
void AppendHex(std::string& out, std::uint32_t value, int digits, THexCase letters);

// Writes one JSON value into a string, inserting commas itself; keys come out in the order they
// are written. It checks nothing: the caller nests Begin/End and Key/value correctly. Its strings
// are escaped through spill (see TSpillFn).
class TJsonWriter {
public:
    explicit TJsonWriter(std::string& out, TSpillFn spill = {})
        : out_(out)
        , spill_(std::move(spill)) {}

    void BeginObject();
    void EndObject();
    void BeginArray();
    void EndArray();
    void Key(std::string_view key);
    void String(std::string_view text);
    void Int(std::int64_t n);
    void Double(double x);
    void Raw(std::string_view json); // an already encoded value
    // A key and its value.
    void String(std::string_view key, std::string_view text) {
        Key(key);
        String(text);
    }
    void Int(std::string_view key, std::int64_t n) {
        Key(key);
        Int(n);
    }

private:
    void BeforeValue();

    std::string& out_;
    TSpillFn spill_;
    std::vector<bool> hasItems_; // one entry per open object or array
    bool afterKey_ = false;
};

} // namespace UUtil
