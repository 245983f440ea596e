// The application object: the window icon and the error box for exceptions.
#include "ui/VelmarinApplication.h"

#include <QFileInfo>
#include <QIcon>
#include <QMessageBox>

VelmarinApplication::VelmarinApplication(int& argc, char** argv)
    : QApplication(argc, argv) {
    // The window takes the application's icon: the 256-colour picture at its own size, the large
    // one for task switchers and docks that want more.
    QIcon icon;
    icon.addFile(QStringLiteral(":/icons/velmarin-48.png"), QSize(48, 48));
    icon.addFile(QStringLiteral(":/icons/velmarin-256.png"), QSize(256, 256));
    setWindowIcon(icon);
    // Lets Wayland compositors match the window with its installed desktop entry and icon.
    setDesktopFileName(QStringLiteral("fr.velmarin.Velmarin"));
}

bool VelmarinApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& error) {
        ShowException(error);
        return false;
    }
}

QString VelmarinApplication::ErrorTitle(const QString& programPath) {
    const QString fileName = QFileInfo(programPath).fileName();
    const QString stem = fileName.left(fileName.indexOf(QLatin1Char('.')));
    return stem.left(1).toUpper() + stem.mid(1).toLower();
}

void VelmarinApplication::ShowException(const std::exception& error) {
    QMessageBox::critical(activeWindow(), ErrorTitle(applicationFilePath()),
                          QString::fromLocal8Bit(error.what()));
}
