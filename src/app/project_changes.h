#pragma once

#include <cstddef>

#include "core/project_state.h"

// A fingerprint of what the user would lose by closing the project without
// saving it: every station's data, weights, set-up and model, the lines,
// boreholes, drawings and the settings the project file keeps. What the
// program derives again by itself (calculated curves, misfits, apparent
// resistivities) and what only follows browsing (current line, kept view
// texts, window style) is left out, so stepping through the stations does
// not count as a change. The stations of the current line are taken from
// its working copies, as saving would store them.
std::size_t ProjectContentFingerprint(const po& P);
