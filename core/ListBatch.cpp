// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/ListBatch.h"

#include "core/Cp1252.h"
#include "core/Format.h"
#include "core/Record.h"
#include "core/RecordWriter.h"
#include "core/Sink.h"

#include <algorithm>
#include <deque>
#include <new>
#include <vector>

// Where the memory runs out, a record gives way to an error record and the batch goes on. The
// page's build has no exceptions: there a failed allocation stops the module, and the branches
// for it are never taken.
#if defined(__cpp_exceptions)
#define VELMARIN_TRY try
#define VELMARIN_CATCH_BAD_ALLOC catch (const std::bad_alloc&)
#else
#define VELMARIN_TRY if (true)
#define VELMARIN_CATCH_BAD_ALLOC else
#endif

namespace UUtil {

namespace {

// Gathered output is handed on in blocks as large as the reader's chunk, for the same reason: a
// block stays in the processor's cache. Messages are few and go in larger blocks.
constexpr std::size_t kOutputBlock = TRowReader::kDefaultChunk;
constexpr std::size_t kMessageBlock = std::size_t{1} << 20;
// A longer line takes the general path, which hands its record on in pieces as it is escaped; the
// fast path needs room for the whole record at once.
constexpr std::size_t kLongestFastLine = std::size_t{64} << 10;
// A row this long takes a noticeable time to read, compute and explain: a stop signal is seen
// between those steps and inside its explanation, where a shorter row's record is finished.
constexpr std::size_t kLongRow = std::size_t{1} << 20;

// A long row's names are converted and summed a piece at a time, with a stop check between
// pieces: the conversion of pieces cut where nothing composes across, and the sums of their
// letters, add up to those of the whole name. Stopped, the sheet is left unfinished, for the
// caller to drop.
constexpr std::size_t kNamePiece = std::size_t{1} << 20;

template <typename TStopped>
TNameSums LongNameSums(const TBatchHost& host, std::string_view utf8, std::string& scratch,
                       const TStopped& stopped) {
    TNameSums sums;
    while (!utf8.empty() && !stopped()) {
        const std::size_t cut = NamePieceEnd(utf8, kNamePiece);
        const TNameSums piece = NameSums(host.coreName(utf8.substr(0, cut), scratch));
        sums.vowels += piece.vowels;
        sums.consonants += piece.consonants;
        utf8.remove_prefix(cut);
    }
    sums.all = sums.vowels + sums.consonants;
    return sums;
}

template <typename TStopped>
TReadingNumbers LongRowNumbers(const TBatchHost& host, std::string_view prenom,
                               std::string_view nom, std::string& scratch,
                               const TStopped& stopped) {
    const TNameSums first = LongNameSums(host, prenom, scratch, stopped);
    const TNameSums last = LongNameSums(host, nom, scratch, stopped);
    return EssenceSteps(first, last).numbers;
}

// Where the records end in the output, so that when a write fails the batch can tell how many
// arrived whole and where the last of them ends.
class TRecordEnds {
public:
    explicit TRecordEnds(const TSink& output)
        : output(output) {}

    // The bytes written so far end a record (or, with header, the header row).
    void Add(bool header = false) {
        // Ends the writer has taken arrived: only their count and the last are kept.
        while (!ends.empty() && !output.Failed() && ends.front().at <= output.Handed()) {
            whole += ends.front().header ? 0 : 1;
            lastEnd = ends.front().at;
            ends.pop_front();
        }
        ends.push_back({output.Written(), header});
    }
    // How many records arrived whole when the bytes that arrived at all are arrived (as the
    // writer counts them), and how many bytes came after the last of them.
    std::int64_t WholeRecords(std::uint64_t arrived) const {
        std::int64_t count = whole;
        for (const TEnd& end : ends)
            count += end.at <= arrived && !end.header ? 1 : 0;
        return count;
    }
    std::uint64_t AfterLastRecord(std::uint64_t arrived) const {
        std::uint64_t last = lastEnd;
        for (const TEnd& end : ends)
            last = end.at <= arrived ? end.at : last;
        return arrived - last;
    }

private:
    struct TEnd {
        std::uint64_t at; // from the start of the output
        bool header;
    };
    const TSink& output;
    std::deque<TEnd> ends;     // not yet known to have arrived
    std::uint64_t lastEnd = 0; // the last end known to have arrived
    std::int64_t whole = 0;    // records known to have arrived whole
};

// Room for size bytes at the end of a text, to write in place. On leaving, the text keeps what
// was written up to end, or nothing of it where end is still null: a line left to the general
// path, or memory that ran out while the record was written.
class TRoom {
public:
    TRoom(std::string& text, std::size_t size, const char*& end)
        : text(text)
        , at(text.size())
        , end(end) {
        text.resize(at + size);
    }
    ~TRoom() { text.resize(end != nullptr ? static_cast<std::size_t>(end - text.data()) : at); }
    TRoom(const TRoom&) = delete;
    TRoom& operator=(const TRoom&) = delete;

    char* Start() const { return text.data() + at; }

private:
    std::string& text;
    const std::size_t at;
    const char*& end;
};

} // namespace

namespace {

// "0 ligne mal formée", "1 ligne mal formée", "2 lignes mal formées": in French the singular
// goes up to 1.
std::string Count(std::int64_t n, std::string_view one, std::string_view many) {
    return std::to_string(n) + " " + std::string(n <= 1 ? one : many);
}

// "2 lignes mal formées sur 10 lues", with the lines lost for lack of memory where there are any.
std::string SummaryText(const TBatchResult& result) {
    std::string text;
    if (result.malformed > 0)
        text = Count(result.malformed, "ligne mal formée", "lignes mal formées");
    if (result.outOfMemory > 0) {
        if (!text.empty())
            text.append(" et ");
        text.append(Count(result.outOfMemory, "ligne non calculée faute de mémoire",
                          "lignes non calculées faute de mémoire"));
        if (result.malformed > 0)
            text.push_back(',');
    }
    text.append(" sur ");
    text.append(Count(result.lines, "lue", "lues"));
    return text;
}

std::string SignalName(int signal) {
    switch (signal) {
    case SIGINT:
        return "SIGINT";
    case SIGTERM:
        return "SIGTERM";
#ifdef SIGHUP
    case SIGHUP:
        return "SIGHUP";
#endif
    default:
        return "le signal " + std::to_string(signal);
    }
}

// "interrompu par SIGINT : 10 lignes lues", with the failures where there are any.
std::string StopText(const TBatchResult& result) {
    return "interrompu par " + SignalName(result.stoppedBy) + " : " +
           (result.AnyLineFailed() ? SummaryText(result)
                                   : Count(result.lines, "ligne lue", "lignes lues"));
}

// One batch: its input, its outputs, the record writer of its format and what it has counted.
class TBatch {
public:
    TBatch(const TReadFn& read, const TWriteFn& out, const TWriteFn& err,
           const TBatchOptions& options, const TBatchHost& host)
        : options(options)
        , host(host)
        , output(out, kOutputBlock)
        , ends(output)
        , errors(err, kMessageBlock)
        , writer(MakeRecordWriter(options.format, options.explain, output))
        , rows(
              read, options.dialect, [this] { BeforeRead(); }, options.chunk)
        , list(rows, options.dialect)
        , fast(options.fastPath && !options.explain ? host.fastPath : nullptr)
        , explainer(options.explain ? host.explainer : nullptr) {}

    TBatchResult Run() {
        writer->Start();
        ends.Add(true);
        ReadRows();
        if (rows.Workbook().empty())
            WriteHeader(); // an input without a row still gives its header
        ReportInput();
        Finish();
        return result;
    }

private:
    // Until the header is found, the rows looked at are kept (copied: the reader's views last
    // one row), then read in their order once it is: those above it carried, the rest as rows.
    struct TKeptRow {
        TRow row;
        std::string line;
        std::vector<std::string> cells;
    };

    void ReadRows() {
        TRow row;
        while (Going() && rows.Next(row) && !Stopped()) {
            if (!list.Settled()) {
                VELMARIN_TRY {
                    list.Search(row);
                }
                VELMARIN_CATCH_BAD_ALLOC {
                    list.SettleWithoutHeader();
                }
                if (!list.Settled() || !kept.empty()) {
                    Keep(row);
                    if (list.Settled() && !ReadKept())
                        return;
                    continue;
                }
            }
            if (!Process(row))
                return;
        }
        if (!kept.empty()) {
            list.SettleWithoutHeader();
            ReadKept();
        }
    }

    bool Going() const { return !output.Failed() && !errors.Failed() && !Stopped(); }
    // Read before each row, and once more after it: a row read whole while the signal came is
    // dropped, and so is the part of a row that a read cut short.
    bool Stopped() const { return options.stopSignal != nullptr && *options.stopSignal != 0; }
    bool StoppedInRow() const { return longRow && Stopped(); }

    // The output so far is handed on before each read, and the page told how far the batch is.
    void BeforeRead() {
        output.Flush();
        errors.Flush();
        if (options.progress)
            options.progress(rows.Lines());
    }

    void Keep(const TRow& row) {
        TKeptRow& copy = kept.emplace_back();
        copy.row = row;
        VELMARIN_TRY {
            // The padding the reader leaves after a line, which the fast path reads past its end.
            copy.line.reserve(row.line.size() + TRowReader::kPadding);
            copy.line.assign(row.line);
            copy.line.append(TRowReader::kPadding, '\0');
            copy.cells.assign(row.cells.begin(), row.cells.end());
        }
        VELMARIN_CATCH_BAD_ALLOC {
            copy.line.clear();
            copy.cells.clear();
            copy.row.lost = true;
        }
        copy.row.line =
            std::string_view(copy.line).substr(0, copy.line.empty() ? 0 : row.line.size());
        copy.row.cells.assign(copy.cells.begin(), copy.cells.end());
    }

    bool ReadKept() {
        bool go = true;
        for (const TKeptRow& copy : kept)
            if (go && Going())
                go = Process(copy.row);
        kept.clear();
        return go;
    }

    // One row of the input, read and written; false where the batch ends with it.
    bool Process(const TRow& row) {
        const std::int64_t linesBefore = result.lines;
        result.lines = rows.Lines();
        // Everything that needs memory in proportion to the row (its conversion, the
        // explanation's preparation, room for the record) comes before the record's first byte,
        // so that a record that cannot be computed leaves nothing behind but its error record.
        VELMARIN_TRY {
            if (options.beforeRecord && (!row.line.empty() || !row.cells.empty() || row.lost ||
                                         row.unclosedQuote || row.tooManyCells))
                options.beforeRecord(row.ligne);
            if (WroteFast(row))
                return true;
        }
        VELMARIN_CATCH_BAD_ALLOC {
            ++result.outOfMemory;
            NoteFailure(row.ligne, row.sheetRow);
            WriteError(list.Read(Lost(row)), kErrorMemory, kErrorMemory);
            return true;
        }
        const TListRecord& entry = ReadRecord(row);
        longRow = entry.prenom.size() + entry.nom.size() >= kLongRow;
        if (StoppedInRow()) {
            result.lines = linesBefore;
            return false;
        }
        for (std::string_view notice; !(notice = list.TakeNotice()).empty();)
            Message("", notice);
        if (list.CompanionTsv())
            rows.ReadPlainTsv();
        if (entry.kind == TListRecord::TKind::Above) {
            // Not a reading: carried where it stands in a spreadsheet's output.
            ++result.empty;
            writer->Carried(entry, rows.Separator());
            ends.Add(true);
            output.Step();
            return true;
        }
        if (list.Settled())
            WriteHeader();
        switch (entry.kind) {
        case TListRecord::TKind::Empty:
            // Kept in a spreadsheet's output, so that its rows still line up with the input's.
            ++result.empty;
            writer->Blank();
            ends.Add(true);
            output.Step();
            return true;
        case TListRecord::TKind::Above: // carried above
        case TListRecord::TKind::Header:
            return true;
        case TListRecord::TKind::Error:
            WriteRowError(entry);
            return true;
        case TListRecord::TKind::Names:
            break;
        }
        return WriteReading(entry, linesBefore);
    }

    // A row in place of one that memory did not suffice for.
    static TRow Lost(const TRow& row) {
        TRow lost;
        lost.ligne = row.ligne;
        lost.sheetRow = row.sheetRow;
        lost.lost = true;
        return lost;
    }

    // The plain lines nearly every batch is made of, through the host's fast path: false for a
    // line it leaves to the general path.
    bool WroteFast(const TRow& row) {
        // A line of tabs alone is a blank row, which the general path knows.
        if (fast == nullptr || row.line.empty() || row.line.size() > kLongestFastLine ||
            !list.PlainTwoColumns() || row.sheetRow <= list.HeaderRow() ||
            row.line.find_first_not_of('\t') == std::string_view::npos)
            return false;
        // Written in place, at the end of the output.
        const char* end = nullptr;
        {
            const TRoom room(output.Text(), fast->Bound(row.line.size()), end);
            end = fast->Write(row.line, row.ligne, room.Start());
        }
        if (end == nullptr)
            return false;
        ends.Add();
        ++result.readings;
        output.Step();
        if (list.TextEncoding() == TEncoding::Detect && !IsAscii(row.line))
            list.NoteUtf8();
        return true;
    }

    // Cutting a row into cells and converting them needs memory in proportion to the row too:
    // where it runs out, the row gets its error record like any other.
    const TListRecord& ReadRecord(const TRow& row) {
        VELMARIN_TRY {
            return list.Read(row);
        }
        VELMARIN_CATCH_BAD_ALLOC {
            return list.Read(Lost(row));
        }
    }

    // The header, once: the input's own titles where it has them.
    void WriteHeader() {
        if (headerWritten)
            return;
        headerWritten = true;
        const std::vector<std::string_view> fallback{"Prénom", "Nom"};
        writer->Header(rows.Separator(), list.Settled() ? list.Titles() : fallback);
        ends.Add(true);
    }

    bool WriteReading(const TListRecord& entry, std::int64_t linesBefore) {
        // Where the record starts: until the writer has taken part of it, a record that cannot
        // be finished is taken back whole.
        const std::uint64_t recordStart = output.Written();
        VELMARIN_TRY {
            const auto stopped = [this] { return Stopped(); };
            const TReadingNumbers numbers =
                longRow ? LongRowNumbers(host, entry.prenom, entry.nom, prenomScratch, stopped)
                        : ReadingNumbers(host.coreName(entry.prenom, prenomScratch),
                                         host.coreName(entry.nom, nomScratch));
            // A name of hundreds of megabytes takes a while at each step: a stop signal is
            // seen between them, before anything of the record is written.
            if (explainer) {
                explainer->stopSignal = longRow ? options.stopSignal : nullptr;
                if (!StoppedInRow())
                    explainer->Prepare(entry.prenom, entry.nom);
            }
            if (StoppedInRow()) {
                result.lines = linesBefore;
                return false;
            }
            // The explanation goes straight into the output; only one block of it is ever held.
            // A stop signal ends a long row's between two blocks: it can be gigabytes long.
            const TExplanationFn explanation = [this](bool json, const TWriteFn& deliver) {
                return explainer->Write(json, [this, &deliver](std::string_view piece) {
                    return !StoppedInRow() && deliver(piece);
                });
            };
            if (!writer->Reading(entry, numbers, explainer ? &explanation : nullptr) &&
                StoppedInRow() && !output.Failed()) {
                // Stopped inside the record: one the writer has not begun to take is taken
                // back; one it has is left ended on its own line, and told back (a file is cut
                // to before it). The summary counts the lines before it.
                result.lines = linesBefore;
                if (output.Handed() <= recordStart)
                    output.Text().resize(static_cast<std::size_t>(recordStart - output.Handed()));
                else
                    result.bytesAfterLastRecord = output.Written() - recordStart;
                return false;
            }
            ends.Add();
            ++result.readings;
        }
        VELMARIN_CATCH_BAD_ALLOC {
            // Past the start of the record only small blocks are allocated, so this is all but
            // impossible. A record the writer has not begun to take is taken back; one it has
            // is still ended, so that the next record starts on its own line (and a full disk
            // cuts back to before it).
            if (output.Failed())
                output.Text().clear();
            else if (output.Handed() <= recordStart)
                output.Text().resize(static_cast<std::size_t>(recordStart - output.Handed()));
            else
                writer->EndCutShort();
            ++result.outOfMemory;
            NoteFailure(entry.ligne, entry.sheetRow);
            WriteError(entry, kErrorMemory, kErrorMemory);
            return true;
        }
        output.Step();
        return true;
    }

    // A malformed row (or one cut into cells without the memory for it).
    void WriteRowError(const TListRecord& entry) {
        if (entry.error == kErrorMemory)
            ++result.outOfMemory;
        else
            ++result.malformed;
        NoteFailure(entry.ligne, entry.sheetRow);
        // Advice about the whole file is given once on err, and in every record.
        const bool sayAdvice = entry.adviceOnce && !adviceGiven;
        adviceGiven |= entry.adviceOnce;
        WriteError(entry, entry.error,
                   entry.adviceOnce && !sayAdvice ? entry.shortError : entry.error);
    }

    // text goes into the record, errText (the same, or a shorter one) onto err.
    void WriteError(const TListRecord& row, std::string_view text, std::string_view errText) {
        writer->Error(row, text);
        ends.Add();
        Message(", ligne " + std::to_string(row.ligne), errText);
        output.Step();
    }

    void NoteFailure(std::int64_t ligne, std::int64_t sheetRow) {
        if (result.firstFailedLine == 0) {
            result.firstFailedLine = ligne;
            result.firstFailedRow = sheetRow;
        }
    }

    // "<program> : <source><where> : <text>" on err.
    void Message(std::string_view where, std::string_view text) {
        std::string& line = errors.Text();
        line.append(options.programName);
        line.append(" : ");
        line.append(options.sourceName);
        line.append(where);
        line.append(" : ");
        line.append(text);
        line.push_back('\n');
        errors.Step();
    }

    // What became of the input as a whole: a workbook or a refusal, and its encoding.
    void ReportInput() {
        if (!rows.Workbook().empty()) {
            // « clients.xlsx » est un classeur XLSX, pas un fichier texte : enregistrez-le en CSV,
            // …
            errors.Text().append(options.programName + " : « " + options.sourceName + " » est " +
                                 rows.Refusal() + "\n");
            errors.Step();
            result.inputRefused = true;
            result.workbook = rows.Workbook();
        } else if (!rows.Refusal().empty()) {
            Message("", rows.Refusal());
            result.inputRefused = true;
        }
        result.encoding = IsUtf16Encoding(rows.ByteEncoding())            ? rows.ByteEncoding()
                          : options.dialect.encoding != TEncoding::Detect ? options.dialect.encoding
                          : list.TextEncoding() == TEncoding::Detect      ? TEncoding::Utf8
                                                                          : list.TextEncoding();
        result.headerRow = list.HeaderRow();
    }

    // The summary, the last bytes handed on, and how far the output got.
    void Finish() {
        if (Stopped())
            result.stoppedBy = *options.stopSignal;
        else
            result.lines = rows.Lines();
        if ((result.AnyLineFailed() || result.stoppedBy != 0) && !errors.Failed())
            Message("", result.stoppedBy != 0 ? StopText(result) : SummaryText(result));
        output.Flush();
        errors.Flush();
        result.readFailed = rows.Failed() && result.stoppedBy == 0; // a read cut short by the stop
        result.writeFailed = output.Failed() || errors.Failed();
        if (output.Failed() && options.outputArrived != nullptr) {
            result.wholeRecords = ends.WholeRecords(*options.outputArrived);
            result.bytesAfterLastRecord = ends.AfterLastRecord(*options.outputArrived);
        }
    }

    const TBatchOptions& options;
    const TBatchHost& host;
    TBatchResult result;
    TSink output;
    TRecordEnds ends;
    TSink errors;
    const std::unique_ptr<TRecordWriter> writer;
    TRowReader rows;
    TListRows list;
    TBatchFastPath* const fast;
    TBatchExplainer* const explainer;
    std::string prenomScratch; // the Windows-1252 forms of non-ASCII names, reused
    std::string nomScratch;
    std::deque<TKeptRow> kept;
    bool longRow = false; // the row being written is long (kLongRow)
    bool headerWritten = false;
    bool adviceGiven = false;
};

} // namespace

TBatchResult RunBatch(const TReadFn& read, const TWriteFn& out, const TWriteFn& err,
                      const TBatchOptions& options, const TBatchHost& host) {
    return TBatch(read, out, err, options, host).Run();
}

} // namespace UUtil
