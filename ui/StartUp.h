// SPDX-License-Identifier: GPL-3.0-or-later
// What the window program does before its window is on screen: it answers --help and --version
// without a display, and turns a display that cannot be reached into one French line instead of an
// abort or a crash.
#pragma once

#include <optional>

class QWidget;

namespace VelmarinStart {

// Reads the options as the companion reads its own (grouped as in "-hv", abbreviated as in
// "--vers", none after "--"), leaving Qt's to Qt. When one asks for the help or the version (the
// first such option wins), writes that text to standard output and gives the exit code to end
// with: 0, or 2 when standard output is closed or cannot be written.
// Otherwise gives nothing: the arguments are left to the application object, which ignores what
// it does not know.
std::optional<int> AnswerInformationRequest(int argc, char* const argv[]);

// Watches the start of the window, from the construction of the application object (where Qt
// opens the display) until the window has been shown. Qt's messages meanwhile are held back. When
// no display can be opened, when the display has no screen, or when the window cannot be created
// on it, Qt ends the program with a fatal message or goes on without a window; the watch turns each
// of these into one line "aucun écran disponible : <why>" on standard error and exit code 1. Once
// the window is on a screen, Release() lets the held messages through. One watch at a time.
class TDisplayWatch {
public:
    // Keeps the arguments as they are now: the application object takes its own options out of
    // argv, but the reason for a failed display is read from what the user asked for.
    TDisplayWatch(int argc, char* const argv[]);
    ~TDisplayWatch();
    TDisplayWatch(const TDisplayWatch&) = delete;
    TDisplayWatch& operator=(const TDisplayWatch&) = delete;

    // Called once the window has been shown: ends the program as above when it has no native
    // window on a screen, and otherwise ends the watch.
    void Release(const QWidget& window);

private:
    bool watching = true;
};

} // namespace VelmarinStart
