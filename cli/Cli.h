// SPDX-License-Identifier: GPL-3.0-or-later
// The command line of velmarin-cli: reads the arguments, runs one reading or a batch, and returns
// the exit code (0 success, 1 batch with lines that failed, 2 usage or input/output error).
#pragma once

#include <string>

namespace VelmarinCli {

// The French text of --help.
std::string HelpText();

// The French text of a system error number; the few the companion can meet each have their own,
// any other is given by its number.
std::string FrenchError(int error);

// Whether to write the angel's name in bold: only to a terminal that can show it (TERM set and
// not "dumb"), and never when NO_COLOR is set and not empty. term and noColor may be null.
bool WantsBold(bool terminal, const char* term, const char* noColor);

// Runs the whole program on the process's standard streams, which must all be open. Names must be
// valid UTF-8; a batch file's name is any bytes.
int RunCli(int argc, char** argv);

} // namespace VelmarinCli
