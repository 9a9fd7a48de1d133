/*
 * Checks the bounded parameter map and the edits of a station's layered model: values, limits,
 * locks, splits, merges, copy and paste, table cells and chart keys. The low-level edits take a
 * StationData by reference and answer false when they refuse. The commands work on the global
 * Project instead, so those tests first install stations, then choose the current station or layer
 * and read the result back from the profile. An edit has to keep the per-layer lists in step: a
 * model of n layers has n values of a kind, n depths (the first being the surface) and n - 1
 * thicknesses.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "core/model_limits.h"
#include "inversion/bounded_map.h"
#include "inversion/chart_keys.h"
#include "inversion/layer_edit.h"
#include "inversion/layer_values.h"
#include "inversion/merge_layers.h"
#include "inversion_fixture.h"

namespace {

// Boundaries lie at 10 and 30, the running sums of the thicknesses 10 and 20; many expected
// figures below follow from these two depths. Only kinds 0 and 1 are active, which also fixes the
// column numbers in the table test.
StationData ThreeLayers() {
  StationData s;
  s.ParamActive = {true, true, false, false, false};
  SetModel(s, {{10, 1000, 100}, {10, 20}});
  s.Params[1] = {10, 30, 5};
  return s;
}

using ModelEditTest = InversionTest;

TEST(BoundedMapTest, IdentityInTheMiddleAndFiniteAtTheBounds) {
  struct Case {
    bool log;
    double lo, hi;
  } cases[] = {{true, 0.1, 1000}, {false, 0, 100}, {true, 1e-7, 1000}};
  for (const Case& c : cases) {
    BoundedMap m;
    BoundedMapSetup(m, c.log, c.lo, c.hi);
    // Lower and Upper are on the map's own scale, logarithms when log is set, so positions between
    // them are turned back with exp before they go in as x.
    const double L = m.Lower, U = m.Upper, d = U - L;
    for (double f : {0.2, 0.5, 0.8}) {
      const double xs = L + f * d, x = c.log ? std::exp(xs) : xs;
      EXPECT_NEAR(BoundedMapForward(m, x), xs, 1e-9 * (1 + std::fabs(xs)));
      EXPECT_NEAR(BoundedMapInverse(m, BoundedMapForward(m, x)) / x, 1.0, 1e-9);
      const double h = 1e-6;
      // The step is taken in the mapped variable, so the derivative under test is that of the true
      // value with respect to the mapped one, at the point x.
      const double num = (BoundedMapInverse(m, BoundedMapForward(m, x) + h) -
                          BoundedMapInverse(m, BoundedMapForward(m, x) - h)) /
                         (2 * h);
      EXPECT_NEAR(BoundedMapDerivative(m, x) / num, 1.0, 1e-5);
    }
    EXPECT_TRUE(std::isfinite(BoundedMapForward(m, c.hi * 2)));
    // The inverse levels off slightly outside the bounds rather than at them. For 0 to 100 the
    // result must lie above 100 and below 50 + 100 / 1.8 = 105.56, however large the argument.
    const double far = BoundedMapInverse(m, 1e6);
    const double farScale = c.log ? std::log(far) : far;
    EXPECT_LT(farScale, L + d / 2 + d / (2 * 0.9) + 1e-9);
    EXPECT_GT(farScale, U);
  }
}

TEST_F(ModelEditTest, ValuesLimitsLockAndUnlock) {
  StationData s = ThreeLayers();
  // A value below the permitted range still counts as a success: 0.001 is raised to 0.01, so a
  // caller cannot take true to mean that the number was stored as given.
  EXPECT_TRUE(SetLayerValue(s, 0, GroupParam, 0, 0.001));
  EXPECT_DOUBLE_EQ(s.Params[0][0], 0.01);
  // Lock at 8 keeps the remembered range; unlock restores it.
  s.Params[0][0] = 8;
  ASSERT_TRUE(SetLayerLimits(s, 0, GroupParam, 0, 2, 20));
  ASSERT_TRUE(SetLimitsFromTable(s, 0, GroupParam, 0, 0, 0, true, false));
  EXPECT_EQ(s.ParamLimits[0][0], (Complex{8, 8}));
  EXPECT_TRUE(s.ParamFixed[0][0]);
  // A lock refuses every new value, even 9, which lies inside the remembered range of 2 to 20.
  EXPECT_FALSE(SetLayerValue(s, 0, GroupParam, 0, 9));
  ASSERT_TRUE(UnlockLayerValue(s, 0, GroupParam, 0));
  EXPECT_EQ(s.ParamLimits[0][0], (Complex{2, 20}));
  // Limits 5..5 without lock pin the value; unlocking then clears everything.
  ASSERT_TRUE(SetLayerLimits(s, 0, GroupParam, 0, 5, 5));
  // Setting equal limits moves the value itself, here from 8 to 5.
  EXPECT_DOUBLE_EQ(s.Params[0][0], 5);
  UnlockLayerValue(s, 0, GroupParam, 0);
  EXPECT_EQ(s.ParamLimits[0][0], (Complex{0, 0}));
  EXPECT_EQ(s.ParamRange[0][0], (Complex{0, 0}));
  // Percent limits.
  s.Params[0][1] = 100;
  // Percent limits depend on the kind. Resistivity is divided and multiplied by 1.1, giving 90.9
  // and 110 around 100; kind 1 takes 10 % off and adds it, giving 18 and 22 around 20.
  SetLimitsFromTable(s, 0, GroupParam, 1, 10, 0, false, true);
  EXPECT_NEAR(s.ParamLimits[0][1].Re, 100 / 1.1, 1e-9);
  EXPECT_NEAR(s.ParamLimits[0][1].Im, 110, 1e-9);
  s.Params[1][1] = 20;
  SetLimitsFromTable(s, 1, GroupParam, 1, 10, 0, false, true);
  EXPECT_NEAR(s.ParamLimits[1][1].Re, 18, 1e-9);
  EXPECT_NEAR(s.ParamLimits[1][1].Im, 22, 1e-9);
  // Default limits of a depth between layers 10 and 20 thick; a time constant is refused.
  ASSERT_TRUE(SetDefaultLimits(s, 0, GroupDepth, 1));
  // The limits stop 0.01 short of the middle of each neighbouring layer: 10 - 10 / 2 + 0.01 = 5.01
  // and 10 + 20 / 2 - 0.01 = 19.99.
  EXPECT_NEAR(s.DepthLimits[1].Re, 5.01, 1e-12);
  EXPECT_NEAR(s.DepthLimits[1].Im, 19.99, 1e-12);
  EXPECT_FALSE(SetDefaultLimits(s, 2, GroupParam, 0));
  // A depth onto its neighbour is refused; a thickness pushing a boundary out of its limits is undone.
  EXPECT_FALSE(SetLayerValue(s, 0, GroupDepth, 1, 30));
  // A first thickness of 25 would push this boundary from 30 to 25 + 20 = 45, beyond 35. The
  // refusal must restore both the thickness and the depths computed from it.
  s.DepthLimits[2] = {25, 35};
  EXPECT_FALSE(SetLayerValue(s, 0, GroupThickness, 0, 25));
  EXPECT_DOUBLE_EQ(s.Thickness[0], 10);
  EXPECT_DOUBLE_EQ(s.Depth[2], 30);
}

TEST_F(ModelEditTest, BothHalvesOfASplitLayerKeepItsLocks) {
  StationData s = ThreeLayers();
  // Each kind gets numbers of its own, so that a split copying from the wrong kind or layer shows
  // up in the comparison.
  for (int k = 0; k < ParamKindCount; ++k) s.Params[k] = {10.0 + k, 20.0 + k, 30.0 + k};
  // Layer 1 has every kind locked but resistivity, which has a range only.
  for (int k = 1; k < ParamKindCount; ++k) {
    s.ParamFixed[k] = {0, 1, 0};
    s.ParamLimits[k] = {{}, {20.0 + k, 20.0 + k}, {}};
    s.ParamRange[k] = {{}, {1, 99}, {}};
  }
  s.ParamLimits[0] = {{}, {5, 50}, {}};
  s.ParamFixed[0] = {0, 0, 0};
  ASSERT_TRUE(SplitLayer(s, 1, 1, 1000));
  for (int k = 0; k < ParamKindCount; ++k) {
    SCOPED_TRACE(k);
    // Splitting layer 1 leaves its halves at 1 and 2 and moves the old layer 2 to index 3, which
    // must stay as unlocked as layer 0.
    for (int half : {1, 2}) {
      EXPECT_EQ(s.Params[k][half], 20.0 + k);
      EXPECT_EQ(s.ParamFixed[k][half], k == 0 ? 0 : 1);
      EXPECT_EQ(s.ParamLimits[k][half], (k == 0 ? Complex{5, 50} : Complex{20.0 + k, 20.0 + k}));
    }
    EXPECT_EQ(s.ParamFixed[k][0], 0);
    EXPECT_EQ(s.ParamFixed[k][3], 0);
  }
}

TEST_F(ModelEditTest, SplittingStopsAtTheLayerCountAModelFileCanBringBack) {
  StationData s = ThreeLayers();
  // Reads the count from s by reference, so the loop sees each split and always splits the current
  // half-space.
  const auto layers = [&s] { return static_cast<int>(s.Params[0].size()); };
  while (layers() < MaxModelLayers) ASSERT_TRUE(SplitLayer(s, layers() - 1, 1, 1000));
  EXPECT_FALSE(SplitLayer(s, 0, 1, 1000));
  EXPECT_FALSE(SplitLayer(s, layers() - 1, 1, 1000));
  EXPECT_EQ(layers(), MaxModelLayers);
  EXPECT_EQ(static_cast<int>(s.Depth.size()), MaxModelLayers);
}

TEST_F(ModelEditTest, SplitDeleteMerge) {
  StationData s = ThreeLayers();
  s.Thickness = {4, 36};
  DepthsFromThicknesses(s);
  s.ParamLimits[0][0] = {1, 50};
  ASSERT_TRUE(SplitLayer(s, 0, 1, 1000));
  // The top layer starts at depth 0, where a geometric mean would be 0, so it is cut at half its
  // thickness, 4 / 2 = 2.
  EXPECT_DOUBLE_EQ(s.Depth[1], 2);
  EXPECT_EQ(s.Params[0][0], s.Params[0][1]);
  // Both halves keep the layer's limits.
  EXPECT_EQ(s.ParamLimits[0][0], (Complex{1, 50}));
  EXPECT_EQ(s.ParamLimits[0][1], (Complex{1, 50}));
  StationData m = ThreeLayers();
  m.Thickness = {10, 30};
  DepthsFromThicknesses(m);
  ASSERT_TRUE(SplitLayer(m, 1, 1, 1000));
  // A deeper layer is cut at the geometric mean of its boundaries: from 10 to 40 that is sqrt(10 *
  // 40) = 20, not the midpoint 25.
  EXPECT_NEAR(m.Depth[2], 20, 1e-12);
  // Merging 10 and 1000 gives 100, polarizabilities 10 and 30 give 20.
  StationData g = ThreeLayers();
  g.Thickness = {5, 7};
  SetModel(g, {{10, 1000, 100, 5}, {5, 7, 9}});
  g.Params[1] = {10, 30, 0, 0};
  ASSERT_TRUE(MergeLayer(g, 0));
  // The means ignore the thicknesses 5 and 7: sqrt(10 * 1000) = 100 for resistivity and (10 + 30)
  // / 2 = 20 for kind 1. The merged layer is 5 + 7 = 12 thick.
  EXPECT_NEAR(g.Params[0][0], 100, 1e-9);
  EXPECT_NEAR(g.Params[1][0], 20, 1e-12);
  EXPECT_EQ(g.Thickness, (arofdoubleM{12, 9}));
  ASSERT_TRUE(MergeLayer(g, 2));  // the half-space with the layer above
  EXPECT_EQ(g.Thickness, (arofdoubleM{12}));
  EXPECT_EQ(g.Depth.size(), 2u);
  // Two layers are the least a model may have, so both merging and deleting are refused from here
  // on.
  EXPECT_FALSE(MergeLayer(g, 0));
  EXPECT_FALSE(DeleteLayer(g, 0));
  StationData f = ThreeLayers();
  // A fixed value wins over the mean: the merged layer takes 1000 instead of 100.
  f.ParamFixed[0][1] = 1;
  MergeLayer(f, 0);
  EXPECT_DOUBLE_EQ(f.Params[0][0], 1000);
  StationData d = ThreeLayers();
  // Deleting the half-space turns the layer above into the new one, so that layer's thickness of
  // 20 goes too.
  ASSERT_TRUE(DeleteLayer(d, 2));
  EXPECT_EQ(d.Params[0], (arofdoubleM{10, 1000}));
  EXPECT_EQ(d.Thickness, (arofdoubleM{10}));
}

TEST_F(ModelEditTest, CopyAndPasteAcrossTheLine) {
  StationData a = ThreeLayers();
  Install(a, 4);
  Project.ModelChartCount = 1;
  Project.CurrentStation = 2;
  ModelEditCommand(EditPasteForward, false);  // nothing copied yet
  EXPECT_EQ(Project.Profile.Stations[2].Params[0], a.Params[0]);
  Project.Profile.Stations[2].Params[0] = {1, 2, 3};
  Project.Profile.Stations[2].ParamFixed[0][0] = 1;
  ModelEditCommand(EditCopy, false);
  // With true the paste runs from station 2 through every station before it; station 3 lies on the
  // other side and keeps its 10.
  ModelEditCommand(EditPasteBackward, true);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(Project.Profile.Stations[i].Params[0][0], i <= 2 ? 1 : 10) << i;
    if (i <= 2) {
      // A pasted model no longer matches the misfit worked out for the old one, so the misfit is
      // reset to missing.
      EXPECT_EQ(Project.Profile.Stations[i].Misfit, MissingValue);
    }
  }
  // "Unfixed only": the fixed layer of the template keeps the station's own value.
  MenuChecks.UnfixedOnly = true;
  Project.CurrentStation = 3;
  ModelEditCommand(EditPasteForward, false);
  EXPECT_EQ(Project.Profile.Stations[3].Params[0], (arofdoubleM{10, 2, 3}));
  // A known top layer keeps its thickness.
  StationData t = ThreeLayers();
  // The template's first layer is 10 thick; the station's known 3 must survive the paste, and the
  // first boundary has to follow it.
  t.TopLayer = {3, 50};
  t.Thickness = {3, 20};
  PasteModel(t, Project.ModelTemplate);
  EXPECT_DOUBLE_EQ(t.Thickness[0], 3);
  EXPECT_DOUBLE_EQ(t.Depth[1], 3);
}

TEST_F(ModelEditTest, MergingSimilarLayers) {
  struct Case {
    arofdoubleM rho;
    arofboolM thicknessFixed;
    size_t layers;
  } cases[] = {
      {{10, 10.3, 100}, {0, 0}, 2},
      {{10, 10.4, 100}, {0, 0}, 3},
      {{10, 10, 10, 10}, {0, 0, 0}, 2},
      {{10, 10, 10.1}, {1, 0}, 2},
  };
  // The tolerance is 0.1 / 3 = 0.033: 10 and 10.3 differ by 3 % and merge, 10 and 10.4 differ by 4
  // % and stay apart. Four equal layers stop at two, the least a model keeps.
  for (const Case& c : cases) {
    Project = po{};
    StationData s;
    arofdoubleM h(c.rho.size() - 1, 5.0);
    SetModel(s, {c.rho, h});
    s.ThicknessFixed = c.thicknessFixed;
    s.DepthLimits[1] = {1, 9};
    Install(s);
    MergeSimilarLayers(0, 0, std::sqrt(0.01) / 3);
    const StationData& r = Project.Profile.Stations[0];
    EXPECT_EQ(r.Params[0].size(), c.layers) << c.rho[1];
    EXPECT_EQ(r.Depth.size(), c.layers);
    // Depth limits are cleared even in the second case, where no layer is merged.
    for (const auto& l : r.DepthLimits) EXPECT_EQ(l, (Complex{0, 0}));
  }
}

TEST_F(ModelEditTest, ChartKeys) {
  StationData a = ThreeLayers();
  Install(a, 2);
  HandleChartKey(37);
  EXPECT_EQ(Project.CurrentStation, 0);
  HandleChartKey(39);
  EXPECT_EQ(Project.CurrentStation, 1);
  // At the last station a further step stays put instead of wrapping round to the first.
  HandleChartKey(39);
  EXPECT_EQ(Project.CurrentStation, 1);
  const bool before = SuspendRecalc;
  HandleChartKey(75);
  HandleChartKey(107);
  // The flag is compared only after both keys, so a change made by the first and undone by the
  // second also passes.
  EXPECT_EQ(SuspendRecalc, before);
  HandleChartKey(27);
  EXPECT_TRUE(StopRequested);
}

TEST_F(ModelEditTest, TableEditsOnCellsLayersColumnsAndFollowingStations) {
  StationData a = ThreeLayers();
  StationData small;
  small.ParamActive = a.ParamActive;
  SetModel(small, {{20, 200}, {5}});
  Install(a, 1);
  Project.Profile.Stations.push_back(small);
  // Two active kinds: columns 1, 2 are parameters, 3 the thickness, 4 the depth.
  int kind = -1, group = -1, layer = -1, scope = -1;
  // The arguments are column, then row, and row 0 is the heading, so row 2 means layer index 1.
  // Scope 0 is a single cell; the corner cell 0, 0 gives scope 2.
  TableCellTarget(3, 2, kind, group, layer, scope);
  EXPECT_EQ(group, GroupThickness);
  EXPECT_EQ(layer, 1);
  EXPECT_EQ(scope, 0);
  TableCellTarget(0, 0, kind, group, layer, scope);
  EXPECT_EQ(scope, 2);
  double mn = 0, mx = 0;
  std::string name;
  GetTableCellLimits(a, 1, 1, mn, mx, name);
  EXPECT_EQ(mn, ParametersDefaultMin[0]);
  EXPECT_EQ(mx, ParametersDefaultMax[0]);
  // Lock the whole resistivity column on both stations, then unlock layer 0 of the first.
  ApplyTableEdit(0, EditLock, 1, 0, 0, 0, true, false);
  EXPECT_EQ(Project.Profile.Stations[0].ParamFixed[0], (arofboolM{1, 1, 1}));
  EXPECT_EQ(Project.Profile.Stations[1].ParamFixed[0], (arofboolM{1, 1}));
  EXPECT_EQ(Project.Profile.Stations[1].ParamLimits[0][1], (Complex{200, 200}));
  // Column 0 addresses all of a layer's values, here layer index 0, and the false keeps the edit
  // to this station.
  ApplyTableEdit(0, EditUnlock, 0, 1, 0, 0, false, false);
  EXPECT_EQ(Project.Profile.Stations[0].ParamFixed[0][0], 0);
  EXPECT_EQ(Project.Profile.Stations[0].ParamFixed[0][1], 1);
  // A limit edit of layer 3 reaches only the stations that have it.
  ApplyTableEdit(0, EditSetLimits, 2, 3, 1, 40, true, false);
  EXPECT_EQ(Project.Profile.Stations[0].ParamLimits[1][2], (Complex{1, 40}));
  EXPECT_EQ(Project.Profile.Stations[1].ParamLimits[1].size(), 2u);
  // Default value of a thickness: the one above times 1.5.
  ApplyTableEdit(0, EditDefaultValue, 3, 2, 0, 0, false, false);
  EXPECT_DOUBLE_EQ(Project.Profile.Stations[0].Thickness[1], 15);
  EXPECT_DOUBLE_EQ(Project.Profile.Stations[0].Depth[2], 25);
}

TEST_F(ModelEditTest, CommandsNeedAStationAndAModelChart) {
  StationData a = ThreeLayers();
  Install(a);
  Project.CurrentLayer = 1;
  ModelEditCommand(EditDelete, false);  // no model chart
  EXPECT_EQ(Project.Profile.Stations[0].Params[0].size(), 3u);
  Project.ModelChartCount = 1;
  ModelEditCommand(EditSplit, false);
  EXPECT_EQ(Project.Profile.Stations[0].Params[0].size(), 4u);
  EXPECT_NEAR(Project.Profile.Stations[0].Depth[2], std::sqrt(10.0 * 30.0), 1e-9);
  // Splitting the half-space puts the boundary at the geometric mean of the last depth and the axis end.
  Project.CurrentLayer = 9;
  WindowInputs.DepthAxisMax = 3000;
  ModelEditCommand(EditSplit, false);
  EXPECT_NEAR(Project.Profile.Stations[0].Depth.back(), std::sqrt(30.0 * 3000.0), 1e-9);
  Project.CurrentStation = -1;
  // Without a current station a command must do nothing, not even add an undo step.
  const int position = Project.Undo.Position;
  ModelEditCommand(EditCopy, false);
  EXPECT_EQ(Project.Undo.Position, position);
}

}  // namespace
