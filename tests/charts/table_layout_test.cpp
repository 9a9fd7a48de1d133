#include <gtest/gtest.h>

#include <QMainWindow>
#include <QMdiArea>
#include <cstdlib>
#include <map>
#include <optional>

#include "charts/data_table.h"
#include "charts/model_chart.h"
#include "charts/model_commands.h"
#include "charts/table_colors.h"
#include "charts/three_window.h"
#include "charts/sized_host.h"
#include "charts/view_fixture.h"
#include "charts/view_refresh.h"
#include "charts/window_layout.h"
#include "core/ini_file.h"
#include "core/prompt.h"
#include "core/undo.h"

namespace {

struct TableRig : ViewFixture {
  TableRig() : chart(P), table(P) {
    BindOneStationChart(P, chart, &table, QSize(783, 324));
    ShowStation(P, 0, true);
    chart.ToImage(chart.size());
    chart.DrawModel(0, false);
  }
  ~TableRig() {
    P.ModelCharts[0] = nullptr;
    P.ModelTable = nullptr;
  }
  StationData& S() { return P.Profile.Stations[0]; }
  TModelChart chart;
  TDataTable table;
};

TEST(ModelTable, ShowsLayersThicknessAndRelativeDepths) {
  TableRig rig;
  rig.S().TopDepth = 10;
  rig.S().Depth = {10, 30, 70};
  rig.S().Z = 5;
  rig.table.RebuildTableLayout();
  EXPECT_EQ(rig.table.columnCount(), 4);  // N, r, h, z
  EXPECT_EQ(rig.table.rowCount(), 4);
  EXPECT_EQ(rig.table.item(2, 3)->text(), "20");
  EXPECT_TRUE(rig.table.item(1, 3)->text().startsWith("0"));
  EXPECT_TRUE(rig.table.item(1, 3)->text().endsWith("/5"));
  EXPECT_TRUE(rig.table.item(3, 2)->text().isEmpty());  // the half-space has no thickness
  EXPECT_FALSE(rig.table.CellSelectable(3, 1));         // nor can the surface depth be edited
  // Typing a relative depth stores the absolute one.
  EXPECT_TRUE(rig.table.EditCell(3, 2, "30"));
  EXPECT_DOUBLE_EQ(rig.S().Depth[1], 40.0);
}

TEST(ModelTable, EditsChangeTheModelPushOneUndoStepAndTheChartFollows) {
  TableRig rig;
  struct Case {
    int col, row;
    const char* text;
    bool accepted;
  } cases[] = {{1, 2, "25", true}, {1, 2, "abc", false}, {2, 1, "30", true}, {2, 3, "5", false}};
  for (const Case& c : cases) {
    const int before = rig.P.Undo.Position;
    EXPECT_EQ(rig.table.EditCell(c.col, c.row, c.text), c.accepted) << c.text;
    EXPECT_EQ(rig.P.Undo.Position, before + (c.accepted ? 1 : 0)) << c.text;
  }
  EXPECT_DOUBLE_EQ(rig.S().Params[0][1], 25.0);
  EXPECT_DOUBLE_EQ(rig.chart.ModelSeries[0]->YValue(1), 25.0);
  EXPECT_DOUBLE_EQ(rig.S().Thickness[0], 30.0);
  EXPECT_DOUBLE_EQ(rig.S().Depth[1], 30.0);
  EXPECT_DOUBLE_EQ(rig.chart.ModelSeries[0]->XValue(1), 30.0);
  EXPECT_EQ(rig.table.item(2, 1)->text(), rig.table.CellText(1, 2));
}

TEST(ModelTable, LockedValuesRefuseEditsAndDoubleClickFreesThem) {
  TableRig rig;
  rig.P.CurrentStation = 0;
  rig.table.DoubleClickCell(1, 1);
  EXPECT_TRUE(rig.S().ParamFixed[0][0]);
  rig.table.EditCell(1, 1, "55");
  EXPECT_DOUBLE_EQ(rig.S().Params[0][0], 100.0);
  EXPECT_EQ(rig.table.item(1, 1)->text(), rig.table.CellText(1, 1));
  rig.table.DoubleClickCell(1, 1);
  EXPECT_FALSE(rig.S().ParamFixed[0][0]);
  rig.table.EditCell(1, 1, "55");
  EXPECT_DOUBLE_EQ(rig.S().Params[0][0], 55.0);
}

TEST(ModelTable, LetterKeysRunModelCommandsAndTheNextEntryOnlyRecalculates) {
  TableRig rig;
  std::vector<int> commands;
  Engine().ModelEditCommand = [&](po&, int c, bool) { commands.push_back(c); };
  for (int key : {'c', 'P', 's', 'D', 'm', 'x'}) rig.table.CommandKey(key);
  EXPECT_EQ(commands, (std::vector<int>{0, 1, 2, 3, 4}));
  rig.table.CommandKey('c');
  EXPECT_FALSE(rig.table.EditCell(1, 1, "77"));
  EXPECT_DOUBLE_EQ(rig.S().Params[0][0], 100.0);
  StopRequested = false;
  rig.table.CommandKey(27);
  EXPECT_TRUE(StopRequested);
  StopRequested = false;
}

TEST(ModelTable, PopupFollowsTheClickedPlace) {
  TableRig rig;
  EXPECT_FALSE(rig.table.PreparePopup(0, 0));
  EXPECT_FALSE(rig.table.PreparePopup(3, 1));  // surface depth
  ASSERT_TRUE(rig.table.PreparePopup(0, 2));
  EXPECT_EQ(rig.table.PopupMode, 1);
  EXPECT_EQ(rig.table.Popup->actions()[0]->text(), "Lock row");
  EXPECT_TRUE(rig.table.Popup->actions()[12]->isVisible());
  ASSERT_TRUE(rig.table.PreparePopup(1, 0));
  EXPECT_EQ(rig.table.PopupMode, 2);
  EXPECT_EQ(rig.table.Popup->actions()[0]->text(), "Lock col");
}

TEST(TableColors, TextFormRoundTripsAndStopsAtABadWord) {
  Ttablecolors c;
  EXPECT_EQ(c.ToText().rfind("8421504 16777215 12632256 255 16711680 255 24 ", 0), 0u);
  Ttablecolors d;
  d.FromText("1 2 3 4 5 6");
  EXPECT_EQ(d.ActiveColor, 6);
  EXPECT_EQ(d.CellHeight, 24);
  d.FromText("7 8 x 9 9 9 30");
  EXPECT_EQ(d.LockColor, 7);
  EXPECT_EQ(d.FreeColor, 8);
  EXPECT_EQ(d.RangeColor, 3);
  EXPECT_EQ(d.CellHeight, 24);
  Ttablecolors e;
  e.CellHeight = 31;
  e.MinColor = 17;
  Ttablecolors f;
  f.FromText(e.ToText());
  EXPECT_EQ(f.ToText(), e.ToText());
}

TEST(ThreeWindow, PanePercentsAndSplitters) {
  ViewFixture fx;
  TThreeWindow w(fx.P);
  w.resize(603, 300);
  w.BuildPanes(0, 1, {true, true, false}, {PaneStationChart, PaneStationChart, PaneStationChart});
  ASSERT_EQ(w.PanePercents.size(), 2u);
  EXPECT_DOUBLE_EQ(w.PanePercents[0], 50.0);
  EXPECT_DOUBLE_EQ(w.PanePercents[1], 0.0);
  const int U = w.UsableExtent();
  EXPECT_EQ(U, 597);
  EXPECT_EQ(w.Panels[0]->width(), static_cast<int>(std::nearbyint(U * 0.5)));
  EXPECT_EQ(w.Panels[0]->width() + w.Panels[1]->width(), U);
  w.SplitterMoved(0, 5000);
  EXPECT_DOUBLE_EQ(w.PanePercents[0], 100.0);
  w.SplitterMoved(0, -20);
  EXPECT_DOUBLE_EQ(w.PanePercents[0], 0.0);
  TThreeWindow one(fx.P);
  one.BuildPanes(-1, 0, {true}, {PaneModelSection});
  EXPECT_DOUBLE_EQ(one.PanePercents[0], 100.0);
  one.PaneSettingsClick(0);  // never arranged: side by side
  EXPECT_EQ(one.Orientation, 0);
}

class ScriptedPrompt : public Prompt {
 public:
  std::vector<std::string> answers;
  std::optional<std::string> InputText(const std::string&, const std::string&, const std::string&) override {
    if (answers.empty()) return std::nullopt;
    std::string a = answers.front();
    answers.erase(answers.begin());
    return a;
  }
};

TEST(WindowLayout, StylesBuildTheirWindowsAndKeepGeometryInTheSettingsFile) {
  ViewFixture fx(3);
  AreaHost host;
  host.area.resize(1200, 800);
  SetLayoutHost(&host);
  BuildWindowLayout(fx.P, 0);
  ASSERT_EQ(ChartWindows.size(), 2u);
  EXPECT_EQ(ChartWindows[0]->PaneKinds, (std::vector<int>{PanePseudoSection, PaneModelSection}));
  ASSERT_NE(fx.P.ModelCharts[0], nullptr);
  EXPECT_EQ(fx.P.ModelChartCount, 2);
  EXPECT_EQ(fx.P.ModelCharts[1]->Station, 1);
  EXPECT_NE(fx.P.ModelTable, nullptr);
  EXPECT_EQ(fx.P.CurrentStation, 0);
  if (const char* dump = std::getenv("QORV_DUMP_LAYOUT")) {
    host.area.show();
    host.area.grab().save(dump);
  }

  // Three linked charts chosen in the window, kept as "Number" for style 0.
  ScriptedPrompt prompt;
  prompt.answers = {"0", "abc", "3"};
  InstallPrompt(&prompt);
  ChartWindows[1]->OptionsMenu();
  ChartWindows[1]->PaneSettingsClick(3);
  InstallPrompt(nullptr);
  EXPECT_EQ(fx.P.ModelChartCount, 3);
  BuildWindowLayout(fx.P, 2);  // leaving style 0 writes its geometry
  EXPECT_EQ(fx.P.ModelCharts[0], nullptr);
  EXPECT_EQ(ChartWindows.back()->PaneKinds[0], PaneCurvePlot);
  IniFile ini(SettingsFile());
  ASSERT_TRUE(ini.Load());
  EXPECT_EQ(ini.ReadString(ProgramTitle, "Style0", ""), "Present");
  EXPECT_EQ(ini.ReadInteger(ProgramTitle, "Style0Window1Number", 0), 3);
  BuildWindowLayout(fx.P, 0);
  EXPECT_EQ(fx.P.ModelChartCount, 3);
  EXPECT_EQ(fx.P.ModelCharts[2]->Station, 2);
  ClearWindowLayout(fx.P);
  SetLayoutHost(nullptr);
}

TEST(ModelCommandsTest, RunDisablesEverythingButStopAndRestores) {
  TableRig rig;
  rig.P.CurrentStation = 0;
  ModelCommands cmds(rig.P, nullptr);
  bool sawDisabled = false;
  int inverted = -1;
  Engine().InvertOneStation = [&](po& P, int s) {
    inverted = s;
    sawDisabled = !cmds.SplitLayer->isEnabled() && !cmds.RunInversion->isEnabled() &&
                  cmds.Stop->isEnabled() && InversionInProgress;
    P.Profile.Stations[s].Params[0][1] = 12.0;
  };
  cmds.RunInversion->trigger();
  EXPECT_EQ(inverted, 0);
  EXPECT_TRUE(sawDisabled);
  EXPECT_TRUE(cmds.SplitLayer->isEnabled());
  EXPECT_FALSE(InversionInProgress);
  int from = -1, to = -1;
  Engine().InvertStationRange = [&](po&, int a, int b, bool) { from = a, to = b; };
  cmds.RunToStart->trigger();
  EXPECT_FALSE(cmds.RunCurrent->isChecked());
  cmds.Run();
  EXPECT_EQ(from, 0);
  EXPECT_EQ(to, 0);
}

TEST(ModelCommandsTest, NormsLinearizationAndBufferSlots) {
  TableRig rig;
  ModelCommands cmds(rig.P, nullptr);
  cmds.NormL0->trigger();
  EXPECT_EQ(SmoothnessNorm, 2);
  EXPECT_TRUE(cmds.NormL0->isChecked());
  ScriptedPrompt prompt;
  InstallPrompt(&prompt);
  prompt.answers = {"3"};
  cmds.AskLinearizationWindow();
  EXPECT_DOUBLE_EQ(LinearizationVicinity, 3.0);
  prompt.answers = {"3.5"};
  cmds.AskLinearizationWindow();
  EXPECT_DOUBLE_EQ(LinearizationVicinity, 3.0);
  prompt.answers = {""};
  cmds.BufferSlot(2);  // empty slot: stored at once, default name kept on an empty answer
  EXPECT_FALSE(ModelSlotEmpty(rig.P.Profile.AllStations[0].Models[2]));
  rig.S().Params[0][0] = 999;
  cmds.RestoreBufferModel(2);
  EXPECT_DOUBLE_EQ(rig.S().Params[0][0], 100.0);
  InstallPrompt(nullptr);
  LinearizationVicinity = 0.5;
  SmoothnessNorm = 2;
}

}  // namespace

namespace {

// The main road through the installed view services: an inversion run from
// the toolbar changes the model and the misfit, the chart and the table
// follow, and undo brings the model back.
TEST(StationViewRoad, InversionFromTheToolbarRedrawsAndUndoRestores) {
  TableRig rig;
  QtViewServices views;
  InstallViews(&views);
  struct Status : MainWindowServices {
    std::map<int, std::string> panels;
    void SetStatusText(int Panel, const std::string& Text) override { panels[Panel] = Text; }
  } status;
  InstallMainWindow(&status);
  ShowStation(rig.P, 0, true);
  EXPECT_EQ(status.panels[3], "Misfit 10%");
  Engine().InvertOneStation = [](po& P, int s) {
    StationData& st = P.Profile.Stations[s];
    st.Params[0] = {80.0, 5.0, 500.0};
    st.Misfit = 2.0;
    st.ResponseValid = true;
    CurrentViews().RecalcStation(P, s, true, true, false, true);
    UndoPush(P);
  };
  ModelCommands cmds(rig.P, nullptr);
  cmds.RunInversion->trigger();
  EXPECT_EQ(status.panels[3], "Misfit 2%");
  EXPECT_DOUBLE_EQ(rig.chart.ModelSeries[0]->YValue(1), 5.0);
  EXPECT_EQ(rig.table.item(2, 1)->text(), rig.table.CellText(1, 2));
  EXPECT_EQ(rig.table.CellText(1, 2), "5");
  cmds.Undo->trigger();
  EXPECT_DOUBLE_EQ(rig.S().Params[0][1], 10.0);
  EXPECT_DOUBLE_EQ(rig.chart.ModelSeries[0]->YValue(1), 10.0);
  EXPECT_EQ(rig.table.item(2, 1)->text(), "10");
  InstallMainWindow(nullptr);
  InstallViews(nullptr);
}

}  // namespace
