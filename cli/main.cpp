// SPDX-License-Identifier: GPL-3.0-or-later
// Entry point of velmarin-cli, the command-line companion of Le Velmarin des Lettres.
#include "cli/Cli.h"

int main(int argc, char** argv) {
    return VelmarinCli::RunCli(argc, argv);
}
