// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/NameEdge.h"

#include "core/Cp1252.h"
#include "core/Edge.h"

#include <QStringDecoder>
#include <algorithm>

namespace VelmarinCli {

std::string_view CoreName(std::string_view utf8, std::string& scratch) {
    // Most names need no composition, and no pass through Qt's text and its twice-as-large
    // copies.
    if (std::string_view name; UUtil::CoreNameWithoutComposition(utf8, scratch, name))
        return name;
    // What is not UTF-8 (outside the contract) Qt's decoder drops, as it did for the window. A
    // long name goes through in pieces, never whole as Qt's text.
    scratch.clear();
    while (!utf8.empty())
        scratch.append(UUtil::ToWindows1252(NameText(NextNamePiece(utf8))));
    return scratch;
}

std::string_view NextNamePiece(std::string_view& utf8) {
    constexpr std::size_t kPiece = std::size_t{16} << 10;
    const std::size_t cut = UUtil::NamePieceEnd(utf8, kPiece);
    const std::string_view piece = utf8.substr(0, cut);
    utf8.remove_prefix(cut);
    return piece;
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
