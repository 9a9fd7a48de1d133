// The model-section chart: coloured cells where the axes put them, the
// current station's mark, station picks with the mouse, the legend, the
// misfit bars and the section picture with its corner file.

#include "sections/ui/model_section.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QThreadPool>
#include <cmath>
#include <QTemporaryDir>
#include <fstream>
#include <set>
#include <sstream>

#include "core/project_state.h"
#include "core/services.h"
#include "core/station_data.h"
#include "sections/ui/layered_station.h"

namespace {

// Records the stations the chart asks the views to show.
class RecordingViews : public ViewServices {
 public:
  // Zero-based station indices in the order they were asked for, so back() is the latest pick and
  // an empty list means nothing was picked.
  std::vector<int> Shown;
  void ShowStation(po& P, int station, bool) override {
    Shown.push_back(station);
    P.CurrentStation = station;
  }
};

// Every test starts from a four-station section of 800 x 400 pixels. Most draw it with Shown() and
// then compare single pixels with colours asked of the section itself, so no colour scale is
// repeated here.
class ModelSectionChartTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // SectionLines lives outside the fixture, so entries from an earlier test would otherwise
    // still be there.
    SectionLines.clear();
    // Only the address of a fixture member is handed over, which is why TearDown() must withdraw
    // it before the fixture is destroyed.
    InstallViews(&views);
    // The stations stand at 0, 100, 200 and 300 with the second boundary at 10, 15, 20 and 25.
    // Station 2, for example, has 30 from 0 to 20 and 100 from 20 to 40.
    for (int i = 0; i < 4; ++i)
      project.Profile.Stations.push_back(
          LayeredStation(100.0 * i, {0.0, 10.0 + 5 * i, 40.0}, {10.0 * (i + 1), 300.0 / (i + 1), 1000.0}));
    section.LineProject = &project;
    section.resize(800, 400);
    section.MaxDepth = MissingValue;
    section.SetProfileData(project.Profile);
  }
  void TearDown() override {
    InstallViews(nullptr);
    // The switch is static and would carry the misfit bars over into the next test's pictures.
    TModelSection::PlotRmsColorbar = false;
    // Members are destroyed in reverse order, so section goes before project; without this the
    // project would briefly hold a pointer to a dead section.
    project.ModelSection = nullptr;
  }
  QImage Shown() { return section.ToImage(section.size()); }
  // The answer depends on the current axis mapping, so tests draw with Shown() first and ask for
  // pixels afterwards.
  QPoint PixelAt(double x, double depth) {
    return {section.BottomAxis().CalcPosValue(x), section.LeftAxis().CalcPosValue(depth)};
  }
  po project;
  RecordingViews views;
  TModelSection section;
};

TEST_F(ModelSectionChartTest, EveryCellShowsItsValuesColourWhereTheAxesPutIt) {
  for (int style : {0, 1}) {
    section.DrawStyle = style;
    section.RedrawImage();
    const QImage img = Shown();
    ASSERT_TRUE(section.Ready);
    std::set<QRgb> colours;
    for (int s = 0; s < 4; ++s) {
      const StationData& st = project.Profile.Stations[s];
      const double x = (section.ColumnExtents[s].Re + section.ColumnExtents[s].Im) / 2.0;
      // Two layers only, as the third has no lower boundary to take a middle from. Station 1 is
      // probed at depths 7.5 and 27.5.
      for (int k = 0; k < 2; ++k) {
        const QPoint p = PixelAt(x, (st.Depth[k] + st.Depth[k + 1]) / 2.0);
        const QColor want = ToQColor(section.ValueToColor(st.Params[0][k]));
        EXPECT_EQ(img.pixelColor(p), want) << "style " << style << " station " << s << " layer " << k;
        colours.insert(img.pixel(p));
      }
    }
    // Guards against a scale that gives every value the same colour, which would pass the pixel
    // comparisons above.
    EXPECT_GE(colours.size(), 4u) << "style " << style;
  }
}

// More stations than pixel columns: one station per column is painted, and
// still every column of the picture shows the model of the stations there.
TEST_F(ModelSectionChartTest, MoreStationsThanPixelColumnsLeaveNoColumnUnpainted) {
  po crowded;
  for (int i = 0; i < 3000; ++i)
    crowded.Profile.Stations.push_back(
        LayeredStation(1.0 * i, {0.0, 10.0, 40.0}, {i < 1500 ? 10.0 : 1000.0, 100.0, 100.0}));
  section.LineProject = &crowded;
  section.SetProfileData(crowded.Profile);
  for (int style : {0, 1}) {
    section.DrawStyle = style;
    section.RedrawImage();
    const QImage img = Shown();
    const QColor low = ToQColor(section.ValueToColor(10.0)), high = ToQColor(section.ValueToColor(1000.0));
    ASSERT_NE(low, high);
    // Depth 5 is the middle of the top layer, the only one whose value changes along the line: 10
    // for the first 1500 stations, 1000 after them.
    const int y = PixelAt(0.0, 5.0).y();
    const int left = PixelAt(30.0, 5.0).x(), middle = PixelAt(1500.0, 5.0).x(), right = PixelAt(2970.0, 5.0).x();
    ASSERT_GT(right - left, 100);
    // Keeps the premise of the test: with fewer than 3000 pixels across, stations have to share
    // columns.
    ASSERT_LT(right - left, 3000);
    for (int x = left; x <= right; ++x) {
      // The change from 10 to 1000 falls here, and rounding may put it a pixel to either side.
      if (std::abs(x - middle) <= 1) continue;
      EXPECT_EQ(img.pixelColor(x, y), x < middle ? low : high) << "style " << style << " x " << x;
    }
  }
}

// Many stations are painted in runs at once, laid over each other; the
// picture must be the one a single painter painting them in turn makes (the
// pool allowed one thread paints them so).
TEST_F(ModelSectionChartTest, CellsPaintedInRunsMakeThePictureOfOneRun) {
  struct Case {
    const char* name;
    int stations;
    double spacing;
    int style;
    bool borders;
  };
  const Case cases[] = {
      {"layered, columns wider than a pixel", 500, 10.0, 0, true},
      {"following the surface, columns wider than a pixel", 500, 10.0, 1, true},
      {"following the surface, no borders", 500, 10.0, 1, false},
      {"following the surface, more stations than pixels", 3000, 1.0, 1, true},
      {"layered, more stations than pixels", 3000, 1.0, 0, true},
  };
  QThreadPool* pool = QThreadPool::globalInstance();
  // The pool is shared by the whole process, so its limit is remembered and put back after each
  // case.
  const int threads = pool->maxThreadCount();
  for (const Case& c : cases) {
    po line;
    for (int i = 0; i < c.stations; ++i) {
      // Relief and layer boundaries that wander, values that change layer
      // by layer and station by station, so that neighbouring cells differ.
      const double top = 3.0 * std::sin(i / 37.0);
      // The boundaries never cross: the second lies 4 to 12 below the top, the third 24 to 36, and
      // the top itself stays within -3 and 3, so the third reaches 39 at most, above the last at
      // 70.
      line.Profile.Stations.push_back(LayeredStation(
          c.spacing * i, {top, top + 8.0 + 4.0 * std::sin(i / 11.0), top + 30.0 + 6.0 * std::cos(i / 23.0), 70.0},
          {10.0 + 5.0 * (i % 7), 300.0 / (1 + i % 5), 1000.0 - i % 300, 50.0}));
    }
    section.LineProject = &line;
    section.DrawStyle = c.style;
    section.DrawBorder = c.borders;
    section.resize(1200, 400);
    section.SetProfileData(line.Profile);
    pool->setMaxThreadCount(1);
    section.RedrawImage();
    Shown();
    // A deep copy, so the second redraw cannot touch the reference picture.
    const QImage one = section.SectionBitmap.copy();
    // At least four threads, so that runs may overlap even where the pool's own limit is lower.
    pool->setMaxThreadCount(std::max(4, threads));
    section.RedrawImage();
    Shown();
    // Restored before the checks, because a failing ASSERT leaves the test at once.
    pool->setMaxThreadCount(threads);
    // Two null images compare equal, so without this a section that painted nothing would pass.
    ASSERT_FALSE(one.isNull()) << c.name;
    EXPECT_EQ(section.SectionBitmap, one) << c.name;
  }
  // The last line went out of scope with the loop, so the section is bound to the fixture's
  // project again.
  section.LineProject = &project;
  section.SetProfileData(project.Profile);
}

TEST_F(ModelSectionChartTest, SmoothStylesPaintTheSectionToo) {
  // Only painted against background is checked for these styles, at a point midway between
  // stations 1 and 2.
  for (int style : {2, 3, 4}) {
    section.DrawStyle = style;
    section.RedrawImage();
    const QImage img = Shown();
    const QPoint p = PixelAt(150.0, 30.0);
    EXPECT_NE(img.pixelColor(p), QColor(Qt::white)) << "style " << style;
  }
}

TEST_F(ModelSectionChartTest, TheCurrentStationsMarkIsRedAndAClickPicksAStation) {
  section.HighlightStation(2);
  ASSERT_EQ(section.StationMarks->Count(), 4);
  for (int i = 0; i < 4; ++i)
    EXPECT_EQ(section.StationMarks->ValueColor(i), i == 2 ? ChartRgb(255, 0, 0) : kColorBlack) << i;
  Shown();
  // Inside the image: the station whose column holds the mouse.
  const QPoint inside = PixelAt(190.0, 25.0);
  // Position 190 is nearest to station 2 at 200, and depth 25 lies below its boundary at 20, hence
  // the second layer. The status text counts from 1, so index 2 reads as "st 3".
  section.MousePress(inside, Qt::LeftButton, Qt::NoModifier);
  section.MouseRelease(inside, Qt::LeftButton, Qt::NoModifier);
  ASSERT_FALSE(views.Shown.empty());
  EXPECT_EQ(views.Shown.back(), 2);
  EXPECT_EQ(section.SelectedStation, 2);
  EXPECT_TRUE(section.StatusText.contains(" st 3 lay 2"));
  // With Shift held nothing is picked.
  const QPoint other = PixelAt(20.0, 25.0);
  section.MousePress(other, Qt::LeftButton, Qt::ShiftModifier);
  section.MouseRelease(other, Qt::LeftButton, Qt::ShiftModifier);
  EXPECT_EQ(views.Shown.back(), 2);
  // The same spot without Shift does pick station 0, which shows that the key, not the place, held
  // the earlier click back.
  section.MousePress(other, Qt::LeftButton, Qt::NoModifier);
  section.MouseRelease(other, Qt::LeftButton, Qt::NoModifier);
  EXPECT_EQ(views.Shown.back(), 0);
}

TEST_F(ModelSectionChartTest, TheLegendShowsTheLevelColoursRightOfThePlot) {
  const QImage img = Shown();
  const QRect plot = section.PlotRect();
  const int n = static_cast<int>(section.LevelColors.size());
  ASSERT_GT(n, 2);
  const double band = static_cast<double>(plot.height()) / n;
  // The top band holds the highest values.
  EXPECT_EQ(img.pixelColor(plot.right() + 12, plot.top() + static_cast<int>(band / 2)),
            ToQColor(section.LevelColors.back()));
  // Half a band up from the bottom edge, the middle of the lowest band.
  EXPECT_EQ(img.pixelColor(plot.right() + 12, plot.top() + static_cast<int>((n - 0.5) * band)),
            ToQColor(section.LevelColors.front()));
}

TEST_F(ModelSectionChartTest, MisfitBarsRunAlongTheTopWhenSwitchedOn) {
  project.ModelSection = &section;
  // The misfits become missing, 5, 10 and 15, covering no bar, a colour inside the scale and its
  // red end.
  for (int i = 0; i < 4; ++i) project.Profile.Stations[i].Misfit = i == 0 ? MissingValue : 5.0 * i;
  const QImage off = Shown();
  const QPoint bar(section.BottomAxis().CalcPosValue(300.0) - 2, 3);
  EXPECT_EQ(off.pixelColor(bar), QColor(Qt::white));
  TModelSection::PlotRmsColorbar = true;
  QImage img = Shown();
  // 15 % and above is red; 5 % a third of the way from green through yellow.
  EXPECT_EQ(img.pixelColor(bar), QColor(255, 0, 0));
  EXPECT_EQ(img.pixelColor(section.BottomAxis().CalcPosValue(100.0), 3),
            ToQColor(TModelSection::MisfitColors()[33]));
  // A station without a misfit gets no bar.
  EXPECT_EQ(img.pixelColor(section.BottomAxis().CalcPosValue(0.0) + 1, 3), QColor(Qt::white));
}

TEST_F(ModelSectionChartTest, TheSectionPictureComesWithItsCornerFile) {
  // Drawing first fills SectionBitmap, whose size the saved picture is compared with below.
  Shown();
  QTemporaryDir dir;
  const std::string name = dir.filePath("a.sec").toStdString();
  std::string message;
  ASSERT_TRUE(section.SaveSecImage(name, &message)) << message;
  const QImage bmp(dir.filePath("a.bmp"));
  ASSERT_FALSE(bmp.isNull());
  EXPECT_EQ(bmp.size(), section.SectionBitmap.size());
  // Binary mode keeps the carriage returns, and getline removes only the line feed, so each line
  // read still ends in "\r".
  std::ifstream in(dir.filePath("a.sec").toStdString(), std::ios::binary);
  std::string line1, line2;
  std::getline(in, line1);
  std::getline(in, line2);
  EXPECT_EQ(line1, dir.filePath("a.bmp").toStdString() + "\r");
  ASSERT_EQ(line2.size(), 93u);  // four numbers of 23 characters and the carriage return
  EXPECT_EQ(line2.substr(0, 23), " 0.00000000000000E+0000");
  // The third number is the right edge, 300, the position of the last station; the first is the
  // left edge at station 0.
  EXPECT_EQ(line2.substr(46, 23), " 3.00000000000000E+0002");
  EXPECT_EQ(line2.substr(69, 23), "-4.00000000000000E+0001");  // the bottom's elevation
}

}  // namespace

namespace {

TEST_F(ModelSectionChartTest, BordersSeparateCellsOfDifferentColours) {
  for (int style : {0, 1}) {
    section.DrawStyle = style;
    section.RedrawImage();
    const QImage img = Shown();
    for (int s = 0; s < 4; ++s) {
      const StationData& st = project.Profile.Stations[s];
      // Different colours are the precondition for expecting a border here. The closest pair of
      // values is 40 over 75, at station 3.
      ASSERT_NE(section.ValueToColor(st.Params[0][0]), section.ValueToColor(st.Params[0][1]));
      const int x = section.BottomAxis().CalcPosValue((section.ColumnExtents[s].Re + st.Position) / 2.0);
      const int y = section.LeftAxis().CalcPosValue(st.Depth[1]);
      bool black = false;
      // A pixel above or below also counts, since rounding may shift the line from where the axis
      // puts the boundary.
      for (int dy = -1; dy <= 1; ++dy) black = black || img.pixelColor(x, y + dy) == QColor(Qt::black);
      EXPECT_TRUE(black) << "style " << style << " station " << s;
    }
  }
}

}  // namespace
