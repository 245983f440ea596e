// SPDX-License-Identifier: GPL-3.0-or-later
// The edge between Qt's Unicode strings and the core's Windows-1252 text, shared by the window and
// the command line so that both fold typed text in exactly the same way.
#pragma once

#include <QString>
#include <string>
#include <string_view>

namespace UUtil {

// Composes the text (Unicode NFC: "e" + combining acute becomes é), then keeps each character
// that has a Windows-1252 code as that byte and drops every other character.
std::string ToWindows1252(const QString& text);

// The text composed as ToWindows1252 composes it before mapping, character for character, in time
// linear in its length (QString::normalized alone can take minutes on long runs of marks).
QString Composed(const QString& text);

// The Unicode text of Windows-1252 bytes (for showing the tables' texts).
QString FromWindows1252(std::string_view text);

} // namespace UUtil
