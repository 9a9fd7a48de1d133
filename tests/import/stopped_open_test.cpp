// Opening a field-data or project file reports its progress and can be
// stopped while the file is read; a stopped open leaves the open project,
// and every setting a save would write, exactly as they were.

#include <gtest/gtest.h>

#include <cctype>
#include <map>
#include <string>
#include <vector>

#include "core/field_data_file.h"
#include "core/progress_observer.h"
#include "core/project_file_writer.h"
#include "import_test_support.h"

namespace {

// Records the progress texts and asks to stop at the given poll (0: never),
// as a click on Stop would: through the shared flag.
struct StoppingObserver : ProgressObserver {
  int stopAt = 0;
  int polls = 0;
  std::vector<std::string> texts;
  void Progress(int, const std::string& text) override { texts.push_back(text); }
  bool StopPolled() override {
    ++polls;
    if (stopAt > 0 && polls >= stopAt) StopRequested = true;
    return StopRequested.load();
  }
};

class StoppedOpenTest : public ImportFixture {
 protected:
  void SetUp() override {
    ImportFixture::SetUp();
    InstallProgress(&observer);
  }
  void TearDown() override {
    InstallProgress(nullptr);
    StopRequested = false;
    ImportFixture::TearDown();
  }

  // A survey of n stations with the given title prefix, written as a
  // field-data file and, when asked, as a project file beside it.
  std::string Survey(const std::string& name, int n, const std::string& prefix, bool project) {
    po survey;
    ProfileData& prof = survey.Profile;
    prof.Times = {1e-4, 2e-4, 4e-4, 8e-4};
    for (int i = 0; i < n; ++i) {
      StationData s = MakeStation(prefix + std::to_string(i), 25.0 * i, prof.Times.size());
      for (size_t k = 0; k < prof.Times.size(); ++k) s.Data[1][0][k] = 1e-3 / (1.0 + static_cast<double>(k + i));
      s.Params[0] = {100.0};
      s.Depth = {0.0};
      prof.AllStations.push_back(s);
    }
    prof.Stations.ShareWith(prof.AllStations);
    std::string message;
    const std::string tdf = dir.Path(name + ".tdf");
    EXPECT_TRUE(WriteTdfFile(tdf, survey, true, &message)) << message;
    if (!project) return tdf;
    prof.FileName = tdf;
    const std::string tdp = dir.Path(name + ".tdp");
    EXPECT_TRUE(SaveProjectFile(tdp, true, survey, &message)) << message;
    return tdp;
  }

  // Everything of the open project a save would write, as bytes.
  std::string Snapshot() { return EncodeProjectImage(CaptureProjectImage(P, true), true, "snapshot.tdp"); }

  StoppingObserver observer;
};

TEST_F(StoppedOpenTest, StoppedOpenLeavesTheProjectAsItWas) {
  struct Case {
    const char* what;
    int code;
    bool project;
    int stopAt;
  };
  const Case cases[] = {
      {"field data, stop at once", 0, false, 1},
      {"field data, stop half-way", 0, false, 60},
      {"project file, stop at once", 1, true, 1},
      {"project file, stop half-way", 1, true, 60},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ResetImportState();
    InstallPrompt(&prompt);
    InstallImportHooks(&hooks);
    P = po{};
    const std::string before = Survey("before", 12, "old", false);
    const std::string next = Survey("next", 150, "new", c.project);
    observer = StoppingObserver{};
    ASSERT_TRUE(ImportFiles(0, {before}));
    ASSERT_EQ(P.Profile.AllStations.size(), 12u);
    const std::string shown = Snapshot();
    const bool timeDomain = TimeDomain;
    const int filterLength = FilterLength;

    prompt.messages.clear();
    prompt.answers = {false};  // "Add data in existing project": no, replace it
    observer = StoppingObserver{};
    observer.stopAt = c.stopAt;
    EXPECT_FALSE(ImportFiles(c.code, {next}));
    ASSERT_EQ(prompt.messages.size(), 1u);
    EXPECT_EQ(prompt.messages[0].rfind("Opening stopped: ", 0), 0u) << prompt.messages[0];
    EXPECT_NE(prompt.messages[0].find(next), std::string::npos) << prompt.messages[0];
    EXPECT_EQ(Snapshot(), shown);
    EXPECT_EQ(P.Profile.Stations.size(), 12u);
    EXPECT_EQ(P.Profile.Stations[0].Title, "old0");
    EXPECT_EQ(TimeDomain, timeDomain);
    EXPECT_EQ(FilterLength, filterLength);
    // The stop was answered: it must not end the next computation.
    EXPECT_FALSE(StopRequested.load());
    // The percentage was shown while the file was read.
    ASSERT_FALSE(observer.texts.empty());
    EXPECT_EQ(observer.texts[0].rfind("Opening next." + std::string(c.project ? "tdp" : "tdf") + ": ", 0), 0u)
        << observer.texts[0];

    // Not stopped, the same file opens.
    observer = StoppingObserver{};
    prompt.messages.clear();
    prompt.answers = {false};
    ASSERT_TRUE(ImportFiles(c.code, {next})) << (prompt.messages.empty() ? "" : prompt.messages[0]);
    EXPECT_EQ(P.Profile.AllStations.size(), 150u);
    EXPECT_EQ(P.Profile.AllStations[0].Title, "new0");
    // The progress ran up to all of the file, once per percent at most, and
    // the set-up after the read showed each of its stages the same way.
    ASSERT_FALSE(observer.texts.empty());
    bool whole = false;
    for (const std::string& t : observer.texts) whole = whole || t.find(": 100 %") != std::string::npos;
    EXPECT_TRUE(whole);
    const std::string head = "Opening next." + std::string(c.project ? "tdp" : "tdf") + ": ";
    size_t reading = 0;
    std::map<std::string, size_t> stages;
    for (const std::string& t : observer.texts) {
      if (t.rfind(head, 0) != 0) continue;
      const std::string rest = t.substr(head.size());
      if (!rest.empty() && std::isdigit(static_cast<unsigned char>(rest[0]))) {
        ++reading;
        continue;
      }
      // "<stage> <n> % processed"
      const std::string suffix = " % processed";
      ASSERT_GT(rest.size(), suffix.size()) << t;
      ASSERT_EQ(rest.compare(rest.size() - suffix.size(), suffix.size(), suffix), 0) << t;
      const std::string counted = rest.substr(0, rest.size() - suffix.size());
      ++stages[counted.substr(0, counted.rfind(' '))];
    }
    EXPECT_LE(reading, 2u * 102u);
    EXPECT_TRUE(stages.count("closing the previous project"));
    for (const auto& [stage, shown] : stages) EXPECT_LE(shown, 102u) << stage;
  }
}

// Data added to the open project make their start models with the percentage
// processed in the status bar, as many texts as percents at most, and leave
// the panel empty at the end.
TEST_F(StoppedOpenTest, AddedDataShowTheirStartModelsProcessed) {
  struct StatusRecorder : MainWindowServices {
    std::vector<std::string> texts;
    void SetStatusText(int Panel, const std::string& Text) override {
      if (Panel == 5) texts.push_back(Text);
    }
  } status;
  InstallMainWindow(&status);
  const std::string before = Survey("before", 12, "old", false);
  const std::string more = Survey("more", 150, "more", false);
  ASSERT_TRUE(ImportFiles(0, {before}));
  status.texts.clear();
  prompt.answers = {true};  // "Add data in existing project": yes
  const bool added = ImportFiles(0, {more});
  InstallMainWindow(nullptr);
  ASSERT_TRUE(added) << (prompt.messages.empty() ? "" : prompt.messages[0]);
  ASSERT_EQ(P.Profile.AllStations.size(), 162u);
  ASSERT_GE(status.texts.size(), 2u);
  EXPECT_EQ(status.texts.back(), "");
  std::vector<std::string> processed;
  for (const std::string& t : status.texts)
    if (t.find(" % processed") != std::string::npos) processed.push_back(t);
  ASSERT_FALSE(processed.empty());
  EXPECT_LE(processed.size(), 101u);
  EXPECT_EQ(processed.back(), "100 % processed");
}

}  // namespace
