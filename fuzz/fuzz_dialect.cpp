// SPDX-License-Identifier: GPL-3.0-or-later
// Fuzzes the core's list reader (core/Dialect.h) two ways.
//
// Any bytes: read with the dialect the first byte picks (separator, encoding, header), in small
// uneven pieces through a tiny buffer, every row must come in order, start on a line already
// read, and, when it gives names, give them as UTF-8 among its cells; a stray quote never costs
// more than its own line (no more rows than lines, whatever the quotes).
//
// A round trip: the input cut into rows (at 0x1E) and cells (at 0x1F), written here as CSV with
// the core's cell writer (core/Format.h), must read back as exactly those cells, a formula's
// apostrophe apart. Cells that are not UTF-8 or hold a hidden character (shown as <U+XXXX>, not
// written as they are) become "x", as do rows of a hundred lines or more (the reader's limit for
// a quote left open); a header row first keeps the first bytes' rules (byte order mark, CR line
// ends) out of the cells' way.
#include "core/Cp1252.h"
#include "core/Dialect.h"
#include "core/Format.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace {

[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "fuzz_dialect: %s\n", what);
    std::abort();
}

UUtil::TReadFn PieceReader(std::string_view input) {
    auto offset = std::make_shared<std::size_t>(0);
    auto piece = std::make_shared<std::size_t>(0);
    return [input, offset, piece](char* buffer, std::size_t size) {
        *piece = *piece % 7 + 1;
        const std::size_t count = std::min({size, *piece, input.size() - *offset});
        std::copy_n(input.data() + *offset, count, buffer);
        *offset += count;
        return static_cast<std::ptrdiff_t>(count);
    };
}

void ReadAnyBytes(std::string_view input) {
    if (input.empty())
        return;
    const auto pick = static_cast<unsigned char>(input[0]);
    input.remove_prefix(1);
    constexpr char kSeparators[] = {0, '\t', ';', ','};
    constexpr UUtil::TEncoding kEncodings[] = {
        UUtil::TEncoding::Detect,  UUtil::TEncoding::Utf8,        UUtil::TEncoding::Utf16Le,
        UUtil::TEncoding::Utf16Be, UUtil::TEncoding::Windows1252, UUtil::TEncoding::Iso885915};
    constexpr UUtil::THeader kHeaders[] = {UUtil::THeader::Detect, UUtil::THeader::Yes,
                                           UUtil::THeader::No};
    const UUtil::TDialectOptions options{kEncodings[pick % 6], kSeparators[(pick / 6) % 4],
                                         kHeaders[(pick / 24) % 3]};
    UUtil::TRowReader reader(PieceReader(input), options, {}, 5);
    UUtil::TListRows list(reader, options);
    UUtil::TRow row;
    std::int64_t last = 0;
    std::int64_t rows = 0;
    while (reader.Next(row)) {
        ++rows;
        if (row.ligne <= last || row.ligne > reader.Lines())
            Fail("rows in order, each starting on a line read");
        last = row.ligne;
        const UUtil::TListRecord& record = list.Read(row);
        if (record.kind == UUtil::TListRecord::TKind::Names) {
            for (const std::string_view cell : record.cells)
                if (!UUtil::IsValidUtf8(cell))
                    Fail("a row's cells are UTF-8");
            if (record.cells.size() != record.otherCells.size() + 2)
                Fail("the names and the other cells make the row");
        }
    }
    if (rows > reader.Lines() || reader.Failed())
        Fail("no more rows than lines, and no read error");
}

bool Writable(std::string_view cell) {
    if (!UUtil::IsValidUtf8(cell))
        return false;
    for (std::size_t i = 0; i < cell.size();) {
        char32_t cp = 0;
        i += UUtil::DecodeUtf8(cell, i, cp);
        if (UUtil::IsHiddenCharacter(cp) && cp != '\t' && cp != '\n' && cp != '\r')
            return false;
    }
    return true;
}

void RoundTrip(std::string_view input) {
    std::vector<std::vector<std::string>> rows;
    std::size_t from = 0;
    while (from <= input.size()) {
        const std::size_t cut = std::min(input.find('\x1e', from), input.size());
        std::vector<std::string> cells;
        std::string_view row = input.substr(from, cut - from);
        for (;;) {
            const std::size_t end = std::min(row.find('\x1f'), row.size());
            const std::string_view cell = row.substr(0, end);
            cells.emplace_back(Writable(cell) ? cell : "x");
            if (end == row.size())
                break;
            row.remove_prefix(end + 1);
        }
        std::size_t breaks = 0;
        for (const std::string& cell : cells)
            breaks += static_cast<std::size_t>(std::count(cell.begin(), cell.end(), '\n') +
                                               std::count(cell.begin(), cell.end(), '\r'));
        if (breaks >= 90)
            cells.assign(cells.size(), std::string(1, 'x'));
        rows.push_back(std::move(cells));
        from = cut + 1;
    }
    std::string csv = "a;b\r\n";
    for (const std::vector<std::string>& cells : rows) {
        for (std::size_t i = 0; i < cells.size(); ++i) {
            if (i > 0)
                csv.push_back(';');
            UUtil::AppendCsvCell(csv, cells[i], ';');
        }
        csv.append("\r\n");
    }
    const UUtil::TDialectOptions options{UUtil::TEncoding::Utf8, ';', UUtil::THeader::No};
    UUtil::TRowReader reader(PieceReader(csv), options, {}, 5);
    UUtil::TRow row;
    const auto next = [&] {
        if (!reader.Next(row))
            return false;
        if (!row.line.empty())
            UUtil::TRowReader::SplitCells(row.line, ';', row.cells);
        return true;
    };
    if (!next() || row.cells.size() != 2)
        Fail("the header row reads back");
    for (const std::vector<std::string>& cells : rows) {
        if (!next())
            Fail("every row reads back");
        if (cells.size() == 1 && cells[0].empty()) {
            if (!row.cells.empty())
                Fail("an empty row reads back empty");
            continue;
        }
        if (row.cells.size() != cells.size())
            Fail("every cell reads back");
        for (std::size_t i = 0; i < cells.size(); ++i) {
            const std::string& cell = cells[i];
            // Which cells the guard takes is the guard's own table of cases (FormatTest); here,
            // that a guarded cell comes back with its apostrophe and every other one as it was.
            std::string expected = cell;
            if (UUtil::StartsAsFormula(cell))
                expected.insert(0, 1, '\'');
            if (row.cells[i] != expected)
                Fail("a cell reads back as written");
        }
    }
    if (next())
        Fail("no row beyond those written");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    ReadAnyBytes(input);
    RoundTrip(input);
    return 0;
}
