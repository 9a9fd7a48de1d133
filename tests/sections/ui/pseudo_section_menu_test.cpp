// The pseudo-section's popup menu, its zones, the exports and the colour
// scale it hands to the model section.

#include <gtest/gtest.h>

#include <QMenu>
#include <QTemporaryDir>
#include <fstream>
#include <sstream>

#include "core/atomic_file.h"
#include "core/number_text.h"
#include "core/project_state.h"
#include "core/scripted_prompt.h"
#include "core/station_data.h"
#include "core/text_lines.h"
#include "sections/ui/model_section.h"
#include "sections/ui/pseudo_section.h"
#include "sections/ui/section_common.h"

namespace {

class PseudoMenuTest : public testing::Test {
 protected:
  void SetUp() override {
    s.resize(500, 300);
    s.LeftAxis().SetLogarithmic(false);
    s.LineProject = &project;
    s.PopupMenu = [this](QMenu* m, QPoint) { popped = m; };
    s.PointCount = 1;
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) s.AddPoint(i, 10.0 + 10 * j, 1.0 + i + j, false);
    s.TriangulateGrid(3, 3);
    s.ComputeLevels();
    s.DrawContours();
    s.RenderImage();
    (void)s.ToImage(s.size());
  }
  void TearDown() override { SectionFileDialog = DefaultSectionFileDialog; }
  static arofstrM Lines(const std::string& text) { return SplitTextLines(text); }
  po project;
  TPseudoSection s;
  QMenu* popped = nullptr;
};

}  // namespace

TEST_F(PseudoMenuTest, MenuOpensOutsideTheImageAndTheDepthAxis) {
  const QRect plot = s.PlotRect();
  const QRect image = s.ImageRect().normalized();
  s.MousePress(image.center(), Qt::RightButton, Qt::NoModifier);
  s.MousePress(QPoint(plot.left() - 10, plot.center().y()), Qt::RightButton, Qt::NoModifier);
  s.MousePress(QPoint(plot.right() + 10, plot.center().y()), Qt::RightButton, Qt::ShiftModifier);
  EXPECT_EQ(popped, nullptr);
  s.MousePress(QPoint(plot.right() + 10, plot.center().y()), Qt::RightButton, Qt::NoModifier);
  EXPECT_EQ(s.MouseZone, 2);
  ASSERT_EQ(popped, s.Popup);
  // An unbound chart shows items 0 .. 7 only.
  for (int i = 0; i < static_cast<int>(s.PopupItems.size()); ++i)
    EXPECT_EQ(s.PopupItems[i]->isVisible(), i <= 7) << i;
  EXPECT_TRUE(s.PopupItems[5]->isChecked());
}

TEST_F(PseudoMenuTest, DisplaySwitchesToggle) {
  s.PreparePopup();
  const bool smooth = s.SmoothMode, grid = s.DrawGrid, bar = s.ColorBarVisible;
  s.PopupItems[3]->trigger();
  s.PopupItems[4]->trigger();
  s.PopupItems[5]->trigger();
  EXPECT_NE(s.SmoothMode, smooth);
  EXPECT_NE(s.DrawGrid, grid);
  EXPECT_EQ(s.GridPointSeries->Active(), s.DrawGrid);
  EXPECT_NE(s.ColorBarVisible, bar);
  // Log scale refused while a limit is not positive.
  s.LogScale = false;
  s.UserMin = 0.0;
  s.PopupItems[2]->trigger();
  EXPECT_FALSE(s.LogScale);
}

TEST_F(PseudoMenuTest, ConvexGridGivesOneBoundaryLoopWithItsBox) {
  const arofstrM l = Lines(s.BoundaryBlnText());
  // Eight hull vertices of the 3 x 3 grid, the box and the first vertex again.
  ASSERT_EQ(l.size(), 14u);
  EXPECT_EQ(l[0], "13");
  EXPECT_EQ(l[1], FloatToStr23(0) + "," + FloatToStr23(10));
  EXPECT_EQ(l.back(), l[1]);
}

TEST_F(PseudoMenuTest, BlankingPolygonRunsAroundTheDataThenTheBox) {
  s.SetVerticalDisplay(0.0, -1.0);
  const arofstrM l = Lines(s.BlankingBlnText());
  ASSERT_EQ(l.size(), 16u);
  EXPECT_EQ(l[0], "15,1");
  // The boundary part starts and ends at the corner (0, 10), y times the factor.
  EXPECT_EQ(l[1], FloatToStr23(0) + " " + FloatToStr23(-10));
  EXPECT_EQ(l[9], l[1]);
  EXPECT_EQ(l[10], FloatToStr23(-1e-7) + " " + FloatToStr23(-(10 - 1e-7)));
  EXPECT_EQ(l.back(), l[1]);
}

TEST_F(PseudoMenuTest, XyzTablesOfBoundAndUnboundCharts) {
  QTemporaryDir dir;
  const std::string file = dir.filePath("a.dat").toStdString();
  ASSERT_TRUE(s.SaveXYZFile(file));
  std::string text;
  ASSERT_TRUE(ReadWholeFile(file, text));
  EXPECT_EQ(Lines(text)[0], FloatToStr23(0) + "  " + FloatToStr23(10) + " " + FloatToStr23(1));
  EXPECT_TRUE(ReadWholeFile(dir.filePath("a.bln").toStdString(), text));
  // A bound chart of a logarithmic kind: the time from its logarithm.
  s.DataIndex = 0;
  DataKindScale[0] = 0;
  s.Vertices[1].X = 100.0;
  s.Vertices[1].Y = -3.0;
  s.Vertices[1].Value = 50.0;
  ASSERT_TRUE(s.SaveXYZFile(file));
  ASSERT_TRUE(ReadWholeFile(file, text));
  const arofstrM l = Lines(text);
  EXPECT_EQ(l[0], "X -Z -log(Z) P log(P)");
  const arofdoubleM v = StrToFloatArray(l[1], 0);
  const arofdoubleM want{100.0, -0.001, 3.0, 50.0, std::log10(50.0)};
  ASSERT_EQ(v.size(), want.size());
  for (size_t i = 0; i < v.size(); ++i) EXPECT_NEAR(v[i], want[i], 1e-13) << i;
}

TEST_F(PseudoMenuTest, SaveXyzCommandWritesBothFilesOrNothing) {
  QTemporaryDir dir;
  SectionFileChoice choice;
  SectionFileDialog = [&](bool, const QString&, const QStringList&) { return choice; };
  s.PreparePopup();
  s.PopupItems[6]->trigger();  // cancelled
  EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());
  choice = {dir.filePath("b.txt"), 0};
  s.PopupItems[6]->trigger();
  EXPECT_TRUE(QFile::exists(dir.filePath("b.dat")));
  EXPECT_TRUE(QFile::exists(dir.filePath("b.bln")));
  choice = {dir.filePath("p"), 2};
  s.PopupItems[7]->trigger();
  EXPECT_TRUE(QFile::exists(dir.filePath("p.png")));
}

TEST_F(PseudoMenuTest, LevelFileMarksHiddenIsolines) {
  QTemporaryDir dir;
  s.LevelVisible.assign(s.Levels.size(), 1);
  s.LevelVisible[1] = 0;
  const std::string file = dir.filePath("l.lvl").toStdString();
  ASSERT_TRUE(s.SaveLevelsLvl(file));
  std::string text;
  ASSERT_TRUE(ReadWholeFile(file, text));
  const arofstrM l = Lines(text);
  ASSERT_EQ(l.size(), s.Levels.size() + 2);
  EXPECT_NE(l[2].find("\"Solid\""), std::string::npos);
  EXPECT_NE(l[3].find("\"Invisible\""), std::string::npos);
}

TEST_F(PseudoMenuTest, PaletteGoesToTheJoinedModelSection) {
  TModelSection m;
  project.ModelSection = &m;
  s.DataIndex = ParamDataKinds[0];
  m.ParamIndex = 0;
  m.JoinedLevelScale = true;
  s.FillPalette.Colors = {1, 2, 3};
  s.FillPalette.Positions = {0, 50, 100};
  ASSERT_EQ(s.LinkedModelSection(), 0);
  s.SyncModelSectionPalette();
  EXPECT_EQ(m.Palette.Colors, s.FillPalette.Colors);
  m.ParamIndex = 1;
  EXPECT_EQ(s.LinkedModelSection(), ParamDataKinds[1] == s.DataIndex ? 0 : -1);
  project.ModelSection = nullptr;
}
