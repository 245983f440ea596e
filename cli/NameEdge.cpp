// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/NameEdge.h"

#include "core/Cp1252.h"
#include "core/Edge.h"

#include <QStringDecoder>

namespace VelmarinCli {

std::string_view CoreName(std::string_view utf8, std::string& scratch) {
    // Most names need no composition, and no pass through Qt's text and its twice-as-large
    // copies.
    if (std::string_view name; UUtil::CoreNameWithoutComposition(utf8, scratch, name))
        return name;
    // What is not UTF-8 (outside the contract) Qt's decoder drops, as it did for the window.
    scratch = UUtil::ToWindows1252(NameText(utf8));
    return scratch;
}

QString NameText(std::string_view utf8) {
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless |
                                                       QStringConverter::Flag::ConvertInitialBom);
    return decoder.decode(QByteArrayView(utf8.data(), static_cast<qsizetype>(utf8.size())));
}

std::string Utf8(std::string_view cp1252) {
    return UUtil::Utf8FromCp1252(cp1252);
}

} // namespace VelmarinCli
