// SPDX-License-Identifier: GPL-3.0-or-later
#include "VirtualDisplay.h"

#include <QProcessEnvironment>

namespace {

// Whether a client can open the display: xdpyinfo connects, asks for the server's description and
// ends with 0 only once the server has answered.
bool AcceptsClients(const QString& display) {
    QProcess probe;
    QProcessEnvironment environment;
    environment.insert("PATH", "/usr/bin:/bin");
    probe.setProcessEnvironment(environment);
    probe.start("xdpyinfo", {"-display", display});
    return probe.waitForFinished(kDisplayWait) && probe.exitStatus() == QProcess::NormalExit &&
           probe.exitCode() == 0;
}

} // namespace

QString StartVirtualDisplay(QProcess& server, QSize screen, QString& why) {
    // -noreset: an X server resets when its last client leaves, and a client that comes during
    // the reset is turned away; xdpyinfo's probe below would otherwise be that last client.
    server.start("Xvfb", {"-displayfd", "1", "-noreset", "-nolisten", "tcp", "-screen", "0",
                          QString("%1x%2x24").arg(screen.width()).arg(screen.height())});
    // Xvfb writes the number of the display it found free, then a line break.
    QByteArray number;
    const bool told = WaitUntil(
        [&] {
            number += server.readAllStandardOutput();
            return number.contains('\n') || server.state() == QProcess::NotRunning;
        },
        kDisplayWait);
    if (!told || !number.contains('\n')) {
        why = QString("Xvfb %1 without telling its display: %2")
                  .arg(server.state() == QProcess::NotRunning ? "ended" : "ran for 2 minutes")
                  .arg(QString::fromLocal8Bit(server.readAllStandardError()));
        return {};
    }
    const QString display = ":" + QString::fromLatin1(number).trimmed();
    // Written once it listens; a loaded machine was still seen to turn the program away there, so
    // a client must get in before the program is started.
    if (!WaitUntil([&] { return AcceptsClients(display) || server.state() != QProcess::Running; },
                   kDisplayWait) ||
        server.state() != QProcess::Running) {
        why = QString("the X server on %1 took no client (xdpyinfo) within 2 minutes; Xvfb %2: %3")
                  .arg(display)
                  .arg(server.state() == QProcess::Running ? "runs" : "has ended")
                  .arg(QString::fromLocal8Bit(server.readAllStandardError()));
        return {};
    }
    return display;
}
