/*
 * Hands the rest of the program the object behind each window interface and supplies the behaviour
 * used when none is installed. Each interface has one slot, which its Current function reads and
 * its Install function sets; views can also be overridden per thread. Most default methods do
 * nothing, but the survey-lines default really projects points and fills lines, and the polygon
 * editor default keeps a drawing. Imported data passes through captions, then lines and time
 * window, then source and receiver sizes.
 */
#include "core/services.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "core/globals.h"
#include "core/station_ops.h"

namespace {

// One installable service: the installed object, or a default instance.
template <class T, class Default = T>
class ServiceSlot {
 public:
  T& Current() { return installed_ ? *installed_ : default_; }
  // The default object is not reset, so whatever state it gathered is there again after
  // Install(nullptr).
  void Install(T* service) { installed_ = service; }

 private:
  Default default_;
  T* installed_ = nullptr;
};

ServiceSlot<ViewServices> views;
ServiceSlot<MainWindowServices> mainWindow;
ServiceSlot<SurveyLinesWindow> surveyLines;
// PolygonEditorServices is abstract and cannot be its own default, hence the second template
// argument.
ServiceSlot<PolygonEditorServices, KeptDrawing> polygonEditor;
ServiceSlot<MarkupWindow> markup;
ServiceSlot<ImportServices> importer;

// A computation that runs apart from the shown project (a line-run thread,
// or one station's inversion on its own copy) puts its own views in front.
thread_local ViewServices* threadViews = nullptr;

}  // namespace

ViewServices& CurrentViews() { return threadViews ? *threadViews : views.Current(); }
void InstallViews(ViewServices* v) { views.Install(v); }
// Handing back the previous pointer lets a caller restore it afterwards, so overrides can be
// nested.
ViewServices* InstallThreadViews(ViewServices* v) { return std::exchange(threadViews, v); }
MainWindowServices& CurrentMainWindow() { return mainWindow.Current(); }
void InstallMainWindow(MainWindowServices* w) { mainWindow.Install(w); }
SurveyLinesWindow& CurrentSurveyLines() { return surveyLines.Current(); }
void InstallSurveyLines(SurveyLinesWindow* w) { surveyLines.Install(w); }
PolygonEditorServices& CurrentPolygonEditor() { return polygonEditor.Current(); }
void InstallPolygonEditor(PolygonEditorServices* e) { polygonEditor.Install(e); }
MarkupWindow& CurrentMarkup() { return markup.Current(); }
void InstallMarkup(MarkupWindow* w) { markup.Install(w); }
ImportServices& CurrentImport() { return importer.Current(); }
void InstallImport(ImportServices* i) { importer.Install(i); }

MainMenuChecks MenuChecks;
arofstrM SelectedFiles;

// ---- views ----
void ViewServices::ShowStation(po& P, int Station, bool Force) {
  if (InversionBusy || Station < 0 || P.Profile.Stations.empty()) return;
  if (Station >= static_cast<int>(P.Profile.Stations.size())) return;
  if (Station == P.CurrentStation && !Force) return;
  P.CurrentStation = Station;
}
void ViewServices::RecalcStation(po&, int, bool, bool, bool, bool) {}
void ViewServices::RefreshSections(po&) {}
void ViewServices::ModelsReplaced(po& P) {
  for (StationData& s : P.Profile.Stations) {
    s.ResponseValid = false;
    s.Misfit = MissingValue;
  }
}
void ViewServices::RefreshCurves(po&) {}
void ViewServices::RedrawCalculatedCurves(po&, int) {}
void ViewServices::RedrawAllDataWindows(po&, int, bool) {}
void ViewServices::BuildWindowLayout(po&, int) {}
void ViewServices::ClearWindowLayout(po&) {}
void ViewServices::SetupViewsForLine(po&) {}
void ViewServices::SetChartStation(po&, int, int) {}
void ViewServices::CaptureViewSettings(po&) {}

void ViewServices::SaveLineViewState(po& P, int LineIndex) {
  // Indexing by line is only meaningful while both lists match, so call GrowLineViewStates first
  // after adding lines. That method only appends and leaves a longer list as it is.
  if (LineViewStates.size() != P.Profile.Lines.size()) return;
  if (LineIndex < 0 || LineIndex >= static_cast<int>(LineViewStates.size())) return;
  // Only Im is replaced; Re keeps its value.
  LineViewStates[LineIndex].Im = P.CurrentStation;
}

void ViewServices::GrowLineViewStates(po& P) {
  while (LineViewStates.size() < P.Profile.Lines.size()) LineViewStates.push_back({MissingValue, 0.0});
}

// ---- main window ----
void MainWindowServices::ShowLinePanel(bool) {}
void MainWindowServices::FillLineList(const arofstrM&, int) {}
void MainWindowServices::SelectLineInList(int) {}
void MainWindowServices::SetStatusText(int, const std::string&) {}
void MainWindowServices::SetModelTableCaption(const std::string&) {}

// ---- survey lines ----
namespace {

// Projects a point onto a polyline: the nearest point of the nearest segment
// (the first one wins on ties), with its distance along the polyline.
void ProjectOnTrace(p3& pt, const arofcomplexM& trace) {
  if (trace.empty()) return;
  // A negative best means no segment has been measured yet; run is the length of the segments
  // already passed.
  double best = -1.0, run = 0.0;
  // One vertex makes no segment, so the loop below would leave the point without a projection.
  if (trace.size() == 1) {
    pt.ProjX = trace[0].Re;
    pt.ProjY = trace[0].Im;
    pt.Chainage = 0.0;
    pt.Distance = std::hypot(pt.X - trace[0].Re, pt.Y - trace[0].Im);
    return;
  }
  for (size_t i = 0; i + 1 < trace.size(); ++i) {
    const Complex a = trace[i], b = trace[i + 1];
    const double dx = b.Re - a.Re, dy = b.Im - a.Im;
    const double len2 = dx * dx + dy * dy;
    // For a = (0,0), b = (10,0) and the point (4,3), t is 40 / 100 = 0.4, giving the projection
    // (4,0), distance 3 and chainage run + 4. Two equal vertices give t = 0 instead of a division
    // by zero.
    double t = len2 > 0 ? ((pt.X - a.Re) * dx + (pt.Y - a.Im) * dy) / len2 : 0.0;
    // Keeps the projection on the segment: t = 1.2 would lie past b and becomes b itself.
    t = std::clamp(t, 0.0, 1.0);
    const double px = a.Re + t * dx, py = a.Im + t * dy;
    const double d = std::hypot(pt.X - px, pt.Y - py);
    if (best < 0 || d < best) {
      best = d;
      pt.ProjX = px;
      pt.ProjY = py;
      pt.Distance = d;
      pt.Chainage = run + t * std::sqrt(len2);
    }
    // Added after the comparison, because the chainage above counts only the segments before this
    // one.
    run += std::sqrt(len2);
  }
}

}  // namespace

void SurveyLinesWindow::EditStationLocations(bool) {}

// Unselected points keep their earlier projection and line. With an empty trace the selected
// points still get LineIndex, while their projection fields stay unchanged.
void SurveyLinesWindow::ProjectStationsOnLine(int LineIndex) {
  if (LineIndex < 0 || LineIndex >= static_cast<int>(Traces.size())) return;
  for (p3& pt : Points) {
    if (!pt.Selected) continue;
    ProjectOnTrace(pt, Traces[LineIndex]);
    pt.LineIndex = LineIndex;
  }
}

void SurveyLinesWindow::ProjectOnActiveLine() { ProjectStationsOnLine(ActiveLine); }

// Adds to the selection without clearing it; station indices outside Points are skipped.
void SurveyLinesWindow::SelectLinePoints(const alinedata& Lines, int LineIndex) {
  if (LineIndex < 0 || LineIndex >= static_cast<int>(Lines.size())) return;
  for (int idx : Lines[LineIndex].StationIndices)
    if (idx >= 0 && idx < static_cast<int>(Points.size())) Points[idx].Selected = true;
}

void SurveyLinesWindow::RefreshMap(alinedata& Lines, bool NewLine) { AssignStationsToLine(Lines, NewLine); }

void SurveyLinesWindow::AssignStationsToLine(alinedata& Lines, bool NewLine) {
  if (NewLine || Lines.empty()) {
    Lines.emplace_back();
    ActiveLine = static_cast<int>(Lines.size()) - 1;
  }
  // The clamp needs a non-empty list, which the step above ensures.
  ActiveLine = std::clamp(ActiveLine, 0, static_cast<int>(Lines.size()) - 1);
  if (Traces.size() < Lines.size()) Traces.resize(Lines.size());
  // A trace held by the window wins over the line's own, which only fills an empty entry. The
  // result is then copied back, so both agree.
  if (Traces[ActiveLine].empty()) Traces[ActiveLine] = Lines[ActiveLine].Trace;
  linedata& line = Lines[ActiveLine];
  line.Trace = Traces[ActiveLine];
  // Must run before the loop below, which stores the chainages computed here.
  ProjectOnActiveLine();
  line.StationIndices.clear();
  line.Positions.clear();
  for (size_t i = 0; i < Points.size(); ++i) {
    if (!Points[i].Selected) continue;
    // The size before the push is the point's place within the line: if points 2 and 5 are
    // selected, they get 0 and 1, and StationIndices becomes {2, 5}. Positions runs parallel to
    // it, in point order and not sorted by chainage.
    Points[i].PointIndex = static_cast<int>(line.StationIndices.size());
    line.StationIndices.push_back(static_cast<int>(i));
    line.Positions.push_back(Points[i].Chainage);
  }
}

void SurveyLinesWindow::CreateLinesAuto(alinedata&) {}
// Callers carry on as if OK had been pressed.
bool SurveyLinesWindow::ShowModal(alinedata&) { return true; }

// ---- polygon editor and markup ----
void KeptDrawing::SaveDrawing(linedata& line) const {
  line.Polygons = drawing_.Polygons;
  line.Nodes = drawing_.Nodes;
  line.EditorView = drawing_.EditorView;
  line.Relief = drawing_.Relief;
  line.Polylines = drawing_.Polylines;
}
void KeptDrawing::LoadDrawing(const linedata& line) {
  drawing_.Polygons = line.Polygons;
  drawing_.Nodes = line.Nodes;
  drawing_.EditorView = line.EditorView;
  drawing_.Relief = line.Relief;
  drawing_.Polylines = line.Polylines;
  // The kept copy must not hold on to chart series that belong to someone else, so a later
  // SaveDrawing hands out null pointers.
  for (auto& l : drawing_.Polylines) l.Series = nullptr;
}

void MarkupWindow::StoreElementGeometry(int) {}
void MarkupWindow::ClearElements() { Elements.clear(); }
void MarkupWindow::AttachToModelSection(po&) { AttachedToModelSection = true; }
void MarkupWindow::Redraw() {}

// ---- data installation ----
void ImportServices::InstallImportedData(po& P) {
  if (ReplaceProject) {
    // The text readers put the elevation where the top depth goes.
    for (StationData& s : P.Profile.Stations) {
      s.Z = s.TopDepth;
      s.Setup.Prepared = false;
    }
  }
  SetQuantityCaptions(P);
  SetupLinesAndTimeWindow(false, P);
  // Runs for every station in the profile, whether or not the project was replaced.
  for (StationData& s : P.Profile.Stations) ComputeSourceReceiverSizes(s.Setup);
}

void MakeCircleLoop(int n, const Complex& Centre, arofcomplexM& Nodes, double Radius) {
  const double r = Radius;
  Nodes.clear();
  if (n < 0) n = 0;
  Nodes.reserve(2 * static_cast<size_t>(n) + 3);
  Nodes.push_back({-r, 0.0});
  for (int k = 0; k < n; ++k) {
    const double x = r * 2.0 * (k + 0.5) / n - r;
    // Rounding could push the difference slightly below zero, where the square root would be NaN.
    Nodes.push_back({x, std::sqrt(std::max(0.0, r * r - x * x))});
  }
  Nodes.push_back({r, 0.0});
  for (int k = 0; k < n; ++k) {
    const double x = r - r * 2.0 * (k + 0.5) / n;
    Nodes.push_back({x, -std::sqrt(std::max(0.0, r * r - x * x))});
  }
  Nodes.push_back(Nodes.front());
  for (Complex& c : Nodes) {
    c.Re += Centre.Re;
    c.Im += Centre.Im;
  }
  // The nodes were built clockwise (y upwards), so this makes them counter-clockwise; the loop
  // still starts and ends at the leftmost node.
  std::reverse(Nodes.begin(), Nodes.end());
}
