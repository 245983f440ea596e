#include "cli/Format.h"

#include <charconv>
#include <cmath>

namespace VelmarinCli {

void AppendJsonString(std::string& out, std::string_view text)
{
    static constexpr char kHex[] = "0123456789abcdef";
    out.push_back('"');
    std::size_t plainFrom = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c >= 0x20 && c != '"' && c != '\\')
            continue;
        out.append(text.substr(plainFrom, i - plainFrom));
        plainFrom = i + 1;
        switch (c) {
        case '"': out.append("\\\""); break;
        case '\\': out.append("\\\\"); break;
        case '\b': out.append("\\b"); break;
        case '\f': out.append("\\f"); break;
        case '\n': out.append("\\n"); break;
        case '\r': out.append("\\r"); break;
        case '\t': out.append("\\t"); break;
        default:
            out.append("\\u00");
            out.push_back(kHex[c >> 4]);
            out.push_back(kHex[c & 0xF]);
        }
    }
    out.append(text.substr(plainFrom));
    out.push_back('"');
}

void AppendTsvField(std::string& out, std::string_view text)
{
    std::size_t plainFrom = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c != '\\' && c != '\t' && c != '\n' && c != '\r')
            continue;
        out.append(text.substr(plainFrom, i - plainFrom));
        plainFrom = i + 1;
        out.push_back('\\');
        out.push_back(c == '\\' ? '\\' : c == '\t' ? 't' : c == '\n' ? 'n' : 'r');
    }
    out.append(text.substr(plainFrom));
}

void AppendInt(std::string& out, std::int64_t n)
{
    char digits[24];
    const auto result = std::to_chars(digits, digits + sizeof digits, n);
    out.append(digits, result.ptr);
}

void TJsonWriter::BeforeValue()
{
    if (afterKey_) {
        afterKey_ = false;
        return;
    }
    if (!hasItems_.empty()) {
        if (hasItems_.back())
            out_.push_back(',');
        hasItems_.back() = true;
    }
}

void TJsonWriter::BeginObject()
{
    BeforeValue();
    out_.push_back('{');
    hasItems_.push_back(false);
}

void TJsonWriter::EndObject()
{
    out_.push_back('}');
    hasItems_.pop_back();
}

void TJsonWriter::BeginArray()
{
    BeforeValue();
    out_.push_back('[');
    hasItems_.push_back(false);
}

void TJsonWriter::EndArray()
{
    out_.push_back(']');
    hasItems_.pop_back();
}

void TJsonWriter::Key(std::string_view key)
{
    BeforeValue();
    AppendJsonString(out_, key);
    out_.push_back(':');
    afterKey_ = true;
}

void TJsonWriter::String(std::string_view text)
{
    BeforeValue();
    AppendJsonString(out_, text);
}

void TJsonWriter::Int(std::int64_t n)
{
    BeforeValue();
    AppendInt(out_, n);
}

void TJsonWriter::Double(double x)
{
    BeforeValue();
    if (!std::isfinite(x)) { // JSON has no infinities; none arise from finite name values
        out_.append("null");
        return;
    }
    char digits[32];
    const auto result = std::to_chars(digits, digits + sizeof digits, x);
    out_.append(digits, result.ptr);
}

void TJsonWriter::Raw(std::string_view json)
{
    BeforeValue();
    out_.append(json);
}

} // namespace VelmarinCli
