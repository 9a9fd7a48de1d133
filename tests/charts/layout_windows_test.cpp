// The chart windows of the three styles: which windows and panes a project
// gets, how they are tiled, how their geometry and linked-chart counts are
// kept in the settings file, and the window's own buttons and popup.
#include <gtest/gtest.h>

#include <QTest>
#include <QApplication>
#include <QKeyEvent>
#include <QMdiArea>
#include <QToolButton>
#include <optional>
#include <string>
#include <vector>

#include "charts/data_table.h"
#include "charts/model_chart.h"
#include "charts/three_window.h"
#include "charts/view_fixture.h"
#include "sized_host.h"
#include "charts/view_refresh.h"
#include "charts/view_state.h"
#include "charts/window_layout.h"
#include "core/ini_file.h"
#include "core/prompt.h"
#include "core/settings.h"

namespace {


// The fixture's project with the layout host installed; the layout is freed
// and the tile mode restored at the end.
struct LayoutRig : ViewFixture {
  // The tile mode is saved before the body runs, so a test may change the global freely. The host
  // is a member and already constructed when its address is handed over.
  explicit LayoutRig(int stations) : ViewFixture(stations), savedTileMode(WindowTileMode) {
    SetLayoutHost(&host);
  }
  // The windows are freed first, while the host is still installed. The host pointer must be
  // cleared here because the host member is destroyed right after this body.
  ~LayoutRig() {
    ClearWindowLayout(P);
    SetLayoutHost(nullptr);
    // A test's prompt is a local variable of that test, so its pointer must not stay installed for
    // the next one.
    InstallPrompt(nullptr);
    WindowTileMode = savedTileMode;
  }
  // Puts one value under the program's own section of the settings file. Loading first keeps the
  // keys that are already there when the file is written back. A failed ASSERT only leaves this
  // helper, not the test that called it.
  void Store(const std::string& key, const std::string& value) {
    IniFile ini(SettingsFile());
    ASSERT_TRUE(ini.Load());
    ini.WriteString(ProgramTitle, key, value);
    ASSERT_TRUE(ini.UpdateFile());
  }
  // Reads back what the layout has written to disk. A missing key gives -99, which differs from
  // every number the tests expect, so an unwritten key cannot pass for a stored 0. EXPECT is used
  // because ASSERT cannot appear in a function that returns a value.
  int Stored(const std::string& key) {
    IniFile ini(SettingsFile());
    EXPECT_TRUE(ini.Load());
    return ini.ReadInteger(ProgramTitle, key, -99);
  }
  SizedHost host;
  int savedTileMode;
};

// The geometry is that of the frame around the window, relative to the frame's parent, so it can
// be compared with the tiling rectangles.
QRect FrameRect(QWidget* w) { return FrameOf(w)->geometry(); }

// An action without text gives an empty string rather than being skipped, so positions in the
// result equal the action indices that PaneSettingsClick and actions()[i] use.
std::vector<std::string> MenuTexts(QMenu* m) {
  std::vector<std::string> t;
  for (QAction* a : m->actions()) t.push_back(a->text().toStdString());
  return t;
}

// Answers questions from a prepared list and records each one, so the size of captions tells how
// often the user was asked. When the list is used up it returns the offered default, which ends a
// loop that asks until the answer is valid. It never reports a cancelled dialog.
class CountingPrompt : public Prompt {
 public:
  std::vector<std::string> answers;
  std::vector<std::string> captions, texts;
  std::optional<std::string> InputText(const std::string& caption, const std::string& text,
                                       const std::string& def) override {
    captions.push_back(caption);
    texts.push_back(text);
    if (answers.empty()) return def;
    std::string a = answers.front();
    answers.erase(answers.begin());
    return a;
  }
};

// With a single station there is no line to draw: both profile chart kinds and both pseudo-section
// kinds must be -1. Styles 0 and 1 then differ only in the title of their first window, while
// style 2 keeps one window with curve plots.
TEST(LayoutStyles, OneStationGetsOnlyTheModelSectionOrTheDataEditor) {
  struct Case {
    int style;
    std::vector<std::string> titles;
    std::vector<std::vector<int>> panes;
    int stationCharts, curvePlots;
  } cases[] = {
      {0, {"Pseudo&cross-section", "Model editor"}, {{PaneModelSection}, {3, 3, 3}}, 1, 0},
      {1, {"Profile&pseudo&cross-section", "Model editor"}, {{PaneModelSection}, {3, 3, 3}}, 1, 0},
      {2, {"Data editor"}, {{PaneCurvePlot, PaneCurvePlot, PaneCurvePlot}}, 0, 1},
  };
  for (const Case& c : cases) {
    LayoutRig rig(1);
    BuildWindowLayout(rig.P, c.style);
    // This must stop the test on a mismatch, since the loop below indexes the expected titles and
    // panes by window number.
    ASSERT_EQ(ChartWindows.size(), c.titles.size()) << c.style;
    for (size_t w = 0; w < ChartWindows.size(); ++w) {
      EXPECT_EQ(ChartWindows[w]->windowTitle().toStdString(), c.titles[w]) << c.style;
      EXPECT_EQ(ChartWindows[w]->PaneKinds, c.panes[w]) << c.style;
    }
    EXPECT_EQ(ProfileChartKinds, (std::array<int, 2>{-1, -1})) << c.style;
    EXPECT_EQ(PseudoSectionKinds, (std::array<int, 2>{-1, -1})) << c.style;
    EXPECT_EQ(rig.P.ModelChartCount, c.stationCharts) << c.style;
    EXPECT_EQ(rig.P.CurvePlotCount, c.curvePlots) << c.style;
    // Never more visible linked panes than stations.
    EXPECT_EQ(ChartWindows.back()->PaneVisible, (std::vector<bool>{true, false, false})) << c.style;
    // The linked panes are in the last window in each style. Its role and slot are 2 for the data
    // editor even though it is the only window there, so the slot is not the window's index.
    EXPECT_EQ(ChartWindows.back()->Role, c.style == 2 ? 2 : 1);
    EXPECT_EQ(ChartWindows.back()->LayoutSlot, c.style == 2 ? 2 : 1);
  }
}

// A number from 1 to 3 is used up to the station count: 3 stored with two stations gives 2. Stored
// 7 or 0 is not clamped to 3 or 1 but dropped, and the three-station project gets its default of
// 2.
TEST(LayoutStyles, StoredLinkedChartNumberIsCappedByTheStationsAndIgnoredOutsideOneToThree) {
  struct Case {
    int stations;
    const char* number;
    int expected;
  } cases[] = {{2, "3", 2}, {3, "3", 3}, {3, "1", 1}, {3, "7", 2}, {3, "0", 2}};
  for (const Case& c : cases) {
    LayoutRig rig(c.stations);
    // The style's own key is stored along with the number, so that the style counts as one with
    // saved settings.
    rig.Store("Style0", "Present");
    rig.Store("Style0Window1Number", c.number);
    BuildWindowLayout(rig.P, 0);
    SCOPED_TRACE(std::to_string(c.stations) + " stations, Number " + c.number);
    EXPECT_EQ(rig.P.ModelChartCount, c.expected);
    auto& charts = rig.P.ModelCharts;
    for (int j = 0; j < 3; ++j) EXPECT_EQ(ChartWindows[1]->PaneVisible[j], j < c.expected) << j;
    // Three of the five cases come here: the capped 3 and the ignored 7 and 0. The links must not
    // reach the hidden third chart, hence the nullptr in the second place.
    if (c.expected == 2) {
      // Two linked charts: each links the other only.
      EXPECT_EQ(charts[0]->LinkedCharts, (std::array<TModelChart*, 2>{charts[1], nullptr}));
      EXPECT_EQ(charts[1]->LinkedCharts, (std::array<TModelChart*, 2>{charts[0], nullptr}));
      EXPECT_EQ(charts[1]->Station, 1);
    }
  }
}

TEST(LayoutTiling, WithoutStoredGeometryTheStoredTileModeArrangesTheWindows) {
  LayoutRig rig(3);
  WindowTileMode = 0;  // "Tile horizontal" last used; the settings file has no "Style0"
  BuildWindowLayout(rig.P, 0);
  // The tiled area is 4 pixels smaller each way, 1196 by 796. Integer division makes the rows 530
  // and 265 high, 795 together, so the expected rectangles must use the same order of multiplying
  // and dividing as the tiling.
  const int W = 1200 - 4, H = 800 - 4;
  // The line window over the full width and two thirds of the height; the
  // station charts side by side below on the left; the table in the corner.
  EXPECT_EQ(FrameRect(ChartWindows[0]), QRect(0, 0, W, 2 * H / 3));
  EXPECT_EQ(FrameRect(ChartWindows[1]), QRect(0, 2 * H / 3, 2 * W / 3, H / 3));
  EXPECT_EQ(FrameRect(ModelTableForm), QRect(2 * W / 3, 2 * H / 3, W / 3, H / 3));
  EXPECT_EQ(ChartWindows[0]->Orientation, 1);
  EXPECT_EQ(ChartWindows[1]->Orientation, 0);
  // Orientation 0 means panes side by side: equal y, growing x. Orientation 1 stacks them.
  EXPECT_EQ(rig.P.ModelCharts[0]->parentWidget()->y(), rig.P.ModelCharts[1]->parentWidget()->y());
  EXPECT_LT(rig.P.ModelCharts[0]->parentWidget()->x(), rig.P.ModelCharts[1]->parentWidget()->x());

  TileWindows(1);  // "Tile vertical"
  EXPECT_EQ(WindowTileMode, 1);
  EXPECT_EQ(FrameRect(ChartWindows[0]), QRect(0, 0, 2 * W / 3, H));
  EXPECT_EQ(FrameRect(ChartWindows[1]), QRect(2 * W / 3, 0, W / 3, 2 * H / 3));
  EXPECT_EQ(FrameRect(ModelTableForm), QRect(2 * W / 3, 2 * H / 3, W / 3, H / 3));
  EXPECT_EQ(ChartWindows[1]->Orientation, 1);
}

// On a small screen a third of the height leaves the station charts a few
// pixels between their axes: the station row then takes up to two fifths of
// the height (the sections above still need room for theirs), and from a
// usable height of about 720 pixels on it keeps its third.
TEST(LayoutTiling, TheStationRowStaysReadableOnASmallScreen) {
  // The expected heights fit the larger of H / 3 and the smaller of 2 * H / 5 and 240, with H the
  // usable height less 4. For 450, H is 446 and two fifths give 178; for 700, H is 696, two fifths
  // would be 278 and the limit of 240 holds; for 800, a third of 796 is 265.
  const struct {
    int usableHeight;
    int stationHeight;  // of the station window's frame, "Tile horizontal"
  } cases[] = {{450, 178}, {560, 222}, {700, 240}, {800, 265}, {1000, 332}};
  for (const auto& c : cases) {
    LayoutRig rig(3);
    // The host's reported size and its real area are changed together, and before the layout is
    // built, so that both agree on the screen being tested.
    rig.host.width = 1000;
    rig.host.height = c.usableHeight;
    rig.host.area.resize(rig.host.width, rig.host.height);
    WindowTileMode = 0;
    BuildWindowLayout(rig.P, 0);
    TileWindows(0);
    const int H = c.usableHeight - 4;
    const QRect line = FrameRect(ChartWindows[0]), station = FrameRect(ChartWindows[1]);
    EXPECT_EQ(station.height(), c.stationHeight) << c.usableHeight;
    // With plain thirds both parts are rounded down on their own and may lose a pixel: 530 + 265
    // is 795 for H = 796. When the station row is enlarged, the line window takes exactly the
    // rest.
    EXPECT_EQ(line.height() + station.height(), station.height() == H / 3 ? 2 * H / 3 + H / 3 : H)
        << c.usableHeight;
    EXPECT_EQ(station.top(), line.height()) << c.usableHeight;
  }
}

// Leaving a style writes its geometry, orientation and count to the settings file, and building it
// again reads them. The round trip goes through style 1 so that both steps happen.
TEST(LayoutTiling, AStyleKeepsItsGeometryOrientationAndCountsAcrossStyleChanges) {
  LayoutRig rig(3);
  BuildWindowLayout(rig.P, 0);
  FrameOf(ChartWindows[1])->setGeometry(13, 17, 500, 300);
  FrameOf(ModelTableForm)->setGeometry(520, 17, 300, 200);
  ChartWindows[1]->ArrangePanes(1);
  // Maximising comes after setGeometry, so the frame still has normal bounds of 300 by 200 to be
  // stored beside the maximised state.
  FrameOf(ModelTableForm)->showMaximized();
  BuildWindowLayout(rig.P, 1);  // leaving style 0 writes it
  EXPECT_EQ(rig.Stored("Style0Window1left"), 13);
  EXPECT_EQ(rig.Stored("Style0Window1top"), 17);
  EXPECT_EQ(rig.Stored("Style0Window1width"), 500);
  EXPECT_EQ(rig.Stored("Style0Window1orientation"), 1);
  EXPECT_EQ(rig.Stored("Style0Window1Number"), 2);
  EXPECT_EQ(rig.Stored("Style0Tablewidth"), 300);
  EXPECT_EQ(rig.Stored("Style0NumbWin"), 1);
  // The maximised table: its state, and the bounds it has when normal.
  EXPECT_EQ(rig.Stored("Style0WindowState"), 2);
  EXPECT_EQ(rig.Stored("Style0Window1WindowState"), 0);

  BuildWindowLayout(rig.P, 0);
  EXPECT_EQ(FrameRect(ChartWindows[1]), QRect(13, 17, 500, 300));
  EXPECT_TRUE(FrameOf(ModelTableForm)->isMaximized());
  // Only a return to the normal state shows whether the bounds behind the maximised table were
  // restored as well.
  FrameOf(ModelTableForm)->showNormal();
  EXPECT_EQ(FrameRect(ModelTableForm), QRect(520, 17, 300, 200));
  EXPECT_EQ(ChartWindows[1]->Orientation, 1);
  // Stacked: the second chart below the first.
  EXPECT_GT(rig.P.ModelCharts[1]->parentWidget()->y(), rig.P.ModelCharts[0]->parentWidget()->y());
  // A new line has had no layer edit: no layer cursor.
  EXPECT_EQ(rig.P.TableRow, -1);
  EXPECT_FALSE(rig.P.ModelCharts[0]->CursorSeries->Active());
}

TEST(LayoutPopup, EveryPaneHasItsEntryAndTheLinkedChartsTheirNumber) {
  LayoutRig rig(3);
  BuildWindowLayout(rig.P, 1);
  // The names are taken from the global table so that the expected entries follow the data kinds
  // instead of fixed wording.
  const std::string d0 = DataKindNames[0], d1 = DataKindNames[1];
  QMenu* line = ChartWindows[0]->OptionsMenu();
  EXPECT_EQ(MenuTexts(line),
            (std::vector<std::string>{"Change orientation", "", d0 + " Pseudo-section setup",
                                      "Resistivity Model-section setup", d1 + " ProfilePlot setup"}));
  // Every pane's entry opens the chart settings dialog.
  for (int i = 2; i < 5; ++i) EXPECT_TRUE(line->actions()[i]->isEnabled()) << i;
  // The linked charts share one setup entry, however many are visible, so the entry for their
  // number is at index 3. The tests below pass that index to PaneSettingsClick.
  QMenu* station = ChartWindows[1]->OptionsMenu();
  EXPECT_EQ(MenuTexts(station), (std::vector<std::string>{"Change orientation", "", "ModelCurves plot setup",
                                                           "Set ModelCurves plot number"}));
  EXPECT_TRUE(station->actions()[3]->isEnabled());

  BuildWindowLayout(rig.P, 2);
  EXPECT_EQ(MenuTexts(ChartWindows[0]->OptionsMenu()),
            (std::vector<std::string>{"Change orientation", "", d1 + " ProfilePlot setup"}));
  EXPECT_EQ(MenuTexts(ChartWindows[1]->OptionsMenu()),
            (std::vector<std::string>{"Change orientation", "", "MultiCurves plot setup",
                                      "Set MultiCurves plot number"}));
}

// Of the three answers, 4 is above the limit and x is no number, so each leads to another
// question. The 2 is valid but equals the present count, so neither the panes nor the undo
// position may move.
TEST(LayoutPopup, CountPromptAsksAgainOutOfRangeAndTheDefaultChangesNothing) {
  LayoutRig rig(3);
  BuildWindowLayout(rig.P, 0);
  CountingPrompt prompt;
  InstallPrompt(&prompt);
  const std::vector<bool> visible = ChartWindows[1]->PaneVisible;
  const int undo = rig.P.Undo.Position;
  prompt.answers = {"4", "x", "2"};  // the count already shown
  ChartWindows[1]->OptionsMenu();
  ChartWindows[1]->PaneSettingsClick(3);
  EXPECT_EQ(prompt.captions.size(), 3u);
  EXPECT_EQ(prompt.captions[0], "Choose new ModelCurves plot number");
  EXPECT_EQ(prompt.texts[0], "Enter value from 1 to 3");
  EXPECT_EQ(rig.P.ModelChartCount, 2);
  EXPECT_EQ(ChartWindows[1]->PaneVisible, visible);
  EXPECT_EQ(rig.P.Undo.Position, undo);
}

// The curve plots start with all three shown, unlike the station charts, which start with two. The
// answer 0 is refused and asked again, and 2.4 becomes 2.
TEST(LayoutPopup, TheDataEditorsCurvePlotNumberIsAskedShownAndKept) {
  LayoutRig rig(3);
  BuildWindowLayout(rig.P, 2);
  ASSERT_EQ(ChartWindows.size(), 2u);
  EXPECT_EQ(rig.P.CurvePlotCount, 3);
  CountingPrompt prompt;
  InstallPrompt(&prompt);
  prompt.answers = {"0", "2.4"};  // rounded
  ChartWindows[1]->OptionsMenu();
  ChartWindows[1]->PaneSettingsClick(3);
  EXPECT_EQ(prompt.captions.size(), 2u);
  EXPECT_EQ(prompt.captions[0], "Choose new MultiCurves plot number");
  EXPECT_EQ(rig.P.CurvePlotCount, 2);
  EXPECT_EQ(ChartWindows[1]->PaneVisible, (std::vector<bool>{true, true, false}));
  EXPECT_EQ(ChartWindows[1]->VisibleCount, 2);
  BuildWindowLayout(rig.P, 0);
  // The key is built from the layout slot, which is 2 for this window, and not from its index 1 in
  // ChartWindows.
  EXPECT_EQ(rig.Stored("Style2Window2Number"), 2);
  BuildWindowLayout(rig.P, 2);
  EXPECT_EQ(rig.P.CurvePlotCount, 2);
  EXPECT_EQ(ChartWindows[1]->PaneVisible, (std::vector<bool>{true, true, false}));
}

// Three stations have the indices 0 to 2. Three clicks on Next go 1, 2, 2, and one click on
// Previous then gives 1, which shows that the click beyond the end was not counted.
TEST(ThreeWindowButtons, NextPreviousStepTheStationAndOptionsOpensThePopup) {
  LayoutRig rig(3);
  BuildWindowLayout(rig.P, 0);
  TThreeWindow& w = *ChartWindows[1];
  EXPECT_EQ(w.OptionsButton->toolTip(), "Options");
  EXPECT_EQ(w.NextButton->toolTip(), "Next");
  EXPECT_EQ(w.PreviousButton->toolTip(), "Previous");
  w.NextButton->click();
  EXPECT_EQ(rig.P.CurrentStation, 1);
  w.NextButton->click();
  w.NextButton->click();  // beyond the last station: nothing
  EXPECT_EQ(rig.P.CurrentStation, 2);
  w.PreviousButton->click();
  EXPECT_EQ(rig.P.CurrentStation, 1);
  QMenu* shown = nullptr;
  // The replaced hook receives the menu, so the test can look at its actions without a popup
  // waiting for the user.
  w.PopupMenu = [&](QMenu* m, QPoint) { shown = m; };
  w.OptionsButton->click();
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(shown->actions()[0]->text(), "Change orientation");
}

TEST(ThreeWindowPanes, ASingleVisiblePaneFillsThePaneAreaBelowTheButtons) {
  ViewFixture fx;
  for (int orientation : {0, 1}) {
    TThreeWindow w(fx.P);
    w.resize(400, 300);
    w.BuildPanes(orientation, 1, {true, false, false}, {3, 3, 3});
    EXPECT_DOUBLE_EQ(w.PanePercents[0], 100.0);
    EXPECT_GT(w.PaneArea().top(), 0);
    // QRect::bottom() is top + height - 1, so 299 is the last pixel row of the 300 pixel high
    // window.
    EXPECT_EQ(w.PaneArea().bottom(), 299);
    EXPECT_EQ(w.Panels[0]->geometry(), w.PaneArea()) << orientation;
    EXPECT_EQ(w.Charts[0]->size(), w.PaneArea().size());
    // The window is never shown, so isVisible() would be false for every panel. isVisibleTo asks
    // whether the panel would appear if the window did.
    EXPECT_FALSE(w.Panels[1]->isVisibleTo(&w));
  }
}

TEST(ThreeWindowPanes, StackedPanesShareThePaneAreaByTheirPercents) {
  ViewFixture fx;
  TThreeWindow w(fx.P);
  w.resize(300, 420);
  w.BuildPanes(1, 1, {true, true, true}, {3, 3, 3});
  // The usable extent is the pane height without the 6 pixels taken by the gaps between the three
  // panes. Percents refer to this extent, so pane heights are rounded shares of U.
  const int U = w.UsableExtent();
  EXPECT_EQ(U, w.PaneArea().height() - 6);
  EXPECT_EQ(w.Panels[0]->y(), w.PaneArea().top());
  EXPECT_EQ(w.Panels[0]->height(), static_cast<int>(std::nearbyint(U / 3.0)));
  // The last pane ends exactly at the bottom of the pane area, so the rounding of the single
  // heights must not leave or overrun a pixel.
  EXPECT_EQ(w.Panels[2]->y() + w.Panels[2]->height(), w.PaneArea().top() + U + 6);
  // A splitter dragged to the middle of the pane area puts its pane boundary there.
  w.SplitterMoved(0, U / 2);
  // U is below 420 pixels, so half a percent allows about two pixels for the rounding of U / 2 and
  // of the pane boundary.
  EXPECT_NEAR(w.PanePercents[0], 50.0, 0.5);
  EXPECT_EQ(w.Panels[0]->height(), static_cast<int>(std::nearbyint(U * w.PanePercents[0] / 100.0)));
}

}  // namespace

namespace {

// The engine's key handler is replaced by one that records the keys, so an empty list means that
// the window held the key back. Arrows pass from the frame and from a chart in any case, while
// letters and Space need a click on the chart first.
TEST(ThreeWindowKeys, ModelKeysActOnlyWhileAChartHasTheFocus) {
  LayoutRig rig(3);
  BuildWindowLayout(rig.P, 0);
  TThreeWindow& w = *ChartWindows[1];
  // The engine is shared between tests and the new handler refers to the local list, so the old
  // handler is kept to be put back at the end.
  const auto kept = Engine().HandleChartKey;
  std::vector<int> keys;
  Engine().HandleChartKey = [&](po&, int key) {
    keys.push_back(key);
    return true;
  };
  // Qt gives a widget the keyboard focus only inside the active window, and the focus check in the
  // loop depends on it.
  QApplication::setActiveWindow(w.window());
  // The event text is the lower-case key name, as for a letter typed without Shift: Qt::Key_D
  // gives "d". sendEvent returns after delivery, so the list is complete when it is compared.
  auto press = [](QWidget* to, int key) {
    QKeyEvent e(QEvent::KeyPress, key, Qt::NoModifier, QKeySequence(key).toString().toLower());
    QApplication::sendEvent(to, &e);
  };
  // The letters and Space act once the user has given a chart the focus
  // (a click); focus set any other way does not arm them.
  struct Case {
    const char* where;
    QWidget* focus;
    bool clicked;
    int key;
    bool acts;
  };
  // The clicked cases stand last, so the cases focused by the program run before any click has
  // reached that chart.
  const std::vector<Case> cases = {
      {"the window frame, a letter", &w, false, Qt::Key_D, false},
      {"the window frame, Space", &w, false, Qt::Key_Space, false},
      {"the window frame, an arrow", &w, false, Qt::Key_Right, true},
      {"the window's button, a letter", w.OptionsButton, false, Qt::Key_S, false},
      {"a chart focused by the program, a letter", w.Charts[0], false, Qt::Key_D, false},
      {"a chart focused by the program, an arrow", w.Charts[0], false, Qt::Key_Left, true},
      {"a clicked chart, a letter", w.Charts[0], true, Qt::Key_D, true},
      {"a clicked chart, Space", w.Charts[0], true, Qt::Key_Space, true},
  };
  for (const Case& c : cases) {
    keys.clear();
    // StrongFocus lets the widget take the focus by a click as well as by Tab, whatever policy it
    // had before.
    c.focus->setFocusPolicy(Qt::StrongFocus);
    if (c.clicked)
      QTest::mouseClick(c.focus, Qt::LeftButton, Qt::NoModifier, QPoint(4, 4));
    else
      c.focus->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), c.focus) << c.where;
    press(c.focus, c.key);
    EXPECT_EQ(keys, c.acts ? std::vector<int>{c.key} : std::vector<int>{}) << c.where;
  }
  Engine().HandleChartKey = kept;
}

}  // namespace
