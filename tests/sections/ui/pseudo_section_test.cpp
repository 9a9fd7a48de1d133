// The pseudo-section chart: filling, levels, rendering, colour bar and export.

#include "sections/ui/pseudo_section.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QThreadPool>
#include <algorithm>
#include <cmath>
#include <functional>

#include "chartkit/chart_settings_store.h"
#include "core/atomic_file.h"
#include "core/number_text.h"
#include "core/project_state.h"
#include "core/settings.h"

namespace {

// A 3 x 3 grid added column by column: x = 0, 1, 2; y = 10, 20, 30;
// value = x + (y - 10) / 10, so 0 at (0, 10) and 4 at (2, 30).
void FillGrid(TPseudoSection& s) {
  s.PointCount = 1;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) s.AddPoint(i, 10.0 + 10 * j, i + j, false);
}

struct Probe {
  int x, y;
};

// Pixel 4 pixels inside the image from the data corner (x, y) towards (tx, ty).
Probe Inside(TPseudoSection& s, double x, double y, double tx, double ty) {
  const int px = s.BottomAxis().CalcPosValue(x), py = s.LeftAxis().CalcPosValue(y);
  const int qx = s.BottomAxis().CalcPosValue(tx), qy = s.LeftAxis().CalcPosValue(ty);
  return {px + (qx > px ? 4 : -4), py + (qy > py ? 4 : -4)};
}

int PixelColor(const QImage& image, Probe p) { return FromQColor(QColor(image.pixel(p.x, p.y))); }

class SectionTest : public testing::Test {
 protected:
  void SetUp() override {
    s.resize(400, 300);
    s.LeftAxis().SetLogarithmic(false);
    s.LeftAxis().LabelsExponent = false;
  }
  QImage Render() {
    s.RenderImage();
    return s.ToImage(s.size());
  }
  TPseudoSection s;
};

}  // namespace

TEST_F(SectionTest, FlatImageShowsTheLowAndHighBandsAtTheirCorners) {
  FillGrid(s);
  s.TriangulateGrid(3, 3);
  EXPECT_EQ(s.TriangleCount, 8);
  s.ComputeLevels();
  ASSERT_EQ(s.Levels.size(), 10u);
  ASSERT_EQ(s.FillColors.size(), 11u);
  s.DrawContours();
  const QImage image = Render();
  EXPECT_EQ(PixelColor(image, Inside(s, 0, 10, 2, 30)), s.FillColors.front());
  EXPECT_EQ(PixelColor(image, Inside(s, 2, 30, 0, 10)), s.FillColors.back());
  // The colour bar right of the plot: highest colour on top.
  const QRect plot = s.PlotRect();
  const int barX = plot.right() + 5 + 7;
  EXPECT_EQ(FromQColor(QColor(image.pixel(barX, plot.top() + 3))), s.FillColors.back());
  EXPECT_EQ(FromQColor(QColor(image.pixel(barX, plot.bottom() - 3))), s.FillColors.front());
}

TEST_F(SectionTest, SmoothImageFollowsThePaletteFromLowToHigh) {
  FillGrid(s);
  s.SmoothMode = true;
  s.TriangulateGrid(3, 3);
  s.ComputeLevels();
  s.DrawContours();
  const QImage image = Render();
  const arofintM& table = s.FillPalette.ColorTable;
  ASSERT_EQ(table.size(), 1024u);
  const int low = PixelColor(image, Inside(s, 0, 10, 2, 30));
  const int high = PixelColor(image, Inside(s, 2, 30, 0, 10));
  EXPECT_NE(std::find(table.begin(), table.begin() + 100, low), table.begin() + 100);
  EXPECT_NE(std::find(table.end() - 100, table.end(), high), table.end());
}

TEST_F(SectionTest, TextureCoordinatesAreClampedAndFollowTheScale) {
  s.ColorMin = 1;
  s.ColorMax = 100;
  const struct {
    bool log;
    double v, t;
  } cases[] = {
      {false, 100, 0.01}, {false, 1, 0.99},   {false, 1000, 0.01},
      {false, -5, 0.99},  {false, 50.5, 0.5}, {true, 50, std::log(2.0) / std::log(100.0)},
      {true, 0, 0.99},
  };
  for (auto c : cases) {
    s.LogScale = c.log;
    EXPECT_NEAR(s.ValueToTexCoord(c.v), c.t, 1e-12) << c.v;
  }
}

TEST_F(SectionTest, LevelsComeFromTheAutoRangeAndValuesAreMovedOffThem) {
  FillGrid(s);
  s.NumLevels = 3;
  s.TriangulateGrid(3, 3);
  EXPECT_EQ(s.ColorMin, 0);
  EXPECT_EQ(s.ColorMax, 4);
  s.ComputeLevels();
  EXPECT_EQ(s.Levels, (arofdoubleM{1, 2, 3}));
  EXPECT_DOUBLE_EQ(s.Vertices[GridVertexIndex(1, 1, 3)].Value, 2.00002);
  EXPECT_EQ(s.Vertices[GridVertexIndex(0, 0, 3)].Value, 0);
  EXPECT_EQ(s.ValueToColor(-1), s.FillColors[0]);
  EXPECT_EQ(s.ValueToColor(2.5), s.FillColors[2]);
  EXPECT_EQ(s.ValueToColor(9), s.FillColors[3]);
}

TEST_F(SectionTest, UserLimitsAreUsedOnlyWhenSwitchedOnAndSound) {
  const struct {
    bool use, log;
    double userMin, userMax, colorMin, colorMax;
  } cases[] = {
      {true, false, 1, 3, 1, 3},
      {false, false, 1, 3, 0, 4},
      {true, false, 3, 1, 0, 4},  // reversed
      {true, true, -1, 3, 0, 4},  // not positive on a log scale
  };
  for (auto c : cases) {
    FillGrid(s);
    s.UseUserLimits = c.use;
    s.LogScale = c.log;
    s.UserMin = c.userMin;
    s.UserMax = c.userMax;
    s.Triangulate(true);
    EXPECT_EQ(s.ColorMin, c.colorMin);
    EXPECT_EQ(s.ColorMax, c.colorMax);
  }
}

TEST_F(SectionTest, AddPointReportsMovedPointsAndGrows) {
  EXPECT_TRUE(s.AddPoint(1, 2, 3, false));
  EXPECT_EQ(s.PointCount, 2);
  s.PointCount = 1;
  EXPECT_FALSE(s.AddPoint(1, 2, 5, false));
  EXPECT_TRUE(s.AddPoint(1, 3, 5, false));
  s.PointCount = 1;
  for (int i = 0; i < 2500; ++i) s.AddPoint(i % 50, i / 50 + 1, i, false);
  EXPECT_EQ(s.PointCount, 2501);
  EXPECT_GE(static_cast<int>(s.Vertices.size()), 2501 + 3);
  EXPECT_EQ(s.Vertices[2500].Label, "2499");
  s.Triangulate(true);
  EXPECT_EQ(s.TriangleCount, 2 * 49 * 49);
  // A count cleared to 0 still keeps the first point.
  s.PointCount = 0;
  s.AddPoint(7, 8, 9, false);
  EXPECT_EQ(s.PointCount, 2);
  EXPECT_EQ(s.Vertices[1].X, 7);
}

TEST_F(SectionTest, DegenerateFillsDrawNothingAndDoNotCrash) {
  // A single column has no extent in x.
  s.PointCount = 1;
  for (int j = 0; j < 5; ++j) s.AddPoint(3, 1 + j, j, false);
  s.Triangulate(true);
  EXPECT_EQ(s.TriangleCount, 0);
  s.ComputeLevels();
  s.DrawContours();
  Render();
  // Too few points for the grid asked for: nothing is read beyond them.
  s.PointCount = 1;
  for (int j = 0; j < 3; ++j) s.AddPoint(j, 1, j, false);
  s.TriangulateGrid(3, 3);
  EXPECT_EQ(s.PointCount, 4);
  EXPECT_EQ(s.TriangleCount, 0);
  // Two points only.
  s.PointCount = 1;
  s.AddPoint(0, 1, 1, false);
  s.AddPoint(1, 2, 1, false);
  s.Triangulate(true);
  s.ComputeLevels();
  s.DrawContours();
  Render();
}

TEST_F(SectionTest, SaveXYZWritesDisplayedVerticalValues) {
  s.PointCount = 1;
  s.AddPoint(1, 10, 100, false);
  s.AddPoint(2, 20, 200, false);
  s.AddPoint(3, 5, 300, false);
  s.SetVerticalDisplay(100, -1);
  QTemporaryDir dir;
  const std::string path = dir.filePath("section.dat").toStdString();
  std::string message;
  ASSERT_TRUE(s.SaveXYZ(path, &message)) << message;
  std::string text;
  ASSERT_TRUE(ReadWholeFile(path, text));
  const std::string expected = "X Y  Z\r\n" + FloatToStr23(1) + " " + FloatToStr23(-110) + " " +
                               FloatToStr23(100) + "\r\n" + FloatToStr23(2) + " " + FloatToStr23(-120) + " " +
                               FloatToStr23(200) + "\r\n" + FloatToStr23(3) + " " + FloatToStr23(-105) + " " +
                               FloatToStr23(300) + "\r\n";
  EXPECT_EQ(text, expected);
  // A folder that cannot be made (a file stands in its way) is reported.
  EXPECT_FALSE(s.SaveXYZ(path + "/inside.dat", &message));
  EXPECT_FALSE(message.empty());
}

TEST_F(SectionTest, MouseMovesAreForwardedWithTheDataPosition) {
  FillGrid(s);
  s.TriangulateGrid(3, 3);
  s.ComputeLevels();
  s.DrawContours();
  Render();
  int calls = 0, gotX = -1;
  s.OnMouseMoveData = [&](TPseudoSection* sender, Qt::KeyboardModifiers, int x, int) {
    EXPECT_EQ(sender, &s);
    ++calls;
    gotX = x;
  };
  const int px = s.BottomAxis().CalcPosValue(1.0), py = s.LeftAxis().CalcPosValue(20.0);
  s.MouseMove(QPoint(px, py), Qt::NoButton, Qt::NoModifier);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(gotX, px);
  EXPECT_NEAR(s.MouseX, 1.0, 0.05);
  EXPECT_NEAR(s.MouseY, 20.0, 0.5);
}

TEST_F(SectionTest, IsolineLabelsArePlacedOnceForAnUnchangedImage) {
  s.resize(600, 400);
  FillGrid(s);
  s.IsolineLabelsVisible = true;
  s.NumLevels = 3;
  s.TriangulateGrid(3, 3);
  s.ComputeLevels();
  s.DrawContours();
  // Isoline colours differ from every band colour so the lines can be found.
  for (int c : s.IsoColors) EXPECT_EQ(std::count(s.FillColors.begin(), s.FillColors.end(), c), 0);
  Render();
  ASSERT_FALSE(s.IsoLabels.empty());
  const std::vector<tmet> first = s.IsoLabels;
  s.ToImage(s.size());
  ASSERT_EQ(s.IsoLabels.size(), first.size());
  for (size_t i = 0; i < first.size(); ++i) {
    EXPECT_EQ(s.IsoLabels[i].X, first[i].X);
    EXPECT_EQ(s.IsoLabels[i].Y, first[i].Y);
  }
  // A new picture places them again.
  s.DrawContours();
  EXPECT_EQ(s.LabelPlacementKey[0], -1);
}

namespace {

// The 3 x 3 grid of FillGrid with other values: value = x * y / 10.
void FillGridOtherValues(TPseudoSection& s) {
  s.PointCount = 1;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) s.AddPoint(i, 10.0 + 10 * j, i * (10.0 + 10 * j) / 10.0, false);
}

void DrawGrid(TPseudoSection& s) {
  s.TriangulateGrid(3, 3);
  s.ComputeLevels();
  s.DrawContours();
  s.RenderImage();
}

struct RedrawCase {
  const char* name;
  std::function<void(TPseudoSection&)> change;
};

}  // namespace

// A section drawn once and then changed shows what a section that was never
// drawn before shows in the changed state: nothing of the first picture is
// kept where the points, values, levels, colours, switches, size or axes
// differ.
TEST(SectionRedraw, AChangedSectionShowsWhatAFreshOneShows) {
  const RedrawCase cases[] = {
      {"other values at the same points",
       [](TPseudoSection& s) {
         FillGridOtherValues(s);
         DrawGrid(s);
       }},
      {"fewer levels",
       [](TPseudoSection& s) {
         s.NumLevels = 3;
         s.ComputeLevels();
         s.DrawContours();
         s.RenderImage();
       }},
      {"edited band colours",
       [](TPseudoSection& s) {
         s.LevelsFixed = true;
         std::reverse(s.FillColors.begin(), s.FillColors.end());
         s.DrawContours();
         s.RenderImage();
       }},
      {"an isoline hidden",
       [](TPseudoSection& s) {
         s.LevelsFixed = true;
         s.LevelVisible[4] = false;
         s.DrawContours();
         s.RenderImage();
       }},
      {"isolines switched off",
       [](TPseudoSection& s) {
         s.LinesVisible = false;
         s.DrawContours();
         s.RenderImage();
       }},
      {"a smaller chart", [](TPseudoSection& s) { s.resize(300, 200); }},
      {"the bottom axis zoomed",
       [](TPseudoSection& s) {
         s.BottomAxis().Automatic = false;
         s.BottomAxis().SetMinMax(0.5, 1.5);
       }},
  };
  for (const RedrawCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Points, triangles and levels, nothing drawn yet.
    auto prepare = [](TPseudoSection& s) {
      s.resize(400, 300);
      s.LeftAxis().SetLogarithmic(false);
      FillGrid(s);
      s.TriangulateGrid(3, 3);
      s.ComputeLevels();
    };
    TPseudoSection drawn;
    prepare(drawn);
    drawn.DrawContours();
    drawn.RenderImage();
    const QImage first = drawn.ToImage(drawn.size());
    c.change(drawn);
    drawn.DrawContours();
    drawn.RenderImage();
    const QImage redrawn = drawn.ToImage(drawn.size());
    TPseudoSection fresh;
    prepare(fresh);
    c.change(fresh);
    fresh.DrawContours();
    fresh.RenderImage();
    const QImage expected = fresh.ToImage(fresh.size());
    EXPECT_NE(redrawn, first);
    EXPECT_EQ(redrawn, expected);
  }
}

// Drawn from its kept image, the contour picture sets the pixels that
// drawing it onto the chart sets.
TEST_F(SectionTest, KeptContourImageSetsThePixelsOfThePicture) {
  FillGrid(s);
  s.NumLevels = 7;
  DrawGrid(s);
  s.ToImage(s.size());
  const QImage kept = s.ToImage(s.size());
  s.ImageVisible = false;
  QImage direct = s.ToImage(s.size());
  s.ImageVisible = true;
  const QRect plot = s.PlotRect();
  const QRect r = s.ImageRect();
  QPainter painter(&direct);
  painter.setClipRect(plot);
  painter.translate(r.left(), r.top());
  painter.scale(static_cast<double>(r.right() - r.left()) / s.MetaWidth,
                static_cast<double>(r.bottom() - r.top()) / s.MetaHeight);
  s.ContourMetafile.Play(painter);
  painter.end();
  // The axes and their ticks stand on the plot's edges and are drawn after
  // the picture.
  const QRect inner = plot.adjusted(8, 8, -8, -8);
  EXPECT_EQ(kept.copy(inner), direct.copy(inner));
}

// A picture of thousands of bands and isolines is played into its kept image
// in runs at once; the image must be the one a single run makes (the pool
// allowed one thread plays it so).
TEST(PseudoSectionRunsTest, ContourImagePlayedInRunsIsThatOfOneRun) {
  struct Case {
    const char* name;
    bool lines;
    int levels;
  };
  const Case cases[] = {
      {"bands and isolines", true, 12},
      {"bands only", false, 12},
      {"few levels", true, 3},
  };
  QThreadPool* pool = QThreadPool::globalInstance();
  const int threads = pool->maxThreadCount();
  for (const Case& c : cases) {
    auto draw = [&](int maxThreads) {
      pool->setMaxThreadCount(maxThreads);
      TPseudoSection s;
      s.resize(900, 400);
      s.LeftAxis().SetLogarithmic(false);
      s.LinesVisible = c.lines;
      s.NumLevels = c.levels;
      s.PointCount = 1;
      const int nx = 60, ny = 25;
      for (int i = 0; i < nx; ++i)
        for (int j = 0; j < ny; ++j)
          s.AddPoint(i, 10.0 + j, std::exp(2.0 + std::sin(i / 4.0) * std::cos(j / 3.0) + 0.02 * i), false);
      s.TriangulateGrid(nx, ny);
      s.ComputeLevels();
      s.DrawContours();
      s.RenderImage();
      const QImage image = s.ToImage(s.size());
      EXPECT_GT(s.ContourMetafile.Count(), 2000) << c.name;
      return image;
    };
    const QImage one = draw(1);
    const QImage runs = draw(std::max(4, threads));
    pool->setMaxThreadCount(threads);
    EXPECT_EQ(runs, one) << c.name;
  }
}

TEST_F(SectionTest, StationMarksNeedOneMarkPerStationAndKeepTheWholeTitles) {
  const ProfileData saved = Project.Profile;
  arStationData stations(3);
  stations[0].Title = "ABCDEFG";
  stations[1].Title = "ABC";
  stations[2].Title = "S3";
  Project.Profile.Stations = stations;
  FillGrid(s);
  s.TriangulateGrid(3, 3);
  s.ComputeLevels();
  s.DrawContours();
  s.StationMarks = {{0, 10}, {1, 10}, {2, 10}};
  s.HighlightedStation = 1;
  s.RenderWithStationMarks();
  ASSERT_EQ(s.StationMarkSeries->Count(), 3);
  EXPECT_EQ(s.StationMarkSeries->Label(0), "ABCDEFG");
  EXPECT_EQ(s.StationMarkSeries->Label(1), "ABC");
  EXPECT_EQ(s.StationMarkSeries->ValueColor(1), ChartRgb(255, 0, 0));
  EXPECT_EQ(s.StationMarkSeries->ValueColor(0), kColorBlack);
  s.ToImage(s.size());
  EXPECT_EQ(s.StationMarkSeries->YValue(2), s.LeftAxis().Mapping().minimum);
  // One place missing: no marks at all.
  s.StationMarks.pop_back();
  s.DrawStationMarks(0);
  EXPECT_EQ(s.StationMarkSeries->Count(), 0);
  Project.Profile = saved;
}

// Marks drawn once are kept while nothing they show changes; whatever
// changes after a draw must reach them as a first draw shows it.
TEST_F(SectionTest, StationMarksFollowChangesAfterADraw) {
  struct Case {
    const char* name;
    std::function<void(arStationData&, arofcomplexM&, int&)> change;
  };
  const Case cases[] = {
      {"a station renamed", [](arStationData& st, arofcomplexM&, int&) { st[0].Title = "XYZ"; }},
      {"a station moved", [](arStationData&, arofcomplexM& at, int&) { at[2] = {2.5, 9}; }},
      {"another station lit", [](arStationData&, arofcomplexM&, int& lit) { lit = 2; }},
      {"no station lit", [](arStationData&, arofcomplexM&, int& lit) { lit = -1; }},
      {"a station added",
       [](arStationData& st, arofcomplexM& at, int&) {
         st.push_back(st.back());
         st.back().Title = "S4";
         at.push_back({3, 10});
       }},
  };
  const ProfileData saved = Project.Profile;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    arStationData stations(3);
    stations[0].Title = "ABCDEFG";
    stations[1].Title = "ABC";
    stations[2].Title = "S3";
    arofcomplexM places = {{0, 10}, {1, 10}, {2, 10}};
    int lit = 1;
    Project.Profile.Stations = stations;
    FillGrid(s);
    s.StationMarks = places;
    s.DrawStationMarks(lit);
    c.change(stations, places, lit);
    Project.Profile.Stations = stations;
    s.StationMarks = places;
    s.DrawStationMarks(lit);

    const ChartSeries& marks = *s.StationMarkSeries;
    ASSERT_EQ(marks.Count(), static_cast<int>(stations.size()));
    for (int i = 0; i < marks.Count(); ++i) {
      EXPECT_EQ(marks.XValue(i), places[i].Re) << i;
      EXPECT_EQ(marks.YValue(i), places[i].Im) << i;
      EXPECT_EQ(marks.ValueColor(i), i == lit ? ChartRgb(255, 0, 0) : kColorBlack) << i;
      // Whole names, never cut (ABCDEFG too).
      EXPECT_EQ(marks.Label(i).toStdString(), stations[i].Title) << i;
    }
  }
  Project.Profile = saved;
}

TEST_F(SectionTest, SettingsRoundTripUnderTheBoundSection) {
  MemorySettingsStore store;
  s.SettingsStore = &store;
  // Unbound without a section: nothing is kept.
  s.SaveSettings();
  EXPECT_TRUE(store.values.empty());
  s.DataIndex = 1;
  s.NumLevels = 16;
  s.LinesVisible = false;
  s.SmoothMode = true;
  s.IsolineLabelsVisible = true;
  s.SetMarginPixels(40, 90, 25, 15);
  SetPredefinedPalette(s.FillPalette, kPaletteGrayScale);
  s.SaveSettings();
  EXPECT_EQ(store.values.count({"PS" + std::to_string(ProgramStyle) + "1", "Numlevels"}), 1u);

  TPseudoSection t;
  t.SettingsStore = &store;
  t.DataIndex = 1;
  t.LoadSettings();
  EXPECT_EQ(t.NumLevels, 16);
  EXPECT_FALSE(t.LinesVisible);
  EXPECT_TRUE(t.SmoothMode);
  EXPECT_TRUE(t.IsolineLabelsVisible);
  EXPECT_EQ(t.FillPalette.Colors, (arofintM{0xFFFFFF, 0x000000}));
  // Damaged or impossible values keep what the chart has.
  store.values[{"PS" + std::to_string(ProgramStyle) + "1", "Numlevels"}] = "99999999";
  store.values[{"PS" + std::to_string(ProgramStyle) + "1", "smoothmode"}] = "maybe";
  t.LoadSettings();
  EXPECT_EQ(t.NumLevels, 16);
  EXPECT_TRUE(t.SmoothMode);
  // While stored styles are ignored nothing is read.
  store.ignore = true;
  TPseudoSection u;
  u.SettingsStore = &store;
  u.DataIndex = 1;
  u.LoadSettings();
  EXPECT_EQ(u.NumLevels, 10);
  s.SettingsStore = t.SettingsStore = u.SettingsStore = nullptr;
}

// The time axis of a fresh section labels its decades as powers of ten, as
// the station charts do, and never in printf's "1e-05" beside "0.0001".
TEST(PseudoSectionTimeAxis, DecadesReadAsPowersOfTen) {
  TPseudoSection s;
  ASSERT_TRUE(s.LeftAxis().Logarithmic());
  const struct {
    double value;
    const char* text;
  } rows[] = {{1e-5, "10<SUPER>-5</SUPER>"}, {1e-4, "10<SUPER>-4</SUPER>"}, {2e-3, "2\u00D710<SUPER>-3</SUPER>"}};
  for (const auto& r : rows) EXPECT_EQ(s.LeftAxis().LabelText(r.value).toStdString(), r.text) << r.value;
}
