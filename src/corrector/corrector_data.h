#pragma once

#include <array>
#include <string>
#include <vector>

#include "core/arrays.h"
#include "corrector/raw_records.h"

// The corrector's own data, apart from the project: stations holding every
// sample of every stack as one gate entry, and the corrector's state.

namespace corrector {

inline constexpr int kSlots = 41;
using slotblock = std::array<double, kSlots>;

// One gate entry: one sample time of one stack. Slot 2c holds the signal and
// slot 2c + 1 the apparent resistivity of component c (seven components, slots
// 0..13); slots 14..27 hold the two result buffers; 28..40 carry no data.
struct avsentry {
  slotblock Values;   // measured; MissingValue when absent
  slotblock Fitted;   // processed; MissingValue until processed
  slotblock Weights;  // 1; the processing writes the export weight into slot 2c
  slotblock Errors;   // signal slots in signal units, resistivity slots in decades
  slotblock Marks;    // 1 when the user excluded the value
  double Time = 0;    // s
  double Pulse = 0;   // s
  double Ramp = 0;
  double Current = 0;  // A
  int Reserved = 0;
  int Stack = 0;  // from 0
  int FileIndex = 0;
  avsentry();
  friend bool operator==(const avsentry&, const avsentry&) = default;
};
using avsdata = std::vector<avsentry>;

// One station.
struct stat {
  double Position = 0;  // distance along the profile line from the first station (m)
  double X = 0, Y = 0, Z = 0;
  double Reserved = 0;
  double Pulse = 0;  // common pulse after the pulse normalisation (s)
  int Stacks = 0;
  avsdata Gates;
  std::string Name;
  int PointType = 0;  // 0 normal point, 1 reference point
  arofcomplexM Geometry = arofcomplexM(20);
  double Moment = 0;  // loop moment factor
  friend bool operator==(const stat&, const stat&) = default;
};
using arofstat = std::vector<stat>;

// The corrector's state: the stations, the globals the window and the
// processing share, and the window settings that the work file keeps.
struct CorrectorState {
  arofstat CorrStations;
  int CurrentStation = -1;
  int CurrentComponent = 0;  // 0 X, 1 Y, 2 Z
  int ReferenceStation = -1;
  arofstrM FileNames;
  arofdoubleM ReferenceLevels = arofdoubleM(3, 0.0);
  arofdoubleM OutputTimes;
  double TimeWindowMin = 0, TimeWindowMax = 0;
  int BFieldData = 0;     // 0 dB(t)/dt, 1 B(t)
  int CorrArrayType = 0;  // 0 coincident, 1 central, 2 fixed loop
  int ComponentCount = 0;
  int ProcessingMode = 0;
  int CorrectionMode = 1;
  int RhoAxisMode = 0;
  double ErrorWeightScale = 0.1;
  // Window settings kept in the work file.
  bool SignalMode = true;        // "Signal|Rho" checked
  int SignalDecades = 3;         // decade count of the signal chart's signed-log axis
  int UtmZone = 0;               // zone of the station coordinates for the map picture
  int Reserved11 = 0;            // reserved values of the work file
  double Reserved12 = 1, Reserved15 = 0.01;
  std::string ExportMinText, ExportMaxText;  // export edits " min" and " max"
  int ExportCount = 0;                       // " num"
  int Smoothness = 5;                        // track bar 0..10
  bool DisplayErrorBars = true;
  bool SmoothErrorGates = true;
  bool UseReferenceSpline = false;
  bool InterpolateExport = false;
  std::array<bool, 3> ComponentEnabled{true, true, true};  // component menu items
};

// Loop moment factor of a geometry: (sx sy)^2 for coincident loops, else sx sy.
double StationMoment(const arofcomplexM& geometry, int arrayType);

// Turns the records of the import dialog into stations (stacks, apparent
// resistivity of every sample, pulse normalisation, reference levels,
// positions). False, with the state untouched, when no station results.
bool OpenRawRecords(CorrectorState& s, arofdatarec records, int arrayType, int bFieldData);

// Distance of every station along the line fitted through all of them.
void ComputeStationPositions(arofstat& stations);

// Smoothness lambda of the track bar position (0.1 at 0, 1 at 5, 10 at 10).
double SmoothnessLambda(int position);

}  // namespace corrector
