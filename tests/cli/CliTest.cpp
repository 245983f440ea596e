// SPDX-License-Identifier: GPL-3.0-or-later
// The command line's own decisions: when to write bold, and system errors in French.
#include "cli/Cli.h"

#include <cerrno>
#include <cstring>
#include <gtest/gtest.h>

using namespace VelmarinCli;

// Each case gives the terminal flag and the TERM and NO_COLOR values, with null meaning unset.
// Bold is expected only at a terminal whose TERM is set, non-empty and not "dumb", and whose
// NO_COLOR is unset or empty.
TEST(WantsBold, OnlyOnATerminalThatCanShowItAndNeverWithNoColor) {
    struct TCase {
        bool terminal;
        const char* term;
        const char* noColor;
        bool bold;
    };
    const TCase cases[] = {
        {true, "xterm-256color", nullptr, true},
        {true, "linux", "", true}, // an empty NO_COLOR does not count
        {false, "xterm", nullptr, false},
        {true, "dumb", nullptr, false},
        {true, nullptr, nullptr, false},
        {true, "", nullptr, false},
        {true, "xterm", "1", false},
    };
    for (const TCase& c : cases) {
        // The trace labels a failure with its case's TERM and NO_COLOR, since the loop shows no
        // other clue.
        SCOPED_TRACE(std::string(c.term ? c.term : "(no TERM)") + ", NO_COLOR " +
                     (c.noColor ? c.noColor : "(unset)"));
        EXPECT_EQ(WantsBold(c.terminal, c.term, c.noColor), c.bold);
    }
}

// Each listed errno must get its own French text. That text must be neither strerror's text nor
// the generic "erreur système n°" fallback, which, as the last check shows, an unlisted number
// such as 9999 gets.
TEST(FrenchError, GivesEveryErrorUsersMeetInFrenchAndNeverTheSystemsText) {
    const int errors[] = {ENOENT, EACCES, EPERM,  EISDIR, ENOTDIR, ENAMETOOLONG, ELOOP,
                          EIO,    ENOSPC, EPIPE,  EMFILE, ENFILE,  EROFS,        EFBIG,
                          EBADF,  EINVAL, ENOMEM, EAGAIN, EINTR,   EDQUOT};
    for (const int error : errors) {
        SCOPED_TRACE(error);
        const std::string text = FrenchError(error);
        EXPECT_NE(text, std::strerror(error));
        EXPECT_EQ(text.find("erreur système n°"), std::string::npos) << text;
    }
    EXPECT_EQ(FrenchError(ENOENT), "fichier ou dossier introuvable");
    EXPECT_EQ(FrenchError(ENOSPC), "plus de place sur le périphérique");
    EXPECT_EQ(FrenchError(9999), "erreur système n° 9999");
}
