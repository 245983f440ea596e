// SPDX-License-Identifier: GPL-3.0-or-later
// Starts the real window program on a virtual X server (Xvfb) with a real window manager (openbox)
// and reads back where the framed window landed: at (217, 170) where the whole window fits,
// otherwise moved the least into the screen's work area, its size unchanged.
#include "VirtualDisplay.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>
#include <cstdlib>
#include <memory>

class PlacementTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void placement_data();
    void placement();
    void smallScreens_data();
    void smallScreens();

private:
    // Runs an X client tool on the test's display and gives its standard output, empty when it
    // fails (a window or property that does not exist yet).
    QString Tool(const QString& program, const QStringList& arguments) const;
    QProcessEnvironment Environment(const QStringList& variables) const;
    // Starts Xvfb with one screen of that size, openbox on it and, when panel > 0, a panel of that
    // height along the top; gives the work area the manager publishes, empty when it publishes
    // none.
    QRect StartDesktop(QSize screen, int panel, QProcess& server, QProcess& manager,
                       QProcess& panelClient);
    // Why StartDesktop gave no work area: no display, or whether the manager still runs and what
    // it wrote.
    QString NoWorkArea(QProcess& manager) const;
    // The frame and inside of the program's window, once it is mapped and framed; false until then.
    bool WindowGeometry(QRect& frame, QSize& client) const;

    QString display;
    QString noDisplay;  // why StartDesktop has no display
    QTemporaryDir home; // openbox's and Qt's private folders, away from the user's own
};

void PlacementTest::initTestCase() {
    for (const char* program : {"Xvfb", "openbox", "xwininfo", "xprop"}) {
        if (QStandardPaths::findExecutable(program).isEmpty())
            QFAIL(qPrintable(QString("%1 is missing (run scripts/install-deps)").arg(program)));
    }
    QVERIFY(home.isValid());
}

QProcessEnvironment PlacementTest::Environment(const QStringList& variables) const {
    QProcessEnvironment environment;
    environment.insert("PATH", "/usr/bin:/bin");
    environment.insert("HOME", home.path());
    environment.insert("XDG_CONFIG_HOME", home.path());
    environment.insert("XDG_RUNTIME_DIR", home.path());
    environment.insert("DISPLAY", display);
    for (const QString& variable : variables)
        environment.insert(variable.section('=', 0, 0), variable.section('=', 1));
    return environment;
}

QString PlacementTest::Tool(const QString& program, const QStringList& arguments) const {
    QProcess process;
    process.setProcessEnvironment(Environment({}));
    process.start(program, arguments);
    if (!process.waitForFinished(kWindowWait) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0)
        return {};
    return QString::fromUtf8(process.readAllStandardOutput());
}

// How many times a window manager is started before a test gives up: a loaded machine once had
// three starts of 20 s each go by without a work area, where the next test run had it at once.
constexpr int kManagerStarts = 5;

// The numbers after the first match of `pattern` in `text`, which captures them as one group.
static QList<int> Numbers(const QString& text, const QString& pattern) {
    QList<int> numbers;
    const QRegularExpressionMatch match = QRegularExpression(pattern).match(text);
    if (match.hasMatch()) {
        for (const QString& number : match.captured(1).split(',', Qt::SkipEmptyParts))
            numbers << number.trimmed().toInt();
    }
    return numbers;
}

void PlacementTest::placement_data() {
    QTest::addColumn<QSize>("screen");
    QTest::addColumn<int>("scale"); // QT_SCALE_FACTOR
    // Where the frame must land, in the screen's pixels: its left edge, and its top edge or, where
    // the frame is pushed up from below, its bottom edge (-1: the other one fixes it). The work
    // area is the whole screen: openbox here has no panel.
    QTest::addColumn<int>("left");
    QTest::addColumn<int>("top");
    QTest::addColumn<int>("bottom");

    QTest::newRow("1920 x 1080: the whole window fits at (217, 170)")
        << QSize(1920, 1080) << 1 << 217 << 170 << -1;
    QTest::newRow("1366 x 768: moved up just enough") << QSize(1366, 768) << 1 << 217 << -1 << 768;
}

void PlacementTest::placement() {
    QFETCH(QSize, screen);
    QFETCH(int, scale);
    QFETCH(int, left);
    QFETCH(int, top);
    QFETCH(int, bottom);

    QProcess server;
    QProcess windowManager;
    QProcess panelClient;
    const QRect available = StartDesktop(screen, 0, server, windowManager, panelClient);
    QVERIFY2(available.isValid(), qPrintable(NoWorkArea(windowManager)));
    QCOMPARE(available, QRect(QPoint(0, 0), screen));

    QProcess program;
    program.setProcessEnvironment(
        Environment({"QT_QPA_PLATFORM=xcb", "QT_SCALE_FACTOR=" + QString::number(scale)}));
    program.start(QStringLiteral(VELMARIN_PATH), {});
    QVERIFY(program.waitForStarted());

    // At scale 2 a frame edge of odd width is rounded, so one pixel either way is the same place.
    const int tolerance = scale - 1;
    const auto at = [&](int edge, int wanted) {
        return wanted < 0 || std::abs(edge - wanted) <= tolerance;
    };
    QRect frame;
    QSize client;
    const auto placed = [&] {
        if (!WindowGeometry(frame, client))
            return false;
        return at(frame.x(), left) && at(frame.y(), top) && at(frame.y() + frame.height(), bottom);
    };
    const auto where = [&] {
        return QString("frame at (%1, %2), %3 x %4, in a work area of %5 x %6")
            .arg(frame.x())
            .arg(frame.y())
            .arg(frame.width())
            .arg(frame.height())
            .arg(available.width())
            .arg(available.height());
    };
    QVERIFY2(WaitUntil(placed, kWindowWait),
             qPrintable("the window was not placed within 2 minutes: " + where()));
    QCOMPARE(client, QSize(393, 603) * scale);
    // Where it fits, the frame is wholly on screen.
    if (frame.width() <= available.width() && frame.height() <= available.height())
        QVERIFY(available.contains(frame));

    // Terminated rather than killed, so that Xvfb removes its lock file and socket.
    for (QProcess* process : {&program, &windowManager, &server}) {
        process->terminate();
        process->waitForFinished();
    }
}

QRect PlacementTest::StartDesktop(QSize screen, int panel, QProcess& server, QProcess& manager,
                                  QProcess& panelClient) {
    display = StartVirtualDisplay(server, screen, noDisplay);
    if (display.isEmpty())
        return {};
    QList<int> area;
    const auto published = [&](int top) {
        area = Numbers(Tool("xprop", {"-root", "_NET_WORKAREA"}), "= ([0-9, ]+)");
        return area.size() >= 4 && area[1] == top;
    };
    // The manager is running once it has published its work area. On a loaded machine (the
    // sanitizer build, tests in parallel) an openbox was once seen not to publish it for minutes,
    // so each start gets 20 s, and a fresh one takes over, up to kManagerStarts starts.
    manager.setProcessEnvironment(Environment({}));
    for (int start = 0; start < kManagerStarts && !published(0); ++start) {
        if (manager.state() != QProcess::NotRunning) {
            manager.kill();
            manager.waitForFinished();
        }
        manager.start("openbox", {"--sm-disable", "--replace"});
        WaitUntil([&] { return published(0); }, 20000);
    }
    if (panel > 0) {
        // A window that reserves the top of the screen, as a desktop's panel does.
        panelClient.setProcessEnvironment(Environment({}));
        panelClient.start("xmessage",
                          {"-name", "panel", "-geometry",
                           QString("%1x%2+0+0").arg(screen.width()).arg(panel), "panel"});
        const QString strut = QString("0,0,%1,0,0,0,0,0,0,%2,0,0").arg(panel).arg(screen.width());
        WaitUntil(
            [&] {
                Tool("xprop", {"-name", "panel", "-f", "_NET_WM_STRUT_PARTIAL", "32c", "-set",
                               "_NET_WM_STRUT_PARTIAL", strut});
                return published(panel);
            },
            kWindowWait);
    }
    if (!published(panel))
        return {};
    return QRect(area[0], area[1], area[2], area[3]);
}

QString PlacementTest::NoWorkArea(QProcess& manager) const {
    if (display.isEmpty())
        return noDisplay;
    return QString("no work area published on %1: openbox %2: %3")
        .arg(display)
        .arg(manager.state() == QProcess::Running ? "runs" : "has ended")
        .arg(QString::fromLocal8Bit(manager.readAllStandardError()));
}

bool PlacementTest::WindowGeometry(QRect& frame, QSize& client) const {
    const QString info = Tool("xwininfo", {"-name", "Le Velmarin des Lettres"});
    const QList<int> origin = Numbers(info, "Absolute upper-left X: +(-?[0-9]+)") +
                              Numbers(info, "Absolute upper-left Y: +(-?[0-9]+)");
    const QList<int> size =
        Numbers(info, "\\n +Width: ([0-9]+)") + Numbers(info, "\\n +Height: ([0-9]+)");
    const QList<int> extents =
        Numbers(Tool("xprop", {"-name", "Le Velmarin des Lettres", "_NET_FRAME_EXTENTS"}),
                "= ([0-9, ]+)"); // left, right, top, bottom
    if (origin.size() != 2 || size.size() != 2 || extents.size() != 4)
        return false;
    client = QSize(size[0], size[1]);
    frame = QRect(origin[0] - extents[0], origin[1] - extents[2], size[0] + extents[0] + extents[1],
                  size[1] + extents[2] + extents[3]);
    return true;
}

// Screens too small for the framed window, by their size, a panel or the scale: the window takes
// the work area's height (its width grows by a scroll bar) and lies wholly inside the area. A
// screen with a panel that leaves room enough changes nothing.
void PlacementTest::smallScreens_data() {
    QTest::addColumn<QSize>("screen");
    QTest::addColumn<int>("panel"); // pixels reserved at the top
    QTest::addColumn<double>("scale");
    QTest::addColumn<bool>("fits");

    QTest::newRow("1024 x 600") << QSize(1024, 600) << 0 << 1.0 << false;
    QTest::newRow("1024 x 600, 40 px panel") << QSize(1024, 600) << 40 << 1.0 << false;
    QTest::newRow("1366 x 768 at scale 1.5") << QSize(1366, 768) << 0 << 1.5 << false;
    QTest::newRow("1920 x 1080 at scale 2") << QSize(1920, 1080) << 0 << 2.0 << false;
    QTest::newRow("1920 x 1080, 40 px panel: unchanged") << QSize(1920, 1080) << 40 << 1.0 << true;
}

void PlacementTest::smallScreens() {
    QFETCH(QSize, screen);
    QFETCH(int, panel);
    QFETCH(double, scale);
    QFETCH(bool, fits);

    QProcess server;
    QProcess manager;
    QProcess panelClient;
    const QRect available = StartDesktop(screen, panel, server, manager, panelClient);
    QVERIFY2(available.isValid(), qPrintable(NoWorkArea(manager)));

    QProcess program;
    program.setProcessEnvironment(
        Environment({"QT_QPA_PLATFORM=xcb", "QT_SCALE_FACTOR=" + QString::number(scale)}));
    program.start(QStringLiteral(VELMARIN_PATH), {});
    QVERIFY(program.waitForStarted());

    const QSize layout = QSize(393, 603) * scale;
    QRect frame;
    QSize client;
    // A scaled window's height is rounded from the logical height the area leaves it.
    const int tolerance = qCeil(scale) - 1;
    // Placed once the frame is inside the work area, where the window is left to the end.
    const auto placed = [&] {
        return WindowGeometry(frame, client) && available.contains(frame) &&
               (fits ? frame.topLeft() == QPoint(217, 170 + std::max(0, panel - 170))
                     : available.height() - frame.height() <= tolerance);
    };
    const auto where = [&] {
        return QString("frame at (%1, %2), %3 x %4, inside %5 x %6, in a work area of %7 x %8 at "
                       "(%9, %10)")
            .arg(frame.x())
            .arg(frame.y())
            .arg(frame.width())
            .arg(frame.height())
            .arg(client.width())
            .arg(client.height())
            .arg(available.width())
            .arg(available.height())
            .arg(available.x())
            .arg(available.y());
    };
    QVERIFY2(WaitUntil(placed, kWindowWait),
             qPrintable("the window was not placed within 2 minutes: " + where()));
    if (fits) {
        QCOMPARE(client, layout);
    } else {
        // A scroll bar beside the controls, never one below them.
        QVERIFY2(client.width() > layout.width() && client.width() < layout.width() + 30 * scale,
                 qPrintable(where()));
        QVERIFY2(client.height() < layout.height(), qPrintable(where()));
    }

    for (QProcess* process : {&program, &panelClient, &manager, &server}) {
        process->terminate();
        process->waitForFinished();
    }
}

QTEST_GUILESS_MAIN(PlacementTest)
#include "PlacementTest.moc"
