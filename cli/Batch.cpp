#include "cli/Batch.h"

#include "cli/Explain.h"
#include "cli/Reading.h"
#include "cli/Texts.h"
#include "core/Cp1252.h"

#include <cstring>

namespace VelmarinCli {

TLineReader::TLineReader(TReadFn read, std::function<void()> beforeRead, std::size_t chunk)
    : read_(std::move(read)), beforeRead_(std::move(beforeRead)), buffer_(chunk > 0 ? chunk : 1)
{
}

bool TLineReader::Fill()
{
    if (begin_ > 0) { // keep the unfinished line at the front of the buffer
        std::memmove(buffer_.data(), buffer_.data() + begin_, end_ - begin_);
        end_ -= begin_;
        begin_ = 0;
    }
    if (end_ == buffer_.size())
        buffer_.resize(buffer_.size() * 2);
    if (beforeRead_)
        beforeRead_();
    const std::ptrdiff_t count = read_(buffer_.data() + end_, buffer_.size() - end_);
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

bool TLineReader::Next(std::string_view& line)
{
    for (;;) {
        const char* const from = buffer_.data() + begin_;
        const std::size_t available = end_ - begin_;
        const void* newline = std::memchr(from + scanned_, '\n', available - scanned_);
        if (newline != nullptr) {
            const std::size_t length = static_cast<std::size_t>(static_cast<const char*>(newline) - from);
            line = std::string_view(from, length);
            begin_ += length + 1;
            scanned_ = 0;
            break;
        }
        scanned_ = available;
        if (atEnd_ || !Fill()) {
            if (failed_ || available == 0)
                return false;
            line = std::string_view(buffer_.data() + begin_, available);
            begin_ = end_;
            scanned_ = 0;
            break;
        }
    }
    if (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    return true;
}

TBatchRecord ParseBatchRecord(std::string_view line)
{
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
        if (!UUtil::IsValidUtf8(prenom)) {
            record.error = kErrorPrenomUtf8;
            return record;
        }
        if (!UUtil::IsValidUtf8(nom)) {
            record.error = kErrorNomUtf8;
            return record;
        }
    }
    record.ok = true;
    record.prenom = prenom;
    record.nom = nom;
    return record;
}

namespace {

// Output gathered in one large block; a failed write stops all further writing.
class TBufferedSink {
public:
    static constexpr std::size_t kFlushAt = std::size_t{1} << 20;

    explicit TBufferedSink(const TWriteFn& write) : write_(write) { buffer_.reserve(kFlushAt + 4096); }

    std::string& Buffer() { return buffer_; }
    void FlushIfFull()
    {
        if (buffer_.size() >= kFlushAt)
            Flush();
    }
    void Flush()
    {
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

} // namespace

TBatchResult RunBatch(const TReadFn& read, const TWriteFn& out, const TWriteFn& err,
                      const TBatchOptions& options)
{
    TBatchResult result;
    TBufferedSink output(out);
    TBufferedSink errors(err);
    const bool tsv = options.format == TBatchFormat::Tsv;
    if (tsv)
        AppendTsvHeader(output.Buffer(), options.explain);

    TLineReader lines(read, [&] {
        output.Flush();
        errors.Flush();
    }, options.chunk);
    TReadingScratch scratch;
    std::string detail;
    std::string_view line;
    while (!output.Failed() && !errors.Failed() && lines.Next(line)) {
        const std::int64_t number = ++result.records;
        const TBatchRecord record = ParseBatchRecord(line);
        std::string& buffer = output.Buffer();
        if (!record.ok) {
            ++result.malformed;
            if (tsv)
                AppendTsvError(buffer, number, record.error, options.explain);
            else {
                AppendJsonError(buffer, number, record.error);
                buffer.push_back('\n');
            }
            std::string& message = errors.Buffer();
            message.append(options.programName);
            message.append(" : ");
            message.append(options.sourceName);
            message.append(", ligne ");
            message.append(std::to_string(number));
            message.append(" : ");
            message.append(record.error);
            message.push_back('\n');
            errors.FlushIfFull();
        } else {
            const TReading reading = ComputeReading(record.prenom, record.nom, scratch);
            detail.clear();
            if (tsv) {
                if (options.explain)
                    AppendExplanationText(detail, record.prenom, record.nom);
                AppendTsvReading(buffer, reading, number, options.explain, detail);
            } else {
                if (options.explain)
                    AppendExplanationJson(detail, record.prenom, record.nom);
                AppendJsonReading(buffer, reading, number, detail);
                buffer.push_back('\n');
            }
        }
        output.FlushIfFull();
    }
    output.Flush();
    errors.Flush();
    result.readFailed = lines.Failed();
    result.writeFailed = output.Failed() || errors.Failed();
    return result;
}

} // namespace VelmarinCli
