#include "core/project_state.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "core/globals.h"
#include "core/services.h"

namespace {

StationData Station(const std::string& title, double x, double y, double z) {
  StationData s;
  s.Title = title;
  s.X = x;
  s.Y = y;
  s.Z = z;
  s.Thickness = {5};
  s.Params[0] = {10, 100};
  s.Data[1] = {{1, 2, 3}};
  s.Weights[1] = {{1, 1, 1}};
  return s;
}

// A project of five stations in the master set and two lines:
// line 0 holds stations 3, 1, 0 (positions unsorted), line 1 stations 2, 4.
po TwoLineProject() {
  po p;
  p.Profile.AllStations =
      arStationData{Station("ST-001", 0, 0, 100), Station("ST-002", 10, 0, 90), Station("ST-003", 20, 5, 95),
                    Station("ST-010", 30, 0, 80), Station("ST-011", 40, 5, 85)};
  p.Profile.Stations = arStationData{};
  linedata a, b;
  a.StationIndices = {3, 1, 0};
  a.Positions = {30, 10, 0};
  b.StationIndices = {2, 4};
  b.Positions = {0, 20};
  p.Profile.Lines = {a, b};
  p.Profile.CurrentLine = -1;
  return p;
}

class ProjectState : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetGlobalsToDefaults();
    ResetDataConfig();
    LabelFirstChar = 1;
    LabelTrimChars = 0;
    ReplaceProject = false;
  }
};

}  // namespace

TEST_F(ProjectState, SelectLineBuildsSortedWorkingCopies) {
  po p = TwoLineProject();
  SelectLine(0, false, p);
  ASSERT_EQ(p.Profile.CurrentLine, 0);
  ASSERT_EQ(p.Profile.Stations.size(), 3u);
  EXPECT_FALSE(p.Profile.Stations.SharesWith(p.Profile.AllStations));
  // Y varies in the master set, so the stored positions count; sorted ascending.
  EXPECT_EQ(p.Profile.Stations[0].Title, "ST-001");
  EXPECT_EQ(p.Profile.Stations[2].Title, "ST-010");
  EXPECT_EQ(p.Profile.Lines[0].StationIndices, (arofintM{0, 1, 3}));
  EXPECT_EQ(p.Profile.Lines[0].Positions, (arofdoubleM{0, 10, 30}));
  EXPECT_EQ(p.Profile.Stations[2].GlobalIndex, 3);
  // Top depths from the highest station of the line.
  EXPECT_EQ(p.Profile.MaxAltitude, 100);
  EXPECT_EQ(p.Profile.MinAltitude, 80);
  EXPECT_EQ(ReferenceElevation, 100);
  EXPECT_EQ(p.Profile.Stations[2].TopDepth, 20);
  EXPECT_EQ(p.Profile.Stations[2].Depth, (arofdoubleM{20, 25}));
  // Labels: ST-001, ST-002, ST-010 -> 001, 002, 010.
  EXPECT_EQ(LabelFirstChar, 4);
  EXPECT_EQ(LabelTrimChars, -1);
  EXPECT_EQ(StationLabel("ST-010"), "010");
  EXPECT_EQ(StationLabel("AB"), "AB");
  // A shared beginning that ends inside a word is dropped only up to that
  // word: the line's stations L2-PK000 .. L2-PK350 are labelled PK000 ..
  LabelFirstChar = 5;
  LabelTrimChars = -1;
  EXPECT_EQ(StationLabel("L2-PK000"), "PK000");
  EXPECT_EQ(StationLabel("L2-PK350"), "PK350");
  LabelFirstChar = 10;  // "STATION00" shared: the number stays whole
  EXPECT_EQ(StationLabel("STATION001"), "001");
}

TEST_F(ProjectState, SelectLineOrdersLikeTheExchangeSort) {
  // Stored positions (Y varies): a reversed run with a tie, a NaN that keeps
  // its place, then a second run sorted on its own.
  const double N = std::nan("");
  const struct {
    const char* name;
    arofdoubleM positions;
    arofintM indices;  // expected order of the master indices 0..5
  } cases[] = {
      {"reversed with a tie", {50, 40, 40, 20, 10, 0}, {5, 4, 3, 1, 2, 0}},
      {"NaN in the middle", {40, 10, N, 30, 10, 0}, {1, 0, 2, 5, 4, 3}},
      {"NaN in front", {N, 30, 20, 20, 10, 0}, {0, 5, 4, 2, 3, 1}},
      {"NaN at the end", {10, 10, 5, 0, 20, N}, {3, 2, 0, 1, 4, 5}},
  };
  for (const auto& c : cases) {
    po p;
    arStationData all;
    for (int i = 0; i < 6; ++i) all.push_back(Station("S" + std::to_string(i), 10.0 * i, i % 2, 100));
    p.Profile.AllStations = all;
    p.Profile.Stations = arStationData{};
    linedata line;
    line.StationIndices = {0, 1, 2, 3, 4, 5};
    line.Positions = c.positions;
    p.Profile.Lines = {line};
    p.Profile.CurrentLine = -1;
    SelectLine(0, false, p);
    const linedata& l = p.Profile.Lines[0];
    ASSERT_EQ(p.Profile.Stations.size(), 6u) << c.name;
    EXPECT_EQ(l.StationIndices, c.indices) << c.name;
    for (size_t k = 0; k < 6; ++k) {
      const int idx = c.indices[k];
      const StationData& s = p.Profile.Stations[k];
      EXPECT_EQ(s.Title, "S" + std::to_string(idx)) << c.name << " " << k;
      EXPECT_EQ(s.GlobalIndex, idx) << c.name << " " << k;
      // The stored positions travel with their stations.
      const double expected = c.positions[static_cast<size_t>(idx)];
      if (std::isnan(expected)) {
        EXPECT_TRUE(std::isnan(s.Position) && std::isnan(l.Positions[k])) << c.name << " " << k;
      } else {
        EXPECT_EQ(s.Position, expected) << c.name << " " << k;
        EXPECT_EQ(l.Positions[k], expected) << c.name << " " << k;
      }
    }
    // The master set is left as it was: working copies only.
    for (int i = 0; i < 6; ++i) {
      EXPECT_EQ(p.Profile.AllStations[i].Title, "S" + std::to_string(i)) << c.name;
      EXPECT_EQ(p.Profile.AllStations[i].Position, 0.0) << c.name;
      EXPECT_EQ(p.Profile.AllStations[i].Depth, arofdoubleM{}) << c.name;
    }
  }
}

TEST_F(ProjectState, StoreAndSwitchWritesBackIntoTheMasterSet) {
  po p = TwoLineProject();
  SelectLine(0, false, p);
  p.Profile.Stations[1].Params[0] = {55, 66};
  StoreCurrentLine(p);
  EXPECT_EQ(p.Profile.AllStations[1].Params[0], (arofdoubleM{55, 66}));
  SelectLine(1, false, p);
  EXPECT_EQ(p.Profile.Stations.size(), 2u);
  EXPECT_EQ(p.Profile.Stations[0].Title, "ST-003");
  // Back on line 0 the edit is there.
  StoreCurrentLine(p);
  SelectLine(0, false, p);
  EXPECT_EQ(p.Profile.Stations[1].Params[0], (arofdoubleM{55, 66}));
}

TEST_F(ProjectState, StoreWithUnequalCountsWritesNothing) {
  po p = TwoLineProject();
  SelectLine(0, false, p);
  p.Profile.Stations[0].Title = "changed";
  p.Profile.Stations.push_back(StationData{});
  StoreCurrentLine(p);
  EXPECT_EQ(p.Profile.AllStations[0].Title, "ST-001");
}

TEST_F(ProjectState, EmptyLineAndStaleIndices) {
  po p = TwoLineProject();
  SelectLine(0, false, p);
  p.Profile.Lines.push_back(linedata{});
  SelectLine(2, false, p);  // no stations: nothing changes
  EXPECT_EQ(p.Profile.CurrentLine, 0);
  EXPECT_EQ(p.Profile.Stations.size(), 3u);

  // Indices past the master set are dropped from the current line at the next selection.
  p.Profile.Lines[0].StationIndices.push_back(17);
  p.Profile.Lines[0].Positions.push_back(99);
  SelectLine(1, false, p);
  EXPECT_EQ(p.Profile.Lines[0].StationIndices, (arofintM{0, 1, 3}));
  EXPECT_EQ(p.Profile.Lines[0].Positions.size(), 3u);
}

TEST_F(ProjectState, ActivateWithoutLinesSharesTheArrays) {
  po p;
  p.Profile.Stations = arStationData{Station("A", 0, 0, 0)};
  ActivateLines(false, p);
  EXPECT_TRUE(p.Profile.Stations.SharesWith(p.Profile.AllStations));
  EXPECT_EQ(p.Profile.AllStations.size(), 1u);
  StoreCurrentLine(p);  // no-op on one shared array
  EXPECT_EQ(p.Profile.AllStations.size(), 1u);
}

TEST_F(ProjectState, ActivateWithLinesSelectsLineZero) {
  po p = TwoLineProject();
  p.Profile.Stations = p.Profile.AllStations;
  p.Profile.AllStations = arStationData{};
  p.Undo.Serial[0] = 4;
  ActivateLines(false, p);
  EXPECT_EQ(p.Profile.AllStations.size(), 5u);
  EXPECT_EQ(p.Profile.Stations.size(), 3u);
  EXPECT_EQ(p.Undo.Serial[0], -1);  // undo store emptied
  EXPECT_EQ(LineDisplayName(p.Profile.Lines, 1), "Line2");
}

TEST_F(ProjectState, ShortTitlesKeepWholeLabels) {
  po p = TwoLineProject();
  for (StationData& s : p.Profile.AllStations) s.Title = s.Title.substr(3);
  SelectLine(0, false, p);
  EXPECT_EQ(LabelFirstChar, 1);
  EXPECT_EQ(LabelTrimChars, 0);
}

namespace {

po FreshImport(const arofdoubleM& ys) {
  po p;
  arStationData st;
  for (size_t i = 0; i < ys.size(); ++i) {
    StationData s = Station("S" + std::to_string(i), 100.0 * static_cast<double>(3 - i), ys[i], 0);
    s.Data[1] = {{1, 2, 3, 4}};
    s.Weights[1] = {{1, 1, 1, 1}};
    s.Calc[1] = {{}};
    ABCDMNOPrecords rx;
    rx.Gates = {{1e-5, 0, 0, 0}, {1e-4, 0, 0, 0}, {1e-3, 0, 0, 0}};
    s.Setup.Receivers.push_back(rx);
    st.push_back(s);
  }
  p.Profile.Stations = st;
  p.Profile.Times = {1e-5, 1e-4, 1e-3, 1e-2};
  p.Profile.Currents = {1, 1, 1, 1};
  p.Profile.HasCurrents = true;
  return p;
}

// Survey-lines window that edits the time window like a user would.
class EditingSurveyLines : public SurveyLinesWindow {
 public:
  std::string min, max;
  bool shown = false;
  bool ShowModal(alinedata&) override {
    shown = true;
    return true;
  }
  void RefreshMap(alinedata& Lines, bool NewLine) override {
    SurveyLinesWindow::RefreshMap(Lines, NewLine);
    TimeMinText = min;
    TimeMaxText = max;
  }
};

}  // namespace

TEST_F(ProjectState, StraightLineThroughFarthestStationsWhenYIsZero) {
  po p = FreshImport({0, 0, 0, 0});
  ReplaceProject = true;
  SetupLinesAndTimeWindow(false, p);
  ASSERT_EQ(p.Profile.Lines.size(), 1u);
  EXPECT_EQ(p.Profile.Lines[0].Trace, (arofcomplexM{{300, 0}, {0, 0}}));
  EXPECT_EQ(p.Profile.Lines[0].StationIndices, (arofintM{0, 1, 2, 3}));
  for (const StationData& s : p.Profile.Stations) EXPECT_EQ(s.Position, s.X);
  EXPECT_EQ(p.Profile.Times.size(), 4u);  // window = whole grid, nothing cut
}

TEST_F(ProjectState, TimeWindowCutsChannelsAndGates) {
  struct Case {
    const char* name;
    std::string min, max;
    size_t channels, gates;
  } cases[] = {
      {"window 1e-4..1e-3", "0.0001", "0.001", 2, 2},
      {"cleared edits: 0..1e6", "", "", 4, 3},
      {"window past everything keeps one channel and one gate", "5", "6", 1, 1},
  };
  for (const Case& c : cases) {
    po p = FreshImport({0, 0, 0, 0});
    ReplaceProject = true;
    EditingSurveyLines win;
    win.min = c.min;
    win.max = c.max;
    InstallSurveyLines(&win);
    SetupLinesAndTimeWindow(false, p);
    InstallSurveyLines(nullptr);
    EXPECT_EQ(p.Profile.Times.size(), c.channels) << c.name;
    EXPECT_EQ(p.Profile.Currents.size(), c.channels) << c.name;
    EXPECT_EQ(p.Profile.Stations[0].Data[1][0].size(), c.channels) << c.name;
    EXPECT_EQ(p.Profile.Stations[0].Weights[1][0].size(), c.channels) << c.name;
    EXPECT_EQ(p.Profile.Stations[0].Setup.Receivers[0].Gates.size(), c.gates) << c.name;
    EXPECT_FALSE(win.shown) << c.name;
  }
}

TEST_F(ProjectState, VaryingYPositionsFromChainage) {
  po p = FreshImport({0, 10, 0, 10});
  ReplaceProject = true;
  SetupLinesAndTimeWindow(false, p);
  ASSERT_EQ(p.Profile.Lines.size(), 1u);
  // Chainage along the trace from the first farthest point (station 0 at x = 300).
  EXPECT_NEAR(p.Profile.Stations[0].Position, 0.0, 1e-9);
  EXPECT_GT(p.Profile.Stations[3].Position, p.Profile.Stations[1].Position);
}

TEST_F(ProjectState, LineDrawingRoundTripThroughTheEditor) {
  po p = TwoLineProject();
  PolygonEditorServices& ed = CurrentPolygonEditor();
  MarkupWindow& mk = CurrentMarkup();
  linedata drawing;
  drawing.Relief = {{0, 1}, {10, 2}};
  drawing.EditorView = {0, 100, 0, 50};
  drawing.Polylines.resize(1);
  drawing.Polylines[0].Points = {{1, 1}};
  ed.LoadDrawing(drawing);
  comments c;
  c.Text = "mark";
  int dummy = 0;
  c.Series = &dummy;
  mk.Elements = {c};
  SaveLineDrawing(1, p);
  EXPECT_EQ(p.Profile.Lines[1].Relief, drawing.Relief);
  ASSERT_EQ(p.Profile.Lines[1].Comments.size(), 1u);
  EXPECT_EQ(p.Profile.Lines[1].Comments[0].Series, nullptr);  // run-time object not kept

  ed.LoadDrawing(linedata{});
  mk.Elements.clear();
  LoadLineDrawing(1, p);
  linedata back;
  ed.SaveDrawing(back);
  EXPECT_EQ(back.EditorView, (std::array<double, 4>{0, 100, 0, 50}));
  ASSERT_EQ(back.Polylines.size(), 1u);
  EXPECT_EQ(back.Relief.size(), 2u);
  ASSERT_EQ(mk.Elements.size(), 1u);
  EXPECT_EQ(mk.Elements[0].Text, "mark");
  ed.LoadDrawing(linedata{});
  mk.Elements.clear();
}

namespace {

// The user splits the project's single line in two, renames a station and
// answers OK or Cancel.
class SplittingSurveyLines : public SurveyLinesWindow {
 public:
  bool ok = true;
  bool ShowModal(alinedata& Lines) override {
    Points[4].Name = "renamed";
    Points[4].Z = 1;
    linedata first = Lines[0], second;
    first.StationIndices = {0, 1, 2};
    first.Positions = {0, 10, 20};
    second.StationIndices = {3, 4};
    second.Positions = {0, 10};
    second.Name = "North";
    Lines = {first, second};
    return ok;
  }
};

class RecordingLineList : public MainWindowServices {
 public:
  arofstrM names;
  void FillLineList(const arofstrM& Names, int) override { names = Names; }
};

po OneLineProject() {
  po p = TwoLineProject();
  p.Profile.Lines.resize(1);
  p.Profile.Lines[0].StationIndices = {0, 1, 2, 3, 4};
  p.Profile.Lines[0].Positions = {0, 10, 20, 30, 40};
  SelectLine(0, false, p);
  return p;
}

}  // namespace

TEST_F(ProjectState, LineSettingsSplitTheLine) {
  po p = OneLineProject();
  SplittingSurveyLines win;
  RecordingLineList list;
  InstallSurveyLines(&win);
  InstallMainWindow(&list);
  p.Undo.Serial[3] = 7;
  SetLinesDialog(true, p);
  InstallSurveyLines(nullptr);
  InstallMainWindow(nullptr);
  ASSERT_EQ(p.Profile.Lines.size(), 2u);
  EXPECT_EQ(list.names, (arofstrM{"Line1", "North"}));
  EXPECT_EQ(p.Profile.CurrentLine, 0);
  EXPECT_EQ(p.Profile.Stations.size(), 3u);
  EXPECT_EQ(p.Undo.Serial[3], -1);
  EXPECT_EQ(p.Profile.AllStations[4].Title, "renamed");
  SelectLine(1, false, p);
  EXPECT_EQ(p.Profile.Stations[1].Title, "renamed");
  EXPECT_EQ(p.Profile.Stations[1].Z, 1);
}

TEST_F(ProjectState, LineSettingsCancelPutsTheLinesBack) {
  po p = OneLineProject();
  SplittingSurveyLines win;
  win.ok = false;
  InstallSurveyLines(&win);
  SetLinesDialog(true, p);
  InstallSurveyLines(nullptr);
  ASSERT_EQ(p.Profile.Lines.size(), 1u);
  EXPECT_EQ(p.Profile.Lines[0].StationIndices.size(), 5u);
  EXPECT_EQ(p.Profile.CurrentLine, 0);
  // The edited points are kept in the master set even on Cancel.
  EXPECT_EQ(p.Profile.AllStations[4].Title, "renamed");
}

namespace {

double AllPairs(const ar3& pts, size_t& a, size_t& b) {
  double farthest = 0.0;
  a = b = 0;
  for (size_t i = 0; i < pts.size(); ++i)
    for (size_t j = 0; j < pts.size(); ++j) {
      const double d = std::hypot(pts[i].X - pts[j].X, pts[i].Y - pts[j].Y);
      if (d > farthest) {
        farthest = d;
        a = i;
        b = j;
      }
    }
  return farthest;
}

ar3 Points(std::initializer_list<std::pair<double, double>> xy) {
  ar3 pts;
  for (auto [x, y] : xy) {
    p3 p;
    p.X = x;
    p.Y = y;
    pts.push_back(p);
  }
  return pts;
}

}  // namespace

// The hull search must pick the same pair as the search over all pairs,
// ties and duplicates included, since the first line runs between them.
TEST(FarthestPairTest, SameAsAllPairs) {
  std::vector<ar3> cases = {
      Points({}),
      Points({{5, 5}}),
      Points({{1, 1}, {1, 1}, {1, 1}}),
      Points({{0, 0}, {50, 0}, {100, 0}, {150, 0}}),              // one straight line
      Points({{150, 0}, {0, 0}, {100, 0}, {0, 0}, {150, 0}}),     // duplicated ends
      Points({{0, 0}, {10, 0}, {10, 10}, {0, 10}}),               // square: two equal diagonals
      Points({{0, 0}, {0, 200}, {50, 0}, {50, 200}, {25, 100}}),  // two parallel lines
      Points({{3, 4}, {0, 0}}),                                   // two points
      Points({{0, 0}, {-0.0, 0}, {7, 0}, {0, -0.0}}),             // signed zeros at one place
      Points({{0, 0}, {100, 0}, {50, 0}, {50, 0}, {100, 0}, {0, 0}}),  // collinear, duplicates inside
      Points({{0, 0}, {40, 0}, {20, 30}, {20, 30}, {0, 0}}),      // triangle with doubled corners
      Points({{0, 0}, {10, 0}, {20, 0}, {20, 10}, {20, 20}, {10, 20}, {0, 20}, {0, 10}}),  // sides of a square
      Points({{2, 1}, {0, 0}, {4, 2}, {6, 3}, {8, 4}}),           // slanted line, unsorted
  };
  // Many stations at one place (files without coordinates) and on a circle
  // (every corner on the hull, many diameters nearly alike).
  cases.push_back(ar3(5000, p3{}));
  {
    ar3 pts;
    for (int i = 0; i < 360; ++i) {
      p3 p;
      p.X = 100.0 * std::cos(i * M_PI / 180.0);
      p.Y = 100.0 * std::sin(i * M_PI / 180.0);
      pts.push_back(p);
    }
    cases.push_back(pts);
    pts.clear();
    for (int i = 0; i < 300; ++i) {  // three places, a hundred stations each
      p3 p;
      p.X = (i * 7) % 3 == 0 ? 0.0 : (i * 7) % 3 == 1 ? 30.0 : 10.0;
      p.Y = (i * 7) % 3 == 2 ? 30.0 : 0.0;
      pts.push_back(p);
    }
    cases.push_back(pts);
  }
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> u(-1000, 1000);
  for (int n : {3, 10, 200, 1000}) {
    ar3 pts;
    for (int i = 0; i < n; ++i) {
      p3 p;
      p.X = std::round(u(rng) / 50) * 50;  // a grid: many ties and collinear runs
      p.Y = std::round(u(rng) / 50) * 50;
      pts.push_back(p);
    }
    cases.push_back(pts);
  }
  for (size_t c = 0; c < cases.size(); ++c) {
    size_t a1 = 0, b1 = 0, a2 = 0, b2 = 0;
    EXPECT_EQ(FarthestPair(cases[c], a1, b1), AllPairs(cases[c], a2, b2)) << c;
    EXPECT_EQ(std::make_pair(a1, b1), std::make_pair(a2, b2)) << c;
  }
}
