// Qt strings to and from the core's Windows-1252 text.
#include "core/Edge.h"

#include "core/Cp1252.h"

#include <QStringView>

namespace UUtil {
namespace {

// Characters below U+0300 (Latin letters, digits, punctuation, Latin-1 accented letters) have
// combining class 0 and are never the second half of a canonical composition: composition
// never reaches back across one, and a text made only of them is already composed.
constexpr char16_t kFirstCombiningMark = 0x0300;

// Qt 6.4 composes in place, moving the rest of the string at every composition, so one call on a
// pasted text of a million decomposed accents takes minutes. Normalizing pieces of about this
// length, each cut just before a character below U+0300, gives the same result in linear time.
constexpr qsizetype kPieceLength = 256;

std::u16string_view View(const QChar* data, qsizetype length) {
    return {reinterpret_cast<const char16_t*>(data), static_cast<std::size_t>(length)};
}

bool CutsBefore(char16_t unit, std::size_t pieceLength, bool pieceHasOutsideBmp) {
    if (unit < kFirstCombiningMark)
        return pieceHasOutsideBmp || pieceLength >= static_cast<std::size_t>(kPieceLength);
    if (!pieceHasOutsideBmp || QChar::isSurrogate(unit) || QChar::combiningClass(unit) != 0)
        return false;
    // A few starters decompose into marks (Tibetan U+0F73, U+0F75, U+0F81), which then join the
    // marks before them: only a starter that stays one may begin a piece.
    const QString decomposition = QChar::decomposition(unit);
    return decomposition.isEmpty() || QChar::combiningClass(decomposition.front().unicode()) == 0;
}

void AppendComposed(std::string& out, std::u16string_view piece) {
    bool composed = true;
    for (const char16_t unit : piece)
        composed = composed && unit < kFirstCombiningMark;
    if (composed) {
        out += Cp1252FromUtf16(piece);
        return;
    }
    // Copied as it stands: QString::fromUtf16 would take a leading U+FEFF or U+FFFE for a byte
    // order mark, drop it, and byte-swap the rest of the piece after U+FFFE.
    const QString normalized =
        QStringView(piece.data(), static_cast<qsizetype>(piece.size()))
            .toString()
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
    std::size_t start = 0;
    while (start < all.size()) {
        // A piece ends before a character below U+0300 once it is long enough. It ends sooner,
        // before the next starter of the BMP, once it holds a character outside the BMP: Qt 6.4
        // loses its place after composing or decomposing one (Kaithi U+1109A, say) and leaves
        // what follows decomposed. Cutting there may only change how characters outside
        // Windows-1252 compose (Hangul jamo, some Indic vowel signs), and those are dropped.
        std::size_t end = start + 1;
        bool outsideBmp = QChar::isSurrogate(all[start]);
        while (end < all.size() && !CutsBefore(all[end], end - start, outsideBmp)) {
            outsideBmp = outsideBmp || QChar::isSurrogate(all[end]);
            ++end;
        }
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
