#pragma once

#include <random>
#include <vector>

#include "core/project_state.h"

// How far the model of the current station can change while the data misfit
// stays within a given error: each free value of one parameter kind and each
// free thickness is pushed up and down in steps of 10 %, the rest of the
// model is re-fitted with that value held (again and again from where it
// ended while it still gains and is not yet within the error), and every
// model whose misfit stays within the error is recorded. The steps of one
// direction go on until a re-fit ends above the error, the value leaves the
// bounds of the inversion, or 25 steps (up to 50 where the linearised
// 1-sigma at the error reaches further) are done.

struct EquivalentModel {
  arofdoubleM Values;      // the chosen kind, per layer
  arofdoubleM Thicknesses;
};

// Runs on the current station of P (its record stays as it was: the trials
// run on a working copy put in its place). Models and Misfits are emptied;
// the station's own model is the last entry. Reports progress and stops
// between trials when the observer asks; false when stopped or without a
// current station.
bool FindEquivalentModels(int Kind, std::vector<EquivalentModel>& Models, double ErrorPercent,
                          arofdoubleM& Misfits, po& P = Project, std::mt19937_64* Rng = nullptr);

// The "Calc" variant: the analysis runs around the calculated curves (with
// the observed curves' missing points); the observed curves are put back.
bool FindEquivalentModelsAroundCalculated(int Kind, std::vector<EquivalentModel>& Models, double ErrorPercent,
                                          arofdoubleM& Misfits, po& P = Project,
                                          std::mt19937_64* Rng = nullptr);

// The drawing order: all entries but the last sorted by misfit, largest
// first (each model moving with its misfit); the last stays last.
void SortEquivalentModels(std::vector<EquivalentModel>& Models, arofdoubleM& Misfits);
