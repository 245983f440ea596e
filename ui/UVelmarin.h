// SPDX-License-Identifier: GPL-3.0-or-later
// The main window, Form1: two name boxes, the Calculer button and the five result fields of a
// reading.
//
// The controls, their places, captions, fonts, tab order and properties are the stored layout in
// UVelmarin.ui; this class adds what a Designer form cannot hold (the window's frame and position,
// fonts pinned in pixels, the start-up focus) and the click handler, which reads the two names,
// asks the core (core/UUtil.h) for the reading's result sheet and writes its five results.
#pragma once

#include <QWidget>
#include <memory>

namespace Ui {
class Form1;
}

class TForm1 : public QWidget {
    Q_OBJECT

public:
    explicit TForm1(QWidget* parent = nullptr);
    ~TForm1() override;

    // Runs one calculation from the names the boxes hold now and overwrites all five results.
    // Connected to btChercher's clicked signal; public so that a benchmark can time it alone.
    void btChercherClick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    std::unique_ptr<Ui::Form1> ui;
};
