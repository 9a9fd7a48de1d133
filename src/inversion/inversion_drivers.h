#pragma once

#include <random>

#include "core/project_state.h"

// The entry points through which the toolbar, the chart keys and the model
// analysis run the station inversion.

// Inverts the current station (Station is its record in
// P.Profile.Stations), first pasting StartModel when it is another record;
// always ends with an undo step.
void InvertOneStation(StationData& Station, const StationData& StartModel, po& P = Project,
                      std::mt19937_64* Rng = nullptr);
// Walks from station From to station To (From is the current station),
// inverting each one; each next start model follows ProfileInversionStyle.
// Asks "Very big RMS error. Continue?" when a station's misfit exceeds
// ErrorAlarmLevel (not after the last one); stops on StopRequested.
void InvertStationRange(int From, int To, bool Forward, po& P = Project, std::mt19937_64* Rng = nullptr);
