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
// velmarin_detail gives, on request, the companion's --explain "detail" object: the same core
// steps (UUtil::CharacterStep, NameSums, PairSteps, EssenceSteps) in the same shape, so that the
// page's "Détail du calcul" and the npm module say what the companion says.
#include "core/CharacterSteps.h"
#include "core/Cp1252.h"
#include "core/Format.h"
#include "core/Record.h"
#include "core/RichText.h"
#include "core/UUtil.h"

#include <cstddef>
#include <cstdint>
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

// The detail of one name. With a bound (the page's form), at most `bound` characters and letters
// of each kind are listed, and the counts of each say how many there are in all.
void WriteNameDetail(TJsonWriter& json, std::string_view key, std::string_view utf8,
                     std::string_view cp1252, const UUtil::TNameSums& sums, std::size_t bound) {
    const auto shown = [bound](std::string_view text) {
        return bound == 0 ? text : text.substr(0, bound);
    };
    json.Key(key);
    json.BeginObject();
    json.Key("caracteres");
    json.BeginArray();
    std::string text;
    std::int64_t characters = 0;
    for (std::size_t i = 0; i < utf8.size();) {
        char32_t cp = 0;
        const std::size_t length = UUtil::DecodeUtf8(utf8, i, cp);
        if (length == 0) { // not UTF-8: dropped by the core without a character (TextEncoder
            ++i;           // writes none such)
            continue;
        }
        i += length;
        if (bound != 0 && static_cast<std::size_t>(characters) >= bound) {
            // Past the bound only counted: a byte that does not continue a sequence starts one.
            for (; i < utf8.size(); ++i)
                characters += (static_cast<unsigned char>(utf8[i]) & 0xC0) != 0x80;
            ++characters;
            break;
        }
        ++characters;
        const UUtil::TCharacterStep step = UUtil::CharacterStep(cp);
        json.BeginObject();
        text.clear();
        UUtil::AppendUtf8(text, cp);
        json.String("caractere", text);
        text.clear();
        UUtil::AppendCodePointName(text, cp);
        json.String("unicode", text);
        json.String("statut", UUtil::CharacterFateWord(step.fate));
        if (UUtil::IsCountedFate(step.fate)) {
            json.String("lettre", std::string_view(&step.letter, 1));
            json.Int("valeur", step.value);
        } else {
            json.String("raison", UUtil::CharacterDropReason(step.fate));
        }
        json.EndObject();
    }
    json.EndArray();
    const std::string letters = UUtil::NormalizeName(cp1252);
    const std::string vowels = UUtil::SelectLetters(letters, true);
    const std::string consonants = UUtil::SelectLetters(letters, false);
    json.String("normalise", shown(letters));
    json.Int("valeur", sums.all);
    json.String("voyelles", shown(vowels));
    json.Int("valeurVoyelles", sums.vowels);
    json.String("consonnes", shown(consonants));
    json.Int("valeurConsonnes", sums.consonants);
    if (bound != 0) {
        // The value of each letter listed, for the sums written out ("5 + 1 = 6").
        const auto values = [&json, &shown](std::string_view key, std::string_view text) {
            json.Key(key);
            json.BeginArray();
            for (const char letter : shown(text))
                json.Int(UUtil::NameValue(std::string_view(&letter, 1)));
            json.EndArray();
        };
        values("termes", letters);
        values("termesVoyelles", vowels);
        values("termesConsonnes", consonants);
        json.Int("nombreCaracteres", characters);
        json.Int("nombreLettres", static_cast<std::int64_t>(letters.size()));
        json.Int("nombreVoyelles", static_cast<std::int64_t>(vowels.size()));
        json.Int("nombreConsonnes", static_cast<std::int64_t>(consonants.size()));
    }
    json.EndObject();
}

void WritePairDetail(TJsonWriter& json, std::string_view key, const UUtil::TPairSteps& steps,
                     bool bounded) {
    json.Key(key);
    json.BeginObject();
    json.Int("x", steps.x);
    json.Int("y", steps.y);
    json.Key("hypotenuse");
    json.Double(steps.hypotenuse);
    json.Int("arrondi", static_cast<std::int64_t>(steps.rounded));
    json.Int("difference", steps.difference);
    json.Int("reduit", steps.reduced);
    if (bounded) // whether the length was whole, which the page says with "=" rather than "≈"
        Bool(json, "exacte", steps.whole);
    json.EndObject();
}

} // namespace

extern "C" {

// The --explain "detail" of two names (UTF-8, as velmarin_lecture takes them), as JSON text in
// UTF-8 of length velmarin_longueur(). bound 0 gives it whole; above 0, the page's form: at most
// that many characters and letters listed per name, with their counts, so that a name of
// millions of characters gives a detail of a few kilobytes.
__attribute__((used, visibility("default"))) const char*
velmarin_detail(const char* prenom, std::size_t prenomLength, const char* nom,
                std::size_t nomLength, std::size_t bound) {
    const std::string_view firstUtf8(prenom, prenomLength);
    const std::string_view lastUtf8(nom, nomLength);
    const std::string first = UUtil::Cp1252FromUtf8(firstUtf8);
    const std::string last = UUtil::Cp1252FromUtf8(lastUtf8);
    const UUtil::TNameSums firstSums = UUtil::NameSums(first);
    const UUtil::TNameSums lastSums = UUtil::NameSums(last);
    const UUtil::TEssenceSteps essence = UUtil::EssenceSteps(firstSums, lastSums);
    gSheet.clear();
    TJsonWriter json(gSheet);
    json.BeginObject();
    WriteNameDetail(json, "prenom", firstUtf8, first, firstSums, bound);
    WriteNameDetail(json, "nom", lastUtf8, last, lastSums, bound);
    WritePairDetail(json, "dieu", UUtil::PairSteps(firstSums.all, lastSums.all), bound != 0);
    WritePairDetail(json, "guide", UUtil::PairSteps(firstSums.vowels, lastSums.vowels), bound != 0);
    WritePairDetail(json, "voix", UUtil::PairSteps(firstSums.consonants, lastSums.consonants),
                    bound != 0);
    json.Key("essence");
    json.BeginObject();
    json.Int("valeurPrenom", essence.prenom);
    json.Int("valeurNom", essence.nom);
    json.Int("dieu", essence.numbers.dieu);
    json.Int("guide", essence.numbers.guide);
    json.Int("voix", essence.numbers.voix);
    json.Int("somme", essence.difference);
    json.Int("reduit", essence.numbers.essence);
    json.EndObject();
    json.EndObject();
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
