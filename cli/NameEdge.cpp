// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/NameEdge.h"

#include "core/Cp1252.h"
#include "core/Edge.h"

#include <QStringDecoder>
#include <algorithm>

namespace VelmarinCli {

std::string_view CoreName(std::string_view utf8, std::string& scratch) {
    if (UUtil::IsAscii(utf8)) // ASCII is already composed, and each character is its own byte
        return utf8;
    // Text below U+0300, every Latin name, is composed as it stands: composition needs a
    // combining mark, the first of which is U+0300. Its UTF-8 holds no byte from 0xCC up (the
    // lead bytes from U+0300 on), and the core maps it directly, without a pass through Qt's text
    // and its twice-as-large copies.
    const bool belowCombiningMarks = std::all_of(
        utf8.begin(), utf8.end(), [](char c) { return static_cast<unsigned char>(c) < 0xCC; });
    if (belowCombiningMarks && UUtil::IsValidUtf8(utf8)) {
        scratch = UUtil::Cp1252FromUtf8(utf8);
        return scratch;
    }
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
