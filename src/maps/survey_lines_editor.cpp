#include "maps/survey_lines_editor.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <utility>
#include <string>

#include "core/project_image.h"
#include "maps/auto_lines.h"
#include "maps/line_projection.h"
#include "core/utm.h"

namespace {
int Count(const auto& v) { return static_cast<int>(v.size()); }
}  // namespace

int SurveyLinesEditor::ActiveIndex() const {
  if (Traces.empty()) return -1;
  return std::clamp(ActiveLine, 0, Count(Traces) - 1);
}

int SurveyLinesEditor::SelectedCount() const {
  return static_cast<int>(std::count_if(Points.begin(), Points.end(), [](const p3& p) { return p.Selected; }));
}

void SurveyLinesEditor::EditStationLocations(bool Always) {
  if (!Always)
    for (p3& p : Points) p.Selected = true;
  if ((Always || HasNearDuplicatePoints(Points)) && Points.size() >= 2) ShowCoordinatesTable();
}

bool HasNearDuplicatePoints(const ar3& Points) {
  // A sweep in ascending x keeps the points less than the tolerance behind
  // the current one, ordered by y, so each point is compared only with those
  // near it: a survey of tens of thousands of stations is checked at every
  // open, and testing every pair took seconds there. Rounded differences grow
  // with the distance, so the window and the y range are exact for the
  // comparison below; a point with a coordinate that is not finite never
  // compares as near.
  constexpr double kTolerance = 1e-7;
  std::vector<int> order;
  order.reserve(Points.size());
  for (size_t i = 0; i < Points.size(); ++i)
    if (std::isfinite(Points[i].X) && std::isfinite(Points[i].Y)) order.push_back(static_cast<int>(i));
  std::sort(order.begin(), order.end(), [&](int a, int b) { return Points[a].X < Points[b].X; });
  std::multiset<std::pair<double, int>> window;
  size_t front = 0;
  for (size_t k = 0; k < order.size(); ++k) {
    const p3& p = Points[order[k]];
    for (; front < k && !(p.X - Points[order[front]].X < kTolerance); ++front)
      window.erase(window.find({Points[order[front]].Y, order[front]}));
    for (auto it = window.lower_bound({p.Y - 2.0 * kTolerance, -1});
         it != window.end() && it->first <= p.Y + 2.0 * kTolerance; ++it)
      if (std::abs(p.Y - it->first) < kTolerance) return true;
    window.insert({p.Y, order[k]});
  }
  return false;
}

void SurveyLinesEditor::ProjectStationsOnLine(int LineIndex) {
  for (size_t i = 0; i < Points.size(); ++i) {
    p3& p = Points[i];
    if (!p.Selected) continue;
    p.ProjX = MissingValue;
    p.Chainage = 0.0;
    p.Distance = 1e100;
    if (LineIndex < 0 || LineIndex >= Count(Traces)) return;
    ProjectPointOnPolyline(p, Traces[LineIndex], LineIndex, static_cast<int>(i));
  }
}

void SurveyLinesEditor::ProjectOnActiveLine() {
  ProjectStationsOnLine(std::clamp(ActiveLine, 0, std::max(0, Count(Traces) - 1)));
}

void SurveyLinesEditor::SelectLinePoints(const alinedata& Lines, int LineIndex) {
  ActiveLine = std::min(Count(Traces) - 1, LineIndex);
  if (ActiveLine < 0) ActiveLine = 0;
  for (p3& p : Points) p.Selected = false;
  if (LineIndex < 0 || LineIndex >= Count(Lines)) return;
  for (int idx : Lines[LineIndex].StationIndices)
    if (idx >= 0 && idx < Count(Points)) Points[idx].Selected = true;
}

void SurveyLinesEditor::RefreshMap(alinedata& Lines, bool NewLine) {
  ProjectOnActiveLine();
  Redraw();
  AssignStationsToLine(Lines, NewLine);
}

bool SurveyLinesEditor::MoveNode(alinedata& Lines, int RunningIndex, Complex At) {
  if (RunningIndex < 0) return false;
  for (size_t i = 0; i < Traces.size(); ++i) {
    if (RunningIndex < Count(Traces[i])) {
      Traces[i][RunningIndex] = At;
      if (i < Lines.size()) Lines[i].Trace = Traces[i];
      RefreshMap(Lines, false);
      return true;
    }
    RunningIndex -= Count(Traces[i]);
  }
  return false;
}

void SurveyLinesEditor::AssignStationsToLine(alinedata& Lines, bool NewLine) {
  if (Traces.empty() && !ReplaceProject) return;
  if (Lines.empty() || NewLine) {
    Lines.emplace_back();
    Traces.resize(Lines.size());
    Traces.back().clear();
  }
  if (Count(Traces) < Count(Lines)) Traces.resize(Lines.size());
  int r = NewLine ? Count(Lines) - 1 : ActiveLine;
  r = std::max(r, 0);
  if (r >= Count(Lines)) {
    r = 0;
    ActiveLine = 0;
  }
  linedata& line = Lines[r];
  line.StationIndices.clear();
  line.Positions.clear();
  if (Traces[r].empty()) return;
  for (p3& p : Points) {
    p.ProjX = MissingValue;
    p.Chainage = 0.0;
  }
  for (size_t i = 0; i < Points.size(); ++i) {
    p3& p = Points[i];
    if (!p.Selected) continue;
    ProjectPointOnPolyline(p, Traces[r], r, static_cast<int>(i));
    line.StationIndices.push_back(static_cast<int>(i));
    line.Positions.push_back(p.Chainage);
  }
  line.Trace = Traces[r];
}

void SurveyLinesEditor::CreateLinesAuto(alinedata& Lines) {
  std::vector<Complex> pts;
  for (const p3& p : Points) pts.push_back({p.X, p.Y});
  std::vector<arofintM> groups;
  std::vector<arofcomplexM> traces;
  AutoLineGroups(pts, groups, traces);
  // Too few stations for any line: the lines stay as they were.
  if (groups.empty()) return;
  Lines.assign(traces.size(), linedata{});
  Traces = traces;
  for (size_t i = 0; i < groups.size(); ++i) {
    const std::string name = std::to_string(i + 1);
    ActiveLine = static_cast<int>(i);
    for (p3& p : Points) p.Selected = false;
    for (int idx : groups[i]) Points[idx].Selected = true;
    Lines[i].Name = name;
    AssignStationsToLine(Lines, false);
    Lines[i].Name = name;
  }
  Drawing = false;
  Redraw();
}

bool SurveyLinesEditor::ShowModal(alinedata& Lines) { return Finish(Lines); }

void SurveyLinesEditor::SetActiveLine(const alinedata& Lines, int LineIndex) {
  ActiveLine = std::clamp(LineIndex, 0, std::max(0, Count(Traces) - 1));
  // A line of the project with stations brings its own selection; a new,
  // empty one keeps the current one (drawing starts with every station).
  if (ActiveLine < Count(Lines) && !Lines[ActiveLine].StationIndices.empty()) {
    for (p3& p : Points) p.Selected = false;
    for (int idx : Lines[ActiveLine].StationIndices)
      if (idx >= 0 && idx < Count(Points)) Points[idx].Selected = true;
  }
  ProjectOnActiveLine();
  Redraw();
}

void SurveyLinesEditor::ToggleAddLine(alinedata& Lines) {
  Drawing = !Drawing;
  if (!Traces.empty() && Traces.back().empty()) return;
  if (Drawing) {
    // AssignStationsToLine refuses to start the first line unless data are
    // being installed; a new line is always wanted here.
    Lines.emplace_back();
    Traces.resize(Lines.size());
    Traces.back().clear();
    for (p3& p : Points) p.Selected = true;
  }
  SetActiveLine(Lines, std::max(1, Count(Traces)) - 1);
}

void SurveyLinesEditor::AddNode(alinedata& Lines, Complex At, bool Closing) {
  if (!Drawing) return;
  if (Closing && (Traces.empty() || Traces.back().empty())) return;
  if (Traces.empty()) Traces.emplace_back();
  if (Lines.size() < Traces.size()) Lines.resize(Traces.size());
  Traces.back().push_back(At);
  Lines[Traces.size() - 1].Trace = Traces.back();
  ActiveLine = Count(Traces) - 1;
  if (Closing) {
    Drawing = false;
    AssignStationsToLine(Lines, false);
  }
  ProjectOnActiveLine();
  Redraw();
}

void SurveyLinesEditor::RemoveLine(alinedata& Lines, int LineIndex) {
  if (Drawing || Traces.empty()) return;
  if (Traces.size() == 1) {
    Lines.clear();
    Traces.clear();
    ToggleAddLine(Lines);
    return;
  }
  if (LineIndex < 0 || LineIndex >= Count(Traces)) return;
  Traces.erase(Traces.begin() + LineIndex);
  if (LineIndex < Count(Lines)) Lines.erase(Lines.begin() + LineIndex);
  SetActiveLine(Lines, std::min(ActiveLine, Count(Traces) - 1));
}

void SurveyLinesEditor::RemoveAllLines(alinedata& Lines) {
  if (Drawing) return;
  Traces.clear();
  Lines.clear();
  ToggleAddLine(Lines);
  ProjectOnActiveLine();
  Redraw();
}

void SurveyLinesEditor::InvertLine(alinedata& Lines) {
  if (Drawing) return;
  const int a = ActiveIndex();
  if (a < 0 || a >= Count(Lines)) return;
  std::reverse(Traces[a].begin(), Traces[a].end());
  Lines[a].Trace = Traces[a];
  AssignStationsToLine(Lines, false);
  Redraw();
}

arofcomplexM SurveyLinesEditor::ActiveCorridor(double HalfWidth) const {
  const int a = ActiveIndex();
  if (a < 0) return {};
  return SelectionCorridor(Traces[a], HalfWidth);
}

void SurveyLinesEditor::SelectInCorridor(alinedata& Lines, double HalfWidth) {
  if (Drawing) return;
  const arofcomplexM poly = ActiveCorridor(HalfWidth);
  for (p3& p : Points) p.Selected = PointInPolygon(poly, p.X, p.Y);
  ActiveLine = std::max(0, ActiveIndex());
  AssignStationsToLine(Lines, false);
  Redraw();
}

void SurveyLinesEditor::SetLineCoordinates(alinedata& Lines, double Left, double Top, double Right,
                                           double Bottom) {
  if (!Drawing) return;
  if (Traces.empty()) Traces.emplace_back();
  if (Lines.size() < Traces.size()) Lines.resize(Traces.size());
  Traces.back().push_back({Left, Top});
  Traces.back().push_back({Right, Bottom});
  Lines[Traces.size() - 1].Trace = Traces.back();
  ActiveLine = Count(Traces) - 1;
  Drawing = false;
  AssignStationsToLine(Lines, false);
  ProjectOnActiveLine();
  Redraw();
}

void SurveyLinesEditor::ToggleStation(alinedata& Lines, int Station) {
  if (Station < 0 || Station >= Count(Points)) return;
  Points[Station].Selected = !Points[Station].Selected;
  AssignStationsToLine(Lines, false);
  ProjectOnActiveLine();
  Redraw();
}

bool SurveyLinesEditor::TransformToUtm(alinedata& Lines, bool Allowed) {
  if (!Allowed) return false;
  for (p3& p : Points) {
    const UtmPoint u = LatLonToUtmZone(p.X, p.Y);
    p.X = u.Easting;
    p.Y = u.Northing;
    UtmZone = u.Zone;
  }
  Drawing = false;
  RemoveAllLines(Lines);
  return true;
}

bool SurveyLinesEditor::Finish(alinedata& Lines) {
  ProjectOnActiveLine();
  AssignStationsToLine(Lines, false);
  bool any = false;
  for (const linedata& l : Lines) any = any || !l.StationIndices.empty();
  if (!any) return false;
  if (Lines.size() > 1) {
    for (int i = Count(Lines) - 1; i >= 0; --i) {
      if (!Lines[i].StationIndices.empty()) continue;
      Lines.erase(Lines.begin() + i);
      if (i < Count(Traces)) Traces.erase(Traces.begin() + i);
    }
  }
  ActiveLine = std::clamp(ActiveLine, 0, std::max(0, Count(Lines) - 1));
  Drawing = false;
  return !Lines.empty();
}

bool SurveyLinesEditor::CanClose(const alinedata& Lines) const {
  size_t total = 0;
  for (size_t i = 0; i < Lines.size() && i < Traces.size(); ++i) total += Lines[i].StationIndices.size();
  return total > 0;
}

// ---- cursor sweep ----
void SurveyLinesEditor::ResetSweepMembership() {
  for (p3& p : Points) {
    p.LineIndex = -1;
    p.PointIndex = -1;
  }
}

bool SurveyLinesEditor::SweepBegin(Complex Start, const std::vector<int>& Found) {
  pending_.clear();
  for (int i : Found)
    if (std::find(pending_.begin(), pending_.end(), i) == pending_.end()) pending_.push_back(i);
  if (pending_.empty()) {
    sweepStart_ = {MissingValue, MissingValue};
    return false;
  }
  sweepStart_ = Start;
  return true;
}

void SurveyLinesEditor::SweepMove(Complex Current, const std::vector<int>& Found) {
  if (!Sweeping()) return;
  for (int i : Found)
    if (std::find(pending_.begin(), pending_.end(), i) == pending_.end()) pending_.push_back(i);
  SweepStep(Current);
}

void SurveyLinesEditor::SweepStep(Complex cur) {
  const Complex s = sweepStart_;
  const double len = std::hypot(cur.Re - s.Re, cur.Im - s.Im);
  if (!Sweeping() || !(len > 0.0)) return;
  const double ux = (cur.Re - s.Re) / len, uy = (cur.Im - s.Im) / len;
  // Distance along the sweep from a point far behind its start.
  const auto along = [&](int i) { return (Points[i].X - s.Re) * ux + (Points[i].Y - s.Im) * uy + 1e6; };
  for (bool swapped = true; swapped;) {
    swapped = false;
    for (size_t i = 0; i + 1 < pending_.size(); ++i)
      if (along(pending_[i]) > along(pending_[i + 1])) {
        std::swap(pending_[i], pending_[i + 1]);
        swapped = true;
      }
  }
  const int line = ActiveIndex() < 0 ? 0 : ActiveIndex();
  for (int i : pending_) Points[i].LineIndex = -1;
  std::vector<int> members;
  for (size_t i = 0; i < Points.size(); ++i)
    if (Points[i].LineIndex == line) members.push_back(static_cast<int>(i));
  std::stable_sort(members.begin(), members.end(),
                   [&](int a, int b) { return Points[a].PointIndex < Points[b].PointIndex; });
  int rank = 0;
  for (int i : members) Points[i].PointIndex = rank++;
  for (int i : pending_) {
    Points[i].LineIndex = line;
    Points[i].PointIndex = rank++;
  }
  pending_.clear();
  sweepStart_ = cur;
  for (p3& p : Points) p.Selected = p.LineIndex == line;
}

void SurveyLinesEditor::SweepEnd(alinedata& Lines, Complex Current) {
  if (!Sweeping()) return;
  SweepStep(Current);
  const int line = ActiveIndex() < 0 ? 0 : ActiveIndex();
  std::vector<int> members;
  for (size_t i = 0; i < Points.size(); ++i)
    if (Points[i].LineIndex == line) members.push_back(static_cast<int>(i));
  std::stable_sort(members.begin(), members.end(),
                   [&](int a, int b) { return Points[a].PointIndex < Points[b].PointIndex; });
  sweepStart_ = {MissingValue, MissingValue};
  pending_.clear();
  if (members.empty()) return;
  if (Traces.empty()) Traces.emplace_back();
  if (Lines.size() < Traces.size()) Lines.resize(Traces.size());
  arofcomplexM poly;
  if (SelectorMode == 2) {
    poly = {{Points[members.front()].X, Points[members.front()].Y},
            {Points[members.back()].X, Points[members.back()].Y}};
  } else {
    for (int i : members) poly.push_back({Points[i].X, Points[i].Y});
  }
  Traces[line] = poly;
  for (p3& p : Points) p.Selected = false;
  for (int i : members) Points[i].Selected = true;
  ActiveLine = line;
  AssignStationsToLine(Lines, false);
  // The sweep's order is the line's order.
  Lines[line].StationIndices.assign(members.begin(), members.end());
  Lines[line].Positions.clear();
  for (int i : members) Lines[line].Positions.push_back(Points[i].Chainage);
  ResetSweepMembership();
  Redraw();
}
