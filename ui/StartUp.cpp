// SPDX-License-Identifier: GPL-3.0-or-later
// The window program's --help and --version, and the watch over opening the display.
#include "ui/StartUp.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QtGlobal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#ifndef VELMARIN_VERSION
#define VELMARIN_VERSION "0"
#endif

namespace VelmarinStart {

namespace {

constexpr const char* kHelp =
    R"(Utilisation : velmarin [--help | --version]

Ouvre la fenêtre du Velmarin des Lettres. Tapez un prénom et un nom, puis
appuyez sur « Calculer » : la fenêtre montre le Dieu Intérieur, le Guide
Intérieur, la Voix Intérieure, le Velmarin et l'Essence du Velmarin.

  -h, --help       affiche cette aide et termine
  -v, --version    affiche la version et termine

Tout autre argument est ignoré. La même lecture dans un terminal :
velmarin-cli (voir « man velmarin-cli » ; la fenêtre : « man velmarin »).
)";

constexpr const char* kVersion = "velmarin " VELMARIN_VERSION "\n";

// Qt reads its own options with one or two leading dashes ("-platform" or "--platform").
bool IsQtOption(const char* argument, const char* name) {
    if (std::strncmp(argument, "--", 2) == 0)
        ++argument;
    return std::strcmp(argument, name) == 0;
}

// The value of Qt's option `name` in argv, else the environment variable's, else empty.
QByteArray Requested(int argc, char* const argv[], const char* option, const char* variable) {
    for (int i = 1; i + 1 < argc; ++i) {
        if (IsQtOption(argv[i], option))
            return argv[i + 1];
    }
    return qgetenv(variable);
}

// Why no display could be opened, as far as the request tells: a platform asked for by name
// that did not start, or for the X11 platform, the display it was to reach.
std::string NoDisplayReason(int argc, char* const argv[]) {
    const QByteArray platform = Requested(argc, argv, "-platform", "QT_QPA_PLATFORM");
    const QByteArray display = Requested(argc, argv, "-display", "DISPLAY");
    std::string reason;
    // Qt's X11 platform is xcb, the default here; "xcb:..." passes options to it.
    if (!platform.isEmpty() && platform != "xcb" && !platform.startsWith("xcb:")) {
        reason = "le module d'affichage « " + platform.toStdString() + " » n'a pas pu démarrer";
    } else if (display.isEmpty()) {
        reason = "la variable DISPLAY n'est pas définie (le programme se lance depuis une "
                 "session graphique)";
    } else {
        reason = "impossible de se connecter à l'écran « " + display.toStdString() + " »";
    }
    return reason;
}

struct THeldMessage {
    QtMsgType type;
    QByteArray category;
    QString text;
};

// The watch's state: a message handler is a plain function, so it lives here.
struct TWatchState {
    // The arguments, for the reason given if the display fails; worked out only then.
    int argc = 0;
    char* const* argv = nullptr;
    QList<THeldMessage> held;
    QtMessageHandler previous = nullptr;
};

TWatchState& State() {
    static TWatchState state;
    return state;
}

void HoldMessage(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    TWatchState& state = State();
    if (type == QtFatalMsg) {
        // Qt aborts once the handler returns; the held English details go with it.
        const std::string reason = NoDisplayReason(state.argc, state.argv);
        std::fprintf(stderr, "aucun écran disponible : %s\n", reason.c_str());
        std::fflush(stderr);
        std::_Exit(1);
    }
    state.held.append({type, QByteArray(context.category ? context.category : ""), text});
}

} // namespace

std::optional<int> AnswerInformationRequest(int argc, char* const argv[]) {
    for (int i = 1; i < argc; ++i) {
        const char* text = nullptr;
        if (std::strcmp(argv[i], "-h") == 0 || std::strcmp(argv[i], "--help") == 0)
            text = kHelp;
        else if (std::strcmp(argv[i], "-v") == 0 || std::strcmp(argv[i], "--version") == 0)
            text = kVersion;
        if (text == nullptr)
            continue;
        if (std::fputs(text, stdout) < 0 || std::fflush(stdout) != 0) {
            std::fputs("velmarin : impossible d'écrire sur la sortie standard\n", stderr);
            return 1;
        }
        return 0;
    }
    return std::nullopt;
}

TDisplayWatch::TDisplayWatch(int argc, char* const argv[]) {
    TWatchState& state = State();
    state.argc = argc;
    state.argv = argv;
    state.held.clear();
    state.previous = qInstallMessageHandler(HoldMessage);
}

TDisplayWatch::~TDisplayWatch() {
    Release();
}

void TDisplayWatch::Release() {
    if (!watching)
        return;
    watching = false;
    TWatchState& state = State();
    qInstallMessageHandler(state.previous);
    // The display opened after all: whatever Qt said on the way is passed on as it would have been.
    for (const THeldMessage& message : std::as_const(state.held)) {
        const QMessageLogContext context(nullptr, 0, nullptr, message.category.constData());
        qt_message_output(message.type, context, message.text);
    }
    state.held.clear();
}

} // namespace VelmarinStart
