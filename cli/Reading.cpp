#include "cli/Reading.h"

#include "cli/Format.h"
#include "cli/Texts.h"
#include "core/RichText.h"

namespace VelmarinCli {

TReading ComputeReading(std::string_view prenomUtf8, std::string_view nomUtf8,
                        TReadingScratch& scratch)
{
    return TReading{prenomUtf8, nomUtf8,
                    UUtil::ComputeResultSheet(CoreName(prenomUtf8, scratch.prenom),
                                              CoreName(nomUtf8, scratch.nom))};
}

namespace {

void AppendIndentedLine(std::string& out, std::string_view line)
{
    if (!line.empty()) // no trailing blanks on the empty line of a fragment
        out.append("  ");
    out.append(line);
    out.push_back('\n');
}

void AppendField(std::string& out, std::string_view label, std::string_view plainUtf8)
{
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

void AppendPane(std::string& out, std::string_view label, const UUtil::TPaneContent& content,
                bool ansiBold)
{
    if (content.kind != UUtil::TContentKind::RichText || !ansiBold) {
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

} // namespace

std::string RenderReadingText(const TReading& reading, bool ansiBold)
{
    const UUtil::TResultSheet& sheet = reading.sheet;
    std::string out;
    AppendPane(out, kLabelDieu, sheet.dieu, ansiBold);
    out.push_back('\n');
    AppendPane(out, kLabelGuide, sheet.guide, ansiBold);
    out.push_back('\n');
    AppendPane(out, kLabelVoix, sheet.voix, ansiBold);
    out.push_back('\n');
    AppendField(out, kLabelVelmarin, sheet.sum);
    out.push_back('\n');
    AppendField(out, kLabelEssence, Utf8(sheet.essence));
    return out;
}

void AppendJsonReading(std::string& out, const TReading& reading, std::int64_t ligne,
                       std::string_view detailJson)
{
    // Written by hand rather than through a JSON document: this runs once per batch record, and
    // the fixed texts come ready-escaped from their tables.
    const UUtil::TReadingNumbers& numbers = reading.sheet.numbers;
    out.push_back('{');
    if (ligne > 0) {
        out.append("\"ligne\":");
        AppendInt(out, ligne);
        out.push_back(',');
    }
    out.append("\"prenom\":");
    AppendJsonString(out, reading.prenom);
    out.append(",\"nom\":");
    AppendJsonString(out, reading.nom);
    out.append(",\"dieu\":");
    AppendInt(out, numbers.dieu);
    out.append(",\"guide\":");
    AppendInt(out, numbers.guide);
    out.append(",\"voix\":");
    AppendInt(out, numbers.voix);
    out.append(",\"velmarin\":");
    out.append(reading.sheet.sum);
    out.append(",\"essence\":");
    AppendInt(out, numbers.essence);
    out.append(",\"textes\":{\"dieu\":");
    out.append(AngelPaneForms(numbers.dieu).json);
    out.append(",\"guide\":");
    out.append(AngelPaneForms(numbers.guide).json);
    out.append(",\"voix\":");
    out.append(AngelPaneForms(numbers.voix).json);
    out.append(",\"essence\":");
    out.append(EssenceForms(numbers.essence).json);
    out.push_back('}');
    if (!detailJson.empty()) {
        out.append(",\"detail\":");
        out.append(detailJson);
    }
    out.push_back('}');
}

void AppendJsonError(std::string& out, std::int64_t ligne, std::string_view message)
{
    out.append("{\"ligne\":");
    AppendInt(out, ligne);
    out.append(",\"erreur\":");
    AppendJsonString(out, message);
    out.push_back('}');
}

void AppendTsvHeader(std::string& out, bool withDetail)
{
    out.append("ligne\tprenom\tnom\tdieu\tguide\tvoix\tvelmarin\tessence\t"
               "texte_dieu\ttexte_guide\ttexte_voix\ttexte_essence\terreur");
    out.append(withDetail ? "\tdetail\n" : "\n");
}

void AppendTsvReading(std::string& out, const TReading& reading, std::int64_t ligne,
                      bool withDetail, std::string_view detailText)
{
    const UUtil::TReadingNumbers& numbers = reading.sheet.numbers;
    AppendInt(out, ligne);
    out.push_back('\t');
    AppendTsvField(out, reading.prenom);
    out.push_back('\t');
    AppendTsvField(out, reading.nom);
    out.push_back('\t');
    AppendInt(out, numbers.dieu);
    out.push_back('\t');
    AppendInt(out, numbers.guide);
    out.push_back('\t');
    AppendInt(out, numbers.voix);
    out.push_back('\t');
    out.append(reading.sheet.sum);
    out.push_back('\t');
    AppendInt(out, numbers.essence);
    out.push_back('\t');
    out.append(AngelPaneForms(numbers.dieu).tsv);
    out.push_back('\t');
    out.append(AngelPaneForms(numbers.guide).tsv);
    out.push_back('\t');
    out.append(AngelPaneForms(numbers.voix).tsv);
    out.push_back('\t');
    out.append(EssenceForms(numbers.essence).tsv);
    out.push_back('\t'); // no error
    if (withDetail) {
        out.push_back('\t');
        AppendTsvField(out, detailText);
    }
    out.push_back('\n');
}

void AppendTsvError(std::string& out, std::int64_t ligne, std::string_view message,
                    bool withDetail)
{
    AppendInt(out, ligne);
    out.append("\t\t\t\t\t\t\t\t\t\t\t\t"); // the eleven reading columns stay empty
    AppendTsvField(out, message);
    if (withDetail)
        out.push_back('\t');
    out.push_back('\n');
}

} // namespace VelmarinCli
