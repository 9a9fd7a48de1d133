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

namespace {

// Records the kind changes the menu asks of the program, and the chart's
// user limits when it is about to leave its kind.
class KindHost : public PseudoSectionHost {
 public:
  struct Applied {
    int kind, channel, mode;
  };
  std::vector<Applied> applied;
  std::vector<double> keptUserMax;
  void KeepView(po&, TPseudoSection& s) override { keptUserMax.push_back(s.UserMax); }
  void ApplyKind(po& P, TPseudoSection& s, int kind, int channel, int mode) override {
    applied.push_back({kind, channel, mode});
    PseudoSectionHost::ApplyKind(P, s, kind, channel, mode);
  }
};

}  // namespace

TEST_F(PseudoMenuTest, DataKindItemsAndTheChannelBoxSwitchWhatIsShown) {
  KindHost host;
  s.Host = &host;
  s.DataIndex = 0;
  project.Profile.Times = {1e-4, 1e-3};
  project.Profile.ReceiverAbscissas = {0, 10, 20};
  project.Profile.Stations.push_back(StationData{});
  s.PreparePopup();
  // Items 9 and 10: the two data kinds, the shown one checked; then the channel item.
  ASSERT_EQ(s.FirstKindItem, 9);
  ASSERT_EQ(s.ChannelItem, 12);
  EXPECT_EQ(s.PopupItems[9]->text().toStdString(), DataKindNames[0] + " display");
  EXPECT_EQ(s.PopupItems[10]->text().toStdString(), DataKindNames[1] + " display");
  EXPECT_TRUE(s.PopupItems[9]->isChecked());
  EXPECT_FALSE(s.PopupItems[10]->isChecked());
  EXPECT_TRUE(s.PopupItems[12]->isVisible());
  EXPECT_EQ(s.PopupItems[12]->text(), "Set channel 1");

  // The other kind: the chart's limits are kept first, then dropped.
  s.UserMax = 500;
  s.UserMin = 5;
  s.PopupItems[10]->trigger();
  ASSERT_EQ(host.applied.size(), 1u);
  EXPECT_EQ(host.applied[0].kind, 1);
  EXPECT_EQ(host.keptUserMax, (std::vector<double>{500}));
  EXPECT_TRUE(IsMissing(s.UserMax));
  EXPECT_EQ(s.DataIndex, 1);
  // The shown kind again: nothing to change.
  s.PreparePopup();
  s.PopupItems[10]->trigger();
  EXPECT_EQ(host.applied.size(), 1u);

  // The channel box asks until the answer lies within 1 .. 3; 2 is channel index 1.
  {
    QueuedPrompt prompt;
    prompt.inputs = {"0", "abc", "4", "2"};
    s.PreparePopup();
    s.PopupItems[s.ChannelItem]->trigger();
    EXPECT_EQ(prompt.asked.size(), 4u);
    EXPECT_EQ(prompt.asked[0], "Enter value from 1 to 3");
    ASSERT_EQ(host.applied.size(), 2u);
    EXPECT_EQ(host.applied[1].channel, 1);
    // Cancelled: the channel stays.
    s.PreparePopup();
    s.PopupItems[s.ChannelItem]->trigger();
    EXPECT_EQ(host.applied.size(), 2u);
  }

  // One time and several receivers: no channel to choose.
  project.Profile.Times = {1e-3};
  s.PreparePopup();
  EXPECT_FALSE(s.PopupItems[s.ChannelItem]->isVisible());
  s.Host = nullptr;
}

TEST_F(PseudoMenuTest, ChannelNamesOfTheMultiReceiverModeAndTheMarksTips) {
  project.Profile.Stations.push_back(StationData{});
  struct Case {
    int mode, channel;
    QString name;
  } cases[] = {{65, 0, "dU1"}, {65, 1, "d2U1"}, {65, 2, "dU2"}, {65, 5, "d2U3"}, {65, 6, ""}, {1, 2, "3"}};
  for (const Case& c : cases) {
    project.Profile.Stations[0].Setup.Mode = c.mode;
    EXPECT_EQ(s.ChannelName(c.channel), c.name) << c.mode << " " << c.channel;
  }
  // The menu's channel item names the shown channel.
  project.Profile.Stations[0].Setup.Mode = 65;
  project.Profile.Times = {1e-4, 1e-3};
  project.Profile.ReceiverAbscissas = {0, 10, 20};
  s.DataIndex = 0;
  s.ShownChannel = 2;
  s.PreparePopup();
  EXPECT_EQ(s.PopupItems[s.ChannelItem]->text(), "Set channel dU2");

  // Tips: a grid point's coordinates and the label of its vertex (point k is
  // vertex k + 1), a station mark's text, nothing off the points.
  s.DrawGrid = false;
  s.PopupItemClick(4);  // "Display grid"
  ASSERT_TRUE(s.GridPointSeries->Active());
  ASSERT_GE(s.GridPointSeries->Count(), 3);
  const QString third = s.MarksTipText(*s.GridPointSeries, 2);
  EXPECT_EQ(third.toStdString(), FloatToStrFixed(s.GridPointSeries->XValue(2), 0, true) + " " +
                                     FloatToStrFixed(s.GridPointSeries->YValue(2), 0, true) + " " +
                                     s.Vertices[3].Label);
  s.StationMarkSeries->AddXY(1.0, 10.0, "S7");
  EXPECT_EQ(s.MarksTipText(*s.StationMarkSeries, s.StationMarkSeries->Count() - 1), "S7");
  EXPECT_EQ(s.MarksTipText(*s.GridPointSeries, 99), "");
  // Moving over the third grid point shows its tip; moving off it clears it.
  (void)s.ToImage(s.size());
  const QPoint at(s.BottomAxis().CalcPosValue(s.GridPointSeries->XValue(2)),
                  s.LeftAxis().CalcPosValue(s.GridPointSeries->YValue(2)));
  s.MouseMove(at, Qt::NoButton, Qt::NoModifier);
  EXPECT_EQ(s.MarksTip, third);
  s.MouseMove(QPoint(2, 2), Qt::NoButton, Qt::NoModifier);
  EXPECT_EQ(s.MarksTip, "");
}
