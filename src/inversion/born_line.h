#pragma once

#include <functional>
#include <string>
#include <vector>

#include "core/project_state.h"
#include "inversion/born_inversion.h"

class ExportProgress;

// The Born inversion of a whole line and what the Born window does with its
// results: the points of its two sections, the build-in of the models into
// the stations and the MOD1D export. Results are module state: filled by a
// run, emptied at the start of the next one, and usable while BornBoundaries
// holds the layer grid of that run.

// Per station of the line: its layer resistivities and a copy of its points
// (both empty for a station that was not accepted).
extern std::vector<arofdoubleM> BornStationModels;
extern std::vector<arofrec> BornStationPoints;
// Per accepted station: (position, elevation) and its layer resistivities.
extern arofcomplexM BornAcceptedPositions;
extern std::vector<arofdoubleM> BornAcceptedModels;
// A run is in progress (guards against a second run started from inside it).
extern bool BornBusy;

// Called after each station with the number done and the station count; the
// window shows the progress and lets messages run.
using BornLineProgress = std::function<void(int Done, int Count)>;

// Inverts every station of the current line in order. A station is accepted
// when it is the first inverted one or lies beyond the last accepted one, and
// it has data to invert. A stop request ends the run after the station being
// inverted. False (nothing done) while a run is in progress.
bool RunBornLine(const BornLineProgress& AfterStation, po& P = Project);

// One point of a section: position along the line, vertical value, value.
struct BornSectionPoint {
  double X = 0.0;
  double Y = 0.0;
  double Value = 0.0;
};
// Apparent resistivity against time for every station with points.
std::vector<BornSectionPoint> BornAppResSectionPoints(const po& P = Project);
// Layer resistivities against depth below the station's elevation (y = depth
// - Z), column by column: BornResistivityColumnSize() points per accepted station.
std::vector<BornSectionPoint> BornResistivitySectionPoints();
int BornResistivityColumnSize();

// True while results of a run exist (the layer grid is held).
bool BornResultsAvailable();
// Copies the models into the stations that have one (layer grid, resistivity,
// polarizability 0) and redraws the views. False without results.
bool BuildInBornModels(po& P = Project);
// The MOD1D file of the models, one block per station of the line; the
// program file's name heads it, the units setting decides the units line. False without
// results or when the file cannot be written. With a progress (null: none)
// it steps by station and, stopped, writes nothing and says ExportStoppedText.
bool ExportBornMod1D(const std::string& FileName, const std::string& ProgramFile, const po& P = Project,
                     std::string* Message = nullptr, ExportProgress* Progress = nullptr);
