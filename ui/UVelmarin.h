// SPDX-License-Identifier: GPL-3.0-or-later
// The main window, Form1: two name boxes, the Calculer button and the five result fields of a
// reading.
//
// The controls, their places, captions, fonts, tab order and properties are the stored layout in
// UVelmarin.ui; this class adds what a Designer form cannot hold (the window's frame and position,
// fonts pinned in pixels, the start-up focus) and the click handler, which reads the two names,
// asks the core (core/UUtil.h) for the reading's result sheet and writes its five results.
#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QWidget>
#include <memory>

class QFocusFrame;
class QScrollArea;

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

    // Where a window whose frame (title bar and border included) has the given size goes so that
    // it is wholly inside the screen's available area: at `wanted` when it fits there, otherwise
    // moved the least along each axis, and when it is larger than the area, with its top-left
    // corner at the area's.
    static QPoint FittedPosition(QPoint wanted, QSize frameSize, const QRect& available);

    // The size of the inside of a window that shows a page of `content` size in no more than
    // `room`, with scroll bars `bar` pixels thick along the sides it needs them on.
    static QSize ScrolledClientSize(QSize content, QSize room, int bar);

protected:
    void showEvent(QShowEvent* event) override;
    void moveEvent(QMoveEvent* event) override;

private:
    // Moves the window to its fitted position on the screen that holds its nominal place. Where
    // the screen's available area cannot hold the whole framed window, the window first takes the
    // size the area leaves it, and its controls scroll inside it.
    void FitOnScreen();
    void ScrollContent(QSize room);
    // Says the reading once to screen readers, as a notification (the five fields only say that
    // their text changed, and none of them has the focus).
    void Announce();

    std::unique_ptr<Ui::Form1> ui;
    QScrollArea* scroller = nullptr;   // only on a screen too small for the window
    QWidget* announcer = nullptr;      // no size, no focus: only screen readers know it
    QFocusFrame* focusFrame = nullptr; // around a read-only pane that has the focus
    // The frame's size is known only once the window system has framed the shown window; until
    // then every move it makes is the window being placed, and the window is fitted again.
    bool placing = true;
};
