#pragma once

#include <string>
#include <vector>

#include "core/project_state.h"

// The small interfaces through which the data model, the project state and
// the file readers reach the windows: the views to refresh, the main window,
// the survey-lines window, the polygon editor and the markup window, and the
// data installation of the importer. Each has a default that does nothing or
// keeps its state in memory, so that the pure code runs without windows; the
// application installs the real ones at start-up and tests install their own.
// Install(nullptr) restores the default; the caller keeps ownership.

// ---- views: station and curve charts, sections, layouts ----
class ViewServices {
 public:
  virtual ~ViewServices() = default;
  // Makes the station current and refreshes its views. Nothing while
  // InversionBusy, for an invalid index, or when already current and !Force.
  virtual void ShowStation(po& P, int Station, bool Force);
  // After a change of the station's model: recompute and redraw its views.
  virtual void RecalcStation(po& P, int Station, bool Redraw, bool StairsFlag, bool Recompute,
                             bool RescaleAxes);
  virtual void RefreshSections(po& P);
  // The models of the current line's stations were replaced as a whole (a
  // file's models built in, start models, a pasted or restored model): what
  // derives from them (calculated curves, misfits, the section's levels and
  // the station charts' axes) is computed again before anything shows or
  // exports it. Without windows the responses are marked stale and the
  // misfits missing, never left as those of the old models.
  virtual void ModelsReplaced(po& P);
  virtual void RefreshCurves(po& P);
  virtual void RedrawCalculatedCurves(po& P, int Station);
  // Kind -1 = all data kinds; Flag: observed curves only.
  virtual void RedrawAllDataWindows(po& P, int Kind, bool Flag);
  virtual void BuildWindowLayout(po& P, int Style);
  // Closes the chart windows (their places are kept for the next layout),
  // so that none paints a project that is still being set up.
  virtual void ClearWindowLayout(po& P);
  virtual void SetupViewsForLine(po& P);
  // Station chart or curve plot `Slot` shows station `Station`.
  virtual void SetChartStation(po& P, int Slot, int Station);
  // Kept view settings of the chart windows.
  virtual void CaptureViewSettings(po& P);
  // Remembers, per line, the section's vertical limit and the current station
  // (only while LineViewStates has one entry per line).
  virtual void SaveLineViewState(po& P, int LineIndex);
  // Extends LineViewStates to one entry per line (new: (MissingValue, 0)).
  virtual void GrowLineViewStates(po& P);
};
ViewServices& CurrentViews();
void InstallViews(ViewServices* views);
// For the calling thread only: views that CurrentViews() returns in front of
// the installed ones (nullptr: none). Returns the previous thread views.
ViewServices* InstallThreadViews(ViewServices* views);

// ---- main window: line panel, status bar, menu check states ----
// The check states of the main window's menu items that computations read.
struct MainMenuChecks {
  bool FixedNoiseLevel = false;        // "Min log decade"
  bool InvertVisibleData = false;      // "Invert visible data only"
  bool SetAbsoluteDataOnLoad = false;  // "Set positive data at load"
  bool CorrectCoilDirections = false;  // "Correct coil directions"
  bool ForBField = false;              // "for B-field" (time domain only)
  bool ForBFieldVisible = true;
  bool InvertReIm = false;  // "Invert re/im"
  bool InvertReImVisible = true;
  bool UnfixedOnly = false;     // "Unfixed only"
  bool MinimizeLayers = false;  // inversion settings box: minimise the number of layers
};
extern MainMenuChecks MenuChecks;

class MainWindowServices {
 public:
  virtual ~MainWindowServices() = default;
  virtual void ShowLinePanel(bool Visible);
  // Refills the line list and selects ItemIndex.
  virtual void FillLineList(const arofstrM& Names, int ItemIndex);
  virtual void SelectLineInList(int ItemIndex);
  virtual void SetStatusText(int Panel, const std::string& Text);
  virtual void SetModelTableCaption(const std::string& Text);
};
MainWindowServices& CurrentMainWindow();
void InstallMainWindow(MainWindowServices* window);

// ---- the survey-lines window ("Line settings") ----
// The default keeps points and traces in memory, projects points onto a line
// trace and assigns the selected points to the active line; it never asks.
class SurveyLinesWindow {
 public:
  virtual ~SurveyLinesWindow() = default;
  ar3 Points;
  std::vector<arofcomplexM> Traces;  // one per line
  std::string TimeMinText, TimeMaxText;
  int ActiveLine = 0;

  // Shows the "Stations locations" table when Always or when points share a position.
  virtual void EditStationLocations(bool Always);
  virtual void ProjectStationsOnLine(int LineIndex);
  virtual void ProjectOnActiveLine();
  virtual void SelectLinePoints(const alinedata& Lines, int LineIndex);
  // Redraws the map, then assigns the stations to the active line.
  virtual void RefreshMap(alinedata& Lines, bool NewLine);
  // The active line, or a new one, gets the selected points with their chainage.
  virtual void AssignStationsToLine(alinedata& Lines, bool NewLine);
  // "Create lines auto".
  virtual void CreateLinesAuto(alinedata& Lines);
  // Shows the window modally; true for OK.
  virtual bool ShowModal(alinedata& Lines);
};
SurveyLinesWindow& CurrentSurveyLines();
void InstallSurveyLines(SurveyLinesWindow* window);

// ---- the geological polygon editor's model and the markup window ----
// The one holder of the current line's drawing is the geological editor's
// model; the project code only hands drawings in and out through this.
class PolygonEditorServices {
 public:
  virtual ~PolygonEditorServices() = default;
  // Copies the model (polygons, nodes, view, relief, polylines without chart
  // series) into the line record's drawing fields.
  virtual void SaveDrawing(linedata& line) const = 0;
  // Replaces the model by the line record's drawing.
  virtual void LoadDrawing(const linedata& line) = 0;
};
// Used while no editor is installed (tools, tests): keeps the drawing as given,
// so that projects load and save without an editor.
class KeptDrawing : public PolygonEditorServices {
 public:
  void SaveDrawing(linedata& line) const override;
  void LoadDrawing(const linedata& line) override;

 private:
  linedata drawing_;
};
PolygonEditorServices& CurrentPolygonEditor();
void InstallPolygonEditor(PolygonEditorServices* editor);

class MarkupWindow {
 public:
  virtual ~MarkupWindow() = default;
  allcoments Elements;
  bool Visible = false;
  bool AttachedToModelSection = false;
  // Takes edited geometry back from the element series (-1 = all).
  virtual void StoreElementGeometry(int Element);
  virtual void ClearElements();
  virtual void AttachToModelSection(po& P);
  virtual void Redraw();
};
MarkupWindow& CurrentMarkup();
void InstallMarkup(MarkupWindow* window);

// ---- data installation of the importer ----
// The files chosen together in the open dialog (empty: one file).
extern arofstrM SelectedFiles;

class ImportServices {
 public:
  virtual ~ImportServices() = default;
  // Runs after a reader filled the working set: takes the elevation from
  // TopDepth when replacing, sets the captions, defines lines and the time
  // window and computes the source and receiver sizes.
  virtual void InstallImportedData(po& P);
};
ImportServices& CurrentImport();
void InstallImport(ImportServices* import);

// A closed polygon of 2n+3 points approximating a circle (reversed order).
void MakeCircleLoop(int n, const Complex& Centre, arofcomplexM& Nodes, double Radius);
