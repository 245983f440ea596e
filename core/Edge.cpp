// Qt strings to and from the core's Windows-1252 text.
#include "core/Edge.h"

#include "core/Cp1252.h"

namespace UUtil {

std::string ToWindows1252(const QString& text) {
    // Compose first, so that a decomposed "e" + U+0301 arrives as é and folds to e, while a
    // decomposed Å becomes Å and is dropped like the precomposed one.
    const QString composed = text.normalized(QString::NormalizationForm_C);
    return Cp1252FromUtf16(
        std::u16string_view(reinterpret_cast<const char16_t*>(composed.utf16()),
                            static_cast<std::size_t>(composed.size())));
}

QString FromWindows1252(std::string_view text) {
    const std::u16string utf16 = Utf16FromCp1252(text);
    return QString::fromUtf16(utf16.data(), static_cast<qsizetype>(utf16.size()));
}

} // namespace UUtil
