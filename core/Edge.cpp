// SPDX-License-Identifier: GPL-3.0-or-later
// Qt strings to and from the core's Windows-1252 text.
#include "core/Edge.h"

#include "core/Cp1252.h"

#include <QChar>
#include <algorithm>
#include <vector>

namespace UUtil {
namespace {

// Characters below U+0300 (Latin letters, digits, punctuation, Latin-1 accented letters) have
// combining class 0 and are never the second half of a canonical composition: composition
// never reaches back across one, and a text made only of them is already composed.
constexpr char16_t kFirstCombiningMark = 0x0300;

// Qt 6.4 composes in place, moving the rest of the string at every composition, and sorts each
// run of combining marks into canonical order by insertion, so one call on a pasted text of a
// million decomposed letters, or on a long run of mixed marks, takes minutes. Normalizing pieces
// of about this length, each with its runs of marks already in order, gives the same Windows-1252
// text in linear time.
constexpr std::size_t kPieceLength = 256;

std::u16string_view View(const QChar* data, qsizetype length) {
    return {reinterpret_cast<const char16_t*>(data), static_cast<std::size_t>(length)};
}

bool IsHigh(char16_t u) {
    return (u & 0xFC00) == 0xD800;
}
bool IsLow(char16_t u) {
    return (u & 0xFC00) == 0xDC00;
}

// The code point at i (a lone surrogate stands for itself) and its length in units.
char32_t CodePointAt(std::u16string_view text, std::size_t i, std::size_t& length) {
    if (IsHigh(text[i]) && i + 1 < text.size() && IsLow(text[i + 1])) {
        length = 2;
        return QChar::surrogateToUcs4(text[i], text[i + 1]);
    }
    length = 1;
    return text[i];
}

// The characters of combining class 0 that compose with the character before them (Unicode's
// NFC_Quick_Check=Maybe with class 0): Hangul medial vowels and final consonants, and some Indic
// vowel and length marks. None of them, and nothing they form, has a Windows-1252 code; a piece
// still never starts at one, so that Composed gives each character as a whole normalization does.
bool ComposesWithPrevious(char32_t cp) {
    struct TRange {
        char32_t first;
        char32_t last;
    };
    static constexpr TRange kRanges[] = {
        {0x09BE, 0x09BE},   {0x09D7, 0x09D7},   {0x0B3E, 0x0B3E},   {0x0B56, 0x0B57},
        {0x0BBE, 0x0BBE},   {0x0BD7, 0x0BD7},   {0x0C56, 0x0C56},   {0x0CC2, 0x0CC2},
        {0x0CD5, 0x0CD6},   {0x0D3E, 0x0D3E},   {0x0D57, 0x0D57},   {0x0DCF, 0x0DCF},
        {0x0DDF, 0x0DDF},   {0x102E, 0x102E},   {0x1161, 0x1175},   {0x11A8, 0x11C2},
        {0x1B35, 0x1B35},   {0x11127, 0x11127}, {0x1133E, 0x1133E}, {0x11357, 0x11357},
        {0x114B0, 0x114B0}, {0x114BA, 0x114BA}, {0x114BD, 0x114BD}, {0x115AF, 0x115AF},
        {0x11930, 0x11930},
    };
    return std::any_of(std::begin(kRanges), std::end(kRanges),
                       [cp](TRange r) { return cp >= r.first && cp <= r.last; });
}

// True when composition joins nothing before cp to anything from cp on: cp has combining class 0,
// does not compose with what precedes it, and neither does the start of its decomposition (three
// Tibetan vowel signs of class 0 decompose into marks).
bool StartsPiece(char32_t cp) {
    if (cp < kFirstCombiningMark)
        return true;
    for (;;) {
        if (ComposesWithPrevious(cp))
            return false;
        if (QChar::combiningClass(cp) != 0)
            return false;
        if (QChar::decompositionTag(cp) != QChar::Canonical)
            return true;
        const QString decomposition = QChar::decomposition(cp);
        const char32_t first = decomposition.size() > 1 && decomposition.front().isHighSurrogate()
                                   ? QChar::surrogateToUcs4(decomposition[0], decomposition[1])
                                   : decomposition.front().unicode();
        if (first == cp)
            return true;
        cp = first;
    }
}

// Where the piece from start ends: at the first place kPieceLength units on or later where a piece
// may start, or earlier, at the first such place after a character outside the BMP. Qt 6.4 can
// leave the next composition after such a character undone ("𑂚" + "S" + U+030C keeps S and the
// caron apart when the text around them needed other work), and a fresh piece starts clean.
std::size_t PieceEnd(std::u16string_view text, std::size_t start) {
    const std::size_t from = start + kPieceLength;
    bool afterOutside = false;
    for (std::size_t i = start; i < text.size();) {
        std::size_t length = 1;
        const char32_t cp = CodePointAt(text, i, length);
        if (i > start && (i >= from || afterOutside) && StartsPiece(cp))
            return i;
        afterOutside = afterOutside || length == 2;
        i += length;
    }
    return text.size();
}

// A piece needs no composing when all of it lies below U+0300, or outside the BMP, which has no
// code and composes with none of those.
bool IsComposed(std::u16string_view piece) {
    return std::all_of(piece.begin(), piece.end(), [](char16_t unit) {
        return unit < kFirstCombiningMark || IsHigh(unit) || IsLow(unit);
    });
}

QString ComposePiece(std::u16string_view piece) {
    // Runs of marks in canonical order first: a stable sort by combining class, the first thing
    // composition does anyway, so the result is the same and Qt finds nothing to move.
    std::vector<char32_t> cps;
    cps.reserve(piece.size());
    for (std::size_t i = 0; i < piece.size();) {
        std::size_t length = 1;
        cps.push_back(CodePointAt(piece, i, length));
        i += length;
    }
    const auto markClass = [](char32_t cp) {
        return cp < kFirstCombiningMark ? 0 : QChar::combiningClass(cp);
    };
    for (auto run = cps.begin(); run != cps.end();) {
        run = std::find_if(run, cps.end(), [&](char32_t cp) { return markClass(cp) != 0; });
        const auto end =
            std::find_if(run, cps.end(), [&](char32_t cp) { return markClass(cp) == 0; });
        std::stable_sort(run, end,
                         [&](char32_t a, char32_t b) { return markClass(a) < markClass(b); });
        run = end;
    }
    // Built unit by unit: QString::fromUcs4 would take a leading U+FEFF for a byte order mark.
    QString sorted;
    sorted.reserve(static_cast<qsizetype>(piece.size()));
    for (const char32_t cp : cps) {
        if (QChar::requiresSurrogates(cp)) {
            sorted.append(QChar(QChar::highSurrogate(cp)));
            sorted.append(QChar(QChar::lowSurrogate(cp)));
        } else {
            sorted.append(QChar(static_cast<char16_t>(cp)));
        }
    }
    return sorted.normalized(QString::NormalizationForm_C);
}

void AppendComposed(std::string& out, std::u16string_view piece) {
    if (IsComposed(piece)) {
        out += Cp1252FromUtf16(piece);
        return;
    }
    const QString normalized = ComposePiece(piece);
    out += Cp1252FromUtf16(View(normalized.constData(), normalized.size()));
}

} // namespace

std::string ToWindows1252(const QString& text) {
    // Compose first, so that a decomposed "e" + U+0301 arrives as é and folds to e, while a
    // decomposed Å becomes Å and is dropped like the precomposed one.
    const std::u16string_view all = View(text.constData(), text.size());
    std::string out;
    out.reserve(all.size());
    for (std::size_t start = 0; start < all.size();) {
        const std::size_t end = PieceEnd(all, start);
        AppendComposed(out, all.substr(start, end - start));
        start = end;
    }
    return out;
}

QString Composed(const QString& text) {
    const std::u16string_view all = View(text.constData(), text.size());
    QString out;
    out.reserve(text.size());
    for (std::size_t start = 0; start < all.size();) {
        const std::size_t end = PieceEnd(all, start);
        const std::u16string_view piece = all.substr(start, end - start);
        // Unlike the Windows-1252 text, the composed text keeps the characters outside the BMP,
        // and some of those compose with each other: only a piece wholly below U+0300 is left as
        // it stands.
        const bool below = std::all_of(piece.begin(), piece.end(),
                                       [](char16_t unit) { return unit < kFirstCombiningMark; });
        if (below)
            out.append(QStringView(piece.data(), static_cast<qsizetype>(piece.size())));
        else
            out.append(ComposePiece(piece));
        start = end;
    }
    return out;
}

QString FromWindows1252(std::string_view text) {
    const std::u16string utf16 = Utf16FromCp1252(text);
    return QString::fromUtf16(utf16.data(), static_cast<qsizetype>(utf16.size()));
}

} // namespace UUtil
