#pragma once

#include <random>
#include <string>
#include <vector>

#include "core/project_state.h"

// How far the model of the current station can change while the data misfit
// stays within a given error: each free value of one parameter kind and each
// free thickness is pushed up and down, the rest of the model is re-fitted
// with that value held (again and again from where it ended while it still
// gains and is not yet within the error), and every model whose misfit stays
// within the error is recorded. A direction goes on until the re-fit of a
// step of 10 % beyond the last value that fitted ends above the error, or
// that step leaves the bounds of the inversion (a value falling towards a
// bound at zero ends at zero itself); while the re-fits stay
// within the error the steps grow (10 %, 21 %, 46 %, ... up to a factor of
// 4), and a larger step that fails is taken again in steps of 10 %, so that
// a value the data leave free reaches its bound in a few trials. The whole
// calculation stops when its time budget is spent.

struct EquivalentModel {
  arofdoubleM Values;      // the chosen kind, per layer
  arofdoubleM Thicknesses;
};

// How each direction of a calculation ended, and what it cost.
struct EquivalenceDirection {
  int Kind = 0;  // 0..4, or 5 the thickness
  int Layer = 0;
  bool Up = true;
  int Models = 0;          // models recorded in this direction
  double LastValue = 0;    // the last value whose re-fit stayed within the error (the own value when none did)
  enum class End { LeftError, Bounds, Budget, Stopped } Ended = End::LeftError;
};
struct EquivalenceReport {
  std::vector<EquivalenceDirection> Directions;
  int Refits = 0;             // held re-fits (each of one or more inversions)
  double Seconds = 0;         // time taken
  double BudgetSeconds = 0;   // the budget it ran with
  bool BudgetReached = false;
  bool Stopped = false;       // the user stopped it
  int Values = 0;             // free values to vary
  int ValuesDone = 0;         // of them, taken both ways to their ends
};
// The time budget of one calculation, in seconds (120).
extern double EquivalenceTimeBudget;
// What the window says of a calculation: its re-fits and time against the
// budget, and the directions the budget cut short; after a Stop, that it
// was stopped and how many values it finished.
std::string EquivalenceReportText(const EquivalenceReport& Report);

// Runs on the current station of P (its record stays as it was: the trials
// run on a working copy put in its place, and the record goes back however
// the calculation ends, an exception included). Models and Misfits are emptied;
// the station's own model is the last entry. Reports progress and stops
// between trials when the observer asks; false when stopped or without a
// current station.
bool FindEquivalentModels(int Kind, std::vector<EquivalentModel>& Models, double ErrorPercent,
                          arofdoubleM& Misfits, po& P = Project, std::mt19937_64* Rng = nullptr,
                          EquivalenceReport* Report = nullptr);

// The "Calc" variant: the analysis runs around the calculated curves (with
// the observed curves' missing points); the station's record, its observed
// curves and misfit with it, goes back however the calculation ends.
bool FindEquivalentModelsAroundCalculated(int Kind, std::vector<EquivalentModel>& Models, double ErrorPercent,
                                          arofdoubleM& Misfits, po& P = Project,
                                          std::mt19937_64* Rng = nullptr, EquivalenceReport* Report = nullptr);

// The drawing order: all entries but the last sorted by misfit, largest
// first (each model moving with its misfit); the last stays last.
void SortEquivalentModels(std::vector<EquivalentModel>& Models, arofdoubleM& Misfits);
