// Fuzzes the companion's batch mode with arbitrary bytes as the batch file: exactly one record out
// per line in, in order, each one well-formed in its format.
//
// The lines and what each should become are worked out here independently of the companion: the
// line breaks by the rule its header states, the two names by counting tabs, and UTF-8 validity by
// Qt's decoder (valid text survives a round trip through QString unchanged, invalid text does not).
// The batch runs twice on every input, as JSON Lines and as TSV, both with the explanation, read in
// small uneven pieces through a tiny buffer so that lines straddle reads and the buffer must grow.
// Every JSON line is parsed back with Qt's JSON reader, and the names it holds must be the names
// that were read; every TSV row must have exactly the header's columns.
#include "cli/Batch.h"

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QString>
#include <QStringDecoder>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace {

[[noreturn]] void Fail(const char* what, std::int64_t line) {
    std::fprintf(stderr, "fuzz_batch: %s (record %lld)\n", what, static_cast<long long>(line));
    std::abort();
}

// What one input line should give: the two names, or an error.
struct TExpectedRecord {
    bool ok = false;
    std::string_view prenom;
    std::string_view nom;
};

bool ValidUtf8(std::string_view bytes) {
    // A leading U+FEFF is a character of the name here, not a byte order mark to skip.
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::ConvertInitialBom |
                                                       QStringConverter::Flag::Stateless);
    const QString text = decoder.decode(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
    if (decoder.hasError())
        return false;
    const QByteArray back = text.toUtf8();
    return std::string_view(back.constData(), static_cast<std::size_t>(back.size())) == bytes;
}

// Cut at each "\n"; one "\r" before it, or at the very end, belongs to the break; bytes after the
// last "\n" are a last line only when there are any.
std::vector<TExpectedRecord> ExpectedRecords(std::string_view input) {
    std::vector<TExpectedRecord> records;
    std::size_t from = 0;
    while (from < input.size()) {
        const std::size_t newline = input.find('\n', from);
        std::string_view line = input.substr(from, newline == std::string_view::npos
                                                       ? std::string_view::npos
                                                       : newline - from);
        from = newline == std::string_view::npos ? input.size() : newline + 1;
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);

        TExpectedRecord record;
        if (std::count(line.begin(), line.end(), '\t') == 1) {
            const std::size_t tab = line.find('\t');
            record.prenom = line.substr(0, tab);
            record.nom = line.substr(tab + 1);
            record.ok = ValidUtf8(record.prenom) && ValidUtf8(record.nom);
        }
        records.push_back(record);
    }
    return records;
}

struct TRun {
    VelmarinCli::TBatchResult result;
    std::string out;
    std::string err;
};

TRun Run(std::string_view input, VelmarinCli::TBatchFormat format) {
    TRun run;
    std::size_t offset = 0;
    std::size_t piece = 0;
    const VelmarinCli::TReadFn read = [&](char* buffer, std::size_t size) -> std::ptrdiff_t {
        piece = piece % 7 + 1; // 1, 2, ... 7, 1, ...: lines and "\r\n" pairs fall across reads
        const std::size_t count = std::min({size, piece, input.size() - offset});
        std::copy_n(input.data() + offset, count, buffer);
        offset += count;
        return static_cast<std::ptrdiff_t>(count);
    };
    const VelmarinCli::TWriteFn out = [&](std::string_view bytes) {
        run.out.append(bytes);
        return true;
    };
    const VelmarinCli::TWriteFn err = [&](std::string_view bytes) {
        run.err.append(bytes);
        return true;
    };
    VelmarinCli::TBatchOptions options;
    options.format = format;
    options.explain = true;
    options.sourceName = "fuzz.tsv";
    options.chunk = 5;
    run.result = VelmarinCli::RunBatch(read, out, err, options);
    return run;
}

std::vector<std::string_view> SplitLines(std::string_view text, std::int64_t line) {
    std::vector<std::string_view> lines;
    if (!text.empty() && text.back() != '\n')
        Fail("output does not end with a line break", line);
    std::size_t from = 0;
    while (from < text.size()) {
        const std::size_t newline = text.find('\n', from);
        lines.push_back(text.substr(from, newline - from));
        from = newline + 1;
    }
    return lines;
}

void CheckCounts(const TRun& run, const std::vector<TExpectedRecord>& expected) {
    const auto records = static_cast<std::int64_t>(expected.size());
    const auto malformed = static_cast<std::int64_t>(
        std::count_if(expected.begin(), expected.end(), [](const auto& r) { return !r.ok; }));
    if (run.result.records != records)
        Fail("records counted", run.result.records);
    if (run.result.malformed != malformed)
        Fail("malformed records counted", run.result.malformed);
    if (run.result.readFailed || run.result.writeFailed)
        Fail("input or output failed", 0);
    if (static_cast<std::int64_t>(SplitLines(run.err, 0).size()) != malformed)
        Fail("one error message per malformed record", malformed);
}

QString Qt(std::string_view utf8) {
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

void CheckJson(const TRun& run, const std::vector<TExpectedRecord>& expected) {
    CheckCounts(run, expected);
    const std::vector<std::string_view> lines = SplitLines(run.out, 0);
    if (lines.size() != expected.size())
        Fail("JSON lines written", static_cast<std::int64_t>(lines.size()));
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const auto number = static_cast<std::int64_t>(i + 1);
        const std::string_view line = lines[i];
        if (!ValidUtf8(line))
            Fail("JSON line is not UTF-8", number);
        for (const char c : line)
            if (static_cast<unsigned char>(c) < 0x20)
                Fail("raw control character in a JSON line", number);
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(
            QByteArray(line.data(), static_cast<qsizetype>(line.size())), &error);
        if (error.error != QJsonParseError::NoError || !document.isObject())
            Fail("JSON line does not parse as an object", number);
        const QJsonObject object = document.object();
        if (object.value(QStringLiteral("ligne")).toInteger(-1) != number)
            Fail("JSON line number", number);
        const TExpectedRecord& record = expected[i];
        if (record.ok != !object.contains(QStringLiteral("erreur")))
            Fail("JSON reading or error", number);
        if (record.ok && (object.value(QStringLiteral("prenom")).toString() != Qt(record.prenom) ||
                          object.value(QStringLiteral("nom")).toString() != Qt(record.nom)))
            Fail("JSON names differ from the line's", number);
        if (record.ok && !object.value(QStringLiteral("detail")).isObject())
            Fail("JSON explanation missing", number);
    }
}

void CheckTsv(const TRun& run, const std::vector<TExpectedRecord>& expected) {
    CheckCounts(run, expected);
    const std::vector<std::string_view> lines = SplitLines(run.out, 0);
    if (lines.size() != expected.size() + 1)
        Fail("TSV rows written (header included)", static_cast<std::int64_t>(lines.size()));
    const auto columns = std::count(lines[0].begin(), lines[0].end(), '\t');
    for (std::size_t i = 1; i < lines.size(); ++i) {
        const auto number = static_cast<std::int64_t>(i);
        const std::string_view line = lines[i];
        if (std::count(line.begin(), line.end(), '\t') != columns)
            Fail("TSV row has another number of columns than the header", number);
        if (line.find('\r') != std::string_view::npos)
            Fail("raw carriage return in a TSV row", number);
        const std::string ligne = std::to_string(number) + '\t';
        if (line.substr(0, ligne.size()) != ligne)
            Fail("TSV line number", number);
        const TExpectedRecord& record = expected[i - 1];
        // The error column (the last but one) is empty exactly for a reading.
        const std::size_t errorEnd = line.rfind('\t');
        const std::size_t errorStart = line.rfind('\t', errorEnd - 1) + 1;
        if (record.ok != (errorStart == errorEnd))
            Fail("TSV reading or error", number);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::vector<TExpectedRecord> expected = ExpectedRecords(input);
    CheckJson(Run(input, VelmarinCli::TBatchFormat::JsonLines), expected);
    CheckTsv(Run(input, VelmarinCli::TBatchFormat::Tsv), expected);
    return 0;
}
