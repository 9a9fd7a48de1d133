#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>

#include "core/atomic_file.h"
#include "core/number_text.h"
#include "core/station_misfit.h"
#include "core/station_ops.h"
#include "core/temp_folder.h"
#include "inversion/correlation_analysis.h"
#include "inversion/equivalence_models.h"
#include "inversion/inversion_drivers.h"
#include "inversion/layer_summary.h"
#include "inversion/model_table_file.h"
#include "inversion_fixture.h"

namespace {

// A conductor 5 m thick at 100 m in a 100 ohm-m host: the data see its
// conductance far better than its thickness or resistivity alone.
const LayeredModel ThinConductor{{100, 2, 100}, {100, 5}};

class ModelAnalysisTest : public InversionTest {
 protected:
  StationData& InstallThinConductor() {
    TimeDomain = true;
    MakeGrid(true);
    StationData s = MakeSounding(ThinConductor, true);
    StationData& st = Install(s);
    StationForwardResponse(st, false, true, false);
    return st;
  }
};

// ---- correlation ----

TEST_F(ModelAnalysisTest, CorrelationMatrixIsSymmetricWithUnitDiagonalAndSeesTheConductanceTradeOff) {
  StationData& st = InstallThinConductor();
  CorrelationFlags flags;
  ararofdoubleM r;
  ComputeCorrelationMatrix(st, flags, r);
  // Resistivities of three layers and two thicknesses are free.
  const int p = 5;
  ASSERT_EQ(r.size(), static_cast<size_t>(p + 3));
  for (int i = 0; i < p; ++i) {
    EXPECT_NEAR(r[i][i], 1.0, 1e-12);
    for (int j = 0; j < p; ++j) {
      EXPECT_NEAR(r[i][j], r[j][i], 1e-9) << i << "," << j;
      EXPECT_LE(std::fabs(r[i][j]), 1.0 + 1e-9);
    }
  }
  // Parameter order: rho1, rho2, rho3, h1, h2. The conductor's data fix
  // h2 / rho2: more thickness needs more resistivity, so the estimates of
  // the two move together; no other pair is coupled as strongly.
  int kind = -1, layer = -1;
  ASSERT_TRUE(CorrelationParameter(flags, 1, kind, layer));
  EXPECT_EQ(kind, 0);
  EXPECT_EQ(layer, 1);
  ASSERT_TRUE(CorrelationParameter(flags, 4, kind, layer));
  EXPECT_EQ(kind, 5);
  EXPECT_EQ(layer, 1);
  EXPECT_GT(r[1][4], 0.25);
  for (int i = 0; i < p; ++i)
    for (int j = 0; j < i; ++j) {
      if (i == 4 && j == 1) continue;
      EXPECT_LT(std::fabs(r[i][j]), r[1][4]) << i << "," << j;
    }
  // Values and intervals around them.
  EXPECT_DOUBLE_EQ(r[p][1], 2.0);
  EXPECT_DOUBLE_EQ(r[p][4], 5.0);
  for (int i = 0; i < p; ++i) {
    ASSERT_NE(r[p + 1][i], MissingValue) << i;
    EXPECT_LE(r[p + 1][i], r[p][i]);
    EXPECT_GE(r[p + 2][i], r[p][i]);
  }
}

TEST_F(ModelAnalysisTest, CorrelationNeedsTwoFreeParametersAndZeroesAnUnseenOne) {
  StationData& st = InstallThinConductor();
  CorrelationFlags flags;
  ararofdoubleM r;
  // One free parameter: nothing to correlate.
  st.ParamFixed[0] = {true, true, false};
  st.ThicknessFixed = {true, true};
  ComputeCorrelationMatrix(st, flags, r);
  EXPECT_TRUE(r.empty());
  // A layer far below what the data reach has no sensitivity.
  st.ParamFixed[0] = {false, false, false};
  st.ThicknessFixed = {false, false};
  SetModel(st, {{100, 2, 100, 100}, {100, 5, 1e6}});
  StationForwardResponse(st, false, true, false);
  st.ParamFixed[0] = {true, true, true, false};
  st.ThicknessFixed = {true, true, true};
  st.ParamFixed[0][1] = false;
  ComputeCorrelationMatrix(st, flags, r);
  ASSERT_EQ(r.size(), 5u);
  EXPECT_EQ(r[0][1], 0.0);
  EXPECT_EQ(r[1][0], 0.0);
}

TEST_F(ModelAnalysisTest, CorrelationOfSeveralUnseenParametersStaysSymmetricWithinOneAndMarksThem) {
  // Two layers below a thousand-kilometre-thick one: the data see neither
  // of them, nor that thickness, nor the boundary between them.
  StationData& st = InstallThinConductor();
  SetModel(st, {{100, 2, 100, 50, 500}, {100, 5, 1e6, 1e5}});
  StationForwardResponse(st, false, true, false);
  CorrelationFlags flags;
  ararofdoubleM r;
  arofboolM unresolved;
  ComputeCorrelationMatrix(st, flags, r, Project, &unresolved);
  const int p = 9;  // five resistivities, four thicknesses
  ASSERT_EQ(r.size(), static_cast<size_t>(p + 3));
  ASSERT_EQ(unresolved.size(), static_cast<size_t>(p));
  // rho4, rho5, h3 and h4 are unseen; rho1..3, h1 and h2 are seen.
  const bool expected[p] = {false, false, false, true, true, false, false, true, true};
  for (int i = 0; i < p; ++i) {
    EXPECT_EQ(static_cast<bool>(unresolved[i]), expected[i]) << i;
    EXPECT_EQ(r[i][i], 1.0) << i;
    for (int j = 0; j < p; ++j) {
      ASSERT_TRUE(std::isfinite(r[i][j])) << i << "," << j;
      EXPECT_EQ(r[i][j], r[j][i]) << i << "," << j;
      EXPECT_LE(std::fabs(r[i][j]), 1.0) << i << "," << j;
      if (i != j && (expected[i] || expected[j])) {
        EXPECT_EQ(r[i][j], 0.0) << i << "," << j;
      }
    }
    // An unseen parameter has no interval.
    EXPECT_EQ(r[p + 1][i] == MissingValue, expected[i]) << i;
    EXPECT_EQ(r[p + 2][i] == MissingValue, expected[i]) << i;
  }
}

TEST_F(ModelAnalysisTest, MisfitMapSpansAFactorFiveAndLeavesTheStationAsItWas) {
  StationData& st = InstallThinConductor();
  for (auto& row : st.Data[1])
    for (double& v : row) v *= 1.01;
  StationMisfit(st);
  const StationData before = st;
  CorrelationMap map;
  ASSERT_TRUE(CorrelationMisfitMap(0, 1, 5, 1, map));
  ASSERT_EQ(map.Map.size(), 9u);
  EXPECT_NEAR(map.Values2.front(), 1.0, 1e-12);
  EXPECT_NEAR(map.Values2.back(), 25.0, 1e-9);
  EXPECT_NEAR(map.Values1[4], 2.0, 1e-12);
  EXPECT_NEAR(map.Axis2[4], std::log(5.0), 1e-12);
  // The centre is the present model: it reads the station's own misfit
  // against the observed curves; the ridge of equal conductance (values
  // 2 * 5^((j-4)/4), 5 * 5^((k-4)/4)) stays far lower than the corners off it.
  EXPECT_NEAR(map.Map[4][4], before.Misfit, 1e-9);
  EXPECT_GT(map.Map[4][4], 0.5);
  EXPECT_LT(map.Map[8][8], map.Map[0][8]);
  EXPECT_LT(map.Map[0][0], map.Map[8][0]);
  const StationData& after = Project.Profile.Stations[0];
  EXPECT_EQ(after.Data, before.Data);
  EXPECT_EQ(after.Params, before.Params);
  EXPECT_EQ(after.Thickness, before.Thickness);
  EXPECT_NEAR(after.Misfit, before.Misfit, 1e-9);
}

// ---- equivalence ----

TEST_F(ModelAnalysisTest, EquivalentModelsFitTheDataAndKeepTheConductance) {
  StationData& st = InstallThinConductor();
  const StationData before = st;
  std::vector<EquivalentModel> models;
  arofdoubleM misfits;
  const double error = 3.0;
  ASSERT_TRUE(FindEquivalentModels(0, models, error, misfits));
  ASSERT_EQ(models.size(), misfits.size());
  ASSERT_GT(models.size(), 4u);
  // At most 25 steps each way per free value (three resistivities, two
  // thicknesses): no linearised range here reaches beyond a factor of 10.
  EXPECT_LE(models.size(), 5u * 50u + 1u);
  // The station's own model is the last entry and stays untouched.
  EXPECT_EQ(models.back().Values, before.Params[0]);
  const StationData& own = Project.Profile.Stations[0];
  EXPECT_EQ(own.Params, before.Params);
  EXPECT_EQ(own.Thickness, before.Thickness);
  EXPECT_EQ(own.ParamFixed, before.ParamFixed);
  EXPECT_EQ(own.ThicknessFixed, before.ThicknessFixed);
  EXPECT_EQ(MaxIterations, 20);
  // Every recorded model fits within the error.
  double hMin = 1e9, hMax = 0, sMin = 1e9, sMax = 0;
  for (size_t i = 0; i < models.size(); ++i) {
    EXPECT_LE(misfits[i], error + 1e-9);
    StationData check = before;
    check.Params[0] = models[i].Values;
    check.Thickness = models[i].Thicknesses;
    StationForwardResponse(check, false, true, false);
    EXPECT_LE(check.Misfit, error + 1e-6) << i;
    const double h = models[i].Thicknesses[1], S = h / models[i].Values[1];
    hMin = std::min(hMin, h);
    hMax = std::max(hMax, h);
    sMin = std::min(sMin, S);
    sMax = std::max(sMax, S);
  }
  EXPECT_GT(hMax / hMin, 1.2);
  EXPECT_LT(std::log(sMax / sMin), 0.5 * std::log(hMax / hMin));
}

TEST_F(ModelAnalysisTest, EquivalenceBelowEveryTrialKeepsOnlyTheOwnModelAndSortsByMisfit) {
  StationData& st = InstallThinConductor();
  st.ParamFixed[0] = {true, false, true};
  st.ThicknessFixed = {true, true};
  std::vector<EquivalentModel> models;
  arofdoubleM misfits;
  ASSERT_TRUE(FindEquivalentModels(0, models, 1e-9, misfits));
  EXPECT_EQ(models.size(), 1u);

  std::vector<EquivalentModel> m(4);
  for (int i = 0; i < 4; ++i) m[i].Values = {double(i)};
  arofdoubleM f = {1, 3, 2, 0.5};
  SortEquivalentModels(m, f);
  EXPECT_EQ(f, (arofdoubleM{3, 2, 1, 0.5}));
  EXPECT_EQ(m[0].Values[0], 1);
  EXPECT_EQ(m[3].Values[0], 3);
}

TEST_F(ModelAnalysisTest, EquivalenceAroundCalculatedCurvesPutsTheObservedOnesBack) {
  StationData& st = InstallThinConductor();
  st.Data[1][0][3] = MissingValue;
  for (auto& row : st.Data[1])
    for (double& v : row)
      if (v != MissingValue) v *= 1.2;
  const CurveSet observed = st.Data;
  st.ParamFixed[0] = {true, false, true};
  st.ThicknessFixed = {true, true};
  std::vector<EquivalentModel> models;
  arofdoubleM misfits;
  ASSERT_TRUE(FindEquivalentModelsAroundCalculated(0, models, 5.0, misfits));
  // Around its own response the model fits: each step that stays within
  // 5 % is kept although the observed curves are 20 % away.
  EXPECT_GT(models.size(), 1u);
  EXPECT_EQ(Project.Profile.Stations[0].Data, observed);
}

TEST_F(ModelAnalysisTest, EquivalenceStopsOnRequest) {
  InstallThinConductor();
  StopAtFirstReport stop;
  InstallProgress(&stop);
  std::vector<EquivalentModel> models;
  arofdoubleM misfits;
  EXPECT_FALSE(FindEquivalentModels(0, models, 3.0, misfits));
  EXPECT_GE(stop.Reports, 1);
  // The first trial stopped the run: at most its own model and the station's.
  EXPECT_LE(models.size(), 2u);
  EXPECT_FALSE(StopRequested);
  EXPECT_EQ(Project.Profile.Stations[0].Params[0], ThinConductor.rho);
}

// The progress text moves with every re-fit and says what is being done:
// which value, which way, the value held, the re-fits so far and the models
// recorded, never the same text twice in a row.
TEST_F(ModelAnalysisTest, EquivalenceProgressSaysWhatEachReFitDoes) {
  StationData& st = InstallThinConductor();
  st.ParamFixed[0] = {true, false, true};
  st.ThicknessFixed = {true, false};
  struct Texts : ProgressObserver {
    std::vector<std::string> Shown;
    void Progress(int Panel, const std::string& Text) override {
      if (Panel == 0) Shown.push_back(Text);
    }
  } texts;
  InstallProgress(&texts);
  std::vector<EquivalentModel> models;
  arofdoubleM misfits;
  EquivalenceReport report;
  ASSERT_TRUE(FindEquivalentModels(0, models, 3.0, misfits, Project, nullptr, &report));
  InstallProgress(nullptr);
  ASSERT_GT(models.size(), 3u);
  ASSERT_GE(texts.Shown.size(), static_cast<size_t>(report.Refits));
  for (size_t i = 1; i < texts.Shown.size(); ++i) EXPECT_NE(texts.Shown[i], texts.Shown[i - 1]) << i;
  const struct {
    const char* says;
  } expected[] = {{"value 1 of 2, resistivity 2 up to 2.2, re-fit 1"},
                  {"resistivity 2 down to "},
                  {"value 2 of 2, thickness 2 up to 5.5, re-fit "},
                  {"thickness 2 down to "}};
  for (const auto& e : expected) {
    bool seen = false;
    for (const std::string& t : texts.Shown) seen = seen || t.find(e.says) != std::string::npos;
    EXPECT_TRUE(seen) << e.says;
  }
  // The models recorded so far: the last text counts all but the station's
  // own model and one the last re-fit may have added.
  const std::string& last = texts.Shown.back();
  const size_t recorded = models.size() - 1;
  EXPECT_TRUE(last.find("; " + std::to_string(recorded) + " models within the error") != std::string::npos ||
              last.find("; " + std::to_string(recorded - 1) + " models within the error") != std::string::npos)
      << last << " (" << recorded << " recorded)";
}

// After a Stop the report says so, and how far the calculation came.
TEST_F(ModelAnalysisTest, EquivalenceReportAfterAStopSaysItWasStopped) {
  InstallThinConductor();
  struct StopAtThirdReport : ProgressObserver {
    int Reports = 0;
    void Progress(int, const std::string&) override {
      if (++Reports == 3) StopRequested = true;
    }
  } stop;
  InstallProgress(&stop);
  std::vector<EquivalentModel> models;
  arofdoubleM misfits;
  EquivalenceReport report;
  EXPECT_FALSE(FindEquivalentModels(0, models, 3.0, misfits, Project, nullptr, &report));
  InstallProgress(nullptr);
  const std::string text = EquivalenceReportText(report);
  EXPECT_EQ(text.rfind("Stopped after ", 0), 0u) << text;
  // Three resistivities and two thicknesses free; none finished.
  EXPECT_NE(text.find(": 0 of 5 values taken both ways"), std::string::npos) << text;
  EXPECT_EQ(text.find("time budget"), std::string::npos) << text;
}

// ---- layers summarization ----

StationData LayeredStation(const arofdoubleM& rho, const arofdoubleM& h) {
  StationData s;
  s.ParamActive = {true, false, false, false, false};
  SetModel(s, {rho, h});
  return s;
}

TEST_F(ModelAnalysisTest, SummaryOfTwoLevelsAndOfTwoLayers) {
  struct Case {
    const char* name;
    arofdoubleM rho, h;
    bool ok;
    arofdoubleM values, thick;
  } cases[] = {
      {"two levels", {10, 10, 10, 10, 100, 100, 100, 100}, {2, 3, 4, 5, 6, 7, 8}, true, {10, 100}, {14}},
      {"two layers", {10, 100}, {30}, true, {10, 100}, {30}},
      {"two equal layers", {50, 50}, {30}, false, {50}, {}},
  };
  for (const Case& c : cases) {
    LayerSummary r;
    EXPECT_EQ(SummarizeLayers(LayeredStation(c.rho, c.h), 0, r, 20), c.ok) << c.name;
    ASSERT_EQ(r.UnitValues[0].size(), c.values.size()) << c.name;
    for (size_t i = 0; i < c.values.size(); ++i) EXPECT_NEAR(r.UnitValues[0][i], c.values[i], 1e-9) << c.name;
    ASSERT_EQ(r.UnitThicknesses.size(), c.thick.size()) << c.name;
    for (size_t i = 0; i < c.thick.size(); ++i) EXPECT_NEAR(r.UnitThicknesses[i], c.thick[i], 1e-9) << c.name;
  }
}

TEST_F(ModelAnalysisTest, ApplyingASummaryClearsLimitsRangesAndFlags) {
  StationData s = LayeredStation({10, 10, 100, 100}, {5, 5, 5});
  s.ParamLimits[0][0] = {5, 20};
  s.ParamRange[0][1] = {5, 20};
  s.ParamFixed[0][2] = true;
  s.ThicknessFixed[0] = true;
  s.ThicknessLimits[1] = {1, 9};
  LayerSummary r;
  ASSERT_TRUE(SummarizeLayers(s, 0, r, 20));
  ApplyLayerSummary(s, r);
  ASSERT_EQ(s.Params[0].size(), 2u);
  EXPECT_NEAR(s.Params[0][0], 10, 1e-9);
  EXPECT_NEAR(s.Thickness[0], 10, 1e-9);
  EXPECT_NEAR(s.Depth[1] - s.Depth[0], 10, 1e-9);
  for (const auto& l : s.ParamLimits[0]) EXPECT_EQ(l.Re + l.Im, 0.0);
  for (const auto& l : s.ParamRange[0]) EXPECT_EQ(l.Re + l.Im, 0.0);
  for (bool f : s.ParamFixed[0]) EXPECT_FALSE(f);
  for (bool f : s.ThicknessFixed) EXPECT_FALSE(f);
  for (const auto& l : s.ThicknessLimits) EXPECT_EQ(l.Re + l.Im, 0.0);
}

TEST_F(ModelAnalysisTest, SummaryOfASmoothInversionFindsTheThreeTrueUnits) {
  TimeDomain = true;
  MakeGrid(true);
  const LayeredModel truth{{100, 10, 1000}, {20, 40}};
  StationData s = MakeSounding(truth, true);
  // 20 layers, 2 m growing by 1.25: down to about 430 m.
  arofdoubleM h;
  for (int i = 0; i < 19; ++i) h.push_back(2.0 * std::pow(1.25, i));
  SetModel(s, {arofdoubleM(20, 100.0), h});
  StationData& st = Install(s);
  InversionStyle = 1;
  DefaultInvert[5] = false;
  MaxIterations = 15;
  InvertOneStation(st, st);
  ASSERT_LT(st.Misfit, 3.0);
  // The smooth profile spreads each step over several layers: a threshold
  // of 20 % keeps the transition zones as units of their own, 80 % joins
  // them into the three layers of the truth.
  LayerSummary fine, r;
  ASSERT_TRUE(SummarizeLayers(st, 0, fine, 20));
  EXPECT_GT(fine.Units(), 3);
  ASSERT_TRUE(SummarizeLayers(st, 0, r, 80));
  ASSERT_EQ(r.Units(), 3);
  const double top = r.UnitThicknesses[0], bottom = top + r.UnitThicknesses[1];
  EXPECT_NEAR(std::log(top / 20), 0, std::log(1.3)) << top;
  EXPECT_NEAR(std::log(bottom / 60), 0, std::log(1.3)) << bottom;
  EXPECT_LT(r.UnitValues[0][1], r.UnitValues[0][0]);
  EXPECT_GT(r.UnitValues[0][2], r.UnitValues[0][1]);
}

// ---- model table file ----

TEST_F(ModelAnalysisTest, ModelTableTextOfAThreeLayerModel) {
  StationData s = LayeredStation({100, 10, 1000}, {20, 40});
  s.Z = 120;
  const std::string text = ModelTableText(s, 1, 1, false);
  EXPECT_EQ(text, "units m\r\n 100 20 0/120\r\n 10 40 20\r\n 1000   60\r\n");
  EXPECT_EQ(ModelTableText(s, 1, 1, true).substr(0, 10), "units km\r\n");
}

TEST_F(ModelAnalysisTest, ModelTableRoundTripAndUnits) {
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / "qorv_mdl_test";
  std::filesystem::create_directories(dir);
  StationData s = LayeredStation({123.456, 7.891, 1500}, {12.34, 56.78});
  s.ParamRange[0][0] = {100, 200};
  s.ParamLimits[0][1] = {5, 9};
  s.ParamFixed[0][2] = true;
  std::string written;
  ASSERT_TRUE(WriteModelTable((dir / "model.txt").string(), s, 1, 3, false, &written));
  EXPECT_EQ(std::filesystem::path(written).extension(), ".mdl");
  StationData t = LayeredStation({1, 1, 1, 1}, {1, 1, 1});
  t.ParamFixed[0] = {false, false, true, false};
  ASSERT_TRUE(ReadModelTable(written, t, 1, false));
  ASSERT_EQ(t.Params[0].size(), 3u);
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(t.Params[0][i] / s.Params[0][i], 1, 5e-3) << i;
  for (int i = 0; i < 2; ++i) EXPECT_NEAR(t.Thickness[i] / s.Thickness[i], 1, 5e-3) << i;
  EXPECT_NEAR(t.Depth[2] - t.Depth[0], t.Thickness[0] + t.Thickness[1], 1e-9);
  for (const auto& l : t.ParamLimits[0]) EXPECT_EQ(l.Re + l.Im, 0.0);
  for (const auto& l : t.ParamRange[0]) EXPECT_EQ(l.Re + l.Im, 0.0);
  EXPECT_TRUE(t.ParamFixed[0][2]);

  struct Units {
    const char* head;
    bool km;
    double factor;
  } units[] = {{"units km", false, 1000}, {"units m", true, 0.001}, {"units km", true, 1}, {"units m", false, 1}};
  for (const Units& u : units) {
    StationData v = LayeredStation({1, 1}, {1});
    ASSERT_TRUE(ApplyModelTableText(std::string(u.head) + "\r\n 10 2 0/5\r\n 20   2\r\n", v, 1, u.km));
    EXPECT_NEAR(v.Thickness[0], 2 * u.factor, 1e-12) << u.head << " " << u.km;
  }
  std::filesystem::remove_all(dir);
}

// A table may have at most as many layers as the program builds a model
// with: a longer one is refused with a message and changes nothing.
TEST_F(ModelAnalysisTest, TablesBeyondTheLayerBoundAreRefused) {
  const auto table = [](int layers) {
    std::string text = "units m\r\n";
    for (int i = 0; i + 1 < layers; ++i) text += " 100 10 0/0\r\n";
    return text + " 50   0\r\n";
  };
  const struct {
    int layers;
    bool read;
  } cases[] = {{60, true}, {61, false}, {16000, false}};
  TempFolder dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.layers);
    dir.Write("t.mdl", table(c.layers));
    StationData t = LayeredStation({5, 6, 7, 8}, {1, 2, 3});
    const StationData before = t;
    std::string message;
    EXPECT_EQ(ReadModelTable(dir.File("t.mdl"), t, 1, false, &message), c.read) << message;
    if (c.read) {
      EXPECT_EQ(t.Params[0].size(), 60u);
      continue;
    }
    EXPECT_EQ(message, dir.File("t.mdl") + ": The model table has " + std::to_string(c.layers) +
                           " layers; at most 60 layers can be used.");
    EXPECT_EQ(t.Params, before.Params);
    EXPECT_EQ(t.Thickness, before.Thickness);
  }
}

TEST_F(ModelAnalysisTest, DamagedOrForeignTablesChangeNothing) {
  const StationData s = LayeredStation({100, 10, 1000}, {20, 40});
  const std::string good = ModelTableText(s, 1, 1, false);
  struct Case {
    const char* name;
    std::string text;
    int paramCount;
  } cases[] = {
      {"other active kinds", good, 2},
      {"one layer", "units m\r\n 100   0/0\r\n", 1},
      {"empty", "", 1},
      {"words", "units m\r\nrho h depth\r\nnothing here\r\n", 1},
      {"negative thickness", "units m\r\n 100 -20 0/0\r\n 10   20\r\n", 1},
  };
  for (const Case& c : cases) {
    StationData t = LayeredStation({5, 6, 7, 8}, {1, 2, 3});
    const StationData before = t;
    EXPECT_FALSE(ApplyModelTableText(c.text, t, c.paramCount, false)) << c.name;
    EXPECT_EQ(t.Params, before.Params) << c.name;
    EXPECT_EQ(t.Thickness, before.Thickness) << c.name;
  }
  StationData t = LayeredStation({5, 6}, {1});
  EXPECT_FALSE(ReadModelTable("/nonexistent/folder/x.mdl", t, 1, false));
  EXPECT_EQ(t.Params[0], (arofdoubleM{5, 6}));
}

}  // namespace
