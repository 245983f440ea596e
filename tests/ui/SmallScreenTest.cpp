// SPDX-License-Identifier: GPL-3.0-or-later
// The window on a screen too small to hold it (Qt's offscreen platform, given one screen of the
// size each case needs): it takes the height the screen leaves it and its controls scroll, every
// one of them reachable with Tab, in the same order and at the same places on the page.
#include "ui/UVelmarin.h"
#include "ui/VelmarinApplication.h"

#include <QFile>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QtTest>

class SmallScreenTest : public QObject {
    Q_OBJECT

private slots:
    void everyFieldIsReachable();
    void scrolledClientSize_data();
    void scrolledClientSize();
};

void SmallScreenTest::everyFieldIsReachable() {
    TForm1 form;
    form.show();
    // A bound for a loaded machine, never reached when all goes well.
    QVERIFY2(QTest::qWaitForWindowExposed(&form, 120000),
             "the window was not exposed within 2 minutes");
    const QRect available = form.screen()->availableGeometry();
    QCOMPARE(available.height(), 500);
    QVERIFY(available.contains(form.frameGeometry()));
    QCOMPARE(form.frameGeometry().height(), available.height()); // as high as it may be

    auto* const scroller = form.findChild<QScrollArea*>(QStringLiteral("scroller"));
    QVERIFY(scroller != nullptr);
    const QWidget* const page = scroller->widget();
    QCOMPARE(page->size(), QSize(393, 603));
    QCOMPARE(scroller->geometry(), form.rect());
    QCOMPARE(scroller->verticalScrollBar()->maximum(), 603 - form.height());
    QCOMPARE(scroller->horizontalScrollBar()->maximum(), 0);
    // The controls keep their places on the page.
    QCOMPARE(page->findChild<QLineEdit*>(QStringLiteral("edtEssence"))->geometry(),
             QRect(16, 560, 353, 21));

    // Tab from the first name to the essence and back: each control in turn takes the focus, in
    // the window's order, and is scrolled into sight.
    const QStringList order = {"edtPrenom", "edtNom",      "btChercher", "redtDieu",
                               "redtGuide", "edtVelmarin", "redtVoix",   "edtEssence"};
    QCOMPARE(QApplication::focusWidget()->objectName(), order.front());
    const auto inSight = [&](const QWidget* control) {
        const QRect shown(control->mapTo(&form, QPoint()), control->size());
        return form.rect().contains(shown);
    };
    for (qsizetype i = 1; i < order.size(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget* const focused = QApplication::focusWidget();
        QCOMPARE(focused->objectName(), order[i]);
        QVERIFY2(inSight(focused), qPrintable(order[i]));
    }
    for (qsizetype i = order.size() - 2; i >= 0; --i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
        QCOMPARE(QApplication::focusWidget()->objectName(), order[i]);
        QVERIFY2(inSight(QApplication::focusWidget()), qPrintable(order[i]));
    }
}

void SmallScreenTest::scrolledClientSize_data() {
    QTest::addColumn<QSize>("room");
    QTest::addColumn<QSize>("client");
    QTest::newRow("room enough: no bars") << QSize(393, 603) << QSize(393, 603);
    QTest::newRow("too low: a bar beside") << QSize(1000, 500) << QSize(409, 500);
    QTest::newRow("too narrow: a bar below") << QSize(300, 800) << QSize(300, 619);
    QTest::newRow("a bar below leaves too little height: both")
        << QSize(300, 610) << QSize(300, 610);
    QTest::newRow("a bar beside leaves too little width: both")
        << QSize(400, 500) << QSize(400, 500);
}

void SmallScreenTest::scrolledClientSize() {
    QFETCH(QSize, room);
    QFETCH(QSize, client);
    QCOMPARE(TForm1::ScrolledClientSize(QSize(393, 603), room, 16), client);
}

int main(int argc, char* argv[]) {
    // One screen 1024 x 500, lower than the window.
    QTemporaryDir dir;
    const QString config = dir.filePath(QStringLiteral("screens.json"));
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly))
        qFatal("cannot write %s", qPrintable(config));
    file.write(R"({"screens": [{"name": "small", "x": 0, "y": 0, "width": 1024, "height": 500,
                   "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})");
    file.close();
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + config.toLocal8Bit());
    VelmarinApplication app(argc, argv);
    SmallScreenTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "SmallScreenTest.moc"
