#pragma once

#include <QApplication>
#include <fstream>
#include <iterator>
#include <string>

#include "app_fixture.h"
#include "core/prompt.h"

// The main window over a copy of the example line, opened as the Open dialog
// opens it.
inline const std::string kExampleLine = std::string(QORV_TEST_DATA_DIR) + "/../../examples/line1.tdf";

inline std::string ReadWholeTestFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class ExampleWindowTest : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    dir_.Write("line1.tdf", ReadWholeTestFile(kExampleLine));
  }
  void TearDown() override {
    AppTest::TearDown();
    InstallPrompt(nullptr);
  }
  // The window, shown, with `prompt` answering its questions and the example open.
  TMainForm& OpenExample(Prompt& prompt) {
    TMainForm& w = StartWindow();
    InstallPrompt(&prompt);
    w.resize(1400, 900);
    w.show();
    w.Timer1Timer();
    EXPECT_TRUE(w.OpenChosenFiles({QString::fromStdString(dir_.File("line1.tdf"))}, 1));
    QApplication::processEvents();
    return w;
  }
};
