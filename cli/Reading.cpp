// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/Reading.h"

#include "cli/NameEdge.h"
#include "core/Format.h"
#include "core/RichText.h"

namespace VelmarinCli {

// The two names convert into separate scratch strings, because the first name's view must stay
// valid while the second is converted and both are passed to ReadingNumbers.
TReading ComputeReading(std::string_view prenomUtf8, std::string_view nomUtf8,
                        TReadingScratch& scratch) {
    return TReading{
        prenomUtf8,
        nomUtf8,
        UUtil::ReadingNumbers(CoreName(prenomUtf8, scratch.prenom), CoreName(nomUtf8, scratch.nom)),
        {}};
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
    // Splits the text at each '\n' into indented lines: "a\nb" gives "  a" and "  b", and an empty
    // text still gives one empty line.
    std::size_t from = 0;
    for (;;) {
        const std::size_t lineEnd = plainUtf8.find('\n', from);
        // On the last piece lineEnd is npos, so substr takes everything left after from.
        AppendIndentedLine(out, plainUtf8.substr(from, lineEnd - from));
        if (lineEnd == std::string_view::npos)
            break;
        from = lineEnd + 1;
    }
}

// An angel pane with its bold runs (the angel's name) between ESC[1m and ESC[0m.
void AppendBoldPane(std::string& out, std::string_view label, const UUtil::TPaneContent& content) {
    // Only a rich-text fragment has bold runs; anything else, such as the apology line, is written
    // as a plain field.
    if (content.kind != UUtil::TContentKind::RichText) {
        AppendField(out, label, PanePlainText(content));
        return;
    }
    out.append(label);
    out.push_back('\n');
    // Each paragraph becomes one indented line. Empty runs are skipped so that no bare ESC[1m
    // ESC[0m pair is written.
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

// Any field other than the Dieu and Guide panes falls to the voix pane, so callers pass only the
// three pane fields.
const UUtil::TPaneContent& PaneOf(const UUtil::TResultSheet& sheet, TField field) {
    return field == TField::TexteDieu    ? sheet.dieu
           : field == TField::TexteGuide ? sheet.guide
                                         : sheet.voix;
}

} // namespace

std::string RenderReadingText(const TReading& reading, bool ansiBold) {
    const UUtil::TResultSheet sheet = UUtil::ResultSheetOfNumbers(reading.numbers);
    std::string out;
    // Every field written ends with '\n', so the extra '\n' before each field after the first
    // leaves one empty line between fields.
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
        case TField::Dieu:
        case TField::Guide:
        case TField::Voix:
        case TField::Velmarin:
        case TField::Essence: {
            std::string number;
            // Number fields are written as their decimal digits, under the same label-and-indent
            // layout as the texts.
            AppendInt(number, NumberOf(sheet.numbers, shown.field));
            AppendField(out, shown.label, number);
            break;
        }
        case TField::Ligne: // not shown for one reading
        case TField::Prenom:
        case TField::Nom:
        case TField::Erreur:
        case TField::Autres:
        case TField::Detail:
            break;
        }
    }
    return out;
}

} // namespace VelmarinCli
