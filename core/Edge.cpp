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

bool IsHigh(char16_t u) { return (u & 0xFC00) == 0xD800; }
bool IsLow(char16_t u) { return (u & 0xFC00) == 0xDC00; }

// The code point at i (a lone surrogate stands for itself) and its length in units.
char32_t CodePointAt(std::u16string_view text, std::size_t i, std::size_t& length) {
    if (IsHigh(text[i]) && i + 1 < text.size() && IsLow(text[i + 1])) {
        length = 2;
        return QChar::surrogateToUcs4(text[i], text[i + 1]);
    }
    length = 1;
    return text[i];
}

// True when composition joins nothing before cp to anything from cp on into a character with a
// Windows-1252 code: cp has combining class 0, and so does the start of its decomposition (three
// Tibetan vowel signs of class 0 decompose into marks). Hangul jamo and a few Indic vowel signs of
// class 0 do compose with what precedes them, but neither they nor what they form has a code.
bool StartsPiece(char32_t cp) {
    if (cp < kFirstCombiningMark)
        return true;
    for (;;) {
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

void AppendComposed(std::string& out, std::u16string_view piece) {
    // Characters below U+0300 need no composing, and those outside the BMP have no code and
    // compose with none of them.
    if (std::all_of(piece.begin(), piece.end(), [](char16_t unit) {
            return unit < kFirstCombiningMark || IsHigh(unit) || IsLow(unit);
        })) {
        out += Cp1252FromUtf16(piece);
        return;
    }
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
        const auto end = std::find_if(run, cps.end(), [&](char32_t cp) { return markClass(cp) == 0; });
        std::stable_sort(run, end, [&](char32_t a, char32_t b) { return markClass(a) < markClass(b); });
        run = end;
    }
    const QString normalized = QString::fromUcs4(cps.data(), static_cast<qsizetype>(cps.size()))
                                   .normalized(QString::NormalizationForm_C);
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

QString FromWindows1252(std::string_view text) {
    const std::u16string utf16 = Utf16FromCp1252(text);
    return QString::fromUtf16(utf16.data(), static_cast<qsizetype>(utf16.size()));
}

} // namespace UUtil
