// SPDX-License-Identifier: GPL-3.0-or-later
// Times one press of "Calculer" in process: TForm1::btChercherClick on the real window, shown on
// Qt's offscreen platform, for Jean / Dupont and for a compound name pair of 60 characters.
// Prints the medians in microseconds:
//   click-short-us, click-long-us         the handler alone (the figure the table judges)
//   click-paint-short-us, click-paint-long-us
//                                         the handler plus the repaint that shows its results
// Usage: velmarin_bench_click [SAMPLES]
#include "bench/BenchWindow.h"
#include "bench/Stats.h"

#include <QString>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

using namespace VelmarinBench;

namespace {

struct TCase {
    const char* key;
    QString prenom;
    QString nom;
};

double MicrosecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start)
        .count();
}

} // namespace

int main(int argc, char* argv[]) {
    const int samples = argc > 1 ? std::atoi(argv[1]) : 2001;
    if (samples < 1) {
        std::fprintf(stderr, "usage: velmarin_bench_click [SAMPLES]\n");
        return 2;
    }
    TBenchWindow window("velmarin_bench_click", argv[0]);
    TForm1& form = window.Form();

    const TCase cases[] = {
        {"short", QStringLiteral("Jean"), QStringLiteral("Dupont")},
        {"long", QStringLiteral("Anne-Marie-Thérèse Éléonore"),
         QStringLiteral("de La Rochefoucauld-Saint-Exupéry")},
    };
    if (cases[1].prenom.size() + cases[1].nom.size() != 60) {
        std::fprintf(stderr, "velmarin_bench_click: the compound pair must have 60 characters\n");
        return 1;
    }

    for (const TCase& names : cases) {
        window.Prenom().setText(names.prenom);
        window.Nom().setText(names.nom);
        // Results are painted between presses, as they would be for a person pressing the button
        // again; the repaint is timed separately.
        std::vector<double> click;
        std::vector<double> clickAndPaint;
        for (int i = -samples / 10; i < samples; ++i) { // the first tenth warms up, unmeasured
            const auto start = std::chrono::steady_clock::now();
            form.btChercherClick();
            const double handler = MicrosecondsSince(start);
            form.repaint();
            const double whole = MicrosecondsSince(start);
            QCoreApplication::processEvents();
            if (i >= 0) {
                click.push_back(handler);
                clickAndPaint.push_back(whole);
            }
        }
        std::printf("click-%s-us %.2f\n", names.key, Median(click));
        std::printf("click-paint-%s-us %.2f\n", names.key, Median(clickAndPaint));
    }
    return 0;
}
