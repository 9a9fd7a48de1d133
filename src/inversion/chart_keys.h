#pragma once

#include "core/project_state.h"

// One set of keyboard commands for every chart window: Esc stops a long
// computation, Space inverts the current station, Left/Right step through the
// stations, C/D/M/P/S copy, delete, merge, paste and split layers, K or the
// keypad plus toggles SuspendRecalc. Key is a virtual-key code.
void HandleChartKey(int Key, po& P = Project);
