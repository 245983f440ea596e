// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/Reading.h"

#include "cli/Format.h"
#include "cli/NameEdge.h"
#include "cli/RecordTexts.h"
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

void AppendPane(std::string& out, std::string_view label, const UUtil::TPaneContent& content,
                bool ansiBold) {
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

std::string RenderReadingText(const TReading& reading, bool ansiBold) {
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

namespace {

// The fixed pieces of a JSON record, in the order they are written.
constexpr std::string_view kJsonLigne = "{\"ligne\":";
constexpr std::string_view kJsonPrenomFirst = "{\"prenom\":";
constexpr std::string_view kJsonPrenomNext = ",\"prenom\":";
constexpr std::string_view kJsonNom = ",\"nom\":";
constexpr std::string_view kJsonBetweenPlainNames = "\",\"nom\":\""; // closes one, opens the other
constexpr std::string_view kJsonDieu = ",\"dieu\":";
constexpr std::string_view kJsonGuide = ",\"guide\":";
constexpr std::string_view kJsonVoix = ",\"voix\":";
constexpr std::string_view kJsonVelmarin = ",\"velmarin\":";
constexpr std::string_view kJsonEssence = ",\"essence\":";
constexpr std::string_view kJsonTextesDieu = ",\"textes\":{\"dieu\":";
constexpr std::string_view kJsonDetail = ",\"detail\":";
constexpr std::string_view kJsonErreur = ",\"erreur\":";

// The bound of the fixed pieces and the five numbers, in each format.
static_assert(kJsonLigne.size() + kJsonPrenomNext.size() + kJsonNom.size() + kJsonDieu.size() +
                  kJsonGuide.size() + kJsonVoix.size() + kJsonVelmarin.size() +
                  kJsonEssence.size() + kJsonTextesDieu.size() + kJsonGuide.size() +
                  kJsonVoix.size() + kJsonEssence.size() + kJsonDetail.size() +
                  2 /* closing braces */ + 5 * kIntBound <=
              kRecordFixedBound);
static_assert(15 /* tabs and line break */ + 5 * kIntBound <= kRecordFixedBound);

// Text copied as it is, in whole pieces when the bytes after it may be read.
char* WritePlain(char* out, std::string_view text, bool padded) {
    return padded ? WritePadded(out, {text.data(), text.size()}) : WriteRaw(out, text);
}

// What the TSV line of a malformed record holds between its number and its message: the eleven
// reading columns, empty.
constexpr std::string_view kTsvEmptyReading = "\t\t\t\t\t\t\t\t\t\t\t\t";

// "\t" + the number, for the columns that follow another.
char* WriteTabInt(char* out, std::int64_t n) {
    *out++ = '\t';
    return WriteInt(out, n);
}

std::string DecimalText(std::int64_t n) {
    std::string text;
    AppendInt(text, n);
    return text;
}

TRecord RecordOf(const TReading& reading, std::string_view ligne, bool detailFollows) {
    TRecord record;
    record.ligne = ligne;
    record.prenom = reading.prenom;
    record.nom = reading.nom;
    record.numbers = reading.sheet.numbers;
    record.detailFollows = detailFollows;
    return record;
}

} // namespace

char* WriteJsonReading(char* out, const TRecord& record) {
    const UUtil::TReadingNumbers& numbers = record.numbers;
    if (record.ligne.empty()) {
        out = WriteRaw(out, kJsonPrenomFirst);
    } else {
        out = WriteRaw(out, kJsonLigne);
        out = WritePlain(out, record.ligne, record.padded);
        out = WriteRaw(out, kJsonPrenomNext);
    }
    if (record.namesPlain) {
        *out++ = '"';
        out = WritePlain(out, record.prenom, record.padded);
        out = WriteRaw(out, kJsonBetweenPlainNames);
        out = WritePlain(out, record.nom, record.padded);
        *out++ = '"';
    } else {
        out = WriteJsonString(out, record.prenom);
        out = WriteRaw(out, kJsonNom);
        out = WriteJsonString(out, record.nom);
    }
    out = WriteRaw(out, kJsonDieu);
    out = WriteInt(out, numbers.dieu);
    out = WriteRaw(out, kJsonGuide);
    out = WriteInt(out, numbers.guide);
    out = WriteRaw(out, kJsonVoix);
    out = WriteInt(out, numbers.voix);
    out = WriteRaw(out, kJsonVelmarin);
    out = WriteInt(out, numbers.sum);
    out = WriteRaw(out, kJsonEssence);
    out = WriteInt(out, numbers.essence);
    out = WriteRaw(out, kJsonTextesDieu);
    const TRecordTextTable& texts = RecordTexts();
    out = WritePadded(out, texts.Angel(numbers.dieu).json);
    out = WriteRaw(out, kJsonGuide);
    out = WritePadded(out, texts.Angel(numbers.guide).json);
    out = WriteRaw(out, kJsonVoix);
    out = WritePadded(out, texts.Angel(numbers.voix).json);
    out = WriteRaw(out, kJsonEssence);
    out = WritePadded(out, texts.Essence(numbers.essence).json);
    *out++ = '}';
    if (record.detailFollows)
        return WriteRaw(out, kJsonDetail);
    *out++ = '}';
    return out;
}

char* WriteTsvReading(char* out, const TRecord& record) {
    const UUtil::TReadingNumbers& numbers = record.numbers;
    out = WritePlain(out, record.ligne, record.padded);
    *out++ = '\t';
    if (record.namesPlain) {
        out = WritePlain(out, record.prenom, record.padded);
        *out++ = '\t';
        out = WritePlain(out, record.nom, record.padded);
    } else {
        out = WriteTsvField(out, record.prenom);
        *out++ = '\t';
        out = WriteTsvField(out, record.nom);
    }
    out = WriteTabInt(out, numbers.dieu);
    out = WriteTabInt(out, numbers.guide);
    out = WriteTabInt(out, numbers.voix);
    out = WriteTabInt(out, numbers.sum);
    out = WriteTabInt(out, numbers.essence);
    *out++ = '\t';
    const TRecordTextTable& texts = RecordTexts();
    out = WritePadded(out, texts.Angel(numbers.dieu).tsv);
    *out++ = '\t';
    out = WritePadded(out, texts.Angel(numbers.guide).tsv);
    *out++ = '\t';
    out = WritePadded(out, texts.Angel(numbers.voix).tsv);
    *out++ = '\t';
    out = WritePadded(out, texts.Essence(numbers.essence).tsv);
    *out++ = '\t'; // no error
    if (record.detailFollows) {
        *out++ = '\t';
        return out;
    }
    *out++ = '\n';
    return out;
}

std::size_t ErrorRecordBound(std::string_view ligne, std::string_view message) {
    return kJsonLigne.size() + kJsonErreur.size() + kTsvEmptyReading.size() + ligne.size() +
           JsonStringBound(message.size()) + 3;
}

char* WriteJsonError(char* out, std::string_view ligne, std::string_view message) {
    out = WriteRaw(out, kJsonLigne);
    out = WriteRaw(out, ligne);
    out = WriteRaw(out, kJsonErreur);
    out = WriteJsonString(out, message);
    *out++ = '}';
    return out;
}

char* WriteTsvError(char* out, std::string_view ligne, std::string_view message, bool withDetail) {
    out = WriteRaw(out, ligne);
    out = WriteRaw(out, kTsvEmptyReading);
    out = WriteTsvField(out, message);
    if (withDetail)
        *out++ = '\t';
    *out++ = '\n';
    return out;
}

void AppendJsonReading(std::string& out, const TReading& reading, std::int64_t ligne,
                       bool detailFollows) {
    const std::string ligneText = ligne > 0 ? DecimalText(ligne) : std::string();
    const TRecord record = RecordOf(reading, ligneText, detailFollows);
    AppendWritten(out, JsonReadingBound(record),
                  [&record](char* at) { return WriteJsonReading(at, record); });
}

void AppendTsvHeader(std::string& out, bool withDetail) {
    out.append("ligne\tprenom\tnom\tdieu\tguide\tvoix\tvelmarin\tessence\t"
               "texte_dieu\ttexte_guide\ttexte_voix\ttexte_essence\terreur");
    out.append(withDetail ? "\tdetail\n" : "\n");
}

} // namespace VelmarinCli
