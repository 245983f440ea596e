// The companion's bridge between typed UTF-8 and the core's Windows-1252 text, and the fixed texts
// of a reading (angel panes, essences, apologies) prepared once in the forms the outputs need.
#pragma once

#include "core/UUtil.h"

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

} // namespace VelmarinCli
