// SPDX-License-Identifier: GPL-3.0-or-later
// The application object: the window icon and the error box for exceptions.
#include "ui/VelmarinApplication.h"

#include "ui/icons/velmarin-48.h"

#include <QFileInfo>
#include <QIcon>
#include <QMessageBox>
#include <QPixmap>
#include <iterator>

VelmarinApplication::VelmarinApplication(int& argc, char** argv)
    : QApplication(argc, argv) {
    // The window takes the application's icon, the 48 x 48 picture in 256 colours. Larger
    // renditions are installed for desktops to find through the desktop entry; building them in
    // would only make every start decode a picture the window never shows.
    setWindowIcon(QIcon(QPixmap::fromImage(IconImage())));
    // Lets Wayland compositors match the window with its installed desktop entry and icon.
    setDesktopFileName(QStringLiteral("fr.velmarin.Velmarin"));
}

QImage VelmarinApplication::IconImage() {
    // Built from the arrays rather than read from a PNG: an image reader first looks through every
    // image format plugin before it decodes, at every start (bench/RESULTS.md has the figures).
    QImage image(kIconPixels, kIconSize, kIconSize, kIconSize, QImage::Format_Indexed8);
    image.setColorTable(QList<QRgb>(std::begin(kIconColours), std::end(kIconColours)));
    return image;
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
