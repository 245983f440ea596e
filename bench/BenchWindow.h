// SPDX-License-Identifier: GPL-3.0-or-later
// The real window set up for an in-process benchmark: the application object and TForm1, shown on
// Qt's offscreen platform unless another is asked for, with its two name boxes at hand.
#pragma once

#include "ui/UVelmarin.h"
#include "ui/VelmarinApplication.h"

#include <QLineEdit>

namespace VelmarinBench {

class TBenchWindow {
public:
    // Shows the window and lets it paint once; ends the benchmark (exit code 1, a message naming
    // `program`) when the form lacks a name box.
    TBenchWindow(const char* program, char* argv0);

    TForm1& Form() { return form; }
    QLineEdit& Prenom() { return *edtPrenom; }
    QLineEdit& Nom() { return *edtNom; }

private:
    // The application object keeps references to these, so they come first.
    int argc = 1;
    char* argv[2];
    VelmarinApplication app;
    TForm1 form;
    QLineEdit* edtPrenom = nullptr;
    QLineEdit* edtNom = nullptr;
};

} // namespace VelmarinBench
