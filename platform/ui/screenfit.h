#pragma once

#include <QSize>

class QWidget;

// Gives a window the size it was designed for, but never more than the
// screen it opens on holds (a laptop's 1366×768 is common in the office):
// a smaller window keeps its buttons on the screen and lets its grid scroll.
// The window can be maximised. Checked again each time it is shown.
void fitToScreen(QWidget *window, const QSize &designed);

// The largest outer size of a window on a screen's free area, leaving room
// for the frame and title bar that the window manager adds.
QSize roomOnScreen(const QWidget *window);
