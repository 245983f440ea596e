// SPDX-License-Identifier: GPL-3.0-or-later
// The tests' own X server (Xvfb), for the tests that start the real program where another
// process must see its window, and the one way they wait for what they need.
#pragma once

#include <QDeadlineTimer>
#include <QProcess>
#include <QSize>
#include <QString>
#include <QtTest>

// Generous bounds for waits that a loaded machine (other builds beside the tests, the sanitizers)
// stretches: no test expects to come near them, they only keep a run from hanging.
constexpr int kDisplayWait = 120000; // for the X server to take clients, in ms
constexpr int kWindowWait = 120000;  // for the program's window to be mapped and placed, in ms

// Asks `done` every 50 ms until it holds or `milliseconds` of real time have passed. QTRY_* counts
// its own steps instead of the clock, so a check that itself takes a while (an X tool on a loaded
// machine) stretched its wait far past the test's watchdog.
template <typename Check> bool WaitUntil(Check done, int milliseconds) {
    const QDeadlineTimer deadline(milliseconds);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QTest::qWait(50);
    }
    return true;
}

// Starts Xvfb on a free display with one screen of that size and gives the display (":N") once a
// client has connected to it, so that the program started next finds a server that takes it.
// Gives an empty string, with what did not happen in `why`, when that did not come in time.
QString StartVirtualDisplay(QProcess& server, QSize screen, QString& why);
