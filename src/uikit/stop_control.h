#pragma once

class QObject;
class QWidget;

// While a computation runs on the window thread its messages still run, but
// the mouse reaches only the menus and the controls marked here: the ones
// that stop it (the toolbar's Stop, a window's own button while it reads
// "Stop"). Every other button, box and tool button of every window is held
// back, so that nothing changes the settings or the project the computation
// reads.
// A marked action marks every tool button that shows it.
void MarkStopControl(QObject* Control, bool Stops = true);
bool IsStopControl(const QObject* Object);
