// SPDX-License-Identifier: GPL-3.0-or-later
// The start-up floor: the least a Qt 6 program can do to put a window of the main window's size
// on the screen, a bare widget of 393 x 603 pixels holding one label.
#include <QApplication>
#include <QLabel>
#include <QWidget>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QWidget window;
    window.setFixedSize(393, 603);
    window.setWindowTitle(QStringLiteral("Le Velmarin des Lettres"));
    QLabel label(QStringLiteral("Prénom"), &window);
    label.move(16, 24);
    window.show();
    return app.exec();
}
