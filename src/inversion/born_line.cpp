/*
 * Inverts the stations of a line one after another and turns the resulting conductivities into
 * resistivities for two sections, for the stations' own models and for a text export. RunBornLine
 * fills four module arrays from what InvertBornStation leaves in BornModel and BornPoints; the
 * other functions only read them. Two of the arrays have one slot per station, so their index is
 * the station index, and the other two hold the accepted stations alone, in line order. The layer
 * geometry comes from BornBoundaries, so the readers have nothing to give before a run.
 */
#include "inversion/born_line.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <utility>

#include "core/atomic_file.h"
#include "core/export_progress.h"
#include "core/globals.h"
#include "core/interpolation.h"
#include "core/layer_primitives.h"
#include "core/number_text.h"
#include "core/progress_observer.h"
#include "core/services.h"
#include "core/settings.h"
#include "core/undo.h"

std::vector<arofdoubleM> BornStationModels;
std::vector<arofrec> BornStationPoints;
arofcomplexM BornAcceptedPositions;
std::vector<arofdoubleM> BornAcceptedModels;
bool BornBusy = false;

namespace {

// Layers of the grid held by BornBoundaries (0 without results).
size_t GridLayers() { return BornBoundaries.size() > 1 ? BornBoundaries.size() - 1 : 0; }

// Points of one station whose time rises against the point before them in
// the list (the first always counts): later receivers start again at early
// times, and their first point is dropped.
std::vector<const BornPoint*> RisingPoints(const arofrec& points) {
  // Each point is compared with its direct predecessor in the list, not with the last one kept:
  // times 1, 2, 4, 1, 2, 4 keep 1, 2, 4, 2, 4. The pointers go into the caller's list, which must
  // outlive them unchanged.
  std::vector<const BornPoint*> kept;
  for (size_t i = 0; i < points.size(); ++i)
    if (i == 0 || points[i].Time > points[i - 1].Time) kept.push_back(&points[i]);
  return kept;
}

// Apparent resistivities of a single-receiver station from the slope s of
// ln(conductivity) against ln(time): 1/((1 + s) sigma / (1 - s)). The spline
// needs five distinct times; without them, or where the transform gives no
// positive resistivity, the point shows 1/sigma.
arofdoubleM SlopeCorrectedResistivities(const std::vector<const BornPoint*>& pts, const arofrec& all) {
  arofdoubleM values(pts.size());
  for (size_t i = 0; i < pts.size(); ++i) values[i] = 1.0 / pts[i]->Conductivity;
  std::vector<std::pair<double, double>> curve;
  for (const BornPoint& p : all) curve.push_back({std::log(p.Time), std::log(p.Conductivity)});
  // Pairs sort by log time, then by log conductivity. Of several points at one time the loop below
  // therefore keeps the least conductive, and the spline gets strictly rising abscissas.
  std::sort(curve.begin(), curve.end());
  arofdoubleM xs, ys;
  for (const auto& [x, y] : curve)
    if (xs.empty() || x > xs.back()) {
      xs.push_back(x);
      ys.push_back(y);
    }
  if (xs.size() < 5) return values;
  AkimaSpline spline;
  BuildAkimaSpline(xs, ys, static_cast<int>(xs.size()), spline);
  for (size_t i = 0; i < pts.size(); ++i) {
    const double s = SplineTableSlope(spline, std::log(pts[i]->Time));
    // With sigma = 0.1 and s = -0.5 this gives 1.5 / (0.5 * 0.1) = 30, where 1/sigma is 10. A
    // slope of -1 divides by zero, 1 gives zero and anything beyond either is negative, so the
    // test below leaves 1/sigma in place.
    const double v = (1.0 - s) / ((1.0 + s) * pts[i]->Conductivity);
    if (std::isfinite(v) && v > 0.0) values[i] = v;
  }
  return values;
}

}  // namespace

bool RunBornLine(const BornLineProgress& AfterStation, po& P) {
  if (BornBusy) return false;
  BornBusy = true;
  StopRequested = false;
  const int count = static_cast<int>(P.Profile.Stations.size());
  // An entry stays empty for a station that is not accepted or, after a stop, not reached.
  BornStationModels.assign(count, {});
  BornStationPoints.assign(count, {});
  BornAcceptedPositions.clear();
  BornAcceptedModels.clear();
  for (int i = 0; i < count; ++i) {
    const bool inverted = InvertBornStation(i, P);
    const StationData& s = P.Profile.Stations[i];
    // Positions must rise strictly among accepted stations. If all of 0, 50, 50, 40, 80 can be
    // inverted, 0, 50 and 80 are accepted; the others are dropped although their inversion has
    // run.
    const bool accepted =
        inverted && (BornAcceptedPositions.empty() || s.Position > BornAcceptedPositions.back().Re);
    if (accepted) {
      arofdoubleM rho(BornModel.size());
      for (size_t k = 0; k < rho.size(); ++k) rho[k] = 1.0 / BornModel[k];
      BornAcceptedPositions.push_back({s.Position, s.Z});
      BornAcceptedModels.push_back(rho);
      BornStationModels[i] = rho;
      BornStationPoints[i] = BornPoints;
    }
    if (AfterStation) AfterStation(i + 1, count);
    // Tested after the callback, so a stop requested while it runs takes effect before the next
    // station. Results accepted so far stay, and the function still returns true.
    if (StopRequested || CurrentProgress().StopPolled()) break;
  }
  BornBusy = false;
  return true;
}

std::vector<BornSectionPoint> BornAppResSectionPoints(const po& P) {
  std::vector<BornSectionPoint> out;
  const StationArray& st = P.Profile.Stations;
  // Both sizes are tested because the station list passed in need not have the length it had
  // during the run.
  for (size_t i = 0; i < BornStationPoints.size() && i < st.size(); ++i) {
    const arofrec& points = BornStationPoints[i];
    if (points.empty()) continue;
    const std::vector<const BornPoint*> kept = RisingPoints(points);
    arofdoubleM values(kept.size());
    if (st[i].Data[1].size() == 1) {
      values = SlopeCorrectedResistivities(kept, points);
    } else {
      for (size_t j = 0; j < kept.size(); ++j) values[j] = 1.0 / kept[j]->Conductivity;
    }
    for (size_t j = 0; j < kept.size(); ++j) out.push_back({st[i].Position, kept[j]->Time, values[j]});
  }
  return out;
}

int BornResistivityColumnSize() {
  const size_t n = GridLayers();
  // Three points in the first layer, two in each inner one and three in the last: 3 + 2(n - 2) + 3
  // = 2n + 2, so 10 for four layers. It must stay in step with the points added in
  // BornResistivitySectionPoints.
  return n >= 2 ? static_cast<int>(2 * n + 2) : 0;
}

std::vector<BornSectionPoint> BornResistivitySectionPoints() {
  std::vector<BornSectionPoint> out;
  const size_t N = GridLayers();
  if (N < 2) return out;
  const arofdoubleM& b = BornBoundaries;
  const double D = BornMaxDepth;
  for (size_t a = 0; a < BornAcceptedModels.size() && a < BornAcceptedPositions.size(); ++a) {
    const arofdoubleM& rho = BornAcceptedModels[a];
    // Skipping the whole station keeps all columns at the same size.
    if (rho.size() != N) continue;
    const double x = BornAcceptedPositions[a].Re, z = BornAcceptedPositions[a].Im;
    // Depth 30 at elevation 100 gives y = -70, which puts all columns on one vertical datum.
    auto add = [&](double depth, double value) { out.push_back({x, depth - z, value}); };
    // Values sit at the thirds of a layer: one from 0 to 3 has points at 1 and 2. No inner
    // boundary thus carries two values, and only the column's top and bottom get a point of their
    // own.
    add(b[0], rho[0]);
    add(b[0] + (b[1] - b[0]) / 3.0, rho[0]);
    add(b[0] + 2.0 * (b[1] - b[0]) / 3.0, rho[0]);
    for (size_t k = 1; k + 1 < N; ++k) {
      add(b[k] + (b[k + 1] - b[k]) / 3.0, rho[k]);
      add(b[k] + 2.0 * (b[k + 1] - b[k]) / 3.0, rho[k]);
    }
    const size_t k = N - 1;
    add(b[k] + (D - b[k]) / 3.0, rho[k]);
    add(b[k] + 2.0 * (D - b[k]) / 3.0, rho[k]);
    add(D, rho[k]);
  }
  return out;
}

bool BornResultsAvailable() { return !BornBoundaries.empty(); }

bool BuildInBornModels(po& P) {
  if (!BornResultsAvailable()) return false;
  // The grid of the run, not the current setting: the layer count may have
  // been changed in the dialog since.
  const size_t N = GridLayers();
  StationArray& st = P.Profile.Stations;
  UndoGroup step(P);
  for (size_t i = 0; i < st.size() && i < BornStationModels.size(); ++i) {
    const arofdoubleM& rho = BornStationModels[i];
    // A station that was not accepted has an empty list here and keeps its present model.
    if (rho.size() != N) continue;
    StationData& s = st[i];
    // The count is set first because the loops below write N parameters and N - 1 thicknesses by
    // index. The last layer has no thickness: boundaries 0, 5, 12, 25 give three layers with
    // thicknesses 5 and 7.
    SetLayerCount(s, static_cast<int>(N));
    for (size_t k = 0; k < N; ++k) {
      s.Params[0][k] = rho[k];
      s.Params[1][k] = 0.0;
    }
    for (size_t k = 0; k + 1 < N; ++k) s.Thickness[k] = BornBoundaries[k + 1] - BornBoundaries[k];
    DepthsFromThicknesses(s);
    // The response held so far belongs to the replaced model.
    s.ResponseValid = false;
  }
  CurrentViews().RefreshSections(P);
  // The new models of the line are one undo step (UndoGroup above).
  return true;
}

bool ExportBornMod1D(const std::string& FileName, const std::string& ProgramFile, const po& P,
                     std::string* Message, ExportProgress* Progress) {
  if (!BornResultsAvailable()) {
    if (Message) *Message = "no results";
    return false;
  }
  const size_t N = GridLayers();
  arofdoubleM thick;
  for (size_t k = 0; k + 1 < N; ++k) thick.push_back(BornBoundaries[k + 1] - BornBoundaries[k]);
  const std::string program = std::filesystem::path(ProgramFile).filename().string();
  const StationArray& st = P.Profile.Stations;
  std::string out = "format: qorv1d_models\n";
  out += "software: " + program + "\n";
  // The length unit is the program's units setting, as in every other
  // model file it writes.
  out += UnitsKilometres ? "units: km\n" : "units: m\n";
  out += "sounding_number: " + std::to_string(st.size()) + "\n";
  // The blocks take about as long as the writing.
  if (Progress) Progress->Part(0, 60);
  for (size_t i = 0; i < st.size(); ++i) {
    // Asked at stations 0, 256, 512 and so on. The text is still only in memory, so a stop here
    // writes nothing.
    if (i % 256 == 0 && !ExportStep(Progress, i, st.size())) {
      if (Message) *Message = ExportStoppedText(FileName);
      return false;
    }
    const StationData& s = st[i];
    const std::string n = "sounding_" + std::to_string(i + 1);
    // A station without a model still gets its block, with par_rho and par_thick left empty, so
    // the number of blocks agrees with sounding_number.
    const bool has = i < BornStationModels.size() && BornStationModels[i].size() == N;
    out += n + "_title: " + s.Title + "\n";
    out += n + "_XYZ: " + FloatToStr23(s.X) + " " + FloatToStr23(s.Y) + " " + FloatToStr23(s.Z) + "\n";
    out += n + "_line_pos: " + FloatToStr23(s.Position) + "\n";
    out += "numb_of_layers: " + std::to_string(N) + "\n";
    out += "pars_names: rho\n";
    out += "is_log_pars: true\n";
    out += "par_rho: " + (has ? FloatArrayToStr(BornStationModels[i], "", 2, true) : std::string()) + "\n";
    out += "par_thick: " + (has ? FloatArrayToStr(thick, "", 2, true) : std::string()) + "\n";
  }
  if (!Progress) return WriteFileAtomically(FileName, out, Message);
  Progress->Part(60, 100);
  std::string said;
  const bool ok = WriteExportFile(FileName, out, said, Progress);
  if (!ok && Message) *Message = said;
  return ok;
}
