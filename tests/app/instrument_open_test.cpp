// The instruments' files open as a user opens them: the Open dialog with a
// filter chosen, the file picked, the dispatcher and the format's reader, and
// the station windows built on what was read.
#include <QApplication>
#include <QDir>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "app/app_state.h"
#include "app/curve_selector_dialog.h"
#include "app/file_formats.h"
#include "app/gem_settings_dialog.h"
#include "app/import_option_dialogs.h"
#include "app_fixture.h"
#include "chartkit/chart.h"
#include "core/prompt.h"
#include "import/reader_fixtures.h"
#include "sections/ui/model_section.h"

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
  void SetUp() override {
    AppTest::SetUp();
    // A window left open by mistake fails the test instead of hanging it.
    guard_.setSingleShot(true);
    QObject::connect(&guard_, &QTimer::timeout, [] {
      ADD_FAILURE() << "a modal window was still open";
      for (int k = 0; k < 10; ++k)
        if (QWidget* w = QApplication::activeModalWidget()) w->close();
    });
    guard_.start(60000);
  }
  void TearDown() override {
    guard_.stop();
    TGemSettingsDialog::ModalRun = nullptr;
    TAmiraSettingsDialog::ModalRun = nullptr;
    QtUsfProcessingAsker::ModalRun = nullptr;
    Tgxfrm::ModalRun = nullptr;
    TGeonicsSurveyDialog::ModalRun = nullptr;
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
  QTimer guard_;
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
      {10, "eq.txt", kEquator, 3},         {18, "sky.xyz", kSkyTem, 2},        {9, "g1.tem", kGeonicsTem, 2},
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

// An instrument's file opened under a type that is not its own is named as
// what it looks like, with the type to choose in the dialog's list; no
// reader asks its questions about a file it cannot read.
TEST_F(InstrumentOpenTest, AFileOfAnotherTypePointsToItsTypeInTheList) {
  class CountingPrompt : public AnsweringPrompt {
   public:
    int inputs = 0;
    std::optional<std::string> InputText(const std::string& c, const std::string& l, const std::string& d) override {
      ++inputs;
      return AnsweringPrompt::InputText(c, l, d);
    }
  } prompt;
  const struct {
    int filter;
    const char* file;
    std::string text;
    const char* type;
  } cases[] = {
      {1, "a.tem", kAmiraTem, "Amira based TEM files"},
      {1, "sky.xyz", kSkyTem, "SkyTEM base files"},
      {10, "sky.txt", kSkyTem, "SkyTEM base files"},
      {4, "eq.tem", kEquator, "Equator database files"},
  };
  TMainForm& w = StartWindow();
  InstallPrompt(&prompt);
  w.resize(1400, 900);
  w.show();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    dir_.Write(c.file, c.text);
    prompt.Messages.clear();
    prompt.inputs = 0;
    OpenThroughDialog(w, c.filter, dir_.File(c.file));
    EXPECT_TRUE(Project.Profile.AllStations.empty());
    EXPECT_EQ(prompt.inputs, 0);
    ASSERT_EQ(prompt.Messages.size(), 1u);
    const std::string& m = prompt.Messages[0];
    EXPECT_NE(m.find(c.file), std::string::npos) << m;
    EXPECT_NE(m.find(std::string("choose \"") + c.type + "\" in the file type list"), std::string::npos) << m;
  }
  InstallPrompt(&prompt_);
}

// A reader's own question cancelled stops the open without an error.
TEST_F(InstrumentOpenTest, ACancelledQuestionOfAReaderIsNoError) {
  class CancellingPrompt : public AnsweringPrompt {
   public:
    int inputs = 0;
    std::optional<std::string> InputText(const std::string&, const std::string&, const std::string&) override {
      ++inputs;
      return std::nullopt;
    }
  } prompt;
  dir_.Write("two.tem", kTemFastTwo);
  dir_.Write("eq.txt", kEquator);
  TMainForm& w = StartWindow();
  InstallPrompt(&prompt);
  w.resize(1400, 900);
  w.show();
  OpenThroughDialog(w, 4, dir_.File("two.tem"));
  ASSERT_EQ(Project.Profile.AllStations.size(), 2u);
  OpenThroughDialog(w, 10, dir_.File("eq.txt"));
  EXPECT_EQ(prompt.inputs, 1);
  for (const std::string& m : prompt.Messages) ADD_FAILURE() << m;
  EXPECT_EQ(Project.Profile.AllStations.size(), 2u);
  InstallPrompt(&prompt_);
}

TEST_F(InstrumentOpenTest, ADamagedFileIsReportedAndTheOpenProjectStays) {
  dir_.Write("two.tem", kTemFastTwo);
  // Cut off in its first sounding: nothing in it can be read.
  dir_.Write("bad.tem", kTemFastTwo.substr(0, kTemFastTwo.find("Channel")));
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

  // Cut off in its last sounding: the soundings before it open, and the user
  // is told which one was left out.
  dir_.Write("cut.tem", kTemFastTwo.substr(0, kTemFastTwo.rfind("Channel")));
  prompt_.Messages.clear();
  OpenThroughDialog(w, 4, dir_.File("cut.tem"));
  ASSERT_EQ(Project.Profile.AllStations.size(), 1u);
  EXPECT_EQ(Project.Profile.AllStations[0].Title, "A1");
  ASSERT_EQ(prompt_.Messages.size(), 1u);
  EXPECT_NE(prompt_.Messages[0].find("cut.tem: sounding 2 \"A2\""), std::string::npos) << prompt_.Messages[0];
}

// An instrument's folder may be shared or read-only: opening a file of it
// leaves nothing of the program's there (no lock, no autosave copy), and the
// save dialog proposes another place.
TEST_F(InstrumentOpenTest, OpeningAnInstrumentFileWritesNothingIntoItsFolder) {
  const std::filesystem::path folder = dir_.File("instrument");
  std::filesystem::create_directories(folder);
  dir_.Write("instrument/two.tem", kTemFastTwo);
  auto listing = [&] {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  };
  const std::vector<std::string> before = listing();
  using P = std::filesystem::perms;
  std::filesystem::permissions(folder, P::owner_write | P::group_write | P::others_write,
                               std::filesystem::perm_options::remove);
  struct Writable {
    std::filesystem::path f;
    ~Writable() { std::filesystem::permissions(f, std::filesystem::perms::owner_write, std::filesystem::perm_options::add); }
  } writable{folder};
  AutosaveEnabled = true;
  TMainForm& w = Start();
  OpenThroughDialog(w, 4, (folder / "two.tem").string());
  ASSERT_EQ(Project.Profile.AllStations.size(), 2u);
  QApplication::processEvents();
  EXPECT_TRUE(w.AutosaveNow());
  EXPECT_EQ(listing(), before);
  EXPECT_NE(std::filesystem::path(w.ProposedSaveName()).parent_path(), folder);
  EXPECT_EQ(std::filesystem::path(w.ProposedSaveName()).filename(), "two");
  EXPECT_EQ(std::filesystem::path(w.AutosaveFileName()).parent_path(), std::filesystem::path(AutosaveFallbackFolder()));
}

// With a home that has no Documents folder, Save proposes the home folder
// itself: the dialog shows that folder with the data's name alone, the
// files land there (no folder tree is made anywhere), and the status bar
// names them.
TEST_F(InstrumentOpenTest, SaveProposesAnExistingFolderAndSaysWhereTheFilesWent) {
  const std::string home = dir_.File("home");
  std::filesystem::create_directories(home);
  const QByteArray savedHome = qgetenv("HOME");
  qputenv("HOME", QByteArray::fromStdString(home));
  struct HomeBack {
    QByteArray h;
    ~HomeBack() { qputenv("HOME", h); }
  } homeBack{savedHome};
  ASSERT_FALSE(std::filesystem::exists(home + "/Documents"));
  std::filesystem::create_directories(dir_.File("field"));
  dir_.Write("field/two.tem", kTemFastTwo);
  TMainForm& w = Start();
  OpenThroughDialog(w, 4, dir_.File("field/two.tem"));
  ASSERT_EQ(Project.Profile.AllStations.size(), 2u);
  QString shownFolder, shownName;
  QTimer::singleShot(0, [&] {
    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    if (!dialog) return;
    shownFolder = dialog->directory().absolutePath();
    auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
    if (!name) return dialog->reject();
    shownName = name->text();
    if (const char* out = std::getenv("QORV_SCREENSHOT_DIR")) dialog->grab().save(QString(out) + "/save_dialog.png");
    QTest::keyClick(name, Qt::Key_Return);
  });
  w.Action("Savefile1")->trigger();
  EXPECT_EQ(shownFolder.toStdString(), home);
  EXPECT_EQ(shownName.toStdString(), "two");
  EXPECT_TRUE(std::filesystem::exists(home + "/two.tdp"));
  EXPECT_TRUE(std::filesystem::exists(home + "/two.tdf"));
  std::vector<std::string> field;
  for (const auto& e : std::filesystem::recursive_directory_iterator(dir_.File("field")))
    field.push_back(e.path().filename().string());
  EXPECT_EQ(field, std::vector<std::string>{"two.tem"});
  const std::string status = w.StatusPanel(5)->text().toStdString();
  EXPECT_NE(status.find(home + "/two.tdp"), std::string::npos) << status;
  EXPECT_NE(status.find(home + "/two.tdf"), std::string::npos) << status;
  for (const std::string& m : prompt_.Messages) ADD_FAILURE() << m;
}

// The readers that ask while they read: their windows are shown and
// answered through their hooks, the Open dialog's filter picks the reader.
TEST_F(InstrumentOpenTest, ReadersWithOptionWindowsOpenThroughTheDialog) {
  int gemShown = 0, amiraShown = 0, usfAsked = 0;
  TGemSettingsDialog::ModalRun = [&](TGemSettingsDialog& d) {
    ++gemShown;
    auto* lines = d.findChild<QComboBox*>("ComboBox1");
    EXPECT_EQ(lines->count(), 3);
    lines->setCurrentText("All");
    return true;
  };
  TAmiraSettingsDialog::ModalRun = [&](TAmiraSettingsDialog& d) {
    ++amiraShown;
    EXPECT_EQ(d.windowTitle(), "Amira settings");
    // The file's units were set before the window showed.
    EXPECT_EQ(d.findChild<QComboBox*>("ComboBox1")->currentText(), "nano");
    EXPECT_FALSE(d.findChild<QCheckBox*>("CheckBox1")->isChecked());
    d.findChild<QComboBox*>("ComboBox4")->setCurrentText("average");
    return true;
  };
  QtUsfProcessingAsker::ModalRun = [&](QMessageBox& box) -> QAbstractButton* {
    ++usfAsked;
    EXPECT_EQ(box.text(), "What kind of processing you wish to apply?");
    for (QAbstractButton* b : box.buttons())
      if (b->text() == "Deep process") return b;
    return nullptr;
  };
  // A file of the instrument's exporter: three readings of each gate.
  std::ostringstream exported;
  exported << "//Data from TEMcompany instrument\n//SOUNDINGS: 1\n/ARRAY: FIXED LOOP\n/LOOP_SIZE: 10 10\n"
              "/FREQUENCY: 25\nTIME VOLTAGE\n";
  for (int r = 0; r < 3; ++r)
    for (double t : {1e-4, 2e-4, 4e-4}) exported << t << ' ' << (1 + 0.1 * r) * 1e-6 / t << " 1\n";
  const struct {
    int filter;
    const char* file;
    std::string text;
    size_t stations;
  } cases[] = {
      {1, "two.usf", kUsfTwo, 2},
      {1, "exported.usf", exported.str(), 1},
      {12, "g.csv", kGem2Csv, 3},
      {13, "a.tem", kAmiraTem, 2},
      {13, "a.fem", kAmiraFem, 2},
  };
  TMainForm& w = Start();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    dir_.Write(c.file, c.text);
    OpenThroughDialog(w, c.filter, dir_.File(c.file));
    QApplication::processEvents();
    EXPECT_EQ(Project.Profile.AllStations.size(), c.stations);
    // The fixed-loop AMIRA file carries no loop vertices, and the user is
    // told so, once; every other file opens without a word.
    if (std::string(c.file) == "a.tem") {
      ASSERT_EQ(prompt_.Messages.size(), 1u);
      EXPECT_NE(prompt_.Messages[0].find("gives no transmitter loop"), std::string::npos) << prompt_.Messages[0];
      prompt_.Messages.clear();
    }
    for (const std::string& m : prompt_.Messages) ADD_FAILURE() << m;
    prompt_.Messages.clear();
    // The repeated vertical reading averaged into its receiver: two remain.
    if (std::string(c.file) == "a.tem" && !Project.Profile.AllStations.empty()) {
      EXPECT_EQ(Project.Profile.AllStations[0].Setup.Receivers.size(), 2u);
    }
  }
  EXPECT_EQ(gemShown, 1);
  EXPECT_EQ(amiraShown, 1);
  EXPECT_EQ(usfAsked, 1);
}

// A gx7 file: the survey window first, then the curve selector for the
// repeated vertical record, answered by hiding one curve.
TEST_F(InstrumentOpenTest, Gx7OpensThroughTheSurveyWindowAndTheCurveSelector) {
  int surveyShown = 0, selectorShown = 0;
  TGeonicsSurveyDialog::ModalRun = [&](TGeonicsSurveyDialog& d) {
    ++surveyShown;
    EXPECT_EQ(d.windowTitle(), "Geonics survey");
    d.findChild<QCheckBox*>("CheckBox6")->setChecked(false);  // components apart
  };
  std::vector<double> result;
  Tgxfrm::ModalRun = [&](Tgxfrm& d) {
    ++selectorShown;
    Chart& chart = d.ChartView();
    if (selectorShown > 1) return true;  // the binary decay's single record
    EXPECT_EQ(chart.SeriesCount(), 3);  // two curves and the result
    EXPECT_EQ(chart.Series(2)->Title, "result");
    chart.ToggleSeries(*chart.Series(1));
    // The result now follows the first curve alone.
    for (int k = 0; k < chart.Series(2)->Count(); ++k)
      EXPECT_NEAR(chart.Series(2)->YValue(k), chart.Series(0)->YValue(k), 1e-9 * std::fabs(chart.Series(0)->YValue(k)));
    if (const char* out = std::getenv("QORV_SCREENSHOT_DIR")) {
      d.show();
      QApplication::processEvents();
      EXPECT_TRUE(d.grab().save(QString::fromStdString(std::string(out) + "/curve_selector_gx7.png")));
    }
    for (int k = 0; k < chart.Series(0)->Count(); ++k) result.push_back(chart.Series(0)->YValue(k));
    return true;
  };
  TMainForm& w = Start();
  dir_.Write("a.gx7", kGx7);
  OpenThroughDialog(w, 9, dir_.File("a.gx7"));
  QApplication::processEvents();
  EXPECT_EQ(surveyShown, 1);
  EXPECT_EQ(selectorShown, 1);
  ASSERT_EQ(Project.Profile.AllStations.size(), 2u);
  const StationData& a = Project.Profile.AllStations[0];
  ASSERT_EQ(a.Setup.Receivers.size(), 2u);
  EXPECT_TRUE(prompt_.Messages.empty());
  ASSERT_FALSE(result.empty());
  // The first gate of the merged vertical record is the first curve's.
  double first = MissingValue;
  for (size_t j = 0; j < a.Data[1][0].size() && first == MissingValue; ++j) first = a.Data[1][0][j];
  EXPECT_NEAR(first, result[0], 1e-9 * result[0]);

  // Binary decays: the stations' table (taken as shown), then the selector
  // for the one record of the site.
  BemFile bem;
  bem.samples = BemDecay(0.5);
  dir_.Write("site.bem", bem.Bytes());
  OpenThroughDialog(w, 15, dir_.File("site.bem"));
  QApplication::processEvents();
  EXPECT_EQ(selectorShown, 2);
  ASSERT_EQ(Project.Profile.AllStations.size(), 1u);
  EXPECT_EQ(Project.Profile.AllStations[0].Title, "site");
  EXPECT_TRUE(prompt_.Messages.empty());
}

TEST_F(InstrumentOpenTest, CurveSelectorEditsAndAnswers) {
  CurveSelection s;
  for (int c = 0; c < 3; ++c) {
    SelectorCurve curve;
    curve.Title = "c" + std::to_string(c);
    curve.X = {1e-4, 2e-4, 4e-4, 8e-4};
    curve.Y = {10.0 + c, 4.0 + c, 1.0 + c, 0.5 + c};
    curve.Used = {1, 1, 1, 1};
    s.Curves.push_back(curve);
  }
  s.Edit4 = "TEM1";
  RebuildResultCurve(s);
  Tgxfrm d;
  d.Load(s);
  d.findChild<QCheckBox*>("CheckBox2")->setChecked(true);  // skip
  d.findChild<QLineEdit*>("Edit1")->setText("123");
  d.SmoothSelectedCurves();
  CurveSelection back;
  d.Store(back);
  EXPECT_TRUE(back.Skip);
  EXPECT_EQ(back.Edit1, "123");
  EXPECT_EQ(back.Edit4, "TEM1");
  EXPECT_EQ(back.ResultX.size(), 4u);
  // "Average all" closes with Cancel, "Next data point" with OK.
  Tgxfrm::ModalRun = [](Tgxfrm& dialog) {
    dialog.findChild<QAction*>("AverageAll")->trigger();
    return dialog.result() == QDialog::Accepted;
  };
  QtCurveSelectorAsker asker(nullptr);
  EXPECT_FALSE(asker.Ask(s));
  Tgxfrm::ModalRun = [](Tgxfrm& dialog) {
    dialog.findChild<QAction*>("NextDataPoint")->trigger();
    return dialog.result() == QDialog::Accepted;
  };
  EXPECT_TRUE(asker.Ask(s));
}

TEST_F(InstrumentOpenTest, AmiraWindowKeepsItsValues) {
  TAmiraSettingsDialog d;
  Tamfrm in;
  in.CheckBox1 = true;
  in.CheckBox3 = false;
  in.ComboBox1 = 5;
  in.ComboBox2 = 0;
  in.ComboBox3 = 1;
  in.ComboBox4 = 2;
  d.Load(in);
  Tamfrm out;
  d.Store(out);
  EXPECT_EQ(out.CheckBox1, true);
  EXPECT_EQ(out.CheckBox3, false);
  EXPECT_EQ(out.ComboBox1, 5);
  EXPECT_EQ(out.ComboBox2, 0);
  EXPECT_EQ(out.ComboBox3, 1);
  EXPECT_EQ(out.ComboBox4, 2);
  EXPECT_EQ(d.findChild<QComboBox*>("ComboBox4")->currentText(), "average");
  if (const char* dirOut = std::getenv("QORV_SCREENSHOT_DIR")) {
    d.show();
    QApplication::processEvents();
    EXPECT_TRUE(d.grab().save(QString::fromStdString(std::string(dirOut) + "/amira_settings_window.png")));
  }
}

TEST_F(InstrumentOpenTest, AmiraWindowHasOkAndCancel) {
  struct Case {
    QDialogButtonBox::StandardButton press;
    bool continues;
    int repeats;  // the settings afterwards
  } cases[] = {{QDialogButtonBox::Ok, true, 0}, {QDialogButtonBox::Cancel, false, 2}};
  for (const Case& c : cases) {
    TAmiraSettingsDialog::ModalRun = [&](TAmiraSettingsDialog& d) {
      auto* box = d.findChild<QDialogButtonBox*>("Buttons");
      EXPECT_NE(box, nullptr);
      if (!box) return false;
      d.findChild<QComboBox*>("ComboBox4")->setCurrentIndex(0);
      box->button(c.press)->click();
      return d.result() == QDialog::Accepted;
    };
    Tamfrm s;
    s.ComboBox4 = 2;
    QtAmiraSettingsAsker asker(nullptr);
    EXPECT_EQ(asker.Ask(s), c.continues);
    EXPECT_EQ(s.ComboBox4, c.repeats);
  }
  TAmiraSettingsDialog::ModalRun = nullptr;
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
  // L01 and L01-1 share x = 0: each gets its own part of the column there,
  // side by side, so neither hides the other's model.
  TModelSection* section = Project.ModelSection;
  ASSERT_NE(section, nullptr);
  const auto& st = Project.Profile.Stations;
  int shared = 0;
  for (size_t i = 0; i + 1 < st.size(); ++i) {
    const Complex a = section->ColumnExtents[i], b = section->ColumnExtents[i + 1];
    EXPECT_LT(a.Re, a.Im) << st[i].Title;
    EXPECT_LE(a.Im, b.Re + 1e-9) << st[i].Title << " / " << st[i + 1].Title;
    if (st[i].Position == st[i + 1].Position) ++shared;
  }
  EXPECT_GE(shared, 1);
  if (const char* out = std::getenv("QORV_SCREENSHOT_DIR")) {
    QApplication::processEvents();
    EXPECT_TRUE(w.grab().save(QString::fromStdString(std::string(out) + "/station_view_temfast48_survey.png")));
  }
}

// The real SkyTEM export is an .xyz file beside its .alc: the dialog's SkyTEM
// filter lists it, and opening it through that filter reads both soundings.
TEST_F(InstrumentOpenTest, RealSkyTemFileIsListedByItsFilterAndOpens) {
  const std::string file = std::string(QORV_REALDATA_DIR) + "/skytem/2022.02.test.xyz";
  if (!std::filesystem::exists(file)) GTEST_SKIP() << "real instrument files not found at " << QORV_REALDATA_DIR;
  const QString filter = QString::fromStdString(OpenDialogFilterTexts()[17]);
  ASSERT_TRUE(filter.startsWith("SkyTEM base files")) << filter.toStdString();
  const QString mask = filter.section('(', 1).section(')', 0, 0);
  EXPECT_TRUE(QDir::match(mask, "2022.02.test.xyz")) << mask.toStdString();
  EXPECT_FALSE(QDir::match(mask, "2022.02.test.alc")) << mask.toStdString();
  TMainForm& w = Start();
  OpenThroughDialog(w, 18, file);
  QApplication::processEvents();
  EXPECT_EQ(Project.Profile.AllStations.size(), 2u);
  for (const std::string& m : prompt_.Messages) ADD_FAILURE() << m;
}

// A real USF sounding: two sweeps of one station in the station view.
TEST_F(InstrumentOpenTest, RealUsfSoundingShowsItsSweeps) {
  const std::string file = std::string(QORV_REALDATA_DIR) + "/usf/L001_S001_2025_0108_104414.usf";
  if (!std::filesystem::exists(file)) GTEST_SKIP() << "real instrument files not found at " << QORV_REALDATA_DIR;
  TMainForm& w = Start();
  OpenThroughDialog(w, 1, file);
  QApplication::processEvents();
  ASSERT_EQ(Project.Profile.AllStations.size(), 1u);
  EXPECT_EQ(Project.Profile.AllStations[0].Setup.Receivers[0].Sweeps.size(), 2u);
  EXPECT_TRUE(prompt_.Messages.empty());
  // One station: the section's axis spans some hundred metres around it,
  // not half its coordinate on either side.
  TModelSection* section = Project.ModelSection;
  ASSERT_NE(section, nullptr);
  const double x = Project.Profile.Stations[0].Position;
  EXPECT_LT(section->SectionLeft, x);
  EXPECT_GT(section->SectionRight, x);
  EXPECT_LT(section->SectionRight - section->SectionLeft, 2000.0);
  EXPECT_GT(section->SectionRight - section->SectionLeft, 10.0);
  EXPECT_LE(section->BottomAxis().Minimum, section->SectionLeft);
  EXPECT_GE(section->BottomAxis().Maximum, section->SectionRight);
  EXPECT_LT(section->BottomAxis().Maximum - section->BottomAxis().Minimum, 4000.0);
  if (const char* out = std::getenv("QORV_SCREENSHOT_DIR")) {
    QApplication::processEvents();
    EXPECT_TRUE(w.grab().save(QString::fromStdString(std::string(out) + "/station_view_usf_sounding.png")));
  }
}

}  // namespace
