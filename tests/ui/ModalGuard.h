// SPDX-License-Identifier: GPL-3.0-or-later
// The window tests' one fixture: a watch for modal dialogs, so that a box nobody expected fails the
// test that opened it instead of hanging the whole run.
#pragma once

#include <QList>
#include <QMessageBox>
#include <QObject>
#include <QStringList>
#include <QTimer>

class ModalGuard : public QObject {
    Q_OBJECT

public:
    // What an expected dialog showed when the guard closed it.
    struct TDialog {
        QString title;
        QString text;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
    };

    ModalGuard();

    // The dialogs that open from now on are the test's to read (TakeExpected) and not faults.
    void ExpectDialogs() { expecting = true; }
    QList<TDialog> TakeExpected();
    // Descriptions of the dialogs that opened unasked since the last call; resets the guard.
    QStringList TakeUnexpected();

private:
    void Poll();

    QTimer timer;
    bool expecting = false;
    QList<TDialog> expected;
    QStringList unexpected;
};
