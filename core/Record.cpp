// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/Record.h"

#include "core/Format.h"

namespace UUtil {

namespace {

// Whether a field belongs in a record of this shape. Names, numbers and fixed texts appear only in
// readings, the message only in error records, other cells only when the reading has some, and the
// explanation only when its detail follows. The final return covers a value outside the enum.
bool Has(const TRecordShape& shape, const TFieldName& name) {
    switch (name.value) {
    case TValue::LineNumber:
        return shape.ligne;
    case TValue::Message:
        return !shape.reading;
    case TValue::OtherCells:
        return shape.reading && shape.otherCells;
    case TValue::Explanation:
        return shape.reading && shape.detailFollows;
    case TValue::Name:
    case TValue::Number:
    case TValue::FixedText:
        return shape.reading;
    }
    return false;
}

} // namespace

// Walks kRecordFields in order and opens a nested object whenever a field's object differs from
// the one open, closing the previous one first. Fields of one inner object must therefore follow
// each other in the table, or that object's key would be written a second time.
void AppendJsonRecord(std::string& out, const TRecordShape& shape, const TJsonValueFn& value,
                      const TSpillFn& spill) {
    TJsonWriter json(out, spill);
    json.BeginObject();
    std::string_view object; // the inner object open, if any
    for (const TFieldName& name : kRecordFields) {
        if (!Has(shape, name))
            continue;
        if (name.object != object) {
            if (!object.empty())
                json.EndObject();
            if (!name.object.empty()) {
                json.Key(name.object);
                json.BeginObject();
            }
            object = name.object;
        }
        json.Key(name.key);
        // Leaves the record open after the "detail" key, with its objects unclosed and any later
        // fields unwritten, so the caller can write the explanation as this key's value.
        if (name.value == TValue::Explanation)
            return;
        value(json, name);
    }
    // Closes the inner object still open, then the record itself.
    if (!object.empty())
        json.EndObject();
    json.EndObject();
}

// Every field with a TSV column gets a cell, left empty where the shape lacks that field, so
// readings and error rows keep the header's columns. Fields without a column, such as other cells,
// are skipped.
void AppendTsvRecord(std::string& out, const TRecordShape& shape, const TTsvValueFn& value) {
    bool first = true;
    for (const TFieldName& name : kRecordFields) {
        // A break, not a continue, so nothing after the explanation is written, which is the same
        // rule AppendTsvHeader follows.
        if (name.value == TValue::Explanation && !shape.detailColumn)
            break;
        if (name.column.empty())
            continue;
        if (!first)
            out.push_back('\t');
        first = false;
        // The tab is already written, so an absent field leaves an empty cell. In an error row,
        // for example, the name and number columns stay empty between tabs.
        if (!Has(shape, name))
            continue;
        // No line end: the caller writes the detail and then ends the line.
        if (name.value == TValue::Explanation)
            return;
        value(out, name);
    }
    out.push_back('\n');
}

void AppendJsonReading(std::string& out, const TReading& reading, std::int64_t ligne,
                       bool detailFollows, const TSpillFn& spill) {
    // A line number of 0 or below leaves "ligne" out of the JSON record, whereas TSV always writes
    // it.
    const TRecordShape shape{.ligne = ligne > 0,
                             .reading = true,
                             .otherCells = !reading.otherCells.empty(),
                             .detailFollows = detailFollows};
    AppendJsonRecord(
        out, shape,
        [&](TJsonWriter& json, const TFieldName& name) {
            switch (name.value) {
            case TValue::LineNumber:
                json.Int(ligne);
                break;
            case TValue::Name:
                json.String(NameOf(reading.prenom, reading.nom, name.field));
                break;
            case TValue::Number:
                json.Int(NumberOf(reading.numbers, name.field));
                break;
            case TValue::FixedText:
                json.Raw(FixedTextOf(reading.numbers, name.field).json);
                break;
            case TValue::OtherCells:
                json.BeginArray();
                for (const std::string_view cell : reading.otherCells)
                    json.String(cell);
                json.EndArray();
                break;
            case TValue::Message:     // not in a reading
            case TValue::Explanation: // written by the caller
                break;
            }
        },
        spill);
}

// With reading false, Has lets only the line number and the message through, so the else branch
// can only be the message.
void AppendJsonError(std::string& out, std::int64_t ligne, std::string_view message) {
    AppendJsonRecord(out, {.ligne = true, .reading = false},
                     [&](TJsonWriter& json, const TFieldName& name) {
                         if (name.value == TValue::LineNumber)
                             json.Int(ligne);
                         else
                             json.String(message);
                     });
}

// Same walk and stopping rule as AppendTsvRecord, so the titles line up with every row's cells.
void AppendTsvHeader(std::string& out, bool withDetail) {
    bool first = true;
    for (const TFieldName& name : kRecordFields) {
        if (name.value == TValue::Explanation && !withDetail)
            break;
        if (name.column.empty())
            continue;
        if (!first)
            out.push_back('\t');
        first = false;
        out.append(name.column);
    }
    out.push_back('\n');
}

void AppendTsvReading(std::string& out, const TReading& reading, std::int64_t ligne,
                      bool detailFollows, const TSpillFn& spill) {
    // The Détail column exists here only when this record's detail follows. Other cells are left
    // unset and have no TSV column anyway.
    const TRecordShape shape{.ligne = true,
                             .reading = true,
                             .detailFollows = detailFollows,
                             .detailColumn = detailFollows};
    AppendTsvRecord(out, shape, [&](std::string& row, const TFieldName& name) {
        switch (name.value) {
        case TValue::LineNumber:
            AppendInt(row, ligne);
            break;
        case TValue::Name:
            AppendTsvField(row, NameOf(reading.prenom, reading.nom, name.field), spill);
            break;
        case TValue::Number:
            AppendInt(row, NumberOf(reading.numbers, name.field));
            break;
        case TValue::FixedText:
            row.append(FixedTextOf(reading.numbers, name.field).tsv);
            break;
        case TValue::Message:     // not in a reading
        case TValue::OtherCells:  // no TSV column: written after the record's own
        case TValue::Explanation: // written by the caller
            break;
        }
    });
}

void AppendTsvError(std::string& out, std::int64_t ligne, std::string_view message,
                    bool withDetail) {
    // With withDetail, the explanation field is in a column but absent from an error record, so
    // the row gets an empty Détail cell and keeps the header's width.
    const TRecordShape shape{.ligne = true, .reading = false, .detailColumn = withDetail};
    AppendTsvRecord(out, shape, [&](std::string& row, const TFieldName& name) {
        if (name.value == TValue::LineNumber)
            AppendInt(row, ligne);
        else
            AppendTsvField(row, message);
    });
}

namespace {

// The columns a CSV row has after its own cells: every column with a CSV title, "Détail" only
// where the batch explains.
bool InCsvRow(const TCsvLayout& layout, const TFieldName& name) {
    if (name.csvTitle.empty())
        return false;
    return name.value != TValue::Explanation || layout.detail;
}

void AppendOwnCell(std::string& out, std::span<const std::string_view> cells,
                   const std::vector<bool>& quoted, std::size_t i, char separator,
                   const TSpillFn& spill) {
    // A cell past the end of quoted counts as unquoted: the header and the blank row pass no
    // flags.
    const bool wasQuoted = i < quoted.size() && quoted[i];
    AppendCsvCell(out, cells[i], separator, spill, wasQuoted);
}

// The row's own cells padded to the layout's width; value() writes each record column, the own
// cells beyond the width going into "Autres"; then the line end unless the row stays open for its
// detail.
template <typename TValueFn>
void AppendCsvRow(std::string& out, const TCsvLayout& layout,
                  std::span<const std::string_view> cells, const std::vector<bool>& quoted,
                  bool detailFollows, const TSpillFn& spill, TValueFn value) {
    bool first = true;
    const auto separate = [&] {
        if (!first)
            out.push_back(layout.separator);
        first = false;
    };
    // Pads to layout.ownCells: with 3 own cells and a row of 2, it writes "a;b;" before the record
    // columns, so every row starts its record columns at the same place.
    for (std::size_t i = 0; i < layout.ownCells; ++i) {
        separate();
        if (i < cells.size())
            AppendOwnCell(out, cells, quoted, i, layout.separator, spill);
    }
    for (const TFieldName& name : kRecordFields) {
        if (!InCsvRow(layout, name))
            continue;
        separate();
        // The separator before the detail is written, but not the line end, because the caller
        // appends the detail and ends the row.
        if (name.value == TValue::Explanation && detailFollows)
            return;
        // Cells beyond the layout's width are joined from their raw text with the separator into
        // one "Autres" cell, without their quoting flags. With ownCells 2 and cells a, b, c, d,
        // the cell holds "c;d". Without surplus, value() runs for the field and writes nothing for
        // a reading.
        if (name.value == TValue::OtherCells && cells.size() > layout.ownCells) {
            std::string surplus;
            for (std::size_t i = layout.ownCells; i < cells.size(); ++i) {
                if (i > layout.ownCells)
                    surplus.push_back(layout.separator);
                surplus.append(cells[i]);
            }
            AppendCsvCell(out, surplus, layout.separator, spill);
            continue;
        }
        value(name);
    }
    out.append(kCsvLineEnd);
}

} // namespace

// The row's own cells are the input header's titles, and each record column gets its CSV title.
void AppendCsvHeader(std::string& out, const TCsvLayout& layout,
                     std::span<const std::string_view> titles) {
    AppendCsvRow(out, layout, titles, {}, false, {}, [&](const TFieldName& name) {
        AppendCsvCell(out, name.csvTitle, layout.separator);
    });
}

// Names, message, other cells and explanation write nothing here, leaving their cells empty or to
// AppendCsvRow.
void AppendCsvReading(std::string& out, const TCsvLayout& layout, const TReading& reading,
                      std::span<const std::string_view> cells, std::int64_t ligne,
                      bool detailFollows, const TSpillFn& spill, const std::vector<bool>& quoted) {
    AppendCsvRow(out, layout, cells, quoted, detailFollows, spill, [&](const TFieldName& name) {
        switch (name.value) {
        case TValue::LineNumber:
            AppendInt(out, ligne);
            break;
        case TValue::Number:
            AppendInt(out, NumberOf(reading.numbers, name.field));
            break;
        case TValue::FixedText:
            out.append(FixedTextOf(reading.numbers, name.field).csv);
            break;
        case TValue::Name:
        case TValue::Message:
        case TValue::OtherCells:
        case TValue::Explanation: // no message for a reading; the others are written apart
            break;
        }
    });
}

// detailFollows is false, so an explained layout's Détail cell stays empty and the line is ended.
void AppendCsvError(std::string& out, const TCsvLayout& layout,
                    std::span<const std::string_view> cells, std::int64_t ligne,
                    std::string_view message, const TSpillFn& spill,
                    const std::vector<bool>& quoted) {
    AppendCsvRow(out, layout, cells, quoted, false, spill, [&](const TFieldName& name) {
        if (name.value == TValue::LineNumber)
            AppendInt(out, ligne);
        else if (name.value == TValue::Message)
            AppendCsvCell(out, message, layout.separator);
    });
}

// A row of the layout's full width in which every cell is empty.
void AppendCsvBlank(std::string& out, const TCsvLayout& layout) {
    AppendCsvRow(out, layout, {}, {}, false, {}, [](const TFieldName&) {});
}

// Writes the cells as they are, without padding or record columns, unlike AppendCsvRow. With no
// cells it writes only the line end.
void AppendCsvCarried(std::string& out, const TCsvLayout& layout,
                      std::span<const std::string_view> cells, const std::vector<bool>& quoted,
                      const TSpillFn& spill) {
    for (std::size_t i = 0; i < cells.size(); ++i) {
        if (i > 0)
            out.push_back(layout.separator);
        AppendOwnCell(out, cells, quoted, i, layout.separator, spill);
    }
    out.append(kCsvLineEnd);
}

} // namespace UUtil
