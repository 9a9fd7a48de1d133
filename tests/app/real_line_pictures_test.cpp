// Pictures of real lines as a user meets them: the model section of an
// inverted TEM-FAST line coloured over the range of its own models with its
// stations' whole names, and the station chart of frequency-domain data
// labelled with frequency and phase.
#include <QApplication>
#include <QRegularExpression>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <optional>

#include "app/gem_settings_dialog.h"
#include "app_fixture.h"
#include "charts/model_chart.h"
#include "charts/model_commands.h"
#include "charts/view_state.h"
#include "core/globals.h"
#include "core/number_text.h"
#include "sections/ui/model_section.h"

namespace {

class RealLinePicturesPrompt : public Prompt {
 public:
  void ShowMessage(const std::string&) override {}
  bool AskYesNo(const std::string&, bool) override { return true; }
  std::optional<std::string> InputText(const std::string&, const std::string&, const std::string& d) override {
    return d;
  }
};

std::string RealFile(const char* name) { return std::string(QORV_REALDATA_DIR) + "/" + name; }

// The caption as a reader sees it: tags dropped.
std::string Shown(QString s) {
  s.remove(QRegularExpression("<[^>]*>"));
  return s.toStdString();
}

class RealLinePicturesTest : public AppTest {
 protected:
  void TearDown() override {
    TGemSettingsDialog::ModalRun = nullptr;
    AppTest::TearDown();
    InstallPrompt(nullptr);
  }
  TMainForm& Open(const std::string& file, int filterIndex) {
    TMainForm& w = StartWindow();
    InstallPrompt(&prompt_);
    w.resize(1600, 1000);
    w.show();
    EXPECT_TRUE(w.OpenChosenFiles({QString::fromStdString(file)}, filterIndex));
    QApplication::processEvents();
    return w;
  }
  RealLinePicturesPrompt prompt_;
};

}  // namespace

// The hb line's models span some four decades, its data hardly more than
// one: after "Run inversion" to the end the section's colour limits are the
// 2 % and 98 % quantiles of its models, and its levels run across them.
TEST_F(RealLinePicturesTest, TheInvertedHbLineIsColouredOverItsOwnModels) {
  const std::string file = RealFile("temfast48/20221109-hb_txt.tem");
  if (!std::filesystem::exists(file)) GTEST_SKIP() << "real instrument files not found at " << QORV_REALDATA_DIR;
  MaxIterations = 8;
  TMainForm& w = Open(file, 4);
  TModelSection* section = Project.ModelSection;
  ASSERT_NE(section, nullptr);
  ASSERT_GE(Project.Profile.Stations.size(), 10u);
  ModelCommands* commands = w.Commands();
  ASSERT_NE(commands, nullptr);
  // As a user who has fixed no colour limits and not taken the
  // pseudo-section's scale.
  section->UseUserLimits = false;
  section->JoinedLevelScale = false;
  Project.CurrentStation = 0;
  commands->RunToEnd->trigger();
  commands->Run();
  QApplication::processEvents();

  std::vector<double> values;
  for (const StationData& s : Project.Profile.Stations)
    for (double v : s.Params[0]) values.push_back(v);
  std::sort(values.begin(), values.end());
  const size_t k = static_cast<size_t>(std::nearbyint(0.02 * values.size()));
  EXPECT_DOUBLE_EQ(section->ColorMin, values[k]);
  EXPECT_DOUBLE_EQ(section->ColorMax, values[values.size() - 1 - k]);
  ASSERT_FALSE(section->Levels.empty());
  EXPECT_GT(section->Levels.front(), section->ColorMin);
  EXPECT_LT(section->Levels.back(), section->ColorMax);
  // Far more than the apparent resistivities' decade and a half.
  EXPECT_GT(section->ColorMax / section->ColorMin, 100.0);

  // Whole names; those drawn do not cover each other.
  section->ToImage(section->size());
  std::vector<QRect> drawn;
  for (int i = 0; i < section->StationMarks->Count(); ++i) {
    EXPECT_EQ(section->StationMarks->Label(i).toStdString(), Project.Profile.Stations[i].Title);
    const QRect r = section->MarkRect(section->StationMarks, i);
    if (r.isNull()) continue;
    for (const QRect& o : drawn) EXPECT_FALSE(o.intersects(r)) << Project.Profile.Stations[i].Title;
    drawn.push_back(r);
  }
  EXPECT_GE(drawn.size(), 5u);
  if (std::getenv("QORV_SCREENSHOTS"))
    section->ToImage(QSize(1400, 560)).save(QString::fromStdString(kDocs + "hb-line-model-section.png"));
}

// A frequency-domain profile: the station chart's channel axis is the
// period 1 / f in seconds (the channels are kept so) and its second value
// axis the phase in degrees.
TEST_F(RealLinePicturesTest, AFrequencyDomainStationChartNamesFrequencyAndPhase) {
  const std::string file = RealFile("ix1d_frequency/groundbasedMaxMin_example.xyz");
  if (!std::filesystem::exists(file)) GTEST_SKIP() << "real instrument files not found at " << QORV_REALDATA_DIR;
  TGemSettingsDialog::ModalRun = [](TGemSettingsDialog&) { return true; };
  Open(file, 19);
  ASSERT_FALSE(TimeDomain);
  TModelChart* chart = Project.ModelCharts[0];
  ASSERT_NE(chart, nullptr);
  // The channels are kept as periods: the axis says so, not "t, s".
  EXPECT_EQ(Shown(chart->TopAxis().TitleCaption), "1/f, s");
  ASSERT_FALSE(Project.Profile.Times.empty());
  EXPECT_NEAR(*std::min_element(Project.Profile.Times.begin(), Project.Profile.Times.end()) * 56320.0, 1.0, 1e-9);
  if (ModelChartDataKinds[1] == 1) {
    EXPECT_EQ(Shown(chart->RightAxis().TitleCaption), "\u03c6, \u00b0");
  }
  if (std::getenv("QORV_SCREENSHOTS"))
    chart->ToImage(QSize(1000, 480)).save(QString::fromStdString(kDocs + "frequency-domain-station-chart.png"));
}
