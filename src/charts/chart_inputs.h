#pragma once
// What the station inversion and the layer split read of the windows: the
// depth axis of the active station chart, which of its curve points are
// shown, and which series of the "MT plot" are shown. The commands take this
// picture of the windows just before they run, so that "Invert visible data
// only" and the split follow what the user sees.

#include "core/project_state.h"

// Fills WindowInputs from the active station chart of P (and the MT plot).
// Without an active chart the point visibility is emptied and the depth axis
// falls back to 1 .. 1000.
void CaptureWindowInputs(po& P);
