// The model analyses of the model table run out of memory part way: an
// allocation of the window thread fails at one step after another of each
// computation. Whatever step fails, the current station keeps its observed
// curves, model, fixed flags and response, the inversion settings are those
// it began with, and the window that started it is free again: it can be
// closed and it computes on the next click. The failing allocation comes from
// a global operator new of this program, armed to fail the n-th allocation
// of the thread that arms it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <new>
#include <random>
#include <vector>

#include "charts/analysis_windows.h"
#include "core/station_misfit.h"
#include "inversion/correlation_analysis.h"
#include "inversion/equivalence_models.h"
#include "inversion/inversion_fixture.h"

// ---------------------------------------------------------------- failing allocator

namespace {

// -1: not armed; else the allocations of this thread still to succeed.
thread_local long tCountdown = -1;
thread_local long tSeen = 0;
thread_local bool tFailed = false;

void* Allocate(size_t n) {
  if (tCountdown >= 0) {
    ++tSeen;
    if (tCountdown-- == 0) {
      tCountdown = -1;
      tFailed = true;
      throw std::bad_alloc();
    }
  }
  void* p = std::malloc(n ? n : 1);
  if (!p) throw std::bad_alloc();
  return p;
}

// Arms the allocator: the n-th allocation (from 0) of this thread fails.
void FailAllocation(long n) {
  tSeen = 0;
  tFailed = false;
  tCountdown = n;
}
// Disarms it; true when an allocation failed since it was armed.
bool Disarm() {
  tCountdown = -1;
  return tFailed;
}

}  // namespace

void* operator new(size_t n) { return Allocate(n); }
void* operator new[](size_t n) { return Allocate(n); }
void* operator new(size_t n, const std::nothrow_t&) noexcept {
  try {
    return Allocate(n);
  } catch (...) {
    return nullptr;
  }
}
void* operator new[](size_t n, const std::nothrow_t&) noexcept {
  try {
    return Allocate(n);
  } catch (...) {
    return nullptr;
  }
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }
void operator delete[](void* p, size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }

namespace {

// How many allocations of this thread a run of the computation makes.
long AllocationsOf(const std::function<void()>& run) {
  FailAllocation(std::numeric_limits<long>::max());
  run();
  const long seen = tSeen;
  Disarm();
  return seen;
}

// The allocations at which a run is made to fail: each of the first few
// (the set-up), then `count` more spread evenly over the whole run.
std::vector<long> FailurePoints(long total, int count) {
  std::vector<long> at;
  for (long n = 0; n < std::min<long>(total, 8); ++n) at.push_back(n);
  // More points than allocations: every one of them.
  count = static_cast<int>(std::min<long>(count, total));
  for (int i = 1; i <= count; ++i) {
    const long n = 8 + (total - 8) * i / (count + 1);
    if (n > at.back() && n < total) at.push_back(n);
  }
  return at;
}

bool SameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// The parts of a station record the analyses borrow, bit for bit.
::testing::AssertionResult SameStation(const StationData& a, const StationData& b) {
  if (a.Params != b.Params) return ::testing::AssertionFailure() << "model values differ";
  if (a.Thickness != b.Thickness) return ::testing::AssertionFailure() << "thicknesses differ";
  if (a.Depth != b.Depth) return ::testing::AssertionFailure() << "depths differ";
  if (a.ParamFixed != b.ParamFixed) return ::testing::AssertionFailure() << "fixed flags differ";
  if (a.ThicknessFixed != b.ThicknessFixed) return ::testing::AssertionFailure() << "thickness flags differ";
  if (a.Data != b.Data) return ::testing::AssertionFailure() << "observed curves differ";
  if (a.Calc != b.Calc) return ::testing::AssertionFailure() << "calculated curves differ";
  if (a.Weights != b.Weights) return ::testing::AssertionFailure() << "weights differ";
  if (!SameBits(a.Misfit, b.Misfit)) return ::testing::AssertionFailure() << "misfit " << a.Misfit << " vs " << b.Misfit;
  if (a.ResponseValid != b.ResponseValid) return ::testing::AssertionFailure() << "response state differs";
  return ::testing::AssertionSuccess();
}

// The settings a held re-fit overrides while it runs.
struct TrialInputs {
  int iterations = MaxIterations, style = InversionStyle;
  bool optimization = Optimization, enabled15D = Inversion15DEnabled, show = ShowInversionIterations;
  double minError = MinRelativeError;
  bool operator==(const TrialInputs&) const = default;
};

// The error of the equivalence runs, percent: a few steps each way fit.
constexpr double kError = 6.0;

// The failure points per computation, spread over it (about 1,500
// allocations each); QORV_MEMORY_EVERY=1 fails each of its allocations in
// turn instead (some 20 s).
int FailurePointCount() { return std::getenv("QORV_MEMORY_EVERY") ? 1 << 30 : 100; }

class AnalysisMemoryTest : public InversionTest {
 protected:
  // A conductor 5 m thick in a 100 ohm-m host, observed with 1 % of seeded
  // noise and fitted by the true model; only the conductor's resistivity is
  // free, which keeps an equivalence run to a few re-fits.
  StationData& InstallThinConductor() {
    TimeDomain = true;
    MakeGrid(true);
    StationData s = MakeSounding({{100, 2, 100}, {100, 5}}, true);
    std::mt19937_64 rng(11);
    std::normal_distribution<double> gauss(0.0, 0.01);
    for (double& v : s.Data[1][0]) v *= 1.0 + gauss(rng);
    s.ParamFixed[0] = {true, false, true};
    s.ThicknessFixed = {true, true};
    StationData& st = Install(s);
    StationForwardResponse(st, false, true, false);
    return st;
  }
};

// ---------------------------------------------------------------- computations

TEST_F(AnalysisMemoryTest, EveryFailedStepOfAnAnalysisLeavesTheStationAsItWas) {
  const struct {
    const char* name;
    std::function<void()> run;
    int points;
  } cases[] = {
      {"correlation map",
       [] {
         CorrelationMap map;
         CorrelationMisfitMap(0, 1, 5, 1, map);
       },
       FailurePointCount()},
      {"equivalence plot",
       [] {
         std::vector<EquivalentModel> models;
         arofdoubleM misfits;
         FindEquivalentModels(0, models, kError, misfits);
       },
       FailurePointCount()},
      {"equivalence plot with Calc",
       [] {
         std::vector<EquivalentModel> models;
         arofdoubleM misfits;
         FindEquivalentModelsAroundCalculated(0, models, kError, misfits);
       },
       FailurePointCount()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    InstallThinConductor();
    const StationData before = Project.Profile.Stations[0];
    const TrialInputs settings;
    const long total = AllocationsOf(c.run);
    ASSERT_GT(total, 100);
    ASSERT_TRUE(SameStation(Project.Profile.Stations[0], before));
    for (long at : FailurePoints(total, c.points)) {
      SCOPED_TRACE(at);
      bool thrown = false;
      FailAllocation(at);
      try {
        c.run();
      } catch (const std::bad_alloc&) {
        thrown = true;
      }
      const bool failed = Disarm();
      ASSERT_TRUE(failed);
      EXPECT_TRUE(thrown);
      ASSERT_TRUE(SameStation(Project.Profile.Stations[0], before));
      EXPECT_TRUE(TrialInputs{} == settings);
      EXPECT_FALSE(StopRequested);
    }
  }
}

// ---------------------------------------------------------------- windows

// Runs a click that fails at the n-th allocation; the failure leaves the
// click as it would reach the program's application object.
bool FailingClick(QWidget* target, long at) {
  FailAllocation(at);
  try {
    QTest::mouseClick(target, Qt::LeftButton);
  } catch (const std::bad_alloc&) {
  }
  return Disarm();
}

TEST_F(AnalysisMemoryTest, EquivalenceWindowThatRanOutOfMemoryClosesAndCalculatesAgain) {
  for (bool calc : {false, true}) {
    SCOPED_TRACE(calc ? "Calc" : "observed curves");
    TearDown();
    SetUp();
    InstallThinConductor();
    const StationData before = Project.Profile.Stations[0];
    TEquivalenceForm form(Project);
    form.Prepare();
    form.CheckBox1->setChecked(calc);
    form.Edit1->setText(QString::number(kError));
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    const long total = AllocationsOf([&] { QTest::mouseClick(form.SpeedButton1, Qt::LeftButton); });
    ASSERT_GT(total, 100);
    const size_t found = form.Models.size();
    ASSERT_GE(found, 2u);
    for (long at : {total / 4, total / 2, 3 * total / 4}) {
      SCOPED_TRACE(at);
      ASSERT_TRUE(FailingClick(form.SpeedButton1, at));
      EXPECT_FALSE(form.Busy());
      EXPECT_EQ(form.SpeedButton1->text(), "Calculate");
      EXPECT_TRUE(SameStation(Project.Profile.Stations[0], before));
    }
    // The next click calculates as the first did.
    QTest::mouseClick(form.SpeedButton1, Qt::LeftButton);
    EXPECT_EQ(form.Models.size(), found);
    // A last failure, then Esc closes the window.
    ASSERT_TRUE(FailingClick(form.SpeedButton1, total / 3));
    QTest::keyClick(&form, Qt::Key_Escape);
    EXPECT_FALSE(form.isVisible());
    EXPECT_TRUE(SameStation(Project.Profile.Stations[0], before));
  }
}

TEST_F(AnalysisMemoryTest, ContourPlotThatRanOutOfMemoryClosesAndCalculatesAgain) {
  InstallThinConductor();
  const StationData before = Project.Profile.Stations[0];
  TCorPlot plot(Project);
  plot.SetPair(0, 1, 5, 1);
  plot.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&plot));
  const long total = AllocationsOf([&] { QTest::mouseClick(plot.SpeedButton1, Qt::LeftButton); });
  ASSERT_TRUE(plot.HasMap());
  plot.ClearMap();
  ASSERT_TRUE(FailingClick(plot.SpeedButton1, total / 2));
  EXPECT_FALSE(plot.HasMap());
  EXPECT_TRUE(SameStation(Project.Profile.Stations[0], before));
  QTest::mouseClick(plot.SpeedButton1, Qt::LeftButton);
  EXPECT_TRUE(plot.HasMap());
  EXPECT_TRUE(SameStation(Project.Profile.Stations[0], before));
  QTest::keyClick(&plot, Qt::Key_Escape);
  EXPECT_FALSE(plot.isVisible());
}

}  // namespace
