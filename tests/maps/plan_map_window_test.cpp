#include "maps/ui/plan_map_window.h"

#include <gtest/gtest.h>
#include "contouring/ui/contouring_runner.h"
#include "core/settings.h"
#include <QCoreApplication>
#include <cmath>
#include <fstream>
#include <functional>
#include <filesystem>

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QSpinBox>
#include <QToolButton>
#include <set>

#include "chartkit/chart.h"
#include "charts/setup_objects_dialog.h"
#include "core/prompt.h"
#include "core/station_data.h"
#include "core/temp_folder.h"
#include "sections/ui/pseudo_section.h"

namespace {

// Two lines of eight stations, 200 m apart; the second layer's resistivity
// grows eastwards, so a slice through it has a gradient.
po TwoLines() {
  po p;
  for (int line = 0; line < 2; ++line) {
    linedata l;
    for (int i = 0; i < 8; ++i) {
      StationData s;
      const int n = line * 8 + i + 1;
      s.Title = "PR1-" + std::string(n < 10 ? "00" : "0") + std::to_string(n);
      s.X = 50.0 * i;
      s.Y = 200.0 * line;
      s.Z = 100.0 + i;
      s.Depth = {0.0, 10.0, 30.0};
      s.Thickness = {10.0, 20.0};
      s.Params[0] = {100.0, 5.0 * (i + 1) * (line + 1), 1000.0};
      for (int k = 1; k < ParamKindCount; ++k) s.Params[k] = {1.0, 1.0, 1.0};
      l.StationIndices.push_back(static_cast<int>(p.Profile.AllStations.size()));
      p.Profile.AllStations.push_back(s);
    }
    p.Profile.Lines.push_back(l);
  }
  p.Profile.Times = {1e-3, 2e-3};
  p.Profile.Stations = arStationData(p.Profile.AllStations.begin(), p.Profile.AllStations.begin() + 8);
  for (int i = 0; i < 8; ++i) p.Profile.Stations[i].GlobalIndex = i;
  p.CurrentStation = 2;
  return p;
}

class PlanMapWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    project_ = TwoLines();
    w_.Proj = &project_;
    w_.resize(900, 700);
    w_.FormShow();
  }
  TPseudoSection& Section() { return *w_.PseudoSection1; }
  QImage Render() { return Section().ToImage(QSize(800, 600)); }
  static int Colours(const QImage& img) {
    std::set<QRgb> seen;
    for (int y = 0; y < img.height(); y += 2)
      for (int x = 0; x < img.width(); x += 2) seen.insert(img.pixel(x, y));
    return static_cast<int>(seen.size());
  }
  po project_;
  Tplfrm w_;
};

TEST_F(PlanMapWindowTest, ADepthSliceIsContouredWithLabelledStationMarks) {
  w_.Edit1->setText("15");
  w_.DrawPlanMap();
  ASSERT_EQ(w_.Points.size(), 16u);
  EXPECT_DOUBLE_EQ(w_.Points[9].Value, 20.0);  // second line, station 2: 5 x 2 x 2
  EXPECT_GT(Section().TriangleCount, 10);
  EXPECT_TRUE(Section().LogScale);
  const ChartSeries& marks = *Section().GridPointSeries;
  ASSERT_EQ(marks.Count(), 16);
  // Whole names, not the part after the shared "PR1-".
  EXPECT_EQ(marks.Label(0).toStdString(), "PR1-001");
  EXPECT_EQ(marks.Label(15).toStdString(), "PR1-016");
  EXPECT_EQ(marks.ValueColor(2), ChartRgb(255, 0, 0));  // the current station
  EXPECT_EQ(marks.ValueColor(0), ChartRgb(0, 0, 255));  // the current line
  EXPECT_EQ(marks.ValueColor(8), kColorBlack);          // the other line
  const QImage img = Render();
  EXPECT_GT(Colours(img), 8);
  // The colour bar stands right of the plot.
  const QRect plot = Section().PlotRect();
  EXPECT_NE(img.pixel(plot.right() + 12, plot.center().y()), qRgb(255, 255, 255));
}

// Station names stay inside the map's plot, on the outer stations of both
// lines too, whatever the picture's size.
TEST_F(PlanMapWindowTest, StationNamesStayInsideThePlot) {
  w_.Edit1->setText("15");
  w_.DrawPlanMap();
  const ChartSeries& marks = *Section().GridPointSeries;
  ASSERT_EQ(marks.Count(), 16);
  for (const QSize size : {QSize(800, 600), QSize(500, 300), QSize(1500, 900)}) {
    Section().ToImage(size);
    const QRect plot = Section().PlotRect().adjusted(-1, -1, 1, 1);
    int drawn = 0;
    for (int i = 0; i < marks.Count(); ++i) {
      const QRect box = Section().MarkRect(&marks, i);
      if (box.isEmpty()) continue;
      ++drawn;
      EXPECT_TRUE(plot.contains(box)) << marks.Label(i).toStdString() << " at " << size.width() << "x"
                                      << size.height() << ": " << box.left() << "," << box.top() << " "
                                      << box.width() << "x" << box.height();
    }
    EXPECT_GE(drawn, 4) << size.width() << "x" << size.height();
  }
}

// A redraw keeps the station marks it made when nothing they show changed;
// whatever changes after a drawn map must reach the marks as a window opened
// afresh on the changed survey shows them.
TEST(PlanMapWindow, StationMarksFollowChangesAfterADraw) {
  struct Case {
    const char* name;
    std::function<void(po&, Tplfrm&)> change;
  };
  const Case cases[] = {
      {"a station renamed", [](po& p, Tplfrm&) { p.Profile.AllStations[3].Title = "PR1-099"; }},
      {"a station moved", [](po& p, Tplfrm&) { p.Profile.AllStations[5].X += 7.0; }},
      {"another current station", [](po& p, Tplfrm&) { p.CurrentStation = 6; }},
      {"another label window", [](po&, Tplfrm& w) { w.Labels = {2, 1}; }},
      {"a station added",
       [](po& p, Tplfrm&) {
         StationData s = p.Profile.AllStations.back();
         s.Title = "PR1-017";
         s.X += 50.0;
         p.Profile.Lines[1].StationIndices.push_back(static_cast<int>(p.Profile.AllStations.size()));
         p.Profile.AllStations.push_back(s);
       }},
      {"back from the points map",
       [](po&, Tplfrm& w) {
         w.Switchtopointsmap1Click();
         w.PlanPointsMode = false;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    po project = TwoLines();
    Tplfrm w;
    w.Proj = &project;
    w.resize(900, 700);
    w.FormShow();
    w.DrawPlanMap();
    c.change(project, w);
    w.DrawPlanMap();

    po again = project;
    Tplfrm fresh;
    fresh.Proj = &again;
    fresh.resize(900, 700);
    fresh.FormShow();
    fresh.Labels = w.Labels;
    fresh.DrawPlanMap();

    const ChartSeries& got = *w.PseudoSection1->GridPointSeries;
    const ChartSeries& want = *fresh.PseudoSection1->GridPointSeries;
    ASSERT_EQ(got.Count(), want.Count());
    for (int i = 0; i < want.Count(); ++i) {
      EXPECT_EQ(got.XValue(i), want.XValue(i)) << i;
      EXPECT_EQ(got.YValue(i), want.YValue(i)) << i;
      EXPECT_EQ(got.ValueColor(i), want.ValueColor(i)) << i;
      EXPECT_EQ(got.Label(i).toStdString(), want.Label(i).toStdString()) << i;
    }
    EXPECT_TRUE(got.Marks.Visible);
  }
}

TEST_F(PlanMapWindowTest, SliceControlsFollowTheSliceKindModeAndItem) {
  auto shown = [](QWidget* w) { return !w->isHidden(); };
  w_.SpeedButton1->setChecked(true);
  w_.SliceMode = 0;
  w_.ComboBox1->setCurrentIndex(kPlanItemThickness);
  w_.UpdateSliceControls();
  EXPECT_EQ(w_.ComboBox1->currentIndex(), 1);  // depth modes know no layer geometry
  EXPECT_TRUE(shown(w_.Edit1));
  EXPECT_FALSE(shown(w_.SpinEdit2));
  EXPECT_FALSE(shown(w_.ComboBox2));

  w_.NextSliceMode();
  w_.NextSliceMode();
  EXPECT_EQ(w_.SliceMode, 2);
  EXPECT_TRUE(shown(w_.SpinEdit2));
  EXPECT_FALSE(shown(w_.SpinEdit1));
  w_.ComboBox1->setCurrentIndex(kPlanItemIntResistivity);
  w_.ComboBox1Change();  // no integral resistivity of a layer
  EXPECT_EQ(w_.ComboBox1->currentIndex(), 1);
  w_.NextSliceMode();
  EXPECT_EQ(w_.SliceMode, 0);
  w_.ComboBox1->setCurrentIndex(kPlanItemIntResistivity);
  w_.ComboBox1Change();
  EXPECT_FALSE(shown(w_.Edit1));
  EXPECT_FALSE(shown(w_.abcPicSpeedBtn1));

  w_.SpeedButton2->setChecked(true);
  w_.SliceKindChanged();
  EXPECT_TRUE(shown(w_.ComboBox2));
  EXPECT_TRUE(shown(w_.SpinEdit1));
  EXPECT_FALSE(shown(w_.ComboBox1));
  EXPECT_EQ(w_.SpinEdit1->maximum(), 2);  // the number of times

  w_.SpeedButton3->setChecked(true);
  w_.SliceKindChanged();
  for (QWidget* c : std::initializer_list<QWidget*>{w_.ComboBox1, w_.ComboBox2, w_.Edit1, w_.SpinEdit1,
                                                   w_.SpinEdit2, w_.abcPicSpeedBtn1})
    EXPECT_FALSE(shown(c));
  w_.DrawPlanMap();
  EXPECT_EQ(w_.Points.size(), 16u);
  EXPECT_FALSE(Section().LogScale);  // elevations on a linear scale
}

// "Draw to surfer": the map's level, data and blanking files are written and
// the script runner is started with the script; nothing runs without levels.
TEST_F(PlanMapWindowTest, DrawToSurferWritesTheMapFilesAndStartsTheRunner) {
  struct Recorder : ContouringRunner {
    bool Start(const std::string& program, const std::vector<std::string>& arguments) override {
      calls.push_back({program, arguments});
      return true;
    }
    std::vector<std::pair<std::string, std::vector<std::string>>> calls;
  } runner;
  InstallContouringRunner(&runner);
  const std::string kept = ScripterPath;
  ScripterPath = QCoreApplication::applicationFilePath().toStdString();  // any existing file
  // The files go to the folder the user chooses.
  const std::filesystem::path out =
      std::filesystem::temp_directory_path() / ("qorv_plan_surfer_" + std::to_string(QCoreApplication::applicationPid()));
  std::filesystem::create_directories(out);
  AskContouringFolder = [&out](QWidget*, const std::string&) { return out.string(); };
  w_.SpeedButton3->setChecked(true);
  w_.SliceKindChanged();
  w_.DrawPlanMap();
  w_.Drawtosurfer1Click();
  InstallContouringRunner(nullptr);
  AskContouringFolder = nullptr;
  ScripterPath = kept;
  ASSERT_EQ(runner.calls.size(), 1u);
  ASSERT_EQ(runner.calls[0].second.size(), 2u);
  EXPECT_EQ(runner.calls[0].second[0], "-x");
  const std::string script = runner.calls[0].second[1];
  const std::string folder = out.string() + "/";
  EXPECT_EQ(script, folder + "tmp.bas");
  for (const char* f : {"tmp.bas", "tmp.lvl", "tmp.dat", "tmp.bln"})
    EXPECT_TRUE(std::filesystem::exists(folder + f)) << f;
  std::ifstream in(script);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("ContourMap.Levels.LoadFile(\"" + folder + "tmp.lvl\")"), std::string::npos);
  std::filesystem::remove_all(out);
}

TEST_F(PlanMapWindowTest, OptionsMenuShowsTheValuesAndRefusesOutOfRangeAnswers) {
  w_.PrepareOptionsMenu();
  auto item = [&](const char* name) { return w_.PopupMenu1->findChild<QAction*>(name); };
  EXPECT_EQ(item("Windowsize1")->text(), "Window size 0");
  EXPECT_TRUE(item("Windowsize1")->isEnabled());
  EXPECT_TRUE(item("Drawtosurfer1")->isEnabled());
  w_.SetWindowSize("500");
  EXPECT_EQ(w_.PlanWindowSize, 0.0);
  w_.SetWindowSize("20");
  EXPECT_EQ(w_.PlanWindowSize, 20.0);
  w_.SetCutCoefficient("0.5");
  EXPECT_EQ(w_.PlanCutCoefficient, 0.0);
  w_.SetCutCoefficient("50");
  w_.PrepareOptionsMenu();
  EXPECT_EQ(item("Cuttingcoefficient1")->text(), "Cutting coefficient 50");
  w_.SliceMode = 2;
  w_.PrepareOptionsMenu();
  EXPECT_FALSE(item("Windowsize1")->isEnabled());  // a layer slice has no window
  // Every show starts without a window and a cut.
  w_.FormShow();
  EXPECT_EQ(w_.PlanWindowSize, 0.0);
  EXPECT_EQ(w_.PlanCutCoefficient, 0.0);
}

TEST_F(PlanMapWindowTest, PointsMapColoursEachVertexAndTheWheelSizesThePoints) {
  w_.Switchtopointsmap1Click();
  ASSERT_TRUE(w_.PlanPointsMode);
  w_.PrepareOptionsMenu();
  EXPECT_EQ(w_.PopupMenu1->findChild<QAction*>("Switchtopointsmap1")->text(), "Switch to contour map");
  const TPseudoSection& S = Section();
  const ChartSeries& points = *S.GridPointSeries;
  ASSERT_EQ(points.Count(), S.PointCount - 1);
  EXPECT_EQ(points.ValueColor(5), S.ValueToColor(S.Vertices[6].Value));
  EXPECT_FALSE(S.ImageVisible);

  w_.PlanPointSize = 3;
  w_.SectionWheel(-120);
  EXPECT_EQ(w_.PlanPointSize, 2);
  w_.SectionWheel(-120);
  EXPECT_EQ(w_.PlanPointSize, 2);
  w_.PlanPointSize = 100;
  w_.SectionWheel(120);
  EXPECT_EQ(w_.PlanPointSize, 100);
  w_.SectionWheel(-120);
  EXPECT_EQ(points.Count() > 0 ? w_.PlanPointSize : -1, 99);
  EXPECT_EQ(S.GridPointSeries->Pointer.HorizSize, 99);
}

TEST_F(PlanMapWindowTest, ShadedMapLiesUnderTheHalfTransparentColours) {
  w_.Edit1->setText("15");
  w_.DrawPlanMap();
  const QImage before = Render();
  w_.Createshadedmap1Click();
  ASSERT_TRUE(w_.Background.Active);
  const QImage relief = w_.Background.Picture;
  ASSERT_FALSE(relief.isNull());
  std::set<int> greys;
  for (int y = 0; y < relief.height(); y += 4)
    for (int x = 0; x < relief.width(); x += 4) {
      const QRgb c = relief.pixel(x, y);
      EXPECT_TRUE(qRed(c) == qGreen(c) && qGreen(c) == qBlue(c));
      greys.insert(qRed(c));
    }
  EXPECT_GT(greys.size(), 5u);
  const QImage after = Render();
  EXPECT_NE(before, after);
  w_.Removebackground1Click();
  EXPECT_FALSE(w_.Background.Active);
}

// Records the messages the window shows.
struct MessageLog : Prompt {
  std::vector<std::string> messages;
  MessageLog() { InstallPrompt(this); }
  ~MessageLog() override { InstallPrompt(nullptr); }
  void ShowMessage(const std::string& text) override { messages.push_back(text); }
};

// The chart settings dialog answered by a test for as long as it lives.
struct SetupAnswer {
  explicit SetupAnswer(std::function<void(TSetupObjectsForm&)> answer) { ChartSetupHook = std::move(answer); }
  ~SetupAnswer() { ChartSetupHook = nullptr; }
};

// An XYZ grid of 11 x 9 points over x 0..500, y -100..300.
std::string XyzGrid(double (*z)(double, double)) {
  std::string text = "X Y Z\n";
  for (int i = 0; i <= 10; ++i)
    for (int j = 0; j <= 8; ++j) {
      const double x = 50.0 * i, y = -100.0 + 50.0 * j;
      text += std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(z(x, y)) + "\n";
    }
  return text;
}

// Share of the columns whose two pixels at the given rows agree.
double SameColumns(const QImage& img, int row1, int row2) {
  int same = 0;
  for (int x = 0; x < img.width(); ++x) same += img.pixel(x, row1) == img.pixel(x, row2);
  return static_cast<double>(same) / img.width();
}

TEST_F(PlanMapWindowTest, AnXyzFileIsContouredUnderTheMapWithItsOwnColours) {
  w_.Edit1->setText("15");
  w_.DrawPlanMap();
  const TPseudoSection& S = Section();
  const arofdoubleM levels = S.Levels;
  const arofintM fills = S.FillColors;
  ASSERT_TRUE(S.LogScale);
  const int numLevels = S.NumLevels;
  TempFolder folder;
  folder.Write("east.dat", XyzGrid([](double x, double) { return 2.0 * x + 10.0; }));
  folder.Write("north.dat", XyzGrid([](double, double y) { return 3.0 * y + 400.0; }));
  int asked = 0;
  SetupAnswer answer([&](TSetupObjectsForm& d) {
    ++asked;
    EXPECT_EQ(d.Loaded, w_.PseudoSection1);  // the map's own section, holding the file's points
    EXPECT_EQ(d.Kind, 0);
    EXPECT_EQ(w_.PseudoSection1->PointCount - 1, 99);
    EXPECT_FALSE(w_.PseudoSection1->LogScale);
  });
  MessageLog log;

  ASSERT_TRUE(w_.LoadXyzBackground(QString::fromStdString(folder.File("east.dat"))));
  EXPECT_EQ(asked, 1);
  EXPECT_TRUE(log.messages.empty());
  const MapBackground east = w_.Background;
  ASSERT_TRUE(east.Active);
  EXPECT_EQ(east.X1, 0.0);
  EXPECT_EQ(east.X2, 500.0);
  EXPECT_EQ(east.Y1, -100.0);
  EXPECT_EQ(east.Y2, 300.0);
  const QImage e = east.Picture;
  ASSERT_FALSE(e.isNull());
  // A value growing eastwards: bands from west to east, the same down each column.
  EXPECT_GT(SameColumns(e, e.height() / 10, e.height() * 9 / 10), 0.9);
  EXPECT_NE(e.pixel(2, e.height() / 2), e.pixel(e.width() - 3, e.height() / 2));

  ASSERT_TRUE(w_.LoadXyzBackground(QString::fromStdString(folder.File("north.dat"))));
  const QImage n = w_.Background.Picture;
  ASSERT_FALSE(n.isNull());
  // Growing northwards: the highest values at the top of the picture, in the
  // colour that the eastern grid has at its east end.
  EXPECT_EQ(n.pixel(n.width() / 2, 2), e.pixel(e.width() - 3, e.height() / 2));
  EXPECT_EQ(n.pixel(n.width() / 2, n.height() - 3), e.pixel(2, e.height() / 2));

  // The map has its own points, levels and colours back.
  EXPECT_EQ(w_.Points.size(), 16u);
  EXPECT_EQ(S.PointCount - 1, 16);
  EXPECT_TRUE(S.LogScale);
  EXPECT_EQ(S.NumLevels, numLevels);
  EXPECT_EQ(S.Levels, levels);
  EXPECT_EQ(S.FillColors, fills);
}

TEST_F(PlanMapWindowTest, ADamagedXyzFileIsRefusedWithAMessageAndChangesNothing) {
  w_.Edit1->setText("15");
  w_.DrawPlanMap();
  const arofdoubleM levels = Section().Levels;
  const int points = Section().PointCount;
  TempFolder folder;
  folder.Write("short.dat", "0 0 1\n10 0 2\n20 0 3\n0 10 4\n10 10 5\n20 10 6\n");
  folder.Write("binary.dat", std::string("\x89PNG\r\n\x1a\n\0\0\xff\xfe garbage\n", 20));
  int asked = 0;
  SetupAnswer answer([&](TSetupObjectsForm&) { ++asked; });
  MessageLog log;
  for (const char* name : {"short.dat", "binary.dat", "missing.dat"}) {
    EXPECT_FALSE(w_.LoadXyzBackground(QString::fromStdString(folder.File(name)))) << name;
  }
  ASSERT_EQ(log.messages.size(), 3u);
  EXPECT_NE(log.messages[0].find("6 distinct points"), std::string::npos) << log.messages[0];
  EXPECT_NE(log.messages[1].find("0 distinct points"), std::string::npos) << log.messages[1];
  EXPECT_NE(log.messages[2].find("Cannot open"), std::string::npos) << log.messages[2];
  EXPECT_EQ(asked, 0);
  EXPECT_FALSE(w_.Background.Active);
  EXPECT_TRUE(w_.Background.Picture.isNull());
  EXPECT_EQ(Section().PointCount, points);
  EXPECT_EQ(Section().Levels, levels);
}

// A right press left of the plot opens the section's own menu: "Graphic
// settings" first (the chart settings dialog on the map), no data kinds.
TEST_F(PlanMapWindowTest, GraphicSettingsOpenTheChartSettingsDialogOnTheMap) {
  w_.Edit1->setText("15");
  w_.DrawPlanMap();
  Render();  // lays the chart out
  TPseudoSection& S = Section();
  QMenu* shown = nullptr;
  S.PopupMenu = [&](QMenu* m, QPoint) { shown = m; };
  w_.SectionMouseDown(Qt::RightButton, Qt::NoModifier, 2, S.PlotRect().center().y());
  ASSERT_EQ(shown, S.Popup);
  ASSERT_GE(S.PopupItems.size(), 9u);
  EXPECT_TRUE(S.PopupItems[0]->isEnabled());
  EXPECT_EQ(S.PopupItems[0]->toolTip().toStdString() + S.PopupItems[0]->text().toStdString(),
            "Graphic settingsSetup");
  EXPECT_TRUE(S.PopupItems[2]->isChecked());  // the slice's logarithmic scale
  for (size_t i = 8; i < S.PopupItems.size(); ++i) EXPECT_FALSE(S.PopupItems[i]->isVisible()) << i;
  shown = nullptr;
  w_.SectionMouseDown(Qt::RightButton, Qt::NoModifier, S.PlotRect().center().x(), S.PlotRect().center().y());
  EXPECT_EQ(shown, nullptr);  // inside the plot: no menu

  SetupAnswer answer([&](TSetupObjectsForm& d) {
    EXPECT_EQ(d.Loaded, &S);
    d.PSLevNum->setValue(5);
    d.Apply();
  });
  S.PopupItems[0]->trigger();
  EXPECT_EQ(S.NumLevels, 5);
  EXPECT_EQ(S.Levels.size(), 5u);
}

TEST(PlanMapWindow, FewStationsGiveNoShadedMap) {
  po p = TwoLines();
  p.Profile.AllStations.resize(3);
  p.Profile.Lines.resize(1);
  p.Profile.Lines[0].StationIndices = {0, 1, 2};
  Tplfrm w;
  w.Proj = &p;
  w.FormShow();
  w.SpeedButton3->setChecked(true);
  w.DrawPlanMap();
  EXPECT_TRUE(w.RenderShadedRelief().isNull());
  w.Createshadedmap1Click();
  EXPECT_FALSE(w.Background.Active);
}

}  // namespace

namespace {

TEST(PlanMapWindow, NonPositiveValuesOnALogarithmicScaleStillDraw) {
  // Absolute depths of a layer below sea level on the layer slice's
  // logarithmic scale: the map is drawn, nothing breaks.
  po p = TwoLines();
  for (StationData& s : p.Profile.AllStations) s.Z = -20.0 + s.X / 50.0;
  Tplfrm w;
  w.Proj = &p;
  w.FormShow();
  w.SliceMode = 2;
  w.ComboBox1->setCurrentIndex(kPlanItemAbsoluteDepth);
  w.SpinEdit2->setValue(2);
  w.UpdateSliceControls();
  w.DrawPlanMap();
  ASSERT_EQ(w.Points.size(), 16u);
  EXPECT_LT(w.Points[0].Value, 0.0);
  EXPECT_TRUE(w.PseudoSection1->LogScale);
  const QImage img = w.PseudoSection1->ToImage(QSize(600, 400));
  EXPECT_FALSE(img.isNull());
  w.Createshadedmap1Click();
}

}  // namespace

namespace {

// Four lines of 300 stations a metre apart: more stations than the plot has
// pixel columns, so that the marks are drawn as a crowded series.
po ManyStations() {
  po p;
  for (int line = 0; line < 4; ++line) {
    linedata l;
    for (int i = 0; i < 300; ++i) {
      StationData s;
      s.Title = "L" + std::to_string(line) + "-" + std::to_string(1000 + i);
      s.X = 1.0 * i;
      s.Y = 40.0 * line + 3.0 * std::sin(i / 25.0);
      s.Z = 100.0;
      s.Depth = {0.0, 10.0, 30.0};
      s.Thickness = {10.0, 20.0};
      s.Params[0] = {100.0, 20.0 + 15.0 * std::sin(i / 40.0) * (line + 1), 1000.0};
      for (int k = 1; k < ParamKindCount; ++k) s.Params[k] = {1.0, 1.0, 1.0};
      l.StationIndices.push_back(static_cast<int>(p.Profile.AllStations.size()));
      p.Profile.AllStations.push_back(s);
    }
    p.Profile.Lines.push_back(l);
  }
  p.Profile.Times = {1e-3, 2e-3};
  p.CurrentStation = 5;
  return p;
}

// A map painted, changed and drawn again must paint what a window that
// never painted it paints after the same change: whatever a paint keeps for
// the next one follows the change.
TEST(PlanMapWindow, ARedrawAfterAChangePaintsWhatAFreshWindowPaints) {
  struct Case {
    const char* name;
    std::function<void(po&, Tplfrm&)> change;
    QSize size;  // of the picture after the change
    bool underlaid = false;  // a background lies under the map from the start
    // The ranges a zoom leaves on axes of equal scale follow the layouts
    // before it in their last digits: the fresh window is laid out once too.
    bool laidOut = false;
  };
  QImage under(60, 40, QImage::Format_ARGB32);
  for (int y = 0; y < under.height(); ++y)
    for (int x = 0; x < under.width(); ++x) under.setPixel(x, y, qRgba(4 * x, 6 * y, 90, (x + y) % 3 ? 255 : 80));
  const auto background = [under](po&, Tplfrm& w) {
    w.Background.Picture = under;
    w.Background.X1 = 20.0;
    w.Background.Y1 = 130.0;
    w.Background.X2 = 250.0;
    w.Background.Y2 = -5.0;
    w.Background.Active = true;
  };
  const Case cases[] = {
      {"nothing changed", [](po&, Tplfrm&) {}, QSize(800, 600)},
      {"stations moved",
       [](po& p, Tplfrm&) {
         for (int i = 0; i < 300; i += 7) p.Profile.AllStations[i].Y += 2.0;
       },
       QSize(800, 600)},
      {"another current station", [](po& p, Tplfrm&) { p.CurrentStation = 450; }, QSize(800, 600)},
      {"other values", [](po& p, Tplfrm&) { p.Profile.AllStations[10].Params[0][1] = 70.0; }, QSize(800, 600)},
      {"another slice depth", [](po&, Tplfrm& w) { w.Edit1->setText("25"); }, QSize(800, 600)},
      {"a background under the map", background, QSize(800, 600)},
      {"zoomed in",
       [](po&, Tplfrm& w) {
         w.PseudoSection1->BottomAxis().SetMinMax(50.0, 120.0);
         w.PseudoSection1->LeftAxis().SetMinMax(20.0, 90.0);
       },
       QSize(800, 600), false, true},
      {"another size", [](po&, Tplfrm&) {}, QSize(640, 520)},
      {"the points map", [](po&, Tplfrm& w) { w.PlanPointsMode = true; }, QSize(800, 600)},
      {"underlaid: nothing changed", [](po&, Tplfrm&) {}, QSize(800, 600), true},
      {"underlaid: another slice depth", [](po&, Tplfrm& w) { w.Edit1->setText("25"); }, QSize(800, 600), true},
      {"underlaid: another current station", [](po& p, Tplfrm&) { p.CurrentStation = 450; }, QSize(800, 600), true},
      {"underlaid: the background moved", [](po&, Tplfrm& w) { w.Background.X1 = 0.0; }, QSize(800, 600), true},
      {"underlaid: another background picture",
       [under](po&, Tplfrm& w) { w.Background.Picture = under.mirrored(true, false); }, QSize(800, 600), true},
      {"underlaid: the background removed", [](po&, Tplfrm& w) { w.Background.Active = false; }, QSize(800, 600),
       true},
      {"underlaid: zoomed in",
       [](po&, Tplfrm& w) {
         w.PseudoSection1->BottomAxis().SetMinMax(50.0, 120.0);
         w.PseudoSection1->LeftAxis().SetMinMax(20.0, 90.0);
       },
       QSize(800, 600), true, true},
      {"underlaid: another size", [](po&, Tplfrm&) {}, QSize(640, 520), true},
      {"underlaid: another plot colour", [](po&, Tplfrm& w) { w.PseudoSection1->PlotColor = ChartRgb(250, 240, 200); },
       QSize(800, 600), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    po project = ManyStations();
    Tplfrm painted;
    painted.Proj = &project;
    painted.resize(900, 700);
    if (c.underlaid) background(project, painted);
    painted.FormShow();
    painted.PseudoSection1->ToImage(QSize(800, 600));
    painted.PseudoSection1->ToImage(QSize(800, 600));
    c.change(project, painted);
    painted.DrawPlanMap();
    const QImage got = painted.PseudoSection1->ToImage(c.size);

    po again = project;
    Tplfrm fresh;
    fresh.Proj = &again;
    fresh.resize(900, 700);
    if (c.underlaid) background(again, fresh);
    fresh.FormShow();
    if (c.laidOut) fresh.PseudoSection1->ToImage(QSize(800, 600));
    po scratch = ManyStations();  // takes the survey's part of the change a second time
    c.change(scratch, fresh);
    fresh.DrawPlanMap();
    const QImage want = fresh.PseudoSection1->ToImage(c.size);
    ASSERT_GT(painted.PseudoSection1->GridPointSeries->Count(), painted.PseudoSection1->PlotRect().width());
    EXPECT_EQ(got, want);
  }
}

}  // namespace
