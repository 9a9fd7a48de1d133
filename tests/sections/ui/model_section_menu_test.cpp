// The model section's popup menu: every entry reaches its command and
// changes what it owns; the mouse drags of layer boundaries, the typed cell
// value, the bottom clicks and the a-priori boundary nodes.

#include <gtest/gtest.h>

#include <QDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QCheckBox>
#include <QPrintPreviewDialog>
#include <QSpinBox>
#include <QTemporaryDir>
#include <cmath>
#include <functional>

#include "chartkit/picture_settings.h"
#include "core/globals.h"
#include "core/project_image.h"
#include "core/project_state.h"
#include "core/scripted_prompt.h"
#include "core/services.h"
#include "core/station_data.h"
#include "sections/ui/layered_station.h"
#include "sections/ui/model_section.h"
#include "sections/ui/section_common.h"

namespace {

// Records what the section asks of the program.
class RecordingHost : public ModelSectionHost {
 public:
  int Edits = 0, Releases = 0, Setups = 0, Outputs = 0, Finished = 0;
  std::vector<EditMode> Modes;
  void EditLayerValue(po& P, int S, int F, EditMode Mode, int L, const arofdoubleM& v) override {
    ++Edits;
    Modes.push_back(Mode);
    ModelSectionHost::EditLayerValue(P, S, F, Mode, L, v);
  }
  void AfterRelease(po&, int) override { ++Releases; }
  bool HasSetupDialog() const override { return true; }
  void ShowSetupDialog(TModelSection&) override { ++Setups; }
  bool HasOutputSettings() const override { return true; }
  void ShowOutputSettings(TModelSection&) override { ++Outputs; }
  void BoundaryFinished() override { ++Finished; }
};

class ModelSectionMenuTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SectionLines.clear();
    InstallViews(&views);
    for (int i = 0; i < 4; ++i)
      project.Profile.Stations.push_back(
          LayeredStation(100.0 * i, {0.0, 10.0 + 5 * i, 40.0}, {10.0 * (i + 1), 300.0 / (i + 1), 1000.0}, true));
    section.LineProject = &project;
    section.Host = &host;
    section.PopupMenu = [this](QMenu* m, QPoint) { popped = m; };
    section.resize(800, 400);
    section.MaxDepth = MissingValue;
    section.SetProfileData(project.Profile);
    (void)section.ToImage(section.size());
  }
  void TearDown() override {
    InstallViews(nullptr);
    SectionFileDialog = DefaultSectionFileDialog;
    SectionDialogExec = [](QDialog& d) { return d.exec(); };
    BoundaryEditMode = false;
    BoundaryDrawing = BoundaryDrawingState{};
  }
  QPoint PixelAt(double x, double depth) {
    return {section.BottomAxis().CalcPosValue(x), section.LeftAxis().CalcPosValue(depth)};
  }
  po project;
  ViewServices views;
  RecordingHost host;
  TModelSection section;
  QMenu* popped = nullptr;
};

}  // namespace

TEST_F(ModelSectionMenuTest, EveryEntryReachesItsCommand) {
  QueuedPrompt prompt;
  QTemporaryDir dir;
  int dialogs = 0;
  SectionDialogExec = [&](QDialog& d) {
    ++dialogs;
    // The station-range dialog: stations 1 and 4.
    if (auto* a = d.findChild<QSpinBox*>("SpinEdit1")) {
      a->setValue(4);
      d.findChild<QSpinBox*>("SpinEdit2")->setValue(1);
      return static_cast<int>(QDialog::Accepted);
    }
    EXPECT_NE(qobject_cast<QPrintPreviewDialog*>(&d), nullptr);
    return static_cast<int>(QDialog::Rejected);
  };
  SectionFileChoice choice;
  SectionFileDialog = [&](bool, const QString&, const QStringList&) { return choice; };
  const ChartAxis& left = section.LeftAxis();
  struct Case {
    int entry;
    std::function<void()> before;
    std::function<void()> check;
  };
  const double bottom = section.MaxDepth;
  bool logBefore = false;
  const std::vector<Case> cases = {
      {0, [&] { logBefore = section.LogScale; }, [&] { EXPECT_NE(section.LogScale, logBefore); }},
      {2, [] {}, [&] { EXPECT_TRUE(section.DrawLabels); }},
      {3, [] {}, [&] { EXPECT_FALSE(section.ColorBarVisible); }},
      {5, [] {}, [&] { EXPECT_EQ(host.Setups, 1); }},
      {6, [] {}, [&] { EXPECT_EQ(dialogs, 1); }},
      {7,
       [&] {
         section.MaxDepth = 5000.0;
         HoldSettings = false;
       },
       [&] {
         HoldSettings = true;
         EXPECT_EQ(section.MaxDepth, bottom);
       }},
      {8, [&] { choice = {dir.filePath("pic.png"), 2}; },
       [&] {
         EXPECT_TRUE(QFileInfo::exists(dir.filePath("pic.sec")));
         EXPECT_TRUE(QFileInfo::exists(dir.filePath("pic.bmp")));
       }},
      {8, [&] { choice = {dir.filePath("whole"), 1}; },
       [&] { EXPECT_TRUE(QFileInfo::exists(dir.filePath("whole.png"))); }},
      {8, [&] { choice = {dir.filePath("whole"), 3}; },
       [&] { EXPECT_TRUE(QFileInfo::exists(dir.filePath("whole.svg"))); }},
      {9, [] {}, [&] { EXPECT_EQ(host.Outputs, 1); }},
      {11, [] {}, [&] { EXPECT_EQ(section.DrawStyle, 0); }},
      {12, [] {}, [&] { EXPECT_EQ(section.DrawStyle, 1); }},
      {13, [] {}, [&] { EXPECT_EQ(section.DrawStyle, 2); }},
      {14, [] {}, [&] { EXPECT_EQ(section.DrawStyle, 3); }},
      {15, [] {}, [&] { EXPECT_EQ(section.DrawStyle, 4); }},
      {17, [&] { choice = {dir.filePath("pic.sec"), 0}; },
       [&] {
         EXPECT_TRUE(section.BackgroundVisible);
         EXPECT_NEAR(section.BackgroundRect[0], section.SectionLeft, 1e-9);
         EXPECT_NEAR(section.BackgroundRect[3], section.MaxDepth, 1e-9);
       }},
      {18, [] {}, [&] { EXPECT_FALSE(section.BackgroundVisible); }},
      {20, [&] { section.MaxDepth = 100.0; }, [&] { EXPECT_NEAR(section.MaxDepth, 110.0, 1e-9); }},
      {21, [&] { section.MaxDepth = 110.0; }, [&] { EXPECT_NEAR(section.MaxDepth, 100.0, 1e-9); }},
      {22, [&] { prompt.inputs = {FloatToStrFixed((70.0 + left.LabelOffset) * left.LabelFactor, 0, true)}; },
       [&] { EXPECT_NEAR(section.MaxDepth, 70.0, 1e-6); }},
      {22, [&] { prompt.inputs = {"deep"}; }, [&] { EXPECT_NEAR(section.MaxDepth, 70.0, 1e-6); }},
      {23, [] {},
       [&] {
         // Between 10 at 0 m and 40 at 300 m, logarithmically.
         EXPECT_NEAR(project.Profile.Stations[1].Params[0][0], 10.0 * std::pow(4.0, 1.0 / 3.0), 1e-9);
       }},
      {24,
       [&] {
         for (int i = 0; i < 4; ++i) project.Profile.Stations[i].Misfit = i == 2 ? 20.0 : 1.0;
         project.Profile.Stations[2].Params[0][0] = 777.0;
         prompt.inputs = {"5"};
       },
       [&] { EXPECT_NE(project.Profile.Stations[2].Params[0][0], 777.0); }},
      {25, [&] { prompt.inputs = {"50"}; }, [&] { EXPECT_EQ(section.ColumnWidthPercent, 50.0); }},
      {28, [] {}, [&] { EXPECT_EQ(section.ParamIndex, 1); }},
      {31, [] {}, [&] {
         EXPECT_EQ(section.ParamIndex, 4);
         EXPECT_TRUE(section.Ready);
       }},
      {27, [] {}, [&] {
         EXPECT_EQ(section.ParamIndex, 0);
         EXPECT_EQ(section.LogScale, !ParamLinearScale[0]);
       }},
  };
  ASSERT_EQ(section.MenuItems.size(), 32u);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entry);
    c.before();
    section.MenuItems[c.entry]->trigger();
    c.check();
  }
}

// "Save picture" as a bitmap goes through the picture settings: with
// "Automatic" off the axes get the lengths of the map scales and the header
// the resolution.
TEST_F(ModelSectionMenuTest, SavedBitmapsTakeTheOutputScales) {
  QTemporaryDir dir;
  SectionFileChoice choice{dir.filePath("scaled"), 0};
  SectionFileDialog = [&](bool, const QString&, const QStringList&) { return choice; };
  Tprntset& set = prntset();
  set.CheckBox1->setChecked(false);
  set.Edit1->setText("10");   // depth units per cm
  set.Edit2->setText("20");   // distance units per cm
  set.Edit3->setText("150");  // dots per inch
  set.SpinEdit1->setValue(2);
  const int axisFont = section.BottomAxis().LabelsFont.Size;
  const double xRange = section.BottomAxis().Maximum - section.BottomAxis().Minimum;
  const double zRange = section.LeftAxis().Maximum - section.LeftAxis().Minimum;
  section.MenuItemClick(8);
  set.CheckBox1->setChecked(true);
  set.SpinEdit1->setValue(0);
  QImage bmp(dir.filePath("scaled.bmp"));
  ASSERT_FALSE(bmp.isNull());
  // 150 dpi: 5905.5 dots per metre.
  EXPECT_EQ(bmp.dotsPerMeterX(), 5906);
  const double q = 150 / 2.54;
  EXPECT_GT(bmp.width(), xRange / 20 * q);
  EXPECT_GT(bmp.height(), zRange / 10 * q);
  // The axis runs in the picture have the scaled lengths.
  QImage again(bmp.size(), QImage::Format_RGB32);
  {
    QPainter p(&again);
    EnlargeChartFonts(section, 2);
    section.Draw(p, again.rect());
    EnlargeChartFonts(section, -2);
  }
  const ChartAxis& b = section.BottomAxis();
  EXPECT_NEAR(std::fabs(b.ValueToPosition(b.Maximum) - b.ValueToPosition(b.Minimum)), xRange / 20 * q, 2.0);
  // The fonts are back as they were.
  EXPECT_EQ(section.BottomAxis().LabelsFont.Size, axisFont);
  // "Automatic": the picture as shown, PNG when asked for.
  choice = {dir.filePath("shown"), 1};
  section.MenuItemClick(8);
  EXPECT_EQ(QImage(dir.filePath("shown.png")).size(), section.size());
}

TEST_F(ModelSectionMenuTest, MenuOpensBesideTheImageWithItsMarks) {
  const QRect r = section.ImageRect();
  // Inside the image and over the depth axis: no menu.
  section.MousePress(r.center(), Qt::RightButton, Qt::NoModifier);
  section.MouseRelease(r.center(), Qt::RightButton, Qt::NoModifier);
  section.MousePress(QPoint(r.left() - 10, r.center().y()), Qt::RightButton, Qt::NoModifier);
  EXPECT_EQ(popped, nullptr);
  // Over the colour bar.
  section.DrawStyle = 0;
  section.MousePress(QPoint(r.right() + 20, r.center().y()), Qt::RightButton, Qt::NoModifier);
  ASSERT_EQ(popped, section.SectionMenu);
  EXPECT_TRUE(section.MenuItems[11]->isChecked());
  EXPECT_TRUE(section.MenuItems[27]->isChecked());
  EXPECT_FALSE(section.MenuItems[28]->isChecked());
  EXPECT_TRUE(section.MenuItems[23]->isVisible());
  EXPECT_TRUE(section.MenuItems[25]->isVisible());
  EXPECT_FALSE(section.MenuItems[24]->isVisible());
  section.DrawStyle = 2;
  section.PrepareSectionMenu();
  EXPECT_FALSE(section.MenuItems[25]->isVisible());
}

TEST_F(ModelSectionMenuTest, DraggingABoundaryIsOneReleaseWithItsEdits) {
  section.DrawStyle = 0;
  section.RedrawImage();
  (void)section.ToImage(section.size());
  const StationData& st = project.Profile.Stations[1];  // boundaries 0, 15, 40
  const double x = st.Position;
  // A left drag moves only that boundary.
  section.MouseMove(PixelAt(x, 15.0), Qt::NoButton, Qt::NoModifier);
  ASSERT_EQ(section.HoverBoundary, 1);
  section.MousePress(PixelAt(x, 15.0), Qt::LeftButton, Qt::NoModifier);
  EXPECT_EQ(section.DragMode, WChangeDepth);
  section.MouseMove(PixelAt(x, 20.0), Qt::LeftButton, Qt::NoModifier);
  section.MouseMove(PixelAt(x, 25.0), Qt::LeftButton, Qt::NoModifier);
  section.MouseRelease(PixelAt(x, 25.0), Qt::LeftButton, Qt::NoModifier);
  EXPECT_EQ(section.DragMode, 0);
  EXPECT_NEAR(st.Depth[1], 25.0, 0.5);
  EXPECT_EQ(st.Depth[2], 40.0);
  EXPECT_GE(host.Edits, 2);
  EXPECT_EQ(host.Modes.front(), WChangeDepth);
  // Press and release: the station is recomputed once, one undo step.
  EXPECT_EQ(host.Releases, 1);
  // The surface cannot be dragged.
  section.MouseMove(PixelAt(x, 0.5), Qt::NoButton, Qt::NoModifier);
  EXPECT_EQ(section.HoverBoundary, -1);
  // A right drag changes the thickness above: the deeper boundaries follow.
  host.Modes.clear();
  section.MouseMove(PixelAt(x, st.Depth[1]), Qt::NoButton, Qt::NoModifier);
  ASSERT_EQ(section.HoverBoundary, 1);
  section.MousePress(PixelAt(x, st.Depth[1]), Qt::RightButton, Qt::NoModifier);
  EXPECT_EQ(section.DragMode, WChangeThickness);
  section.MouseRelease(PixelAt(x, st.Depth[1] + 3.0), Qt::RightButton, Qt::NoModifier);
  EXPECT_EQ(host.Modes.front(), WChangeThickness);
  EXPECT_EQ(host.Releases, 2);
}

TEST_F(ModelSectionMenuTest, DoubleClickTypesACellValue) {
  QueuedPrompt prompt;
  section.DrawStyle = 0;
  section.RedrawImage();
  (void)section.ToImage(section.size());
  const QPoint p = PixelAt(200.0, 5.0);
  section.MouseMove(p, Qt::NoButton, Qt::NoModifier);
  section.MousePress(p, Qt::LeftButton, Qt::NoModifier);
  section.MouseRelease(p, Qt::LeftButton, Qt::NoModifier);
  prompt.inputs = {"123"};
  section.SectionDblClick();
  EXPECT_EQ(project.Profile.Stations[2].Params[0][0], 123.0);
  EXPECT_EQ(host.Modes.back(), WChangeParam);
  // A text that is no number changes nothing.
  prompt.inputs = {"abc"};
  section.SectionDblClick();
  EXPECT_EQ(project.Profile.Stations[2].Params[0][0], 123.0);
}

TEST_F(ModelSectionMenuTest, RightClicksBesideTheDepthAxisMoveTheBottom) {
  const QRect plot = section.PlotRect();
  const QRect r = section.ImageRect();
  const int x = r.left() - 5;
  const double bottom = section.MaxDepth;
  section.MousePress(QPoint(x, plot.top() + plot.height() * 5 / 6), Qt::RightButton, Qt::NoModifier);
  EXPECT_NEAR(section.MaxDepth, bottom * 1.1, 1e-9);
  section.MousePress(QPoint(x, plot.top() + plot.height() / 2), Qt::RightButton, Qt::NoModifier);
  EXPECT_NEAR(section.MaxDepth, bottom * 1.1, 1e-9);
}

TEST_F(ModelSectionMenuTest, BoundaryNodesFollowTheClicksUntilARightClick) {
  std::vector<arofcomplexM> lines(1);
  BoundaryDrawing.Lines = &lines;
  BoundaryDrawing.Adding = true;
  BoundaryEditMode = true;
  section.MousePress(PixelAt(50.0, 12.0), Qt::LeftButton, Qt::NoModifier);
  EXPECT_EQ(BoundaryDrawing.Section, &section);
  section.MouseMove(PixelAt(150.0, 14.0), Qt::NoButton, Qt::NoModifier);
  EXPECT_EQ(BoundaryDrawing.Rubber.size(), 2u);
  section.MousePress(PixelAt(250.0, 20.0), Qt::RightButton, Qt::NoModifier);
  ASSERT_EQ(lines[0].size(), 2u);
  EXPECT_NEAR(lines[0][0].Re, 50.0, 1.0);
  EXPECT_NEAR(lines[0][1].Im, 20.0, 0.5);
  EXPECT_FALSE(BoundaryDrawing.Adding);
  EXPECT_EQ(host.Finished, 1);
  // No station is picked and no drag starts while drawing.
  EXPECT_EQ(host.Edits, 0);
}
