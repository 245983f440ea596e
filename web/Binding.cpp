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
// The object is the companion's --json record, written by the same writer (core/Record.h, whose
// kRecordFields lists the keys; docs/reading.schema.json describes them): the names, the five
// numbers and "textes" with the plain text of each field; then "volets" with the runs the page
// draws. The loader (web/loader.js) fills in the names as given, before composition.
//
// velmarin_detail gives, on request, the companion's --explain "detail" object, and velmarin_mots
// the words of the page's "Détail du calcul": both written by the core's explanation
// (core/Explanation.h), as the companion's are, so that the page and the npm module say what the
// companion says.
#include "core/Cp1252.h"
#include "core/Explanation.h"
#include "core/Format.h"
#include "core/Record.h"
#include "core/RichText.h"
#include "core/UUtil.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace {

using UUtil::TJsonWriter;

// The last sheet written; it lives until the next call, long enough for JavaScript to decode it.
std::string gSheet;

// A Windows-1252 text as a JSON string in UTF-8.
void Text(TJsonWriter& json, std::string_view key, std::string_view cp1252) {
    json.String(key, UUtil::Utf8FromCp1252(cp1252));
}

// What a pane shows as plain text: the fragment's paragraphs joined by line breaks, or the apology.
std::string PaneText(const UUtil::TPaneContent& content) {
    if (content.kind != UUtil::TContentKind::RichText)
        return std::string(content.text);
    return UUtil::PlainText(UUtil::ReadRichText(content.text));
}

// The plain text of a FixedText field, in Windows-1252.
std::string FixedText(const UUtil::TResultSheet& sheet, UUtil::TField field) {
    using UUtil::TField;
    switch (field) {
    case TField::TexteDieu:
        return PaneText(sheet.dieu);
    case TField::TexteGuide:
        return PaneText(sheet.guide);
    case TField::TexteVoix:
        return PaneText(sheet.voix);
    case TField::TexteEssence:
        return std::string(sheet.essence);
    case TField::Ligne:
    case TField::Prenom:
    case TField::Nom:
    case TField::Dieu:
    case TField::Guide:
    case TField::Voix:
    case TField::Velmarin:
    case TField::Essence:
    case TField::Erreur:
    case TField::Autres:
    case TField::Detail:
        break;
    }
    return {};
}

void Bool(TJsonWriter& json, std::string_view key, bool b) {
    json.Key(key);
    json.Raw(b ? "true" : "false");
}

// {"genre":"riche","texte":...,"paragraphes":[{"gras":...,"demiPoints":...,"segments":[...]}]}
// for an angel fragment, {"genre":"ligne","texte":...,"paragraphes":[]} for the apology.
void WritePane(TJsonWriter& json, std::string_view key, const UUtil::TPaneContent& content) {
    json.Key(key);
    json.BeginObject();
    if (content.kind != UUtil::TContentKind::RichText) {
        json.String("genre", "ligne");
        Text(json, "texte", content.text);
        json.Key("paragraphes");
        json.BeginArray();
        json.EndArray();
        json.EndObject();
        return;
    }
    const UUtil::TRichDocument document = UUtil::ReadRichText(content.text);
    json.String("genre", "riche");
    Text(json, "texte", UUtil::PlainText(document));
    json.Key("paragraphes");
    json.BeginArray();
    for (const UUtil::TRichParagraph& paragraph : document.paragraphs) {
        json.BeginObject();
        Bool(json, "gras", paragraph.bold);
        json.Int("demiPoints", paragraph.halfPoints);
        json.Key("segments");
        json.BeginArray();
        for (const UUtil::TRichRun& run : paragraph.runs) {
            json.BeginObject();
            Text(json, "texte", run.text);
            Bool(json, "gras", run.bold);
            json.Int("demiPoints", run.halfPoints);
            json.EndObject();
        }
        json.EndArray();
        json.EndObject();
    }
    json.EndArray();
    json.EndObject();
}

// How the page's names are composed: by the browser, before they come here; a byte that is not
// UTF-8 (TextEncoder writes none such) is dropped by the core without a character.
std::string_view CoreNameOfComposed(std::string_view utf8, std::string& scratch) {
    scratch = UUtil::Cp1252FromUtf8(utf8);
    return scratch;
}

void ForEachComposedCharacter(std::string_view utf8, const std::function<bool(char32_t)>& visit) {
    for (std::size_t i = 0; i < utf8.size();) {
        char32_t cp = 0;
        const std::size_t length = UUtil::DecodeUtf8(utf8, i, cp);
        if (length == 0) {
            ++i;
            continue;
        }
        i += length;
        if (!visit(cp))
            return;
    }
}

const UUtil::TNameComposer kComposer{CoreNameOfComposed, ForEachComposedCharacter};

// A sink that gathers everything into gSheet.
UUtil::TSink SheetSink() {
    gSheet.clear();
    return UUtil::TSink(
        [](std::string_view bytes) {
            gSheet.append(bytes);
            return true;
        },
        UUtil::kExplanationBlock);
}

} // namespace

extern "C" {

#ifdef VELMARIN_MODULE_DETAIL
// The --explain "detail" of two names (UTF-8, as velmarin_lecture takes them), as JSON text in
// UTF-8 of length velmarin_longueur(): the npm module's detail, which the page does without (its
// detail is velmarin_mots), so that the page does not carry its writer.
__attribute__((used, visibility("default"))) const char* velmarin_detail(const char* prenom,
                                                                         std::size_t prenomLength,
                                                                         const char* nom,
                                                                         std::size_t nomLength) {
    const UUtil::TExplanation explanation({prenom, prenomLength}, {nom, nomLength}, kComposer);
    UUtil::TSink sink = SheetSink();
    UUtil::WriteExplanationJson(explanation, kComposer, sink);
    return gSheet.data();
}
#endif

// The words of "Détail du calcul" (core/Explanation.h, WriteExplanationWords) for two names
// composed as velmarin_lecture takes them, titled with the names as typed (shown), as JSON text
// in UTF-8 of length velmarin_longueur(). bound, above 0: at most that many characters and
// letters listed per name, so that a name of millions of characters gives a few kilobytes.
__attribute__((used, visibility("default"))) const char*
velmarin_mots(const char* prenom, std::size_t prenomLength, const char* nom, std::size_t nomLength,
              const char* shownPrenom, std::size_t shownPrenomLength, const char* shownNom,
              std::size_t shownNomLength, std::size_t bound) {
    const UUtil::TExplanation explanation({prenom, prenomLength}, {nom, nomLength}, kComposer);
    UUtil::TSink sink = SheetSink();
    UUtil::WriteExplanationWords(explanation, kComposer, {shownPrenom, shownPrenomLength},
                                 {shownNom, shownNomLength}, bound, sink);
    return gSheet.data();
}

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
    // The companion's record, laid out by its field list, its names left empty: the loader puts
    // them as given, and a name of megabytes need not go through JSON twice. The texts are made
    // here from the sheet rather than taken from the batch's tables of every text in every
    // form, which would add 6 KB to the page.
    gSheet.clear();
    UUtil::AppendJsonRecord(gSheet, {.ligne = false, .reading = true},
                            [&sheet](TJsonWriter& json, const UUtil::TFieldName& name) {
                                switch (name.value) {
                                case UUtil::TValue::Number:
                                    json.Int(UUtil::NumberOf(sheet.numbers, name.field));
                                    break;
                                case UUtil::TValue::FixedText:
                                    json.String(
                                        UUtil::Utf8FromCp1252(FixedText(sheet, name.field)));
                                    break;
                                case UUtil::TValue::Name: // the loader puts them
                                    json.String("");
                                    break;
                                case UUtil::TValue::LineNumber: // not in this record's shape
                                case UUtil::TValue::Message:
                                case UUtil::TValue::OtherCells:
                                case UUtil::TValue::Explanation:
                                    break;
                                }
                            });
    // Then the panes' runs, inside the record's object.
    gSheet.pop_back();
    gSheet.push_back(',');
    TJsonWriter json(gSheet);
    json.Key("volets");
    json.BeginObject();
    WritePane(json, "dieu", sheet.dieu);
    WritePane(json, "guide", sheet.guide);
    WritePane(json, "voix", sheet.voix);
    json.EndObject();
    gSheet.push_back('}');
    return gSheet.data();
}

__attribute__((used, visibility("default"))) std::size_t velmarin_longueur() {
    return gSheet.size();
}

} // extern "C"
