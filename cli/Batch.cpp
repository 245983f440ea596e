// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/Batch.h"

#include "cli/Explain.h"
#include "cli/FastPath.h"
#include "cli/Format.h"
#include "cli/NameEdge.h"
#include "cli/Reading.h"
#include "core/Cp1252.h"

#include <cstring>
#include <memory>
#include <new>
#include <optional>

namespace VelmarinCli {

TLineReader::TLineReader(TReadFn read, std::function<void()> beforeRead, std::size_t chunk)
    : read_(std::move(read))
    , beforeRead_(std::move(beforeRead))
    , buffer_((chunk > 0 ? chunk : 1) + kPadding) {}

bool TLineReader::Fill() {
    if (begin_ > 0) { // keep the unfinished line at the front of the buffer
        std::memmove(buffer_.data(), buffer_.data() + begin_, end_ - begin_);
        end_ -= begin_;
        begin_ = 0;
    }
    if (end_ == Capacity()) {
        // The buffer holds one unfinished line: it grows to take the line whole. Where memory does
        // not allow it, the line is lost; what was read of it, and each bufferful of it after, is
        // let go until its line break.
        if (!lineLost_) {
            try {
                buffer_.resize(Capacity() * 2 + kPadding);
            } catch (const std::bad_alloc&) {
                lineLost_ = true;
            }
        }
        if (lineLost_) {
            end_ = 0;
            scanned_ = 0;
        }
    }
    if (beforeRead_)
        beforeRead_();
    const std::ptrdiff_t count = read_(buffer_.data() + end_, Capacity() - end_);
    if (count < 0) {
        failed_ = true;
        atEnd_ = true;
        return false;
    }
    if (count == 0) {
        atEnd_ = true;
        return false;
    }
    end_ += static_cast<std::size_t>(count);
    return true;
}

bool TLineReader::Next(std::string_view& line) {
    lineLost_ = false;
    for (;;) {
        const char* const from = buffer_.data() + begin_;
        const std::size_t available = end_ - begin_;
        const void* newline = std::memchr(from + scanned_, '\n', available - scanned_);
        if (newline != nullptr) {
            const std::size_t length =
                static_cast<std::size_t>(static_cast<const char*>(newline) - from);
            line = std::string_view(from, length);
            begin_ += length + 1;
            scanned_ = 0;
            break;
        }
        scanned_ = available;
        if (atEnd_ || !Fill()) {
            if (failed_ || (available == 0 && !lineLost_))
                return false;
            line = std::string_view(buffer_.data() + begin_, available);
            begin_ = end_;
            scanned_ = 0;
            break;
        }
    }
    if (lineLost_)
        line = {};
    else if (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    return true;
}

namespace {

// Whether every byte is a character of Windows-1252: none of the five it leaves undefined, which
// the core's table keeps as C1 controls.
bool IsWindows1252(std::string_view bytes) {
    for (const char c : bytes) {
        const char32_t cp = UUtil::CodePointFromCp1252(static_cast<unsigned char>(c));
        if (cp >= 0x80 && cp <= 0x9F)
            return false;
    }
    return true;
}

} // namespace

TBatchRecord ParseBatchRecord(std::string_view line) {
    TBatchRecord record;
    const std::size_t tab = line.find('\t');
    if (tab == std::string_view::npos) {
        record.error = kErrorNoTab;
        return record;
    }
    if (line.find('\t', tab + 1) != std::string_view::npos) {
        record.error = kErrorManyTabs;
        return record;
    }
    const std::string_view prenom = line.substr(0, tab);
    const std::string_view nom = line.substr(tab + 1);
    // A tab byte never occurs inside a multi-byte sequence, so each side is checked on its own.
    if (!IsAscii(line)) {
        const bool prenomValid = UUtil::IsValidUtf8(prenom);
        if (!prenomValid || !UUtil::IsValidUtf8(nom)) {
            record.windows1252 = IsWindows1252(line);
            record.shortError = prenomValid ? kErrorNomUtf8 : kErrorPrenomUtf8;
            record.error = !record.windows1252 ? record.shortError
                           : prenomValid       ? kErrorNomCp1252
                                               : kErrorPrenomCp1252;
            return record;
        }
    }
    record.ok = true;
    record.prenom = prenom;
    record.nom = nom;
    return record;
}

std::string_view Utf16Encoding(std::string_view firstLine) {
    if (firstLine.starts_with("\xFF\xFE") || firstLine.starts_with("\xFE\xFF"))
        return "UTF-16";
    // The NULs of UTF-16: in at least half of the even or of the odd positions, and more there
    // than in the others. A UTF-8 name may hold a NUL or two, but not in such a pattern.
    std::size_t nuls[2] = {0, 0};
    for (std::size_t i = 0; i < firstLine.size(); ++i)
        nuls[i % 2] += firstLine[i] == '\0' ? 1 : 0;
    const std::size_t odd = nuls[1] > nuls[0] ? 1 : 0;
    const std::size_t positions = (firstLine.size() + 1 - odd) / 2;
    if (nuls[odd] < 2 || nuls[odd] == nuls[1 - odd] || 2 * nuls[odd] < positions)
        return {};
    // In little-endian order the high byte, NUL for Latin characters, comes second.
    return odd == 1 ? "UTF-16LE" : "UTF-16BE";
}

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
    static constexpr std::size_t kFlushAt = TLineReader::kDefaultChunk;
    // Room beyond the flush mark, so that any ordinary record fits without a flush in between.
    static constexpr std::size_t kSpare = std::size_t{64} << 10;

    explicit TOutputBlock(const TWriteFn& write)
        : write_(write)
        , data_(std::make_unique_for_overwrite<char[]>(kFlushAt + kSpare))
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
        used_ = 0;
    }
    void Discard() { used_ = 0; }
    bool Failed() const { return failed_; }

private:
    void MakeRoom(std::size_t size) {
        Flush();
        if (capacity_ < size) { // a record of a huge line: a block of its own size
            data_ = std::make_unique_for_overwrite<char[]>(size);
            capacity_ = size;
        }
    }

    const TWriteFn& write_;
    std::unique_ptr<char[]> data_;
    std::size_t capacity_;
    std::size_t used_ = 0;
    bool failed_ = false;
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

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

} // namespace

TBatchResult RunBatch(const TReadFn& read, const TWriteFn& out, const TWriteFn& err,
                      const TBatchOptions& options) {
    TBatchResult result;
    TOutputBlock output(out);
    TBufferedSink errors(err);
    const bool tsv = options.format == TBatchFormat::Tsv;
    if (tsv) {
        std::string header;
        AppendTsvHeader(header, options.explain);
        output.Append(header);
    }

    // Nothing is written before the first line that is not empty has been seen, so that an input
    // refused whole (UTF-16) leaves no output, not even the TSV header.
    bool firstLineSeen = false;
    TLineReader lines(
        read,
        [&] {
            if (!firstLineSeen)
                return;
            output.Flush();
            errors.Flush();
        },
        options.chunk);
    // The fast path takes the lines it knows and leaves the rest to the general one; it writes no
    // explanation.
    std::optional<TFastPath> fast;
    if (options.fastPath && !options.explain)
        fast.emplace(options.format);
    TReadingScratch scratch;
    std::string record; // one record of the general path, before it goes to the output
    std::string escaped;
    // The explanation goes straight into the output block, escaped as one field in TSV; only one
    // block of it is ever held.
    TExplanationSink detail([&output, &escaped, tsv](std::string_view piece) {
        if (tsv) {
            escaped.clear();
            AppendTsvField(escaped, piece);
            piece = escaped;
        }
        output.Append(piece);
        output.FlushIfFull();
        return !output.Failed();
    });

    // message goes into the record, errMessage (the same, or a shorter one) onto err.
    const auto writeError = [&](std::string_view message, std::string_view errMessage) {
        record.clear();
        if (tsv) {
            AppendTsvError(record, result.lines, message, options.explain);
        } else {
            AppendJsonError(record, result.lines, message);
            record.push_back('\n');
        }
        output.Append(record);
        std::string& text = errors.Buffer();
        text.append(options.programName);
        text.append(" : ");
        text.append(options.sourceName);
        text.append(", ligne ");
        text.append(std::to_string(result.lines));
        text.append(" : ");
        text.append(errMessage);
        text.push_back('\n');
        errors.FlushIfFull();
        output.FlushIfFull();
    };
    bool windows1252Said = false;

    // Read before each line, and once more after it: a line read whole while the signal came is
    // dropped, and so is the part of a line that a read cut short.
    const auto stopped = [&options] {
        return options.stopSignal != nullptr && *options.stopSignal != 0;
    };
    std::string_view line;
    while (!output.Failed() && !errors.Failed() && !stopped() && lines.Next(line) && !stopped()) {
        ++result.lines;
        if (result.lines == 1 && line.starts_with(kByteOrderMark))
            line.remove_prefix(kByteOrderMark.size());
        if (lines.LineLost()) {
            firstLineSeen = true;
            ++result.outOfMemory;
            writeError(kErrorMemory, kErrorMemory);
            continue;
        }
        if (line.empty()) {
            ++result.empty;
            continue;
        }
        if (!firstLineSeen) {
            firstLineSeen = true;
            if (const std::string_view encoding = Utf16Encoding(line); !encoding.empty()) {
                result.utf16 = true;
                output.Discard();
                std::string& text = errors.Buffer();
                text.append(options.programName);
                text.append(" : ");
                text.append(options.sourceName);
                text.append(" : texte en UTF-16, et non en UTF-8 : convertissez-le avec iconv -f ");
                text.append(encoding);
                text.append(" -t UTF-8\n");
                break;
            }
        }
        // Everything that needs memory in proportion to the line (its conversion, the
        // explanation's preparation, room for the record) comes before the record's first byte,
        // so that a record that cannot be computed leaves nothing behind but its error record.
        bool started = false;
        try {
            if (options.beforeRecord)
                options.beforeRecord(result.lines);
            if (fast) {
                char* const at = output.Reserve(fast->Bound(line.size()));
                if (char* const end = fast->Write(line, result.lines, at)) {
                    output.Commit(end);
                    output.FlushIfFull();
                    continue;
                }
            }
            const TBatchRecord parsed = ParseBatchRecord(line);
            if (!parsed.ok) {
                ++result.malformed;
                // The advice to convert the file is given once on err, and in every record.
                const bool sayAdvice = parsed.windows1252 && !windows1252Said;
                windows1252Said |= parsed.windows1252;
                writeError(parsed.error,
                           parsed.windows1252 && !sayAdvice ? parsed.shortError : parsed.error);
                continue;
            }
            const TReading reading = ComputeReading(parsed.prenom, parsed.nom, scratch);
            // Held through a pointer: this large object is built only for the explanation.
            std::unique_ptr<TExplanation> explanation;
            if (options.explain)
                explanation = std::make_unique<TExplanation>(parsed.prenom, parsed.nom);
            record.clear();
            if (tsv) {
                AppendTsvReading(record, reading, result.lines, options.explain);
            } else {
                AppendJsonReading(record, reading, result.lines, options.explain);
                if (!explanation)
                    record.push_back('\n');
            }
            output.Append(record);
            started = true;
            if (explanation) {
                if (tsv)
                    WriteExplanationText(*explanation, detail);
                else
                    WriteExplanationJson(*explanation, detail);
                output.Append(tsv ? "\n" : "}\n");
            }
        } catch (const std::bad_alloc&) {
            // Past the start of the record only the explanation's small blocks are allocated, so
            // this is all but impossible; the line is still ended so the next record starts on its
            // own line.
            if (started)
                output.Append("\n");
            ++result.outOfMemory;
            writeError(kErrorMemory, kErrorMemory);
            continue;
        }
        output.FlushIfFull();
    }
    if (stopped() && !result.utf16)
        result.stoppedBy = *options.stopSignal;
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
    result.readFailed = lines.Failed() && result.stoppedBy == 0; // a read cut short by the stop
    result.writeFailed = output.Failed() || errors.Failed();
    return result;
}

} // namespace VelmarinCli
