// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/Reading.h"

#include "cli/Format.h"
#include "cli/NameEdge.h"
#include "core/RichText.h"

namespace VelmarinCli {

TReading ComputeReading(std::string_view prenomUtf8, std::string_view nomUtf8,
                        TReadingScratch& scratch) {
    return TReading{prenomUtf8, nomUtf8,
                    UUtil::ComputeResultSheet(CoreName(prenomUtf8, scratch.prenom),
                                              CoreName(nomUtf8, scratch.nom))};
}

namespace {

void AppendIndentedLine(std::string& out, std::string_view line) {
    if (!line.empty()) // no trailing blanks on the empty line of a fragment
        out.append("  ");
    out.append(line);
    out.push_back('\n');
}

void AppendField(std::string& out, std::string_view label, std::string_view plainUtf8) {
    out.append(label);
    out.push_back('\n');
    std::size_t from = 0;
    for (;;) {
        const std::size_t lineEnd = plainUtf8.find('\n', from);
        AppendIndentedLine(out, plainUtf8.substr(from, lineEnd - from));
        if (lineEnd == std::string_view::npos)
            break;
        from = lineEnd + 1;
    }
}

// An angel pane with its bold runs (the angel's name) between ESC[1m and ESC[0m.
void AppendBoldPane(std::string& out, std::string_view label, const UUtil::TPaneContent& content) {
    if (content.kind != UUtil::TContentKind::RichText) {
        AppendField(out, label, PanePlainText(content));
        return;
    }
    out.append(label);
    out.push_back('\n');
    for (const UUtil::TRichParagraph& paragraph : UUtil::ReadRichText(content.text).paragraphs) {
        std::string line;
        for (const UUtil::TRichRun& run : paragraph.runs) {
            if (run.text.empty())
                continue;
            if (run.bold)
                line.append("\x1b[1m");
            line.append(Utf8(run.text));
            if (run.bold)
                line.append("\x1b[0m");
        }
        AppendIndentedLine(out, line);
    }
}

const UUtil::TPaneContent& PaneOf(const UUtil::TResultSheet& sheet, TField field) {
    return field == TField::TexteDieu    ? sheet.dieu
           : field == TField::TexteGuide ? sheet.guide
                                         : sheet.voix;
}

bool Has(const TRecordShape& shape, const TFieldName& name) {
    switch (name.value) {
    case TValue::LineNumber:
        return shape.ligne;
    case TValue::Message:
        return !shape.reading;
    case TValue::Explanation:
        return shape.reading && shape.detailFollows;
    default:
        return shape.reading;
    }
}

} // namespace

void AppendJsonRecord(std::string& out, const TRecordShape& shape, const TJsonValueFn& value) {
    TJsonWriter json(out);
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
        if (name.value == TValue::Explanation)
            return;
        value(json, name);
    }
    if (!object.empty())
        json.EndObject();
    json.EndObject();
}

void AppendTsvRecord(std::string& out, const TRecordShape& shape, const TTsvValueFn& value) {
    bool first = true;
    for (const TFieldName& name : kRecordFields) {
        if (name.value == TValue::Explanation && !shape.detailColumn)
            break;
        if (!first)
            out.push_back('\t');
        first = false;
        if (!Has(shape, name))
            continue;
        if (name.value == TValue::Explanation)
            return;
        value(out, name);
    }
    out.push_back('\n');
}

std::string RenderReadingText(const TReading& reading, bool ansiBold) {
    const UUtil::TResultSheet& sheet = reading.sheet;
    std::string out;
    for (const TTextField& shown : kTextFields) {
        if (!out.empty())
            out.push_back('\n');
        switch (shown.field) {
        case TField::TexteDieu:
        case TField::TexteGuide:
        case TField::TexteVoix:
            if (ansiBold)
                AppendBoldPane(out, shown.label, PaneOf(sheet, shown.field));
            else
                AppendField(out, shown.label, FixedTextOf(sheet.numbers, shown.field).utf8);
            break;
        case TField::TexteEssence:
            AppendField(out, shown.label, FixedTextOf(sheet.numbers, shown.field).utf8);
            break;
        default: {
            std::string number;
            AppendInt(number, NumberOf(sheet.numbers, shown.field));
            AppendField(out, shown.label, number);
            break;
        }
        }
    }
    return out;
}

void AppendJsonReading(std::string& out, const TReading& reading, std::int64_t ligne,
                       bool detailFollows) {
    const TRecordShape shape{.ligne = ligne > 0, .reading = true, .detailFollows = detailFollows};
    AppendJsonRecord(out, shape, [&](TJsonWriter& json, const TFieldName& name) {
        switch (name.value) {
        case TValue::LineNumber:
            json.Int(ligne);
            break;
        case TValue::Name:
            json.String(NameOf(reading.prenom, reading.nom, name.field));
            break;
        case TValue::Number:
            json.Int(NumberOf(reading.sheet.numbers, name.field));
            break;
        default:
            json.Raw(FixedTextOf(reading.sheet.numbers, name.field).json);
            break;
        }
    });
}

void AppendJsonError(std::string& out, std::int64_t ligne, std::string_view message) {
    AppendJsonRecord(out, {.ligne = true, .reading = false},
                     [&](TJsonWriter& json, const TFieldName& name) {
                         if (name.value == TValue::LineNumber)
                             json.Int(ligne);
                         else
                             json.String(message);
                     });
}

void AppendTsvHeader(std::string& out, bool withDetail) {
    bool first = true;
    for (const TFieldName& name : kRecordFields) {
        if (name.value == TValue::Explanation && !withDetail)
            break;
        if (!first)
            out.push_back('\t');
        first = false;
        out.append(name.column);
    }
    out.push_back('\n');
}

void AppendTsvReading(std::string& out, const TReading& reading, std::int64_t ligne,
                      bool detailFollows) {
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
            AppendTsvField(row, NameOf(reading.prenom, reading.nom, name.field));
            break;
        case TValue::Number:
            AppendInt(row, NumberOf(reading.sheet.numbers, name.field));
            break;
        default:
            row.append(FixedTextOf(reading.sheet.numbers, name.field).tsv);
            break;
        }
    });
}

void AppendTsvError(std::string& out, std::int64_t ligne, std::string_view message,
                    bool withDetail) {
    const TRecordShape shape{.ligne = true, .reading = false, .detailColumn = withDetail};
    AppendTsvRecord(out, shape, [&](std::string& row, const TFieldName& name) {
        if (name.value == TValue::LineNumber)
            AppendInt(row, ligne);
        else
            AppendTsvField(row, message);
    });
}

} // namespace VelmarinCli
