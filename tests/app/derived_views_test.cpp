// What the windows and the reports show follows the models and the data as
// they are now: models replaced by a command get their own curves, misfits,
// section colours and chart axes; a second project gets its own section; an
// undo brings back the axes its model needs.
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <sstream>

#include "app_fixture.h"
#include "charts/model_chart.h"
#include "charts/model_commands.h"
#include "core/ares_filter.h"
#include "core/mod1d_file.h"
#include "core/progress_observer.h"
#include "core/station_misfit.h"
#include "forward/app_res.h"
#include "core/undo.h"
#include "forward/station_response.h"
#include "sections/ui/model_section.h"

namespace {

double Median(arofdoubleM v) {
  std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
  return v[v.size() / 2];
}

// The misfit the station's model has, computed afresh on a copy.
double FreshMisfit(const StationData& s) {
  StationData copy = s;
  copy.ResponseValid = false;
  StationForwardResponse(copy, false, true, false, Project);
  return copy.Misfit;
}

// The "err%" figure of every station of a report written as CSV, by title.
std::map<std::string, std::string> ReportedMisfits(const std::string& csv) {
  std::map<std::string, std::string> out;
  std::istringstream in(csv);
  std::string line, title;
  auto cells = [](const std::string& l) {
    std::vector<std::string> c;
    std::string cell;
    for (char ch : l) {
      if (ch == ';' || ch == ',' || ch == '\t') {
        c.push_back(cell);
        cell.clear();
      } else if (ch != '\r' && ch != '"') {
        cell += ch;
      }
    }
    c.push_back(cell);
    return c;
  };
  while (std::getline(in, line)) {
    const auto c = cells(line);
    size_t i = 0;
    while (i < c.size() && c[i].empty()) ++i;
    if (i + 1 >= c.size()) continue;
    if (c[i].rfind("Station #", 0) == 0) title = c[i + 1];
    if (c[i] == "err%" && !title.empty()) out[title] = c[i + 1];
  }
  return out;
}

class DerivedViewsTest : public ExampleLineTest {
 protected:
  void TearDown() override {
    AresFilter = aresfilter{};
    ExampleLineTest::TearDown();
  }
  TMainForm& Open() {
    TMainForm& w = OpenExampleWith(prompt_);
    QApplication::processEvents();
    return w;
  }
  // The current line's models, every resistivity times factor, as a MOD1D
  // file of the test folder; the project keeps its models.
  std::string ScaledModelsFile(TMainForm& w, double factor, const std::string& name) {
    auto& st = Project.Profile.Stations;
    const std::vector<StationData> kept(st.begin(), st.end());
    for (StationData& s : st)
      for (double& v : s.Params[0]) v *= factor;
    EXPECT_TRUE(w.ExportMod1DChosen(QString::fromStdString(dir_.File(name))));
    for (size_t i = 0; i < st.size(); ++i) st[i] = kept[i];
    return dir_.File(name);
  }
  ScriptedAnswers prompt_;
};

// The models of a file built into the line: every station's misfit, in the
// project and in a report written next, is the misfit of its new model,
// whether a chart shows the station or not.
TEST_F(DerivedViewsTest, BuiltInModelsBringTheirOwnMisfitsIntoTheReport) {
  TMainForm& w = Open();
  auto& st = Project.Profile.Stations;
  ASSERT_GE(st.size(), 6u);
  ASSERT_FALSE(Project.Profile.Lines.empty());
  const std::string file = ScaledModelsFile(w, 1.0, "fit.mod1d");
  // Models far from those, each with its own (poor) response and misfit.
  for (StationData& s : st) {
    for (double& v : s.Params[0]) v *= 30;
    StationForwardResponse(s, false, true, false, Project);
  }
  prompt_.YesNo = true;  // "Use models as is"
  w.BuildInModelChosen(QString::fromStdString(file));
  QApplication::processEvents();
  std::map<std::string, double> expected;
  for (size_t i = 0; i < st.size(); ++i) {
    const double fresh = FreshMisfit(st[i]);
    ASSERT_NE(fresh, MissingValue) << st[i].Title;
    EXPECT_NEAR(st[i].Misfit, fresh, 1e-6 * std::max(1.0, fresh)) << st[i].Title;
    EXPECT_TRUE(st[i].ResponseValid) << st[i].Title;
    expected[st[i].Title] = fresh;
  }
  ASSERT_TRUE(w.ExcelExportChosen(QString::fromStdString(dir_.File("report.xls")), 1, false));
  const auto reported = ReportedMisfits(dir_.Read("report.csv"));
  for (const auto& [title, misfit] : expected) {
    ASSERT_TRUE(reported.count(title)) << title;
    const double figure = StrToFloatOrMissing(reported.at(title), false, 0, 0);
    EXPECT_NEAR(figure, misfit, 0.5 + 1e-9) << title << ": " << reported.at(title);
  }
}

// Models built in far below the old ones: the section's colours and the
// station chart's resistivity axis span the new models, not the old.
TEST_F(DerivedViewsTest, BuiltInModelsGetTheSectionColoursAndChartAxesTheyNeed) {
  TMainForm& w = Open();
  TModelSection* section = Project.ModelSection;
  ASSERT_NE(section, nullptr);
  ASSERT_TRUE(section->Ready);
  const int a = std::max(0, Project.ActiveModelChart);
  TModelChart* chart = Project.ModelCharts[a];
  ASSERT_NE(chart, nullptr);
  const std::string file = ScaledModelsFile(w, 0.002, "conductive.mod1d");
  prompt_.YesNo = true;
  w.BuildInModelChosen(QString::fromStdString(file));
  QApplication::processEvents();
  const auto& st = Project.Profile.Stations;
  for (const StationData& s : st) {
    const double m = Median(s.Params[0]);
    EXPECT_GE(m, section->ColorMin * (1 - 1e-9)) << s.Title;
    EXPECT_LE(m, section->ColorMax * (1 + 1e-9)) << s.Title;
  }
  const StationData& shown = st[chart->Station];
  const auto [lo, hi] = std::minmax_element(shown.Params[0].begin(), shown.Params[0].end());
  const ChartAxis& axis = chart->LeftAxis();
  EXPECT_LE(axis.Minimum, *lo) << "the axis cuts the conductor of " << shown.Title;
  EXPECT_GE(axis.Maximum, *hi) << shown.Title;
  if (const char* out = std::getenv("QORV_SCREENSHOT_DIR")) {
    EXPECT_TRUE(w.grab().save(QString::fromStdString(std::string(out) + "/built_in_models.png")));
  }
}

// An undo that brings back a model reaching beyond the axes of the model it
// replaces: the station chart spans it again.
TEST_F(DerivedViewsTest, AnUndoneModelGetsTheAxisItNeeds) {
  TMainForm& w = Open();
  const int c = Project.CurrentStation;
  ASSERT_GE(c, 0);
  TModelChart* chart = nullptr;
  for (TModelChart* m : Project.ModelCharts)
    if (m && m->Station == c) chart = m;
  ASSERT_NE(chart, nullptr);
  StationData& s = Project.Profile.Stations[c];
  const size_t deep = s.Params[0].size() - 1;
  const double own = s.Params[0][deep];
  auto edit = [&](double value) {
    s.Params[0][deep] = value;
    CurrentViews().RecalcStation(Project, c, true, true, true, true);
    UndoPush(Project);
  };
  edit(own / 5000);  // a conductor far below everything else
  ASSERT_LE(chart->LeftAxis().Minimum, own / 5000);
  edit(own);
  ASSERT_GT(chart->LeftAxis().Minimum, own / 5000);
  ASSERT_TRUE(w.Commands()->Undo->isEnabled());
  w.Commands()->Undo->trigger();
  QApplication::processEvents();
  ASSERT_EQ(s.Params[0][deep], own / 5000);
  EXPECT_LE(chart->LeftAxis().Minimum, own / 5000);
}

// One station inverted on a line of uniform start models: the section's
// colours span the inverted model (all but its outermost layers), not the
// start models around it, and the chart of it spans its layers.
TEST_F(DerivedViewsTest, OneInvertedStationGetsTheSectionColoursItNeeds) {
  TMainForm& w = Open();
  TModelSection* section = Project.ModelSection;
  ASSERT_NE(section, nullptr);
  w.Action("abcToolbarButton4")->trigger();
  QApplication::processEvents();
  arofdoubleM own = Project.Profile.Stations[Project.CurrentStation].Params[0];
  std::sort(own.begin(), own.end());
  ASSERT_GE(own.size(), 3u);
  ASSERT_LT(own.front(), own.back());
  EXPECT_LE(section->ColorMin, own[1] * (1 + 1e-9));
  EXPECT_GE(section->ColorMax, own[own.size() - 2] * (1 - 1e-9));
  ASSERT_GE(section->Levels.size(), 2u);
  EXPECT_LT(section->Levels.front(), own[own.size() / 2]);
  if (const char* out = std::getenv("QORV_SCREENSHOT_DIR")) {
    EXPECT_TRUE(w.grab().save(QString::fromStdString(std::string(out) + "/one_station_inverted.png")));
  }
}

// A second project opened after the first: its section spans its own depths
// and levels, as when it is opened first.
TEST_F(DerivedViewsTest, ASecondProjectsSectionIsItsOwn) {
  // The example with every layer three times as thick: a deeper section.
  po deeper;
  std::string message;
  ASSERT_TRUE(ReadTdfFiles(dir_.File("line1.tdf"), deeper, &message)) << message;
  for (StationData& s : deeper.Profile.AllStations.vec()) {
    for (double& t : s.Thickness) t *= 3;
    for (double& v : s.Params[0]) v *= 7;
  }
  ASSERT_TRUE(WriteTdfFile(dir_.File("deep.tdf"), deeper, true, &message)) << message;

  auto sectionOf = [&](const std::vector<std::string>& files) {
    ResetAll();
    prompt_.YesNo = false;  // replace the project, add nothing to it
    TMainForm& w = OpenShown(files.front(), prompt_);
    for (size_t k = 1; k < files.size(); ++k) {
      // The user steps through the lines of the project open: each keeps
      // its section depth.
      QComboBox* lines = w.LineSelector();
      for (int line = lines ? lines->count() - 1 : -1; line >= 0; --line) {
        lines->setCurrentIndex(line);
        QApplication::processEvents();
      }
      // Looking through the lines is no change to save.
      EXPECT_FALSE(w.ProjectChanged());
      prompt_.Answers = {false};
      EXPECT_TRUE(w.OpenChosenFiles({QString::fromStdString(dir_.File(files[k]))}, 1)) << files[k];
      QApplication::processEvents();
    }
    const TModelSection* m = Project.ModelSection;
    EXPECT_NE(m, nullptr);
    const std::array<double, 4> seen = m ? std::array<double, 4>{m->MaxDepth, m->SectionTop, m->ColorMin, m->ColorMax}
                                         : std::array<double, 4>{};
    window_.reset();
    return seen;
  };
  const auto alone = sectionOf({"deep.tdf"});
  const auto second = sectionOf({"line1.tdf", "deep.tdf"});
  EXPECT_NEAR(second[0], alone[0], 1e-6 * std::fabs(alone[0])) << "depth of the section";
  EXPECT_NEAR(second[1], alone[1], 1e-6);
  EXPECT_NEAR(second[2], alone[2], 1e-6 * std::fabs(alone[2])) << "lowest colour";
  EXPECT_NEAR(second[3], alone[3], 1e-6 * std::fabs(alone[3])) << "highest colour";
}

// "To original data" after the apparent-resistivity filter: the observed
// and calculated resistivities stay on one formula, and a model that did not
// change keeps its misfit, in the project and in the status bar.
TEST_F(DerivedViewsTest, ToOriginalDataKeepsTheMisfitOfAnUnchangedModel) {
  TMainForm& w = Open();
  prompt_.Answers = {true};  // "Would you like to build apparent resistivity digital filter": Yes
  w.CalculateAppResFilter();
  QApplication::processEvents();
  auto& st = Project.Profile.Stations;
  std::vector<double> misfits, rhoMisfits;
  for (StationData& s : st) {
    ASSERT_GE(s.AppResFilter, 1000) << s.Title;
    s.ResponseValid = false;
    StationForwardResponse(s, false, true, false, Project);
    misfits.push_back(s.Misfit);
    rhoMisfits.push_back(ComponentMisfit(s, 0));
  }
  w.Action("tooriginaldata1")->trigger();
  QApplication::processEvents();
  for (size_t i = 0; i < st.size(); ++i) {
    EXPECT_NEAR(st[i].Misfit, misfits[i], 1e-9 * std::max(1.0, misfits[i])) << st[i].Title;
    EXPECT_NEAR(ComponentMisfit(st[i], 0), rhoMisfits[i], 1e-6 * std::max(1.0, rhoMisfits[i])) << st[i].Title;
    // The observed resistivities are those of the filter on the data as read.
    StationData fresh = st[i];
    RecalcAppRes(true, fresh, Project);
    EXPECT_EQ(fresh.Data[0], st[i].Data[0]) << st[i].Title;
  }
  const int c = Project.CurrentStation;
  EXPECT_EQ(w.StatusPanel(3)->text().toStdString(), MisfitStatusText(misfits[static_cast<size_t>(c)]));
}

// Status texts of work that has ended give way: the run's announcement after
// the run, a computation's progress when another project opens.
TEST_F(DerivedViewsTest, StatusTextsDoNotOutliveTheirWork) {
  TMainForm& w = Open();
  const auto panel = [&](int i) { return w.StatusPanel(i)->text().toStdString(); };
  w.Commands()->RunCurrent->trigger();
  ASSERT_NE(panel(5).find("left click starts it"), std::string::npos) << panel(5);
  w.Action("abcToolbarButton4")->trigger();
  QApplication::processEvents();
  // The station's line, or what the run found (a limit reached).
  EXPECT_EQ(panel(5).find("left click starts it"), std::string::npos) << panel(5);
  EXPECT_TRUE(panel(5).rfind("Station: " + Project.Profile.Stations[Project.CurrentStation].Title, 0) == 0 ||
              panel(5).find("limit") != std::string::npos)
      << panel(5);

  CurrentProgress().Progress(0, "Equivalence models: value 19 of 19");
  ASSERT_EQ(panel(0), "Equivalence models: value 19 of 19");
  dir_.Write("other.tdf", dir_.Read("line1.tdf"));
  prompt_.YesNo = false;  // replace the project
  prompt_.Answers = {false};  // the project inverted above: not saved
  ASSERT_TRUE(w.OpenChosenFiles({QString::fromStdString(dir_.File("other.tdf"))}, 1));
  QApplication::processEvents();
  EXPECT_EQ(panel(0), "");
  // A panel written since by someone else keeps what was written there.
  CurrentProgress().Progress(1, "Equivalence models: value 1 of 4");
  w.StatusPanel(1)->setText("12.5, 3.1");
  CurrentProgress().Finished();
  EXPECT_EQ(panel(1), "12.5, 3.1");
}

}  // namespace
