// SPDX-License-Identifier: GPL-3.0-or-later
// Shows the real window on the display in use, types Jean and Dupont, presses Calculer, and saves
// a picture of the window as the screen shows it, frame included when a window manager draws one.
// Usage: velmarin_snapshot OUTPUT.png (for instance under Xvfb; see the README).
#include "ui/UVelmarin.h"
#include "ui/VelmarinApplication.h"

#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <cstdio>

int main(int argc, char* argv[]) {
    VelmarinApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: velmarin_snapshot OUTPUT.png\n");
        return 2;
    }
    TForm1 form;
    form.show();
    form.activateWindow();
    if (!QTest::qWaitForWindowExposed(&form)) {
        std::fprintf(stderr, "velmarin_snapshot: the window was never shown\n");
        return 1;
    }
    QTest::qWait(300); // let a window manager place and decorate it

    QTest::keyClicks(form.findChild<QLineEdit*>("edtPrenom"), "Jean");
    QTest::keyClicks(form.findChild<QLineEdit*>("edtNom"), "Dupont");
    QTest::mouseClick(form.findChild<QPushButton*>("btChercher"), Qt::LeftButton);
    QTest::qWait(300);

    const QRect frame = form.frameGeometry();
    const QPixmap shot =
        form.screen()->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height());
    if (!shot.save(QString::fromLocal8Bit(argv[1]))) {
        std::fprintf(stderr, "velmarin_snapshot: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
