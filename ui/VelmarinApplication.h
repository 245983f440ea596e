// SPDX-License-Identifier: GPL-3.0-or-later
// The application object: a QApplication that reports a standard exception escaping an event
// handler in the program's error box and goes on running, so one failed calculation never ends
// the program.
#pragma once

#include <QApplication>
#include <QImage>
#include <exception>

class VelmarinApplication : public QApplication {
    Q_OBJECT

public:
    VelmarinApplication(int& argc, char** argv);

    // Delivers the event; a std::exception (std::bad_alloc included) thrown while handling it ends
    // that handler, is shown in the error box and counts as the event not handled.
    bool notify(QObject* receiver, QEvent* event) override;

    // The application's icon: the 48 x 48 picture in 256 colours of ui/icons/velmarin-48.png.
    static QImage IconImage();

    // The error box's title for a program file: its name up to the first full stop, first letter
    // capital, the rest small ("/usr/bin/velmarin" and "VELMARIN.EXE" give "Velmarin").
    static QString ErrorTitle(const QString& programPath);

private:
    void ShowException(const std::exception& error);
};
