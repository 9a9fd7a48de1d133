#pragma once

#include "core/ares_filter.h"
#include "core/project_state.h"

// The half-space tables behind the "true apparent resistivity" transform.
// One entry of AresFilter per distinct acquisition set-up among the
// project's stations; each station's AppResFilter = 1000 + its entry.

// Steps (n-1) + 1 values: element Steps i + j = v_i + (v_(i+1) - v_i) j / Steps,
// and the last value.
arofdoubleM RefineGrid(const arofdoubleM& Values, int Steps);

// Rebuilds AresFilter from every station of the project (one entry per
// distinct set-up, 50 half-space responses each) and ties every station to its
// entry. WaterTable keeps each station's first layer above the varying
// half-space. Reports progress and polls for a stop through the progress
// observer; a stopped build keeps the finished entries, sends the stations
// without an entry to the late-time formula (AppResFilter 0) and returns false.
bool BuildAppResFilter(bool WaterTable, po& P = Project);

// True when no earlier station of P.Profile.AllStations has the same set-up;
// otherwise station StationIndex takes that station's AppResFilter.
bool IsNewSetup(int StationIndex, po& P = Project);

// AresFilter.Responses[Entry] := the raw curves of the station's set-up over
// half-spaces of the 50 table resistivities (below the first layer with
// WaterTable). The station's model, Data and Calc are restored on return.
void ComputeAppResFilterEntry(StationData& Station, int Entry, bool WaterTable, const po& P = Project);

// The working stations again from the master set, by the current line's
// station indices (element by element without lines); nothing when the two
// are the same array or do not match.
void RefreshLineCopies(ProfileData& prof);

// Rebuilds AresFilter.LnGrid, .Tables and .Scales from .Resistivities and
// .Responses (after a build and after a project is loaded).
void PrepareAppResFilterTables();
