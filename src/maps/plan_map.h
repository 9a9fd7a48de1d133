#pragma once
// The plan map's points without its window: one value per station of the
// whole project in the X-Y plane (a model slice at a depth, a level or a
// layer, the data at one channel, the elevations, the integral resistivity),
// the removal of stations at the same place, and the short station labels.
// Qt-free; the window (maps/ui/plan_map_window.h) triangulates and draws them.

#include <string>
#include <vector>

#include "core/arrays.h"
#include "core/project_state.h"

// One point of a plan map: the station title, its place and its value.
struct pp3 {
  std::string Name;
  double X = 0.0;
  double Y = 0.0;
  double Value = 0.0;
};
using arofp3 = std::vector<pp3>;

// The kinds of CollectPlanPoints.
enum PlanPointKind : int {
  kPlanModelAtDepth = 0,
  kPlanData = 1,
  kPlanTopography = 2,
  kPlanIntegralResistivity = 4,
};

// The model slice's items in the parameter box: "Int resistivity", the five
// parameters, "Thickness", "Absolute depth", "Depth from topo".
constexpr int kPlanItemIntResistivity = 0;
constexpr int kPlanItemThickness = 6;
constexpr int kPlanItemAbsoluteDepth = 7;
constexpr int kPlanItemDepthFromTopo = 8;
constexpr int kPlanItemCount = 9;

// Points of one kind over ProfileData.AllStations; nothing without survey lines.
//  kind 0: parameter index1 (0..4) sampled at eleven depths over windowSize
//          around the depth below the surface (depth; with absolute, the level
//          Z - depth), the geometric mean for resistivity, else the mean;
//  kind 1: data kind index1 at channel index2 of receiver 0, or at channel 0
//          of receiver index2 when the project has one channel and several
//          receiver positions;
//  kind 2: the elevation Z;
//  kind 4: the thickness-weighted mean resistivity above the half-space (a
//          station of one layer has none and gives no point).
// Kinds 0 and 4 take only stations on some line. A station at exactly the
// place of a point already collected is skipped.
void CollectPlanPoints(const po& P, int kind, int index1, int index2, arofp3& points, bool absolute, double depth,
                       double windowSize);

// The layer slice: item q of the parameter box less one (0..4 parameters, 5
// thickness, 6 absolute depth, 7 depth from the surface) of layer j (0-based)
// of every station; nothing without survey lines.
void CollectLayerPoints(const po& P, int q, int j, arofp3& points);

// The points in order without those closer than 0.01 to an earlier one.
arofp3 DropNearPoints(const arofp3& points);

// The station labels: the first character taken (1-based) and the number of
// trailing characters dropped, less one, from the titles of all stations.
struct PlanLabelWindow {
  int Start = 1;
  int Suffix = 0;
};
PlanLabelWindow ComputePlanLabelWindow(const arofstrM& titles);
// The label of a title: titles of up to 5 characters are their own label.
std::string PlanLabel(const std::string& title, const PlanLabelWindow& window);

// The colour scale of a slice is logarithmic.
bool PlanSliceLogarithmic(bool topography, bool modelSlice, int mode, int item, int dataKind);
