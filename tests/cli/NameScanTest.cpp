// SPDX-License-Identifier: GPL-3.0-or-later
// The batch's one-pass name checks against the general rules they stand for: ScanName against
// UUtil::IsValidUtf8 and the edge's conversion, ScanLatinLine (both of its ways) against
// ParseBatchRecord and the numbers of the converted names.
#include "cli/Batch.h"
#include "cli/LineScanner.h"
#include "cli/NameEdge.h"
#include "core/Cp1252.h"
#include "core/Edge.h"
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
bool NeedsEscape(std::string_view text)
{
    for (const char32_t cp : NameText(text).toUcs4()) {
        const QChar::Category category = QChar::category(cp);
        if (cp == '"' || cp == '\\' || category == QChar::Other_Control ||
            category == QChar::Other_Format || category == QChar::Separator_Line ||
            category == QChar::Separator_Paragraph)
            return true;
    }
    return false;
}

std::string EdgeConversion(std::string_view utf8)
{
    return UUtil::ToWindows1252(
        QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())));
}

void ExpectScanAgrees(const std::string& bytes)
{
    SCOPED_TRACE(testing::PrintToString(bytes));
    std::string scratch = "left over from an earlier name";
    const TNameScan scan = ScanName(bytes, scratch);
    ASSERT_EQ(scan.valid, UUtil::IsValidUtf8(bytes));
    EXPECT_EQ(scan.hasTab, bytes.find('\t') != std::string::npos);
    if (scan.valid) {
        EXPECT_EQ(scan.plain, !NeedsEscape(bytes));
        EXPECT_EQ(scan.cp1252, EdgeConversion(bytes));
    }
}

} // namespace

TEST(ScanName, ChecksConvertsAndFlagsLikeTheGeneralRules)
{
    const std::string names[] = {
        "",
        "Jean",
        "Élodie",
        "Zoë \"la Belle\"",
        "C:\\noms",
        "Jean\tPierre",
        "\x01\x1f\x7f",
        "Œdipe",
        "Ÿves",
        "ƒ ˆ ˜",
        "\u00a0\u0081\u0080\u009f",
        "Ærø",
        "e\u0301lodie",
        "Nguyễn",
        "D\u2019Aubigné",
        "😀",
        "\u02ff\u0300",
        "Ma\u00adrie",
        "é\u202eabc",
        "\ufeffJean",
        "Ζωή\u2028",
        "Ζωή",
        "x\U000E0001",
        // Not UTF-8: stray and missing continuation bytes, overlong forms, surrogates, too high.
        "\xff", "J\xc3", "\xc3(", "\x80", "\xc0\xaf", "\xc1\xbf", "\xed\xa0\x80",
        "\xf4\x90\x80\x80", "é\xff\t\"", "Élo\xcc", "\xe2\x82",
    };
    for (const std::string& name : names)
        ExpectScanAgrees(name);
    // Every byte after an ASCII letter, and before each kind of byte that may follow it.
    for (int first = 0; first < 256; ++first)
        for (const char next : {'\0', '\t', '"', 'A', '\x80', '\x9f', '\xa0', '\xbf', '\xc3'})
            ExpectScanAgrees(std::string("a") + static_cast<char>(first) + next);
}

namespace {

// Whether the short way must take the line: one tab, valid UTF-8, and only ASCII or U+00A0..U+00FF.
bool IsLatinLine(std::string_view line)
{
    if (!ParseBatchRecord(line).ok)
        return false;
    const QString text = QString::fromUtf8(line.data(), static_cast<qsizetype>(line.size()));
    for (const QChar c : text)
        if (c.unicode() >= 0x80 && (c.unicode() < 0xA0 || c.unicode() > 0xFF))
            return false;
    return true;
}

using TScan = bool (*)(std::string_view, char*, TLatinLine&);

void ExpectLatinLineAgrees(const std::string& line)
{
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
            EXPECT_EQ(UUtil::ReadingNumbers(written.substr(0, result.tab),
                                            written.substr(result.tab + 1, nom.size())),
                      UUtil::ReadingNumbers(CoreName(prenom, scratchPrenom),
                                            CoreName(nom, scratchNom)));
        }
    }
}

} // namespace

TEST(ScanLatinLine, TakesExactlyTheLatinLinesAndReadsThemAsTheGeneralPathDoes)
{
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
        "1234567é\tx", "123456789012345é\tx", "x\t12345678901234é", "123456789012345\té",
        "12345678901234567890123456789012345678901234567é\tabcdefghijklmnopqrstuvwxyz0123456789",
        // The general path's: another lead, a C1 control, not UTF-8, no tab or two.
        "Œdipe\tx", "e\u0301\tx", "\u0080\tx", "x\t\u009f", "D\u2019Aubigné\tx", "😀\tx",
        "Jean Dupont", "", "a\tb\tc", "1234567890123456\t\t", "Jé\xc3\tx", "J\xa9\tx",
        "\xc3\t\xa9", "x\té\xc3", "\xc3\xc3\xa9\tx", "x\t\xed\xa0\x80",
    };
    for (const std::string& line : lines)
        ExpectLatinLineAgrees(line);

    // Random lines from pieces that meet at every position of a block; now and then a piece that
    // sends the line to the general path.
    const std::string pieces[] = {"a", "Z", "0",  "é",  "É",  "ÿ",    "\u00a0", "¿",
                                  " ", "-", "\"", "\\", "\r", "\x01", "\x7f",   "\u00ad"};
    const std::string rare[] = {"\t", "Œ", "e\u0301", "\u0085", "\xc3", "\xa9", "\xff"};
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
}
