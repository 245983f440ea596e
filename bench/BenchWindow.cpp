// SPDX-License-Identifier: GPL-3.0-or-later
// The window set-up shared by the click and paste benchmarks.
#include "bench/BenchWindow.h"

#include <cstdio>
#include <cstdlib>

namespace VelmarinBench {

namespace {

// Runs before the application object exists, which is when Qt reads the platform's name.
char* ChooseOffscreen(char* argv0) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    return argv0;
}

} // namespace

TBenchWindow::TBenchWindow(const char* program, char* argv0)
    : argv{ChooseOffscreen(argv0), nullptr}
    , app(argc, argv) {
    form.show();
    QCoreApplication::processEvents();
    edtPrenom = form.findChild<QLineEdit*>(QStringLiteral("edtPrenom"));
    edtNom = form.findChild<QLineEdit*>(QStringLiteral("edtNom"));
    if (edtPrenom == nullptr || edtNom == nullptr) {
        std::fprintf(stderr, "%s: the window has no edtPrenom / edtNom\n", program);
        std::exit(1);
    }
}

} // namespace VelmarinBench
