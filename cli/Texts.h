// The companion's bridge between typed UTF-8 and the core's Windows-1252 text, and the fixed texts
// of a reading (angel panes, essences, apologies) prepared once in the forms the outputs need.
#pragma once

#include "cli/Format.h"
#include "core/UUtil.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace VelmarinCli {

// True when every byte is below 0x80.
bool IsAscii(std::string_view bytes);

// The Windows-1252 text the core reads for a typed name given as valid UTF-8: Unicode NFC, then
// each character with a Windows-1252 code as that byte, every other character dropped (the same
// rule as the window's, UUtil::ToWindows1252). Pure ASCII comes back as the same bytes without a
// copy; otherwise the result is written to scratch and the view points into it.
std::string_view CoreName(std::string_view utf8, std::string& scratch);

// What one pass over a typed name finds: everything the batch needs to know about it before the
// reading, so that no name is read twice.
struct TNameScan {
    bool valid = false;        // the bytes are valid UTF-8
    bool hasTab = false;       // a tab byte occurs
    bool plain = false;        // no byte that JSON or TSV escapes (controls, quote, backslash)
    std::string_view cp1252;   // when valid: CoreName of the name, into the name or scratch
};

// Checks the bytes as UTF-8 (the rule of UUtil::IsValidUtf8) and converts them as CoreName does,
// in one pass. Only a name holding a character at or above U+0300, the first that can take part
// in a composition, goes through the general NFC conversion.
TNameScan ScanName(std::string_view bytes, std::string& scratch);

// The UTF-8 of Windows-1252 text.
std::string Utf8(std::string_view cp1252);

// What a result pane shows as plain UTF-8 text: a fragment's paragraphs joined by "\n" (no
// trailing line break), or the apology line itself.
std::string PanePlainText(const UUtil::TPaneContent& content);

// One fixed text in each form the outputs write, built once so that a batch of a million records
// never converts or escapes the same phrase twice.
struct TTextForms {
    std::string utf8; // plain UTF-8
    std::string json; // a JSON string literal, quotes included
    std::string tsv;  // escaped for one TSV field
};

// The forms of what the pane of angel number n shows (UUtil::AngelContent(n)): the fragment's
// plain text for 1..72, the apology for any other number.
const TTextForms& AngelPaneForms(std::int64_t n);
// The forms of the essence field for essence number n (UUtil::EssenceContent(n)).
const TTextForms& EssenceForms(std::int64_t n);

// The batch's short way through a whole line "prénom<TAB>nom" whose characters are all ASCII or
// Latin-1 from U+00A0 on (every French name): one pass over the line in blocks of 16 or 8 bytes,
// without a branch on what the bytes are. Where the line holds exactly one tab and nothing else,
// it writes to out, in the line's own positions, text that the name arithmetic reads exactly as
// it reads CoreName of each name: each character's Windows-1252 byte, and a space for the lead
// byte of each two-byte character (the arithmetic drops spaces like every non-letter, so nothing
// has to move). For any other line it returns false, and the line takes the general path. The
// bytes after the line must be readable up to the next multiple of 16 (the batch reader's
// padding), and out must have room for line.size() + 16 bytes.
struct TLatinLine {
    std::size_t tab = 0; // where the tab is, in the line and in out
    bool plain = false;  // no byte that JSON or TSV escapes, apart from that tab
};
bool ScanLatinLine(std::string_view line, char* out, TLatinLine& result);
// The same eight bytes at a time in plain integers: what ScanLatinLine runs where the processor
// has no SSE2, here so that the tests check both ways on every machine.
bool ScanLatinLineInWords(std::string_view line, char* out, TLatinLine& result);

// The json and tsv forms of those texts once more, laid out for the batch's writers: all in one
// block, each one padded for WritePadded, so that a record copies its four texts without a call.
struct TRecordTexts {
    TPaddedText json;
    TPaddedText tsv;
};

class TRecordTextTable {
public:
    TRecordTextTable();
    TRecordTextTable(const TRecordTextTable&) = delete; // the views point into its own block
    TRecordTextTable& operator=(const TRecordTextTable&) = delete;

    const TRecordTexts& Angel(std::int64_t n) const { return angels_[Row(n)]; }
    const TRecordTexts& Essence(std::int64_t n) const { return essences_[Row(n)]; }
    // The longest form of all: what a record must leave room for.
    std::size_t Longest() const { return longest_; }

private:
    static std::size_t Row(std::int64_t n)
    {
        return UUtil::IsRow(n) ? static_cast<std::size_t>(n) : 0;
    }

    std::string block_;
    std::array<TRecordTexts, UUtil::kLastRow + 1> angels_;
    std::array<TRecordTexts, UUtil::kLastRow + 1> essences_;
    std::size_t longest_ = 0;
};

// Built on first use.
inline const TRecordTextTable& RecordTexts()
{
    static const TRecordTextTable table;
    return table;
}

} // namespace VelmarinCli
