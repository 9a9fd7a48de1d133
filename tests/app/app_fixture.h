#pragma once

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QTest>
#include <QWindow>
#include <cmath>
#include <deque>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/app_state.h"
#include "app/file_handlers.h"
#include "app/main_window.h"
#include "core/field_data_file.h"
#include "core/file_types.h"
#include "core/globals.h"
#include "core/project_image.h"
#include "core/project_state.h"
#include "core/prompt.h"
#include "core/services.h"
#include "core/settings.h"
#include "core/temp_folder.h"
#include "maps/ui/coordinates_dialog.h"
#include "maps/ui/survey_lines_window.h"
#include "uikit/mnemonics.h"

// A main window over a fresh settings folder, temporary folder and data
// folder, with the project and the settings globals at their defaults.
class AppTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetSettingsFolder(dir_.File("config"));
    SetUserDataFolder(dir_.File("data"));
    ResetAll();
    savedHandlers_ = FileHandlers();
    // An import shows the survey-lines editor modally: accept it as shown.
    TFormsurv::ModalRun = [](TFormsurv& w) { return w.Finish(w.BoundLines()); };
    // Duplicate positions show the stations' table: take it as shown.
    Tcrdfrm::ModalRun = [](Tcrdfrm&) {};
  }
  void TearDown() override {
    window_.reset();
    // A test that turned the Alt letters on leaves the captions of the next
    // test's windows as written.
    RemoveMnemonics();
    FileHandlers() = savedHandlers_;
    TFormsurv::ModalRun = nullptr;
    Tcrdfrm::ModalRun = nullptr;
    ResetAll();
    SetSettingsFolder("");
    SetUserDataFolder("");
  }
  static void ResetAll() {
    ResetSettingsToDefaults();
    ResetGlobalsToDefaults();
    Project = po{};
    LastFileName.clear();
    InversionInProgress = false;
    HoldSettings = true;
    MenuChecks = MainMenuChecks{};
    SelectedFiles.clear();
  }
  TMainForm& StartWindow(std::vector<std::string> args = {"qorvtem1d"}) {
    window_ = std::make_unique<TMainForm>(std::move(args));
    return *window_;
  }
  // A shown window of 1400 x 900 that has opened a file of the test folder,
  // with the prompt installed.
  TMainForm& OpenShown(const std::string& file, Prompt& prompt) {
    TMainForm& w = StartWindow();
    InstallPrompt(&prompt);
    w.resize(1400, 900);
    w.show();
    w.Timer1Timer();
    EXPECT_TRUE(w.OpenChosenFiles({QString::fromStdString(dir_.File(file))}, 1));
    QApplication::processEvents();
    return w;
  }
  // Closes the window as the user would (settings are written) and forgets it.
  void CloseWindow() {
    window_->close();
    window_.reset();
  }

  TempFolder dir_;
  std::unique_ptr<TMainForm> window_;
  AppFileHandlers savedHandlers_;
};

// The shipped example line.
inline const std::string kExampleLine = std::string(QORV_TEST_DATA_DIR) + "/../../examples/line1.tdf";

// The user manual's folder, where the window tests leave their pictures.
inline const std::string kDocs = std::string(QORV_TEST_DATA_DIR) + "/../../docs/";

// The example line copied into the test folder and opened as the Open
// dialog does, in a shown main window, with few inversion iterations.
class ExampleLineTest : public AppTest {
 protected:
  static std::string ExamplePath() { return kExampleLine; }
  void SetUp() override {
    AppTest::SetUp();
    std::ifstream in(ExamplePath(), std::ios::binary);
    dir_.Write("line1.tdf", std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
    // Few iterations keep the runs short.
    MaxIterations = 3;
  }
  void TearDown() override {
    AppTest::TearDown();
    InstallPrompt(nullptr);
  }
  TMainForm& OpenExampleWith(Prompt& prompt) { return OpenShown("line1.tdf", prompt); }
  // The example's stations repeated along one straight line of n stations,
  // 20 m apart and titled Prefix0, Prefix1, ..., written as the field-data
  // file Name of the test folder.
  std::string RepeatedExampleLine(int n, const std::string& name, const std::string& prefix) {
    po example;
    std::string message;
    EXPECT_TRUE(ReadTdfFiles(dir_.File("line1.tdf"), example, &message)) << message;
    po line = example;
    auto& out = line.Profile.AllStations.vec();
    const auto& in = example.Profile.Stations.vec();
    out.clear();
    for (int i = 0; i < n; ++i) {
      StationData s = in[static_cast<size_t>(i) % in.size()];
      s.Title = prefix + std::to_string(i);
      s.X = s.Position = 20.0 * i;
      s.Y = 0.0;
      out.push_back(s);
    }
    line.Profile.Stations.ShareWith(line.Profile.AllStations);
    const std::string file = dir_.File(name);
    EXPECT_TRUE(WriteTdfFile(file, line, true, &message)) << message;
    return file;
  }
};

// Misfit in percent of one component of a station, as the chart's labels
// give it: the root mean square of the relative differences over the gates
// where both curves have a value.
inline double ComponentMisfit(const StationData& s, int component) {
  double sum = 0;
  int n = 0;
  const auto& observed = s.Data[component];
  const auto& calculated = s.Calc[component];
  for (size_t r = 0; r < observed.size() && r < calculated.size(); ++r)
    for (size_t g = 0; g < observed[r].size() && g < calculated[r].size(); ++g) {
      const double o = observed[r][g], c = calculated[r][g];
      if (!(o > 0) || !(c > 0) || o > 1e8 || c > 1e8) continue;
      sum += (o - c) * (o - c) / (o * o);
      ++n;
    }
  return n > 0 ? 100 * std::sqrt(sum / n) : -1;
}

// A left click as the window system delivers it: to the top-level window,
// which hands it on to the widget under the mouse.
inline void ClickThroughTheWindow(QWidget* target, QPoint at) {
  QWindow* window = target->window()->windowHandle();
  ASSERT_NE(window, nullptr);
  const QPoint local = window->mapFromGlobal(target->mapToGlobal(at));
  // A button an earlier test left down would make this a press with
  // another button held, which a button does not take for a click: every
  // button is let go first.
  for (Qt::MouseButton b : {Qt::LeftButton, Qt::RightButton, Qt::MiddleButton})
    QTest::mouseRelease(window, b, Qt::NoModifier, local);
  QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, local);
}

// Answers the program's questions from a script and keeps every question and
// message: a Yes/No/Cancel question takes the next scripted answer (an empty
// script cancels), a plain Yes/No question gets YesNo.
class ScriptedAnswers : public Prompt {
 public:
  std::vector<std::string> Questions, Messages;
  std::deque<std::optional<bool>> Answers;
  bool YesNo = false;
  void ShowMessage(const std::string& text) override { Messages.push_back(text); }
  bool AskYesNo(const std::string& q, bool) override {
    Questions.push_back(q);
    return YesNo;
  }
  std::optional<bool> AskYesNoCancel(const std::string& q) override {
    Questions.push_back(q);
    if (Answers.empty()) return std::nullopt;
    const auto a = Answers.front();
    Answers.pop_front();
    return a;
  }
};
