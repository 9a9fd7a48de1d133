// The model section without its window: layout, colour scale, cells, the
// smoothing grid, smooth images, model interpolation and the text export.

#include "sections/model_section_core.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/export_progress.h"
#include "core/globals.h"
#include "core/progress_observer.h"
#include "core/project_state.h"
#include "core/services.h"
#include "core/temp_folder.h"
#include "support/stop_at_poll.h"

namespace {

// A station with the given layer depths (the first is the surface) and one
// resistivity and one polarizability per layer; every parameter is carried.
StationData MakeStation(double position, const arofdoubleM& depths, const arofdoubleM& resistivities,
                        const arofdoubleM& polarizabilities = {}) {
  StationData s;
  s.Position = position;
  s.Depth = depths;
  s.TopDepth = depths.empty() ? 0.0 : depths[0];
  for (size_t i = 0; i + 1 < depths.size(); ++i) s.Thickness.push_back(depths[i + 1] - depths[i]);
  const size_t n = depths.size();
  s.Params[0] = resistivities;
  s.Params[1] = polarizabilities.empty() ? arofdoubleM(n, 0.0) : polarizabilities;
  s.Params[2] = arofdoubleM(n, 0.002);
  s.Params[3] = arofdoubleM(n, 0.5);
  s.Params[4] = arofdoubleM(n, 1.0);
  s.ParamActive.fill(true);
  return s;
}

ProfileData MakeProfile(const arStationData& stations) {
  ProfileData p;
  p.AllStations = stations;
  p.Stations.ShareWith(p.AllStations);
  return p;
}

// The line topography is a project-wide value: every test leaves it empty.
class ModelSectionCoreTest : public ::testing::Test {
 protected:
  void SetUp() override { SectionLines.clear(); }
  void TearDown() override { SectionLines.clear(); }
};

struct LevelCase {
  double lo, hi;
  bool log;
  int count;
  arofdoubleM expected;
};

TEST(SectionPixelsFar, CoordinatesBeyondIntAreClampedAndFillTheImage) {
  // An imported model whose coordinates put its nodes far outside the image.
  SectionPixels map;
  map.XScale = map.DepthScale = 1e10;
  const struct {
    double value;
    int pixel;
  } cases[] = {{1e30, 1000000000}, {-1e30, -1000000000}, {std::nan(""), 0}, {1e300, 1000000000}, {1e-11, 0}};
  for (const auto& c : cases) {
    EXPECT_EQ(map.XToPixel(c.value), c.pixel) << c.value;
    EXPECT_EQ(map.DepthToPixel(c.value), c.pixel) << c.value;
  }
  std::vector<std::uint32_t> pixels(16, 0);
  PixelView image{pixels.data(), 4, 4, 4};
  const std::vector<std::uint32_t> texels = {1, 2, 3};
  FillTexturedTriangle(image, {-1e20, -1e20, 0.5}, {1e20, -1e20, 0.5}, {0, 1e20, 0.5}, texels);
  for (std::uint32_t p : pixels) EXPECT_EQ(p, 2u);
  // A coordinate that gives no number takes the first texel.
  FillTexturedTriangle(image, {-1e20, -1e20, std::nan("")}, {1e20, -1e20, 0.5}, {0, 1e20, 0.5}, texels);
  for (std::uint32_t p : pixels) EXPECT_EQ(p, 1u);
}

TEST_F(ModelSectionCoreTest, LevelsAreEvenlySpacedAndRoundedToTheirStep) {
  const LevelCase cases[] = {
      {1.0, 1000.0, true, 10, {2, 4, 7, 10, 20, 40, 80, 200, 300, 500}},
      {0.0, 10.0, false, 4, {2, 4, 6, 8}},
      // The level between a negative and a positive one becomes 0.
      {-5.0, 6.0, false, 3, {-2, 0, 3}},
      // A log scale whose lower limit is 0 is spaced linearly.
      {0.0, 100.0, true, 3, {20, 50, 80}},
  };
  for (const LevelCase& c : cases) {
    ModelSectionModel m;
    m.ColorMin = c.lo;
    m.ColorMax = c.hi;
    m.LogScale = c.log;
    m.NumLevels = c.count;
    m.ComputeLevels();
    ASSERT_EQ(m.Levels.size(), c.expected.size()) << c.lo << ".." << c.hi;
    for (size_t i = 0; i < c.expected.size(); ++i) EXPECT_DOUBLE_EQ(m.Levels[i], c.expected[i]) << c.lo << ".." << c.hi << " #" << i;
    EXPECT_EQ(m.LevelColors.size(), c.expected.size() + 1);
  }
}

struct LimitCase {
  const char* what;
  int param;
  arofdoubleM values;  // one station, one layer per value
  double colorMin, colorMax;
  bool log;
};

TEST_F(ModelSectionCoreTest, ColourLimitsFollowTheQuantilesOfTheShownValues) {
  arofdoubleM hundred, ten;
  for (int i = 1; i <= 100; ++i) hundred.push_back(i);
  for (int i = 1; i <= 10; ++i) ten.push_back(i);
  const LimitCase cases[] = {
      {"one value lies amid its range", 0, {50, 50, 50}, 50 / std::sqrt(10.0), 50 * std::sqrt(10.0), true},
      {"one value on a linear scale lies amid its range", 1, {4, 4}, 2, 6, false},
      {"all zeros give the linear default", 1, {0, 0}, 0, 10, false},
      {"of 100 values the third smallest and largest", 0, hundred, 3, 98, true},
      {"of 10 values the smallest and largest", 0, ten, 1, 10, true},
      {"the hard limit caps the top", 0, {1e6, 1e8, 1e8, 1e8}, 1e6, 1e7, true},
  };
  for (const LimitCase& c : cases) {
    arofdoubleM depths;
    for (size_t i = 0; i < c.values.size(); ++i) depths.push_back(10.0 * i);
    StationData s = MakeStation(0.0, depths, arofdoubleM(c.values.size(), 100.0));
    s.Params[c.param] = c.values;
    ProfileData p = MakeProfile({s});
    ModelSectionModel m;
    m.Profile = &p;
    m.ParamIndex = c.param;
    m.LayoutSection();
    ASSERT_TRUE(m.Ready) << c.what;
    EXPECT_DOUBLE_EQ(m.ColorMin, c.colorMin) << c.what;
    EXPECT_DOUBLE_EQ(m.ColorMax, c.colorMax) << c.what;
    EXPECT_EQ(m.LogScale, c.log) << c.what;
  }
}

TEST_F(ModelSectionCoreTest, ColourLimitsCoverEveryModelShown) {
  // Inverted models of 100 layers from 100 to 199 Ohm m beside uniform start
  // models: the quantiles alone would put the start models out of range.
  struct Case {
    const char* what;
    double start;
    double colorMin, colorMax;
  };
  const Case cases[] = {
      {"a start model below the inverted ones", 19.56, 19.56, 197},
      {"a start model above the inverted ones", 5000, 102, 5000},
      {"a start model among the inverted ones", 150, 102, 197},
  };
  for (const Case& c : cases) {
    arofdoubleM depths, values;
    for (int i = 0; i < 100; ++i) {
      depths.push_back(10.0 * i);
      values.push_back(100 + i);
    }
    StationData a = MakeStation(0.0, depths, values), b = MakeStation(100.0, depths, values);
    StationData start = MakeStation(50.0, {0, 10, 20}, {c.start, c.start, c.start});
    ProfileData p = MakeProfile({a, start, b});
    ModelSectionModel m;
    m.Profile = &p;
    m.LayoutSection();
    ASSERT_TRUE(m.Ready) << c.what;
    EXPECT_DOUBLE_EQ(m.ColorMin, c.colorMin) << c.what;
    EXPECT_DOUBLE_EQ(m.ColorMax, c.colorMax) << c.what;
  }
}

TEST_F(ModelSectionCoreTest, UserLimitsAreTakenOnlyWhenValid) {
  ProfileData p = MakeProfile({MakeStation(0, {0, 10}, {10, 1000})});
  ModelSectionModel m;
  m.Profile = &p;
  m.UseUserLimits = true;
  m.UserMin = 5;
  m.UserMax = 50;
  m.LayoutSection();
  EXPECT_DOUBLE_EQ(m.ColorMin, 5);
  EXPECT_DOUBLE_EQ(m.ColorMax, 50);
  // Not increasing: the data limits, and the user limits follow them.
  m.UserMin = 60;
  m.LayoutSection();
  EXPECT_DOUBLE_EQ(m.ColorMin, 10);
  EXPECT_DOUBLE_EQ(m.ColorMax, 1000);
  EXPECT_DOUBLE_EQ(m.UserMin, 10);
}

struct ColumnCase {
  const char* what;
  arofdoubleM positions;
  std::vector<bool> carries;
  int style;
  double percent;
  arofcomplexM expected;  // per station
};

TEST_F(ModelSectionCoreTest, ColumnsMeetHalfwayAndReachTheLineEnds) {
  const Complex none{-1, -2};
  const ColumnCase cases[] = {
      // One station: a column as wide as its model is deep (10 m), whatever
      // the size of its coordinate.
      {"one station at 0", {0}, {true}, 1, 0, {{-5, 5}}},
      {"one station at a map coordinate", {550000}, {true}, 1, 0, {{549995, 550005}}},
      // Stations at one position split its column in their order.
      {"two at the first position", {0, 0, 10}, {true, true, true}, 1, 0, {{0, 2.5}, {2.5, 5}, {5, 10}}},
      {"two at an inner position", {0, 10, 10, 20}, {true, true, true, true}, 1, 0,
       {{0, 5}, {5, 10}, {10, 15}, {15, 20}}},
      {"all at one position", {7, 7}, {true, true}, 1, 0, {{2, 7}, {7, 12}}},
      {"percent 50 with a repeated position", {0, 0, 20}, {true, true, true}, 0, 50,
       {{-5, 0}, {0, 5}, {15, 25}}},
      {"one carrier of several", {0, 10, 30}, {false, true, false}, 1, 0, {none, {0, 30}, none}},
      {"two carriers meet halfway", {0, 10, 30, 50}, {false, true, true, false}, 1, 0,
       {none, {0, 20}, {20, 50}, none}},
      {"three carriers", {0, 10, 30}, {true, true, true}, 1, 0, {{0, 5}, {5, 20}, {20, 30}}},
      {"percent 100 keeps the midpoints", {0, 10, 30}, {true, true, true}, 0, 100, {{0, 5}, {5, 20}, {20, 30}}},
      {"percent 50 in the layered style", {0, 10, 30}, {true, true, true}, 0, 50,
       {{-7.5, 7.5}, {2.5, 17.5}, {22.5, 37.5}}},
      {"percent only in the layered style", {0, 10, 30}, {true, true, true}, 1, 50, {{0, 5}, {5, 20}, {20, 30}}},
  };
  for (const ColumnCase& c : cases) {
    arStationData stations;
    for (size_t i = 0; i < c.positions.size(); ++i) {
      stations.push_back(MakeStation(c.positions[i], {0, 10}, {10, 100}));
      stations.back().ParamActive[0] = c.carries[i];
    }
    ProfileData p = MakeProfile(stations);
    ModelSectionModel m;
    m.Profile = &p;
    m.DrawStyle = c.style;
    m.ColumnWidthPercent = c.percent;
    m.LayoutSection();
    ASSERT_EQ(m.ColumnExtents.size(), c.expected.size()) << c.what;
    for (size_t i = 0; i < c.expected.size(); ++i) {
      EXPECT_DOUBLE_EQ(m.ColumnExtents[i].Re, c.expected[i].Re) << c.what << " #" << i;
      EXPECT_DOUBLE_EQ(m.ColumnExtents[i].Im, c.expected[i].Im) << c.what << " #" << i;
    }
  }
}

TEST_F(ModelSectionCoreTest, NoCarrierLeavesTheSectionNotReady) {
  StationData s = MakeStation(0, {0, 10}, {10, 100});
  s.ParamActive[0] = false;
  ProfileData p = MakeProfile({s});
  ModelSectionModel m;
  m.Profile = &p;
  m.LayoutSection();
  EXPECT_FALSE(m.Ready);
}

TEST_F(ModelSectionCoreTest, DepthRangeRunsFromTheHighestSurfaceToTheDeepestHalfSpace) {
  ProfileData p = MakeProfile({MakeStation(0, {2, 12}, {10, 100}), MakeStation(10, {-3, 5, 40}, {10, 20, 30})});
  ModelSectionModel m;
  m.Profile = &p;
  m.MaxDepth = MissingValue;
  m.LayoutSection();
  EXPECT_DOUBLE_EQ(m.SectionTop, -3);
  EXPECT_DOUBLE_EQ(m.MaxDepth, 40);
  EXPECT_DOUBLE_EQ(m.SectionLeft, 0);
  EXPECT_DOUBLE_EQ(m.SectionRight, 10);
}

TEST_F(ModelSectionCoreTest, SteppedColoursTakeTheIntervalBelowALevel) {
  ModelSectionModel m;
  m.Palette.Stepped = true;
  m.Levels = {10, 20};
  m.LevelColors = {1, 2, 3};
  const std::pair<double, int> cases[] = {{5, 1}, {10, 1}, {15, 2}, {20, 2}, {21, 3}, {1e9, 3}};
  for (const auto& [v, color] : cases) EXPECT_EQ(m.ValueToColor(v), color) << v;
  m.Levels.clear();
  EXPECT_EQ(m.ValueToColor(15), 0);
}

TEST_F(ModelSectionCoreTest, ContinuousLogColoursClampAtTheLimits) {
  ModelSectionModel m;
  m.Palette.Stepped = false;
  m.Palette.ColorTable = {100, 200, 300, 400, 500};
  m.ColorMin = 1;
  m.ColorMax = 10000;
  m.LogScale = true;
  const std::pair<double, int> cases[] = {{0.5, 100}, {1, 100}, {10, 200}, {100, 300}, {1000, 400}, {1e5, 500}};
  for (const auto& [v, color] : cases) EXPECT_EQ(m.ValueToColor(v), color) << v;
}

// Counts, per pixel, how many cell polygons hold it (edges included) and
// checks that every pixel column is covered without a hole from its first
// covered row down to the bottom, and that the first covered row lies on the
// surface.
void ExpectCellsTile(const ModelSectionModel& m, const SectionPixels& map, const char* what) {
  std::vector<int> covered(static_cast<size_t>(map.Width) * map.Height, 0);
  std::vector<int> surface(map.Width, map.Height);
  auto inside = [](const std::vector<Complex>& poly, double x, double y) {
    // Winding test with the edges counting as inside.
    bool in = false;
    for (size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
      const Complex a = poly[j], b = poly[i];
      const double cross = (b.Re - a.Re) * (y - a.Im) - (b.Im - a.Im) * (x - a.Re);
      if (cross == 0.0 && std::min(a.Re, b.Re) <= x && x <= std::max(a.Re, b.Re) &&
          std::min(a.Im, b.Im) <= y && y <= std::max(a.Im, b.Im))
        return true;
      if ((a.Im > y) != (b.Im > y) && x < (b.Re - a.Re) * (y - a.Im) / (b.Im - a.Im) + a.Re) in = !in;
    }
    return in;
  };
  const arStationData& S = m.Stations();
  for (int s = 0; s < static_cast<int>(S.size()); ++s)
    for (int k = 0; k < static_cast<int>(S[s].Depth.size()); ++k) {
      CellShape cell;
      ASSERT_TRUE(m.CellGeometry(map, s, k, cell)) << what;
      for (int y = 0; y < map.Height; ++y)
        for (int x = 0; x < map.Width; ++x)
          if (inside(cell.Polygon, x, y)) ++covered[static_cast<size_t>(y) * map.Width + x];
      if (k == 0)
        for (int x = 0; x < map.Width; ++x)
          for (int y = 0; y < map.Height; ++y)
            if (inside(cell.Polygon, x, y)) {
              surface[x] = std::min(surface[x], y);
              break;
            }
    }
  for (int x = 0; x < map.Width; ++x) {
    ASSERT_LT(surface[x], map.Height) << what << ": column " << x << " has no cell";
    for (int y = surface[x]; y < map.Height; ++y)
      ASSERT_GE(covered[static_cast<size_t>(y) * map.Width + x], 1) << what << ": hole at " << x << ", " << y;
  }
}

TEST_F(ModelSectionCoreTest, CellsTileTheSectionWithAndWithoutRelief) {
  ProfileData p = MakeProfile({MakeStation(0, {0, 5, 20}, {10, 100, 1000}),
                               MakeStation(50, {8, 10, 30, 45}, {20, 200, 50, 900}),
                               MakeStation(100, {3, 25}, {30, 300})});
  for (int style : {0, 1})
    for (bool relief : {false, true}) {
      SectionLines.clear();
      if (relief) SectionLines = {{-10, 0}, {25, 6}, {50, 8}, {80, 1}, {110, 3}};
      ModelSectionModel m;
      m.Profile = &p;
      m.DrawStyle = style;
      m.MaxDepth = MissingValue;
      m.LayoutSection();
      ASSERT_TRUE(m.Ready);
      SectionPixels map;
      map.Width = 100;
      map.Height = 80;
      map.XScale = 100.0 / (m.SectionRight - m.SectionLeft);
      map.XOffset = -m.SectionLeft * map.XScale;
      map.DepthScale = 80.0 / (m.MaxDepth - m.SectionTop);
      map.DepthOffset = -m.SectionTop * map.DepthScale;
      const std::string what = "style " + std::to_string(style) + (relief ? " with relief" : " flat");
      ExpectCellsTile(m, map, what.c_str());
    }
}

TEST_F(ModelSectionCoreTest, CellsFollowTheLineTopographyWithoutLabels) {
  SectionLines = {{0, 0}, {10, 4}};
  ProfileData p = MakeProfile({MakeStation(0, {0, 5}, {10, 100}), MakeStation(10, {4, 9}, {10, 100})});
  ModelSectionModel m;
  m.Profile = &p;
  m.MaxDepth = MissingValue;
  m.LayoutSection();
  SectionPixels map;
  map.Width = 11;
  map.Height = 20;
  CellShape cell;
  ASSERT_TRUE(m.CellGeometry(map, 0, 1, cell));
  EXPECT_FALSE(cell.HasLabel);
  // The first station's column runs from 0 to 5, the surface from 0 to 2 there:
  // the boundary at 5 below the surface follows it, the half-space ends at the bottom.
  ASSERT_EQ(cell.Polygon.size(), 4u);
  EXPECT_EQ(cell.Polygon[0], (Complex{0, 5}));
  EXPECT_EQ(cell.Polygon[1], (Complex{5, 7}));
  EXPECT_EQ(cell.Polygon[2], (Complex{5, 9}));
  EXPECT_EQ(cell.Polygon[3], (Complex{0, 9}));
}

TEST_F(ModelSectionCoreTest, GridRowsStartAtTheStationSurfaceOrTheSectionTop) {
  ProfileData p = MakeProfile({MakeStation(0, {0, 5, 20}, {10, 100, 1000}), MakeStation(10, {6, 9, 30}, {10, 100, 1000})});
  ModelSectionModel m;
  m.Profile = &p;
  m.MaxDepth = MissingValue;
  m.LayoutSection();
  ararofcomplexM grid;
  m.BuildSmoothGrid(grid);
  ASSERT_EQ(grid.size(), 2u);
  ASSERT_EQ(grid[0].size(), grid[1].size());
  EXPECT_DOUBLE_EQ(grid[0].front().Re, 0.0);
  EXPECT_DOUBLE_EQ(grid[1].front().Re, 6.0);
  EXPECT_DOUBLE_EQ(grid[0].back().Re, 30.0);
  // Values of the log parameter between the layers' values, the top near the first layer's.
  for (const Complex& c : grid[0]) {
    EXPECT_GE(c.Im, 10.0 - 1e-9);
    EXPECT_LE(c.Im, 1000.0 + 1e-9);
  }
  EXPECT_NEAR(grid[0].front().Im, 10.0, 1e-9);
}

int Channel(std::uint32_t pixel, int shift) { return static_cast<int>((pixel >> shift) & 255); }

TEST_F(ModelSectionCoreTest, SmoothPixelAtAColumnCentreHasTheCellColour) {
  ProfileData p = MakeProfile({MakeStation(0, {0, 20}, {10, 30}), MakeStation(100, {0, 20}, {100, 300}),
                               MakeStation(200, {0, 20}, {1000, 3000})});
  for (int style : {2, 3, 4}) {
    ModelSectionModel m;
    m.Profile = &p;
    m.Palette.Stepped = false;
    m.Palette.BuildEvenColorTable(m.ColorTableSize);
    m.DrawStyle = style;
    m.MaxDepth = MissingValue;
    m.LayoutSection();
    m.MaxDepth = 60;
    SectionPixels map;
    map.Width = 401;
    map.Height = 120;
    map.XScale = 2.0;
    map.DepthScale = 2.0;
    std::vector<std::uint32_t> pixels(static_cast<size_t>(map.Width) * map.Height);
    PixelView view{pixels.data(), map.Width, map.Height, map.Width};
    m.RenderSmooth(map, view);
    // Station 1 at column 200, inside its first layer (depth 5) and its half-space (depth 40).
    for (const auto& [row, value] : {std::pair{10, 100.0}, std::pair{80, 300.0}}) {
      const std::uint32_t got = pixels[static_cast<size_t>(row) * map.Width + 200];
      const int want = m.ValueToColor(value);
      // Within one entry of the 1024-colour table: the texture and the
      // colour index round the same value differently.
      EXPECT_NEAR(Channel(got, 16), want & 255, 6) << "style " << style << " row " << row;
      EXPECT_NEAR(Channel(got, 8), (want >> 8) & 255, 6) << "style " << style << " row " << row;
      EXPECT_NEAR(Channel(got, 0), (want >> 16) & 255, 6) << "style " << style << " row " << row;
    }
    // Beyond the last station nothing is painted.
    EXPECT_EQ(pixels[10 * map.Width + 400], SectionTransparentPixel) << "style " << style;
  }
}

TEST_F(ModelSectionCoreTest, MergedProfilesShareTheirBreakpoints) {
  arofcomplexM profile = {{0, 1}, {5, 1}, {5, 2}, {10, 2}};
  InsertProfileVertex(profile, {5, 7}, true);  // the depth is there: nothing
  EXPECT_EQ(profile.size(), 4u);
  InsertProfileVertex(profile, {3, 7}, true);  // inside the first step, with its value, twice
  ASSERT_EQ(profile.size(), 6u);
  EXPECT_EQ(profile[1], (Complex{3, 1}));
  EXPECT_EQ(profile[2], (Complex{3, 1}));
  InsertProfileVertex(profile, {12, 7}, false);  // beyond the end: the last value
  EXPECT_EQ(profile.back(), (Complex{12, 2}));
}

struct LabelCase {
  double value;
  const char* text;
};

TEST_F(ModelSectionCoreTest, CellLabelsRoundByMagnitude) {
  const LabelCase cases[] = {{123.456, "123"}, {5.55, "5.6"}, {0.456, "0.5"}, {0.0347, "0.03"}, {0, "0"}};
  for (const LabelCase& c : cases) EXPECT_EQ(CellLabelText(c.value), c.text) << c.value;
}

TEST_F(ModelSectionCoreTest, InterpolationBetweenTwoStationsByPosition) {
  po project;
  StationData a = MakeStation(0, {0, 10, 30}, {10, 10, 10}, {0, 0, 0});
  StationData b = MakeStation(100, {0, 20, 40, 50, 80}, {1000, 1000, 1000, 1000, 2000}, {10, 10, 10, 10, 20});
  project.Profile = MakeProfile({a, MakeStation(25, {0, 5}, {1, 1}), MakeStation(50, {0, 5}, {1, 1}), b});
  InterpolateModels(project, 0, 3);
  const StationData& mid = project.Profile.Stations[2];
  ASSERT_EQ(mid.Params[0].size(), 5u);
  // Logarithmic resistivity 10 .. 1000 gives 100 halfway, linear polarizability 0 .. 10 gives 5.
  EXPECT_NEAR(mid.Params[0][0], 100.0, 1e-9);
  EXPECT_NEAR(mid.Params[1][0], 5.0, 1e-12);
  // The fifth layer between the short model's last layer and the long one's fifth.
  EXPECT_NEAR(mid.Params[0][4], std::sqrt(10.0 * 2000.0), 1e-9);
  EXPECT_NEAR(mid.Params[1][4], 10.0, 1e-12);
  const StationData& quarter = project.Profile.Stations[1];
  ASSERT_EQ(quarter.Thickness.size(), 4u);
  EXPECT_DOUBLE_EQ(quarter.Thickness[0], 12.5);  // 10 .. 20
  EXPECT_DOUBLE_EQ(quarter.Thickness[2], 10.0);  // missing in the short model: the other's
  EXPECT_DOUBLE_EQ(quarter.Depth.back(), 12.5 + 20 + 10 + 30);
  // The end stations keep their models.
  EXPECT_EQ(project.Profile.Stations[0].Params[0].size(), 3u);
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST_F(ModelSectionCoreTest, TextExportMatchesTheHandWrittenFiles) {
  StationData a = MakeStation(100, {0, 10, 30}, {20, 200, 2000}, {1.5, 2.5, 0.25});
  a.Z = 98.5;
  a.X = 1000;
  a.Y = 2000;
  StationData b = MakeStation(12.3, {0}, {20});
  b.Z = 50;
  b.X = 1500.5;
  b.Y = 2500;
  const ProfileData p = MakeProfile({a, b});
  std::string table, blanking;
  ModelSectionTexts(p, table, blanking);
  EXPECT_EQ(table, ReadFile(std::string(QORV_TEST_DATA_DIR) + "/sections/model_section.dat"));
  EXPECT_EQ(blanking, ReadFile(std::string(QORV_TEST_DATA_DIR) + "/sections/model_section.bln"));
}

// The column table of a line of 8,000 stations: stopped while the table is
// made or while the two files are written, it leaves both files as they
// were, with no temporary beside them, and says it was stopped; without a
// stop it writes both.
TEST_F(ModelSectionCoreTest, StoppedTextExportOfALongLineWritesNeitherFile) {
  arStationData stations;
  for (int i = 0; i < 8000; ++i)
    stations.push_back(MakeStation(10.0 * i, {0, 5, 20, 60}, {50, 200.0 + i % 97, 20, 900}));
  const ProfileData p = MakeProfile(stations);
  TempFolder dir;
  long polls = 0;
  for (long stopAt : {-1L, 1L, 2L, 0L}) {
    if (stopAt == 2) stopAt = polls / 2;
    if (stopAt == 0) stopAt = polls;
    SCOPED_TRACE("stop at poll " + std::to_string(stopAt) + " of " + std::to_string(polls));
    dir.Write("line.dat", "before");
    dir.Write("line.bln", "before");
    StopAtPoll observer(stopAt < 0 ? 1L << 40 : stopAt);
    InstallProgress(&observer);
    std::string message;
    bool ok = false;
    {
      ExportProgress progress(dir.File("line.dat"));
      ok = ExportModelSectionText(dir.File("line.txt"), p, &message, &progress);
    }
    InstallProgress(nullptr);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), std::filesystem::directory_iterator()),
              2)
        << "a temporary file was left";
    EXPECT_FALSE(StopRequested.load());
    if (stopAt < 0) {
      ASSERT_TRUE(ok) << message;
      polls = observer.polls;
      EXPECT_GT(polls, 8) << "too few polls for a prompt stop";
      EXPECT_GT(dir.Read("line.dat").size(), 1000000u);
      EXPECT_GT(dir.Read("line.bln").size(), 1000u);
    } else {
      EXPECT_FALSE(ok);
      EXPECT_EQ(message, ExportStoppedText(dir.File("line.dat")));
      EXPECT_EQ(dir.Read("line.dat"), "before");
      EXPECT_EQ(dir.Read("line.bln"), "before");
    }
  }
}

}  // namespace

namespace {

TEST_F(ModelSectionCoreTest, ReliefMovesEachPixelColumnDownByTheSurfaceDepth) {
  // A picture of 4 x 2 pixels over 0 .. 30 along the line and 0 .. 10 deep
  // (its own height), the bottom lowered by the relief span of 5.
  std::vector<std::uint32_t> pixels = {1, 2, 3, 4, 5, 6, 7, 8};
  PixelView picture{pixels.data(), 4, 2, 4};
  ModelSectionModel m;
  m.ReliefPositions = {0, 20, 40};
  m.ReliefDepths = {0, 5, 0};
  int height = 0;
  const std::vector<std::uint32_t> out = m.ShiftPictureByRelief(picture, 0, 40, 0, 15, height);
  ASSERT_EQ(height, 3);  // 2 + 5 * 2 / 10
  ASSERT_EQ(out.size(), 12u);
  const std::uint32_t white = 0xFFFFFFFFu;
  // Column 0 at the highest station stays; column 2 (x = 20) moves down by 5 / 10 * 2 = 1 pixel.
  EXPECT_EQ(out[0], 1u);
  EXPECT_EQ(out[4], 5u);
  EXPECT_EQ(out[8], white);
  EXPECT_EQ(out[2], white);
  EXPECT_EQ(out[6], 3u);
  EXPECT_EQ(out[10], 7u);
}

}  // namespace

// The palette editor's histogram of the shown parameter: equal bins between
// the colour limits (decades on a logarithmic scale), values beyond a limit
// in the end bin, none without a range.
TEST_F(ModelSectionCoreTest, ValueHistogramCountsEveryLayerBetweenTheColourLimits) {
  ProfileData p = MakeProfile({MakeStation(0, {0, 10, 30}, {10, 100, 1000}), MakeStation(50, {0, 5, 20}, {1, 0, 31.6})});
  ModelSectionModel m;
  m.Profile = &p;
  struct Case {
    bool log;
    double lo, hi;
    int bins;
    arofintM expected;
  } cases[] = {
      // log10: 1 and 10 below/at the low end, 31.6 in the middle, 100 and 1000
      // at/above the high end; 0 has no logarithm and is left out.
      {true, 10, 100, 4, {2, 0, 1, 2}},
      // linear 0 .. 100 in 5 bins of 20: 0, 1, 10 -> 0 (10 rounds to bin 0.5 -> 0),
      // 31.6 -> round(1.58) = 2, 100 and 1000 -> 4 (clamped).
      {false, 0, 100, 5, {3, 0, 1, 0, 2}},
      {false, 100, 100, 5, {}},
      {true, 0, 100, 5, {}},
  };
  for (const Case& c : cases) {
    m.LogScale = c.log;
    m.ColorMin = c.lo;
    m.ColorMax = c.hi;
    EXPECT_EQ(m.ValueHistogram(c.bins), c.expected) << c.log << " " << c.lo;
  }
}
