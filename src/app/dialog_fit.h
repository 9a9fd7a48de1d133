#pragma once
// Dialogs on small screens. Many of the program's dialogs were laid out for a
// large monitor; on a laptop or a projector (800 x 550 is the smallest the
// program supports) their lower or right part, often with the button that
// finishes them, would lie outside the screen. One rule covers them all: a
// dialog larger than the screen it opens on gets its contents in a scroll
// area, keeps its row of buttons at the bottom in view, and is sized and
// placed inside the screen's available area.

#include <QRect>

class QMainWindow;
class QWidget;

// Fits Window into Available (global coordinates): when its frame would not
// fit, its contents move into a scroll area (once; the last row of the layout
// stays outside when it holds the dialog's buttons) and the window is made
// small enough; in every case it is moved inside. True when the contents were
// put into a scroll area.
bool FitWindowIntoArea(QWidget* Window, const QRect& Available);

// An application-wide filter that fits every dialog into the available area
// of the screen it opens on, as it is shown. Installed once; later calls do
// nothing.
void InstallDialogFitting();

// The area the filter fits dialogs into in place of the screen's (tests
// stand in a small screen this way); an empty rectangle restores the screen's.
void SetDialogFitArea(const QRect& Area);

// The area windows are fitted into: the stand-in set above, else the
// available area of the screen Window opens on (of the primary screen when
// it has none yet).
QRect WindowFitArea(const QWidget* Window);

// Fits a tool window of the main window Frame (a window with menus of its
// own) into the fit area below Frame's menu bar, so that it never covers
// the menu bar; the first time it is centred there, later it stays where
// the user put it as far as it fits.
void FitBelowMenuBar(QWidget* Window, const QMainWindow* Frame);
