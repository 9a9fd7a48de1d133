#pragma once

// Binds the station view's engine operations (charts/view_state.h) to the
// inversion subsystem: layer values, model edit commands, table limit edits,
// the station and line inversion and the chart keys. Run once the main window
// exists; the view's own defaults only keep the charts usable without it.
void BindInversionEngine();

// A key of a chart window (a Qt key code) as the virtual-key code the chart
// key commands take; 0 for a key they do not use.
int ChartKeyCode(int QtKey);
