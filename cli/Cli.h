// The command line of velmarin-cli: reads the arguments, runs one reading or a batch, and returns
// the exit code (0 success, 1 batch with malformed records, 2 usage or input/output error).
#pragma once

#include <string>

namespace VelmarinCli {

// The French text of --help.
std::string HelpText();

// Runs the whole program on the process's standard streams. argv is checked for valid UTF-8
// before Qt decodes any of it.
int RunCli(int argc, char** argv);

} // namespace VelmarinCli
