// SPDX-License-Identifier: GPL-3.0-or-later
// Fuzzes the rich-text reader with arbitrary bytes: it must finish, and what it builds must stay
// bounded by what it was given.
//
// Every character of the output comes from at least one input byte and every paragraph break from
// at least two (a backslash and a line break, or "\par"), so the plain text, the number of runs and
// the number of paragraphs can never exceed the input's size; runs are never empty, since an empty
// run could be multiplied without consuming input. Text with no backslash, brace or line break has
// nothing to interpret and must come out unchanged.
#include "core/RichText.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

[[noreturn]] void Fail(const char* what, std::size_t got, std::size_t limit) {
    std::fprintf(stderr, "fuzz_richtext: %s: %zu (limit %zu)\n", what, got, limit);
    std::abort();
}

// The reader ignores font sizes outside these half-points (see core/RichText.cpp), so no run or
// paragraph may carry one.
constexpr int kMinHalfPoints = 2;
constexpr int kMaxHalfPoints = 3276;

void CheckSize(int halfPoints) {
    if (halfPoints < kMinHalfPoints || halfPoints > kMaxHalfPoints)
        Fail("font size in half-points", static_cast<std::size_t>(halfPoints), kMaxHalfPoints);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view rtf(reinterpret_cast<const char*>(data), size);
    const UUtil::TRichDocument document = UUtil::ReadRichText(rtf);

    if (document.paragraphs.size() > size)
        Fail("paragraphs", document.paragraphs.size(), size);
    std::size_t runs = 0;
    std::size_t characters = 0;
    for (const UUtil::TRichParagraph& paragraph : document.paragraphs) {
        CheckSize(paragraph.halfPoints);
        for (const UUtil::TRichRun& run : paragraph.runs) {
            if (run.text.empty())
                Fail("empty run", 0, 1);
            CheckSize(run.halfPoints);
            characters += run.text.size();
        }
        runs += paragraph.runs.size();
    }
    if (runs > size)
        Fail("runs", runs, size);
    if (characters > size)
        Fail("characters", characters, size);

    const std::string plain = UUtil::PlainText(document);
    if (plain.size() > size)
        Fail("plain text", plain.size(), size);
    if (rtf.find_first_of("\\{}\r\n") == std::string_view::npos && plain != rtf)
        Fail("text without markup changed", plain.size(), size);
    return 0;
}
