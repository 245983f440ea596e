// SPDX-License-Identifier: GPL-3.0-or-later
// Lines broken for a narrow terminal: at spaces, under a hanging indent, whatever the pieces.
#include "cli/Wrap.h"

#include <gtest/gtest.h>
#include <string>

using VelmarinCli::TLineWrapper;

namespace {

// Feeds the text to the wrapper in slices of piece bytes, so a result that changes with piece size
// shows that a break depends on where the writes split. Finish flushes whatever line is still
// held.
std::string Wrapped(const std::string& text, std::size_t columns, std::size_t piece) {
    std::string out;
    TLineWrapper wrapper(
        [&out](std::string_view bytes) {
            out.append(bytes);
            return true;
        },
        columns);
    // The last slice may be shorter, since substr stops at the end of the text.
    for (std::size_t at = 0; at < text.size(); at += piece)
        EXPECT_TRUE(wrapper.Write(std::string_view(text).substr(at, piece)));
    EXPECT_TRUE(wrapper.Finish());
    return out;
}

} // namespace

// Continuation lines take the line's own leading spaces plus two: "  résultat" continues under
// four spaces, while an unindented line continues under two.
TEST(TLineWrapper, BreaksLongLinesAtSpacesAndLeavesTheRestAsItIs) {
    struct TCase {
        const char* label;
        std::string text;
        std::size_t columns;
        std::string wrapped;
    };
    const TCase cases[] = {
        {"short lines", "Prénom\n  voyelles : ea\n", 20, "Prénom\n  voyelles : ea\n"},
        {"at the last space that fits, under the indent and two more",
         "  résultat : 7, Richesse intellectuelle et spirituelle\n", 24,
         "  résultat : 7, Richesse\n    intellectuelle et\n    spirituelle\n"},
        {"accents count as one column", "éééé éééé éééé\n", 9, "éééé éééé\n  éééé\n"},
        {"a word longer than the line stays whole", "a " + std::string(30, 'x') + " b\n", 10,
         "a\n  " + std::string(30, 'x') + "\n  b\n"},
        {"bold takes no column", "\x1b[1mNITH\x1b[0m HAIAH\n", 10, "\x1b[1mNITH\x1b[0m HAIAH\n"},
        {"no line end at the end", "un deux trois", 8, "un deux\n  trois"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.label);
        // Slices of 1 split each é and each escape sequence across writes; slices of 1000 take
        // every case in one write.
        for (const std::size_t piece : {1, 3, 1000})
            EXPECT_EQ(Wrapped(c.text, c.columns, piece), c.wrapped) << "pieces of " << piece;
    }
}

// The sink refuses every write, so Write and then Finish both report the failure.
TEST(TLineWrapper, StopsAtAWriteThatFails) {
    TLineWrapper wrapper([](std::string_view) { return false; }, 10);
    EXPECT_FALSE(wrapper.Write("un deux trois quatre\n"));
    EXPECT_FALSE(wrapper.Finish());
}
