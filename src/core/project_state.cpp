#include "core/project_state.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <optional>

#include "core/heap_pages.h"
#include "core/layer_primitives.h"
#include "core/number_text.h"
#include "core/open_progress.h"
#include "core/services.h"
#include "core/settings.h"
#include "core/sort_stats.h"

#include <map>
#include <utility>

po Project;

void NoteProjectChange(po& P) {
  static std::uint64_t last = 0;
  P.Revision = ++last;
}

bool ReplaceProject = false;
int LabelFirstChar = 1;
int LabelTrimChars = 0;

namespace {

arStationData gSpareStations;

bool ValidLine(const po& P, int LineIndex) {
  return LineIndex >= 0 && LineIndex < static_cast<int>(P.Profile.Lines.size());
}

// Drops the station indices (with their positions, which run parallel) that
// point past the master set, scanning from the end.
void DropStaleIndices(linedata& line, size_t stationCount) {
  for (size_t i = line.StationIndices.size(); i-- > 0;) {
    const int idx = line.StationIndices[i];
    if (idx >= 0 && static_cast<size_t>(idx) < stationCount) continue;
    line.StationIndices.erase(line.StationIndices.begin() + static_cast<long>(i));
    if (i < line.Positions.size()) line.Positions.erase(line.Positions.begin() + static_cast<long>(i));
  }
}

int ShapeClass(const linedata& line) { return std::min(1, static_cast<int>(line.StationIndices.size()) - 1); }

void ShortenLabels(const arStationData& stations) {
  size_t longest = 0;
  for (const StationData& s : stations) longest = std::max(longest, s.Title.size());
  if (stations.size() < 2 || longest <= 5) {
    LabelTrimChars = 0;
    LabelFirstChar = 1;
    return;
  }
  const size_t L = longest;
  auto charFromStart = [](const std::string& t, size_t i) -> int {
    return i < t.size() ? (unsigned char)t[i] : -1;
  };
  auto charFromEnd = [](const std::string& t, size_t i) -> int {
    return i < t.size() ? (unsigned char)t[t.size() - 1 - i] : -1;
  };
  auto common = [&](auto charAt) {
    size_t n = 0;
    while (n < L) {
      const int c = charAt(stations[0].Title, n);
      bool same = c >= 0;
      for (size_t k = 1; same && k < stations.size(); ++k) same = charAt(stations[k].Title, n) == c;
      if (!same) break;
      ++n;
    }
    return static_cast<int>(n);
  };
  LabelFirstChar = 1 + common(charFromStart);
  LabelTrimChars = common(charFromEnd) - 1;
  if (static_cast<int>(L) - LabelTrimChars - (LabelFirstChar - 1) < 4 && LabelFirstChar > 1) --LabelFirstChar;
}

arofstrM LineNames(const alinedata& lines) {
  arofstrM names;
  for (size_t i = 0; i < lines.size(); ++i) names.push_back(LineDisplayName(lines, static_cast<int>(i)));
  return names;
}

// The survey-lines window's points for every station of a set.
ar3 PointsOf(const arStationData& stations) {
  ar3 pts;
  for (const StationData& s : stations) {
    p3 p;
    p.Name = s.Title;
    p.X = s.X;
    p.Y = s.Y;
    p.Z = s.Z;
    p.Selected = true;
    pts.push_back(p);
  }
  return pts;
}

void TakePointValues(const ar3& pts, arStationData& stations) {
  for (size_t i = 0; i < pts.size() && i < stations.size(); ++i) {
    stations[i].X = pts[i].X;
    stations[i].Y = pts[i].Y;
    stations[i].Z = pts[i].Z;
    stations[i].Title = pts[i].Name;
  }
}

std::vector<arofcomplexM> TracesOf(const alinedata& lines) {
  std::vector<arofcomplexM> traces;
  for (const linedata& l : lines) traces.push_back(l.Trace);
  return traces;
}

// The working copies of the current line take their points' coordinates and names.
void WorkingCopiesFromPoints(po& P, const ar3& pts) {
  if (!ValidLine(P, P.Profile.CurrentLine)) return;
  const linedata& line = P.Profile.Lines[P.Profile.CurrentLine];
  if (line.StationIndices.size() != P.Profile.Stations.size()) return;
  for (size_t i = 0; i < line.StationIndices.size(); ++i) {
    const int idx = line.StationIndices[i];
    if (idx < 0 || static_cast<size_t>(idx) >= pts.size()) continue;
    StationData& s = P.Profile.Stations[i];
    s.X = pts[idx].X;
    s.Y = pts[idx].Y;
    s.Z = pts[idx].Z;
    s.Title = pts[idx].Name;
  }
}

}  // namespace

std::string LineDisplayName(const alinedata& Lines, int LineIndex) {
  if (LineIndex < 0 || LineIndex >= static_cast<int>(Lines.size())) return {};
  if (!Lines[LineIndex].Name.empty()) return Lines[LineIndex].Name;
  return "Line" + std::to_string(LineIndex + 1);
}

std::string StationLabel(const std::string& Title) {
  if (Title.size() <= 5) return Title;
  const int len = static_cast<int>(Title.size());
  int start = std::clamp(LabelFirstChar - 1, 0, len);
  // The shared beginning is dropped only up to the start of a word or a
  // number: titles L2-PK000 .. L2-PK350 share "L2-P", and their labels are
  // PK000 .. PK350, not K000 .. K350.
  auto kind = [&](int i) {
    const unsigned char c = static_cast<unsigned char>(Title[static_cast<size_t>(i)]);
    return std::isdigit(c) ? 1 : std::isalpha(c) ? 2 : 0;
  };
  while (start > 0 && start < len && kind(start) != 0 && kind(start - 1) == kind(start)) --start;
  const int count = std::max(0, std::min(5, len - start - LabelTrimChars));
  return Title.substr(static_cast<size_t>(start), static_cast<size_t>(count));
}

void StoreCurrentLine(po& P) {
  ProfileData& prof = P.Profile;
  if (prof.Lines.empty()) {
    if (prof.Stations.SharesWith(prof.AllStations) || prof.Stations.size() != prof.AllStations.size()) return;
    for (size_t i = 0; i < prof.Stations.size(); ++i) prof.AllStations[i] = prof.Stations[i];
    return;
  }
  CurrentViews().SaveLineViewState(P, prof.CurrentLine);
  if (!ValidLine(P, prof.CurrentLine)) return;
  const linedata& line = prof.Lines[prof.CurrentLine];
  if (line.StationIndices.size() != prof.Stations.size()) return;
  for (size_t i = 0; i < line.StationIndices.size(); ++i) {
    const int idx = line.StationIndices[i];
    if (idx >= 0 && static_cast<size_t>(idx) < prof.AllStations.size())
      prof.AllStations[idx] = prof.Stations[i];
  }
}

void SelectLine(int LineIndex, bool Refresh, po& P) {
  ProfileData& prof = P.Profile;
  if (prof.Lines.empty() || !ValidLine(P, LineIndex)) return;
  ViewServices& views = CurrentViews();
  views.SaveLineViewState(P, prof.CurrentLine);
  views.GrowLineViewStates(P);

  if (ValidLine(P, prof.CurrentLine)) DropStaleIndices(prof.Lines[prof.CurrentLine], prof.AllStations.size());
  const int oldShape = ValidLine(P, prof.CurrentLine) ? ShapeClass(prof.Lines[prof.CurrentLine]) : -1;
  // Indices past the master set would select stations that do not exist.
  DropStaleIndices(prof.Lines[LineIndex], prof.AllStations.size());
  linedata& line = prof.Lines[LineIndex];
  const int newShape = ShapeClass(line);
  if (line.StationIndices.empty()) return;

  // The undo store holds steps of the stations left: against the new working
  // set they would be taken for edits (and undo would apply them there).
  UndoInit(P.Undo);

  bool useStored = false;
  for (size_t i = 1; i < prof.AllStations.size(); ++i)
    if (prof.AllStations[i].Y != prof.AllStations[0].Y) useStored = true;
  for (size_t i = 0; i + 1 < line.Positions.size(); ++i)
    if (line.Positions[i] > line.Positions[i + 1]) useStored = true;
  if (line.Positions.size() < line.StationIndices.size()) useStored = false;
  CurrentSurveyLines().ProjectStationsOnLine(LineIndex);

  // The working copies, the line's lists in their order and the labels are
  // built aside and put in only when all of them are whole: memory that runs
  // out half way leaves the working set and the line as they were, and the
  // line can be selected again. The working copies go in by position, equal
  // positions in line order (a stable exchange sort's result); the line's
  // lists follow. Each station is copied once, straight into its place.
  const size_t count = line.StationIndices.size();
  arofdoubleM positions(count);
  for (size_t j = 0; j < count; ++j)
    positions[j] = useStored ? line.Positions[j] : prof.AllStations[line.StationIndices[j]].X;
  const std::vector<size_t> order = ExchangeSortOrder(positions);
  StationArray working;  // its block is made now: putting it in below cannot fail
  arStationData st;
  st.swap(gSpareStations);
  if (st.size() > count) st.resize(count);
  const size_t reused = st.size();
  ReserveStations(st, count);
  for (size_t k = 0; k < count; ++k) {
    const int idx = line.StationIndices[order[k]];
    const StationData& from = prof.AllStations[idx];
    StationData& s = k < reused ? st[k] : st.emplace_back(from);
    if (k < reused) {
      s.Models = ModelSlots{};  // no slot block kept where the station has none
      s = from;
    }
    s.Position = positions[order[k]];
    s.GlobalIndex = idx;
    OfferHeapForHugePages();
    OpenSetUpStep(k + 1, count);
  }
  const auto permuted = [&order](const auto& v) {
    auto sorted = v;
    for (size_t k = 0; k < order.size(); ++k) sorted[k] = v[order[k]];
    return sorted;
  };
  auto indices = permuted(line.StationIndices);
  std::optional<arofdoubleM> sortedPositions;
  if (line.Positions.size() >= count) sortedPositions = permuted(line.Positions);

  double minAltitude = 1e10, maxAltitude = -1e10;
  for (const StationData& s : st) {
    minAltitude = std::min(minAltitude, s.Z);
    maxAltitude = std::max(maxAltitude, s.Z);
  }
  for (StationData& s : st) {
    s.TopDepth = maxAltitude - s.Z;
    DepthsFromThicknesses(s);
  }
  ShortenLabels(st);

  // Whole: in they go (moves only, none of which allocates).
  prof.CurrentLine = LineIndex;
  line.StationIndices = std::move(indices);
  if (sortedPositions) line.Positions = std::move(*sortedPositions);
  working.vec() = std::move(st);
  prof.Stations = std::move(working);  // the working set is now separate from the master set
  prof.MinAltitude = minAltitude;
  prof.MaxAltitude = maxAltitude;
  ReferenceElevation = maxAltitude;
  for (int k = 0; k < 3; ++k) views.SetChartStation(P, k, k);

  if (Refresh) {
    if (P.ModelTable != nullptr && oldShape == newShape)
      views.SetupViewsForLine(P);
    else
      views.BuildWindowLayout(P, ProgramStyle);
  }
}

void KeepSpareStations(arStationData&& Spare) { gSpareStations = std::move(Spare); }
void DropSpareStations() { arStationData().swap(gSpareStations); }

void MasterFromWorkingSet(po& P, StationArray Master, StationArray Working) noexcept {
  ProfileData& prof = P.Profile;
  // The working set becomes the master set: moved, since it is emptied next.
  // The arrays' blocks are made by the caller, so nothing here allocates.
  StationArray master = std::move(Master), working = std::move(Working);
  // (An empty working set has nothing to give; one with stations has its block.)
  if (!std::as_const(prof.Stations).empty()) master.vec().swap(prof.Stations.vec());
  prof.AllStations = std::move(master);
  prof.Stations = std::move(working);
  if (prof.Lines.empty()) prof.Stations.ShareWith(prof.AllStations);
}

void ShowLines(bool Refresh, po& P) {
  ProfileData& prof = P.Profile;
  MainWindowServices& main = CurrentMainWindow();
  main.ShowLinePanel(false);
  if (prof.Lines.empty()) return;
  // A project opens on the line it was saved on (data installed fresh come
  // with line 0 as the current one).
  const int line = OpeningLine(P);
  main.FillLineList(LineNames(prof.Lines), line);
  main.ShowLinePanel(true);
  UndoInit(P.Undo);
  SelectLine(line, Refresh, P);
}

void ActivateLines(bool Refresh, po& P) {
  MasterFromWorkingSet(P);
  ShowLines(Refresh, P);
}

int OpeningLine(const po& P) {
  const ProfileData& prof = P.Profile;
  const int line = prof.CurrentLine;
  if (line < 0 || line >= static_cast<int>(prof.Lines.size())) return 0;
  // A line without stations cannot be shown.
  return prof.Lines[line].StationIndices.empty() ? 0 : line;
}

void SetLinesDialog(bool Refresh, po& P) {
  ProfileData& prof = P.Profile;
  if (prof.Lines.empty()) return;
  SurveyLinesWindow& win = CurrentSurveyLines();
  MainWindowServices& main = CurrentMainWindow();
  win.Points = PointsOf(prof.AllStations.vec());
  win.Traces = TracesOf(prof.Lines);
  const int remembered = prof.CurrentLine;
  win.SelectLinePoints(prof.Lines, std::max(prof.CurrentLine, 0));
  main.ShowLinePanel(false);
  const alinedata keptLines = prof.Lines;
  const std::vector<arofcomplexM> keptTraces = win.Traces;
  win.RefreshMap(prof.Lines, false);
  const bool ok = win.ShowModal(prof.Lines);

  TakePointValues(win.Points, prof.AllStations.vec());
  if (ok) {
    main.FillLineList(LineNames(prof.Lines), 0);
    main.ShowLinePanel(true);
    UndoInit(P.Undo);
    prof.CurrentLine = ValidLine(P, remembered) ? remembered : 0;
    main.SelectLineInList(prof.CurrentLine);
    WorkingCopiesFromPoints(P, win.Points);
    win.ActiveLine = prof.CurrentLine;
    win.ProjectOnActiveLine();
    SelectLine(prof.CurrentLine, true, P);
    return;
  }
  if (!Refresh) return;
  prof.CurrentLine = remembered;
  prof.Lines = keptLines;
  win.Traces = keptTraces;
  WorkingCopiesFromPoints(P, win.Points);
  win.ActiveLine = std::max(remembered, 0);
  win.AssignStationsToLine(prof.Lines, false);
  prof.Lines = keptLines;
  main.FillLineList(LineNames(prof.Lines), std::max(remembered, 0));
  main.ShowLinePanel(true);
}

void SetupLinesAndTimeWindow(bool, po& P) {
  ProfileData& prof = P.Profile;
  prof.CurrentLine = 0;
  if (!prof.Lines.empty() && !ReplaceProject) return;
  SurveyLinesWindow& win = CurrentSurveyLines();
  if (ReplaceProject) {
    prof.Lines.clear();
    win.Traces.clear();
  }
  arStationData& st = prof.Stations.vec();
  win.Points = PointsOf(st);
  win.EditStationLocations(false);
  TakePointValues(win.Points, st);

  bool varyingY = false;
  for (size_t i = 1; i < st.size(); ++i)
    if (st[i].Y != st[0].Y || st[i].Y != 0.0) varyingY = true;

  for (size_t i = std::min(win.Points.size(), st.size()); i-- > 0;) {
    if (win.Points[i].Selected) continue;
    st.erase(st.begin() + static_cast<long>(i));
    win.Points.erase(win.Points.begin() + static_cast<long>(i));
  }

  const ar3& pts = win.Points;
  size_t a = 0, b = 0;
  if (FarthestPair(pts, a, b) == 0.0) return;

  double tMin = 0.0, tMax = 0.0;
  if (!prof.Times.empty()) {
    tMin = *std::min_element(prof.Times.begin(), prof.Times.end());
    tMax = *std::max_element(prof.Times.begin(), prof.Times.end());
  }
  const std::string minText = FloatToStrFixed(tMin, 2, true);
  const std::string maxText = FloatToStrFixed(tMax, 2, true);
  win.TimeMinText = minText;
  win.TimeMaxText = maxText;

  bool autoLines = false;
  if (prof.Lines.empty()) {
    linedata line;
    line.Trace = {{pts[a].X, pts[a].Y}, {pts[b].X, pts[b].Y}};
    prof.Lines.push_back(line);
    win.Traces = {line.Trace};
    win.ActiveLine = 0;
    for (size_t i = 1; i < pts.size(); ++i)
      if (pts[i].Y != pts[0].Y) autoLines = true;
  } else {
    win.Traces = TracesOf(prof.Lines);
    win.SelectLinePoints(prof.Lines, std::max(prof.CurrentLine, 0));
  }

  win.RefreshMap(prof.Lines, false);
  if (!varyingY && ReplaceProject) {
    win.AssignStationsToLine(prof.Lines, false);
  } else if (autoLines && win.Points.size() > 2) {
    win.CreateLinesAuto(prof.Lines);
    win.ShowModal(prof.Lines);
  }

  for (size_t i = 0; i < win.Points.size() && i < st.size(); ++i) {
    StationData& s = st[i];
    const p3& p = win.Points[i];
    s.Position = varyingY ? p.Chainage : p.X;
    s.X = p.X;
    s.Y = p.Y;
    s.Z = p.Z;
    s.Title = p.Name;
  }

  if (win.TimeMinText != minText || win.TimeMaxText != maxText) {
    tMin = StrToFloatOrMissing(win.TimeMinText, false, 0, 0);
    tMax = StrToFloatOrMissing(win.TimeMaxText, false, 0, 0);
    if (tMin == MissingValue || tMax == MissingValue) {
      tMin = 0.0;
      tMax = 1e6;
    }
  }
  const auto outside = [&](double t) { return t < tMin || t > tMax; };

  for (StationData& s : st) {
    for (ABCDMNOPrecords& rx : s.Setup.Receivers) {
      for (size_t g = rx.Gates.size(); g-- > 0;)
        if (rx.Gates.size() > 1 && outside(rx.Gates[g].Time))
          rx.Gates.erase(rx.Gates.begin() + static_cast<long>(g));
    }
  }
  for (size_t j = prof.Times.size(); j-- > 0;) {
    if (prof.Times.size() <= 1) break;
    if (!outside(prof.Times[j])) continue;
    const auto cut = [j](arofdoubleM& row) {
      if (j < row.size()) row.erase(row.begin() + static_cast<long>(j));
    };
    for (StationData& s : st) {
      for (int c = 0; c < 2; ++c) {
        for (arofdoubleM& row : s.Data[c]) cut(row);
        for (arofdoubleM& row : s.Weights[c]) cut(row);
        for (arofdoubleM& row : s.Calc[c])
          if (!row.empty()) cut(row);
      }
      if (s.PseudoDepth.size() > 1) cut(s.PseudoDepth);
    }
    prof.Times.erase(prof.Times.begin() + static_cast<long>(j));
    if (prof.HasCurrents && j < prof.Currents.size())
      prof.Currents.erase(prof.Currents.begin() + static_cast<long>(j));
  }
}

void SaveLineDrawing(int LineIndex, po& P) {
  if (!ValidLine(P, LineIndex)) return;
  linedata& line = P.Profile.Lines[LineIndex];
  CurrentPolygonEditor().SaveDrawing(line);
  MarkupWindow& mk = CurrentMarkup();
  line.Comments.clear();
  if (mk.Elements.empty()) return;
  if (mk.Visible) mk.StoreElementGeometry(-1);
  line.Comments = mk.Elements;
  for (comments& c : line.Comments) c.Series = nullptr;
}

void LoadLineDrawing(int LineIndex, po& P) {
  if (!ValidLine(P, LineIndex)) return;
  const linedata& line = P.Profile.Lines[LineIndex];
  CurrentPolygonEditor().LoadDrawing(line);
  MarkupWindow& mk = CurrentMarkup();
  mk.ClearElements();
  mk.Elements = line.Comments;
  for (comments& c : mk.Elements) c.Series = nullptr;
  if (P.ModelSection != nullptr && !mk.AttachedToModelSection) mk.AttachToModelSection(P);
  if (mk.Visible && mk.AttachedToModelSection) mk.Redraw();
}

double FarthestPair(const ar3& pts, size_t& a, size_t& b) {
  a = b = 0;
  if (pts.size() < 2) return 0.0;
  // Corners of the convex hull (monotone chain, counter-clockwise, collinear
  // points and duplicates left out): the farthest pair is always a pair of
  // corners, and an antipodal one.
  std::vector<size_t> order(pts.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::sort(order.begin(), order.end(), [&](size_t l, size_t r) {
    return pts[l].X != pts[r].X ? pts[l].X < pts[r].X : pts[l].Y < pts[r].Y;
  });
  auto cross = [&](size_t o, size_t p, size_t q) {
    return (pts[p].X - pts[o].X) * (pts[q].Y - pts[o].Y) - (pts[p].Y - pts[o].Y) * (pts[q].X - pts[o].X);
  };
  std::vector<size_t> hull;
  for (int pass = 0; pass < 2; ++pass) {
    const size_t start = hull.size();
    for (size_t k = 0; k < order.size(); ++k) {
      const size_t i = pass == 0 ? order[k] : order[order.size() - 1 - k];
      while (hull.size() >= start + 2 && cross(hull[hull.size() - 2], hull.back(), i) <= 0) hull.pop_back();
      hull.push_back(i);
    }
    hull.pop_back();
  }
  const auto distance = [&](size_t i, size_t j) { return std::hypot(pts[i].X - pts[j].X, pts[i].Y - pts[j].Y); };
  const auto samePlace = [&](size_t i, size_t j) { return pts[i].X == pts[j].X && pts[i].Y == pts[j].Y; };
  // Drop a last corner that repeats the first (all points at one place or on
  // one line leave the chain with a repeated corner).
  while (hull.size() > 1 && samePlace(hull.back(), hull.front())) hull.pop_back();
  // Antipodal corner pairs by rotating calipers: for each hull edge the
  // corner farthest from its line, with the next corner as well, so that a
  // parallel opposite edge and a rounding in the area comparison lose no pair.
  std::vector<std::pair<size_t, size_t>> pairs;
  const size_t h = hull.size();
  if (h == 2) {
    pairs.emplace_back(hull[0], hull[1]);
  } else if (h > 2) {
    size_t j = 1;
    for (size_t i = 0; i < h; ++i) {
      const size_t ni = (i + 1) % h;
      for (size_t steps = 0; steps < h && std::fabs(cross(hull[i], hull[ni], hull[(j + 1) % h])) >
                                              std::fabs(cross(hull[i], hull[ni], hull[j]));
           ++steps)
        j = (j + 1) % h;
      for (size_t k : {j, (j + 1) % h}) {
        pairs.emplace_back(hull[i], hull[k]);
        pairs.emplace_back(hull[ni], hull[k]);
      }
    }
  }
  double farthest = 0.0;
  for (const auto& [i, j] : pairs) farthest = std::max(farthest, distance(i, j));
  if (farthest == 0.0) return 0.0;
  // The pair a search over all ordered pairs of points keeps: the first point
  // standing on an end of a farthest pair, then the first point standing on
  // one of its partners. Places are compared as numbers (0 and -0 alike).
  using Place = std::pair<double, double>;
  std::map<Place, std::vector<Place>> partners;
  const auto place = [&](size_t i) { return Place{pts[i].X, pts[i].Y}; };
  for (const auto& [i, j] : pairs)
    if (distance(i, j) == farthest) {
      partners[place(i)].push_back(place(j));
      partners[place(j)].push_back(place(i));
    }
  size_t first = 0;
  while (!partners.count(place(first))) ++first;
  const std::vector<Place>& ends = partners[place(first)];
  for (size_t k = 0; k < pts.size(); ++k)
    for (const Place& e : ends)
      if (pts[k].X == e.first && pts[k].Y == e.second) {
        a = first;
        b = k;
        return farthest;
      }
  return farthest;
}
