// The instruments' files open as a user opens them: the Open dialog with a
// filter chosen, the file picked, the dispatcher and the format's reader, and
// the station windows built on what was read.
#include <QApplication>
#include <QFileDialog>
#include <QTimer>
#include <cstdlib>
#include <filesystem>

#include "app/file_formats.h"
#include "app_fixture.h"
#include "core/prompt.h"
#include "import/reader_fixtures.h"

namespace {

class AnsweringPrompt : public Prompt {
 public:
  std::vector<std::string> Messages;
  void ShowMessage(const std::string& text) override { Messages.push_back(text); }
  bool AskYesNo(const std::string&, bool) override { return false; }
  std::optional<std::string> InputText(const std::string&, const std::string&, const std::string&) override {
    return "1";
  }
};

class InstrumentOpenTest : public AppTest {
 protected:
  void TearDown() override {
    AppTest::TearDown();
    InstallPrompt(nullptr);
  }
  TMainForm& Start() {
    TMainForm& w = StartWindow();
    InstallPrompt(&prompt_);
    w.resize(1400, 900);
    w.show();
    return w;
  }
  // Runs the Open command and answers its dialog with a filter and a file.
  static void OpenThroughDialog(TMainForm& w, int filterIndex, const std::string& file) {
    const std::vector<std::string> filters = OpenDialogFilterTexts();
    bool answered = false;
    QTimer::singleShot(0, [&] {
      auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
      if (!dialog) return;
      dialog->selectNameFilter(QString::fromStdString(filters[static_cast<size_t>(filterIndex - 1)]));
      dialog->selectFile(QString::fromStdString(file));
      answered = true;
      QMetaObject::invokeMethod(dialog, "accept", Qt::DirectConnection);
    });
    w.OpenCommand();
    EXPECT_TRUE(answered);
  }
  AnsweringPrompt prompt_;
};

TEST_F(InstrumentOpenTest, EachFormatOpensThroughItsDialogFilter) {
  dir_.Write("st1.prn", kOrgDecay);
  const struct {
    int filter;
    const char* file;
    std::string text;
    size_t stations;
  } cases[] = {
      {4, "two.tem", kTemFastTwo, 2},      {5, "a.tqq", kEra, 2},          {6, "first.pdb", kPodborA, 1},
      {7, "s1.tem", kInterpex, 1},         {8, "e1.tem", kEmma, 1},        {1, "keys.avg", kAvgKeywords, 2},
      {10, "eq.txt", kEquator, 3},         {18, "sky.txt", kSkyTem, 2},        {9, "g1.tem", kGeonicsTem, 2},
      {14, "table.txt", Crlf({kOrgHeader, OrgRow("st1.dat", 100).c_str()}), 1},
      {11, "p.nempr", kNemfis, 4},
  };
  // One window opens them in turn, each file replacing the one before.
  TMainForm& w = Start();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    dir_.Write(c.file, c.text);
    OpenThroughDialog(w, c.filter, dir_.File(c.file));
    QApplication::processEvents();
    EXPECT_EQ(Project.Profile.AllStations.size(), c.stations);
    EXPECT_NE(Project.ModelCharts[0], nullptr);
    for (const std::string& m : prompt_.Messages) ADD_FAILURE() << m;
    EXPECT_EQ(w.SettingsState().OpenDialogFilterIndex, c.filter);
    prompt_.Messages.clear();
  }
  UtmZone = 0;  // the Geonics file set it
}

TEST_F(InstrumentOpenTest, ADamagedFileIsReportedAndTheOpenProjectStays) {
  dir_.Write("two.tem", kTemFastTwo);
  dir_.Write("bad.tem", kTemFastTwo.substr(0, kTemFastTwo.rfind("Channel")));
  TMainForm& w = Start();
  OpenThroughDialog(w, 4, dir_.File("two.tem"));
  ASSERT_EQ(Project.Profile.AllStations.size(), 2u);
  const std::string title = Project.Profile.AllStations[1].Title;
  OpenThroughDialog(w, 4, dir_.File("bad.tem"));
  ASSERT_EQ(prompt_.Messages.size(), 1u);
  EXPECT_NE(prompt_.Messages[0].find("Error in data file"), std::string::npos);
  EXPECT_NE(prompt_.Messages[0].find("bad.tem"), std::string::npos) << prompt_.Messages[0];
  EXPECT_EQ(Project.Profile.AllStations.size(), 2u);
  EXPECT_EQ(Project.Profile.AllStations[1].Title, title);
}

// The station view on a real survey of thirty soundings on two lines; with
// QORV_SCREENSHOT_DIR set the window is saved there as a picture.
TEST_F(InstrumentOpenTest, RealTemFastSurveyShowsItsStations) {
  const std::string file = std::string(QORV_REALDATA_DIR) + "/temfast48/20221109-hb_txt.tem";
  if (!std::filesystem::exists(file)) GTEST_SKIP() << "real instrument files not found at " << QORV_REALDATA_DIR;
  TMainForm& w = Start();
  OpenThroughDialog(w, 4, file);
  QApplication::processEvents();
  ASSERT_EQ(Project.Profile.AllStations.size(), 30u);
  ASSERT_NE(Project.ModelCharts[0], nullptr);
  EXPECT_TRUE(prompt_.Messages.empty());
  if (const char* out = std::getenv("QORV_SCREENSHOT_DIR")) {
    QApplication::processEvents();
    EXPECT_TRUE(w.grab().save(QString::fromStdString(std::string(out) + "/station_view_temfast48_survey.png")));
  }
}

}  // namespace
