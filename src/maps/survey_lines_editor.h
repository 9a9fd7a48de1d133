#pragma once

#include <vector>

#include "core/services.h"

// The survey-lines editor without its window: the station points, one
// polyline per line, the active line, the "Add new line" drawing mode, the
// projection of stations on lines and every command of the editor that
// changes lines. The window (ui/) derives from it and adds the map; the main
// window installs that at start-up. Without an installed editor (a headless
// import, the tools and benchmarks) no lines are made and every station stays
// on one line.
class SurveyLinesEditor : public SurveyLinesWindow {
 public:
  // ---- what the project code calls ----
  void EditStationLocations(bool Always) override;
  void ProjectStationsOnLine(int LineIndex) override;
  void ProjectOnActiveLine() override;
  void SelectLinePoints(const alinedata& Lines, int LineIndex) override;
  void RefreshMap(alinedata& Lines, bool NewLine) override;
  void AssignStationsToLine(alinedata& Lines, bool NewLine) override;
  void CreateLinesAuto(alinedata& Lines) override;
  // Headless: accepts the lines as "Goto Interpretation mode" does.
  bool ShowModal(alinedata& Lines) override;

  // ---- editor state ----
  bool Drawing = false;  // "Add new line" is on
  int SelectorMode = 0;  // 0 "Lines", 1 "Cursor p2p", 2 "Cursor se"

  // ---- editor commands ----
  // The active line changes (0-based): its stations become the selection.
  void SetActiveLine(const alinedata& Lines, int LineIndex);
  void ToggleAddLine(alinedata& Lines);
  // A node at a map position while drawing; Closing (right button) ends the
  // line, which then takes the selected stations.
  void AddNode(alinedata& Lines, Complex At, bool Closing);
  // A node dragged on the map: the node at that running index (the nodes of
  // all polylines counted in order) moves, then the map is projected again.
  // False when there is no such node.
  bool MoveNode(alinedata& Lines, int RunningIndex, Complex At);
  void RemoveLine(alinedata& Lines, int LineIndex);
  void RemoveAllLines(alinedata& Lines);
  void InvertLine(alinedata& Lines);
  // "Activate point in selection rectangle": exactly the stations inside the
  // corridor of the active line, assigned to it.
  void SelectInCorridor(alinedata& Lines, double HalfWidth);
  // "Set line coordinates": the nodes (Left, Top) and (Right, Bottom) end the line being drawn.
  void SetLineCoordinates(alinedata& Lines, double Left, double Top, double Right, double Bottom);
  // A click on a station changes its selection; the active line follows.
  void ToggleStation(alinedata& Lines, int Station);
  // "Transform BL coordinates to rectangular XY": X latitude and Y longitude
  // become UTM easting and northing; the zone goes to UtmZone. False (and
  // nothing done) when Allowed is false (station charts exist).
  bool TransformToUtm(alinedata& Lines, bool Allowed);
  // "Goto Interpretation mode": true when the editor may close with OK.
  bool Finish(alinedata& Lines);
  // Whether the lines hold at least one station in total.
  bool CanClose(const alinedata& Lines) const;
  // The active line's corridor for a half-width (empty with fewer than two nodes).
  arofcomplexM ActiveCorridor(double HalfWidth) const;

  // ---- cursor sweep (selector 1 or 2) ----
  void ResetSweepMembership();
  // Press: the start point and the stations under the cursor; false (sweep
  // cancelled) when there are none.
  bool SweepBegin(Complex Start, const std::vector<int>& Found);
  // Move: more stations under the cursor, then a step toward Current.
  void SweepMove(Complex Current, const std::vector<int>& Found);
  // Release: a last step, then the line is built from its members.
  void SweepEnd(alinedata& Lines, Complex Current);
  bool Sweeping() const { return sweepStart_.Re != MissingValue; }

  // Index of the active line within the polylines (the last when beyond).
  int ActiveIndex() const;
  int SelectedCount() const;

 protected:
  // Window hooks; the headless editor has none.
  virtual void Redraw() {}
  // Shows the "Stations locations" table on Points; the headless editor keeps them.
  virtual void ShowCoordinatesTable() {}

 private:
  void SweepStep(Complex Current);
  Complex sweepStart_{MissingValue, MissingValue};
  std::vector<int> pending_;
};

// True when two of the points lie within 1e-7 of each other in both x and y
// (the test that makes the editor show the coordinates table at an open).
// Points with a coordinate that is not finite are near no other point.
bool HasNearDuplicatePoints(const ar3& Points);
