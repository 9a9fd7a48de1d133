#pragma once

#include <random>
#include <string>

#include "core/project_state.h"

// "Global search": very fast simulated annealing of the station's model. Trial
// models are drawn around the current state with a spread that shrinks with
// the temperature; better ones are always accepted, worse ones with a
// probability that falls with the temperature; the best model met is kept.
// Random numbers come from Rng, so that a run can be repeated.
void GlobalSearch(int StationIndex, int Steps, int TrialsPerStep, std::mt19937_64& Rng, po& P = Project);

// The status text of a search whose best model fitted worse than its start
// (the start is kept).
std::string GlobalSearchKeptStartNote();

// The signed-logarithm scale that spreads the values best (halving search).
double SignedLogScaleForData(const arofdoubleM& Values);
