// SPDX-License-Identifier: GPL-3.0-or-later
// The batch's fast path against the general path it stands for: ScanLatinLine (both of its ways)
// against the two names of a tab-separated row and the numbers of the converted names, and whole
// records of TFastPath::Write against the general writers, byte for byte.
#include "cli/FastPath.h"

#include "cli/Batch.h"
#include "cli/NameEdge.h"
#include "cli/Reading.h"
#include "core/Cp1252.h"
#include "core/UUtil.h"

#include <QChar>
#include <QList>
#include <QString>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

using namespace VelmarinCli;

namespace {

// Whether JSON or TSV escapes something in the valid UTF-8 text: a quote, a backslash, or a
// control, format or line-separator character by Qt's categories.
bool NeedsEscape(std::string_view text) {
    for (const char32_t cp : NameText(text).toUcs4()) {
        const QChar::Category category = QChar::category(cp);
        if (cp == '"' || cp == '\\' || category == QChar::Other_Control ||
            category == QChar::Other_Format || category == QChar::Separator_Line ||
            category == QChar::Separator_Paragraph)
            return true;
    }
    return false;
}

} // namespace

namespace {

// The two names of a row of exactly two tab-separated cells, both valid UTF-8: the rows the
// general path reads as two names without converting anything.
struct TTwoNames {
    bool ok = false;
    std::string_view prenom;
    std::string_view nom;
};

TTwoNames SplitTwoNames(std::string_view line) {
    const std::size_t tab = line.find('\t');
    if (tab == std::string_view::npos || line.find('\t', tab + 1) != std::string_view::npos ||
        !UUtil::IsValidUtf8(line))
        return {};
    return {true, line.substr(0, tab), line.substr(tab + 1)};
}

// Whether the short way must take the line: one tab, valid UTF-8, and only ASCII or
// U+00A0..U+02FF but Ÿ.
bool IsLatinLine(std::string_view line) {
    if (!SplitTwoNames(line).ok)
        return false;
    const QString text = QString::fromUtf8(line.data(), static_cast<qsizetype>(line.size()));
    for (const QChar c : text)
        if (c.unicode() >= 0x80 &&
            (c.unicode() < 0xA0 || c.unicode() > 0x2FF || c.unicode() == 0x178))
            return false;
    return true;
}

using TScan = bool (*)(std::string_view, char*, TLatinLine&);

void ExpectLatinLineAgrees(const std::string& line) {
    SCOPED_TRACE(testing::PrintToString(line));
    const bool latin = IsLatinLine(line);
    for (const TScan scan : {&ScanLatinLine, &ScanLatinLineInWords}) {
        // The line at the end of its block, followed by padding that must not count: bytes that
        // would be a lead, a tab or a continuation if the scan read them as part of the line.
        for (const char pad : {'\xc3', '\t', '\x80'}) {
            std::vector<char> block(line.begin(), line.end());
            block.resize(line.size() + 16, pad);
            std::string out(line.size() + 16, '?');
            TLatinLine result;
            ASSERT_EQ(scan(std::string_view(block.data(), line.size()), out.data(), result), latin);
            if (!latin)
                continue;
            const std::string_view prenom = std::string_view(line).substr(0, line.find('\t'));
            const std::string_view nom = std::string_view(line).substr(prenom.size() + 1);
            ASSERT_EQ(result.tab, prenom.size());
            EXPECT_EQ(result.plain, !NeedsEscape(prenom) && !NeedsEscape(nom));
            std::string scratchPrenom;
            std::string scratchNom;
            const std::string_view written(out);
            EXPECT_EQ(
                UUtil::ReadingNumbers(written.substr(0, result.tab),
                                      written.substr(result.tab + 1, nom.size())),
                UUtil::ReadingNumbers(CoreName(prenom, scratchPrenom), CoreName(nom, scratchNom)));
        }
    }
}

} // namespace

TEST(ScanLatinLine, TakesExactlyTheLatinLinesAndReadsThemAsTheGeneralPathDoes) {
    const std::string lines[] = {
        "Jean\tDupont",
        "\t",
        "Jean\t",
        "\tDupont",
        "Élodie\tLefèvre",
        "ÀÉÎÕÜàéîõüÿ\tÇç",
        "\u00a0«»¿\tµ",
        "Zoë \"la Belle\"\tDu\\pont",
        "Je\ran\tDupont\x7f",
        "\x01\t\x1f",
        "Ma\u00adrie\tx",
        "x\t\u00ad",
        "\x7f\tx",
        "123456789012345\u00ad\tx",
        // Accents across the 8- and 16-byte blocks: a lead as the last byte of one block.
        "1234567é\tx",
        "123456789012345é\tx",
        "x\t12345678901234é",
        "123456789012345\té",
        "12345678901234567890123456789012345678901234567é\tabcdefghijklmnopqrstuvwxyz0123456789",
        // Letters past Latin-1, two bytes each, across the blocks too.
        "Œdipe\tWałęsa",
        "Ștefan\tNováček-Œhmichen",
        "1234567ł\tx",
        "123456789012345ř\tx",
        "x\t12345678901234ɏ˿",
        // The general path's: Ÿ, a combining mark, a C1 control, not UTF-8, no tab or two.
        "Ÿvonne\tx",
        "123456789012345Ÿ\tx",
        "\xcc\x80\tx",
        "e\u0301\tx",
        "\u0080\tx",
        "x\t\u009f",
        "D\u2019Aubigné\tx",
        "😀\tx",
        "Jean Dupont",
        "",
        "a\tb\tc",
        "1234567890123456\t\t",
        "Jé\xc3\tx",
        "J\xa9\tx",
        "\xc3\t\xa9",
        "x\té\xc3",
        "\xc3\xc3\xa9\tx",
        "x\t\xed\xa0\x80",
    };
    for (const std::string& line : lines)
        ExpectLatinLineAgrees(line);

    // Random lines from pieces that meet at every position of a block; now and then a piece that
    // sends the line to the general path.
    const std::string pieces[] = {"a", "Z", "0",  "é",  "É",  "ÿ",    "\u00a0", "¿",      "œ", "ł",
                                  " ", "-", "\"", "\\", "\r", "\x01", "\x7f",   "\u00ad", "Ș", "ʼ"};
    const std::string rare[] = {"\t",   "Ÿ",    "e\u0301", "\u0085", "\xc3",
                                "\xa9", "\xff", "\xc5",    "\xcb"};
    std::mt19937 random(20240601u);
    const auto part = [&] {
        std::string text;
        for (unsigned k = random() % 16; k > 0; --k)
            text += random() % 30 == 0 ? rare[random() % std::size(rare)]
                                       : pieces[random() % std::size(pieces)];
        return text;
    };
    for (int i = 0; i < 4000; ++i)
        ExpectLatinLineAgrees(part() + "\t" + part());

    // Every character of two bytes, in both names and at each position of a block.
    for (char32_t cp = 0x80; cp < 0x800; ++cp) {
        std::string c;
        UUtil::AppendUtf8(c, cp);
        ExpectLatinLineAgrees(std::string(cp % 16, 'a') + c + "\t" + c + "z");
    }
}

namespace {

// The record the general path writes for the line: what the fast path must write, when it takes
// the line at all.
std::string GeneralRecord(std::string_view line, std::int64_t ligne, TBatchFormat format) {
    const TTwoNames parsed = SplitTwoNames(line);
    if (!parsed.ok)
        return {};
    TReadingScratch scratch;
    const TReading reading = ComputeReading(parsed.prenom, parsed.nom, scratch);
    std::string record;
    if (format == TBatchFormat::Tsv) {
        AppendTsvReading(record, reading, ligne);
    } else {
        AppendJsonReading(record, reading, ligne);
        record.push_back('\n');
    }
    return record;
}

// Runs the fast path on each line, as the batch does, each line followed by padding that must not
// count.
void ExpectFastRecordsAgree(const std::vector<std::string>& lines) {
    for (const TBatchFormat format : {TBatchFormat::JsonLines, TBatchFormat::Tsv}) {
        TFastPath fast(format);
        std::int64_t ligne = 1;
        for (const std::string& line : lines) {
            SCOPED_TRACE(testing::PrintToString(line));
            std::vector<char> block(line.begin(), line.end());
            block.resize(line.size() + UUtil::TRowReader::kPadding, '\xc3');
            std::string out(fast.Bound(line.size()), '?');
            const char* const end =
                fast.Write(std::string_view(block.data(), line.size()), ligne, out.data());
            // The Latin lines, and beside them the lines of two names short enough to be kept
            // (24 bytes), which the path works out once as the general path does.
            const TTwoNames names = SplitTwoNames(line);
            const bool taken =
                names.ok && !NeedsEscape(names.prenom) && !NeedsEscape(names.nom) &&
                (IsLatinLine(line) || (names.prenom.size() <= 24 && names.nom.size() <= 24));
            ASSERT_EQ(end != nullptr, taken);
            if (taken) {
                const char* const start = out.data();
                EXPECT_EQ(std::string(start, end), GeneralRecord(line, ligne, format));
            }
            ligne += 1 + ligne % 5; // numbers that skip, as after empty lines
        }
    }
}

} // namespace

TEST(TFastPath, WritesExactlyTheGeneralPathsRecordOfEachLineItTakes) {
    std::vector<std::string> lines = {
        "Jean\tDupont",
        "\t",
        "Élodie\tLefèvre",
        "ÀÉÎÕÜàéîõüÿ\tÇç",
        "\u00a0«»¿\tµ",
        "Bcd\tFgh", // numbers out of the tables' range: the apologies
        "a\ta",
        std::string(200, 'x') + "\t" + std::string(300, 'e'), // longer than a copied piece
        // Lines it leaves to the general path: escapes, other characters, not UTF-8, no tab.
        "Zoë \"la Belle\"\tDu\\pont",
        "Je\ran\tDupont",
        "Ma\u00adrie\tx",
        "Œdipe\tx",
        "e\u0301lodie\tx",
        "Nguyễn\tD\u2019Aubigné",
        "😀\tx",
        "\ufeffJean\tx",
        "J\xa9\tx",
        "Jean Dupont",
        "a\tb\tc",
    };
    ExpectFastRecordsAgree(lines);
    // Line numbers across each new digit, some skipped.
    ExpectFastRecordsAgree(std::vector<std::string>(120, "Élodie\tLefèvre"));

    std::mt19937 random(20240602u);
    const std::string pieces[] = {"a", "Z", "0", "é", "É", "ÿ", "\u00a0", "¿", " ", "-", "'"};
    const std::string rare[] = {"\t", "Œ", "\"", "\x01", "\xc3", "\u00ad"};
    const auto part = [&] {
        std::string text;
        for (unsigned k = random() % 24; k > 0; --k)
            text += random() % 40 == 0 ? rare[random() % std::size(rare)]
                                       : pieces[random() % std::size(pieces)];
        return text;
    };
    std::vector<std::string> randomLines;
    for (int i = 0; i < 3000; ++i)
        randomLines.push_back(part() + "\t" + part());
    ExpectFastRecordsAgree(randomLines);
}

// The fast path keeps the names it has met, by their bytes: each name here comes back beside
// every other, twice over, so that a name kept from one line is found in the others. Among them,
// names that only start like a kept one, that differ in a kept name's last byte or in its size
// alone, that are longer than names are kept, that the scan leaves (Greek, Vietnamese, an accent
// written apart), or that hold what the path must leave to the general path.
TEST(TFastPath, FindsTheNamesItHasMetWhateverLineTheyComeBackIn) {
    const std::string names[] = {"Élodie",
                                 "Lefèvre",
                                 "Élodi",
                                 "Élodie\"",
                                 "",
                                 "ÿ",
                                 "Zoë",
                                 std::string("Zoë") + '\0',
                                 "Ma\u00adrie",
                                 "Œdipe",
                                 "Ελένη",
                                 "Nguyễn",
                                 "e\u0301lodie",
                                 "Zo\u200be",
                                 "Παπαδόπουλος",
                                 "Παπαδόπουλοςς",
                                 "a\tb",
                                 std::string(24, 'x'),
                                 std::string(23, 'x') + "y",
                                 std::string(25, 'x'),
                                 std::string(22, 'x') + "é",
                                 std::string(16, 'x') + "é"};
    std::vector<std::string> lines;
    for (int round = 0; round < 2; ++round)
        for (const std::string& prenom : names)
            for (const std::string& nom : names)
                lines.push_back(prenom + "\t" + nom);
    ExpectFastRecordsAgree(lines);
}
