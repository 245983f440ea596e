// SPDX-License-Identifier: GPL-3.0-or-later
// The modal-dialog watch: a timer that keeps running inside a dialog's own event loop.
#include "ModalGuard.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QPushButton>
#include <utility>

ModalGuard::ModalGuard() {
    connect(&timer, &QTimer::timeout, this, &ModalGuard::Poll);
    timer.start(20);
}

QList<ModalGuard::TDialog> ModalGuard::TakeExpected() {
    expecting = false;
    return std::exchange(expected, {});
}

QStringList ModalGuard::TakeUnexpected() {
    expecting = false;
    expected.clear();
    return std::exchange(unexpected, {});
}

void ModalGuard::Poll() {
    QWidget* modal = QApplication::activeModalWidget();
    if (modal == nullptr)
        return;

    TDialog dialog;
    dialog.title = modal->windowTitle();
    auto* box = qobject_cast<QMessageBox*>(modal);
    if (box != nullptr) {
        dialog.text = box->text();
        dialog.icon = box->icon();
    }
    if (expecting)
        expected.append(dialog);
    else
        unexpected.append(QStringLiteral("\"%1\": %2").arg(dialog.title, dialog.text));

    // Close it as a user would: the box's own button, else the dialog's Escape.
    if (box != nullptr && box->defaultButton() != nullptr)
        box->defaultButton()->click();
    else if (box != nullptr && !box->buttons().isEmpty())
        box->buttons().first()->click();
    else if (auto* other = qobject_cast<QDialog*>(modal))
        other->reject();
    else
        modal->close();
}
