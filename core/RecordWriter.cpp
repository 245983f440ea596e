// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/RecordWriter.h"

#include "core/Format.h"

#include <vector>

namespace UUtil {

namespace {

TReading ReadingOf(const TListRecord& row, const TReadingNumbers& numbers) {
    return {row.prenom, row.nom, numbers, row.otherCells};
}

// JSON Lines: one object per line, the explanation as its "detail" object.
class TJsonLinesWriter final : public TRecordWriter {
public:
    explicit TJsonLinesWriter(TSink& out)
        : out(out)
        , spill(out.Spill()) {}

    bool Reading(const TListRecord& row, const TReadingNumbers& numbers,
                 const TExplanationFn* explanation) override {
        AppendJsonReading(out.Text(), ReadingOf(row, numbers), row.ligne, explanation != nullptr,
                          spill);
        if (explanation == nullptr) {
            out.Text().push_back('\n');
            return true;
        }
        const bool whole = (*explanation)(true, [this](std::string_view piece) {
            out.Append(piece);
            out.Step();
            return !out.Failed();
        });
        out.Append(whole ? "}\n" : "\n");
        return whole;
    }
    void Error(const TListRecord& row, std::string_view message) override {
        AppendJsonError(out.Text(), row.ligne, message);
        out.Text().push_back('\n');
    }
    void EndCutShort() override { out.Append("\n"); }

private:
    TSink& out;
    const TSpillFn spill;
};

// TSV: a header row, then one row per record, the explanation escaped as its "detail" field and
// a reading's other cells after the record's columns.
class TTsvWriter final : public TRecordWriter {
public:
    TTsvWriter(TSink& out, bool explain)
        : out(out)
        , spill(out.Spill())
        , explain(explain) {}

    void Start() override { AppendTsvHeader(out.Text(), explain); }
    bool Reading(const TListRecord& row, const TReadingNumbers& numbers,
                 const TExplanationFn* explanation) override {
        std::string& text = out.Text();
        AppendTsvReading(text, ReadingOf(row, numbers), row.ligne, explanation != nullptr, spill);
        if (explanation == nullptr) {
            if (!row.otherCells.empty()) {
                text.pop_back(); // the line end, after the other cells
                AppendOtherCells(row);
                text.push_back('\n');
            }
            return true;
        }
        const bool whole = (*explanation)(false, [this](std::string_view piece) {
            AppendTsvField(out.Text(), piece);
            out.Step();
            return !out.Failed();
        });
        if (whole)
            AppendOtherCells(row);
        out.Append("\n");
        return whole;
    }
    void Error(const TListRecord& row, std::string_view message) override {
        AppendTsvError(out.Text(), row.ligne, message, explain);
    }
    void EndCutShort() override { out.Append("\n"); }

private:
    // Escaped as the names are.
    void AppendOtherCells(const TListRecord& row) {
        for (const std::string_view cell : row.otherCells) {
            out.Text().push_back('\t');
            AppendTsvField(out.Text(), cell, spill);
        }
    }

    TSink& out;
    const TSpillFn spill;
    const bool explain;
};

// CSV for spreadsheets: the byte order mark before the first row, the input's rows above its
// header and its blank rows kept, the header of its own titles, then each row's own cells and
// the record's columns; the explanation is the inside of the last, quoted cell.
class TCsvWriter final : public TRecordWriter {
public:
    TCsvWriter(TSink& out, bool explain)
        : out(out)
        , spill(out.Spill()) {
        layout.detail = explain;
    }

    void Header(char separator, std::span<const std::string_view> titles) override {
        UseSeparator(separator);
        layout.ownCells = titles.size();
        WriteMark();
        AppendCsvHeader(out.Text(), layout, titles);
    }
    void Carried(const TListRecord& row, char separator) override {
        UseSeparator(separator);
        WriteMark();
        AppendCsvCarried(out.Text(), layout, row.cells, row.quoted, spill);
    }
    void Blank() override { AppendCsvBlank(out.Text(), layout); }
    bool Reading(const TListRecord& row, const TReadingNumbers& numbers,
                 const TExplanationFn* explanation) override {
        AppendCsvReading(out.Text(), layout, ReadingOf(row, numbers), row.cells, row.sheetRow,
                         explanation != nullptr, spill, row.quoted);
        if (explanation == nullptr)
            return true;
        out.Text().push_back('"');
        const bool whole = (*explanation)(false, [this](std::string_view piece) {
            std::string& text = out.Text();
            for (const char c : piece)
                text.append(c == '"' ? std::string_view("\"\"") : std::string_view(&c, 1));
            out.Step();
            return !out.Failed();
        });
        out.Append("\"\r\n");
        return whole;
    }
    void Error(const TListRecord& row, std::string_view message) override {
        AppendCsvError(out.Text(), layout, row.cells, row.sheetRow, message, spill, row.quoted);
    }
    void EndCutShort() override { out.Append("\"\r\n"); }

private:
    // A spreadsheet's own separators are kept; a tab-separated input is written with semicolons,
    // which French spreadsheets open by default.
    void UseSeparator(char separator) {
        layout.separator = separator == ';' || separator == ',' ? separator : ';';
    }
    // Once, before the first row written: a workbook refused gets no output at all.
    void WriteMark() {
        if (!markWritten)
            out.Append(kUtf8ByteOrderMark);
        markWritten = true;
    }

    TSink& out;
    const TSpillFn spill;
    TCsvLayout layout;
    bool markWritten = false;
};

} // namespace

std::unique_ptr<TRecordWriter> MakeRecordWriter(TBatchFormat format, bool explain, TSink& out) {
    switch (format) {
    case TBatchFormat::JsonLines:
        return std::make_unique<TJsonLinesWriter>(out);
    case TBatchFormat::Tsv:
        return std::make_unique<TTsvWriter>(out, explain);
    case TBatchFormat::Csv:
        return std::make_unique<TCsvWriter>(out, explain);
    }
    return nullptr;
}

} // namespace UUtil
