// SPDX-License-Identifier: GPL-3.0-or-later
// The batch pieces on bytes in memory: record parsing, line splitting across read boundaries,
// and the streaming run with a malformed record in the middle.
#include "cli/Batch.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <csignal>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace VelmarinCli;

namespace {

// A reader over a string that hands out at most step bytes per call, as a pipe might.
TReadFn MemoryReader(std::string data, std::size_t step) {
    auto offset = std::make_shared<std::size_t>(0);
    return [data = std::move(data), step, offset](char* buffer, std::size_t size) {
        const std::size_t count = std::min({step, size, data.size() - *offset});
        std::memcpy(buffer, data.data() + *offset, count);
        *offset += count;
        return static_cast<std::ptrdiff_t>(count);
    };
}

std::vector<std::string> SplitLines(const std::string& data, std::size_t step, std::size_t chunk) {
    TLineReader reader(MemoryReader(data, step), {}, chunk);
    std::vector<std::string> lines;
    std::string_view line;
    while (reader.Next(line))
        lines.emplace_back(line);
    EXPECT_FALSE(reader.Failed());
    return lines;
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t from = 0;
    for (std::size_t end; (end = text.find('\n', from)) != std::string::npos; from = end + 1)
        lines.push_back(text.substr(from, end - from));
    EXPECT_EQ(from, text.size()) << "output does not end with a line break";
    return lines;
}

} // namespace

TEST(ParseBatchRecord, SplitsOnExactlyOneTabAndChecksUtf8) {
    struct TCase {
        const char* label;
        std::string line;
        std::string_view error; // empty: a valid record
        std::string prenom;
        std::string nom;
    };
    const TCase cases[] = {
        {"plain", "Jean\tDupont", {}, "Jean", "Dupont"},
        {"both empty", "\t", {}, "", ""},
        {"empty first name", "\tDupont", {}, "", "Dupont"},
        {"empty last name", "Jean\t", {}, "Jean", ""},
        {"accents and spaces kept", " Élodie \tde La Tour", {}, " Élodie ", "de La Tour"},
        {"carriage return inside a name", "Je\ran\tDupont", {}, "Je\ran", "Dupont"},
        {"empty line", "", kErrorNoTab, "", ""},
        {"space instead of tab", "Jean Dupont", kErrorNoTab, "", ""},
        {"two tabs", "Jean\tDupont\tx", kErrorManyTabs, "", ""},
        {"only tabs", "\t\t", kErrorManyTabs, "", ""},
        {"stray byte in first name",
         "J\xff"
         "an\tDupont",
         kErrorPrenomCp1252, "", ""},
        {"cut sequence in last name", "Jean\tDupont\xc3", kErrorNomCp1252, "", ""},
        {"overlong slash", "\xc0\xaf\tx", kErrorPrenomCp1252, "", ""},
        {"encoded surrogate", "x\t\xed\xa0\x80", kErrorNomCp1252, "", ""},
        {"tabs counted before UTF-8", "\xff\t\xff\t", kErrorManyTabs, "", ""},
        // Not UTF-8, but Windows-1252 throughout: the error says how to convert the file.
        {"Windows-1252 first name", "H\xe9l\xe8ne\tDupont", kErrorPrenomCp1252, "", ""},
        {"Windows-1252 last name, UTF-8 first name", "Élodie\tLef\xe8vre", kErrorNomCp1252, "", ""},
        {"Windows-1252 quote marks", "\x93Jo\x94\tx", kErrorPrenomCp1252, "", ""},
        {"a byte Windows-1252 leaves undefined", "\xe9\x81\tx", kErrorPrenomUtf8, "", ""},
        {"undefined byte on the other side", "\xe9\tx\x9d", kErrorPrenomUtf8, "", ""},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.label);
        const TBatchRecord record = ParseBatchRecord(c.line);
        EXPECT_EQ(record.ok, c.error.empty());
        EXPECT_EQ(record.error, c.error);
        EXPECT_EQ(record.windows1252, c.error == kErrorPrenomCp1252 || c.error == kErrorNomCp1252);
        if (record.ok) {
            EXPECT_EQ(record.prenom, c.prenom);
            EXPECT_EQ(record.nom, c.nom);
        }
    }
}

TEST(Utf16Encoding, TellsUtf16FromUtf8ByTheMarkOrTheNuls) {
    using namespace std::string_literals;
    struct TCase {
        const char* label;
        std::string firstLine;
        std::string_view encoding;
    };
    const TCase cases[] = {
        {"little-endian mark", "\xff\xfeJ\0e\0"s, "UTF-16"},
        {"big-endian mark", "\xfe\xff\0J\0e"s, "UTF-16"},
        {"mark alone", "\xff\xfe", "UTF-16"},
        {"little-endian, no mark", "J\0e\0a\0n\0\t\0D\0u\0"s, "UTF-16LE"},
        {"little-endian, accents", "H\0\xe9\0l\0\xe8\0n\0e\0"s, "UTF-16LE"},
        {"big-endian, no mark (its line starts after the NUL of the break)",
         "\0J\0e\0a\0n\0\t\0D\0"s, "UTF-16BE"},
        {"mostly Cyrillic little-endian", "\x16\x04\x30\x04n\0a\0"s, "UTF-16LE"},
        {"UTF-8", "Jean\tDupont", ""},
        {"UTF-8 mark", "\xef\xbb\xbfJean\tDupont", ""},
        {"one NUL in a name", "Je\0an\tDupont"s, ""},
        {"two NULs, too few for UTF-16", "J\0ean\tDu\0pont"s, ""},
        {"NULs on both sides alike", "\0\0\0\0\tx"s, ""},
        {"empty", "", ""},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(Utf16Encoding(c.firstLine), c.encoding);
    }
}

TEST(TLineReader, SplitsLinesWhateverTheReadBoundaries) {
    struct TCase {
        const char* label;
        std::string input;
        std::vector<std::string> lines;
    };
    const TCase cases[] = {
        {"empty input", "", {}},
        {"no final line break", "a\tb", {"a\tb"}},
        {"final line break", "a\tb\n", {"a\tb"}},
        {"one empty line", "\n", {""}},
        {"CRLF", "a\tb\r\nc\td\r\n", {"a\tb", "c\td"}},
        {"CR at the very end", "a\tb\r", {"a\tb"}},
        {"lone CR at the end is an empty line", "a\n\r", {"a", ""}},
        {"only the CR before LF goes", "a\r\r\n", {"a\r"}},
        {"CR in the middle stays", "a\rb\n", {"a\rb"}},
        {"empty lines kept", "a\n\n\nb\n", {"a", "", "", "b"}},
        {"blank CRLF lines", "\r\n\r\n", {"", ""}},
    };
    for (const TCase& c : cases) {
        for (const std::size_t step : {std::size_t{1}, std::size_t{2}, std::size_t{1000}}) {
            for (const std::size_t chunk :
                 {std::size_t{1}, std::size_t{3}, TLineReader::kDefaultChunk}) {
                SCOPED_TRACE(std::string(c.label) + ", step " + std::to_string(step) + ", chunk " +
                             std::to_string(chunk));
                EXPECT_EQ(SplitLines(c.input, step, chunk), c.lines);
            }
        }
    }
}

TEST(TLineReader, KeepsALineLongerThanItsBufferWhole) {
    const std::string longName(3'000'000, 'x');
    const std::string input = "a\tb\n" + longName + "\t" + longName + "\r\nc\td";
    const std::vector<std::string> lines = SplitLines(input, 65536, 1024);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[1], longName + "\t" + longName);
    EXPECT_EQ(lines[2], "c\td");
}

TEST(TLineReader, StopsAndReportsAReadError) {
    int calls = 0;
    TLineReader reader([&calls](char* buffer, std::size_t) -> std::ptrdiff_t {
        if (++calls > 1)
            return -1;
        std::memcpy(buffer, "a\tb\nc\t", 6);
        return 6;
    });
    std::string_view line;
    ASSERT_TRUE(reader.Next(line));
    EXPECT_EQ(line, "a\tb");
    EXPECT_FALSE(reader.Next(line));
    EXPECT_TRUE(reader.Failed());
}

namespace {

struct TBatchRun {
    TBatchResult result;
    std::string out;
    std::string err;
};

TBatchRun RunInMemory(const std::string& input, TBatchFormat format, std::size_t step = 7,
                      TBatchOptions options = {}) {
    TBatchRun run;
    options.format = format;
    options.sourceName = "noms.tsv";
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

TEST(RunBatch, WritesOneJsonRecordPerLineAndReportsTheMalformedOne) {
    const TBatchRun run =
        RunInMemory("Jean\tDupont\r\nJean Dupont\n\tDupont\n", TBatchFormat::JsonLines);
    EXPECT_EQ(run.result.lines, 3);
    EXPECT_EQ(run.result.malformed, 1);
    EXPECT_FALSE(run.result.readFailed);
    EXPECT_FALSE(run.result.writeFailed);

    const std::vector<std::string> lines = Lines(run.out);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[1], R"({"ligne":2,"erreur":"aucune tabulation : attendu « prénom<TAB>nom »"})");
    for (int i : {0, 2}) {
        const QJsonObject object =
            QJsonDocument::fromJson(QByteArray::fromStdString(lines[i])).object();
        EXPECT_EQ(object.value("ligne").toInt(), i + 1);
        EXPECT_EQ(object.value("nom").toString(), "Dupont");
    }
    EXPECT_EQ(
        QJsonDocument::fromJson(QByteArray::fromStdString(lines[0])).object().value("dieu").toInt(),
        25);
    EXPECT_EQ(QJsonDocument::fromJson(QByteArray::fromStdString(lines[2]))
                  .object()
                  .value("essence")
                  .toInt(),
              18);

    EXPECT_EQ(run.err,
              "velmarin-cli : noms.tsv, ligne 2 : aucune tabulation : attendu « prénom<TAB>nom »\n"
              "velmarin-cli : noms.tsv : 1 ligne mal formée sur 3 lues\n");
}

TEST(RunBatch, WritesTsvWithAHeaderAndTheErrorInTheRecordsPlace) {
    const TBatchRun run = RunInMemory("Jean\tDupont\n\xff\tx\nBcd\tFgh", TBatchFormat::Tsv);
    EXPECT_EQ(run.result.malformed, 1);
    const std::vector<std::string> lines = Lines(run.out);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], "ligne\tprenom\tnom\tdieu\tguide\tvoix\tvelmarin\tessence\ttexte_dieu\t"
                        "texte_guide\ttexte_voix\ttexte_essence\terreur");
    EXPECT_EQ(lines[1], "1\tJean\tDupont\t25\t6\t19\t50\t70\tNITH-HAIAH\\n\\nDieu qui donne la "
                        "sagesse.\tLELAEL\\n\\nDieu louable.\tLEUVIAH\\n\\nDieu qui exauce les "
                        "pécheurs.\tAlchimie\t");
    EXPECT_EQ(lines[2], "2\t\t\t\t\t\t\t\t\t\t\t\t" + std::string(kErrorPrenomCp1252));
    EXPECT_EQ(lines[3].rfind("3\tBcd\tFgh\t7\t0\t7\t14\t16\tACHAIAH\\n", 0), 0u);
    for (const std::string& line : lines)
        EXPECT_EQ(std::count(line.begin(), line.end(), '\t'), 12) << line;
}

TEST(RunBatch, AnswersEachLineBeforeWaitingForTheNext) {
    // At a terminal the next read blocks until the user types: the record of the line already
    // typed must have been written by then.
    std::string out;
    int reads = 0;
    bool answeredBeforeSecondRead = false;
    const TReadFn read = [&](char* buffer, std::size_t) -> std::ptrdiff_t {
        if (++reads == 1) {
            std::memcpy(buffer, "Jean\tDupont\n", 12);
            return 12;
        }
        answeredBeforeSecondRead = out.find("\"ligne\":1") != std::string::npos;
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

TEST(RunBatch, StopsReadingWhenTheOutputRefusesBytes) {
    std::string input;
    for (int i = 0; i < 20000; ++i)
        input += "Jean\tDupont\n";
    TBatchOptions options;
    const TBatchResult result = RunBatch(
        MemoryReader(input, 4096), [](std::string_view) { return false; },
        [](std::string_view) { return true; }, options);
    EXPECT_TRUE(result.writeFailed);
    EXPECT_LT(result.lines, 20000);
}

namespace {

QJsonObject ObjectOf(const std::string& line) {
    return QJsonDocument::fromJson(QByteArray::fromStdString(line)).object();
}

} // namespace

TEST(RunBatch, NumbersEveryLineAcrossEachNewDigit) {
    std::string input;
    for (int i = 0; i < 1001; ++i)
        input += i % 2 == 0 ? "a\tb\n" : "malformé\n";
    const TBatchRun run = RunInMemory(input, TBatchFormat::Tsv, 4096);
    const std::vector<std::string> lines = Lines(run.out);
    ASSERT_EQ(lines.size(), 1002u);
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
        const std::size_t tab = latin.find('\t');
        EXPECT_EQ(first.value("prenom").toString(), QString::fromStdString(latin.substr(0, tab)));
        EXPECT_EQ(first.value("nom").toString(), QString::fromStdString(latin.substr(tab + 1)));
        for (const char* key : {"dieu", "guide", "voix", "velmarin", "essence", "textes"})
            EXPECT_EQ(first.value(key), second.value(key)) << key;
    }
}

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
        const TBatchRun fast = RunInMemory(input, format, 5);
        const TBatchRun reference = RunInMemory(input, format, 5, general);
        EXPECT_EQ(fast.out, reference.out);
        EXPECT_EQ(fast.err, reference.err);
        EXPECT_EQ(fast.result.malformed, 4);
    }
}

TEST(RunBatch, WritesARecordLargerThanItsOutputBlockWhole) {
    // Every byte of these names is escaped in JSON, so the record outgrows any block size.
    const std::string prenom(300'000, '"');
    const std::string nom = std::string(100'000, '\x01') + "é";
    const TBatchRun run =
        RunInMemory("a\tb\n" + prenom + "\t" + nom + "\nc\td\n", TBatchFormat::JsonLines, 65536);
    const std::vector<std::string> lines = Lines(run.out);
    ASSERT_EQ(lines.size(), 3u);
    const QJsonObject object = ObjectOf(lines[1]);
    EXPECT_EQ(object.value("prenom").toString(), QString::fromStdString(prenom));
    EXPECT_EQ(object.value("nom").toString(), QString::fromStdString(nom));
    EXPECT_EQ(lines[2].rfind(R"({"ligne":3,"prenom":"c","nom":"d",)", 0), 0u);
}

TEST(RunBatch, DropsOneByteOrderMarkAtTheStartAndSkipsEmptyLinesKeepingTheNumbers) {
    const std::string bom = "\xEF\xBB\xBF";
    struct TCase {
        const char* label;
        std::string input;
        std::vector<std::string> records; // "ligne:prenom" for a reading, "ligne!" for an error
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
        const TBatchRun run = RunInMemory(c.input, TBatchFormat::JsonLines, 3);
        EXPECT_EQ(run.result.empty, c.empty);
        std::vector<std::string> records;
        for (const std::string& line : Lines(run.out)) {
            const QJsonObject object =
                QJsonDocument::fromJson(QByteArray::fromStdString(line)).object();
            const std::string ligne = std::to_string(object.value("ligne").toInt());
            // The name as written, its U+FEFF escaped.
            const std::size_t from = line.find(R"("prenom":")") + 10;
            records.push_back(object.contains("erreur")
                                  ? ligne + "!"
                                  : ligne + ":" + line.substr(from, line.find('"', from) - from));
        }
        EXPECT_EQ(records, c.records);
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
        EXPECT_EQ(result.lines, 5);
        EXPECT_EQ(result.outOfMemory, 2);
        EXPECT_EQ(result.malformed, 1);
        EXPECT_TRUE(result.AnyLineFailed());
        const std::vector<std::string> lines = Lines(out);
        ASSERT_EQ(lines.size(), tsv ? 6u : 5u);
        const std::string memory = "mémoire insuffisante pour cette ligne";
        const std::size_t first = tsv ? 1 : 0;
        EXPECT_EQ(lines[first + 1], tsv ? "2\t\t\t\t\t\t\t\t\t\t\t\t" + memory + "\t"
                                        : R"({"ligne":2,"erreur":")" + memory + "\"}");
        EXPECT_EQ(lines[first + 4].rfind(tsv ? "5\te\tf\t" : R"({"ligne":5,"prenom":"e")", 0), 0u);
        EXPECT_EQ(err, "velmarin-cli : noms.tsv, ligne 2 : " + memory +
                           "\n"
                           "velmarin-cli : noms.tsv, ligne 3 : aucune tabulation : attendu « "
                           "prénom<TAB>nom »\n"
                           "velmarin-cli : noms.tsv, ligne 4 : " +
                           memory +
                           "\n"
                           "velmarin-cli : noms.tsv : 1 ligne mal formée et 2 lignes non calculées "
                           "faute de mémoire, sur 5 lues\n");
    }
}

TEST(RunBatch, AdvisesConvertingAWindows1252FileOnceOnErrorAndInEveryRecord) {
    const TBatchRun run = RunInMemory("H\xe9l\xe8ne\tDupont\nJean\tDupont\nZo\xe9\tx\na\tL\xe9"
                                      "a\n",
                                      TBatchFormat::JsonLines);
    EXPECT_EQ(run.result.malformed, 3);
    const std::vector<std::string> lines = Lines(run.out);
    ASSERT_EQ(lines.size(), 4u);
    for (const std::size_t i : {0u, 2u, 3u})
        EXPECT_NE(lines[i].find("convertissez-le avec iconv -f WINDOWS-1252 -t UTF-8"),
                  std::string::npos)
            << lines[i];
    EXPECT_EQ(run.err,
              "velmarin-cli : noms.tsv, ligne 1 : " + std::string(kErrorPrenomCp1252) +
                  "\n"
                  "velmarin-cli : noms.tsv, ligne 3 : le prénom n'est pas du texte UTF-8 valide\n"
                  "velmarin-cli : noms.tsv, ligne 4 : le nom n'est pas du texte UTF-8 valide\n"
                  "velmarin-cli : noms.tsv : 3 lignes mal formées sur 4 lues\n");
}

TEST(RunBatch, RefusesUtf16InputWholeWithoutWritingAnything) {
    using namespace std::string_literals;
    struct TCase {
        const char* label;
        std::string input;
        std::string encoding;
    };
    const TCase cases[] = {
        {"little-endian mark", "\xff\xfeJ\0e\0a\0n\0\t\0D\0u\0\n\0"s, "UTF-16"},
        {"big-endian mark", "\xfe\xff\0J\0e\0a\0n\0\t\0D\0u\0\n"s, "UTF-16"},
        {"little-endian after empty lines", "\n\nJ\0e\0a\0n\0\t\0D\0u\0\r\0\n\0"s, "UTF-16LE"},
    };
    for (const TBatchFormat format : {TBatchFormat::JsonLines, TBatchFormat::Tsv}) {
        for (const TCase& c : cases) {
            SCOPED_TRACE(c.label);
            const TBatchRun run = RunInMemory(c.input, format, 3);
            EXPECT_TRUE(run.result.utf16);
            EXPECT_EQ(run.out, "");
            EXPECT_EQ(run.err, "velmarin-cli : noms.tsv : texte en UTF-16, et non en UTF-8 : "
                               "convertissez-le avec iconv -f " +
                                   c.encoding + " -t UTF-8\n");
        }
    }
    // Only the first line that is not empty is looked at: later NULs are names' own.
    const TBatchRun later = RunInMemory("a\tb\nJ\0e\0a\0n\0\tx\n"s, TBatchFormat::JsonLines);
    EXPECT_FALSE(later.result.utf16);
    EXPECT_EQ(Lines(later.out).size(), 2u);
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
            ASSERT_EQ(lines.size(), tsv ? 3211u : 3210u);
            EXPECT_EQ(
                lines.back().rfind(tsv ? "3210\tJean\t" : R"({"ligne":3210,"prenom":"Jean")", 0),
                0u);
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
