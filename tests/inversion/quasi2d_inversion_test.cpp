#include <gtest/gtest.h>

#include <cmath>
#include <chrono>
#include <string>
#include <thread>

#include "core/transform_weights.h"
#include "forward/forward_engine.h"
#include "inversion/quasi2d_inversion.h"
#include "inversion_fixture.h"

namespace {

const LayeredModel Smooth{{100, 60, 30}, {20, 40}};
const LayeredModel Sharp{{100, 10, 1000}, {20, 40}};
const LayeredModel Uniform{{50, 50, 50}, {20, 40}};

// Stops the run when the first iteration has been reported.
class StopAfterFirstIteration : public ProgressObserver {
 public:
  int Iterations = 0;
  void Progress(int, const std::string& Text) override {
    if (Text.rfind("Iteration ", 0) == 0 && Text.find('%') != std::string::npos) {
      ++Iterations;
      StopRequested = true;
    }
  }
};

class Quasi2DTest : public InversionTest {
 protected:
  // The forward model's caches belong to one data set, as after an import.
  void SetUp() override {
    InversionTest::SetUp();
    ClearForwardModelCache();
    ClearHankelBasisCache();
  }
  // `count` stations with the data of `truth`, starting from `start`.
  void MakeLine(const LayeredModel& truth, const LayeredModel& start, int count, bool timeDomain = true) {
    TimeDomain = timeDomain;
    MakeGrid(timeDomain);
    StationData s = MakeSounding(truth, timeDomain);
    SetModel(s, start);
    Install(s, count);
  }
  static double Relative(double a, double b) { return std::fabs(a / b - 1.0); }
};

TEST_F(Quasi2DTest, IdenticalStationsReachTheTargetWithIdenticalModels) {
  struct Case {
    const char* name;
    bool timeDomain;
    bool optimization;
    LayeredModel truth;
    int iterations;
    double maxMisfit;
    double modelTolerance;  // relative, against the truth
  } cases[] = {
      {"time domain, fixed damping", true, false, Smooth, 8, 0.1, 0.005},
      {"time domain, damping search", true, true, {{100, 100, 100}, {20, 40}}, 10, 0.5, 0.01},
      {"frequency domain, fixed damping", false, false, Smooth, 8, 0.5, 0.02},
  };
  for (const Case& c : cases) {
    TearDown();
    SetUp();
    MakeLine(c.truth, Uniform, 3, c.timeDomain);
    Optimization = c.optimization;
    MaxIterations = c.iterations;
    InvertPseudo2D();
    const auto& st = Project.Profile.Stations;
    for (int s = 0; s < 3; ++s) {
      EXPECT_TRUE(Finite(st[s])) << c.name;
      EXPECT_LT(st[s].Misfit, c.maxMisfit) << c.name << " station " << s;
      for (int k = 0; k < 3; ++k) {
        EXPECT_LT(Relative(st[s].Params[0][k], c.truth.rho[k]), c.modelTolerance)
            << c.name << " " << s << "/" << k;
        EXPECT_LT(Relative(st[s].Params[0][k], st[0].Params[0][k]), 1e-3) << c.name << " " << s << "/" << k;
      }
      EXPECT_EQ(st[s].Thickness, c.truth.h) << c.name;
    }
    EXPECT_TRUE(DefaultInvert[5]);
  }
}

// Two pairs of stations over different earths: the smoothness term pulls the
// neighbours across the step together; a boundary drawn between them cuts the
// lateral links, and the step comes out sharper.
TEST_F(Quasi2DTest, LateralStepIsSmoothedUnlessABoundaryCutsTheLink) {
  const LayeredModel right{{300, 60, 30}, {20, 40}};
  double contrast[2] = {0, 0};
  for (int withBoundary = 0; withBoundary < 2; ++withBoundary) {
    TearDown();
    SetUp();
    MakeLine(Smooth, Uniform, 4);
    const StationData other = MakeSounding(right, true);
    for (int s = 2; s < 4; ++s) Project.Profile.Stations[s].Data = other.Data;
    MaxIterations = 6;
    if (withBoundary) WindowInputs.Boundaries = {{{150, -10}, {150, 1000}}};
    InvertPseudo2D();
    const auto& st = Project.Profile.Stations;
    contrast[withBoundary] = st[2].Params[0][0] / st[1].Params[0][0];
    EXPECT_GT(contrast[withBoundary], 1.0);
    EXPECT_LT(contrast[withBoundary], 3.0);
    for (const auto& s : st) EXPECT_TRUE(Finite(s));
  }
  EXPECT_GT(contrast[1], contrast[0] * 1.05) << contrast[0] << " " << contrast[1];
}

TEST_F(Quasi2DTest, StopAfterFirstIterationLeavesValidModelsAndUndoRestoresTheStart) {
  MakeLine(Sharp, Uniform, 3);
  UndoPush(Project);
  StopAfterFirstIteration stop;
  InstallProgress(&stop);
  MaxIterations = 20;
  InvertPseudo2D();
  EXPECT_EQ(stop.Iterations, 1);
  for (const auto& s : Project.Profile.Stations) {
    EXPECT_TRUE(Finite(s));
    EXPECT_NE(s.Params[0], Uniform.rho);
    EXPECT_EQ(s.Thickness, Uniform.h);
  }
  EXPECT_TRUE(DefaultInvert[5]);
  UndoStep(Project, -1);
  EXPECT_EQ(Project.Profile.Stations[0].Params[0], Uniform.rho);
}

// Stops at the given report (counting every processing of window messages).
class StopAtReport : public ProgressObserver {
 public:
  explicit StopAtReport(int n) : n_(n) {}
  void Progress(int, const std::string&) override {
    if (++calls_ == n_) StopRequested = true;
  }

 private:
  int n_, calls_ = 0;
};

// Three stations: three reports while sensitivities are computed (one per
// station), one after them, then for each damping candidate one before it and
// three while its stations are computed. Stopping before the first candidate
// keeps the start; stopping before the seventh keeps the best of six, which
// lowers the objective.
TEST_F(Quasi2DTest, StopDuringDampingSearchKeepsAnEvaluatedModelWithItsResponse) {
  struct Case {
    int stopAt;
    bool changed;
  } cases[] = {{5, false}, {29, true}};
  for (const Case& c : cases) {
    TearDown();
    SetUp();
    MakeLine(Smooth, Uniform, 3);
    StopAtReport stop(c.stopAt);
    InstallProgress(&stop);
    InvertPseudo2D();
    for (const auto& s : Project.Profile.Stations) {
      EXPECT_TRUE(Finite(s));
      double change = 0;  // the start value goes through the map and back: rounding only
      for (int k = 0; k < 3; ++k) change = std::max(change, Relative(s.Params[0][k], Uniform.rho[k]));
      EXPECT_EQ(change > 1e-9, c.changed) << c.stopAt;
      StationData fresh = s;
      StationForwardResponse(fresh, false, true, false);
      EXPECT_DOUBLE_EQ(fresh.Misfit, s.Misfit) << c.stopAt;
    }
    InstallProgress(nullptr);
  }
}

// Every station ends with the curves of its own final model, also when the
// last damping search's best candidate was not the last one it computed (the
// search goes back to it without computing it again): the runs below end in
// such a search.
TEST_F(Quasi2DTest, StationsEndWithTheCurvesOfTheirModels) {
  struct Case {
    bool timeDomain;
    int iterations;
  } cases[] = {{true, 5}, {false, 8}};
  for (const Case& c : cases) {
    SCOPED_TRACE((c.timeDomain ? "time domain, " : "frequency domain, ") + std::to_string(c.iterations));
    TearDown();
    SetUp();
    // Two pairs of stations over different earths.
    MakeLine(Smooth, Uniform, 4, c.timeDomain);
    const StationData other = MakeSounding(Sharp, c.timeDomain);
    for (int s = 2; s < 4; ++s) Project.Profile.Stations[s].Data = other.Data;
    MaxIterations = c.iterations;
    InvertPseudo2D();
    for (const auto& s : Project.Profile.Stations) {
      StationData fresh = s;
      StationForwardResponse(fresh, false, true, false);
      EXPECT_EQ(fresh.Calc, s.Calc);
      EXPECT_EQ(fresh.AppResCalc, s.AppResCalc);
      EXPECT_EQ(fresh.Misfit, s.Misfit);
    }
  }
}

// Lines with nothing to fit only recompute the misfits (and push the undo
// step): one station, a first model whose arrays disagree on the layer
// count, no datum with a weight.
TEST_F(Quasi2DTest, LinesWithNothingToFitOnlyRecomputeTheMisfit) {
  enum Kind { OneStation, BrokenFirstModel, NoWeights };
  for (Kind kind : {OneStation, BrokenFirstModel, NoWeights}) {
    TearDown();
    SetUp();
    MakeLine(Sharp, Uniform, kind == OneStation ? 1 : 3);
    auto& st = Project.Profile.Stations;
    if (kind == BrokenFirstModel) st[0].Params[1].resize(2);
    if (kind == NoWeights)
      for (auto& s : st) s.Weights[1][0].assign(s.Weights[1][0].size(), 0.0);
    const auto before = st;
    for (auto& s : st) s.Misfit = MissingValue;
    InvertPseudo2D();
    for (size_t s = 0; s < st.size(); ++s) {
      EXPECT_EQ(st[s].Params, before[s].Params) << kind;
      EXPECT_EQ(st[s].Thickness, before[s].Thickness) << kind;
      if (kind != NoWeights) {
        EXPECT_NE(st[s].Misfit, MissingValue) << kind;
      }
    }
    EXPECT_EQ(Project.Undo.Position, 0) << kind;
  }
}

// Every style, norm, reference and weighting finishes with finite models and
// lowers the misfit.
TEST_F(Quasi2DTest, StylesNormsAndWeightingsLowerTheMisfit) {
  struct Case {
    int style;
    double norm;
    int reference;
    bool robust;
    bool polarizability;  // inverted as well
  } cases[] = {{0, 2, 2, false, false}, {0, 0, 0, false, false}, {1, 1, 1, false, false},
               {2, 2, 0, true, false},  {2, 0, 2, false, false}, {0, 2, 2, false, true}};
  for (const Case& c : cases) {
    TearDown();
    SetUp();
    MakeLine(Smooth, Uniform, 3);
    InversionStyle = c.style;
    SmoothnessNorm = c.norm;
    ReferenceModelKind = c.reference;
    RobustWeights = c.robust;
    DefaultInvert[1] = c.polarizability;
    Optimization = false;
    MaxIterations = 3;
    auto& st = Project.Profile.Stations;
    for (auto& s : st) {
      StationForwardResponse(s, false, true, false);
      s.Params[0][2] = 40;  // the stations differ, so lateral terms take part
    }
    const double start = st[1].Misfit;
    InvertPseudo2D();
    for (const auto& s : st) {
      EXPECT_TRUE(Finite(s)) << c.style << " " << c.norm;
      for (double eta : s.Params[1]) EXPECT_TRUE(eta >= 0 && eta <= 60) << eta;
      EXPECT_LT(s.Misfit, 0.5 * start) << c.style << " " << c.norm << " " << c.reference;
    }
  }
}

// No iteration limit below one makes the run endless; fixed values and
// permeability (which has no map here) keep their values.
TEST_F(Quasi2DTest, FixedValuesAndPermeabilityStayAndRunEndsWithoutIterationLimit) {
  MakeLine(Smooth, Uniform, 3);
  MaxIterations = 0;
  DefaultInvert[4] = true;
  for (auto& s : Project.Profile.Stations) {
    s.ParamFixed[0].assign(3, 0);
    s.ParamFixed[0][1] = 1;
    s.Params[0][1] = 47.3;
    s.Params[4].assign(3, 1.0);
  }
  InvertPseudo2D();
  for (const auto& s : Project.Profile.Stations) {
    EXPECT_TRUE(Finite(s));
    EXPECT_EQ(s.Params[0][1], 47.3);
    EXPECT_NE(s.Params[0][0], 50.0);
    EXPECT_EQ(s.Params[4], (arofdoubleM{1, 1, 1}));
  }
}

// Each iteration redraws what shows the models; the pseudo-sections, which
// show the unchanged observed data, are refilled once, after the last
// iteration (and after the model views of that last step).
TEST_F(Quasi2DTest, SlowIterationsRedrawTheModelViewsAndTheDataViewsOnceAtTheEnd) {
  class RecordingViews : public ViewServices {
   public:
    std::string Calls;
    void RefreshSections(po&) override { Calls += 'S'; }
    void RefreshCurves(po&) override { Calls += 'C'; }
  } views;
  MakeLine(Smooth, Uniform, 3);
  Optimization = false;
  MaxIterations = 3;
  // A slow iteration (here: a view that takes its time to draw) is followed
  // by a redraw of the models; iterations faster than the redraw interval
  // are not, and the end redraws models and data once.
  InstallViews(&views);
  InvertPseudo2D();
  EXPECT_EQ(views.Calls, "SC");
  class SlowViews : public ViewServices {
   public:
    std::string Calls;
    void RefreshSections(po&) override { Calls += 'S'; }
    void RefreshCurves(po&) override { Calls += 'C'; }
    void RedrawCalculatedCurves(po&, int) override {}
  } slow;
  class SlowProgress : public ProgressObserver {
   public:
    void Progress(int, const std::string& Text) override {
      if (Text.find('%') != std::string::npos) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(70));
    }
  } wait;
  TearDown();
  SetUp();
  MakeLine(Smooth, Uniform, 3);
  Optimization = false;
  MaxIterations = 2;
  InstallViews(&slow);
  InstallProgress(&wait);
  InvertPseudo2D();
  InstallProgress(nullptr);
  InstallViews(nullptr);
  // Each iteration makes seven reports (three station counts for the
  // sensitivities, one after them, three for the step's responses) of 70 ms
  // each: every iteration is slower than the redraw interval.
  EXPECT_EQ(slow.Calls, "SSSC");
}

TEST_F(Quasi2DTest, StationsOnAnotherGridTakeTheFirstStationsModel) {
  MakeLine(Smooth, Uniform, 3);
  auto& st = Project.Profile.Stations;
  // Station 1: two layers. Station 2: the same grid below a top at 10.3 m
  // (its depths differ from the first station's only by rounding).
  SetModel(st[1], {{70, 80}, {15}});
  st[1].TopDepth = 5;
  DepthsFromThicknesses(st[1]);
  st[1].DepthLimits.assign(2, Complex{1, 2});
  st[2].TopDepth = 10.3;
  DepthsFromThicknesses(st[2]);
  st[2].Params[0] = {11, 22, 33};
  PrepareQ2d();
  EXPECT_EQ(st[1].Params[0], st[0].Params[0]);
  EXPECT_EQ(st[1].Thickness, st[0].Thickness);
  EXPECT_EQ(st[1].Depth, (arofdoubleM{5, 25, 65}));
  EXPECT_EQ(st[1].DepthLimits, arofcomplexM(3, Complex{0, 0}));
  EXPECT_EQ(st[2].Params[0], (arofdoubleM{11, 22, 33}));
  EXPECT_EQ(Q2dParams.size(), 9u);
}

TEST_F(Quasi2DTest, DataScaleFollowsTheSignsOfTheDecays) {
  struct Case {
    const char* name;
    bool signChange;
    double minLogDecade;
    bool expectZero;
  } cases[] = {
      {"decays of one sign: plain logarithm", false, -0.0001, true},
      {"a sign change: a signed-log scale", true, -0.0001, false},
      {"Min log decade set", true, 0.003, false},
  };
  for (const Case& c : cases) {
    TearDown();
    SetUp();
    MakeLine(Smooth, Uniform, 2);
    MinLogDecade = c.minLogDecade;
    double largest = 0;
    for (auto& s : Project.Profile.Stations) {
      auto& row = s.Data[1][0];
      for (double v : row) largest = std::max(largest, std::fabs(v));
      if (c.signChange)
        for (size_t k = row.size() - 5; k < row.size(); ++k) row[k] = -row[k];
    }
    PrepareQ2d();
    if (c.expectZero)
      EXPECT_EQ(Q2dDataScale, 0.0) << c.name;
    else if (c.minLogDecade > 0)
      EXPECT_EQ(Q2dDataScale, c.minLogDecade) << c.name;
    else {
      EXPECT_GT(Q2dDataScale, 0.0) << c.name;
      EXPECT_LE(Q2dDataScale, largest) << c.name;
    }
    EXPECT_EQ(Q2dData.size(), 50u) << c.name;
  }
}

// A decay with a single gate of the other sign: the signed logarithm keeps
// that gate within a few decades of its neighbours (a scale far below the
// readings would make it a jump of tens of decades, which a least-squares
// fit closes only by driving the late response towards zero).
TEST_F(Quasi2DTest, OneGateOfTheOtherSignStaysWithinAFewDecades) {
  MakeLine(Smooth, Uniform, 2);
  auto& row = Project.Profile.Stations[0].Data[1][0];
  row[row.size() - 3] = -row[row.size() - 3];
  PrepareQ2d();
  ASSERT_GT(Q2dStationScale[0], 0.0);
  double largest = 0;
  for (size_t d = 0; d + 1 < Q2dData.size(); ++d)
    if (Q2dData[d].Station == 0 && Q2dData[d + 1].Station == 0)
      largest = std::max(largest, std::fabs(Q2dData[d + 1].ObservedT - Q2dData[d].ObservedT));
  EXPECT_LT(largest, 6.0);
}

// One sounding whose late gates swing from one sign to the other (noise
// about zero, which no layered model follows) does not spoil its
// neighbours: they fit about as well as on a line where that sounding is
// clean, and only the odd one gets a signed-log scale.
TEST_F(Quasi2DTest, AnUnfittableSoundingLeavesItsNeighboursFit) {
  arofdoubleM clean;
  for (bool odd : {false, true}) {
    TearDown();
    SetUp();
    MakeLine(Smooth, Uniform, 5);
    MaxIterations = 8;
    if (odd) {
      auto& row = Project.Profile.Stations[2].Data[1][0];
      for (size_t k = row.size() - 10; k < row.size(); ++k) row[k] = k % 2 ? -row[k] : row[k];
    }
    InvertPseudo2D();
    if (odd) {
      EXPECT_EQ(Q2dStationScale, (arofdoubleM{0, 0, Q2dStationScale[2], 0, 0}));
      EXPECT_GT(Q2dStationScale[2], 0.0);
    }
    for (int s = 0; s < 5; ++s) {
      const double m = Project.Profile.Stations[s].Misfit;
      if (!odd) {
        clean.push_back(m);
      } else if (s != 2) {
        EXPECT_LT(m, std::max(2.0 * clean[s], clean[s] + 1.0)) << "station " << s;
      }
    }
  }
}

// A zero reading has no logarithm: it is left out instead of turning the
// whole fit into NaN.
TEST_F(Quasi2DTest, ZeroReadingIsLeftOutOfTheLogarithmicFit) {
  MakeLine(Smooth, Uniform, 2);
  Project.Profile.Stations[1].Data[1][0][3] = 0.0;
  MaxIterations = 2;
  PrepareQ2d();
  EXPECT_EQ(Q2dDataScale, 0.0);
  EXPECT_EQ(Q2dData.size(), 49u);
  InvertPseudo2D();
  for (const auto& s : Project.Profile.Stations) EXPECT_TRUE(Finite(s));
  EXPECT_NE(Project.Profile.Stations[1].Params[0], Uniform.rho);
}

// The sparse Jacobian against finite differences of the transformed
// responses (step in the free variable of one resistivity).
TEST_F(Quasi2DTest, JacobianMatchesFiniteDifferences) {
  for (bool timeDomain : {true, false}) {
    TearDown();
    SetUp();
    MakeLine(Smooth, Uniform, 2, timeDomain);
    PrepareQ2d();
    WriteQ2dModels();
    Q2dForward();
    ASSERT_TRUE(BuildQ2dJacobian());
    const int j = 4;  // station 1, layer 1
    std::vector<double> before;
    for (const auto& d : Q2dData) before.push_back(d.CalculatedT);
    Q2dParams[j].Free += 1e-5;
    WriteQ2dModels();
    Q2dForward();
    int checked = 0;
    for (int e = Q2dColumns.RowStart[j]; e < Q2dColumns.RowStart[j + 1]; ++e) {
      const int d = Q2dColumns.Columns[e];
      EXPECT_EQ(Q2dData[d].Station, 1);
      const double fd = (Q2dData[d].CalculatedT - before[d]) / 1e-5;
      if (std::fabs(Q2dColumns.Values[e]) < 1e-2) continue;
      EXPECT_NEAR(Q2dColumns.Values[e], fd, 2e-3 * std::fabs(fd)) << timeDomain << " datum " << d;
      ++checked;
    }
    EXPECT_GT(checked, 5) << timeDomain;
  }
}

}  // namespace
