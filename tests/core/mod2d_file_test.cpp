#include <gtest/gtest.h>

#include <cmath>

#include "core/mod2d_file.h"
#include "core/scripted_prompt.h"
#include "core/settings.h"
#include "core/temp_folder.h"

namespace {

const char* kGrid =
    "Units: km\n"
    "ParamNumb: 2\n"
    "ParamName 1 Rho\n"
    "ParamName 2 eta\n"
    "ParamName 7 far\n"
    "IsLog 1 yes\n"
    "MinMaxCS 1 1 1000\n"
    "MinMaxCS 0 5 6\n"
    "GeoCoord 1 2 3 4\n"
    "Cutting 0.1 0 0.2 0.02\n"
    "Topo_Shift 0.005\n"
    "X_Grid\n0 0.1 0.2 0.3\n"
    "Z_Grid\n0 0.01 0.05\n"
    "Topo_Grid\n0.1 0.1 0.1 0.1\n"
    "ParamValues 1\n10 100\n20 200\n40 400\n"
    "ParamValues 2\n1 2\n3 4\n5 6\n"
    "ParamValues 9\n7 7\n";

StationData Station(double position) {
  StationData s;
  s.Position = position;
  s.Depth = {0, 10};
  s.Thickness = {10};
  s.Params[0] = {1, 1};
  s.Params[1] = {0.5, 0.5};
  return s;
}

TEST(Mod2D, ReadsEveryPartAndIgnoresParameterNumbersOutOfRange) {
  TempFolder tmp;
  tmp.Write("g.mod2d", kGrid);
  Mod2DGrid g;
  ASSERT_TRUE(ReadMod2DGrid(tmp.File("g.mod2d"), g));
  EXPECT_EQ(g.Units, "km");
  EXPECT_EQ(g.ParamCount, 2);
  EXPECT_EQ(g.ParamNames, (arofstrM{"rho", "eta"}));
  EXPECT_EQ(g.IsLog, (arofboolM{1, 0}));
  EXPECT_EQ(g.Ranges[0], (Complex{1, 1000}));
  EXPECT_EQ(g.Ranges[1], (Complex{0, 0}));
  EXPECT_EQ(g.GeoCoords.size(), 2u);
  EXPECT_EQ(g.Cutting.size(), 2u);
  EXPECT_EQ(g.TopoShift, 0.005);
  EXPECT_EQ(g.XGrid.size(), 4u);
  EXPECT_EQ(g.ZGrid, (arofdoubleM{0, 0.01, 0.05}));
  ASSERT_EQ(g.Values.size(), 2u);
  EXPECT_EQ(g.Values[0], (ararofdoubleM{{10, 100}, {20, 200}, {40, 400}}));
  EXPECT_EQ(g.Values[1][2], (arofdoubleM{5, 6}));

  tmp.Write("one.mod2d", "x_grid\n0 1\nparamvalues 1\n5\nparamvalues 2\n6\n");
  ASSERT_TRUE(ReadMod2DGrid(tmp.File("one.mod2d"), g));
  EXPECT_EQ(g.ParamCount, 1);
  EXPECT_EQ(g.Units, "m");
  EXPECT_EQ(g.Values, (arararofdoubleM{{{5}}}));
  tmp.Write("huge.mod2d", "paramnumb 2000000000\nparamvalues 1500000000\n");
  ASSERT_TRUE(ReadMod2DGrid(tmp.File("huge.mod2d"), g));
  EXPECT_EQ(g.ParamCount, 1);
}

// The lines of a values block are its own: a keyword among them is a value
// line, and the search for the next block goes on after them. So a file of
// many blocks is read line by line once, not once per block.
TEST(Mod2D, ValuesBlocksTakeTheirLines) {
  TempFolder tmp;
  tmp.Write("own.mod2d", "x_grid\n0 1 2\nparamvalues 1\nparamvalues 1\n5\n");
  Mod2DGrid g;
  ASSERT_TRUE(ReadMod2DGrid(tmp.File("own.mod2d"), g));
  EXPECT_EQ(g.Values, (arararofdoubleM{{{1}, {5}}}));

  // An x grid of 8,000 nodes and 20,000 block lines.
  std::string text = "x_grid\n";
  for (int i = 0; i < 8000; ++i) text += std::to_string(i) + " ";
  text += "\n";
  for (int i = 0; i < 20000; ++i) text += "ParamValues 1\n";
  tmp.Write("many.mod2d", text);
  ASSERT_TRUE(ReadMod2DGrid(tmp.File("many.mod2d"), g));
  ASSERT_EQ(g.Values.size(), 1u);
  // Blocks of a header and 7,999 lines: the third, last one has what is left.
  EXPECT_EQ(g.Values[0].size(), 3999u);
}

TEST(Mod2D, BuildInInterpolatesBetweenColumnsAroundTheStation) {
  TempFolder tmp;
  tmp.Write("g.mod2d", kGrid);
  QueuedPrompt prompt;
  prompt.inputs = {"0"};
  UnitsKilometres = false;
  po P;
  P.Profile.Lines.resize(1);
  // Column centres at 50, 150 and 250 m once the km grid is in metres.
  P.Profile.Stations = arStationData{Station(150), Station(-100), Station(250), Station(100)};
  BuildInMod2D(tmp.File("g.mod2d"), P);
  EXPECT_EQ(prompt.asked, (std::vector<std::string>{"Enter shift of stations in meters"}));
  const auto& st = P.Profile.Stations;
  // Exactly at a column centre: between the neighbouring columns.
  EXPECT_NEAR(st[0].Params[0][0], 20, 1e-9);
  EXPECT_NEAR(st[0].Params[0][1], 200, 1e-9);
  // Outside the grid: the edge column.
  EXPECT_NEAR(st[1].Params[0][0], 10, 1e-9);
  EXPECT_NEAR(st[2].Params[0][1], 200, 1e-9);
  EXPECT_NEAR(st[3].Params[0][0], std::sqrt(10.0 * 20.0), 1e-9);
  EXPECT_EQ(st[0].Params[1], (arofdoubleM{0.5, 0.5}));
  EXPECT_EQ(st[0].Depth, (arofdoubleM{0, 10}));

  // A shift of 100 m moves the columns to 150, 250 and 350: a station at 100
  // lies before the first.
  prompt.inputs = {"100"};
  P.Profile.Stations = arStationData{Station(100)};
  BuildInMod2D(tmp.File("g.mod2d"), P);
  EXPECT_NEAR(P.Profile.Stations[0].Params[0][0], 10, 1e-9);
}

}  // namespace
