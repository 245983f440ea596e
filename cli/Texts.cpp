#include "cli/Texts.h"

#include "cli/Format.h"
#include "core/Cp1252.h"
#include "core/Edge.h"
#include "core/RichText.h"

#include <QString>

#include <array>

namespace VelmarinCli {

bool IsAscii(std::string_view bytes)
{
    // An OR over all bytes: the compiler turns this loop into wide vector code, which matters
    // because every name of a batch passes here.
    unsigned char any = 0;
    for (const char c : bytes)
        any |= static_cast<unsigned char>(c);
    return any < 0x80;
}

namespace {

// Text whose code points all lie below U+0300 is already NFC: no character there decomposes or
// is a singleton, and composition needs a combining mark, the first of which is U+0300. For such
// text (all of Latin-1 and Latin Extended-A/B: every accented name of French and its neighbours)
// the core's character map alone gives the result, without a round trip through QString.
// Returns false, leaving out unspecified, when the text holds anything else.
bool MapBelowCombiningMarks(std::string_view utf8, std::string& out)
{
    out.clear();
    out.reserve(utf8.size());
    const std::size_t size = utf8.size();
    for (std::size_t i = 0; i < size;) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        char32_t cp = lead;
        if (lead < 0x80) {
            ++i;
        } else if ((lead & 0xE0) == 0xC0 && i + 1 < size
                   && (static_cast<unsigned char>(utf8[i + 1]) & 0xC0) == 0x80) {
            cp = static_cast<char32_t>(((lead & 0x1F) << 6)
                                       | (static_cast<unsigned char>(utf8[i + 1]) & 0x3F));
            if (cp < 0x80) // overlong: leave it to the general path, which drops it
                return false;
            i += 2;
        } else {
            return false;
        }
        if (cp >= 0x300)
            return false;
        const int byte = UUtil::Cp1252FromCodePoint(cp);
        if (byte >= 0)
            out.push_back(static_cast<char>(byte));
    }
    return true;
}

TTextForms MakeForms(std::string utf8)
{
    TTextForms forms;
    AppendJsonString(forms.json, utf8);
    AppendTsvField(forms.tsv, utf8);
    forms.utf8 = std::move(utf8);
    return forms;
}

// Index 0 holds the apology, 1..72 the rows; built on first use (thread-safe static init).
using TFormsTable = std::array<TTextForms, UUtil::kLastRow + 1>;

const TFormsTable& AngelTable()
{
    static const TFormsTable table = [] {
        TFormsTable t;
        for (int n = 0; n <= UUtil::kLastRow; ++n)
            t[static_cast<std::size_t>(n)] = MakeForms(PanePlainText(UUtil::AngelContent(n)));
        return t;
    }();
    return table;
}

const TFormsTable& EssenceTable()
{
    static const TFormsTable table = [] {
        TFormsTable t;
        for (int n = 0; n <= UUtil::kLastRow; ++n)
            t[static_cast<std::size_t>(n)] = MakeForms(Utf8(UUtil::EssenceContent(n)));
        return t;
    }();
    return table;
}

} // namespace

std::string_view CoreName(std::string_view utf8, std::string& scratch)
{
    if (IsAscii(utf8))
        return utf8;
    if (!MapBelowCombiningMarks(utf8, scratch))
        scratch = UUtil::ToWindows1252(
            QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())));
    return scratch;
}

std::string Utf8(std::string_view cp1252)
{
    return UUtil::Utf8FromCp1252(cp1252);
}

std::string PanePlainText(const UUtil::TPaneContent& content)
{
    if (content.kind == UUtil::TContentKind::RichText)
        return Utf8(UUtil::PlainText(UUtil::ReadRichText(content.text)));
    return Utf8(content.text);
}

const TTextForms& AngelPaneForms(std::int64_t n)
{
    return AngelTable()[UUtil::IsRow(n) ? static_cast<std::size_t>(n) : 0];
}

const TTextForms& EssenceForms(std::int64_t n)
{
    return EssenceTable()[UUtil::IsRow(n) ? static_cast<std::size_t>(n) : 0];
}

} // namespace VelmarinCli
