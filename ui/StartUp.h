// SPDX-License-Identifier: GPL-3.0-or-later
// What the window program does before its window exists: it answers --help and --version without
// a display, and turns a display that cannot be opened into one French line instead of an abort.
#pragma once

#include <optional>

namespace VelmarinStart {

// When an argument asks for the help or the version (-h, --help, -v, --version; the first such
// argument wins), writes that text to standard output and gives the exit code to end with.
// Otherwise gives nothing: the arguments are left to the application object, which ignores what
// it does not know.
std::optional<int> AnswerInformationRequest(int argc, char* const argv[]);

// Watches the construction of the application object, which is where Qt opens the display. Qt's
// messages meanwhile are held back; when no display can be opened Qt ends the program with a
// fatal message, which the watch replaces by one line "aucun écran disponible : <why>" on standard
// error and exit code 1. Once the application object exists, Release() lets the held messages
// through. One watch at a time.
class TDisplayWatch {
public:
    // Reads the platform and display that argv and the environment ask for now: the application
    // object takes its own options out of argv.
    TDisplayWatch(int argc, char* const argv[]);
    ~TDisplayWatch();
    TDisplayWatch(const TDisplayWatch&) = delete;
    TDisplayWatch& operator=(const TDisplayWatch&) = delete;

    void Release();

private:
    bool watching = true;
};

} // namespace VelmarinStart
