// SPDX-License-Identifier: GPL-3.0-or-later
// The window program's --help and --version, and the watch over opening the display.
#include "ui/StartUp.h"

#include "core/CommandLine.h"

#include <QByteArray>
#include <QGuiApplication>
#include <QList>
#include <QString>
#include <QWidget>
#include <QWindow>
#include <QtGlobal>
#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#ifndef VELMARIN_VERSION
#define VELMARIN_VERSION "0"
#endif

namespace VelmarinStart {

namespace {

constexpr const char* kHelpText =
    R"(Utilisation : velmarin [--help | --version]

Ouvre la fenêtre du Velmarin des Lettres. Tapez un prénom et un nom, puis
appuyez sur « Calculer » : la fenêtre montre le Dieu Intérieur, le Guide
Intérieur, la Voix Intérieure, le Velmarin et l'Essence du Velmarin.

  -h, --help       affiche cette aide et termine
  -v, --version    affiche la version et termine

Tout autre argument est ignoré. La même lecture dans un terminal :
velmarin-cli (voir « man velmarin-cli » ; la fenêtre : « man velmarin »).
)";

constexpr const char* kVersionText = "velmarin " VELMARIN_VERSION "\n";

// Qt reads its own options with one or two leading dashes ("-platform" or "--platform").
bool IsQtOption(const char* argument, const char* name) {
    if (std::strncmp(argument, "--", 2) == 0)
        ++argument;
    return std::strcmp(argument, name) == 0;
}

// Qt's own options, which Qt reads with one dash or two, and those of them that take a value (in
// the next argument, or after "="). They are Qt's and not the window's: "-reverse" holds a "v"
// and "-stylesheet" an "h", and the value of "-qwindowtitle" may be anything.
constexpr std::string_view kQtOptionsWithValue[] = {
    "platform",    "platformpluginpath", "platformtheme", "plugin", "qwindowgeometry",
    "qwindowicon", "qwindowtitle",       "session",       "style",  "stylesheet",
    "display",     "geometry",           "title",         "name",   "icon",
    "visual"};
constexpr std::string_view kQtFlags[] = {"reverse", "widgetcount", "nograb",       "dograb",
                                         "sync",    "testability", "qmljsdebugger"};

// How many of the arguments, from the first on, are one of Qt's options with its value.
int QtArguments(std::span<const char* const> arguments) {
    std::string_view option(arguments.front());
    option.remove_prefix(option.starts_with("--") ? 2 : 1);
    const std::size_t equals = option.find('=');
    const std::string_view name = option.substr(0, equals);
    const auto listed = [name](const auto& names) {
        return std::find(std::begin(names), std::end(names), name) != std::end(names);
    };
    if (listed(kQtFlags))
        return 1;
    if (!listed(kQtOptionsWithValue))
        return 0;
    return equals != std::string_view::npos || arguments.size() < 2 ? 1 : 2;
}

// The value of Qt's option `name` in the arguments, else the environment variable's, else empty.
QByteArray Requested(const std::vector<const char*>& arguments, const char* option,
                     const char* variable) {
    for (std::size_t i = 1; i + 1 < arguments.size(); ++i) {
        if (IsQtOption(arguments[i], option))
            return arguments[i + 1];
    }
    return qgetenv(variable);
}

std::string Quoted(const QString& text) {
    return "« " + text.toStdString() + " »";
}

// Why the window cannot reach a display. Once Qt has started a platform, that platform is what
// failed, whatever was asked for: it found no screen, or it cannot hold this window. Before, the
// request tells: a platform asked for by name that did not start, or for the X11 platform, the
// display it was to reach.
std::string NoDisplayReason(const std::vector<const char*>& arguments) {
    const QString started = QGuiApplication::platformName();
    if (!started.isEmpty()) {
        if (QGuiApplication::screens().isEmpty())
            return "le module d'affichage " + Quoted(started) + " ne trouve aucun écran";
        return "le module d'affichage " + Quoted(started) + " ne peut pas montrer la fenêtre";
    }
    const QByteArray platform = Requested(arguments, "-platform", "QT_QPA_PLATFORM");
    const QByteArray display = Requested(arguments, "-display", "DISPLAY");
    // Qt's X11 platform is xcb, the default here; "xcb:..." passes options to it.
    if (!platform.isEmpty() && platform != "xcb" && !platform.startsWith("xcb:"))
        return "le module d'affichage " + Quoted(QString::fromLocal8Bit(platform)) +
               " n'a pas pu démarrer";
    if (display.isEmpty())
        return "la variable DISPLAY n'est pas définie (le programme se lance depuis une session "
               "graphique)";
    return "impossible de se connecter à l'écran " + Quoted(QString::fromLocal8Bit(display));
}

[[noreturn]] void EndWithoutDisplay(const std::vector<const char*>& arguments) {
    const std::string reason = NoDisplayReason(arguments);
    std::fprintf(stderr, "aucun écran disponible : %s\n", reason.c_str());
    std::fflush(stderr);
    // Nothing of a half-started application is worth tearing down, and Qt's own clean-up of a
    // platform that failed half-way is where crashes would come from.
    std::_Exit(1);
}

struct THeldMessage {
    QtMsgType type;
    QByteArray category;
    QString text;
};

// The watch's state: a message handler is a plain function, so it lives here.
struct TWatchState {
    // The argument pointers as main() received them. Qt takes its options out of argv by moving
    // the later pointers down and shortening the count, so the array itself cannot be read again
    // with the old count; the strings the pointers lead to stay as they are.
    std::vector<const char*> arguments;
    QList<THeldMessage> held;
    QtMessageHandler previous = nullptr;
};

TWatchState& State() {
    static TWatchState state;
    return state;
}

void HoldMessage(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    TWatchState& state = State();
    // Qt aborts once the handler returns from a fatal message; the held English details go with
    // the program.
    if (type == QtFatalMsg)
        EndWithoutDisplay(state.arguments);
    state.held.append({type, QByteArray(context.category ? context.category : ""), text});
}

} // namespace

std::optional<int> AnswerInformationRequest(int argc, char* const argv[]) {
    enum { kHelp, kVersion };
    static constexpr UUtil::TOptionSpec kOptions[] = {{kHelp, "help", 'h'},
                                                      {kVersion, "version", 'v'}};
    const UUtil::TCommandLine line =
        UUtil::ReadCommandLine(argc, argv, kOptions, [argc, argv](int i) {
            return QtArguments(std::span<const char* const>(argv + i, argv + argc));
        });
    const UUtil::TOptionUse* const request = line.First({kHelp, kVersion});
    if (request == nullptr)
        return std::nullopt;
    const char* const text = request->id == kHelp ? kHelpText : kVersionText;
    if (std::fputs(text, stdout) < 0 || std::fflush(stdout) != 0) {
        // 1 says that no display could be opened; a failed answer is told apart from it, with
        // the code the companion gives to a closed output.
        std::fputs("velmarin : impossible d'écrire sur la sortie standard\n", stderr);
        return 2;
    }
    return 0;
}

TDisplayWatch::TDisplayWatch(int argc, char* const argv[]) {
    TWatchState& state = State();
    state.arguments.assign(argv, argv + argc);
    state.held.clear();
    state.previous = qInstallMessageHandler(HoldMessage);
}

TDisplayWatch::~TDisplayWatch() {
    if (watching) {
        qInstallMessageHandler(State().previous);
        State().held.clear();
    }
}

void TDisplayWatch::Release(const QWidget& window) {
    if (!watching)
        return;
    TWatchState& state = State();
    // A platform without a screen, or one that cannot create this kind of window, goes on running
    // with nothing to show (some only warn): that is no display either.
    const QWindow* const handle = window.windowHandle();
    if (QGuiApplication::screens().isEmpty() || handle == nullptr || handle->handle() == nullptr)
        EndWithoutDisplay(state.arguments);
    watching = false;
    qInstallMessageHandler(state.previous);
    // The window is on screen after all: whatever Qt said on the way is passed on as it would have
    // been.
    for (const THeldMessage& message : std::as_const(state.held)) {
        const QMessageLogContext context(nullptr, 0, nullptr, message.category.constData());
        qt_message_output(message.type, context, message.text);
    }
    state.held.clear();
}

} // namespace VelmarinStart
