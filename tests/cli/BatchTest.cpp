// SPDX-License-Identifier: GPL-3.0-or-later
// The batch on bytes in memory: the streaming run with malformed rows in the middle, the output
// formats, and the real spreadsheet exports of tests/cli/lists/.
#include "cli/Batch.h"

#include "cli/NameEdge.h"
#include "core/UUtil.h"
#include "tests/MemoryReader.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <csignal>
#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace VelmarinCli;

namespace {

// Splits the output at each '\n' and returns the lines without their breaks. For "a\nb\n" it gives
// {"a", "b"}. For "a\nb" it gives {"a"} and records a test failure, because a record that was only
// partly written must not pass unnoticed. Empty text gives no lines and no failure.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t from = 0;
    // Each pass takes the text from `from` up to the break found, then moves `from` just past that
    // break.
    for (std::size_t end; (end = text.find('\n', from)) != std::string::npos; from = end + 1)
        lines.push_back(text.substr(from, end - from));
    // `from` reaches the text's size only when the last byte was '\n', or when there was no text
    // at all.
    EXPECT_EQ(from, text.size()) << "output does not end with a line break";
    return lines;
}

} // namespace

namespace {

// What one in-memory batch produced: its counts, plus every byte it handed to the output and error
// writers.
struct TBatchRun {
    TBatchResult result;
    std::string out;
    std::string err;
};

// Runs a batch over `input`, fed `step` bytes per read. The default of 7 makes most lines and many
// multi-byte characters cross a read boundary. Both writers accept every byte, so writeFailed
// stays false. `format` overrides whatever the options held.
TBatchRun RunInMemory(const std::string& input, TBatchFormat format, std::size_t step = 7,
                      TBatchOptions options = {}) {
    TBatchRun run;
    options.format = format;
    // The default only applies when the caller gave no name, so a test can pass one such as
    // "clients.xlsx". "noms.tsv" is the name the expected messages quote.
    if (options.sourceName.empty())
        options.sourceName = "noms.tsv";
    // Both writers capture `run` by reference. The batch returns before `run` is returned, so they
    // never outlive it.
    run.result = RunBatch(
        MemoryReader(input, step),
        [&run](std::string_view bytes) {
            run.out.append(bytes);
            return true;
        },
        [&run](std::string_view bytes) {
            run.err.append(bytes);
            return true;
        },
        options);
    return run;
}

} // namespace

// Three lines: a tab-separated name ended by CRLF, a line with a space but no tab, and a line with
// an empty first name. Only the second is malformed. The third still yields a reading for
// "Dupont", numbered 3.
TEST(RunBatch, WritesOneJsonRecordPerLineAndReportsTheMalformedOne) {
    const TBatchRun run =
        RunInMemory("Jean\tDupont\r\nJean Dupont\n\tDupont\n", TBatchFormat::JsonLines);
    EXPECT_EQ(run.result.lines, 3);
    EXPECT_EQ(run.result.malformed, 1);
    EXPECT_FALSE(run.result.readFailed);
    EXPECT_FALSE(run.result.writeFailed);

    const std::vector<std::string> lines = Lines(run.out);
    ASSERT_EQ(lines.size(), 3u);
    // An error record carries only its line number and the message, with no name or numbers.
    EXPECT_EQ(lines[1], R"({"ligne":2,"erreur":")" + std::string(kErrorFullNameTab) + "\"}");
    // Records 0 and 2 are readings numbered i + 1. Record 0's nom being exactly "Dupont" shows
    // that the CR of its CRLF was not kept in the name.
    for (int i : {0, 2}) {
        const QJsonObject object =
            QJsonDocument::fromJson(QByteArray::fromStdString(lines[i])).object();
        EXPECT_EQ(object.value("ligne").toInt(), i + 1);
        EXPECT_EQ(object.value("nom").toString(), "Dupont");
    }
    // Fixed values: dieu 25 for "Jean Dupont", and essence 18 for the line with an empty first
    // name.
    EXPECT_EQ(
        QJsonDocument::fromJson(QByteArray::fromStdString(lines[0])).object().value("dieu").toInt(),
        25);
    EXPECT_EQ(QJsonDocument::fromJson(QByteArray::fromStdString(lines[2]))
                  .object()
                  .value("essence")
                  .toInt(),
              18);

    // One message per malformed line, "source, ligne N : message", then a summary that uses the
    // singular for a count of one.
    EXPECT_EQ(run.err, "velmarin-cli : noms.tsv, ligne 2 : " + std::string(kErrorFullNameTab) +
                           "\n"
                           "velmarin-cli : noms.tsv : 1 ligne mal formée sur 3 lues\n");
}

TEST(RunBatch, WritesTsvWithAHeaderAndTheErrorInTheRecordsPlace) {
    const TBatchRun run = RunInMemory("Jean\tDupont\n\x81\tx\nBcd\tFgh", TBatchFormat::Tsv);
    EXPECT_EQ(run.result.malformed, 1);
    const std::vector<std::string> lines = Lines(run.out);
    ASSERT_EQ(lines.size(), 4u);
    // Thirteen column names, the last being the error column.
    EXPECT_EQ(lines[0], "ligne\tprenom\tnom\tdieu\tguide\tvoix\tvelmarin\tessence\ttexte_dieu\t"
                        "texte_guide\ttexte_voix\ttexte_essence\terreur");
    // Line breaks inside the texts are written as backslash-n, so each record stays on one
    // physical line. A reading leaves the error column empty, so its row ends with a tab.
    EXPECT_EQ(lines[1], "1\tJean\tDupont\t25\t6\t19\t50\t70\tNITH-HAIAH\\n\\nDieu qui donne la "
                        "sagesse.\tLELAEL\\n\\nDieu louable.\tLEUVIAH\\n\\nDieu qui exauce les "
                        "pécheurs.\tAlchimie\t");
    // "2" followed by twelve tabs: the line number, eleven empty columns, then the message in the
    // thirteenth column.
    EXPECT_EQ(lines[2], "2\t\t\t\t\t\t\t\t\t\t\t\t" + std::string(kErrorUndefinedCp1252));
    EXPECT_EQ(lines[3].rfind("3\tBcd\tFgh\t7\t0\t7\t14\t16\tACHAIAH\\n", 0), 0u);
    // Every row, the header included, has the same 13 columns.
    for (const std::string& line : lines)
        EXPECT_EQ(std::count(line.begin(), line.end(), '\t'), 12) << line;
}

TEST(RunBatch, AnswersEachLineBeforeWaitingForTheNext) {
    // At a terminal the next read blocks until the user types: the record of the line already
    // typed must have been written by then.
    std::string out;
    int reads = 0;
    bool answeredBeforeSecondRead = false;
    // The first read supplies one whole line. It copies 12 bytes without looking at the size
    // RunBatch offers.
    const TReadFn read = [&](char* buffer, std::size_t) -> std::ptrdiff_t {
        if (++reads == 1) {
            std::memcpy(buffer, "Jean\tDupont\n", 12);
            return 12;
        }
        answeredBeforeSecondRead = out.find("\"ligne\":1") != std::string::npos;
        // Returning 0 ends the input, so the batch finishes after one line.
        return 0;
    };
    RunBatch(
        read,
        [&out](std::string_view bytes) {
            out.append(bytes);
            return true;
        },
        [](std::string_view) { return true; }, TBatchOptions{});
    EXPECT_TRUE(answeredBeforeSecondRead);
}

// 20000 lines of 12 bytes make 240000 bytes, read 4096 at a time. The writer refuses every write,
// so the batch must give up before reading them all.
TEST(RunBatch, StopsReadingWhenTheOutputRefusesBytes) {
    std::string input;
    for (int i = 0; i < 20000; ++i)
        input += "Jean\tDupont\n";
    TBatchOptions options;
    const TBatchResult result = RunBatch(
        MemoryReader(input, 4096), [](std::string_view) { return false; },
        [](std::string_view) { return true; }, options);
    EXPECT_TRUE(result.writeFailed);
    // Fewer than 20000 lines read shows that reading stopped after the refusal, rather than
    // running on to the end.
    EXPECT_LT(result.lines, 20000);
}

namespace {

// Parses one output line as JSON. A line that does not parse gives an empty object, so the field
// checks then fail instead of crashing.
QJsonObject ObjectOf(const std::string& line) {
    return QJsonDocument::fromJson(QByteArray::fromStdString(line)).object();
}

} // namespace

// 1001 lines that alternate a reading with a malformed line. Numbering must stay right as the line
// number gains a digit at 10, 100 and 1000. Index 0 is the TSV header, hence 1002 rows.
TEST(RunBatch, NumbersEveryLineAcrossEachNewDigit) {
    std::string input;
    for (int i = 0; i < 1001; ++i)
        input += i % 2 == 0 ? "a\tb\n" : "malformé\n";
    const TBatchRun run = RunInMemory(input, TBatchFormat::Tsv, 4096);
    const std::vector<std::string> lines = Lines(run.out);
    ASSERT_EQ(lines.size(), 1002u);
    // Row k must start with "k" and a tab, whether it is a reading or an error row.
    for (int ligne = 1; ligne <= 1001; ++ligne)
        ASSERT_EQ(lines[static_cast<std::size_t>(ligne)].rfind(std::to_string(ligne) + "\t", 0), 0u)
            << lines[static_cast<std::size_t>(ligne)];
    EXPECT_NE(run.err.find("noms.tsv, ligne 1000 : aucune tabulation"), std::string::npos);
}

TEST(RunBatch, ReadsEveryLineAlikeWhicheverWayItsNamesTake) {
    // Each pair: a line of ASCII and Latin-1 (the short way) and the same reading reached through
    // the general conversion (a decomposed accent, a character without a Windows-1252 code).
    const std::pair<std::string, std::string> pairs[] = {
        {"Élodie\tLefèvre", "E\u0301lodie\tLefe\u0300vre"},
        {"Zoë \"la Belle\"\tDu\\pont", "Zoe\u0308 \"la Belle\"\tDu\\pont😀"},
        {"Ærø\tÿ", "A\u030ar\u2019\tÿ"},
    };
    for (const auto& [latin, general] : pairs) {
        SCOPED_TRACE(latin);
        const TBatchRun run = RunInMemory(latin + "\n" + general + "\n", TBatchFormat::JsonLines);
        const std::vector<std::string> lines = Lines(run.out);
        ASSERT_EQ(lines.size(), 2u);
        const QJsonObject first = ObjectOf(lines[0]);
        const QJsonObject second = ObjectOf(lines[1]);
        // Splits the plain line at its tab to know the first name and the surname as written.
        const std::size_t tab = latin.find('\t');
        // The short-way line must keep its names exactly as written, accents included.
        EXPECT_EQ(first.value("prenom").toString(), QString::fromStdString(latin.substr(0, tab)));
        EXPECT_EQ(first.value("nom").toString(), QString::fromStdString(latin.substr(tab + 1)));
        // Every computed field, the texts included, must match between the two ways of reaching
        // the reading.
        for (const char* key : {"dieu", "guide", "voix", "velmarin", "essence", "textes"})
            EXPECT_EQ(first.value(key), second.value(key)) << key;
    }
}

// The fast path and the general path must produce byte-identical output and error messages, over
// an input that mixes many kinds of line. That includes byte order marks, CRLF, blank lines,
// quotes, single-byte accents, extra cells, very long names and a last line without a break.
TEST(RunBatch, WritesTheSameBytesWithOrWithoutTheFastPath) {
    using namespace std::string_literals;
    const std::string input = "\xEF\xBB\xBFJean\tDupont\r\n\nÉlodie\tLefèvre\nZoë \"la Belle\"\tx\n"
                              "Œdipe\tRoi\nsans tabulation\nH\xe9l\xe8ne\tx\na\tb\tc\n\t\n"s +
                              std::string(5000, 'e') + "\t" + std::string(3000, 'z') +
                              "\nJ\0e\tx\nA\x1b]0;t\x07\tD\n\xc3\xa9\xc3\tx\nfin\tsans saut";
    for (const TBatchFormat format : {TBatchFormat::JsonLines, TBatchFormat::Tsv}) {
        SCOPED_TRACE(format == TBatchFormat::Tsv ? "tsv" : "json");
        TBatchOptions general;
        general.fastPath = false;
        // Reads of 5 bytes split lines and multi-byte characters, so both paths also see their
        // input in pieces.
        const TBatchRun fast = RunInMemory(input, format, 5);
        const TBatchRun reference = RunInMemory(input, format, 5, general);
        EXPECT_EQ(fast.out, reference.out);
        EXPECT_EQ(fast.err, reference.err);
        // Both paths must agree on the same three malformed lines.
        EXPECT_EQ(fast.result.malformed, 3);
    }
}

TEST(RunBatch, WritesARecordLargerThanItsOutputBlockWholeAndNeverHoldsItWhole) {
    // Every byte of these names is escaped, so the record outgrows any block size: it is handed
    // on as it is escaped, in writes far smaller than itself, in every format.
    const std::string prenom(300'000, '\\');
    const std::string nom = std::string(1'000'000, '\x01') + "é";
    const std::string input = "a\tb\n" + prenom + "\t" + nom + "\nc\td\n";
    for (const TBatchFormat format :
         {TBatchFormat::JsonLines, TBatchFormat::Tsv, TBatchFormat::Csv})
        for (const bool explain : {false, true}) {
            SCOPED_TRACE(std::to_string(static_cast<int>(format)) + (explain ? " explain" : ""));
            std::string out;
            std::size_t largest = 0;
            TBatchOptions options;
            options.format = format;
            options.explain = explain;
            const TBatchResult result = RunBatch(
                MemoryReader(input, 65536),
                [&](std::string_view bytes) {
                    // Tracks the largest single write. The record must reach the writer in pieces,
                    // never as one block.
                    largest = std::max(largest, bytes.size());
                    out.append(bytes);
                    return true;
                },
                [](std::string_view) { return true; }, options);
            // The huge line is a reading, not an error, in every format, with or without the
            // explanation.
            EXPECT_FALSE(result.AnyLineFailed());
            // The whole output must exceed six bytes for each byte of the surname, so the escaped
            // record did arrive in full.
            EXPECT_GT(out.size(), 6 * nom.size());
            EXPECT_LE(largest, std::size_t{1} << 20);
            // Only plain JSON lines are parsed back. The other formats are checked for size and
            // write bound alone.
            if (format != TBatchFormat::JsonLines || explain)
                continue;
            const std::vector<std::string> lines = Lines(out);
            ASSERT_EQ(lines.size(), 3u);
            const QJsonObject object = ObjectOf(lines[1]);
            EXPECT_EQ(object.value("prenom").toString(), QString::fromStdString(prenom));
            EXPECT_EQ(object.value("nom").toString(), QString::fromStdString(nom));
            // The line after the huge one starts a fresh, ordinary record numbered 3, so nothing
            // of the big one spilled into it.
            EXPECT_EQ(lines[2].rfind(R"({"ligne":3,"prenom":"c","nom":"d",)", 0), 0u);
        }
}

TEST(RunBatch, AnswersALineLongerThanTheLongestWithAnErrorRecord) {
    TBatchOptions options;
    // Lines longer than 100 bytes are refused. The second line is 101 x's plus a tab and "z", 103
    // bytes in all.
    options.dialect.longestLine = 100;
    const TBatchRun run = RunInMemory("a\tb\n" + std::string(101, 'x') + "\tz\nc\td\n",
                                      TBatchFormat::JsonLines, 7, options);
    const std::vector<std::string> lines = Lines(run.out);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[1], R"({"ligne":2,"erreur":")" + std::string(kErrorLineTooLong) + "\"}");
    EXPECT_EQ(run.err, "velmarin-cli : noms.tsv, ligne 2 : " + std::string(kErrorLineTooLong) +
                           "\nvelmarin-cli : noms.tsv : 1 ligne mal formée sur 3 lues\n");
    EXPECT_EQ(run.result.malformed, 1);
}

TEST(RunBatch, DropsOneByteOrderMarkAtTheStartAndSkipsEmptyLinesKeepingTheNumbers) {
    const std::string bom = "\xEF\xBB\xBF";
    struct TCase {
        const char* label;
        std::string input;
        std::vector<std::string> records; // "ligne:prenom" for a reading, "ligne!" for an error
        // The expected count of empty lines, which are skipped but still numbered.
        std::int64_t empty;
    };
    const TCase cases[] = {
        {"mark at the start", bom + "Jean\tDupont\n", {"1:Jean"}, 0},
        {"mark on a later line is a character",
         "a\tb\n" + bom + "Jean\tx\n",
         {"1:a", "2:\\ufeffJean"},
         0},
        {"only one mark dropped", bom + bom + "Jean\tx", {"1:\\ufeffJean"}, 0},
        {"mark then an empty line", bom + "\n\tx\n", {"2:"}, 1},
        {"empty lines around and between",
         "\n\r\nJean\tDupont\n\n\nno tab\n\n",
         {"3:Jean", "6!"},
         5},
        {"a line of spaces is not empty", "  \n", {"1!"}, 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.label);
        // Reads of 3 bytes. In some cases the mark crosses a read boundary.
        const TBatchRun run = RunInMemory(c.input, TBatchFormat::JsonLines, 3);
        EXPECT_EQ(run.result.empty, c.empty);
        std::vector<std::string> records;
        for (const std::string& line : Lines(run.out)) {
            const QJsonObject object =
                QJsonDocument::fromJson(QByteArray::fromStdString(line)).object();
            const std::string ligne = std::to_string(object.value("ligne").toInt());
            // The name as written, its U+FEFF escaped.
            const std::size_t from = line.find(R"("prenom":")") + 10;
            // An error record keeps only its number and "!", since which error it is does not
            // matter here.
            records.push_back(object.contains("erreur")
                                  ? ligne + "!"
                                  : ligne + ":" + line.substr(from, line.find('"', from) - from));
        }
        EXPECT_EQ(records, c.records);
    }
}

// The counts the page's summary sentence is made of: lines read, readings, empty and malformed
// lines, and the first malformed line, where the page sends the user.
TEST(RunBatch, CountsEachKindOfLineAndKeepsTheFirstFailure) {
    // One expected value for each count the batch reports. firstFailedLine is 0 when no line
    // failed.
    struct TCase {
        const char* label;
        std::string input;
        std::int64_t lines, readings, empty, malformed, firstFailedLine;
    };
    const TCase cases[] = {
        {"all well", "Jean\tDupont\nZoé\tMartin\n", 2, 2, 0, 0, 0},
        {"a header and empty lines", "Prénom;Nom\n\nJean;Dupont\n\n", 4, 1, 2, 0, 0},
        {"the first of three failures",
         "Jean\tDupont\nseul\nZoé\tMartin\naussi seul\n\"ouvert\tx\n", 5, 2, 0, 3, 2},
        {"a failure on the first line", "seul\nJean\tDupont\n", 2, 1, 0, 1, 1},
        {"a header of whole names", "name\tville\nJean\tDupont\n", 2, 0, 0, 1, 2},
        // The first bytes are Windows-1252, though the row that shows it converts nothing.
        {"UTF-8 after an unclosed quote in Windows-1252",
         "\"" + std::string(300, '\xe9') + "\nÉlodie\tMartin\n", 2, 0, 0, 2, 1},
    };
    // Each case runs with and without the fast path, and every count must agree between the two.
    for (const TCase& c : cases)
        for (const bool fastPath : {true, false}) {
            SCOPED_TRACE(std::string(c.label) + (fastPath ? ", fast path" : ""));
            TBatchOptions options;
            options.fastPath = fastPath;
            const TBatchRun run = RunInMemory(c.input, TBatchFormat::JsonLines, 3, options);
            EXPECT_EQ(run.result.lines, c.lines);
            EXPECT_EQ(run.result.readings, c.readings);
            EXPECT_EQ(run.result.empty, c.empty);
            EXPECT_EQ(run.result.malformed, c.malformed);
            EXPECT_EQ(run.result.firstFailedLine, c.firstFailedLine);
        }
}

TEST(RunBatch, AnswersARecordThatRunsOutOfMemoryWithAnErrorRecordAndGoesOn) {
    for (const TBatchFormat format : {TBatchFormat::JsonLines, TBatchFormat::Tsv}) {
        const bool tsv = format == TBatchFormat::Tsv;
        SCOPED_TRACE(tsv ? "tsv" : "json");
        std::string out;
        std::string err;
        TBatchOptions options;
        options.format = format;
        options.explain = true;
        options.sourceName = "noms.tsv";
        options.beforeRecord = [](std::int64_t ligne) {
            if (ligne == 2 || ligne == 4)
                throw std::bad_alloc();
        };
        const TBatchResult result = RunBatch(
            MemoryReader("a\tb\nJean\tDupont\nsans tabulation\nc\td\ne\tf\n", 5),
            [&out](std::string_view bytes) {
                out.append(bytes);
                return true;
            },
            [&err](std::string_view bytes) {
                err.append(bytes);
                return true;
            },
            options);
        // All five lines are read. The two out-of-memory lines are counted apart from the one
        // malformed line, and both kinds make AnyLineFailed true.
        EXPECT_EQ(result.lines, 5);
        EXPECT_EQ(result.outOfMemory, 2);
        EXPECT_EQ(result.malformed, 1);
        EXPECT_TRUE(result.AnyLineFailed());
        const std::vector<std::string> lines = Lines(out);
        // TSV adds its header row, so the records start one row later.
        ASSERT_EQ(lines.size(), tsv ? 6u : 5u);
        const std::string memory = "mémoire insuffisante pour cette ligne";
        const std::size_t first = tsv ? 1 : 0;
        // The out-of-memory record has the same shape as any error record. In this TSV with the
        // explanation, one more empty cell follows the message.
        EXPECT_EQ(lines[first + 1], tsv ? "2\t\t\t\t\t\t\t\t\t\t\t\t" + memory + "\t"
                                        : R"({"ligne":2,"erreur":")" + memory + "\"}");
        EXPECT_EQ(lines[first + 4].rfind(tsv ? "5\te\tf\t" : R"({"ligne":5,"prenom":"e")", 0), 0u);
        // The summary names both kinds of failure with their own counts, then the number of lines
        // read.
        EXPECT_EQ(err, "velmarin-cli : noms.tsv, ligne 2 : " + memory +
                           "\n"
                           "velmarin-cli : noms.tsv, ligne 3 : " +
                           std::string(kErrorFullNameTab) +
                           "\n"
                           "velmarin-cli : noms.tsv, ligne 4 : " +
                           memory +
                           "\n"
                           "velmarin-cli : noms.tsv : 1 ligne mal formée et 2 lignes non calculées "
                           "faute de mémoire, sur 5 lues\n");
    }
}

TEST(RunBatch, ReadsAWindows1252FileSayingSoOnceAndReportsAMixOfEncodingsOnItsLines) {
    // Windows-1252 throughout: read as such, said once.
    const TBatchRun cp1252 =
        RunInMemory("H\xe9l\xe8ne\tDupont\nJean\tDupont\nZo\xe9\tx\n", TBatchFormat::JsonLines);
    EXPECT_EQ(cp1252.result.malformed, 0);
    EXPECT_EQ(Lines(cp1252.out)[0].rfind(R"({"ligne":1,"prenom":"Hélène","nom":"Dupont")", 0), 0u);
    // The choice of encoding is said once, as a notice on err, not once per line.
    EXPECT_EQ(cp1252.err, "velmarin-cli : noms.tsv : " + std::string(kNoticeWindows1252) + "\n");

    // UTF-8 lines first, then Windows-1252 ones: no conversion of the whole file reads both, so
    // each such line is an error that names the mix and the option, in full once on err.
    const TBatchRun mixed = RunInMemory("Zoé\tMartin\nH\xe9l\xe8ne\tx\na\tL\xe9"
                                        "a\nÉlodie\ty\n",
                                        TBatchFormat::JsonLines);
    EXPECT_EQ(mixed.result.malformed, 2);
    const std::vector<std::string> lines = Lines(mixed.out);
    ASSERT_EQ(lines.size(), 4u);
    // Both error records name the --encoding option.
    for (const std::size_t i : {1u, 2u})
        EXPECT_NE(lines[i].find("--encoding"), std::string::npos) << lines[i];
    EXPECT_EQ(lines[3].rfind(R"({"ligne":4,"prenom":"Élodie")", 0), 0u);
    // The full message appears for the first mixed line, a shorter one for the next.
    EXPECT_EQ(mixed.err, "velmarin-cli : noms.tsv, ligne 2 : " + std::string(kErrorMixedNotUtf8) +
                             "\n"
                             "velmarin-cli : noms.tsv, ligne 3 : " +
                             std::string(kErrorMixedShortNotUtf8) +
                             "\n"
                             "velmarin-cli : noms.tsv : 2 lignes mal formées sur 4 lues\n");
}

TEST(RunBatch, ReadsUtf16AsSpreadsheetsWriteIt) {
    using namespace std::string_literals;
    // Both UTF-16 inputs must give this record, numbered 3 because two blank lines come first.
    const std::string expected = R"({"ligne":3,"prenom":"Jean","nom":"Du")";
    // Blank lines before the first name, without a mark; big-endian with its mark.
    const TBatchRun noMark =
        RunInMemory("\n\0\n\0J\0e\0a\0n\0\t\0D\0u\0\r\0\n\0"s, TBatchFormat::JsonLines, 3);
    const TBatchRun big =
        RunInMemory("\xfe\xff\0\n\0\n\0J\0e\0a\0n\0\t\0D\0u"s, TBatchFormat::JsonLines, 3);
    for (const TBatchRun* run : {&noMark, &big}) {
        // A UTF-16 input read by its detected order needs no notice on err.
        EXPECT_EQ(run->err, "");
        ASSERT_EQ(Lines(run->out).size(), 1u);
        EXPECT_EQ(Lines(run->out)[0].rfind(expected, 0), 0u);
    }
    // A lone surrogate is no character: its row is an error.
    const TBatchRun lone = RunInMemory("\xff\xfe"
                                       "a\0\t\0\x00\xd8\n\0"s,
                                       TBatchFormat::JsonLines);
    ASSERT_EQ(Lines(lone.out).size(), 1u);
    EXPECT_EQ(Lines(lone.out)[0], R"({"ligne":1,"erreur":")" + std::string(kErrorUtf16) + "\"}");
}

TEST(RunBatch, ReadsTheEncodingGivenAndRefusesAByteOrderMarkThatContradictsIt) {
    using namespace std::string_literals;
    // The same line in both byte orders.
    const std::string le = "J\0e\0a\0n\0\t\0D\0u\0\n\0"s;
    const std::string be = "\0J\0e\0a\0n\0\t\0D\0u\0\n"s;
    // Greek in big-endian order has no NUL but its separators'.
    const std::string greek = "\x03\x93\x03\xb9\x03\xac\x03\xbd\x03\xbd\x03\xb7\x03\xc2\0\t"
                              "\x03\xa0\x03\xb1\x03\xc0\x03\xb1\0\n"s;
    struct TCase {
        const char* label;
        std::string input;
        UUtil::TEncoding encoding;
        std::string out; // the start of the first record, or "" for a refusal
        std::string err;
    };
    const std::string jean = R"({"ligne":1,"prenom":"Jean","nom":"Du")";
    // An encoding that agrees with the mark reads as without the mark. Plain Utf16 finds the order
    // itself, and the Greek case shows it can do so without NUL bytes in the letters. A mark that
    // contradicts the given encoding refuses the input, naming both.
    const TCase cases[] = {
        {"utf-16le", le, UUtil::TEncoding::Utf16Le, jean, ""},
        {"utf-16le with its mark", "\xff\xfe" + le, UUtil::TEncoding::Utf16Le, jean, ""},
        {"utf-16be", be, UUtil::TEncoding::Utf16Be, jean, ""},
        {"utf-16be with its mark", "\xfe\xff" + be, UUtil::TEncoding::Utf16Be, jean, ""},
        {"utf-16, little-endian", le, UUtil::TEncoding::Utf16, jean, ""},
        {"utf-16, big-endian Greek", greek, UUtil::TEncoding::Utf16,
         R"({"ligne":1,"prenom":"Γιάννης","nom":"Παπα")", ""},
        {"utf-16be given, little-endian mark", "\xff\xfe" + le, UUtil::TEncoding::Utf16Be, "",
         "velmarin-cli : noms.tsv : la marque d'ordre des octets au début du fichier dit "
         "UTF-16LE, --encoding dit UTF-16BE : donnez le bon codage, ou aucun\n"},
        {"windows-1252 given, UTF-8 mark", "\xef\xbb\xbfJean\tDu\n", UUtil::TEncoding::Windows1252,
         "",
         "velmarin-cli : noms.tsv : la marque d'ordre des octets au début du fichier dit "
         "UTF-8, --encoding dit Windows-1252 : donnez le bon codage, ou aucun\n"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.label);
        TBatchOptions options;
        options.dialect.encoding = c.encoding;
        const TBatchRun run = RunInMemory(c.input, TBatchFormat::JsonLines, 3, options);
        EXPECT_EQ(run.err, c.err);
        // The input is refused exactly in the cases that expect no record.
        EXPECT_EQ(run.result.inputRefused, c.out.empty());
        // A refused input writes nothing to the output.
        if (c.out.empty())
            EXPECT_EQ(run.out, "");
        else
            EXPECT_EQ(run.out.rfind(c.out, 0), 0u) << run.out;
    }
}

TEST(RunBatch, FindsTheLineEndsWhereverTheFirstLineEnds) {
    // A header of many columns, longer than the first bytes the reader looks at.
    std::string header = "Prénom;Nom";
    // Sixty extra columns make the header line some 640 bytes long.
    for (int i = 0; i < 60; ++i)
        header += ";colonne" + std::to_string(i);
    // Each line-end convention is tried with one-byte reads, small reads and one large read. The
    // header must be recognised whichever way its end falls.
    for (const std::string end : {"\r", "\r\n", "\n"}) {
        SCOPED_TRACE(end == "\r" ? "CR" : end == "\n" ? "LF" : "CRLF");
        for (const std::size_t step : {1, 7, 4096}) {
            const TBatchRun run =
                RunInMemory(header + end + "Jean;Dupont" + end + "Zoé;Martin" + end,
                            TBatchFormat::JsonLines, step);
            EXPECT_EQ(run.err, "");
            const std::vector<std::string> lines = Lines(run.out);
            ASSERT_EQ(lines.size(), 2u);
            EXPECT_EQ(lines[0].rfind(R"({"ligne":2,"prenom":"Jean","nom":"Dupont",)", 0), 0u);
            EXPECT_EQ(lines[1].rfind(R"({"ligne":3,"prenom":"Zoé","nom":"Martin",)", 0), 0u);
        }
    }
}

TEST(RunBatch, ReadsItsOwnTsvBackIntoTheSameReadings) {
    // Names with what the TSV escapes, quotes and a backslash before no escape.
    const std::string input = "\"tab\there\"\tDupont\n"
                              "back\\slash\t\"\"\"quoted\"\"\"\n"
                              "\"ligne\nsur deux\"\t\xe2\x80\xae\xf3\xa0\x80\x81x\\q\n"
                              "Jean\tDupont\n";
    for (const bool explain : {false, true}) {
        SCOPED_TRACE(explain ? "with the explanation column" : "plain");
        TBatchOptions options;
        options.explain = explain;
        const TBatchRun json = RunInMemory(input, TBatchFormat::JsonLines, 5, options);
        const TBatchRun tsv = RunInMemory(input, TBatchFormat::Tsv, 5, options);
        ASSERT_EQ(tsv.err, "");
        // The batch's own TSV is fed back as input with default options.
        const TBatchRun again = RunInMemory(tsv.out, TBatchFormat::JsonLines, 5);
        ASSERT_EQ(again.err, "");
        const std::vector<std::string> before = Lines(json.out);
        const std::vector<std::string> after = Lines(again.out);
        ASSERT_EQ(after.size(), before.size());
        // The two runs must hold the same number of records, and each pair is compared field by
        // field.
        for (std::size_t i = 0; i < after.size(); ++i) {
            const QJsonObject first = ObjectOf(before[i]);
            const QJsonObject second = ObjectOf(after[i]);
            for (const char* key :
                 {"prenom", "nom", "dieu", "guide", "voix", "velmarin", "essence"})
                EXPECT_EQ(second.value(key), first.value(key)) << key << " of record " << i;
            // The TSV's other columns come back as the row's other cells.
            EXPECT_EQ(second.value("autres").toArray().first().toString().toStdString(),
                      std::to_string(first.value("ligne").toInt()));
        }
    }
    // A TSV of another program keeps its backslashes.
    const TBatchRun plain = RunInMemory("prenom\tnom\nback\\slash\tx\\ty\n", TBatchFormat::Tsv);
    EXPECT_NE(plain.out.find("\tback\\\\slash\tx\\\\ty\t"), std::string::npos) << plain.out;
}

TEST(RunBatch, AnswersARowOfTooManyCellsWithAnErrorRecord) {
    const std::size_t most = UUtil::TRowReader::kMostCells;
    // "Jean", "Dupont" and most − 2 more tabs make exactly kMostCells cells, the widest allowed
    // row.
    const std::string widest = "Jean\tDupont" + std::string(most - 2, '\t') + "\n";
    // kMostCells tabs split a line into kMostCells + 1 cells, one too many.
    const std::string tooWide = std::string(most, '\t') + "\n";
    // The quoted tab does not split, so this row also has kMostCells + 1 cells.
    const std::string quoted = "\"a\tb\"" + std::string(most, '\t') + "\n";
    const TBatchRun run =
        RunInMemory(widest + tooWide + quoted + "Zoé\tMartin\n", TBatchFormat::JsonLines, 4096);
    const std::vector<std::string> lines = Lines(run.out);
    ASSERT_EQ(lines.size(), 4u);
    // The widest row keeps every cell beyond the two names among the other cells.
    EXPECT_EQ(ObjectOf(lines[0]).value("autres").toArray().size(),
              static_cast<qsizetype>(most - 2));
    for (const int i : {1, 2})
        EXPECT_EQ(ObjectOf(lines[i]).value("erreur").toString().toStdString(),
                  UUtil::kErrorTooManyCells);
    // The line after the two refused rows is still read.
    EXPECT_EQ(ObjectOf(lines[3]).value("nom").toString(), "Martin");
    EXPECT_EQ(run.result.malformed, 2);
}

TEST(RunBatch, SaysWhatAFileReadAsWindows1252CannotHoldAndWhatAHeaderWithoutTitlesCosts) {
    // 0x81 has no character in Windows-1252: not a matter of UTF-8.
    const TBatchRun undefined =
        RunInMemory("Andr\xe9\tDupont\nX\x81z\tY\nL\xe9o\tMartin\n", TBatchFormat::JsonLines);
    std::vector<std::string> lines = Lines(undefined.out);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(ObjectOf(lines[1]).value("erreur").toString().toStdString(),
              UUtil::kErrorUndefinedCp1252);
    EXPECT_EQ(ObjectOf(lines[2]).value("prenom").toString(), "Léo");

    TBatchOptions options;
    // Forcing a header on a file whose first row has no recognisable titles.
    options.dialect.header = UUtil::THeader::Yes;
    const TBatchRun noTitle = RunInMemory("Jean\tDupont\nZoé\tMartin\nAnne\tPetit\n",
                                          TBatchFormat::JsonLines, 7, options);
    // The notice explains what forcing the header cost.
    EXPECT_EQ(noTitle.err,
              "velmarin-cli : noms.tsv : " + std::string(UUtil::kNoticeHeaderWithoutTitles) + "\n");
    // The first of the three lines was taken as the header, so only two records remain.
    EXPECT_EQ(Lines(noTitle.out).size(), 2u);
    const TBatchRun titled =
        RunInMemory("Nom\tPrénom\nDupont\tJean\n", TBatchFormat::JsonLines, 7, options);
    // A first row with recognised titles gives no notice.
    EXPECT_EQ(titled.err, "");
}

TEST(RunBatch, ClosesAQuoteAtTheLineEndForLinesTypedAtATerminal) {
    TBatchOptions options;
    // At a terminal, an open quote ends with its line instead of swallowing the next lines.
    options.dialect.interactive = true;
    const TBatchRun run = RunInMemory("Jean;\"Dupont\nZoé;Martin\n\"Anne\";\"Le\nGoff\"\n",
                                      TBatchFormat::JsonLines, 1, options);
    const std::vector<std::string> lines = Lines(run.out);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(ObjectOf(lines[0]).value("erreur").toString().toStdString(),
              UUtil::kErrorUnclosedQuote);
    EXPECT_EQ(ObjectOf(lines[1]).value("prenom").toString(), "Zoé");
    EXPECT_EQ(ObjectOf(lines[2]).value("ligne").toInt(), 3);
    EXPECT_EQ(ObjectOf(lines[3]).value("erreur").toString().toStdString(),
              UUtil::kErrorNoSemicolon);
}

TEST(RunBatch, CountsTheRecordsThatArrivedWholeWhateverTheirSize) {
    // Records far larger than the output's blocks: a long name, or the explanation.
    const std::string input =
        "Jean\tDupont\n" + std::string(300000, 'x') + "\tY\nAnne\tPetit\nZoé\tMartin\n";
    for (const TBatchFormat format :
         {TBatchFormat::JsonLines, TBatchFormat::Tsv, TBatchFormat::Csv})
        for (const bool explain : {false, true})
            for (const std::uint64_t room : {std::uint64_t{2}, std::uint64_t{40000},
                                             std::uint64_t{400000}, std::uint64_t{700000}}) {
                SCOPED_TRACE(std::to_string(static_cast<int>(format)) +
                             (explain ? " explained" : "") + ", room for " + std::to_string(room));
                // The whole output, then what a disk of that room takes of it.
                TBatchOptions options;
                options.explain = explain;
                // A first run with an unlimited writer gives the full output. Its record ends
                // serve as reference.
                const std::string whole = RunInMemory(input, format, 4096, options).out;
                std::uint64_t arrived = 0;
                options.format = format;
                // The batch reads this counter to know how many bytes truly arrived.
                options.outputArrived = &arrived;
                const TBatchResult result = RunBatch(
                    MemoryReader(input, 4096),
                    [&arrived, room](std::string_view bytes) {
                        // The count never goes past room, and the writer refuses once it is full.
                        // For example, with a room of 2 the first write counts 2 bytes and returns
                        // false.
                        arrived += std::min<std::uint64_t>(bytes.size(), room - arrived);
                        return arrived < room;
                    },
                    [](std::string_view) { return true; }, options);
                // When everything fits, no write failed and there is nothing to check.
                if (room >= whole.size())
                    continue;
                ASSERT_TRUE(result.writeFailed);
                // The records that end within the bytes that arrived, and where the last ends.
                const std::string_view end = format == TBatchFormat::Csv ? "\r\n" : "\n";
                std::int64_t records = 0;
                std::uint64_t lastEnd = 0;
                // TSV and CSV begin with a header line, which the batch does not count as a
                // record. Hence the subtraction of 1, never below zero.
                const bool header = format != TBatchFormat::JsonLines;
                // Counts the line ends whose last byte fell within what arrived, and remembers the
                // last of them.
                for (std::size_t at = 0; (at = whole.find(end, at)) != std::string::npos;) {
                    at += end.size(); // names and texts hold their line breaks escaped or bare
                    if (at > arrived)
                        break;
                    lastEnd = at;
                    ++records;
                }
                EXPECT_EQ(result.wholeRecords,
                          header ? std::max<std::int64_t>(records - 1, 0) : records);
                // Everything after the last complete record is what must be cut. With a room of 2
                // that is the 2 bytes that arrived.
                EXPECT_EQ(result.bytesAfterLastRecord, arrived - lastEnd);
            }
}

TEST(RunBatch, StopsInsideALongExplanationAndTellsWhatToCut) {
    // The second line's first name is two million letters long. With the explanation on, its
    // record takes several megabytes.
    const std::string input = "Jean\tDupont\n" + std::string(2000000, 'e') + "\tY\nZoé\tMartin\n";
    for (const TBatchFormat format :
         {TBatchFormat::JsonLines, TBatchFormat::Tsv, TBatchFormat::Csv}) {
        SCOPED_TRACE(static_cast<int>(format));
        volatile std::sig_atomic_t signal = 0;
        TBatchOptions options;
        options.format = format;
        options.explain = true;
        options.stopSignal = &signal;
        std::string out;
        // The signal comes once a megabyte of the long record has gone out.
        const TBatchResult result = RunBatch(
            MemoryReader(input, 4096),
            [&out, &signal](std::string_view bytes) {
                out.append(bytes);
                // The signal is raised from inside the writer, while the long record is partway
                // out.
                if (out.size() > (std::size_t{1} << 20))
                    signal = SIGINT;
                return true;
            },
            [](std::string_view) { return true; }, options);
        EXPECT_EQ(result.stoppedBy, SIGINT);
        // Only the first line counts as read, because the interrupted one is never finished.
        EXPECT_EQ(result.lines, 1);
        // Not the whole explanation of two million letters, and ended on its own line.
        EXPECT_LT(out.size(), std::size_t{3} << 20);
        // Some bytes came after the last whole record, but fewer than the whole output.
        ASSERT_GT(result.bytesAfterLastRecord, 0u);
        ASSERT_LT(result.bytesAfterLastRecord, out.size());
        // The partial record is still closed by a line break.
        EXPECT_EQ(out.back(), '\n');
        // Cut there, the output ends on the first record.
        const std::string kept = out.substr(0, out.size() - result.bytesAfterLastRecord);
        // How each format's first record ends: in CSV a quoted last cell then CRLF, in TSV a bare
        // line feed, in JSON the closing brace.
        const std::string_view last = format == TBatchFormat::Csv   ? "\"\r\n"
                                      : format == TBatchFormat::Tsv ? "\n"
                                                                    : "}\n";
        // Cutting the reported tail leaves exactly the first record.
        EXPECT_TRUE(kept.ends_with(last));
        // Nothing of the long name stays once the tail is cut.
        EXPECT_EQ(kept.find(std::string(50, 'e')), std::string::npos);
    }
}

TEST(RunBatch, ComputesALongNameInPiecesThatSeeTheStopSignal) {
    // Decomposed letters on every side of the pieces' cuts: the reading is the whole name's.
    std::string prenom;
    // The pattern repeats until the name passes 3 MiB. Decomposed accents and a two-byte ligature
    // then fall on the cuts between pieces.
    while (prenom.size() < (std::size_t{3} << 20))
        prenom += "Ze\xCC\x81lie \xC5\x92"
                  "dipe-";
    const std::string input = prenom + "\tMartin\n";
    std::string prenomScratch, nomScratch;
    // The reference numbers, computed in one call over the whole name.
    const UUtil::TReadingNumbers whole =
        UUtil::ComputeResultSheet(CoreName(prenom, prenomScratch), CoreName("Martin", nomScratch))
            .numbers;
    const TBatchRun run = RunInMemory(input, TBatchFormat::JsonLines, 65536);
    const QJsonObject record = QJsonDocument::fromJson(QByteArray::fromStdString(run.out)).object();
    EXPECT_EQ(record.value("dieu").toInt(), whole.dieu);
    EXPECT_EQ(record.value("guide").toInt(), whole.guide);
    EXPECT_EQ(record.value("voix").toInt(), whole.voix);
    // The record's "velmarin" field holds the sum.
    EXPECT_EQ(record.value("velmarin").toInt(), whole.sum);
    EXPECT_EQ(record.value("essence").toInt(), whole.essence);

    // A signal that comes during the first piece ends the batch before the next one, without
    // the record.
    volatile std::sig_atomic_t signal = 0;
    int pieces = 0;
    UUtil::TBatchHost host;
    // A host whose name step counts its calls and raises the stop signal from the first one.
    host.coreName = [&](std::string_view utf8, std::string& scratch) {
        ++pieces;
        signal = SIGTERM;
        return CoreName(utf8, scratch);
    };
    TBatchOptions options;
    options.stopSignal = &signal;
    std::string out;
    // The overload that takes a host, so the name computation can be replaced.
    const TBatchResult result = UUtil::RunBatch(
        MemoryReader(input, 65536),
        [&out](std::string_view bytes) {
            out.append(bytes);
            return true;
        },
        [](std::string_view) { return true; }, options, host);
    // Exactly one piece ran: the signal is looked at between pieces, and the second never starts.
    EXPECT_EQ(pieces, 1);
    EXPECT_EQ(result.stoppedBy, SIGTERM);
    // The interrupted line is neither counted nor written.
    EXPECT_EQ(result.lines, 0);
    EXPECT_EQ(out, "");
}

namespace {

// What a batch makes of a file of tests/cli/lists/: "ligne:prenom|nom" for each reading (with
// "|" and each other cell after), "ligne!error" for each error record.
std::vector<std::string> ListRecords(const std::string& name, TBatchOptions options = {}) {
    // The file is read in binary so that CR bytes and UTF-16 arrive as stored. A missing file
    // gives empty input, which the next check flags.
    std::ifstream file(std::string(VELMARIN_LISTS) + "/" + name, std::ios::binary);
    const std::string input((std::istreambuf_iterator<char>(file)), {});
    EXPECT_FALSE(input.empty()) << name;
    const TBatchRun run = RunInMemory(input, TBatchFormat::JsonLines, 5, options);
    std::vector<std::string> records;
    for (const std::string& line : Lines(run.out)) {
        const QJsonObject object =
            QJsonDocument::fromJson(QByteArray::fromStdString(line)).object();
        std::string record = std::to_string(object.value("ligne").toInt());
        if (object.contains("erreur")) {
            record += "!" + object.value("erreur").toString().toStdString();
        } else {
            record += ":" + object.value("prenom").toString().toStdString() + "|" +
                      object.value("nom").toString().toStdString();
            // Cells beyond the two names follow in order, each after a "|".
            for (const QJsonValue cell : object.value("autres").toArray())
                record += "|" + cell.toString().toStdString();
        }
        records.push_back(record);
    }
    return records;
}

} // namespace

TEST(RunBatch, ReadsTheListsSpreadsheetsExport) {
    struct TCase {
        const char* file;
        std::vector<std::string> records;
        UUtil::TEncoding encoding = UUtil::TEncoding::Detect;
    };
    const std::string unclosed = "4!" + std::string(kErrorUnclosedQuote);
    // A file given an encoding other than Detect is read as that encoding. Only the ISO-8859-15
    // file needs one.
    const TCase cases[] = {
        // "CSV (séparateur : point-virgule)" from a French spreadsheet on Windows.
        {"export-tableur-fr.csv",
         {"2:Hélène|Dupré|Paris", "3:Jean|Dupont|Lyon", "4:Œdipe|Roi|Thèbes"}},
        {"virgules.csv", {"2:Marie-Ève|Le Goff, de|dit \"Jo\"", "3:Jean|Dupont|"}},
        // "Texte Unicode": UTF-16LE with its mark, tabs, CRLF.
        {"texte-unicode.txt", {"2:Zoé|Martin", "3:Jean|Dupont"}},
        // Columns found by their titles, trailing empty columns carried.
        {"colonnes.tsv", {"2:Jean|Dupont||", "3:Zoé|Martin||"}},
        {"mac.csv", {"2:Jean|Dupont", "3:Zoé|Martin"}},
        {"retours.csv", {"2:Jean|Dupont|1 rue Haute\r\n75000 Paris", unclosed, "5:Anne|Petit|"}},
        {"melange.tsv", {"1:Zoé|Martin", "2!" + std::string(kErrorMixedNotUtf8), "3:Élodie|Petit"}},
        {"iso-8859-15.csv", {"2:Ÿvon|Œuvre"}, UUtil::TEncoding::Iso885915},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.file);
        TBatchOptions options;
        // Each file is read with its case's encoding, and everything else left at the defaults.
        options.dialect.encoding = c.encoding;
        EXPECT_EQ(ListRecords(c.file, options), c.records);
    }
}

namespace {

// The file's raw bytes, or an empty string when it cannot be opened.
std::string ListFile(const std::string& name) {
    std::ifstream file(std::string(VELMARIN_LISTS) + "/" + name, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(file)), {});
}

} // namespace

// Sheets as people keep them, saved by LibreOffice (tools/make-list-fixtures.py): title rows,
// blank rows, the header's usual spellings, signed numbers, one column of whole names, the
// single-byte encodings of old exports.
TEST(RunBatch, ReadsRealSheetsWithoutInventingPeople) {
    struct TCase {
        const char* file;
        std::vector<std::string> records;
        // Counted as empty lines, so a sheet's title row above the header adds to this count.
        std::int64_t empty; // blank rows, and rows above the header
    };
    const std::string noNames = "8!" + std::string(kErrorNoNames);
    const TCase cases[] = {
        {"tableur/adherents.csv",
         {"4:Jean-Pierre|Dupont|+33 6 12 34 56 78|-12.5|=1+2", "5:Léa|Martin|0612345678|30|-",
          "7:Zoé|Petit|06 98 76 54 32|-3|@SUM(A1)", noNames},
         3},
        {"tableur/adherents-texte-entre-guillemets.csv",
         {"4:Jean-Pierre|Dupont|+33 6 12 34 56 78|-12.5|=1+2", "5:Léa|Martin|0612345678|30|-",
          "7:Zoé|Petit|06 98 76 54 32|-3|@SUM(A1)", noNames},
         3},
        {"tableur/ligne-1-vide.csv", {"3:Jean|Dupont", "4:Zoé|Martin"}, 1},
        {"tableur/nom-d-usage.csv", {"2:Anne Marie|Leroy|Durand"}, 0},
        {"tableur/prenom-s.csv", {"2:Anne|Durand|Mme"}, 0},
        {"tableur/first-last.csv", {"2:John|Smith|john@example.org"}, 0},
        {"tableur/surname.csv", {"2:Jane|Smith"}, 0},
        {"tableur/sep.csv", {"3:John|Smith|john@example.org"}, 0},
        {"tableur/noms-complets.csv",
         {"2!" + std::string(kErrorFullNameHeader), "3!" + std::string(kErrorFullNameHeader)},
         0},
        {"tableur/une-colonne.csv",
         {"1!" + std::string(kErrorFullName), "2!" + std::string(kErrorFullName)},
         0},
        {"tableur/accents-iso-8859-15.csv", {"2:Ÿvette|Œuvray|25 €", "3:Hélène|Cœur|12,5 €"}, 0},
        {"tableur/accents-macintosh.csv", {"2:Ÿvette|Œuvray|25 €", "3:Hélène|Cœur|12,5 €"}, 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.file);
        EXPECT_EQ(ListRecords(c.file), c.records);
        // The empty count is checked in a second run with the default 7-byte reads.
        EXPECT_EQ(RunInMemory(ListFile(c.file), TBatchFormat::JsonLines).result.empty, c.empty);
    }
    // The encoding found is said once, with the option that reads otherwise.
    EXPECT_EQ(RunInMemory(ListFile("tableur/accents-macintosh.csv"), TBatchFormat::Tsv).err,
              "velmarin-cli : noms.tsv : " + std::string(kNoticeMacRoman) + "\n");
    // The detected encoding is also reported in the result.
    EXPECT_EQ(
        RunInMemory(ListFile("tableur/accents-iso-8859-15.csv"), TBatchFormat::Tsv).result.encoding,
        TEncoding::Iso885915);
}

TEST(RunBatch, CarriesTitleRowsAndKeepsBlankRowsInPlaceInCsv) {
    const TBatchRun run = RunInMemory(ListFile("tableur/adherents.csv"), TBatchFormat::Csv);
    std::vector<std::string> rows;
    // The first cells of each row, and its "Ligne": what a spreadsheet shows at the left.
    for (std::size_t at = 3; at < run.out.size();) {
        std::size_t end = run.out.find("\r\n", at);
        // An odd number of '"' means a quoted cell holding a line break is still open, so the row
        // runs on to the next CRLF.
        while (std::count(run.out.begin() + static_cast<std::ptrdiff_t>(at),
                          run.out.begin() + static_cast<std::ptrdiff_t>(end), '"') %
                   2 ==
               1)
            end = run.out.find("\r\n", end + 2);
        rows.push_back(run.out.substr(at, end - at));
        at = end + 2;
    }
    const std::vector<std::string> expected = {
        "Adhérents de l'association — saison 2024;;;;",
        ";;;;",
        "Nom de famille;Prénom usuel;Téléphone;Solde;Remar",
        "Dupont;Jean-Pierre;+33 6 12 34 56 78;-12.5",
        "Martin;Léa;0612345678;30;-;5;31;\"HAKAMIAH",
        ";;;;;;;;;;;",
        "Petit;Zoé;06 98 76 54 32;-3;'@SUM(A1);7;",
        ";;;4;report;8;;;;;;ni prénom ni nom : les",
    };
    // Only as many characters as each expected prefix are compared, then the row counts
    // separately.
    for (std::size_t i = 0; i < std::min(rows.size(), expected.size()); ++i)
        EXPECT_EQ(rows[i].substr(0, expected[i].size()), expected[i]) << i;
    EXPECT_EQ(rows.size(), expected.size());
    // A cell that came quoted stays quoted: "0612345678" is not the number 612345678.
    const TBatchRun quoted =
        RunInMemory(ListFile("tableur/adherents-texte-entre-guillemets.csv"), TBatchFormat::Csv);
    // The quoted phone number is written quoted again, so a spreadsheet reads it as text.
    EXPECT_NE(quoted.out.find("\"Martin\";\"Léa\";\"0612345678\";30;\"-\";5;"), std::string::npos);
}

TEST(RunBatch, RefusesWorkbooksWithOneMessage) {
    for (const std::string kind : {"xlsx", "ods", "xls"}) {
        SCOPED_TRACE(kind);
        TBatchOptions options;
        options.sourceName = "clients." + kind;
        const TBatchRun run =
            RunInMemory(ListFile("tableur/adherents." + kind), TBatchFormat::JsonLines, 7, options);
        std::string upper = kind;
        // Upper-cases by ASCII offset. That works because each kind is all lowercase letters.
        for (char& c : upper)
            c = static_cast<char>(c - 'a' + 'A');
        // A workbook is refused before any row: no output, and one message naming the file and its
        // kind.
        EXPECT_TRUE(run.result.inputRefused);
        EXPECT_EQ(run.result.workbook, upper);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, "velmarin-cli : « clients." + kind + " » est un classeur " + upper +
                               ", pas un fichier texte : enregistrez-le en CSV, ou lisez-le sur "
                               "la page du Velmarin, qui lit les classeurs\n");
    }
}

TEST(RunBatch, WritesCsvThatSpreadsheetsOpenSafely) {
    const TBatchRun run = RunInMemory("Prénom;Nom;Note\r\n=1+2;\"Le \"\"Grand\"\"\";@x\r\n"
                                      "Jean;Dupont;-12,50\r\nseul\r\nAnne;Petit;n;x;=y\r\n;;\r\n"
                                      "Léa;Martin;\"0612345678\"\r\n",
                                      TBatchFormat::Csv);
    // The window's titles; the angels' and the essence's numbers are left to JSON and TSV.
    const std::string columns = "Ligne;Velmarin;Dieu Intérieur;Guide Intérieur;Voix Intérieure;"
                                "Essence du Velmarin;Erreur;Autres";
    // A UTF-8 mark, the input's own header cells, then the batch's columns, all ended by CRLF.
    ASSERT_EQ(run.out.rfind("\xEF\xBB\xBFPrénom;Nom;Note;" + columns + "\r\n", 0), 0u);
    // Formulas stay text, quotes are doubled, rows are padded to the header's width; a signed
    // number is data, left as it is.
    EXPECT_NE(run.out.find("\r\n'=1+2;\"Le \"\"Grand\"\"\";'@x;2;"), std::string::npos);
    // "-12,50" stays as written, a signed number being data. The text cell keeps its real line
    // breaks inside quotes.
    EXPECT_NE(run.out.find("\r\nJean;Dupont;-12,50;3;50;\"NITH-HAIAH\n\nDieu qui donne"),
              std::string::npos);
    EXPECT_NE(run.out.find("\"Alchimie\";;\r\n"), std::string::npos);
    // Cells beyond the header's width share the last column, under its title.
    EXPECT_NE(run.out.find(";\"x;=y\"\r\n"), std::string::npos);
    // The malformed line "seul" keeps its place, padded to the header's width, with 4 as its line
    // number.
    EXPECT_NE(run.out.find("\r\nseul;;;4;;;;;;\"aucun point-virgule"), std::string::npos);
    // A blank row keeps its place, as wide as the others; a cell that came quoted stays quoted.
    EXPECT_NE(run.out.find("\r\n;;;;;;;;;;\r\nLéa;Martin;\"0612345678\";7;"), std::string::npos);
    // The row ";;" counts as the single empty line.
    EXPECT_EQ(run.result.empty, 1);
    // A tab-separated input gives a semicolon CSV, for spreadsheets set to French; its columns
    // without titles are named as a spreadsheet's user counts them.
    const TBatchRun tsv = RunInMemory("Jean\tDupont\tx\n", TBatchFormat::Csv);
    // Tab-separated input still gives semicolons. The third column, which has no title, is called
    // "Colonne 3".
    EXPECT_EQ(tsv.out.rfind("\xEF\xBB\xBFPrénom;Nom;Colonne 3;Ligne;", 0), 0u);
}

TEST(RunBatch, StopsAtAWholeRecordWhenAStopSignalComes) {
    std::string input;
    for (int i = 0; i < 5000; ++i)
        input += i % 100 == 7 ? "sans tabulation\n" : "Jean\tDupont\n";
    for (const TBatchFormat format : {TBatchFormat::JsonLines, TBatchFormat::Tsv}) {
        for (const bool explain : {false, true}) {
            const bool tsv = format == TBatchFormat::Tsv;
            SCOPED_TRACE(std::string(tsv ? "tsv" : "json") + (explain ? ", explained" : ""));
            volatile std::sig_atomic_t signal = 0;
            TBatchOptions options;
            options.explain = explain;
            options.stopSignal = &signal;
            options.beforeRecord = [&signal](std::int64_t ligne) {
                if (ligne == 3210)
                    signal = SIGINT; // while the record of line 3210 is being computed
            };
            const TBatchRun run = RunInMemory(input, format, 4096, options);
            EXPECT_EQ(run.result.stoppedBy, SIGINT);
            EXPECT_EQ(run.result.lines, 3210);
            EXPECT_FALSE(run.result.readFailed);
            const std::vector<std::string> lines = Lines(run.out);
            // TSV's header adds one row to the 3210 records.
            ASSERT_EQ(lines.size(), tsv ? 3211u : 3210u);
            EXPECT_EQ(
                lines.back().rfind(tsv ? "3210\tJean\t" : R"({"ligne":3210,"prenom":"Jean")", 0),
                0u);
            // Only the last message is compared: the summary naming the signal and the counts.
            EXPECT_EQ(run.err.substr(run.err.rfind("velmarin-cli : noms.tsv : ")),
                      "velmarin-cli : noms.tsv : interrompu par SIGINT : 33 lignes mal formées sur "
                      "3210 lues\n");
        }
    }
    // Without failures the summary counts what was read.
    volatile std::sig_atomic_t signal = SIGTERM;
    TBatchOptions options;
    options.stopSignal = &signal;
    const TBatchRun run = RunInMemory("a\tb\n", TBatchFormat::JsonLines, 7, options);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "velmarin-cli : noms.tsv : interrompu par SIGTERM : 0 ligne lue\n");
}
