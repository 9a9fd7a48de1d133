// The start-model commands of the setup window, the app.res filter commands
// and the buffer window in the main window.
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <cmath>

#include "app/setup_window.h"
#include "app_fixture.h"
#include "chartkit/chart_series.h"
#include "charts/buffer_models_window.h"
#include "charts/start_model_window.h"
#include "charts/view_state.h"
#include "core/ares_filter.h"
#include "core/missing_value.h"
#include "core/prompt.h"
#include "forward/station_response.h"
#include "inversion/view_inputs.h"

namespace {

// Drives the start-model, filter and buffer commands through the main window, on small projects
// built in memory or read from a short boundaries text. A test fills the global Project with
// helper stations, starts the window, presets the prompt's answer or queues an action for the
// coming modal window, and then triggers the menu action or button. Results are read back from the
// same globals, so the fixture resets the filter tables and uninstalls the prompt and modeller
// around each test. The loop stations and the substitute modeller share one decay formula, which
// makes the expected apparent resistivity known in advance.
class ThreeWayPrompt : public Prompt {
 public:
  std::optional<bool> Answer;
  std::vector<std::string> Questions;
  std::optional<bool> AskYesNoCancel(const std::string& q) override {
    Questions.push_back(q);
    return Answer;
  }
};

// A station of n layers (resistivities rho, top depths depth) with every
// model array sized to match.
StationData ModelStation(const arofdoubleM& rho, const arofdoubleM& depth) {
  // Needs at least one layer and as many depths as resistivities, since depth[0] is read and the
  // thickness arrays get n - 1 entries. The last layer is open downwards and so has no thickness:
  // depths {5, 25} give a TopDepth of 5 and the single thickness 20.
  StationData s;
  const size_t n = rho.size();
  s.ParamActive = {true, false, false, false, false};
  s.Params[0] = rho;
  for (int k = 1; k < 5; ++k) s.Params[k].assign(n, k == 4 ? 1.0 : 0.0);
  for (int k = 0; k < 5; ++k) {
    s.ParamLimits[k].assign(n, Complex{0, 0});
    s.ParamRange[k].assign(n, Complex{0, 0});
    s.ParamFixed[k].assign(n, 0);
  }
  s.Depth = depth;
  s.TopDepth = depth[0];
  for (size_t i = 0; i + 1 < n; ++i) s.Thickness.push_back(depth[i + 1] - depth[i]);
  s.ThicknessLimits.assign(n - 1, Complex{0, 0});
  s.ThicknessRange.assign(n - 1, Complex{0, 0});
  s.ThicknessFixed.assign(n - 1, 0);
  s.DepthLimits.assign(n, Complex{0, 0});
  s.DepthRange.assign(n, Complex{0, 0});
  s.DepthFixed.assign(n, 0);
  s.ComponentUsed = {true, true};
  // Marked valid so that a test can see a command clear the flag when it replaces the model.
  s.ResponseValid = true;
  return s;
}

// Late-time form of a loop's decay over a half-space: falls with t^-2.5 and
// the conductivity to the power 1.5.
void HalfSpaceModeller(StationData& s, const ararofdoubleM& mask, const ProfileData& prof,
                       ararofcomplexM& R) {
  // Only the last layer's resistivity enters, so the layers above have no influence. Each mask row
  // may hold no more entries than prof.Times, because both are read with the same index. A masked
  // time yields a missing value, which keeps the result the same shape as the mask.
  R.assign(mask.size(), {});
  for (size_t k = 0; k < mask.size(); ++k)
    for (size_t j = 0; j < mask[k].size(); ++j)
      R[k].push_back(
          mask[k][j] == MissingValue
              ? Complex{MissingValue, MissingValue}
              : Complex{1e-6 * std::pow(s.Params[0].back(), -1.5) * std::pow(prof.Times[j], -2.5), 0});
}

// A central-loop station whose observed decay is that of a 100 Ohm m half-space.
StationData LoopStation(const arofdoubleM& times) {
  // Both layers have 100 Ohm m, so the layered model is the half-space that the decay below is
  // computed for.
  StationData s = ModelStation({100.0, 100.0}, {0.0, 10.0});
  s.Setup.TxType = TxLoop;
  // A square of 100 by 100 around the origin. The first corner is repeated at the end to close the
  // loop, and the receiver sits at its centre.
  s.Setup.TxGeometry = {{-50, -50}, {50, -50}, {50, 50}, {-50, 50}, {-50, -50}};
  ABCDMNOPrecords rx;
  rx.RxType = RxHz;
  rx.DfDt = true;
  rx.RxGeometry = {{0, 0}};
  rx.Sweeps.resize(1);
  s.Setup.Receivers = {rx};
  s.ComponentUsed = {false, true};
  // The curves hold the modeller's response times 1e6.
  arofdoubleM decay;
  // The modeller's factor 1e-6 is left out here because the curves are stored 1e6 times larger. At
  // t = 1e-5, 100^-1.5 is 1e-3 and t^-2.5 is 10^12.5, so the curve holds about 3.16e9 where the
  // modeller returns about 3.16e3.
  for (double t : times) decay.push_back(std::pow(100.0, -1.5) * std::pow(t, -2.5));
  s.Data[1] = {decay};
  s.Calc[1] = {decay};
  // Kind 0, the apparent resistivity, starts as missing values of full length. A number found
  // there later must therefore have come from the command under test.
  s.Data[0] = {arofdoubleM(times.size(), MissingValue)};
  s.Calc[0] = s.Data[0];
  return s;
}

class StartModelCommandsTest : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    AresFilter = {};
  }
  void TearDown() override {
    AppTest::TearDown();
    // The prompt is a member of this fixture, so the global pointer to it has to go before the
    // fixture is destroyed.
    InstallPrompt(nullptr);
    InstallStationModeller(nullptr);
    AresFilter = {};
  }
  TMainForm& Start() {
    TMainForm& w = StartWindow();
    InstallPrompt(&prompt_);
    return w;
  }
  // Two stations of different layerings and tops, on one line.
  static void TwoStations() {
    auto& all = Project.Profile.AllStations;
    all.push_back(ModelStation({100.0, 10.0}, {0.0, 10.0}));
    all.push_back(ModelStation({50.0, 200.0}, {5.0, 25.0}));
    Project.Profile.Stations.ShareWith(all);
    Project.CurrentStation = 0;
  }
  static void LoopStations() {
    // Twelve times, four to a decade, from 1e-5 to about 5.6e-3. They must be in place before the
    // stations are made, since LoopStation computes one value for each time. Index 3, which the
    // tests look at, is about 5.6e-5.
    for (int j = 0; j < 12; ++j) Project.Profile.Times.push_back(1e-5 * std::pow(10.0, j / 4.0));
    auto& all = Project.Profile.AllStations;
    for (int i = 0; i < 2; ++i) all.push_back(LoopStation(Project.Profile.Times));
    Project.Profile.Stations.ShareWith(all);
    Project.Profile.DataKindPresent = {false, true};
    Project.CurrentStation = 0;
    InstallStationModeller(&HalfSpaceModeller);
  }
  // Runs f once the next modal window is up.
  template <class F>
  static void OnModal(F f) {
    // The zero timer fires when events are next processed, which is normally inside the modal
    // window's own loop. OnModal must therefore be called before the command that opens the
    // window. If no modal window is up at that moment f is dropped, and the test notices through
    // variables that kept their starting values. What f captures by reference must live until
    // then.
    QTimer::singleShot(0, [f] {
      if (QWidget* modal = QApplication::activeModalWidget()) f(modal);
    });
  }
  ThreeWayPrompt prompt_;
};

// The depth is the sum of all thicknesses but the open last layer's, each being the previous one
// times the factor. With a first thickness of 1, three layers and 1.5 give 1 + 1.5 = 2.5, and four
// layers and 2 give 1 + 2 + 4 = 7.
TEST_F(StartModelCommandsTest, MaximalDepthLabelFollowsTheStartModelPage) {
  TMainForm& w = Start();
  TSetupWindow& s = *w.SetupWindow();
  s.LoadSetupWindow();
  s.StringGrid1->item(6, 1)->setText("1");
  const struct {
    int layers;
    const char* factor;
    const char* label;
  } cases[] = {
      {2, "1.5", "   Maximal depth : 1 meters"},
      {3, "1.5", "   Maximal depth : 2.5 meters"},
      {4, "2", "   Maximal depth : 7 meters"},
  };
  for (const auto& c : cases) {
    s.Edit5->setText(c.factor);
    s.SpinEdit3->setValue(c.layers);
    EXPECT_EQ(s.MaxDepthLabel->text().toStdString(), c.label) << c.layers;
  }
  // A layer count being typed that is no number leaves the label.
  auto* spinText = s.SpinEdit3->findChild<QLineEdit*>();
  ASSERT_NE(spinText, nullptr);
  spinText->setText("");
  s.UpdateMaxDepthLabel();
  EXPECT_EQ(s.MaxDepthLabel->text().toStdString(), "   Maximal depth : 7 meters");
  // Showing the page refreshes the label from the grid's thickness.
  s.StringGrid1->item(6, 1)->setText("2");
  s.SpinEdit3->setValue(3);
  // Page 2 may already be in front, and selecting the current page again emits no change signal,
  // so another page is selected first. The factor is still 2 from the last case: 2 + 4 = 6.
  s.Pages->setCurrentIndex(0);
  s.Pages->setCurrentIndex(2);
  EXPECT_EQ(s.MaxDepthLabel->text().toStdString(), "   Maximal depth : 6 meters");
}

TEST_F(StartModelCommandsTest, RebuildGivesEveryStationTheAutomaticStartModel) {
  TwoStations();
  TMainForm& w = Start();
  TSetupWindow& s = *w.SetupWindow();
  s.LoadSetupWindow();
  s.SpinEdit3->setValue(5);
  s.StringGrid1->item(6, 1)->setText("3");
  s.SpeedButton1->click();
  EXPECT_EQ(ForwardModelDefaultLayerNumb, 5);  // the page's values were taken over
  for (const StationData& st : Project.Profile.Stations) {
    EXPECT_EQ(st.Params[0].size(), 5u);
    EXPECT_EQ(st.Depth.size(), 5u);
    ASSERT_FALSE(st.Thickness.empty());
    EXPECT_DOUBLE_EQ(st.Thickness[0], 3.0);
    // The new models have not been computed yet, so the old responses must no longer count as
    // valid.
    EXPECT_FALSE(st.ResponseValid);
  }
}

TEST_F(StartModelCommandsTest, UserModelOkReplacesTheResistivitiesCancelChangesNothing) {
  TwoStations();
  ForwardModelDefaultLayerNumb = 3;
  ThicknessInitialValue = 4;
  ForwardModelDefaultThicknessKoeff = 2;  // grid 0, 4, 12 m
  TMainForm& w = Start();

  const StationArray before = Project.Profile.Stations;
  // Closing the window without pressing its button is the cancel case.
  OnModal([](QWidget* modal) { modal->close(); });
  EXPECT_FALSE(w.UserModel());
  for (size_t i = 0; i < before.size(); ++i) {
    EXPECT_EQ(Project.Profile.Stations[i].Params[0], before[i].Params[0]);
    EXPECT_EQ(Project.Profile.Stations[i].Depth, before[i].Depth);
    EXPECT_TRUE(Project.Profile.Stations[i].ResponseValid);
  }

  bool sawWindow = false;
  OnModal([&sawWindow](QWidget* modal) {
    auto* window = qobject_cast<Tapri*>(modal);
    if (!window) {
      // An unexpected window is closed so that the command returns and the test fails on sawWindow
      // instead of waiting forever.
      modal->close();
      return;
    }
    sawWindow = window->windowTitle() == "Set start model" && window->StationRho.size() == 2;
    window->abcToolbarButton1->click();
  });
  EXPECT_TRUE(w.UserModel());
  EXPECT_TRUE(sawWindow);
  // The geometric means of the thickness-weighted logarithms (worked out by hand).
  const arofdoubleM expected{std::sqrt(100.0 * 50.0),
                             std::sqrt(std::pow(100.0, 0.75) * std::pow(10.0, 0.25) * 50.0),
                             std::sqrt(10.0 * std::pow(50.0, 0.8) * std::pow(200.0, 0.2))};
  for (const StationData& st : Project.Profile.Stations) {
    ASSERT_EQ(st.Params[0].size(), 3u);
    for (size_t m = 0; m < 3; ++m) EXPECT_NEAR(st.Params[0][m], expected[m], 1e-9);
    EXPECT_EQ(st.Thickness, (arofdoubleM{4.0, 8.0}));
    EXPECT_FALSE(st.ResponseValid);
  }
}

TEST_F(StartModelCommandsTest, BufferOpenShowsTheCurrentStationsModels) {
  TwoStations();
  Project.Profile.Stations[1].Models[0] = modrec{};
  // The cast copies only the layer model that a station and a stored model have in common. The
  // name is set separately afterwards.
  static_cast<LayerModel&>(Project.Profile.Stations[1].Models[0]) = Project.Profile.Stations[1];
  Project.Profile.Stations[1].Models[0].Name = "kept";
  Project.CurrentStation = 1;
  TMainForm& w = Start();
  // Stays at -1 if the buffer window never opens, which differs from a window with an empty curve.
  int points = -1;
  QString title;
  OnModal([&](QWidget* modal) {
    if (auto* window = qobject_cast<Tbufffrm*>(modal)) {
      points = window->Series[0]->Count();
      title = window->Series[0]->Title;
    }
    modal->close();
  });
  w.Action("Open1")->trigger();
  // The stored model's two layers are drawn with four points, two for each layer.
  EXPECT_EQ(points, 4);
  EXPECT_EQ(title, "kept");
}

// The three answers run on one window in this order because each builds on the last: Cancel needs
// untouched data to compare with, and No needs the tables that Yes has filled.
TEST_F(StartModelCommandsTest, AppResFilterYesBuildsNoReturnsToLateTimeCancelDoesNothing) {
  LoopStations();
  TMainForm& w = Start();
  QAction* command = w.Action("rustappresistivity1");
  ASSERT_TRUE(command->isEnabled());

  // Cancel: nothing changes.
  prompt_.Answer = std::nullopt;
  command->trigger();
  ASSERT_EQ(prompt_.Questions.size(), 1u);
  EXPECT_EQ(
      prompt_.Questions[0],
      "Would you like to build apparent resistivity digital filter - YES, or use late time formula - NO  ");
  EXPECT_TRUE(AresFilter.Responses.empty());
  EXPECT_FALSE(Project.Profile.DataKindPresent[0]);
  EXPECT_FALSE(Project.Profile.Stations[0].ComponentUsed[0]);
  EXPECT_EQ(Project.Profile.Stations[0].Data[0][0][3], MissingValue);

  // Yes: the filter is built, both curves recomputed through it and the
  // apparent resistivity marked as present.
  prompt_.Answer = true;
  command->trigger();
  // The two stations have the same loop, receiver and times, and one set of responses serves both.
  EXPECT_EQ(AresFilter.Responses.size(), 1u);
  EXPECT_TRUE(SignCorrection);
  EXPECT_TRUE(Project.Profile.DataKindPresent[0]);
  for (const StationData& s : Project.Profile.Stations) {
    EXPECT_EQ(s.AppResFilter, 1000);
    EXPECT_TRUE(s.ComponentUsed[0]);
    // The filter is built with the installed modeller, whose formula also made the observed decay,
    // so it returns the 100 Ohm m of the half-space. The modeller's amplitude is made up, so the
    // late-time formula gives another value for the same curve, as the last check of this test
    // expects.
    EXPECT_NEAR(s.Data[0][0][3], 100.0, 1.0);
    EXPECT_NEAR(s.Calc[0][0][3], 100.0, 1.0);
  }
  const double byFilter = Project.Profile.Stations[0].Data[0][0][3];

  // No: the tables are emptied and the late-time formula takes over.
  prompt_.Answer = false;
  command->trigger();
  EXPECT_TRUE(AresFilter.Resistivities.empty());
  EXPECT_TRUE(AresFilter.Responses.empty());
  EXPECT_TRUE(AresFilter.Tables.empty());
  EXPECT_TRUE(AresFilter.LnGrid.empty());
  for (const StationData& s : Project.Profile.Stations) {
    EXPECT_EQ(s.AppResFilter, 0);
    EXPECT_NE(s.Data[0][0][3], MissingValue);
  }
  EXPECT_NE(Project.Profile.Stations[0].Data[0][0][3], byFilter);
}

TEST_F(StartModelCommandsTest, DigitalFilterMenuShowsWhatTheDomainAndTopLayerAllow) {
  LoopStations();
  TMainForm& w = Start();
  QMenu* menu = w.Menu("Digitalfilter1");
  // The menu is never popped up here, so the signal is emitted by hand to make the window update
  // which entries are visible. It has to be repeated after the settings change.
  emit menu->aboutToShow();
  EXPECT_TRUE(w.Action("forBfield1")->isVisible());
  EXPECT_FALSE(w.Action("DisplayappresinFD1")->isVisible());
  EXPECT_FALSE(w.Action("Calculateappresfilterwatertable1")->isVisible());
  Project.Profile.Stations[0].TopLayer = {5.0, 30.0};
  TimeDomain = false;
  emit menu->aboutToShow();
  EXPECT_FALSE(w.Action("forBfield1")->isVisible());
  EXPECT_TRUE(w.Action("DisplayappresinFD1")->isVisible());
  EXPECT_TRUE(w.Action("Calculateappresfilterwatertable1")->isVisible());
}

TEST_F(StartModelCommandsTest, ForBFieldTogglesAndRecomputesEveryStation) {
  LoopStations();
  TMainForm& w = Start();
  QAction* item = w.Action("forBfield1");
  ASSERT_TRUE(item->isCheckable());
  item->trigger();
  EXPECT_TRUE(MenuChecks.ForBField);
  for (const StationData& s : Project.Profile.AllStations) {
    EXPECT_TRUE(s.ComponentUsed[0]);
    EXPECT_NE(s.Data[0][0][3], MissingValue);
  }
  item->trigger();
  EXPECT_FALSE(MenuChecks.ForBField);
}

TEST_F(StartModelCommandsTest, DisplayAppResInFdIsAnEnabledSwitchThatStartsOn) {
  LoopStations();
  TMainForm& w = Start();
  TimeDomain = false;
  QAction* item = w.Action("DisplayappresinFD1");
  ASSERT_TRUE(item->isCheckable());
  EXPECT_TRUE(item->isEnabled());
  EXPECT_TRUE(item->isChecked());
  // Two triggers, so the switch is checked in both directions and ends switched on as it started.
  item->trigger();
  EXPECT_FALSE(DisplayAppResInFD);
  item->trigger();
  EXPECT_TRUE(DisplayAppResInFD);
}

}  // namespace

namespace {
// A station whose model was replaced carries the response and misfit of the
// new model: the same as computed afresh.
void ExpectResponseOfItsModel(const StationData& s) {
  EXPECT_TRUE(s.ResponseValid) << s.Title;
  // Works on a copy, so the project's station keeps the values being checked. The copy's flag is
  // cleared to mark its response as outdated before it is computed again. The comparison is exact,
  // as the same model and settings must give identical numbers.
  StationData fresh = s;
  fresh.ResponseValid = false;
  StationForwardResponse(fresh, false, true, false, Project);
  EXPECT_EQ(s.Calc[1], fresh.Calc[1]) << s.Title;
  EXPECT_EQ(s.Misfit, fresh.Misfit) << s.Title;
}

TEST_F(StartModelCommandsTest, BoundariesFileBuildsTheLineModelsOnlyWithSurveyLines) {
  TwoStations();
  Project.Profile.Stations[0].Position = 0;
  Project.Profile.Stations[1].Position = 100;
  // Each hor column is the depth of a boundary, and the differences between neighbours become the
  // thicknesses: 10 - 0 = 10 and 25 - 10 = 15. The row lies at 95 while the station stands at 100,
  // so the positions need not match exactly.
  dir_.Write("b.txt", "X name hor1 hor2 hor3\n95 a 0 10 25\n");
  TMainForm& w = Start();
  const arofdoubleM before = Project.Profile.Stations[1].Depth;
  w.LoadBoundariesChosen(QString::fromStdString(dir_.File("b.txt")));
  EXPECT_EQ(Project.Profile.Stations[1].Depth, before);  // no survey lines: nothing

  Project.Profile.Lines.resize(1);
  // The line refers to its stations by index, so both must already be in the profile.
  Project.Profile.Lines[0].StationIndices = {0, 1};
  w.LoadBoundariesChosen(QString::fromStdString(dir_.File("b.txt")));
  EXPECT_EQ(Project.Profile.Stations[1].Thickness, (arofdoubleM{10, 15}));
  // The new model's own response and misfit, not the old model's.
  ExpectResponseOfItsModel(Project.Profile.Stations[1]);
}

// The geometry menu of the boundaries tool window rebuilds the models on the
// drawn boundaries; without boundaries it changes nothing.
TEST_F(StartModelCommandsTest, BoundaryGeometryMenuBuildsModelsOnTheDrawnBoundaries) {
  TwoStations();
  Project.Profile.Stations[0].Position = 0;
  Project.Profile.Stations[1].Position = 100;
  TMainForm& w = Start();
  ASSERT_NE(w.BoundariesToolWindow(), nullptr);
  EXPECT_FALSE(w.BoundariesToolWindow()->isVisible());
  QMenu* menu = w.BoundariesStartModelMenu();
  ASSERT_EQ(menu->actions().size(), 5);
  EXPECT_TRUE(menu->actions()[4]->isChecked());  // "Smooth horizontally" starts on
  const arofdoubleM before = Project.Profile.Stations[1].Depth;
  // The boundaries are global state, so they are emptied first to make the next trigger run
  // without any.
  WindowInputs.Boundaries.clear();
  menu->actions()[0]->trigger();
  EXPECT_EQ(Project.Profile.Stations[1].Depth, before);
  // One level boundary that reaches past both stations, at 0 and 100, so each of them has a depth
  // to take from it.
  WindowInputs.Boundaries = {{{-50, 15}, {150, 15}}};
  menu->actions()[0]->trigger();  // "Boundaries geometry"
  // The boundary lies at 15 in section depth; station 1's top is at 5.
  const double thickness[] = {15.0, 10.0};
  for (int i = 0; i < 2; ++i) {
    const StationData& s = Project.Profile.Stations[i];
    ASSERT_EQ(s.Thickness.size(), 1u) << i;
    EXPECT_DOUBLE_EQ(s.Thickness[0], thickness[i]) << i;
    ExpectResponseOfItsModel(s);
  }
  WindowInputs.Boundaries.clear();
}
}  // namespace

namespace {
TEST_F(StartModelCommandsTest, UserModelKeepsAKnownTopLayersModelWhole) {
  TwoStations();
  Project.Profile.Stations[0].TopLayer = {1.0, 30.0};
  ForwardModelDefaultLayerNumb = 3;
  ThicknessInitialValue = 4;
  ForwardModelDefaultThicknessKoeff = 2;
  TMainForm& w = Start();
  OnModal([](QWidget* modal) {
    if (auto* window = qobject_cast<Tapri*>(modal)) window->abcToolbarButton1->click();
  });
  ASSERT_TRUE(w.UserModel());
  // The known layer sits above the grid: one resistivity per layer still.
  const StationData& s = Project.Profile.Stations[0];
  EXPECT_EQ(s.Params[0].size(), s.Depth.size());
  // Three grid layers plus the known one on top. The other station has no known layer and gets the
  // three grid layers alone.
  EXPECT_EQ(s.Params[0].size(), 4u);
  EXPECT_EQ(Project.Profile.Stations[1].Params[0].size(), 3u);
}
}  // namespace
