#include "maps/plan_map.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "core/missing_value.h"
#include "core/settings.h"
#include "core/station_data.h"
#include "maps/shaded_relief.h"
#include "sections/triangulation.h"

namespace {

// A station of three layers: 0..10 m, 10..30 m and the half-space, at
// elevation 50; resistivities 100, 10, 1000 and polarizabilities 1, 3, 5.
StationData ThreeLayers(const std::string& title, double x, double y) {
  StationData s;
  s.Title = title;
  s.X = x;
  s.Y = y;
  s.Z = 50.0;
  s.Depth = {0.0, 10.0, 30.0};
  s.Thickness = {10.0, 20.0};
  s.Params[0] = {100.0, 10.0, 1000.0};
  s.Params[1] = {1.0, 3.0, 5.0};
  for (int k = 2; k < ParamKindCount; ++k) s.Params[k] = {1.0, 1.0, 1.0};
  return s;
}

// Two stations on one line and a third that belongs to no line.
po ThreeStationProject() {
  po p;
  p.Profile.AllStations.push_back(ThreeLayers("A", 0, 0));
  p.Profile.AllStations.push_back(ThreeLayers("B", 100, 0));
  StationData off = ThreeLayers("C", 0, 100);
  off.Z = 70.0;
  p.Profile.AllStations.push_back(off);
  linedata line;
  line.StationIndices = {0, 1};
  p.Profile.Lines.push_back(line);
  return p;
}

struct SliceCase {
  const char* name;
  int kind, parameter;
  bool absolute;
  double depth, window;
  double expected;  // MissingValue: no point
};

TEST(PlanMapPoints, ModelSlicesSampleTheLayersAtDepthOrLevel) {
  const double geometric = std::pow(10.0, 17.0 / 11.0);  // six samples of 100, five of 10
  const SliceCase cases[] = {
      {"depth in the first layer", 0, 0, false, 5.0, 0.0, 100.0},
      {"depth on a boundary takes the upper layer", 0, 0, false, 10.0, 0.0, 100.0},
      {"depth in the second layer", 0, 0, false, 20.0, 0.0, 10.0},
      {"below the last boundary: the half-space", 0, 0, false, 100.0, 0.0, 1000.0},
      {"unreadable depth in depth mode: the half-space", 0, 0, false, MissingValue, 0.0, 1000.0},
      {"window of 10 m across a boundary: geometric mean", 0, 0, false, 10.0, 10.0, geometric},
      {"window for a linear parameter: arithmetic mean", 0, 1, false, 10.0, 10.0, (6 * 1.0 + 5 * 3.0) / 11},
      {"level 45 at elevation 50 lies 5 m deep", 0, 0, true, 45.0, 0.0, 100.0},
      {"level above the surface: no point", 0, 0, true, 60.0, 0.0, MissingValue},
      {"unreadable level: no point", 0, 0, true, MissingValue, 0.0, MissingValue},
      {"integral resistivity above the half-space", 4, 0, false, 0.0, 0.0, (10 * 100.0 + 20 * 10.0) / 30},
  };
  const po p = ThreeStationProject();
  for (const SliceCase& c : cases) {
    arofp3 points;
    CollectPlanPoints(p, c.kind, c.parameter, 0, points, c.absolute, c.depth, c.window);
    if (c.expected == MissingValue) {
      EXPECT_TRUE(points.empty()) << c.name;
      continue;
    }
    // Only the two stations on the line take part in model slices.
    ASSERT_EQ(points.size(), 2u) << c.name;
    EXPECT_EQ(points[0].Name, "A") << c.name;
    EXPECT_NEAR(points[0].Value, c.expected, 1e-9 * c.expected) << c.name;
  }
}

TEST(PlanMapPoints, LayerSlicesTakeValuesThicknessesAndDepthsFromTheSurface) {
  const po p = ThreeStationProject();
  struct LayerCase {
    const char* name;
    int q, layer;
    double expected;
  } cases[] = {
      {"resistivity of layer 2", 0, 1, 10.0},
      {"thickness of layer 2", 5, 1, 20.0},
      {"the half-space has no thickness", 5, 2, MissingValue},
      {"depth from topography under layer 2", 7, 1, 30.0},
      {"absolute depth under layer 2", 6, 1, 50.0 - 30.0},
      {"layer 1 gives no depth from topography", 7, 0, MissingValue},
  };
  for (const LayerCase& c : cases) {
    arofp3 points;
    CollectLayerPoints(p, c.q, c.layer, points);
    if (c.expected == MissingValue) {
      EXPECT_TRUE(points.empty()) << c.name;
      continue;
    }
    // Every station counts in layer slices, also the one on no line.
    ASSERT_EQ(points.size(), 3u) << c.name;
    EXPECT_DOUBLE_EQ(points[0].Value, c.expected) << c.name;
  }
}

TEST(PlanMapPoints, TopographyTakesEveryStationOnceAndNothingWithoutLines) {
  po p = ThreeStationProject();
  p.Profile.AllStations.push_back(ThreeLayers("A again", 0, 0));  // same place as A
  arofp3 points;
  CollectPlanPoints(p, kPlanTopography, 0, 0, points, false, 0, 0);
  ASSERT_EQ(points.size(), 3u);
  EXPECT_EQ(points[0].Name, "A");
  EXPECT_EQ(points[2].Value, 70.0);

  p.Profile.Lines.clear();
  CollectPlanPoints(p, kPlanTopography, 0, 0, points, false, 0, 0);
  EXPECT_TRUE(points.empty());
}

// A station at exactly the place of a point already collected gives none;
// places are compared as numbers, a NaN place is never the same as another,
// and a place a hair away is another place.
TEST(PlanMapPoints, AStationAtThePlaceOfAnEarlierPointGivesNone) {
  struct Case {
    const char* name;
    std::vector<std::pair<double, double>> places;
    std::vector<int> kept;  // indices of the stations that give points
  };
  const double nan = std::nan("");
  std::vector<std::pair<double, double>> many;
  std::vector<int> manyKept;
  // 300 places on a few rows, every third one a repeat of one made before.
  for (int i = 0; i < 300; ++i) {
    if (i % 3 == 2) {
      many.push_back(many[static_cast<size_t>((i * 37 + 11) % i)]);
    } else {
      many.emplace_back(1000.0 + 0.5 * i, 2000.0 + 40.0 * (i % 4));
      manyKept.push_back(i);
    }
  }
  const Case cases[] = {
      {"the same place twice", {{1, 2}, {3, 4}, {1, 2}}, {0, 1}},
      {"signed zeros", {{-0.0, 0.0}, {0.0, -0.0}, {0.0, 0.0}}, {0}},
      {"NaN places", {{nan, 0.0}, {nan, 0.0}, {0.0, nan}, {0.0, nan}}, {0, 1, 2, 3}},
      {"a hair apart", {{5.0, 5.0}, {std::nextafter(5.0, 6.0), 5.0}, {5.0, std::nextafter(5.0, 4.0)}}, {0, 1, 2}},
      {"many stations", many, manyKept},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    po p;
    linedata line;
    for (size_t i = 0; i < c.places.size(); ++i) {
      StationData s = ThreeLayers("S" + std::to_string(i), c.places[i].first, c.places[i].second);
      s.Z = static_cast<double>(i);
      line.StationIndices.push_back(static_cast<int>(i));
      p.Profile.AllStations.push_back(s);
    }
    p.Profile.Lines.push_back(line);
    for (const int kind : {static_cast<int>(kPlanTopography), static_cast<int>(kPlanModelAtDepth)}) {
      arofp3 points;
      CollectPlanPoints(p, kind, 0, 0, points, false, 5.0, 0.0);
      ASSERT_EQ(points.size(), c.kept.size()) << kind;
      for (size_t k = 0; k < points.size(); ++k)
        EXPECT_EQ(points[k].Name, "S" + std::to_string(c.kept[k])) << kind << " " << k;
    }
  }
}

TEST(PlanMapPoints, OneLayerStationHasNoIntegralResistivity) {
  po p = ThreeStationProject();
  StationData& s = p.Profile.AllStations[1];
  s.Depth = {0.0};
  s.Thickness.clear();
  s.Params[0] = {50.0};
  arofp3 points;
  CollectPlanPoints(p, kPlanIntegralResistivity, 0, 0, points, false, 0, 0);
  ASSERT_EQ(points.size(), 1u);
  EXPECT_EQ(points[0].Name, "A");
}

TEST(PlanMapPoints, DataSliceTakesTheChannelOrTheReceiver) {
  po p = ThreeStationProject();
  for (StationData& s : p.Profile.AllStations) s.Data[0] = {{1.0, 2.0}, {3.0, 4.0}, {5.0, 6.0}};
  p.Profile.AllStations[1].Data[0][0][1] = MissingValue;
  p.Profile.Times = {1e-3, 2e-3};
  arofp3 points;
  // Two times: channel 2 of receiver 0; a missing value gives no point.
  CollectPlanPoints(p, kPlanData, 0, 1, points, false, 0, 0);
  ASSERT_EQ(points.size(), 2u);
  EXPECT_EQ(points[0].Value, 2.0);
  EXPECT_EQ(points[1].Name, "C");

  // One time and several receiver positions: the index chooses the receiver.
  p.Profile.Times = {1e-3};
  p.Profile.ReceiverAbscissas = {0.0, 10.0, 20.0};
  CollectPlanPoints(p, kPlanData, 0, 2, points, false, 0, 0);
  ASSERT_EQ(points.size(), 3u);
  EXPECT_EQ(points[0].Value, 5.0);
  // A receiver the station does not have gives no point.
  CollectPlanPoints(p, kPlanData, 0, 7, points, false, 0, 0);
  EXPECT_TRUE(points.empty());
}

TEST(PlanMapPoints, NearPointsAreDroppedTheFirstWins) {
  const arofp3 points = {{"a", 0, 0, 1}, {"b", 0.005, 0.005, 2}, {"c", 0.02, 0, 3}};
  const arofp3 kept = DropNearPoints(points);
  ASSERT_EQ(kept.size(), 2u);
  EXPECT_EQ(kept[0].Name, "a");
  EXPECT_EQ(kept[1].Name, "c");
}

arofstrM Titles(const std::string& prefix, int from, int to, int width) {
  arofstrM t;
  for (int i = from; i <= to; ++i) {
    std::string n = std::to_string(i);
    t.push_back(prefix + std::string(width - n.size(), '0') + n);
  }
  return t;
}

// The search by cells keeps what a comparison with every kept point keeps:
// points across cell edges, signed zeros, NaN and far-off coordinates, and
// a dense random cloud.
TEST(PlanMapPoints, NearPointsAreDroppedAsByComparingAllPairs) {
  const auto allPairs = [](const arofp3& points) {
    arofp3 kept;
    for (const pp3& p : points) {
      bool near = false;
      for (const pp3& k : kept) {
        const double dx = k.X - p.X, dy = k.Y - p.Y;
        near = near || dx * dx + dy * dy < 1e-4;
      }
      if (!near) kept.push_back(p);
    }
    return kept;
  };
  const double nan = std::nan("");
  std::vector<arofp3> cases = {
      {},
      {{"a", 0.0099, 0, 1}, {"b", 0.0101, 0, 2}, {"c", 0.0199, 0, 3}, {"d", 0.0201, 0, 4}},  // across cell edges
      {{"a", -0.0, 0.0, 1}, {"b", 0.0, -0.0, 2}, {"c", -0.004, -0.004, 3}},                  // signed zeros
      {{"a", nan, 0, 1}, {"b", nan, 0, 2}, {"c", 0, nan, 3}, {"d", 0, 0, 4}},                // NaN: near to nothing
      {{"a", 1e300, 1e300, 1}, {"b", 1e300, 1e300, 2}, {"c", -1e300, 5, 3}, {"d", 1e13, 1e13, 4},
       {"e", 1e13 + 0.004, 1e13, 5}},  // cells beyond the range of the numbers
  };
  std::mt19937 rng(11);
  std::uniform_real_distribution<double> u(0.0, 0.2);
  arofp3 cloud;
  for (int i = 0; i < 400; ++i) cloud.push_back({"p", u(rng), u(rng), 1.0 * i});
  cases.push_back(cloud);
  for (size_t c = 0; c < cases.size(); ++c) {
    const arofp3 want = allPairs(cases[c]), got = DropNearPoints(cases[c]);
    ASSERT_EQ(got.size(), want.size()) << c;
    for (size_t i = 0; i < want.size(); ++i) EXPECT_EQ(got[i].Value, want[i].Value) << c << " " << i;
  }
}

TEST(PlanMapLabels, TheCommonPartsOfTheTitlesAreLeftOut) {
  struct LabelCase {
    const char* name;
    arofstrM titles;
    int start, suffix;
    const char* first;
  } cases[] = {
      {"common prefix, no common suffix", Titles("PR1-", 1, 120, 3), 5, -1, "001"},
      {"short titles are their own labels", {"A1", "A2", "B7"}, 1, 0, "A1"},
      {"one station: at most five characters", {"LONGTITLE1"}, 1, 0, "LONGT"},
      {"too little left: the start moves back", {"LINE1234", "LINE1235"}, 7, -1, "34"},
      {"common suffix: one of its characters stays", {"P01-x-end", "P02-x-end"}, 2, 5, "01-"},
  };
  for (const LabelCase& c : cases) {
    const PlanLabelWindow w = ComputePlanLabelWindow(c.titles);
    EXPECT_EQ(w.Start, c.start) << c.name;
    EXPECT_EQ(w.Suffix, c.suffix) << c.name;
    EXPECT_EQ(PlanLabel(c.titles[0], w), c.first) << c.name;
  }
  const PlanLabelWindow w = ComputePlanLabelWindow(Titles("PR1-", 1, 120, 3));
  EXPECT_EQ(PlanLabel("PR1-120", w), "120");
}

TEST(PlanMapScale, TheColourScaleFollowsTheSliceKind) {
  EXPECT_FALSE(PlanSliceLogarithmic(true, false, 0, 0, 0));                          // topography
  EXPECT_TRUE(PlanSliceLogarithmic(false, true, 0, kPlanItemIntResistivity, 0));     // integral resistivity
  EXPECT_TRUE(PlanSliceLogarithmic(false, true, 0, 1, 0));                           // resistivity
  EXPECT_TRUE(PlanSliceLogarithmic(false, true, 2, kPlanItemThickness, 0));          // layer thickness
  EXPECT_FALSE(PlanSliceLogarithmic(false, true, 0, kPlanItemThickness, 0));         // beyond the parameters
  DataKindScale[1] = 1;
  EXPECT_FALSE(PlanSliceLogarithmic(false, false, 0, 0, 1));
  DataKindScale[1] = 0;
  EXPECT_TRUE(PlanSliceLogarithmic(false, false, 0, 0, 1));
}

// A grid of n x n vertices over 0..(n-1)*10 with values f(x, y), triangulated.
struct Surface {
  adVertex3d v;
  adTriangle t;
  int n = 0, count = 0;
};

template <class F>
Surface GridSurface(int side, F f) {
  Surface s;
  s.v.resize(1);
  for (int i = 0; i < side; ++i)
    for (int j = 0; j < side; ++j) {
      dVertex3d d;
      d.X = d.DisplayX = 10.0 * i + 0.01 * j;  // no exact co-circular quadruples
      d.Y = d.DisplayY = 10.0 * j;
      d.Value = f(d.X, d.Y);
      s.v.push_back(d);
    }
  s.n = side * side;
  s.v.resize(s.v.size() + 3);
  const bool kept = KeepSectionCoordinates;
  KeepSectionCoordinates = true;
  s.count = DelaunayTriangulate(s.v, s.n, VertexExtent(s.v, s.n, false), s.t);
  KeepSectionCoordinates = kept;
  return s;
}

TEST(ShadedRelief, ASlopingPlaneShadesToOneGrey) {
  const Surface s = GridSurface(6, [](double x, double y) { return 100.0 + 2.0 * x - y; });
  ASSERT_GT(s.count, 0);
  ReliefFrame f;
  f.LevelFirst = 0.0;
  f.LevelLast = 1000.0;
  const arofdoubleM greys = ShadeRelief(s.v, s.n, s.t, s.count, f);
  ASSERT_EQ(greys.size(), static_cast<size_t>(s.n) + 1);
  for (int i = 1; i <= s.n; ++i) EXPECT_EQ(greys[i], 239.0) << i;

  // The picture is that grey over the whole triangulated square.
  std::vector<std::uint32_t> pixels(60 * 60);
  PixelView view{pixels.data(), 60, 60, 60};
  arofcomplexM corners(static_cast<size_t>(s.n) + 1);
  for (int i = 1; i <= s.n; ++i) corners[i] = {s.v[i].DisplayX + 2, s.v[i].DisplayY + 2};
  DrawReliefTriangles(view, corners, greys, s.t, s.count);
  EXPECT_EQ(pixels[30 * 60 + 30], 0xFFEFEFEFu);  // grey 239 inside
  EXPECT_EQ(pixels[0], 0xFFFFFFFFu);             // white outside
}

TEST(ShadedRelief, ARidgeGivesTheFullGreyRangeAndALogarithmicMapShadesTheLogarithm) {
  const Surface ridge = GridSurface(7, [](double x, double) { return 100.0 - std::fabs(x - 30.0) * 3.0; });
  ReliefFrame f;
  f.LevelFirst = 1.0;
  f.LevelLast = 1000.0;
  const arofdoubleM greys = ShadeRelief(ridge.v, ridge.n, ridge.t, ridge.count, f);
  double lo = 1e9, hi = -1e9;
  for (int i = 1; i <= ridge.n; ++i) {
    lo = std::min(lo, greys[i]);
    hi = std::max(hi, greys[i]);
  }
  EXPECT_NEAR(lo, 5.0, 1e-9);
  EXPECT_NEAR(hi, 239.0, 1e-9);
  // Lit from the west: the western slope is lighter than the eastern one.
  EXPECT_GT(greys[1 + 7 * 1 + 3], greys[1 + 7 * 5 + 3]);

  // Values that rise exponentially are a plane in their logarithm.
  const Surface exponential = GridSurface(6, [](double x, double) { return std::exp(0.05 * x); });
  f.Logarithmic = true;
  const arofdoubleM flat = ShadeRelief(exponential.v, exponential.n, exponential.t, exponential.count, f);
  for (int i = 1; i <= exponential.n; ++i) EXPECT_EQ(flat[i], 239.0) << i;
  f.Logarithmic = false;
  const arofdoubleM curved = ShadeRelief(exponential.v, exponential.n, exponential.t, exponential.count, f);
  EXPECT_NE(*std::min_element(curved.begin() + 1, curved.end()), 239.0);
}

TEST(ShadedRelief, OutliersAreClampedIntoPlateausAndFewVerticesGiveNothing) {
  // A plane with one spike far above the last level: clamped, the spike is
  // a small plateau at the last level x 1.01 that still shades the plane.
  Surface s = GridSurface(6, [](double x, double) { return 10.0 + x; });
  s.v[15].Value = 1e9;
  ReliefFrame f;
  f.LevelFirst = 10.0;
  f.LevelLast = 70.0;
  const arofdoubleM clamped = ShadeRelief(s.v, s.n, s.t, s.count, f);
  s.v[15].Value = 70.0 * 1.01;
  const arofdoubleM plateau = ShadeRelief(s.v, s.n, s.t, s.count, f);
  EXPECT_EQ(clamped, plateau);

  const Surface three = GridSurface(1, [](double, double) { return 1.0; });
  EXPECT_TRUE(ShadeRelief(three.v, three.n, three.t, three.count, f).empty());
}

}  // namespace
