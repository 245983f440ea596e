// Escaping for the companion's machine-readable outputs (JSON and TSV) and a small JSON writer
// that keeps keys in the order they are written.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace VelmarinCli {

// Appends text as a JSON string literal, quotes included. The bytes are copied unchanged apart
// from the escapes JSON requires: quote, backslash and the controls below U+0020. The caller
// passes valid UTF-8, so the result is valid JSON text.
void AppendJsonString(std::string& out, std::string_view text);

// Appends text as one TSV field: backslash as \\, tab as \t, line feed as \n, carriage return as
// \r, so that a field never splits a row or a column.
void AppendTsvField(std::string& out, std::string_view text);

// Appends the decimal text of n.
void AppendInt(std::string& out, std::int64_t n);

// Writes one JSON value into a string, inserting commas itself; keys come out in the order they
// are written. It checks nothing: the caller nests Begin/End and Key/value correctly.
class TJsonWriter {
public:
    explicit TJsonWriter(std::string& out) : out_(out) {}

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
