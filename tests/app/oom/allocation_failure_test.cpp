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
#include "charts/window_layout.h"
#include "core/atomic_file.h"
#include "support/scratch_home.h"

// ---------------------------------------------------------------- failing allocator

namespace {

// 0: off. Otherwise the allocation of the watched thread that fails (1 = the
// next one); it fails once, and later ones succeed again, as when memory is
// short for a moment and the failed step's own memory is free again.
std::atomic<long> gFailAt{0};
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
  if (gCounted.fetch_add(1) + 1 != gFailAt.load()) return false;
  gFailAt = 0;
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
  explicit FailingAllocation(long nth) {
    gWatched = pthread_self();
    gCounted = 0;
    gFired = false;
    gFailAt = nth;
  }
  ~FailingAllocation() { gFailAt = 0; }
  FailingAllocation(const FailingAllocation&) = delete;
  FailingAllocation& operator=(const FailingAllocation&) = delete;
  bool Fired() const { return gFired; }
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
  void ShowMessage(const std::string& text) override { Messages.push_back(text); }
  bool AskYesNo(const std::string&, bool) override { return true; }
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
  UseScratchHome();
  if (std::getenv("QT_QPA_PLATFORM") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  GuardedApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
