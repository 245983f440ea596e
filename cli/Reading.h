// SPDX-License-Identifier: GPL-3.0-or-later
// One reading of two typed names and the companion's record of it: the fields every output
// writes, in one ordered list, and the writers that follow it as text under the window's labels,
// as a JSON object and as a TSV row.
#pragma once

#include "cli/RecordTexts.h"
#include "core/UUtil.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace VelmarinCli {

// Room for the Windows-1252 forms of non-ASCII names, reused from one record to the next.
struct TReadingScratch {
    std::string prenom;
    std::string nom;
};

struct TReading {
    std::string_view prenom; // the names as given (valid UTF-8)
    std::string_view nom;
    UUtil::TResultSheet sheet;
};

// Both names must be valid UTF-8. The views of the result point into the arguments.
TReading ComputeReading(std::string_view prenomUtf8, std::string_view nomUtf8,
                        TReadingScratch& scratch);

// The fields of the companion's record. A new field is one row of kRecordFields below, with its
// value given where the writers (Reading.cpp, FastPath.cpp) switch on TValue.
enum class TField {
    Ligne,
    Prenom,
    Nom,
    Dieu,
    Guide,
    Voix,
    Velmarin,
    Essence,
    TexteDieu,
    TexteGuide,
    TexteVoix,
    TexteEssence,
    Erreur,
    Detail
};

// What a field's value is: the line number, a name as typed, one of the reading's numbers, one of
// its fixed texts (RecordTexts.h), the error's message, or the explanation.
enum class TValue { LineNumber, Name, Number, FixedText, Message, Explanation };

// One field of the record: what its value is, its TSV column, its JSON key, and the JSON object
// inside the record that holds that key (empty: the record itself).
struct TFieldName {
    TField field;
    TValue value;
    std::string_view column;
    std::string_view key;
    std::string_view object;
};

// The record's fields in the order every writer follows. A JSON object holds the fields the record
// has: a reading all but "erreur" (and "ligne" only in a batch, "detail" only with the
// explanation), an error only "ligne" and "erreur". A TSV row has every column, empty where the
// record has no value, "detail" only with the explanation.
inline constexpr TFieldName kRecordFields[] = {
    {TField::Ligne, TValue::LineNumber, "ligne", "ligne", ""},
    {TField::Prenom, TValue::Name, "prenom", "prenom", ""},
    {TField::Nom, TValue::Name, "nom", "nom", ""},
    {TField::Dieu, TValue::Number, "dieu", "dieu", ""},
    {TField::Guide, TValue::Number, "guide", "guide", ""},
    {TField::Voix, TValue::Number, "voix", "voix", ""},
    {TField::Velmarin, TValue::Number, "velmarin", "velmarin", ""},
    {TField::Essence, TValue::Number, "essence", "essence", ""},
    {TField::TexteDieu, TValue::FixedText, "texte_dieu", "dieu", "textes"},
    {TField::TexteGuide, TValue::FixedText, "texte_guide", "guide", "textes"},
    {TField::TexteVoix, TValue::FixedText, "texte_voix", "voix", "textes"},
    {TField::TexteEssence, TValue::FixedText, "texte_essence", "essence", "textes"},
    {TField::Erreur, TValue::Message, "erreur", "erreur", ""},
    // Always last: the explanation is written after the rest of the record, as it is worked out.
    {TField::Detail, TValue::Explanation, "detail", "detail", ""},
};

// Which fields of kRecordFields a record has.
struct TRecordShape {
    bool ligne = false;         // a line number: a batch's record
    bool reading = true;        // a reading's fields, else an error's message
    bool detailFollows = false; // a reading left open for its explanation
    bool detailColumn = false;  // TSV: the row has the "detail" column (the batch explains)
};

// The syntax of a record: for each field it has, in order, the JSON key (inside its object) or
// the TSV column, with value() called to write the field's value, then the record's end (a TSV
// row's line break included, no line break after JSON). A record whose explanation follows stops
// after the key or tab that opens it. The writers below and the batch's fast path both lay their
// records out through these.
class TJsonWriter;
using TJsonValueFn = std::function<void(TJsonWriter& json, const TFieldName& field)>;
using TTsvValueFn = std::function<void(std::string& out, const TFieldName& field)>;
void AppendJsonRecord(std::string& out, const TRecordShape& shape, const TJsonValueFn& value);
void AppendTsvRecord(std::string& out, const TRecordShape& shape, const TTsvValueFn& value);

// The value of a Name, Number or FixedText field of a reading.
constexpr std::string_view NameOf(std::string_view prenom, std::string_view nom, TField field) {
    return field == TField::Prenom ? prenom : nom;
}

constexpr std::int64_t NumberOf(const UUtil::TReadingNumbers& numbers, TField field) {
    switch (field) {
    case TField::Dieu:
        return numbers.dieu;
    case TField::Guide:
        return numbers.guide;
    case TField::Voix:
        return numbers.voix;
    case TField::Velmarin:
        return numbers.sum;
    default:
        return numbers.essence;
    }
}

inline const TTextForms& FixedTextOf(const UUtil::TReadingNumbers& numbers, TField field) {
    switch (field) {
    case TField::TexteDieu:
        return AngelPaneForms(numbers.dieu);
    case TField::TexteGuide:
        return AngelPaneForms(numbers.guide);
    case TField::TexteVoix:
        return AngelPaneForms(numbers.voix);
    default:
        return EssenceForms(numbers.essence);
    }
}

// The fields the text form shows, each under its label, in the window's order: the three angel
// panes, the sum, the essence.
struct TTextField {
    TField field;
    std::string_view label;
};

inline constexpr TTextField kTextFields[] = {
    {TField::TexteDieu, "Dieu Intérieur"},         {TField::TexteGuide, "Guide Intérieur"},
    {TField::TexteVoix, "Voix Intérieure"},        {TField::Velmarin, "Velmarin"},
    {TField::TexteEssence, "Essence du Velmarin"},
};

// The reading field by field: each label on its own line, the field's lines below it indented by
// two spaces, an empty line between fields. With ansiBold, the bold runs of the angel fragments
// (the angel's name) are wrapped in ESC[1m ... ESC[0m.
std::string RenderReadingText(const TReading& reading, bool ansiBold);

// The record of a reading as one JSON object, without a line break, for example
//   {"ligne":N,"prenom":...,"nom":...,"dieu":...,"guide":...,"voix":...,"velmarin":...,
//    "essence":...,"textes":{"dieu":...,"guide":...,"voix":...,"essence":...}}
// "ligne" only when ligne > 0. With detailFollows the object is left open after ',"detail":', for
// the caller to write the explanation and the closing brace.
void AppendJsonReading(std::string& out, const TReading& reading, std::int64_t ligne,
                       bool detailFollows = false);
// {"ligne":N,"erreur":...}, without a line break.
void AppendJsonError(std::string& out, std::int64_t ligne, std::string_view message);

// The header row, and a record as one row, each ending with a line break. With detailFollows
// the reading's row is left open after the tab that opens the "detail" column, for the caller to
// write the explanation (escaped as a field) and the line break; withDetail gives an error's row
// that column, empty.
void AppendTsvHeader(std::string& out, bool withDetail);
void AppendTsvReading(std::string& out, const TReading& reading, std::int64_t ligne,
                      bool detailFollows = false);
void AppendTsvError(std::string& out, std::int64_t ligne, std::string_view message,
                    bool withDetail);

} // namespace VelmarinCli
