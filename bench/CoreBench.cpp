// SPDX-License-Identifier: GPL-3.0-or-later
// Repeats one core reading of Jean / Dupont N times, for callgrind: scripts/bench.mjs runs it
// with N and 2N and reports (I(2N) - I(N)) / N, which leaves out start-up and exit.
// Usage: velmarin_bench_core sheet|four|floor N
//   sheet  ComputeResultSheet
//   four   DieuNumber, GuideNumber, VoixNumber, EssenceNumber one after the other
//   floor  the hand-tuned single pass (FloorReading.cpp)
//        velmarin_bench_core check
//   checks that the floor gives the core's numbers, so that it is a floor of the same work.
#include "bench/DoNotOptimize.h"
#include "bench/FloorReading.h"
#include "core/UUtil.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

using namespace VelmarinBench;

namespace {

constexpr std::string_view kPrenom = "Jean";
constexpr std::string_view kNom = "Dupont";

int Check() {
    // Windows-1252 names: accents, ligatures, digits, separators, and lengths up to where the
    // floor leaves its fast arithmetic.
    const std::string_view cases[][2] = {
        {"Jean", "Dupont"},
        {"", ""},
        {"", "Dupont"},
        {"Bcd", "Fgh"},
        {"a", "a"},
        {"H\xE9l\xE8ne", "Lef\xE8vre"},
        {"Jean-Fran\xE7ois", "d'Arc de Saint-\xC9tienne"},
        {"Zo\xEB \x8C"
         "dile",
         "M\xDCLLER \xDF 2024"},
        {"\xC0\xC1\xC2\xC3\xC4\xC7\xC8\xC9\xCA\xCB\xCC\xCD\xCE\xCF\xD1\xD2\xD3\xD4\xD5\xD6",
         "\xD9\xDA\xDB\xDC\xDD\x9F\xFD\xFF\xE0\xE7\xE8\xEC\xF1\xF2\xF9\xC5\xC6\xD8\xDE"},
    };
    int failures = 0;
    const auto compare = [&failures](std::string_view prenom, std::string_view nom) {
        const UUtil::TReadingNumbers core = UUtil::ReadingNumbers(prenom, nom);
        UUtil::TReadingNumbers four{UUtil::DieuNumber(prenom, nom), UUtil::GuideNumber(prenom, nom),
                                    UUtil::VoixNumber(prenom, nom),
                                    UUtil::EssenceNumber(prenom, nom)};
        four.sum = four.dieu + four.guide + four.voix;
        const UUtil::TReadingNumbers floor = FloorReading(prenom, nom);
        if (!(floor == core) || !(four == core)) {
            ++failures;
            std::fprintf(stderr, "floor differs from the core on names of %zu and %zu bytes\n",
                         prenom.size(), nom.size());
        }
    };
    for (const auto& names : cases)
        compare(names[0], names[1]);
    std::string longer = "Marie-Th\xE9r\xE8se";
    for (int i = 0; i < 16; ++i) {
        longer += longer;
        compare(longer, "Dupont");
        compare("Jean", longer);
    }
    std::printf(failures == 0 ? "core-check ok\n" : "core-check FAILED\n");
    return failures == 0 ? 0 : 1;
}

// One loop per mode, so that choosing the mode costs nothing per reading.
template <typename TReadingFn> void Repeat(long count, TReadingFn reading) {
    for (long i = 0; i < count; ++i) {
        // The names pass through DoNotOptimize on every round, so no call can be hoisted out of
        // the loop or computed at compile time.
        std::string_view prenom = kPrenom;
        std::string_view nom = kNom;
        DoNotOptimize(prenom);
        DoNotOptimize(nom);
        reading(prenom, nom);
    }
}

} // namespace

int main(int argc, char* argv[]) {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "check")
        return Check();
    const long count = argc > 2 ? std::strtol(argv[2], nullptr, 10) : 0;
    if (count <= 0 || (mode != "sheet" && mode != "four" && mode != "floor")) {
        std::fprintf(stderr, "usage: velmarin_bench_core sheet|four|floor N | check\n");
        return 2;
    }

    if (mode == "sheet")
        Repeat(count, [](std::string_view prenom, std::string_view nom) {
            UUtil::TResultSheet sheet = UUtil::ComputeResultSheet(prenom, nom);
            DoNotOptimize(sheet);
        });
    else if (mode == "four")
        Repeat(count, [](std::string_view prenom, std::string_view nom) {
            int dieu = UUtil::DieuNumber(prenom, nom);
            int guide = UUtil::GuideNumber(prenom, nom);
            int voix = UUtil::VoixNumber(prenom, nom);
            int essence = UUtil::EssenceNumber(prenom, nom);
            DoNotOptimize(dieu);
            DoNotOptimize(guide);
            DoNotOptimize(voix);
            DoNotOptimize(essence);
        });
    else
        Repeat(count, [](std::string_view prenom, std::string_view nom) {
            UUtil::TReadingNumbers numbers = FloorReading(prenom, nom);
            DoNotOptimize(numbers);
        });
    return 0;
}
