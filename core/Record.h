// SPDX-License-Identifier: GPL-3.0-or-later
// The record of a reading: the fields every output writes, in one ordered list, and the writers
// that follow it as a JSON object, a TSV row and a CSV row for spreadsheets.
#pragma once

#include "core/Format.h"
#include "core/RecordTexts.h"
#include "core/UUtil.h"

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace UUtil {

// One reading with the names it was made from.
struct TReading {
    std::string_view prenom; // the names as given (valid UTF-8)
    std::string_view nom;
    TReadingNumbers numbers;
    // The other cells of the row the names came from (valid UTF-8), in their order: written as
    // "autres" in JSON and in their own columns in CSV.
    std::span<const std::string_view> otherCells;
};

// The fields of the record. A new field is one row of kRecordFields below, with its value given
// where the writers (Record.cpp, and cli/FastPath.cpp for a batch's plain lines) switch on TValue.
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
    Autres,
    Detail
};

// What a field's value is: the line number, a name as typed, one of the reading's numbers, one of
// its fixed texts (RecordTexts.h), the error's message, the row's other cells, or the
// explanation.
enum class TValue { LineNumber, Name, Number, FixedText, Message, OtherCells, Explanation };

// One field of the record: what its value is, its TSV column (empty: none), its JSON key, the
// JSON object inside the record that holds that key (empty: the record itself), and its CSV
// column's title (empty: none; the CSV row carries the row's own cells in front, names
// included).
//
// CSV is the output people open in a spreadsheet: its titles are the window's, and it leaves
// out the numbers of the angels and of the essence, which are only their rows in the program's
// tables: the name and phrase beside them say all they say, and a spreadsheet sorts and filters
// on those. The Velmarin is a number in the window too, and keeps its column. "Ligne" there is
// the row as the spreadsheet numbers it; JSON and TSV keep the file's line for programs.
struct TFieldName {
    TField field;
    TValue value;
    std::string_view column;
    std::string_view key;
    std::string_view object;
    std::string_view csvTitle;
};

// The record's fields in the order every writer follows. A JSON object holds the fields the record
// has: a reading all but "erreur" ("ligne" only in a batch, "autres" only where the row has other
// cells, "detail" only with the explanation), an error only "ligne" and "erreur". A TSV row has
// every column, empty where the record has no value, "detail" only with the explanation, then a
// reading's other cells. A CSV row has the row's own cells, then every column with a title.
inline constexpr TFieldName kRecordFields[] = {
    {TField::Ligne, TValue::LineNumber, "ligne", "ligne", "", "Ligne"},
    {TField::Prenom, TValue::Name, "prenom", "prenom", "", ""},
    {TField::Nom, TValue::Name, "nom", "nom", "", ""},
    {TField::Dieu, TValue::Number, "dieu", "dieu", "", ""},
    {TField::Guide, TValue::Number, "guide", "guide", "", ""},
    {TField::Voix, TValue::Number, "voix", "voix", "", ""},
    {TField::Velmarin, TValue::Number, "velmarin", "velmarin", "", "Velmarin"},
    {TField::Essence, TValue::Number, "essence", "essence", "", ""},
    {TField::TexteDieu, TValue::FixedText, "texte_dieu", "dieu", "textes", "Dieu Intérieur"},
    {TField::TexteGuide, TValue::FixedText, "texte_guide", "guide", "textes", "Guide Intérieur"},
    {TField::TexteVoix, TValue::FixedText, "texte_voix", "voix", "textes", "Voix Intérieure"},
    {TField::TexteEssence, TValue::FixedText, "texte_essence", "essence", "textes",
     "Essence du Velmarin"},
    {TField::Erreur, TValue::Message, "erreur", "erreur", "", "Erreur"},
    // In CSV, the cells of a row beyond the header's width, in one cell (separated as the
    // output is): under a title, where a spreadsheet or a CSV reader expects every column.
    {TField::Autres, TValue::OtherCells, "", "autres", "", "Autres"},
    // Always last: the explanation is written after the rest of the record, as it is worked out.
    {TField::Detail, TValue::Explanation, "detail", "detail", "", "Détail"},
};

// How many fields of the list have a value of that kind: the sizes that depend on the record's
// shape (the batch's fast path reserves room by them) follow the list.
constexpr std::size_t CountFields(TValue value) {
    std::size_t count = 0;
    for (const TFieldName& name : kRecordFields)
        count += name.value == value ? 1 : 0;
    return count;
}

// Which fields of kRecordFields a record has.
struct TRecordShape {
    bool ligne = false;         // a line number: a batch's record
    bool reading = true;        // a reading's fields, else an error's message
    bool otherCells = false;    // JSON: the row has other cells ("autres")
    bool detailFollows = false; // a reading left open for its explanation
    bool detailColumn = false;  // TSV, CSV: the row has the "detail" column (the batch explains)
};

// The syntax of a record: for each field it has, in order, the JSON key (inside its object) or
// the TSV column, with value() called to write the field's value, then the record's end (a TSV
// row's line break included, no line break after JSON). A record whose explanation follows stops
// after the key or tab that opens it. The writers below and the batch's fast path both lay their
// records out through these.
class TJsonWriter;
using TJsonValueFn = std::function<void(TJsonWriter& json, const TFieldName& field)>;
using TTsvValueFn = std::function<void(std::string& out, const TFieldName& field)>;
void AppendJsonRecord(std::string& out, const TRecordShape& shape, const TJsonValueFn& value,
                      const TSpillFn& spill = {});
void AppendTsvRecord(std::string& out, const TRecordShape& shape, const TTsvValueFn& value);

// The value of a Name, Number or FixedText field of a reading. Each switch names every field, so
// that a new one does not build until it says where its value comes from (-Werror=switch); a
// field of another kind is never asked for, and gets an empty value.
constexpr std::string_view NameOf(std::string_view prenom, std::string_view nom, TField field) {
    switch (field) {
    case TField::Prenom:
        return prenom;
    case TField::Nom:
        return nom;
    case TField::Ligne:
    case TField::Dieu:
    case TField::Guide:
    case TField::Voix:
    case TField::Velmarin:
    case TField::Essence:
    case TField::TexteDieu:
    case TField::TexteGuide:
    case TField::TexteVoix:
    case TField::TexteEssence:
    case TField::Erreur:
    case TField::Autres:
    case TField::Detail:
        break;
    }
    return {};
}

constexpr std::int64_t NumberOf(const TReadingNumbers& numbers, TField field) {
    switch (field) {
    case TField::Dieu:
        return numbers.dieu;
    case TField::Guide:
        return numbers.guide;
    case TField::Voix:
        return numbers.voix;
    case TField::Velmarin:
        return numbers.sum;
    case TField::Essence:
        return numbers.essence;
    case TField::Ligne:
    case TField::Prenom:
    case TField::Nom:
    case TField::TexteDieu:
    case TField::TexteGuide:
    case TField::TexteVoix:
    case TField::TexteEssence:
    case TField::Erreur:
    case TField::Autres:
    case TField::Detail:
        break;
    }
    return 0;
}

// Where the text of a FixedText field comes from: the table, and the reading's number that picks
// its row (TextRow). Another field has none.
struct TTextChoice {
    bool fixedText = false;
    TTextTable table = TTextTable::Angels;
    std::int64_t number = 0;
};

constexpr TTextChoice TextChoiceOf(const TReadingNumbers& numbers, TField field) {
    switch (field) {
    case TField::TexteDieu:
        return {true, TTextTable::Angels, numbers.dieu};
    case TField::TexteGuide:
        return {true, TTextTable::Angels, numbers.guide};
    case TField::TexteVoix:
        return {true, TTextTable::Angels, numbers.voix};
    case TField::TexteEssence:
        return {true, TTextTable::Essences, numbers.essence};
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

inline constexpr TTextForms kNoTextForms{};

inline const TTextForms& FixedTextOf(const TReadingNumbers& numbers, TField field) {
    const TTextChoice choice = TextChoiceOf(numbers, field);
    return choice.fixedText ? TextForms(choice.table, TextRow(choice.number)) : kNoTextForms;
}

// The record of a reading as one JSON object, without a line break, for example
//   {"ligne":N,"prenom":...,"nom":...,"dieu":...,"guide":...,"voix":...,"velmarin":...,
//    "essence":...,"textes":{"dieu":...,"guide":...,"voix":...,"essence":...}}
// "ligne" only when ligne > 0. With detailFollows the object is left open after ',"detail":', for
// the caller to write the explanation and the closing brace.
// The names and other cells are escaped through spill (core/Format.h), here and in the TSV and
// CSV writers below.
void AppendJsonReading(std::string& out, const TReading& reading, std::int64_t ligne,
                       bool detailFollows = false, const TSpillFn& spill = {});
// {"ligne":N,"erreur":...}, without a line break.
void AppendJsonError(std::string& out, std::int64_t ligne, std::string_view message);

// The header row, and a record as one row, each ending with a line break. With detailFollows
// the reading's row is left open after the tab that opens the "detail" column, for the caller to
// write the explanation (escaped as a field) and the line break; withDetail gives an error's row
// that column, empty.
void AppendTsvHeader(std::string& out, bool withDetail);
void AppendTsvReading(std::string& out, const TReading& reading, std::int64_t ligne,
                      bool detailFollows = false, const TSpillFn& spill = {});
void AppendTsvError(std::string& out, std::int64_t ligne, std::string_view message,
                    bool withDetail);

// CSV for spreadsheets (RFC 4180, rows ending in CRLF): each row's own cells first, then the
// record's columns but the names. ownCells is how many columns the own cells take (the header's,
// or the first row's); a row with fewer is padded with empty cells, and a row with more keeps its
// surplus in the "autres" column, so that nothing is lost. Cells are written by
// AppendCsvCell. The file itself starts with kUtf8ByteOrderMark, for spreadsheets to read UTF-8.
struct TCsvLayout {
    char separator = ';';
    std::size_t ownCells = 2;
    bool detail = false; // the "detail" column (the batch explains)
};
// quoted: per own cell, whether it came quoted; such a cell is written quoted again, so that a
// spreadsheet keeps it as text ("0612345678" stays ten digits). Empty: none did.
// titles: the header's own titles (or those to write in their place).
void AppendCsvHeader(std::string& out, const TCsvLayout& layout,
                     std::span<const std::string_view> titles);
// cells: the row's own cells, the names among them. With detailFollows the row is left open after
// the separator of the "detail" column, for the caller to write one CSV cell and the line end.
// ligne: the row as the spreadsheet numbers it.
void AppendCsvReading(std::string& out, const TCsvLayout& layout, const TReading& reading,
                      std::span<const std::string_view> cells, std::int64_t ligne,
                      bool detailFollows = false, const TSpillFn& spill = {},
                      const std::vector<bool>& quoted = {});
void AppendCsvError(std::string& out, const TCsvLayout& layout,
                    std::span<const std::string_view> cells, std::int64_t ligne,
                    std::string_view message, const TSpillFn& spill = {},
                    const std::vector<bool>& quoted = {});
// A blank row of the input, kept in its place as a row of empty cells, as wide as the others.
void AppendCsvBlank(std::string& out, const TCsvLayout& layout);
// A row above the header (a title, a note), carried as it is: its own cells alone.
void AppendCsvCarried(std::string& out, const TCsvLayout& layout,
                      std::span<const std::string_view> cells, const std::vector<bool>& quoted,
                      const TSpillFn& spill = {});

inline constexpr std::string_view kUtf8ByteOrderMark = "\xEF\xBB\xBF";
inline constexpr std::string_view kCsvLineEnd = "\r\n";

} // namespace UUtil
