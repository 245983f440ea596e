// SPDX-License-Identifier: GPL-3.0-or-later
// Runs the built window program with a cleaned environment: --help and --version need no
// display, a display that cannot be opened gives one French line and exit code 1, and a display
// that can shows the window.
#include "VirtualDisplay.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>
#include <unistd.h>

// How long the program may take to answer and end: far more than it needs on a loaded machine.
constexpr int kProgramWait = 120000;

class StartTest : public QObject {
    Q_OBJECT

private slots:
    void endsBeforeTheWindow_data();
    void endsBeforeTheWindow();
    void answersIntoAClosedOutput_data();
    void answersIntoAClosedOutput();
    void opensItsWindowWhateverTheArguments();
    void readsItsOptionsAsTheCompanionDoes_data();
    void readsItsOptionsAsTheCompanionDoes();

private:
    static QProcessEnvironment Environment(const QStringList& variables);
};

// Only a search path and what the row sets: no DISPLAY, WAYLAND_DISPLAY or QT_QPA_PLATFORM from
// the machine that runs the test.
QProcessEnvironment StartTest::Environment(const QStringList& variables) {
    QProcessEnvironment environment;
    environment.insert(QStringLiteral("PATH"), QStringLiteral("/usr/bin:/bin"));
    for (const QString& variable : variables)
        environment.insert(variable.section('=', 0, 0), variable.section('=', 1));
    return environment;
}

void StartTest::endsBeforeTheWindow_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QStringList>("environment");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("out"); // a pattern for the whole of standard output
    QTest::addColumn<QString>("err"); // and for standard error

    const QString help = QStringLiteral("Utilisation : velmarin \\[--help \\| --version\\]\n"
                                        "\n"
                                        "Ouvre la fenêtre du Velmarin des Lettres\\.[^\\0]*"
                                        "  -h, --help  [^\\0]*\n");
    const QString version = QStringLiteral("velmarin " VELMARIN_VERSION "\n");
    QTest::newRow("--help") << QStringList{"--help"} << QStringList{} << 0 << help << "";
    QTest::newRow("-h") << QStringList{"-h"} << QStringList{} << 0 << help << "";
    QTest::newRow("--version") << QStringList{"--version"} << QStringList{} << 0 << version << "";
    QTest::newRow("-v") << QStringList{"-v"} << QStringList{} << 0 << version << "";
    QTest::newRow("unknown arguments before --help")
        << QStringList{"--gros", "Jean", "--help"} << QStringList{} << 0 << help << "";
    QTest::newRow("the first request wins")
        << QStringList{"--version", "--help"} << QStringList{} << 0 << version << "";
    QTest::newRow("--help even where a display is broken")
        << QStringList{"--help"} << QStringList{"DISPLAY=:97", "QT_QPA_PLATFORM=xcb"} << 0 << help
        << "";

    QTest::newRow("no DISPLAY")
        << QStringList{} << QStringList{} << 1 << ""
        << "aucun écran disponible : la variable DISPLAY n'est pas définie [^\n]*\n";
    QTest::newRow("no DISPLAY, unknown argument ignored")
        << QStringList{"--gros"} << QStringList{} << 1 << ""
        << "aucun écran disponible : la variable DISPLAY n'est pas définie [^\n]*\n";
    QTest::newRow("X11 asked for by name, no DISPLAY")
        << QStringList{} << QStringList{"QT_QPA_PLATFORM=xcb"} << 1 << ""
        << "aucun écran disponible : la variable DISPLAY n'est pas définie [^\n]*\n";
    QTest::newRow("a display nobody serves")
        << QStringList{} << QStringList{"DISPLAY=:97"} << 1 << ""
        << "aucun écran disponible : impossible de se connecter à l'écran « :97 »\n";
    QTest::newRow("Qt's -display option")
        << QStringList{"-display", ":96"} << QStringList{"DISPLAY=:97"} << 1 << ""
        << "aucun écran disponible : impossible de se connecter à l'écran « :96 »\n";
    QTest::newRow("a platform that does not exist")
        << QStringList{} << QStringList{"QT_QPA_PLATFORM=nulle-part"} << 1 << ""
        << "aucun écran disponible : le module d'affichage « nulle-part » n'a pas pu démarrer\n";
    QTest::newRow("Wayland without a compositor")
        << QStringList{} << QStringList{"QT_QPA_PLATFORM=wayland", "XDG_RUNTIME_DIR=/nonexistent"}
        << 1 << ""
        << "aucun écran disponible : le module d'affichage « wayland » [^\n]*\n";
    // Qt takes -platform and its value out of the arguments as the application object starts; the
    // reason must still come from them.
    QTest::newRow("-platform wayland, no compositor")
        << QStringList{"-platform", "wayland"} << QStringList{"XDG_RUNTIME_DIR=/nonexistent"} << 1
        << ""
        << "aucun écran disponible : le module d'affichage « wayland » n'a pas pu démarrer\n";
    QTest::newRow("--platform xcb, no DISPLAY")
        << QStringList{"--platform", "xcb"} << QStringList{} << 1 << ""
        << "aucun écran disponible : la variable DISPLAY n'est pas définie [^\n]*\n";
    QTest::newRow("-platform beats the environment")
        << QStringList{"Jean", "-platform", "nulle-part", "Dupont"}
        << QStringList{"QT_QPA_PLATFORM=offscreen"} << 1 << ""
        << "aucun écran disponible : le module d'affichage « nulle-part » n'a pas pu démarrer\n";
    QTest::newRow("-platform xcb with Qt's -display")
        << QStringList{"-platform", "xcb", "-display", ":96"} << QStringList{} << 1 << ""
        << "aucun écran disponible : impossible de se connecter à l'écran « :96 »\n";
    QTest::newRow("-platform without its name")
        << QStringList{"-platform"} << QStringList{} << 1 << ""
        << "aucun écran disponible : la variable DISPLAY n'est pas définie [^\n]*\n";
    QTest::newRow("a list of platforms, none starting")
        << QStringList{} << QStringList{"QT_QPA_PLATFORM=wayland;xcb"} << 1 << ""
        << "aucun écran disponible : le module d'affichage « wayland;xcb » n'a pas pu démarrer\n";
    // These platforms start, find no screen, and Qt would abort when the window is created.
    QTest::newRow("linuxfb without a framebuffer")
        << QStringList{} << QStringList{"QT_QPA_PLATFORM=linuxfb:fb=/dev/nonexistent"} << 1 << ""
        << "aucun écran disponible : le module d'affichage « linuxfb » ne trouve aucun écran\n";
    QTest::newRow("-platform linuxfb without a framebuffer")
        << QStringList{"-platform", "linuxfb:fb=/dev/nonexistent"} << QStringList{} << 1 << ""
        << "aucun écran disponible : le module d'affichage « linuxfb » ne trouve aucun écran\n";
}

void StartTest::endsBeforeTheWindow() {
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, environment);
    QFETCH(int, exitCode);
    QFETCH(QString, out);
    QFETCH(QString, err);

    QProcess process;
    process.setProcessEnvironment(Environment(environment));
    process.start(QStringLiteral(VELMARIN_PATH), arguments);
    QVERIFY2(process.waitForFinished(kProgramWait), "velmarin did not end within 2 minutes");
    const QString stdOut = QString::fromUtf8(process.readAllStandardOutput());
    const QString stdErr = QString::fromUtf8(process.readAllStandardError());
    QCOMPARE(process.exitStatus(), QProcess::NormalExit); // no abort
    QCOMPARE(process.exitCode(), exitCode);
    const auto whole = [](const QString& pattern) {
        return QRegularExpression(QRegularExpression::anchoredPattern(pattern));
    };
    QVERIFY2(whole(out).match(stdOut).hasMatch(), qPrintable(stdOut));
    QVERIFY2(whole(err).match(stdErr).hasMatch(), qPrintable(stdErr));
}

// `velmarin --help >&-`: the answer cannot be written, which is neither success nor the missing
// display that exit code 1 stands for.
void StartTest::answersIntoAClosedOutput_data() {
    QTest::addColumn<QString>("argument");
    QTest::newRow("--help") << "--help";
    QTest::newRow("--version") << "--version";
}

void StartTest::answersIntoAClosedOutput() {
    QFETCH(QString, argument);
    QProcess process;
    process.setProcessEnvironment(Environment({}));
    process.setChildProcessModifier([] { ::close(STDOUT_FILENO); });
    process.start(QStringLiteral(VELMARIN_PATH), {argument});
    QVERIFY2(process.waitForFinished(kProgramWait), "velmarin did not end within 2 minutes");
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 2);
    QCOMPARE(QString::fromUtf8(process.readAllStandardError()),
             QString("velmarin : impossible d'écrire sur la sortie standard\n"));
}

// With a display the program opens its window and keeps it open, arguments it does not know
// change nothing, and it says nothing. The display is an X server of the test's own (Xvfb), so
// that the window can be seen from outside the program: xwininfo must find it mapped, under its
// title and at its size, while the program still runs. (The offscreen platform shows nothing to
// another process; the window tests drive it in their own.)
void StartTest::opensItsWindowWhateverTheArguments() {
    for (const char* program : {"Xvfb", "xwininfo"}) {
        if (QStandardPaths::findExecutable(program).isEmpty())
            QFAIL(qPrintable(QString("%1 is missing (run scripts/install-deps)").arg(program)));
    }
    QProcess server;
    QString why;
    const QString display = StartVirtualDisplay(server, QSize(1280, 1024), why);
    QVERIFY2(!display.isEmpty(), qPrintable(why));

    const QTemporaryDir runtime; // private, as Qt wants it
    QProcess process;
    process.setProcessEnvironment(
        Environment({"DISPLAY=" + display, "XDG_RUNTIME_DIR=" + runtime.path()}));
    process.start(QStringLiteral(VELMARIN_PATH), {"--gros", "Jean", "Dupont"});
    QVERIFY(process.waitForStarted());

    const auto window = [&] {
        QProcess tool;
        tool.setProcessEnvironment(Environment({"DISPLAY=" + display}));
        tool.start("xwininfo", {"-name", "Le Velmarin des Lettres"});
        tool.waitForFinished(kWindowWait);
        return QString::fromUtf8(tool.readAllStandardOutput());
    };
    QString info;
    WaitUntil(
        [&] {
            return (info = window()).contains("Map State: IsViewable") ||
                   process.state() != QProcess::Running;
        },
        kWindowWait);
    QVERIFY2(info.contains("Map State: IsViewable"),
             qPrintable(QString("no window mapped on %1 within 2 minutes (velmarin %2): ")
                            .arg(display)
                            .arg(process.state() == QProcess::Running ? "runs" : "has ended") +
                        info + QString::fromLocal8Bit(process.readAllStandardError())));
    QVERIFY2(QRegularExpression("\\n +Width: 393\\n +Height: 603\\n").match(info).hasMatch(),
             qPrintable(info));
    QCOMPARE(process.state(), QProcess::Running);

    // Terminated rather than killed, so that Xvfb removes its lock file and socket.
    for (QProcess* running : {&process, &server}) {
        running->terminate();
        running->waitForFinished();
    }
    QCOMPARE(process.readAllStandardError(), QByteArray());
    QCOMPARE(process.readAllStandardOutput(), QByteArray());
}

// Grouped and abbreviated options as velmarin-cli reads them; Qt's own options, and their values,
// are Qt's even where they hold an "h" or a "v". Without a display, an argument that asks for
// nothing the window answers ends in the missing display (exit code 1).
void StartTest::readsItsOptionsAsTheCompanionDoes_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("out"); // the start of standard output, empty for the window

    const QString help = QStringLiteral("Utilisation : velmarin ");
    const QString version = QStringLiteral("velmarin " VELMARIN_VERSION "\n");
    QTest::newRow("-hv") << QStringList{"-hv"} << help;
    QTest::newRow("-vh") << QStringList{"-vh"} << version;
    QTest::newRow("--vers") << QStringList{"--vers"} << version;
    QTest::newRow("--he") << QStringList{"--he"} << help;
    QTest::newRow("-reverse") << QStringList{"-reverse"} << "";
    QTest::newRow("-stylesheet x.qss") << QStringList{"-stylesheet", "x.qss"} << "";
    QTest::newRow("--qwindowtitle -v") << QStringList{"--qwindowtitle", "-v"} << "";
    QTest::newRow("-style=fusion -v") << QStringList{"-style=fusion", "-v"} << version;
    QTest::newRow("-- -h") << QStringList{"--", "-h"} << "";
}

void StartTest::readsItsOptionsAsTheCompanionDoes() {
    QFETCH(QStringList, arguments);
    QFETCH(QString, out);

    QProcess process;
    process.setProcessEnvironment(Environment({}));
    process.start(QStringLiteral(VELMARIN_PATH), arguments);
    QVERIFY2(process.waitForFinished(kProgramWait), "velmarin did not end within 2 minutes");
    const QString stdOut = QString::fromUtf8(process.readAllStandardOutput());
    QCOMPARE(process.exitCode(), out.isEmpty() ? 1 : 0);
    QVERIFY2(out.isEmpty() ? stdOut.isEmpty() : stdOut.startsWith(out), qPrintable(stdOut));
}

QTEST_GUILESS_MAIN(StartTest)
#include "StartTest.moc"
