// SPDX-License-Identifier: GPL-3.0-or-later
// The program's entry: the help and version answers, the application object, the main window,
// the event loop.
#include "ui/StartUp.h"
#include "ui/UVelmarin.h"
#include "ui/VelmarinApplication.h"

int main(int argc, char* argv[]) {
    if (const std::optional<int> exitCode = VelmarinStart::AnswerInformationRequest(argc, argv))
        return *exitCode;
    VelmarinStart::TDisplayWatch displayWatch(argc, argv);
    VelmarinApplication app(argc, argv);
    TForm1 form1;
    form1.show();
    displayWatch.Release(form1);
    return app.exec();
}
