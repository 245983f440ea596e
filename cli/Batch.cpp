#include "cli/Batch.h"

#include "cli/Explain.h"
#include "cli/Format.h"
#include "cli/Reading.h"
#include "cli/LineScanner.h"
#include "cli/NameEdge.h"
#include "cli/RecordTexts.h"
#include "core/Cp1252.h"

#include <cstring>
#include <memory>

namespace VelmarinCli {

TLineReader::TLineReader(TReadFn read, std::function<void()> beforeRead, std::size_t chunk)
    : read_(std::move(read)), beforeRead_(std::move(beforeRead)),
      buffer_((chunk > 0 ? chunk : 1) + kPadding)
{
}

bool TLineReader::Fill()
{
    if (begin_ > 0) { // keep the unfinished line at the front of the buffer
        std::memmove(buffer_.data(), buffer_.data() + begin_, end_ - begin_);
        end_ -= begin_;
        begin_ = 0;
    }
    if (end_ == Capacity())
        buffer_.resize(Capacity() * 2 + kPadding);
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

// Error messages gathered in one large block; a failed write stops all further writing.
class TBufferedSink {
public:
    static constexpr std::size_t kFlushAt = std::size_t{1} << 20;

    explicit TBufferedSink(const TWriteFn& write) : write_(write) {}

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
        : write_(write), data_(std::make_unique_for_overwrite<char[]>(kFlushAt + kSpare)),
          capacity_(kFlushAt + kSpare)
    {
    }

    // Where to write at most size bytes; Commit then says how far the writing went.
    char* Reserve(std::size_t size)
    {
        if (capacity_ - used_ < size)
            MakeRoom(size);
        return data_.get() + used_;
    }
    void Commit(const char* end) { used_ = static_cast<std::size_t>(end - data_.get()); }
    void Append(std::string_view bytes) { Commit(WriteRaw(Reserve(bytes.size()), bytes)); }

    void FlushIfFull()
    {
        if (used_ >= kFlushAt)
            Flush();
    }
    void Flush()
    {
        if (used_ > 0 && !failed_ && !write_(std::string_view(data_.get(), used_)))
            failed_ = true;
        used_ = 0;
    }
    bool Failed() const { return failed_; }

private:
    void MakeRoom(std::size_t size)
    {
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

// The current line number in decimal, counted up in place: a record needs its text, and adding
// one to a few digits costs less than converting the number every time. The digits are followed
// by room enough to copy them in whole pieces.
class TLineNumberText {
public:
    void Next()
    {
        std::size_t i = kDigits - 1;
        while (digits_[i] == '9')
            digits_[i--] = '0';
        if (i < first_) {
            first_ = i;
            digits_[i] = '1';
        } else {
            ++digits_[i];
        }
    }
    std::string_view Text() const { return {digits_ + first_, kDigits - first_}; }

private:
    static constexpr std::size_t kDigits = 20; // more than a 64-bit count can need
    char digits_[kDigits + kCopyPiece] = {'0', '0', '0', '0', '0', '0', '0', '0', '0', '0',
                                          '0', '0', '0', '0', '0', '0', '0', '0', '0', '0'};
    std::size_t first_ = kDigits - 1;
};

char* WriteLineBreak(char* out)
{
    *out++ = '\n';
    return out;
}

// Room for the Windows-1252 forms of the two names, reused from one record to the next.
struct TNameScratch {
    std::string line; // both names, as ScanLatinLine writes them
    std::string prenom;
    std::string nom;
};

static_assert(TLineReader::kPadding >= 16, "ScanLatinLine reads lines in whole 16-byte blocks");
static_assert(TLineReader::kPadding >= kCopyPiece, "names are copied in whole pieces");

// The one-pass reading of a well-formed line: the names split at the tab, checked, converted and
// read. Returns false for any line that is not a valid record (ParseBatchRecord then says why).
bool ReadLine(std::string_view line, TNameScratch& scratch, TRecord& record)
{
    if (scratch.line.size() < line.size() + 16)
        scratch.line.resize(line.size() + 16);
    TLatinLine latin;
    if (ScanLatinLine(line, scratch.line.data(), latin)) {
        record.prenom = line.substr(0, latin.tab);
        record.nom = line.substr(latin.tab + 1);
        record.namesPlain = latin.plain;
        const std::string_view both(scratch.line.data(), line.size());
        record.numbers = UUtil::ReadingNumbers(both.substr(0, latin.tab),
                                               both.substr(latin.tab + 1));
        return true;
    }

    const void* const tab = std::memchr(line.data(), '\t', line.size());
    if (tab == nullptr)
        return false;
    const auto prenomSize = static_cast<std::size_t>(static_cast<const char*>(tab) - line.data());
    record.prenom = line.substr(0, prenomSize);
    record.nom = line.substr(prenomSize + 1);
    const TNameScan prenom = ScanName(record.prenom, scratch.prenom);
    const TNameScan nom = ScanName(record.nom, scratch.nom);
    if (!prenom.valid || !nom.valid || nom.hasTab)
        return false;
    record.namesPlain = prenom.plain && nom.plain;
    record.numbers = UUtil::ReadingNumbers(prenom.cp1252, nom.cp1252);
    return true;
}

} // namespace

TBatchResult RunBatch(const TReadFn& read, const TWriteFn& out, const TWriteFn& err,
                      const TBatchOptions& options)
{
    TBatchResult result;
    TOutputBlock output(out);
    TBufferedSink errors(err);
    const bool tsv = options.format == TBatchFormat::Tsv;
    if (tsv) {
        std::string header;
        AppendTsvHeader(header, options.explain);
        output.Append(header);
    }

    TLineReader lines(read, [&] {
        output.Flush();
        errors.Flush();
    }, options.chunk);
    TLineNumberText ligne;
    TNameScratch scratch;
    std::string detail;
    std::string_view line;
    while (!output.Failed() && !errors.Failed() && lines.Next(line)) {
        ++result.records;
        ligne.Next();
        TRecord record;
        record.ligne = ligne.Text();
        record.padded = true; // the line number's digits and the line's own buffer
        if (!ReadLine(line, scratch, record)) {
            const TBatchRecord parsed = ParseBatchRecord(line);
            if (parsed.ok) { // not reached while ReadLine and ParseBatchRecord agree
                record.prenom = parsed.prenom;
                record.nom = parsed.nom;
                record.numbers = UUtil::ReadingNumbers(CoreName(parsed.prenom, scratch.prenom),
                                                       CoreName(parsed.nom, scratch.nom));
            } else {
                ++result.malformed;
                char* const at = output.Reserve(ErrorRecordBound(record.ligne, parsed.error));
                output.Commit(tsv ? WriteTsvError(at, record.ligne, parsed.error, options.explain)
                                  : WriteLineBreak(WriteJsonError(at, record.ligne, parsed.error)));
                std::string& message = errors.Buffer();
                message.append(options.programName);
                message.append(" : ");
                message.append(options.sourceName);
                message.append(", ligne ");
                message.append(record.ligne);
                message.append(" : ");
                message.append(parsed.error);
                message.push_back('\n');
                errors.FlushIfFull();
                output.FlushIfFull();
                continue;
            }
        }
        if (options.explain) {
            detail.clear();
            if (tsv)
                AppendExplanationText(detail, record.prenom, record.nom);
            else
                AppendExplanationJson(detail, record.prenom, record.nom);
            record.detail = detail;
        }
        if (tsv) {
            char* const at = output.Reserve(TsvReadingBound(record));
            output.Commit(WriteTsvReading(at, record, options.explain));
        } else {
            char* const at = output.Reserve(JsonReadingBound(record) + 1);
            output.Commit(WriteLineBreak(WriteJsonReading(at, record)));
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
