#pragma once

#include "core/ares_filter.h"
#include "core/project_state.h"

// The half-space tables behind the "true apparent resistivity" transform.
// One entry of AresFilter per distinct acquisition set-up among the
// project's stations; each station's AppResFilter = 1000 + its entry.

// Steps (n-1) + 1 values: element Steps i + j = v_i + (v_(i+1) - v_i) j / Steps,
// and the last value.
arofdoubleM RefineGrid(const arofdoubleM& Values, int Steps);

// Rebuilds AresFilter.LnGrid, .Tables and .Scales from .Resistivities and
// .Responses (after a build and after a project is loaded).
void PrepareAppResFilterTables();
