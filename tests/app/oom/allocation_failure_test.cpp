// Saving, autosaving and opening a second project with one allocation of the
// window thread failing, at each step in turn: the program gives its message
// or finishes the step, and never ends (an exception that reaches a function
// that may not throw ends the process, which ends this test program too). A
// save with data is one transaction: both files are the new ones or both are
// as they were.
//
// The allocations are counted by a replaced global operator new, which is why
// these tests are a program of their own; its application object is the
// program's own, which tells of a failure in an event handler and goes on
// (a plain one would let it leave the event loop).

#include <dlfcn.h>
#include <pthread.h>
#include <unistd.h>

#include <QLabel>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <limits>
#include <new>
#include <random>
#include <optional>
#include <set>

#include "app/app_fixture.h"
#include "app/file_formats.h"
#include "app/guarded_application.h"
#include "charts/view_state.h"
#include "charts/window_layout.h"
#include "core/atomic_file.h"
#include "core/progress_observer.h"
#include "core/services.h"
#include "support/scratch_home.h"

// ---------------------------------------------------------------- failing allocator

namespace {

// 0: off. Otherwise the allocation of the watched thread that fails (1 = the
// next one); it fails once (gFailRun times in a row), and later ones succeed
// again, as when memory is short for a moment and the failed step's own
// memory is free again.
std::atomic<long> gFailAt{0};
std::atomic<long> gFailRun{1};
std::atomic<long> gCounted{0};
std::atomic<bool> gFired{false};
pthread_t gWatched;

// Where the process ends if an exception reaches a function that may not
// throw: say at which failure, so that the log names the step.
const char* gStep = "";
long gStepAt = 0;

// Whether an allocation asked for at caller is one of the program's own:
// made by its code or by the standard library on its behalf. Qt's own
// allocations are left alone: Qt's widgets allocate inside their destructors,
// and a failure there would end any Qt program (which is not this program's
// to mend).
bool OwnAllocation(void* caller) {
  static const void* program = [] {
    Dl_info self{};
    return dladdr(reinterpret_cast<void*>(&OwnAllocation), &self) ? self.dli_fbase : nullptr;
  }();
  Dl_info info{};
  if (!dladdr(caller, &info)) return false;
  return info.dli_fbase == program || (info.dli_fname && std::strstr(info.dli_fname, "libstdc++"));
}

bool FailThisOne(void* caller) {
  if (gFailAt.load(std::memory_order_relaxed) == 0 || !pthread_equal(pthread_self(), gWatched)) return false;
  if (!OwnAllocation(caller)) return false;
  const long at = gCounted.fetch_add(1) + 1, first = gFailAt.load();
  if (at < first || at >= first + gFailRun) return false;
  if (at + 1 == first + gFailRun) gFailAt = 0;
  gFired = true;
  return true;
}

void* Allocate(size_t n, void* caller) {
  if (FailThisOne(caller)) throw std::bad_alloc();
  void* p = std::malloc(n ? n : 1);
  if (!p) throw std::bad_alloc();
  return p;
}

void* AllocateOrNull(size_t n, void* caller) noexcept {
  if (FailThisOne(caller)) return nullptr;
  return std::malloc(n ? n : 1);
}

// While one lives, the nth allocation of this thread from now fails.
class FailingAllocation {
 public:
  explicit FailingAllocation(long nth, long run = 1) {
    gWatched = pthread_self();
    gCounted = 0;
    gFired = false;
    gFailRun = run;
    gFailAt = nth;
  }
  ~FailingAllocation() {
    gFailAt = 0;
    gFailRun = 1;
  }
  FailingAllocation(const FailingAllocation&) = delete;
  FailingAllocation& operator=(const FailingAllocation&) = delete;
  bool Fired() const { return gFired; }
};

// A failure armed when an open's set-up reaches a stage: the set-up's
// progress text at " 100 %" of the stage named arm starts the count, that of
// end (nullptr: the building of the chart windows) ends the stage, and any
// failure not yet made with it. A run with failAt past the stage measures it.
struct StageFailure {
  const char* arm = nullptr;
  const char* end = nullptr;
  long failAt = 0, run = 1;
  bool armed = false;
  long length = -1;  // allocations of the stage, once it has ended
};
StageFailure gStage;

bool StageDone(const std::string& text, const char* stage) {
  return stage && text.find(stage) != std::string::npos && text.find(" 100 %") != std::string::npos;
}

// Nothing here allocates: the counted allocations are the program's own.
void StageEnds() {
  if (!gStage.armed || gStage.length >= 0) return;
  gStage.length = gCounted;
  gFailAt = 0;
}

class StageProgress : public ProgressObserver {
 public:
  explicit StageProgress(ProgressObserver& real) : real_(real) {}
  void Progress(int panel, const std::string& text) override {
    if (!gStage.armed && StageDone(text, gStage.arm)) {
      gStage.armed = true;
      gWatched = pthread_self();
      gCounted = 0;
      gFired = false;
      gFailRun = gStage.run;
      gFailAt = gStage.failAt;
    } else if (StageDone(text, gStage.end)) {
      StageEnds();
    }
    real_.Progress(panel, text);
  }
  bool StopPolled() override { return real_.StopPolled(); }
  void Finished() override { real_.Finished(); }

 private:
  ProgressObserver& real_;
};

class StageViews : public ViewServices {
 public:
  explicit StageViews(ViewServices& real) : real_(real) {}
  void BuildWindowLayout(po& P, int Style) override {
    StageEnds();
    real_.BuildWindowLayout(P, Style);
  }
  void ShowStation(po& P, int Station, bool Force) override { real_.ShowStation(P, Station, Force); }
  void RecalcStation(po& P, int Station, bool Redraw, bool StairsFlag, bool Recompute, bool RescaleAxes) override {
    real_.RecalcStation(P, Station, Redraw, StairsFlag, Recompute, RescaleAxes);
  }
  void RefreshSections(po& P) override { real_.RefreshSections(P); }
  void ModelsReplaced(po& P) override { real_.ModelsReplaced(P); }
  void RefreshCurves(po& P) override { real_.RefreshCurves(P); }
  void RedrawCalculatedCurves(po& P, int Station) override { real_.RedrawCalculatedCurves(P, Station); }
  void RedrawAllDataWindows(po& P, int Kind, bool Flag) override { real_.RedrawAllDataWindows(P, Kind, Flag); }
  void ClearWindowLayout(po& P) override { real_.ClearWindowLayout(P); }
  void SetupViewsForLine(po& P) override { real_.SetupViewsForLine(P); }
  void SetChartStation(po& P, int Slot, int Station) override { real_.SetChartStation(P, Slot, Station); }
  void CaptureViewSettings(po& P) override { real_.CaptureViewSettings(P); }
  void SaveLineViewState(po& P, int LineIndex) override { real_.SaveLineViewState(P, LineIndex); }
  void GrowLineViewStates(po& P) override { real_.GrowLineViewStates(P); }

 private:
  ViewServices& real_;
};

[[noreturn]] void Terminated() {
  std::fprintf(stderr, "terminated: %s with allocation %ld failing\n", gStep, gStepAt);
  std::abort();
}

}  // namespace

// Not inlined, so that the return address is the allocation's caller.
__attribute__((noinline)) void* operator new(size_t n) { return Allocate(n, __builtin_return_address(0)); }
__attribute__((noinline)) void* operator new[](size_t n) { return Allocate(n, __builtin_return_address(0)); }
__attribute__((noinline)) void* operator new(size_t n, const std::nothrow_t&) noexcept {
  return AllocateOrNull(n, __builtin_return_address(0));
}
__attribute__((noinline)) void* operator new[](size_t n, const std::nothrow_t&) noexcept {
  return AllocateOrNull(n, __builtin_return_address(0));
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }
void operator delete[](void* p, size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }

namespace {

namespace fs = std::filesystem;

class RecordingPrompt : public Prompt {
 public:
  std::vector<std::string> Messages;
  bool Yes = true;
  void ShowMessage(const std::string& text) override { Messages.push_back(text); }
  bool AskYesNo(const std::string&, bool) override { return Yes; }
  std::optional<bool> AskYesNoCancel(const std::string& question) override {
    Messages.push_back(question);
    return false;
  }
};

class AllocationFailureTest : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    std::set_terminate(&Terminated);
    // Every save syncs its files and folder to the disk; thousands of saves
    // take seconds in memory (/dev/shm) and minutes on a disk.
    std::string shm = "/dev/shm/qorv-oom-XXXXXX";
    work_ = ::access("/dev/shm", W_OK) == 0 && ::mkdtemp(shm.data()) ? shm : dir_.Path();
    std::ifstream in(kExampleLine, std::ios::binary);
    std::ofstream(File("line1.tdf"), std::ios::binary) << in.rdbuf();
    fs::create_directories(File("out"));
  }
  void TearDown() override {
    AppTest::TearDown();
    InstallPrompt(nullptr);
    if (work_ != dir_.Path()) fs::remove_all(work_);
  }
  std::string File(const std::string& name) const { return work_ + "/" + name; }
  void Write(const std::string& name, const std::string& bytes) const {
    std::ofstream(File(name), std::ios::binary) << bytes;
  }
  std::string Read(const std::string& name) const {
    std::ifstream in(File(name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  TMainForm& Opened() {
    TMainForm& w = StartWindow();
    InstallPrompt(&prompt_);
    w.resize(1400, 900);
    w.show();
    w.Timer1Timer();
    EXPECT_TRUE(w.OpenChosenFiles({QString::fromStdString(File("line1.tdf"))}, 1));
    QApplication::processEvents();
    return w;
  }
  static int FilterOf(TMainForm& w, SaveTarget target) {
    const std::vector<int> offered = w.OfferedSaveFormats();
    for (size_t i = 0; i < offered.size(); ++i)
      if (AllSaveFormats()[offered[i]].Target == target) return static_cast<int>(i) + 1;
    return 0;
  }
  std::set<std::string> Folder(const std::string& sub) const {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(File(sub))) names.insert(e.path().filename().string());
    return names;
  }
  // Runs prepare, then step with the nth allocation failing, for n = 1, 2,
  // ... until a run needs no more than n - 1 allocations; with runs > 0 only
  // that many failures, one at a seeded place in each stretch of a run's
  // allocations. check(ok, fired) judges each run. Returns how many
  // allocations a whole run took.
  template <class Prepare, class Step, class Check>
  long EachFailure(const char* name, Prepare prepare, Step step, Check check, long runs = 0) {
    gStep = name;
    long stride = 1;
    std::mt19937_64 random(20261218);
    if (runs > 0) {
      prepare();
      long total = 0;
      {
        FailingAllocation count(std::numeric_limits<long>::max());
        step();
        total = gCounted;
      }
      stride = std::max(1L, total / runs);
    }
    for (long first = 1;; first += stride) {
      const long offset = stride > 1 ? static_cast<long>(random() % static_cast<unsigned long>(stride)) : 0;
      const long n = first + offset;
      SCOPED_TRACE(std::string(name) + ", allocation " + std::to_string(n) + " failing");
      gStepAt = n;
      prompt_.Messages.clear();
      prepare();
      bool ok = false, escaped = false, fired = false;
      {
        FailingAllocation fail(n);
        try {
          ok = step();
        } catch (const std::bad_alloc&) {
          escaped = true;
        }
        fired = fail.Fired();
      }
      EXPECT_FALSE(escaped) << "the failure left the step without its message";
      check(ok, fired);
      if (!fired || ::testing::Test::HasFailure()) return first - 1;
    }
  }
  bool Told(const char* word) const {
    for (const std::string& m : prompt_.Messages)
      if (m.find(word) != std::string::npos) return true;
    return false;
  }
  std::string work_;  // the project's folder
  RecordingPrompt prompt_;
};

// The project with its data saved over an older pair: whichever allocation
// fails, the folder holds either the two new files or the two old ones (and
// nothing else), the project still names its own data file after a refused
// save, and the user is told.
TEST_F(AllocationFailureTest, ASaveWithDataWritesBothFilesOrNeither) {
  TMainForm& w = Opened();
  const int filter = FilterOf(w, SaveTarget::ProjectWithData);
  ASSERT_GT(filter, 0);
  const std::string base = File("out/p");
  std::string dataName;
  const long steps = EachFailure(
      "save with data",
      [&] {
        Write("out/p.tdp", "old project");
        Write("out/p.tdf", "old data");
        dataName = Project.Profile.FileName;
      },
      [&] { return w.SaveChosen(QString::fromStdString(base), filter); },
      [&](bool ok, bool fired) {
        EXPECT_EQ(Folder("out"), (std::set<std::string>{"p.tdf", "p.tdp"}));
        const bool oldProject = Read("out/p.tdp") == "old project";
        const bool oldData = Read("out/p.tdf") == "old data";
        EXPECT_EQ(oldProject, oldData) << "one file of the pair was replaced";
        EXPECT_EQ(ok, !oldProject);
        if (!ok) {
          EXPECT_TRUE(fired);
          EXPECT_TRUE(Told("memory"));
          EXPECT_EQ(Project.Profile.FileName, dataName);
        }
      });
  EXPECT_GT(steps, 10);
}

// Saving the project alone and autosaving: the step is done or the user is
// told, and the program goes on; a step run afterwards without a failure
// succeeds.
TEST_F(AllocationFailureTest, SaveAndAutosaveGiveTheirMessageOrFinish) {
  TMainForm& w = Opened();
  AutosaveEnabled = true;
  const int filter = FilterOf(w, SaveTarget::ProjectCalculated);
  ASSERT_GT(filter, 0);
  QLabel* status = w.StatusPanel(5);
  ASSERT_NE(status, nullptr);
  const QString project = QString::fromStdString(File("out/c"));
  const long saving = EachFailure(
      "save", [] {}, [&] { return w.SaveChosen(project, filter); },
      [&](bool ok, bool) {
        if (!ok) {
          EXPECT_TRUE(Told("memory"));
        }
      });
  EXPECT_GT(saving, 10);
  // A failed copy is said in the status bar once, until a copy is written.
  bool told = false;
  const long autosaving = EachFailure(
      "autosave", [] {}, [&] { return w.AutosaveNow(); },
      [&](bool ok, bool) {
        told = !ok && (told || status->text().startsWith("Autosave failed"));
        if (!ok) {
          EXPECT_TRUE(told) << status->text().toStdString();
        }
      });
  EXPECT_GT(autosaving, 10);
  std::set<std::string> leftovers = Folder(".");
  std::erase_if(leftovers, [](const std::string& n) { return n.find(".tmp-") == std::string::npos; });
  EXPECT_TRUE(leftovers.empty()) << *leftovers.begin();
  EXPECT_TRUE(w.SaveChosen(project, filter));
  EXPECT_TRUE(w.AutosaveNow());
}

// Opening a second project closes the first one's chart windows, which save
// their settings as they go: an allocation failing there leaves those
// settings unsaved, never a window behind nor the program ended; the next
// open builds the windows again.
TEST_F(AllocationFailureTest, TheChartWindowsOfAProjectSetAsideCloseWhateverFails) {
  TMainForm& w = Opened();
  ASSERT_FALSE(ChartWindows.empty());
  const int style = ProgramStyle;
  const long closing = EachFailure(
      "closing the chart windows",
      [&] {
        if (ChartWindows.empty()) BuildWindowLayout(Project, style);
      },
      [&] {
        ClearWindowLayout(Project);
        return true;
      },
      [&](bool, bool) {
        EXPECT_TRUE(ChartWindows.empty());
        EXPECT_EQ(ModelTableForm, nullptr);
      },
      // Each run builds the windows again (half a second): a seeded sample,
      // most of whose failures fall in the windows' settings.
      16);
  EXPECT_GT(closing, 10);
  EXPECT_TRUE(w.OpenChosenFiles({QString::fromStdString(File("line1.tdf"))}, 1));
  EXPECT_FALSE(ChartWindows.empty());
}

// Opening a second project closes the first one's chart windows, lets the
// first project go and builds the new one's windows: whichever allocation
// fails, the program gives its message or finishes the open, the data read
// stay open (the old project's or the new one's: both are the same file), and
// the window that is left draws, saves, autosaves and closes.
TEST_F(AllocationFailureTest, ASecondOpenGivesItsMessageOrFinishesAndLeavesAWorkingWindow) {
  TMainForm& first = Opened();
  const size_t stations = Project.Profile.AllStations.size();
  ASSERT_GT(stations, 1u);
  const int filter = FilterOf(first, SaveTarget::ProjectWithData);
  ASSERT_GT(filter, 0);
  AutosaveEnabled = true;
  std::ifstream in(kExampleLine, std::ios::binary);
  std::ofstream(File("line2.tdf"), std::ios::binary) << in.rdbuf();
  const QString second = QString::fromStdString(File("line2.tdf"));
  // The second file replaces the project (it is not added to it).
  prompt_.Yes = false;
  TMainForm* w = &first;
  int run = 0;
  const long opening = EachFailure(
      "a second open",
      [&] {
        // Each run starts the program again with the first project open (the
        // run before closed it), so that every run is the same.
        if (window_) {
          ASSERT_TRUE(window_->close());
          window_.reset();
        }
        w = &Opened();
        ASSERT_EQ(Project.Profile.AllStations.size(), stations);
      },
      [&] { return w->OpenChosenFiles({second}, 1); },
      [&](bool ok, bool fired) {
        ++run;
        EXPECT_TRUE(ok || Told("memory")) << "neither opened nor told";
        if (!ok) {
          EXPECT_TRUE(fired);
        }
        EXPECT_EQ(Project.Profile.AllStations.size(), stations)
            << "the data read are gone: " << (prompt_.Messages.empty() ? "" : prompt_.Messages.back());
        EXPECT_TRUE(w->Action("Savefile1")->isEnabled());
        // Whatever windows the open left are drawn, and the project is
        // saved as the user would save it, and autosaved.
        QApplication::processEvents();
        EXPECT_FALSE(w->grab().isNull());
        const std::string saved = "out/s" + std::to_string(run);
        EXPECT_TRUE(w->SaveChosen(QString::fromStdString(File(saved)), filter));
        EXPECT_TRUE(fs::exists(File(saved + ".tdp")) && fs::exists(File(saved + ".tdf")));
        EXPECT_TRUE(w->AutosaveNow());
        EXPECT_TRUE(w->close()) << "the program did not close";
        window_.reset();
        QApplication::processEvents();
        EXPECT_TRUE(ChartWindows.empty());
        EXPECT_EQ(ModelTableForm, nullptr);
      },
      // Every run starts the program, opens twice and closes it (about a
      // second): a seeded sample over the whole open.
      16);
  EXPECT_GT(opening, 100);
}

// The stages of a second open after the old project is gone that build the
// new one's stations: its start models and the current line's working
// copies. Whichever allocation fails there (once: every one of the working
// copies'; twice in a row: a seeded sample of each stage), the data read stay
// open with every station's model whole, the working copies are whole (once
// failed, the open builds them again; twice, Window > Default does), the user
// is told of what is left out, and the window draws, saves and autosaves.
TEST_F(AllocationFailureTest, ASecondOpenKeepsItsDataWhenItsStartModelsOrWorkingCopiesFail) {
  TMainForm& w = Opened();
  const size_t stations = Project.Profile.AllStations.size();
  const size_t working = Project.Profile.Stations.size();
  ASSERT_GT(working, 1u);
  const int filter = FilterOf(w, SaveTarget::ProjectWithData);
  ASSERT_GT(filter, 0);
  AutosaveEnabled = true;
  std::ifstream in(kExampleLine, std::ios::binary);
  std::ofstream(File("line2.tdf"), std::ios::binary) << in.rdbuf();
  const QString first = QString::fromStdString(File("line1.tdf"));
  const QString second = QString::fromStdString(File("line2.tdf"));
  prompt_.Yes = false;  // the second file replaces the project
  StageProgress progress(CurrentProgress());
  StageViews views(CurrentViews());
  InstallThreadProgress(&progress);
  InstallThreadViews(&views);
  struct Uninstall {
    ~Uninstall() {
      InstallThreadProgress(nullptr);
      InstallThreadViews(nullptr);
      gStage = {};
    }
  } uninstall;
  int run = 0;
  // Opens the second file with the stage's nth allocation failing (inRow
  // in a row); the stage's length when n is past it.
  const auto open = [&](const char* arm, const char* end, long n, long inRow) {
    SCOPED_TRACE(std::string(arm) + ", allocation " + std::to_string(n) + " failing, " + std::to_string(inRow) +
                 " in a row");
    gStage = {};
    ASSERT_TRUE(w.OpenChosenFiles({first}, 1));  // the same project before every run
    ASSERT_EQ(Project.Profile.Stations.size(), working);
    prompt_.Messages.clear();
    gStage = {arm, end, n, inRow};
    gStep = arm;
    gStepAt = n;
    gWatched = pthread_self();
    gFailAt = 0;
    bool ok = false;
    try {
      ok = w.OpenChosenFiles({second}, 1);
    } catch (const std::bad_alloc&) {
      ADD_FAILURE() << "the failure left the open without its message";
    }
    gFailAt = 0;
    gFailRun = 1;
    const bool fired = gFired;
    if (n == std::numeric_limits<long>::max()) {
      EXPECT_TRUE(ok);
      return;
    }
    ++run;
    EXPECT_TRUE(fired);
    EXPECT_TRUE(ok || Told("memory")) << "neither opened nor told";
    ASSERT_EQ(Project.Profile.AllStations.size(), stations)
        << "the data read are gone: " << (prompt_.Messages.empty() ? "" : prompt_.Messages.back());
    for (const StationData& s : Project.Profile.AllStations) {
      EXPECT_EQ(s.Params[0].size(), s.Depth.size());
      EXPECT_EQ(s.Thickness.size() + (s.Depth.empty() ? 0 : 1), s.Depth.size());
    }
    const size_t copies = Project.Profile.Stations.size();
    if (inRow == 1) {
      EXPECT_EQ(copies, working) << "the working copies were not built again";
    } else if (copies != working) {
      EXPECT_EQ(copies, 0u) << "working copies half built";
      EXPECT_TRUE(Told("memory"));
    }
    EXPECT_TRUE(w.Action("Savefile1")->isEnabled());
    QApplication::processEvents();
    EXPECT_FALSE(w.grab().isNull());
    const std::string saved = "out/w" + std::to_string(run);
    EXPECT_TRUE(w.SaveChosen(QString::fromStdString(File(saved)), filter));
    EXPECT_TRUE(fs::exists(File(saved + ".tdp")) && fs::exists(File(saved + ".tdf")));
    EXPECT_TRUE(w.AutosaveNow());
    if (copies == 0) {
      RebuildDefaultLayout(Project);
      EXPECT_EQ(Project.Profile.Stations.size(), working);
      EXPECT_FALSE(ChartWindows.empty());
    }
  };
  const long never = std::numeric_limits<long>::max();
  const char* const closing = "closing the previous project";
  const char* const models = "start models";
  open(closing, models, never, 1);
  const long modelSteps = gStage.length;
  open(models, nullptr, never, 1);
  const long copySteps = gStage.length;
  ASSERT_GT(modelSteps, 10);
  ASSERT_GT(copySteps, 10);
  for (long inRow : {1, 2})
    for (long n = 1; n <= copySteps && !HasFailure(); ++n) open(models, nullptr, n, inRow);
  // A start model takes some 60 allocations a station: a seeded sample.
  std::mt19937_64 random(20261218);
  for (int k = 0; k < 24 && !HasFailure(); ++k)
    open(closing, models, 1 + static_cast<long>(random() % static_cast<unsigned long>(modelSteps)), 2);

}

// Window > Default builds the layout again: an allocation failing half way
// leaves the whole layout or none of it (never a window half built), gives
// the main window back and leaves the stored settings read again; the next
// Default builds it whole.
TEST_F(AllocationFailureTest, ALayoutBuiltAgainIsWholeOrAbsentWhateverFails) {
  TMainForm& w = Opened();
  ASSERT_EQ(ChartWindows.size(), 2u);
  const int style = ProgramStyle;
  const long building = EachFailure(
      "building the layout again", [] {},
      [&] {
        // The program's application object tells of what leaves a command.
        try {
          RebuildDefaultLayout(Project);
        } catch (const std::bad_alloc&) {
          return false;
        }
        return true;
      },
      [&](bool ok, bool) {
        if (ok) {
          EXPECT_EQ(ChartWindows.size(), 2u);
          EXPECT_NE(ModelTableForm, nullptr);
        } else {
          EXPECT_TRUE(ChartWindows.empty());
          EXPECT_EQ(ModelTableForm, nullptr);
          EXPECT_EQ(Project.ModelSection, nullptr);
          EXPECT_EQ(Project.ModelCharts[0], nullptr);
        }
        EXPECT_TRUE(w.isEnabled()) << "the main window was left disabled";
        EXPECT_FALSE(IgnoreStoredSettings);
        EXPECT_EQ(ProgramStyle, style);
        QApplication::processEvents();
        EXPECT_FALSE(w.grab().isNull());
      },
      // Each run builds the windows (half a second): a seeded sample.
      16);
  EXPECT_GT(building, 100);
  RebuildDefaultLayout(Project);
  EXPECT_EQ(ChartWindows.size(), 2u);
}

// Moving a station array allocates nothing (the move may not throw: a
// failure inside it would end the program); the array moved from is still
// usable, on its own.
TEST_F(AllocationFailureTest, MovingAStationArrayAllocatesNothing) {
  StationArray a;
  a.push_back(StationData{});
  StationArray shared;
  shared.ShareWith(a);
  std::optional<StationArray> b;
  bool fired = true;
  {
    FailingAllocation fail(1);
    b.emplace(std::move(a));
    fired = fail.Fired();
  }
  EXPECT_EQ(b->size(), 1u);
  EXPECT_TRUE(b->SharesWith(shared));
  EXPECT_FALSE(fired);
  EXPECT_TRUE(a.empty());
  EXPECT_FALSE(a.SharesWith(shared));
  a.push_back(StationData{});
  EXPECT_EQ(a.size(), 1u);
  EXPECT_EQ(shared.size(), 1u);
}

}  // namespace

int main(int argc, char** argv) {
  // The chart windows write their settings, synced to the disk, each time
  // they close: with the home in memory (/dev/shm) the hundreds of opens
  // here take seconds instead of minutes.
  if (std::getenv("TMPDIR") == nullptr && ::access("/dev/shm", W_OK) == 0) setenv("TMPDIR", "/dev/shm", 1);
  UseScratchHome();
  if (std::getenv("QT_QPA_PLATFORM") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  GuardedApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
