#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "core/station_data.h"
#include "core/undo.h"

// Window objects of the current layout. They belong to the window side; the
// project only holds them (null when the layout has none).
class TModelChart;
class TMultiCurvePlot;
class TModelSection;
class TPseudoSection;
class TProfileChart;
class TDataTable;
class TCorrForm;

// The whole working state of the open project. There is one, `Project`.
struct po {
  ProfileData Profile;
  std::array<TModelChart*, 3> ModelCharts{};
  int ModelChartCount = 0;
  std::array<TMultiCurvePlot*, 3> CurvePlots{};
  int CurvePlotCount = 0;
  TModelSection* ModelSection = nullptr;
  std::array<TPseudoSection*, 2> PseudoSections{};
  std::array<TProfileChart*, 2> ProfileCharts{};
  TDataTable* ModelTable = nullptr;
  int CurrentStation = -1;  // index in Profile.Stations; -1 none
  int TableRow = 0;         // field row of the last layer edit
  int CurrentLayer = 0;     // layer of the last layer edit
  int ActiveCurvePlot = -1;
  int ActiveModelChart = -1;
  StationData ModelTemplate;  // the model kept by "Copy model"
  TCorrForm* CorrForm = nullptr;
  undo Undo;
  // Moves on with every change a user could want saved that passes the undo
  // store (an edit recorded as a step, an undo or redo) and with the commands
  // that mark one themselves (NoteProjectChange). A moved number means unsaved
  // changes; an unmoved one leaves the project's contents to be compared.
  std::uint64_t Revision = 0;
};

extern po Project;

// Marks a change of the project that a user could want saved. The number
// comes from one counter of the process, so that a project put in place of
// another never takes up a number the other had.
void NoteProjectChange(po& P = Project);

// The data being loaded replace the project (true) or are added to it.
extern bool ReplaceProject;
// Station titles are shortened to chart labels by these two (1-based first
// character, number of common trailing characters to drop).
extern int LabelFirstChar;
extern int LabelTrimChars;

// One station point of the survey-lines window.
struct p3 {
  std::string Name;
  double X = 0.0, Y = 0.0, Z = 0.0;
  double ProjX = 0.0, ProjY = 0.0;
  double Chainage = 0.0;  // distance along the line to the projected point
  int LineIndex = 0;
  int PointIndex = 0;
  double Distance = 0.0;  // from the point to the line
  bool Selected = true;   // false: deleted with its station
};
using ar3 = std::vector<p3>;

// The two points farthest apart (a before b in the search order over all
// ordered pairs, the first pair found wins a tie); 0 when all coincide. Only
// the antipodal corners of the points' convex hull are compared (rotating
// calipers), so that a survey of tens of thousands of stations, all at one
// place or not, costs a sort rather than a search pair by pair.
double FarthestPair(const ar3& pts, size_t& a, size_t& b);

// Writes the working copies of the current line's stations back into the master set.
void StoreCurrentLine(po& P = Project);
// Makes a line current (nothing without lines or when the line has no stations).
void SelectLine(int LineIndex, bool Refresh, po& P = Project);
// After data installation: the working set becomes the master set; the
// line OpeningLine names is selected. The two halves on their own:
// MasterFromWorkingSet allocates nothing (its arrays, fresh and empty, are
// made by the caller, which may make them before anything changes);
// ShowLines may be run again after a failure (the master set is untouched,
// and the working set is the line's whole copies or as it was).
void ActivateLines(bool Refresh, po& P = Project);
void MasterFromWorkingSet(po& P, StationArray Master = {}, StationArray Working = {}) noexcept;
void ShowLines(bool Refresh, po& P);
// The line the project's views open on: its current line (a read project's
// is the one it was saved on) when that is a line with stations, else line 0.
int OpeningLine(const po& P);
// Station records a replaced project leaves behind: the next line selection
// copies its working copies over them, which reuses their arrays instead of
// freeing them and allocating new ones (a survey of many thousand stations
// has millions). Drop lets go of what was not used.
void KeepSpareStations(arStationData&& Spare);
void DropSpareStations();
// The "Set lines survey" command.
void SetLinesDialog(bool Refresh, po& P = Project);
// During data installation: defines the lines and cuts the time window.
void SetupLinesAndTimeWindow(bool Unused = false, po& P = Project);
// Keep the polygon editor's drawing and the markup marks per line.
void SaveLineDrawing(int LineIndex, po& P = Project);
void LoadLineDrawing(int LineIndex, po& P = Project);

// The chart label of a station title under LabelFirstChar / LabelTrimChars.
std::string StationLabel(const std::string& Title);
// Name shown for a line: its Name, or "Line" + 1-based number.
std::string LineDisplayName(const alinedata& Lines, int LineIndex);
