#pragma once

#include <string>
#include <vector>

#include "core/arrays.h"

// The repeated decays of one data point as the "Curve selector" shows them:
// the input curves with a "used" flag per point and a shown flag per curve,
// the result curve built from the shown ones, and the fields the user may
// edit. Readers fill it, have it answered and take the result back.
struct SelectorCurve {
  std::string Title;
  arofdoubleM X, Y;
  arofdoubleM Used;  // "ind1": 1 used, 0 not used (drawn as a cross)
  bool Shown = true;  // the legend's check box
};

struct CurveSelection {
  std::string Title;
  std::vector<SelectorCurve> Curves;  // the input curves
  arofdoubleM ResultX, ResultY;       // the "result" curve
  bool Smooth = false;                // "smooth"
  bool Skip = false;                  // "skip"
  int SmoothPosition = 5;             // the track bar, 0..10
  bool LogAxis = true;                // the value axis is logarithmic
  // "X - coordinate ", "Y coordinate", "Elevation", "Sounding name".
  std::string Edit1 = "0", Edit2 = "0", Edit3 = "0", Edit4 = "0";
};

// The result curve: per point of the first input curve the median of the
// shown curves' values there (in signed-log form on a logarithmic axis),
// smoothed over three points when "smooth" is checked.
void RebuildResultCurve(CurveSelection& S);
// The scale of the signed logarithm for the shown curves.
double SelectionLogScale(const CurveSelection& S);
// The result from the decay smoothing of every point of the shown curves,
// points not used weighing 1/100; nothing happens with fewer than four.
void SmoothSelectedCurves(CurveSelection& S);

// Shows the selector for one group of repeated readings; true for "Next
// data point", false for "Average all" (or the window closed). The default
// answers "Next data point" with everything as given; the application
// installs its window and tests a scripted one.
class CurveSelectorAsker {
 public:
  virtual ~CurveSelectorAsker() = default;
  virtual bool Ask(CurveSelection& Selection);
};
CurveSelectorAsker& CurrentCurveSelectorAsker();
// Installs an asker (nullptr restores the default). The caller keeps ownership.
void InstallCurveSelectorAsker(CurveSelectorAsker* Asker);
