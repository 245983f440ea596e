// SPDX-License-Identifier: GPL-3.0-or-later
// Fuzzes the companion's batch mode with arbitrary bytes as the batch file: exactly one record out
// per line in, in order, each one well-formed in its format.
//
// The lines and what each should become are worked out here independently of the companion, for
// the dialect of programs' TSV (tab-separated, no header, UTF-8, given as options; quotes, whose
// reading fuzz_dialect checks, become apostrophes): the line ends by the rule the reader states
// (LF, with one CR before it or at the very end dropped, unless the first 256 bytes hold a CR and
// no LF, or hold no line end and the first one is a CR without an LF after it, when CR alone ends
// a line; one byte order mark dropped at the very start, and a UTF-16 one refused, since UTF-8 is
// given; empty lines skipped with their numbers kept), the two names as the first two cells between
// tabs, and UTF-8 validity by Qt's decoder (valid text survives a round trip through QString
// unchanged, invalid text does not). The batch runs twice on every input, as JSON Lines and as TSV,
// both with the explanation, read in small uneven pieces through a tiny buffer so that lines
// straddle reads and the buffer must grow. Every JSON line must parse with Qt's JSON reader, and
// its names, unescaped here byte for byte, must be exactly the bytes that were read; every TSV row
// must have exactly the header's columns and hold the names, unescaped, byte for byte. Neither
// holds a raw control, format or line-separator character (by Qt's character categories). Then, on
// the input as it came and with every dialect detected, each format without the explanation runs
// with and without the fast path, whose outputs must be the same bytes.
#include "cli/Batch.h"
#include "core/Cp1252.h"

#include <QByteArray>
#include <QChar>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QList>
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

// What one non-empty input line should give: the two names, or an error.
struct TExpectedRecord {
    std::int64_t ligne = 0;
    bool ok = false;
    std::string_view prenom;
    std::string_view nom;
    std::int64_t otherCells = 0; // a TSV reading carries them after its columns
};

struct TExpected {
    std::vector<TExpectedRecord> records;
    std::int64_t lines = 0;
    std::int64_t empty = 0;
    bool refused = false; // a UTF-16 byte order mark, where UTF-8 is given: nothing is read
};

bool ValidUtf8(std::string_view bytes) {
    // A leading U+FEFF is a character of the name here, not a byte order mark to skip.
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::ConvertInitialBom |
                                                       QStringConverter::Flag::Stateless);
    const QString text =
        decoder.decode(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
    if (decoder.hasError())
        return false;
    const QByteArray back = text.toUtf8();
    return std::string_view(back.constData(), static_cast<std::size_t>(back.size())) == bytes;
}

// Cut at each line end; in LF mode one "\r" before it, or at the very end, belongs to the break;
// bytes after the last line end are a last line only when there are any. One byte order mark at
// the very start of the input is dropped; an empty line gives no record but keeps its number.
TExpected ExpectedRecords(std::string_view input) {
    TExpected expected;
    if (input.starts_with("\xFF\xFE") || input.starts_with("\xFE\xFF")) {
        expected.refused = true;
        return expected;
    }
    const std::string_view head = input.substr(0, 256);
    char lineEnd =
        head.find('\n') == std::string_view::npos && head.find('\r') != std::string_view::npos
            ? '\r'
            : '\n';
    if (head.find_first_of("\r\n") == std::string_view::npos) {
        const std::size_t first = input.find_first_of("\r\n");
        if (first != std::string_view::npos && input[first] == '\r' &&
            (first + 1 == input.size() || input[first + 1] != '\n'))
            lineEnd = '\r';
    }
    if (input.substr(0, 3) == "\xEF\xBB\xBF")
        input.remove_prefix(3);
    std::size_t from = 0;
    while (from < input.size()) {
        const std::size_t cut = input.find(lineEnd, from);
        std::string_view line =
            input.substr(from, cut == std::string_view::npos ? std::string_view::npos : cut - from);
        from = cut == std::string_view::npos ? input.size() : cut + 1;
        if (lineEnd == '\n' && !line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        ++expected.lines;
        // "sep=;" on the first line names the separator: no row.
        if (expected.lines == 1 && (line.size() == 5 || line.size() == 7)) {
            const std::string_view named =
                line.size() == 7 && line.front() == '"' && line.back() == '"' ? line.substr(1, 5)
                                                                              : line;
            if (named.size() == 5 && (named.starts_with("sep=") || named.starts_with("SEP=")) &&
                std::string_view("\t;,").find(named[4]) != std::string_view::npos)
                continue;
        }
        // A line of tabs alone is a blank row: no person.
        if (line.find_first_not_of('\t') == std::string_view::npos) {
            ++expected.empty;
            continue;
        }
        TExpectedRecord record;
        record.ligne = expected.lines;
        if (const std::size_t tab = line.find('\t'); tab != std::string_view::npos) {
            const std::size_t next = line.find('\t', tab + 1);
            record.prenom = line.substr(0, tab);
            record.nom =
                line.substr(tab + 1, next == std::string_view::npos ? next : next - tab - 1);
            // Other cells but two empty names: an error record.
            record.ok = ValidUtf8(line) && !(record.prenom.empty() && record.nom.empty());
            record.otherCells = std::count(line.begin(), line.end(), '\t') - 1;
        }
        expected.records.push_back(record);
    }
    return expected;
}

// The number that digits hexadecimal digits at text[at] write; false where they are not all there.
bool ReadHex(std::string_view text, std::size_t at, std::size_t digits, char32_t& value) {
    if (at + digits > text.size())
        return false;
    value = 0;
    for (std::size_t k = 0; k < digits; ++k) {
        const char c = text[at + k];
        const int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
        if (digit < 0)
            return false;
        value = value * 16 + static_cast<char32_t>(digit);
    }
    return true;
}

// The bytes of the JSON string that follows "key": in line, unescaped here rather than by Qt's
// reader, which drops a leading U+FEFF; the escapes are the ones JSON defines, \uXXXX and
// surrogate pairs included.
bool JsonStringBytes(std::string_view line, std::string_view key, std::string& bytes) {
    const std::string opening = "\"" + std::string(key) + "\":\"";
    std::size_t i = line.find(opening);
    if (i == std::string_view::npos)
        return false;
    bytes.clear();
    for (i += opening.size(); i < line.size(); ++i) {
        const char c = line[i];
        if (c == '"')
            return true;
        if (c != '\\') {
            bytes.push_back(c);
            continue;
        }
        if (++i == line.size())
            return false;
        switch (line[i]) {
        case '"':
            bytes.push_back('"');
            break;
        case '\\':
            bytes.push_back('\\');
            break;
        case '/':
            bytes.push_back('/');
            break;
        case 'b':
            bytes.push_back('\b');
            break;
        case 'f':
            bytes.push_back('\f');
            break;
        case 'n':
            bytes.push_back('\n');
            break;
        case 'r':
            bytes.push_back('\r');
            break;
        case 't':
            bytes.push_back('\t');
            break;
        case 'u': {
            char32_t code = 0;
            if (!ReadHex(line, i + 1, 4, code))
                return false;
            i += 4;
            if (code >= 0xD800 && code <= 0xDBFF) {
                char32_t low = 0;
                if (line.substr(i + 1, 2) != "\\u" || !ReadHex(line, i + 3, 4, low) ||
                    low < 0xDC00 || low > 0xDFFF)
                    return false;
                code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
                i += 6;
            }
            UUtil::AppendUtf8(bytes, code);
            break;
        }
        default:
            return false;
        }
    }
    return false;
}

// One TSV field unescaped: \\, \t, \n, \r, \uXXXX and \UXXXXXXXX.
std::string TsvFieldBytes(std::string_view field) {
    std::string bytes;
    for (std::size_t i = 0; i < field.size(); ++i) {
        if (field[i] != '\\' || i + 1 == field.size()) {
            bytes.push_back(field[i]);
            continue;
        }
        const char c = field[++i];
        char32_t code = 0;
        if ((c == 'u' || c == 'U') && ReadHex(field, i + 1, c == 'u' ? 4 : 8, code)) {
            UUtil::AppendUtf8(bytes, code);
            i += c == 'u' ? 4 : 8;
            continue;
        }
        bytes.push_back(c == 't' ? '\t' : c == 'n' ? '\n' : c == 'r' ? '\r' : c);
    }
    return bytes;
}

// Whether the UTF-8 text holds a raw control, format or line or paragraph separator, tabs apart
// where they separate columns.
bool HasHiddenCharacter(std::string_view text, bool tabsAllowed) {
    const QString decoded = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    for (const char32_t cp : decoded.toUcs4()) {
        if (cp == '\t' && tabsAllowed)
            continue;
        const QChar::Category category = QChar::category(cp);
        if (category == QChar::Other_Control || category == QChar::Other_Format ||
            category == QChar::Separator_Line || category == QChar::Separator_Paragraph)
            return true;
    }
    return false;
}

struct TRun {
    VelmarinCli::TBatchResult result;
    std::string out;
    std::string err;
};

// The first line where the fast path's output or messages part from the general path's, both
// shown: what reading a finding starts from.
[[noreturn]] void FailDiffering(const TRun& fast, const TRun& general) {
    const bool out = fast.out != general.out;
    const std::string_view a = out ? fast.out : fast.err;
    const std::string_view b = out ? general.out : general.err;
    const std::size_t at =
        std::mismatch(a.begin(), a.begin() + std::min(a.size(), b.size()), b.begin()).first -
        a.begin();
    const std::size_t start = a.substr(0, at).rfind('\n') + 1; // npos + 1: the very start
    const auto line = [start](std::string_view text) {
        return std::string(text.substr(start, text.find('\n', start) - start));
    };
    std::fprintf(stderr, "fuzz_batch: on %s, fast path:\n%s\ngeneral path:\n%s\n",
                 out ? "the output" : "the messages", line(a).c_str(), line(b).c_str());
    Fail("the fast path and the general path differ",
         std::count(a.begin(), a.begin() + static_cast<std::ptrdiff_t>(start), '\n') + 1);
}

TRun Run(std::string_view input, VelmarinCli::TBatchFormat format, bool explain = true,
         bool fastPath = true, bool tsvDialect = true) {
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
    options.explain = explain;
    options.fastPath = fastPath;
    options.sourceName = "fuzz.tsv";
    options.chunk = 5;
    if (tsvDialect)
        options.dialect = {UUtil::TEncoding::Utf8, '\t', UUtil::THeader::No};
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

void CheckCounts(const TRun& run, const TExpected& expected) {
    const auto malformed = static_cast<std::int64_t>(std::count_if(
        expected.records.begin(), expected.records.end(), [](const auto& r) { return !r.ok; }));
    if (run.result.lines != expected.lines)
        Fail("lines counted", run.result.lines);
    if (run.result.empty != expected.empty)
        Fail("empty lines counted", run.result.empty);
    if (run.result.malformed != malformed)
        Fail("malformed records counted", run.result.malformed);
    if (run.result.outOfMemory != 0 || run.result.readFailed || run.result.writeFailed)
        Fail("memory, input or output failed", 0);
    if (run.result.inputRefused != expected.refused)
        Fail("a byte order mark that contradicts the encoding refused", 0);
    if (expected.refused) {
        if (SplitLines(run.err, 0).size() != 1)
            Fail("one message for the refusal", 0);
        return;
    }
    // One message per malformed record, then one summary line.
    const auto messages = static_cast<std::int64_t>(SplitLines(run.err, 0).size());
    if (messages != (malformed > 0 ? malformed + 1 : 0))
        Fail("one error message per malformed record and a summary", malformed);
}

void CheckJson(const TRun& run, const TExpected& expected) {
    CheckCounts(run, expected);
    const std::vector<std::string_view> lines = SplitLines(run.out, 0);
    if (lines.size() != expected.records.size())
        Fail("JSON lines written", static_cast<std::int64_t>(lines.size()));
    std::string prenom;
    std::string nom;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const TExpectedRecord& record = expected.records[i];
        const std::int64_t number = record.ligne;
        const std::string_view line = lines[i];
        if (!ValidUtf8(line))
            Fail("JSON line is not UTF-8", number);
        if (HasHiddenCharacter(line, false))
            Fail("raw control or format character in a JSON line", number);
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(
            QByteArray(line.data(), static_cast<qsizetype>(line.size())), &error);
        if (error.error != QJsonParseError::NoError || !document.isObject())
            Fail("JSON line does not parse as an object", number);
        const QJsonObject object = document.object();
        if (object.value(QStringLiteral("ligne")).toInteger(-1) != number)
            Fail("JSON line number", number);
        if (record.ok != !object.contains(QStringLiteral("erreur")))
            Fail("JSON reading or error", number);
        if (record.ok && (!JsonStringBytes(line, "prenom", prenom) || prenom != record.prenom ||
                          !JsonStringBytes(line, "nom", nom) || nom != record.nom))
            Fail("JSON names differ from the line's", number);
        if (record.ok && !object.value(QStringLiteral("detail")).isObject())
            Fail("JSON explanation missing", number);
    }
}

void CheckTsv(const TRun& run, const TExpected& expected) {
    CheckCounts(run, expected);
    const std::vector<std::string_view> lines = SplitLines(run.out, 0);
    if (lines.size() != expected.records.size() + 1)
        Fail("TSV rows written (header included)", static_cast<std::int64_t>(lines.size()));
    const auto columns = std::count(lines[0].begin(), lines[0].end(), '\t');
    for (std::size_t i = 1; i < lines.size(); ++i) {
        const TExpectedRecord& record = expected.records[i - 1];
        const std::int64_t number = record.ligne;
        const std::string_view line = lines[i];
        if (std::count(line.begin(), line.end(), '\t') !=
            columns + (record.ok ? record.otherCells : 0))
            Fail("TSV row has another number of columns than the header", number);
        if (HasHiddenCharacter(line, true))
            Fail("raw control or format character in a TSV row", number);
        const std::string ligne = std::to_string(number) + '\t';
        if (line.substr(0, ligne.size()) != ligne)
            Fail("TSV line number", number);
        // The error column (at the header's "erreur"; a reading's other cells come after the
        // header's columns) is empty exactly for a reading.
        const auto errorIndex =
            std::count(lines[0].begin(),
                       lines[0].begin() + static_cast<std::ptrdiff_t>(lines[0].find("\terreur")),
                       '\t') +
            1;
        std::size_t errorStart = 0;
        for (std::ptrdiff_t k = 0; k < errorIndex; ++k)
            errorStart = line.find('\t', errorStart) + 1;
        const std::size_t errorEnd = std::min(line.find('\t', errorStart), line.size());
        if (record.ok != (errorStart == errorEnd))
            Fail("TSV reading or error", number);
        if (record.ok) {
            const std::size_t first = ligne.size();
            const std::size_t second = line.find('\t', first) + 1;
            const std::size_t third = line.find('\t', second);
            if (TsvFieldBytes(line.substr(first, second - 1 - first)) != record.prenom ||
                TsvFieldBytes(line.substr(second, third - second)) != record.nom)
                Fail("TSV names differ from the line's", number);
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    std::string unquoted(input);
    std::replace(unquoted.begin(), unquoted.end(), '"', '\'');
    // A workbook's first bytes (a ZIP or an OLE2 file) stop the batch before any line: it is
    // refused whole, which the model of lines below does not know.
    if (const TRun run = Run(unquoted, VelmarinCli::TBatchFormat::JsonLines);
        !run.result.workbook.empty()) {
        if (!unquoted.starts_with("PK\x03\x04") &&
            !unquoted.starts_with("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1"))
            Fail("a text taken for a workbook", 0);
        if (!run.out.empty() || run.result.lines != 0)
            Fail("a workbook read as lines", 0);
        return 0;
    }
    const TExpected expected = ExpectedRecords(unquoted);
    CheckJson(Run(unquoted, VelmarinCli::TBatchFormat::JsonLines), expected);
    CheckTsv(Run(unquoted, VelmarinCli::TBatchFormat::Tsv), expected);
    // Without the explanation the fast path takes the lines it knows: every byte as the general
    // path writes it, whatever the dialect found.
    for (const auto format : {VelmarinCli::TBatchFormat::JsonLines, VelmarinCli::TBatchFormat::Tsv,
                              VelmarinCli::TBatchFormat::Csv}) {
        const TRun fast = Run(input, format, false, true, false);
        const TRun general = Run(input, format, false, false, false);
        if (fast.out != general.out || fast.err != general.err)
            FailDiffering(fast, general);
    }
    return 0;
}
