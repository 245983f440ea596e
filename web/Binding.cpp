// SPDX-License-Identifier: GPL-3.0-or-later
// The WebAssembly binding of the web edition: two names in UTF-8 in, the core's result sheet out as
// JSON.
//
// JavaScript composes the names (String.prototype.normalize("NFC")) and writes them as UTF-8
// (TextEncoder, which turns a lone surrogate into U+FFFD); everything else is the core's own code:
// the Windows-1252 table drops every character without a code, ComputeResultSheet computes the
// reading and ReadRichText splits each angel fragment into runs. The sheet goes back as one JSON
// text in UTF-8, so that JavaScript needs no table of its own to read it.
//
// The object has the keys and meanings of velmarin-cli --json (docs/reading.schema.json describes
// both): the five numbers, "textes" with the plain text of each field, and "volets" with the runs
// the page draws. The loader (web/loader.js) puts the names as given in front.
#include "core/Cp1252.h"
#include "core/RichText.h"
#include "core/UUtil.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace {

// The last sheet written; it lives until the next call, long enough for JavaScript to decode it.
std::string gSheet;

void AppendNumber(std::string& out, long long n) {
    out += std::to_string(n);
}

// A Windows-1252 text as a JSON string in UTF-8.
void AppendText(std::string& out, std::string_view cp1252) {
    static constexpr char kHex[] = "0123456789abcdef";
    out.push_back('"');
    for (const char c : UUtil::Utf8FromCp1252(cp1252)) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out.push_back('\\');
            out.push_back(c);
        } else if (u < 0x20) {
            out += "\\u00";
            out.push_back(kHex[u >> 4]);
            out.push_back(kHex[u & 0xF]);
        } else {
            out.push_back(c);
        }
    }
    out.push_back('"');
}

void AppendBool(std::string& out, bool b) {
    out += b ? "true" : "false";
}

// What a pane shows as plain text: the fragment's paragraphs joined by line breaks, or the apology.
std::string PaneText(const UUtil::TPaneContent& content) {
    if (content.kind != UUtil::TContentKind::RichText)
        return std::string(content.text);
    return UUtil::PlainText(UUtil::ReadRichText(content.text));
}

// {"genre":"riche","texte":...,"paragraphes":[{"gras":...,"demiPoints":...,"segments":[...]}]}
// for an angel fragment, {"genre":"ligne","texte":...,"paragraphes":[]} for the apology.
void AppendPane(std::string& out, const UUtil::TPaneContent& content) {
    if (content.kind != UUtil::TContentKind::RichText) {
        out += R"({"genre":"ligne","texte":)";
        AppendText(out, content.text);
        out += R"(,"paragraphes":[]})";
        return;
    }
    const UUtil::TRichDocument document = UUtil::ReadRichText(content.text);
    out += R"({"genre":"riche","texte":)";
    AppendText(out, UUtil::PlainText(document));
    out += R"(,"paragraphes":[)";
    bool firstParagraph = true;
    for (const UUtil::TRichParagraph& paragraph : document.paragraphs) {
        if (!firstParagraph)
            out.push_back(',');
        firstParagraph = false;
        out += R"({"gras":)";
        AppendBool(out, paragraph.bold);
        out += R"(,"demiPoints":)";
        AppendNumber(out, paragraph.halfPoints);
        out += R"(,"segments":[)";
        bool firstRun = true;
        for (const UUtil::TRichRun& run : paragraph.runs) {
            if (!firstRun)
                out.push_back(',');
            firstRun = false;
            out += R"({"texte":)";
            AppendText(out, run.text);
            out += R"(,"gras":)";
            AppendBool(out, run.bold);
            out += R"(,"demiPoints":)";
            AppendNumber(out, run.halfPoints);
            out.push_back('}');
        }
        out += "]}";
    }
    out += "]}";
}

} // namespace

extern "C" {

// Reads the two names (UTF-8, as TextEncoder writes them) and returns the sheet as JSON text in
// UTF-8; its length is velmarin_longueur(). Never fails: invalid UTF-8 is dropped like any
// character without a Windows-1252 code.
__attribute__((used, visibility("default"))) const char* velmarin_lecture(const char* prenom,
                                                                          std::size_t prenomLength,
                                                                          const char* nom,
                                                                          std::size_t nomLength) {
    const std::string first = UUtil::Cp1252FromUtf8({prenom, prenomLength});
    const std::string last = UUtil::Cp1252FromUtf8({nom, nomLength});
    const UUtil::TResultSheet sheet = UUtil::ComputeResultSheet(first, last);

    std::string& out = gSheet;
    out.clear();
    out += R"({"dieu":)";
    AppendNumber(out, sheet.numbers.dieu);
    out += R"(,"guide":)";
    AppendNumber(out, sheet.numbers.guide);
    out += R"(,"voix":)";
    AppendNumber(out, sheet.numbers.voix);
    out += R"(,"velmarin":)";
    AppendNumber(out, sheet.numbers.sum);
    out += R"(,"essence":)";
    AppendNumber(out, sheet.numbers.essence);
    out += R"(,"textes":{"dieu":)";
    AppendText(out, PaneText(sheet.dieu));
    out += R"(,"guide":)";
    AppendText(out, PaneText(sheet.guide));
    out += R"(,"voix":)";
    AppendText(out, PaneText(sheet.voix));
    out += R"(,"essence":)";
    AppendText(out, sheet.essence);
    out += R"(},"volets":{"dieu":)";
    AppendPane(out, sheet.dieu);
    out += R"(,"guide":)";
    AppendPane(out, sheet.guide);
    out += R"(,"voix":)";
    AppendPane(out, sheet.voix);
    out.push_back('}');
    out.push_back('}');
    return out.data();
}

__attribute__((used, visibility("default"))) std::size_t velmarin_longueur() {
    return gSheet.size();
}

} // extern "C"
