#pragma once
// The commands of "Data operations" that change observed data or their
// weights, over the stations of the current line: smoothing (one station at
// a time, or jointly with the neighbours), denoising, sign fixes, noise
// weights, and the return to the data as read. They report progress in
// status panel 5 ("Processing dataset NN%"), let the window run between
// stations and stop at the user's request; each recomputes the observed
// apparent resistivities of what it changed and refreshes the views.

#include <string>

#include "core/arrays.h"
#include "core/project_state.h"

// Flat copies of every station's observed curves, in the order station,
// component 0 then 1, receiver, channel. Calculated curves are walked in the
// shape of the observed ones (a missing calculated value reads as missing).
extern arofdoubleM SmoothDataSnapshot;
extern arofdoubleM SmoothCalcSnapshot;
void SnapshotData(const po& P, arofdoubleM& Snapshot, bool Observed);
// Writes a snapshot back (Observed: into Data, else into Calc). A snapshot
// of another shape than the stations' data is not applied; false then.
bool RestoreData(po& P, const arofdoubleM& Snapshot, bool Observed);

// The smoothing factor of a smoothness position 0..10: 0.1 at 0, 1 at 5, 10 at 10.
double SmoothnessLambda(int Position);

// The options of the smoothing settings dialog.
struct SmoothingOptions {
  int Position = 5;          // smoothness 0..10
  int DataItem = 0;          // frequency domain: 0 magnitude, 1 phase
  bool Smooth2D = false;     // neighbours on each side take part
  bool ShiftSegments = false;  // all sweeps of a receiver in one fit
  bool OnlyCurrentStation = false;
  bool CrossZeros = false;
};
// One preview of the dialog: the unsmoothed data back from the snapshot, then
// every station (or the current one) smoothed in order. False when stopped.
bool SmoothPreview(po& P, const SmoothingOptions& Options);

// The hidden "Smooth data": every station, with the question whether to
// average the decays of multi-pulse data (a time grid that falls back).
bool SmoothAllStations(po& P, int Component, double Lambda);
// "2D smoothing": every station smoothed with two neighbours on each side,
// all from the unsmoothed data.
bool Smooth2DAllStations(po& P);
// "To original data": Data becomes DataOrig (weights, models untouched).
void ToOriginalData(po& P);
// "Set positive data" / "Multiply data to "-1"" on the current station.
void SetPositiveData(po& P);
void NegateData(po& P);
// Weights of the signal from a noise level L: sqrt of |v| / (100 L), within 0..1.
void SetNoiseWeights(po& P, int Station, bool Refresh, double Level);
// "Deep denoising": every sweep segment of every receiver's signal replaced
// by its denoised curve; with SetWeights the noise level found sets the weights.
bool DeepDenoise(po& P, bool SetWeights);
// "Min log decade": Checked is the new check state; when on, asks the level.
void MinLogDecadeCommand(bool Checked);
// "Standard resistivity formula": apparent resistivities of every station again.
void RecalcLineAppRes(po& P);
// Progress text of whole-line commands.
std::string ProcessingText(int Done, int Total);
