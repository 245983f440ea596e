// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/Format.h"

#include <array>
#include <charconv>
#include <cmath>

namespace VelmarinCli {

namespace {

// For each byte, the character that follows the backslash of its escape, or 0 when the byte is
// copied as it is. JSON writes the controls without a short form as \u00XX ('u' here).
constexpr std::array<char, 256> MakeJsonEscapes() {
    // Each byte starts as 0, meaning it is copied unchanged, so DEL and every byte from 0x80 up
    // pass through as they are.
    std::array<char, 256> escapes{};
    for (int c = 0; c < 0x20; ++c)
        escapes[static_cast<std::size_t>(c)] = 'u';
    escapes['"'] = '"';
    escapes['\\'] = '\\';
    escapes['\b'] = 'b';
    escapes['\f'] = 'f';
    escapes['\n'] = 'n';
    escapes['\r'] = 'r';
    escapes['\t'] = 't';
    return escapes;
}

// TSV escapes only backslash, tab, line feed and carriage return, each as a backslash and one
// letter; every other byte is copied.
constexpr std::array<char, 256> MakeTsvEscapes() {
    std::array<char, 256> escapes{};
    escapes['\\'] = '\\';
    escapes['\t'] = 't';
    escapes['\n'] = 'n';
    escapes['\r'] = 'r';
    return escapes;
}

constexpr std::array<char, 256> kJsonEscapes = MakeJsonEscapes();
constexpr std::array<char, 256> kTsvEscapes = MakeTsvEscapes();

// Writes the text with an escape for each byte that needs one; the runs between are copied whole.
template <typename TWriteEscape>
char* WriteEscaped(char* out, std::string_view text, const std::array<char, 256>& escapes,
                   TWriteEscape writeEscape) {
    const char* run = text.data();
    const char* const end = run + text.size();
    // Each byte that needs an escape writes the pending run before it and starts a new run just
    // after it: "a\"b" gives a, then \", then b. An empty text writes nothing.
    for (const char* p = run; p != end; ++p) {
        const char escape = escapes[static_cast<unsigned char>(*p)];
        if (escape == 0)
            continue;
        out = WriteRaw(out, std::string_view(run, static_cast<std::size_t>(p - run)));
        out = writeEscape(out, static_cast<unsigned char>(*p), escape);
        run = p + 1;
    }
    // The last run, which is empty when the text ends on an escaped byte.
    return WriteRaw(out, std::string_view(run, static_cast<std::size_t>(end - run)));
}

} // namespace

char* WriteJsonString(char* out, std::string_view text) {
    static constexpr char kHex[] = "0123456789abcdef";
    *out++ = '"';
    out = WriteEscaped(out, text, kJsonEscapes, [](char* at, unsigned char c, char escape) {
        *at++ = '\\';
        *at++ = escape;
        if (escape == 'u') {
            *at++ = '0';
            *at++ = '0';
            *at++ = kHex[c >> 4];
            *at++ = kHex[c & 0xF];
        }
        return at;
    });
    *out++ = '"';
    return out;
}

char* WriteTsvField(char* out, std::string_view text) {
    return WriteEscaped(out, text, kTsvEscapes, [](char* at, unsigned char, char escape) {
        *at++ = '\\';
        *at++ = escape;
        return at;
    });
}

char* WriteLargeInt(char* out, std::int64_t n) {
    // kIntBound of 20 fits the longest 64-bit value, -9223372036854775808, which is exactly 20
    // characters.
    return std::to_chars(out, out + kIntBound, n).ptr;
}

void AppendJsonString(std::string& out, std::string_view text) {
    // AppendWritten reserves six bytes per input byte plus the two quotes, then trims the string
    // to what was written.
    AppendWritten(out, JsonStringBound(text.size()),
                  [text](char* at) { return WriteJsonString(at, text); });
}

void AppendTsvField(std::string& out, std::string_view text) {
    AppendWritten(out, TsvFieldBound(text.size()),
                  [text](char* at) { return WriteTsvField(at, text); });
}

void AppendInt(std::string& out, std::int64_t n) {
    AppendWritten(out, kIntBound, [n](char* at) { return WriteInt(at, n); });
}

void TJsonWriter::BeforeValue() {
    // A value right after a key follows its colon with no comma; clearing the flag lets the next
    // member get one.
    if (afterKey_) {
        afterKey_ = false;
        return;
    }
    // At the top level, with no open container, no comma is written. The first value in a
    // container only marks it as having items; every later one writes a comma first.
    if (!hasItems_.empty()) {
        if (hasItems_.back())
            out_.push_back(',');
        hasItems_.back() = true;
    }
}

void TJsonWriter::BeginObject() {
    BeforeValue();
    out_.push_back('{');
    // Each Begin pushes an entry that the matching End pops, so unpaired calls corrupt the comma
    // state.
    hasItems_.push_back(false);
}

void TJsonWriter::EndObject() {
    out_.push_back('}');
    hasItems_.pop_back();
}

void TJsonWriter::BeginArray() {
    BeforeValue();
    out_.push_back('[');
    hasItems_.push_back(false);
}

void TJsonWriter::EndArray() {
    out_.push_back(']');
    hasItems_.pop_back();
}

void TJsonWriter::Key(std::string_view key) {
    BeforeValue();
    AppendJsonString(out_, key);
    out_.push_back(':');
    // Key goes through BeforeValue itself, so the comma between members comes before the key and
    // not before its value.
    afterKey_ = true;
}

void TJsonWriter::String(std::string_view text) {
    BeforeValue();
    AppendJsonString(out_, text);
}

void TJsonWriter::Int(std::int64_t n) {
    BeforeValue();
    AppendInt(out_, n);
}

void TJsonWriter::Double(double x) {
    BeforeValue();
    if (!std::isfinite(x)) { // JSON has no infinities; none arise from finite name values
        out_.append("null");
        return;
    }
    char digits[32];
    // to_chars with no format gives the shortest text that reads back as the same double.
    const auto result = std::to_chars(digits, digits + sizeof digits, x);
    out_.append(digits, result.ptr);
}

void TJsonWriter::Raw(std::string_view json) {
    // An encoded value counts as one value for comma placement, like any other.
    BeforeValue();
    out_.append(json);
}

} // namespace VelmarinCli
