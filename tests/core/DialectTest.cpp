// SPDX-License-Identifier: GPL-3.0-or-later
// The list reader on bytes in memory: rows and cells whatever the read boundaries, quotes, line
// ends, the separator and the header found, and the encodings told apart.
#include "core/Dialect.h"

#include "tests/MemoryReader.h"

#include <algorithm>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

using namespace UUtil;
using namespace std::string_literals;

namespace {

// Each row as "ligne:cell|cell|...", "ligne:" for an empty line, "ligne!" for an unclosed quote,
// "ligne>" for a line longer than the longest.
std::vector<std::string> Rows(const std::string& input, std::size_t step, std::size_t chunk,
                              TDialectOptions options = {}) {
    // The step given to MemoryReader and the chunk given to the reader are varied by the tests
    // below. They move where reads end, so the same input is read across different boundaries.
    TRowReader reader(MemoryReader(input, step), options, {}, chunk);
    std::vector<std::string> rows;
    TRow row;
    while (reader.Next(row)) {
        // A row with a non-empty line is split again by the separator the reader settled on, so
        // the text also checks SplitCells. A row with an empty line keeps the cells the reader
        // gave.
        std::vector<std::string_view> cells = row.cells;
        if (!row.line.empty())
            TRowReader::SplitCells(row.line, reader.Separator(), cells);
        // An unclosed quote outranks a line that is too long. Rows with either mark show no cells
        // in the expected texts, as in "1!" or "2>".
        std::string text = std::to_string(row.ligne) + (row.unclosedQuote ? "!"
                                                        : row.tooLong     ? ">"
                                                                          : ":");
        // Cells are joined by bars with nothing added, so empty cells stay visible. For example,
        // "a;b;;" gives "1:a|b||", with two empty cells at the end.
        for (std::size_t i = 0; i < cells.size(); ++i)
            text += (i > 0 ? "|" : "") + std::string(cells[i]);
        rows.push_back(text);
    }
    // Every call checks that no read failed, including the calls whose rows are only compared.
    EXPECT_FALSE(reader.Failed());
    return rows;
}

// A row whose quoted cell opens on its first line and closes on line `lines`, then one more row.
std::string QuoteOver(int lines) {
    std::string input = "a;\"b";
    for (int i = 2; i < lines; ++i)
        input += "\nx";
    return input + "\ny\";c\nd;e\n";
}

// What QuoteOver(lines) reads as within the bound: one row, then the next.
std::vector<std::string> QuoteOverWhole(int lines) {
    // For lines = 3 this gives {"1:a|b\nx\ny|c", "4:d|e"}. The line breaks stay inside the quoted
    // cell, the quotes themselves go, and the next row keeps its own line number.
    std::string row = "1:a|b";
    for (int i = 2; i < lines; ++i)
        row += "\nx";
    return {row + "\ny|c", std::to_string(lines + 1) + ":d|e"};
}

// What QuoteOver(lines) reads as when its quote is taken as never closed: each line alone.
std::vector<std::string> QuoteOverLineByLine(int lines) {
    // For lines = 3 this gives {"1!", "2:x", "3:y\"|c", "4:d|e"}. The closing quote is not at the
    // start of a cell, so it reads as a plain character of "y\"".
    std::vector<std::string> rows = {"1!"};
    for (int i = 2; i < lines; ++i)
        rows.push_back(std::to_string(i) + ":x");
    rows.push_back(std::to_string(lines) + ":y\"|c");
    rows.push_back(std::to_string(lines + 1) + ":d|e");
    return rows;
}

} // namespace

TEST(TRowReader, SplitsRowsAndCellsWhateverTheReadBoundaries) {
    struct TCase {
        const char* label;
        std::string input;
        std::vector<std::string> rows;
    };
    const TCase cases[] = {
        {"empty input", "", {}},
        {"no final line break", "a\tb", {"1:a|b"}},
        {"final line break", "a\tb\n", {"1:a|b"}},
        {"one empty line", "\n", {"1:"}},
        {"CRLF", "a\tb\r\nc\td\r\n", {"1:a|b", "2:c|d"}},
        {"CR at the very end", "a\tb\r", {"1:a|b"}},
        {"only the CR before LF goes", "a\r\r\n", {"1:a\r"}},
        {"a CR inside a line of an LF file stays", "a\rb\n", {"1:a\rb"}},
        {"CR alone ends lines where no LF comes first", "a;b\rc;d\r", {"1:a|b", "2:c|d"}},
        {"empty lines kept", "a\n\n\nb\n", {"1:a", "2:", "3:", "4:b"}},
        {"semicolons", "a;b;;\n", {"1:a|b||"}},
        {"commas", "a,b\n", {"1:a|b"}},
        {"a tab before a semicolon", "a;x\tb\n", {"1:a;x|b"}},
        {"a semicolon before a comma",
         "Jean;Dupont;12, rue Haute\nZoé;Martin;x\n",
         {"1:Jean|Dupont|12, rue Haute", "2:Zoé|Martin|x"}},
        {"quoted separators and quotes", "\"a;b\";\"c\"\"d\"\n", {"1:a;b|c\"d"}},
        {"a quote inside a cell is a quote", "Jo \"le\" Grand;x\n", {"1:Jo \"le\" Grand|x"}},
        {"text after a closing quote", "\"a\"b;c\n", {"1:ab|c"}},
        {"a quoted line break, numbered from the row's first line",
         "\"a\r\nb\";c\r\nd;e\r\n",
         {"1:a\r\nb|c", "3:d|e"}},
        {"a quote never closed is its line alone", "\"a;b\nc;d\n", {"1!", "2:c|d"}},
        {"a quote closed at the end of a line", "a;\"b\"\nc;d", {"1:a|b", "2:c|d"}},
        // The documented bound, written out: a quote may hold a row open over 100 lines.
        {"a quote closed on the 100th line", QuoteOver(100), QuoteOverWhole(100)},
        {"a quote closed on the 101st line", QuoteOver(101), QuoteOverLineByLine(101)},
        {"a mark at the start goes",
         "\xEF\xBB\xBF"
         "a\tb\n",
         {"1:a|b"}},
    };
    // Each case runs 9 times, with steps 1, 2 and 1000 and chunks 1, 3 and the default. A CR/LF
    // pair, a doubled quote or the three-byte mark split between reads must still give the same
    // rows.
    for (const TCase& c : cases)
        for (const std::size_t step : {std::size_t{1}, std::size_t{2}, std::size_t{1000}})
            for (const std::size_t chunk :
                 {std::size_t{1}, std::size_t{3}, TRowReader::kDefaultChunk}) {
                // The label, step and chunk show up in any failure message, naming which of the 9
                // runs broke.
                SCOPED_TRACE(std::string(c.label) + ", step " + std::to_string(step) + ", chunk " +
                             std::to_string(chunk));
                EXPECT_EQ(Rows(c.input, step, chunk), c.rows);
            }
}

TEST(TRowReader, KeepsARowLongerThanItsBufferWholeAndBoundsAnOpenQuote) {
    // The long row has two cells of 3,000,000 bytes and a tab, about 6 MB. That is far more than
    // the 65536-byte step and the 1024-byte chunk, yet it must come back whole with the default
    // options.
    const std::string longName(3'000'000, 'x');
    const std::vector<std::string> rows =
        Rows("a\tb\n" + longName + "\t" + longName + "\r\nc\td", 65536, 1024);
    // There are three rows: "1:a|b", the long one, and "3:c|d". The last has no final line break.
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[1], "2:" + longName + "|" + longName);
    // An open quote looks no further than its limit of lines: the rest reads as usual.
    std::string input = "\"a;b\n";
    for (int i = 0; i < 500; ++i)
        input += "c;d\n";
    const std::vector<std::string> open = Rows(input, 4096, 64);
    ASSERT_EQ(open.size(), 501u);
    EXPECT_EQ(open[0], "1!");
    EXPECT_EQ(open[500], "501:c|d");
}

TEST(TRowReader, PassesALineLongerThanTheLongestWithoutHoldingIt) {
    TDialectOptions options;
    // With a longest line of 1000, a line of exactly 1000 bytes is kept and one of 1001 bytes is
    // flagged.
    options.longestLine = 1000;
    const std::string longest(1000, 'x');
    // A chunk of 64 is smaller than the longest line, and a chunk of 4096 is larger. Both must
    // give the same rows.
    for (const std::size_t chunk : {std::size_t{64}, std::size_t{4096}}) {
        SCOPED_TRACE(chunk);
        const std::vector<std::string> expected = {"1:" + longest, "2>",    "3:" + longest,
                                                   "4>",           "5:a|b", "6>"};
        EXPECT_EQ(Rows(longest + "\n" + longest + "y\n" + longest + "\r\n" +
                           std::string(5000, 'z') + "\r\na\tb\n" + longest + "yy",
                       7, chunk, options),
                  expected);
    }

    // An endless line (a binary file, /dev/zero) is read past in reads no larger than the
    // longest line: it is never held whole.
    std::size_t given = 0;
    // This records the largest size the reader ever asks for, checked at the end.
    std::size_t largestRead = 0;
    // The line is 50 << 20 = 52,428,800 NUL bytes long.
    constexpr std::size_t kLine = std::size_t{50} << 20;
    TRowReader reader(
        [&](char* buffer, std::size_t size) -> std::ptrdiff_t {
            largestRead = std::max(largestRead, size);
            const std::string_view rest = "\nJean\tDupont\n";
            if (given >= kLine + rest.size())
                return 0;
            // The count is clipped to what remains, so the last read can be shorter than asked.
            const std::size_t count = std::min(size, kLine + rest.size() - given);
            for (std::size_t i = 0; i < count; ++i, ++given)
                buffer[i] = given < kLine ? '\0' : rest[given - kLine];
            return static_cast<std::ptrdiff_t>(count);
        },
        options, {}, 64);
    TRow row;
    ASSERT_TRUE(reader.Next(row));
    EXPECT_TRUE(row.tooLong);
    ASSERT_TRUE(reader.Next(row));
    EXPECT_EQ(row.ligne, 2);
    EXPECT_EQ(row.line, "Jean\tDupont");
    // Reads ask for at most 1002 bytes, against a line of over 52 million bytes.
    EXPECT_LE(largestRead, options.longestLine + 2);
}

TEST(TRowReader, StopsAndReportsAReadError) {
    int calls = 0;
    TRowReader reader(
        [&calls](char* buffer, std::size_t) -> std::ptrdiff_t {
            if (++calls > 1)
                return -1;
            std::memcpy(buffer, "a\tb\nc\t", 6);
            return 6;
        },
        {});
    TRow row;
    // The complete first line still comes out. After the failing read, Next returns false instead
    // of yielding "c\t" as a row, and Failed reports the error.
    ASSERT_TRUE(reader.Next(row));
    EXPECT_EQ(row.line, "a\tb");
    EXPECT_FALSE(reader.Next(row));
    EXPECT_TRUE(reader.Failed());
}

TEST(TRowReader, TellsUtf16ByItsMarkOrItsNuls) {
    struct TCase {
        const char* label;
        std::string input;
        TEncoding encoding;
    };
    const TCase cases[] = {
        {"little-endian mark", "\xff\xfeJ\0e\0\t\0x\0"s, TEncoding::Utf16Le},
        {"big-endian mark", "\xfe\xff\0J\0e\0\t\0x"s, TEncoding::Utf16Be},
        {"little-endian, no mark, blank lines first", "\n\0\n\0J\0e\0a\0n\0\t\0D\0u\0"s,
         TEncoding::Utf16Le},
        {"big-endian, no mark", "\0J\0e\0a\0n\0\t\0D\0"s, TEncoding::Utf16Be},
        {"mostly Cyrillic little-endian", "\x16\x04\x30\x04n\0a\0\t\0x\0"s, TEncoding::Utf16Le},
        {"UTF-8", "Jean\tDupont\n", TEncoding::Detect},
        {"one NUL in a name", "Je\0an\tDupont\n"s, TEncoding::Detect},
        {"two NULs, too few for UTF-16", "J\0ean\tDu\0pont\n"s, TEncoding::Detect},
        {"NULs on both sides alike", "\0\0\0\0\tx\n"s, TEncoding::Detect},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.label);
        // A step of 3 is odd, so a UTF-16 unit or a mark can fall across two reads.
        TRowReader reader(MemoryReader(c.input, 3), {});
        TRow row;
        // The encoding is checked after one row, so it must already be settled when the first row
        // comes out. An expected Detect means the reader did not take UTF-16.
        reader.Next(row);
        EXPECT_EQ(reader.ByteEncoding(), c.encoding);
    }
}

TEST(TListRows, FindsTheHeaderAndTheNameColumnsByTheirTitles) {
    struct TCase {
        const char* label;
        std::string input;
        THeader header;
        std::string names; // "prenom/nom" of the first record, or "!error"
        bool headerSeen;
    };
    const TCase cases[] = {
        {"French titles", "Prénom;Nom\nJean;Dupont\n", THeader::Detect, "Jean/Dupont", true},
        {"capitals without accents, other columns first", "ID\tNOM\tPRENOM\n7\tDupont\tJean\n",
         THeader::Detect, "Jean/Dupont", true},
        {"the companion's own TSV header", "ligne\tprenom\tnom\tdieu\n1\tJean\tDupont\t25\n",
         THeader::Detect, "Jean/Dupont", true},
        {"no header: the first two columns", "Jean;Dupont;x\n", THeader::Detect, "Jean/Dupont",
         false},
        {"a header said, without titles", "A;B\nJean;Dupont\n", THeader::Yes, "Jean/Dupont", true},
        {"a header said finds the names by their titles", "Nom;Prénom\nDupont;Jean\n", THeader::Yes,
         "Jean/Dupont", true},
        {"no header said: titles are a person", "Prénom;Nom\n", THeader::No, "Prénom/Nom", false},
        {"a row too short for the columns", "x;Prénom;Nom\nJean;Dupont\n", THeader::Detect,
         "!" + std::string(kErrorShortRow), true},
        {"one cell", "JeanDupont\n", THeader::Detect, "!" + std::string(kErrorNoTab), false},
        {"one cell of a whole name, no separator anywhere", "Jean Dupont\n", THeader::Detect,
         "!" + std::string(kErrorFullName), false},
        {"one cell of a whole name in a list of semicolons", "Jean;Dupont\nLéa Martin\n",
         THeader::Detect, "Jean/Dupont", false},
        {"a blank row first, then the header", ";;\nPrénom;Nom;x\nJean;Dupont;1\n", THeader::Detect,
         "Jean/Dupont", true},
        {"a blank row of tabs is no person", "\t\nJean\tDupont\n", THeader::Detect, "Jean/Dupont",
         false},
        {"both names empty beside other cells", ";;x\n", THeader::Detect,
         "!" + std::string(kErrorNoNames), false},
        {"family name, usual first name", "Nom de famille;Prénom usuel\nDupont;Jean\n",
         THeader::Detect, "Jean/Dupont", true},
        {"NOM D'USAGE and Prénom(s)", "NOM D'USAGE\tPrénom(s)\nDupont\tJean\n", THeader::Detect,
         "Jean/Dupont", true},
        {"English titles", "Last name,First name\nSmith,John\n", THeader::Detect, "John/Smith",
         true},
        {"Surname, Prénoms", "Surname;Prénoms\nSmith;Jane\n", THeader::Detect, "Jane/Smith", true},
        {"a column of whole names", "Nom complet;E-mail\nJean Dupont;j@d.fr\n", THeader::Detect,
         "!" + std::string(kErrorFullNameHeader), true},
        {"sep= names the separator", "sep=,\nJean;Marie,Dupont\n", THeader::Detect,
         "Jean;Marie/Dupont", false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.label);
        const TDialectOptions options{TEncoding::Detect, 0, c.header};
        TRowReader reader(MemoryReader(c.input, 5), options);
        // The list reads its rows from the same reader, with the same header choice.
        TListRows list(reader, options);
        TRow row;
        std::string first;
        // The loop passes over rows that give neither names nor an error, such as a header or a
        // blank row. It stops at the first record of names or the first error.
        while (first.empty() && reader.Next(row)) {
            const TListRecord& record = list.Read(row);
            if (record.kind == TListRecord::TKind::Names)
                first = std::string(record.prenom) + "/" + std::string(record.nom);
            else if (record.kind == TListRecord::TKind::Error)
                first = "!" + std::string(record.error);
        }
        EXPECT_EQ(first, c.names);
        // The header flag is checked after the first record, including when that record is an
        // error.
        EXPECT_EQ(list.HeaderSeen(), c.headerSeen);
    }
}
