#pragma once

#include <random>
#include <string>

#include "core/project_state.h"

// The entry points through which the toolbar, the chart keys and the model
// analysis run the station inversion.

// Inverts the current station (Station is its record in
// P.Profile.Stations), first pasting StartModel when it is another record;
// always ends with an undo step.
void InvertOneStation(StationData& Station, const StationData& StartModel, po& P = Project,
                      std::mt19937_64* Rng = nullptr);

// How a line run ended: the stations it inverted (installed in the line), of
// how many, and the median misfit (percent) of those stations.
struct LineRunReport {
  int Done = 0;
  int Count = 0;
  bool Stopped = false;    // Esc or the Stop command
  bool Cancelled = false;  // the misfit question was answered with Cancel
  bool Lateral = false;    // a 1.5D run (each station with its neighbours)
  double MedianMisfit = 0;
};
// The report of the last line run (station range or quasi-2D).
const LineRunReport& LastLineRun();
// What the status bar says when a line run ended ("1.5D line run done: ..."
// for a 1.5D run).
std::string LineRunSummaryText(const LineRunReport& Report);
// The status text of a running line run: "Station k of n" and, when given,
// the station's iteration text ("Station 2 of 16, iteration 3: 4.50 %").
std::string LineRunStatusText(int Station, int Count, const std::string& Text);

// The question a line run asks when station Station (pass Pass of Count,
// from 1) fits worse than ErrorAlarmLevel: "Very big RMS error. Continue?",
// then which station, its error and what each answer does.
std::string BigMisfitQuestion(const StationData& Station, int Pass, int Count);

// Walks from station From to station To (From is the current station),
// inverting each one; each next start model follows ProfileInversionStyle.
// Asks BigMisfitQuestion when a station's misfit exceeds ErrorAlarmLevel
// (not after the last one): No ends the run there, "Yes to all" lets it
// run on without asking again; stops on StopRequested.
//
// Each station is inverted on its own copy of itself and of its 1.5D window,
// taken when the run starts, on the line-run threads (line_threads.h); the
// window thread installs the results in line order (the whole run is one
// undo step), asks the question and refreshes the views. Stations that start from the
// start station's model wait for it; with the previous station's model as
// start the stations run one after the other. Results do not depend on the
// number of threads.
//
// With LineRunNoiseStop each station ends once its fit is at the noise of
// its data, and a 1.5D run whose stations start from their own models
// first fits every station alone, then makes LateralPasses tied passes: each
// station from its own fit, its values tied to the models its neighbours
// hold (their own fits, then the results of the pass before), weighted by
// their distance; all passes together at no more forward work than the
// station's fit alone took. A stop in the tied passes keeps the fits made:
// every station of the range takes its latest. The report marks a 1.5D run
// (Lateral), and its summary names it.
LineRunReport InvertStationRange(int From, int To, bool Forward, po& P = Project,
                                 std::mt19937_64* Rng = nullptr);

// Whether the line runs (InvertStationRange) end each station at the noise
// of its data and bound the 1.5D window's cost by the station's own fit
// (Invert1D's LineRunRules); on unless switched off.
extern bool LineRunNoiseStop;
// The tied passes of a 1.5D line run whose stations start from their own
// models (each from its own fit, tied to its neighbours' models of the pass
// before; the first tied to their own fits).
extern int LateralPasses;

// Internal to the line runs: records the report of a run.
void SetLastLineRun(const LineRunReport& Report);
