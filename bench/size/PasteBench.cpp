// SPDX-License-Identifier: GPL-3.0-or-later
// Times a huge paste into the real window: TForm1 on Qt's offscreen platform, a name of N thousand
// characters put into edtPrenom, "Dupont" in edtNom, then one press of Calculer
// (TForm1::btChercherClick, which reads and converts both names four times).
//
// Prints one line per size, the medians of SAMPLES runs in milliseconds:
//   paste <kind> <characters> set-ms <putting the text into the box> click-ms <the calculation>
// Usage: velmarin_bench_paste SAMPLES KIND THOUSANDS...
//   KIND ascii (letters), latin (precomposed accents), decomposed (accents as combining marks),
//   cyrillic-decomposed (и + combining breve: decomposed text without a single Latin letter).
#include "bench/BenchWindow.h"
#include "bench/Stats.h"

#include <QString>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <vector>

using namespace VelmarinBench;

namespace {

double MillisecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

} // namespace

int main(int argc, char* argv[]) {
    const struct {
        const char* key;
        QString unit;
    } kinds[] = {
        {"ascii", QStringLiteral("JeanDupontMarie")},
        {"latin", QStringLiteral("J\u00E9r\u00F4me-Ang\u00E8le O\u2019Neil ")},
        {"decomposed", QStringLiteral("Je\u0301ro\u0302me-Ange\u0300le O\u2019Neil ")},
        {"cyrillic-decomposed", QStringLiteral("\u0438\u0306")},
    };
    const auto kind =
        argc > 2 ? std::find_if(std::begin(kinds), std::end(kinds),
                                [&](const auto& k) { return QLatin1String(k.key) == argv[2]; })
                 : std::end(kinds);
    if (argc < 4 || kind == std::end(kinds)) {
        std::fprintf(stderr, "usage: velmarin_bench_paste SAMPLES "
                             "ascii|latin|decomposed|cyrillic-decomposed THOUSANDS...\n");
        return 2;
    }
    const int samples = std::max(1, std::atoi(argv[1]));

    TBenchWindow window("velmarin_bench_paste", argv[0]);
    QLineEdit& edtPrenom = window.Prenom();
    window.Nom().setText(QStringLiteral("Dupont"));

    for (int arg = 3; arg < argc; ++arg) {
        const qsizetype length = qsizetype{std::atoi(argv[arg])} * 1'000;
        QString name = kind->unit.repeated(length / kind->unit.size() + 1);
        name.truncate(length);
        std::vector<double> set;
        std::vector<double> click;
        for (int i = 0; i < samples; ++i) {
            edtPrenom.clear();
            QCoreApplication::processEvents();
            auto start = std::chrono::steady_clock::now();
            edtPrenom.setText(name);
            set.push_back(MillisecondsSince(start));
            start = std::chrono::steady_clock::now();
            window.Form().btChercherClick();
            click.push_back(MillisecondsSince(start));
            QCoreApplication::processEvents(); // the results are shown before the next run
        }
        std::printf("paste %s %lld set-ms %.1f click-ms %.1f\n", kind->key,
                    static_cast<long long>(length), Median(set), Median(click));
        std::fflush(stdout);
    }
    return 0;
}
