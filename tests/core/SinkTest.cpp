// SPDX-License-Identifier: GPL-3.0-or-later
// The sink the batch and the explanation write through: blocks handed on once they are large
// enough, and after a refused write nothing more handed on but every byte still counted.
#include "core/Sink.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace UUtil;

TEST(TSink, HandsOnBlocksOnceTheyAreLargeEnoughAndCountsWhatAWriterRefused) {
    // Each step appends, then steps; the writer refuses its refusedCall-th write (0: none).
    const struct {
        const char* name;
        std::vector<std::string> steps;
        int refusedCall;
        std::vector<std::string> handed; // the writes the writer took
        std::uint64_t handedBytes;
        std::uint64_t writtenBytes;
    } cases[] = {
        {"below the block", {"ab", "c"}, 0, {"abc"}, 3, 3},
        {"one block per step past it", {"abcd", "e", "fghij"}, 0, {"abcd", "efghij"}, 10, 10},
        {"refused, then nothing more", {"abcd", "efgh", "ij"}, 2, {"abcd"}, 4, 10},
        {"refused at once", {"abcd", "e"}, 1, {}, 0, 5},
        {"nothing written", {}, 0, {}, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> handed;
        int calls = 0;
        TSink sink(
            [&](std::string_view bytes) {
                if (++calls == c.refusedCall)
                    return false;
                handed.emplace_back(bytes);
                return true;
            },
            4);
        for (const std::string& step : c.steps) {
            sink.Append(step);
            sink.Step();
        }
        sink.Flush();
        EXPECT_EQ(handed, c.handed);
        EXPECT_EQ(sink.Handed(), c.handedBytes);
        EXPECT_EQ(sink.Written(), c.writtenBytes);
        EXPECT_EQ(sink.Failed(), c.refusedCall != 0);
        EXPECT_TRUE(sink.Text().empty());
    }
}

TEST(TSink, StepsBetweenThePiecesOfALongEscapedText) {
    // A text far longer than the block goes out in pieces as it is escaped, never held whole.
    std::size_t largest = 0;
    std::string out;
    TSink sink(
        [&](std::string_view bytes) {
            largest = std::max(largest, bytes.size());
            out.append(bytes);
            return true;
        },
        1024);
    const std::string text(1 << 20, 'a');
    AppendTsvField(sink.Text(), text, sink.Spill());
    sink.Flush();
    EXPECT_EQ(out, text);
    EXPECT_LE(largest, 1024 + kSpillPiece);
}
