#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/borehole_records.h"
#include "core/globals.h"
#include "core/missing_value.h"
#include "core/project_state.h"
#include "core/prompt.h"
#include "core/services.h"
#include "core/settings.h"
#include "core/station_data.h"
#include "import/import_dispatcher.h"
#include "import/import_hooks.h"
#include "import/import_reader.h"
#include "import/reader_conventions.h"

// A prompt that answers questions from a script and records what it was asked.
class ScriptedImportPrompt : public Prompt {
 public:
  std::deque<bool> answers;
  std::vector<std::string> questions, messages;
  void ShowMessage(const std::string& text) override { messages.push_back(text); }
  bool AskYesNo(const std::string& q, bool def) override {
    questions.push_back(q);
    if (answers.empty()) return def;
    const bool a = answers.front();
    answers.pop_front();
    return a;
  }
};

// Hooks that record the calls the import makes instead of computing.
class RecordingHooks : public ImportHooks {
 public:
  std::vector<std::string> startModels, responses;
  int forwardCacheClears = 0;
  double fitDepth = MissingValue;
  void ClearForwardModelCache() override { ++forwardCacheClears; }
  // The apparent resistivities stay as the test's reader left them.
  void RecalcAppRes(StationData&, const po&) override {}
  void AutoStartModel(StationData& s) override {
    startModels.push_back(s.Title);
    s.Params[0] = {ParametersInitialValues[0]};
  }
  void StationForwardResponse(StationData& s, const po&) override { responses.push_back(s.Title); }
  void FitLayerGrid(double&, double&, double depth) override { fitDepth = depth; }
};

// A time-domain station with one receiver per type given, Hz at (0, 0), and
// one signal row per receiver over n channels.
inline StationData MakeStation(const std::string& title, double x, size_t n,
                               const std::vector<int>& rxTypes = {RxHz}) {
  StationData s;
  s.Title = title;
  s.X = x;
  s.Position = x;
  s.Setup.TxType = s.Setup.TxTypeSaved = TxLoop;
  s.Setup.TxGeometry = {{-10, -10}, {10, -10}, {10, 10}, {-10, 10}, {-10, -10}};
  for (int t : rxTypes) {
    ABCDMNOPrecords rx;
    rx.RxType = t;
    rx.DfDt = true;
    rx.RxGeometry = {{0, 0}, {0, 0}};
    rx.Sweeps.resize(1);
    rx.Sweeps[0].Pulse = 0.01;
    rx.Sweeps[0].PulseType = PulseFinite;
    s.Setup.Receivers.push_back(rx);
  }
  for (int c = 0; c < 2; ++c) {
    s.Data[c].assign(rxTypes.size(), arofdoubleM(n, MissingValue));
    s.Weights[c].assign(rxTypes.size(), arofdoubleM(n, 1.0));
    s.Calc[c].assign(rxTypes.size(), arofdoubleM(n, MissingValue));
    s.ComponentUsed[c] = true;
  }
  s.ParamActive[0] = true;
  return s;
}

// A folder of its own per test, removed afterwards.
class TempDir {
 public:
  TempDir() {
    static int serial = 0;
    path_ = std::filesystem::temp_directory_path() /
            ("qorv_import_test_" + std::to_string(::getpid()) + "_" + std::to_string(serial++));
    std::filesystem::create_directories(path_);
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  std::string File(const std::string& name, const std::string& text) const {
    const std::string p = (path_ / name).string();
    std::ofstream(p, std::ios::binary) << text;
    return p;
  }
  std::string Path(const std::string& name) const { return (path_ / name).string(); }
  std::string Dir() const { return path_.string(); }

 private:
  std::filesystem::path path_;
};

// Puts every global the import touches back to its start value.
inline void ResetImportState() {
  ResetGlobalsToDefaults();
  ResetDataConfig();
  ResetSettingsToDefaults();
  ReplaceProject = true;
  SelectedFiles.clear();
  MenuChecks = MainMenuChecks{};
  LabelFirstChar = 1;
  LabelTrimChars = 0;
  InitTimeRecord(ImportWaveform);
  InstallImportHooks(nullptr);
  InstallPrompt(nullptr);
  ResetImportReaders();
  InstallImport(nullptr);
  Boreholes.clear();
  BoreholeFileName.clear();
}

// The state every import test works on: a project, a folder, a scripted
// prompt and recording hooks, installed for the test's duration.
class ImportFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetImportState();
    InstallPrompt(&prompt);
    InstallImportHooks(&hooks);
  }
  void TearDown() override { ResetImportState(); }
  // Imports files (the first is the file name) with a format code into P.
  bool ImportFiles(int code, const arofstrM& files) {
    ImportRequest q;
    q.FormatCode = code;
    q.FileName = files.empty() ? "data.file" : files[0];
    q.Files = files.empty() ? arofstrM{q.FileName} : files;
    q.TempFolder = dir.Dir();
    return ImportDataFile(q, P);
  }

  po P;
  TempDir dir;
  ScriptedImportPrompt prompt;
  RecordingHooks hooks;
};
