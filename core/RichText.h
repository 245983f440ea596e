// SPDX-License-Identifier: GPL-3.0-or-later
// A small, forgiving reader for the rich-text (RTF) fragments of the angel table.
//
// It turns a fragment into paragraphs of runs that the window renders and the command line prints.
// It understands groups, \b, \b0, \fsN, \fN, \par, \rquote and \'xx, skips every other control word
// and every {\* ...} destination, and never fails: malformed input yields the text it could read.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace UUtil {

struct TRichRun {
    std::string text; // Windows-1252 (\'xx decoded, \rquote as 0x92)
    bool bold = false;
    int halfPoints = 24; // the format's default size, 12 points
};

struct TRichParagraph {
    std::vector<TRichRun> runs;
    // The character state at the paragraph's end, which sizes an empty line.
    bool bold = false;
    int halfPoints = 24;
};

struct TRichDocument {
    std::vector<TRichParagraph> paragraphs;
};

TRichDocument ReadRichText(std::string_view rtf);

// The document's paragraphs joined by "\n" (no trailing line break), Windows-1252.
std::string PlainText(const TRichDocument& document);

} // namespace UUtil
