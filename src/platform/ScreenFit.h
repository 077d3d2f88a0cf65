#pragma once
#include <QMargins>
#include <QRect>

class QWidget;

// Every top-level window opens within the available area of its screen (the desktop less its
// panels and docks), at any scale factor: a window lying partly outside is moved in, a window
// that may shrink shrinks, and a window whose content cannot shrink (a dialog's fixed form)
// keeps its content at full size inside a scroll area. One application-wide filter does it for
// every window when it is shown, so that no window needs code of its own for it.

// Fits every window the application shows from now on; called once at start-up.
void InstallScreenFit();
// Windows shown from now on keep the places and sizes their code gives them (for tests).
void RemoveScreenFit();

// Fits one top-level window now (the filter calls it whenever a window is shown, and once more
// after the window has settled).
void FitToScreen(QWidget* window);

// Where a window goes: `geometry` is its client area, `frame` what the window manager adds
// around it. The result keeps the client's size where it fits and shrinks it where it does not,
// then moves it so that client and frame lie inside `available` (the top-left corner wins when
// even the smallest window is larger).
QRect FittedGeometry(const QRect& geometry, const QMargins& frame, const QRect& available);

// True once the window's content was put into a scroll area to fit its screen.
bool ScrollsInside(const QWidget* window);
