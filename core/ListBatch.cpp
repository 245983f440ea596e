// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/ListBatch.h"

#include "core/Cp1252.h"
#include "core/Format.h"
#include "core/Record.h"

#include <cstring>
#include <memory>
#include <new>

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

// Error messages gathered in one large block; a failed write stops all further writing.
class TBufferedSink {
public:
    static constexpr std::size_t kFlushAt = std::size_t{1} << 20;

    explicit TBufferedSink(const TWriteFn& write)
        : write_(write) {}

    std::string& Buffer() { return buffer_; }
    void FlushIfFull() {
        if (buffer_.size() >= kFlushAt)
            Flush();
    }
    void Flush() {
        if (!buffer_.empty() && !failed_ && !write_(buffer_))
            failed_ = true;
        buffer_.clear();
    }
    bool Failed() const { return failed_; }

private:
    const TWriteFn& write_;
    std::string buffer_;
    bool failed_ = false;
};

// The records gathered in one block that each is written into directly, through a raw pointer,
// once room for its largest possible size has been made; a failed write stops all further
// writing.
class TOutputBlock {
public:
    // As large as the reader's chunk, for the same reason: it stays in the cache.
    static constexpr std::size_t kFlushAt = TRowReader::kDefaultChunk;
    // Room beyond the flush mark, so that any ordinary record fits without a flush in between.
    static constexpr std::size_t kSpare = std::size_t{64} << 10;

    explicit TOutputBlock(const TWriteFn& write)
        : write_(write)
        , data_(new char[kFlushAt + kSpare]) // left uninitialised: every byte is written before use
        , capacity_(kFlushAt + kSpare) {}

    // Where to write at most size bytes; Commit then says how far the writing went.
    char* Reserve(std::size_t size) {
        if (capacity_ - used_ < size)
            MakeRoom(size);
        return data_.get() + used_;
    }
    void Commit(const char* end) { used_ = static_cast<std::size_t>(end - data_.get()); }
    void Append(std::string_view bytes) {
        if (bytes.size() > kSpare) { // a huge line's record goes out without one more copy
            Flush();
            if (!failed_ && !write_(bytes))
                failed_ = true;
            handed_ += bytes.size();
            return;
        }
        char* const at = Reserve(bytes.size());
        if (!bytes.empty())
            std::memcpy(at, bytes.data(), bytes.size());
        Commit(at + bytes.size());
    }

    void FlushIfFull() {
        if (used_ >= kFlushAt)
            Flush();
    }
    void Flush() {
        if (used_ > 0 && !failed_ && !write_(std::string_view(data_.get(), used_)))
            failed_ = true;
        handed_ += used_;
        used_ = 0;
        if (failed_)
            return;
        // Every record that ended in what was handed over arrived whole.
        whole_ += static_cast<std::int64_t>(ends_.size()) - (headerPending_ ? 1 : 0);
        if (!ends_.empty())
            lastEnd_ = ends_.back();
        ends_.clear();
        headerPending_ = false;
    }
    // The bytes so far make a whole record (or, with header, the header row): where a write
    // fails, the output can still be cut back to the last of them.
    void EndRecord(bool header = false) {
        headerPending_ |= header && ends_.empty();
        ends_.push_back(handed_ + used_);
    }
    // How many records arrived whole, and how many bytes after the last of them, when the bytes
    // that arrived at all are arrived (as the writer counts them).
    std::int64_t WholeRecords(std::uint64_t arrived) const {
        std::int64_t whole = whole_;
        for (std::size_t i = 0; i < ends_.size(); ++i)
            whole += ends_[i] <= arrived && !(i == 0 && headerPending_) ? 1 : 0;
        return whole;
    }
    std::uint64_t AfterLastRecord(std::uint64_t arrived) const {
        std::uint64_t last = lastEnd_;
        for (const std::uint64_t end : ends_)
            last = end <= arrived ? end : last;
        return arrived - last;
    }
    bool Failed() const { return failed_; }

private:
    void MakeRoom(std::size_t size) {
        Flush();
        if (capacity_ < size) { // a record of a huge line: a block of its own size
            data_.reset(new char[size]);
            capacity_ = size;
        }
    }

    const TWriteFn& write_;
    std::unique_ptr<char[]> data_;
    std::size_t capacity_;
    std::size_t used_ = 0;
    bool failed_ = false;
    std::uint64_t handed_ = 0;        // bytes given to write_ before the block's
    std::vector<std::uint64_t> ends_; // record ends (from the start) not yet handed over whole
    std::uint64_t lastEnd_ = 0;       // the last record end handed over
    std::int64_t whole_ = 0;          // records handed over whole
    bool headerPending_ = false;      // ends_ starts with the header row's end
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

} // namespace

TBatchResult RunBatch(const TReadFn& read, const TWriteFn& out, const TWriteFn& err,
                      const TBatchOptions& options, const TBatchHost& host) {
    TBatchResult result;
    TOutputBlock output(out);
    TBufferedSink errors(err);
    const bool tsv = options.format == TBatchFormat::Tsv;
    const bool csv = options.format == TBatchFormat::Csv;
    if (tsv) {
        std::string header;
        AppendTsvHeader(header, options.explain);
        output.Append(header);
        output.EndRecord(true);
    }

    TRowReader rows(
        read, options.dialect,
        [&] {
            output.Flush();
            errors.Flush();
            if (options.progress)
                options.progress(rows.Lines());
        },
        options.chunk);
    TListRows list(rows, options.dialect);
    // The CSV header takes the input's own titles, known once its first row is read.
    TCsvLayout layout;
    bool csvHeaderWritten = false;
    const auto writeCsvHeader = [&] {
        if (!csv || csvHeaderWritten)
            return;
        csvHeaderWritten = true;
        const char separator = rows.Separator();
        layout.separator = separator == ';' || separator == ',' ? separator : ';';
        layout.detail = options.explain;
        const std::vector<std::string_view> fallback{"prenom", "nom"};
        const std::vector<std::string_view>& titles = list.Settled() ? list.Titles() : fallback;
        layout.ownCells = titles.size();
        std::string header(kUtf8ByteOrderMark);
        AppendCsvHeader(header, layout, titles);
        output.Append(header);
        output.EndRecord(true);
    };
    // The fast path takes the lines it knows and leaves the rest to the general one; it writes no
    // explanation and no CSV.
    TBatchFastPath* const fast =
        options.fastPath && !options.explain && !csv ? host.fastPath : nullptr;
    TBatchExplainer* const explainer = options.explain ? host.explainer : nullptr;
    std::string prenomScratch; // the Windows-1252 forms of non-ASCII names, reused
    std::string nomScratch;
    std::string record; // one record of the general path, before it goes to the output
    std::string escaped;
    // The explanation goes straight into the output block, escaped as one field in TSV or as the
    // inside of one quoted cell in CSV; only one block of it is ever held.
    const TWriteFn detail = [&output, &escaped, tsv, csv](std::string_view piece) {
        if (tsv || csv) {
            escaped.clear();
            if (tsv) {
                AppendTsvField(escaped, piece);
            } else {
                for (const char c : piece)
                    escaped.append(c == '"' ? std::string_view("\"\"") : std::string_view(&c, 1));
            }
            piece = escaped;
        }
        output.Append(piece);
        output.FlushIfFull();
        return !output.Failed();
    };

    // message goes into the record, errMessage (the same, or a shorter one) onto err.
    const auto writeError = [&](const TListRecord& row, std::string_view message,
                                std::string_view errMessage) {
        record.clear();
        if (tsv) {
            AppendTsvError(record, row.ligne, message, options.explain);
        } else if (csv) {
            AppendCsvError(record, layout, row.cells, row.ligne, message);
        } else {
            AppendJsonError(record, row.ligne, message);
            record.push_back('\n');
        }
        output.Append(record);
        output.EndRecord();
        std::string& text = errors.Buffer();
        text.append(options.programName);
        text.append(" : ");
        text.append(options.sourceName);
        text.append(", ligne ");
        text.append(std::to_string(row.ligne));
        text.append(" : ");
        text.append(errMessage);
        text.push_back('\n');
        errors.FlushIfFull();
        output.FlushIfFull();
    };
    bool adviceGiven = false;
    const auto noteFailure = [&result](std::int64_t ligne) {
        if (result.firstFailedLine == 0)
            result.firstFailedLine = ligne;
    };

    // Read before each row, and once more after it: a row read whole while the signal came is
    // dropped, and so is the part of a row that a read cut short.
    const auto stopped = [&options] {
        return options.stopSignal != nullptr && *options.stopSignal != 0;
    };
    TRow row;
    while (!output.Failed() && !errors.Failed() && !stopped() && rows.Next(row) && !stopped()) {
        result.lines = rows.Lines();
        // Everything that needs memory in proportion to the row (its conversion, the
        // explanation's preparation, room for the record) comes before the record's first byte,
        // so that a record that cannot be computed leaves nothing behind but its error record.
        VELMARIN_TRY {
            if (options.beforeRecord &&
                (!row.line.empty() || !row.cells.empty() || row.lost || row.unclosedQuote))
                options.beforeRecord(row.ligne);
            if (fast && !row.line.empty() && list.PlainTwoColumns()) {
                char* const at = output.Reserve(fast->Bound(row.line.size()));
                if (char* const end = fast->Write(row.line, row.ligne, at)) {
                    output.Commit(end);
                    output.EndRecord();
                    ++result.readings;
                    output.FlushIfFull();
                    if (list.TextEncoding() == TEncoding::Detect && !IsAscii(row.line))
                        list.NoteUtf8();
                    continue;
                }
            }
        }
        VELMARIN_CATCH_BAD_ALLOC {
            TRow lost;
            lost.ligne = row.ligne;
            lost.lost = true;
            ++result.outOfMemory;
            noteFailure(row.ligne);
            writeError(list.Read(lost), kErrorMemory, kErrorMemory);
            continue;
        }
        const TListRecord& entry = list.Read(row);
        if (const std::string_view notice = list.TakeNotice(); !notice.empty()) {
            std::string& text = errors.Buffer();
            text.append(options.programName);
            text.append(" : ");
            text.append(options.sourceName);
            text.append(" : ");
            text.append(notice);
            text.push_back('\n');
        }
        if (list.Settled())
            writeCsvHeader();
        if (entry.kind == TListRecord::TKind::Empty) {
            ++result.empty;
            continue;
        }
        if (entry.kind == TListRecord::TKind::Header)
            continue;
        if (entry.kind == TListRecord::TKind::Error) {
            if (entry.error == kErrorMemory)
                ++result.outOfMemory;
            else
                ++result.malformed;
            noteFailure(entry.ligne);
            // Advice about the whole file is given once on err, and in every record.
            const bool sayAdvice = entry.adviceOnce && !adviceGiven;
            adviceGiven |= entry.adviceOnce;
            writeError(entry, entry.error,
                       entry.adviceOnce && !sayAdvice ? entry.shortError : entry.error);
            continue;
        }
        bool started = false;
        VELMARIN_TRY {
            const TReading reading{entry.prenom, entry.nom,
                                   ComputeResultSheet(host.coreName(entry.prenom, prenomScratch),
                                                      host.coreName(entry.nom, nomScratch)),
                                   entry.otherCells};
            if (explainer)
                explainer->Prepare(entry.prenom, entry.nom);
            record.clear();
            if (tsv) {
                AppendTsvReading(record, reading, entry.ligne, options.explain);
            } else if (csv) {
                AppendCsvReading(record, layout, reading, entry.cells, entry.ligne,
                                 options.explain);
                if (explainer)
                    record.push_back('"');
            } else {
                AppendJsonReading(record, reading, entry.ligne, options.explain);
                if (!explainer)
                    record.push_back('\n');
            }
            output.Append(record);
            started = true;
            if (explainer) {
                explainer->Write(!tsv && !csv, detail);
                output.Append(tsv ? "\n" : csv ? "\"\r\n" : "}\n");
            }
            output.EndRecord();
            ++result.readings;
        }
        VELMARIN_CATCH_BAD_ALLOC {
            // Past the start of the record only the explanation's small blocks are allocated, so
            // this is all but impossible; the line is still ended so the next record starts on its
            // own line.
            if (started) // not a whole record: a full disk cuts back to before it
                output.Append(csv ? "\"\r\n" : "\n");
            ++result.outOfMemory;
            noteFailure(entry.ligne);
            writeError(entry, kErrorMemory, kErrorMemory);
            continue;
        }
        output.FlushIfFull();
    }
    writeCsvHeader(); // an input without a row still gives its header
    if (stopped())
        result.stoppedBy = *options.stopSignal;
    else
        result.lines = rows.Lines();
    if ((result.AnyLineFailed() || result.stoppedBy != 0) && !errors.Failed()) {
        std::string& text = errors.Buffer();
        text.append(options.programName);
        text.append(" : ");
        text.append(options.sourceName);
        text.append(" : ");
        text.append(result.stoppedBy != 0 ? StopText(result) : SummaryText(result));
        text.push_back('\n');
    }
    output.Flush();
    errors.Flush();
    result.readFailed = rows.Failed() && result.stoppedBy == 0; // a read cut short by the stop
    result.writeFailed = output.Failed() || errors.Failed();
    if (output.Failed() && options.outputArrived != nullptr) {
        result.wholeRecords = output.WholeRecords(*options.outputArrived);
        result.bytesAfterLastRecord = output.AfterLastRecord(*options.outputArrived);
    }
    return result;
}

} // namespace UUtil
