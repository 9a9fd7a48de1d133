#include "core/station_misfit.h"

#include <gtest/gtest.h>

#include "core/globals.h"

namespace {

struct MisfitCase {
  const char* name;
  bool timeDomain;
  ararofdoubleM data0, calc0, data1, calc1, w1;
  double expected;
};

StationData Make(const MisfitCase& c) {
  StationData s;
  s.ComponentUsed = {true, true};
  s.Data = {c.data0, c.data1};
  s.Calc = {c.calc0, c.calc1};
  ararofdoubleM w0 = c.data0;
  for (auto& row : w0) row.assign(row.size(), 1.0);
  s.Weights = {w0, c.w1};
  return s;
}

}  // namespace

TEST(StationMisfit, Table) {
  const double M = MissingValue;
  const MisfitCase cases[] = {
      {"identical", true, {}, {}, {{1, 2, 3}}, {{1, 2, 3}}, {{1, 1, 1}}, 0.0},
      {"d2 m1", true, {}, {}, {{2}}, {{1}}, {{1}}, 50.0},
      {"opposite sign halves", true, {}, {}, {{1}}, {{-1}}, {{1}}, 100.0},
      {"negative weight counts as positive", true, {}, {}, {{2}}, {{1}}, {{-2}}, 100.0},
      {"zero weight still counts a point", true, {}, {}, {{2, 2}}, {{1, 1}}, {{1, 0}}, 25.0},
      {"missing observed skipped", true, {}, {}, {{2, M}}, {{1, 5}}, {{1, 1}}, 50.0},
      {"time domain ignores component 0", true, {{1}}, {{100}}, {{2}}, {{1}}, {{1}}, 50.0},
      {"frequency domain uses both", false, {{2}}, {{1}}, {{1}}, {{1}}, {{1}}, 25.0},
  };
  for (const MisfitCase& c : cases) {
    ResetGlobalsToDefaults();
    TimeDomain = c.timeDomain;
    StationData s = Make(c);
    StationMisfit(s);
    EXPECT_NEAR(s.Misfit, c.expected, 1e-9) << c.name;
  }
  ResetGlobalsToDefaults();
}

TEST(StationMisfit, NothingToCompareIsNotComputed) {
  ResetGlobalsToDefaults();
  StationData s;
  s.ComponentUsed = {true, false};
  s.Data = {ararofdoubleM{{1}}, ararofdoubleM{{1}}};
  s.Calc = s.Data;
  s.Weights = s.Data;
  s.Misfit = 3;
  StationMisfit(s);
  EXPECT_EQ(s.Misfit, MissingValue);
}

TEST(StationMisfit, UncomputedCalculatedValueCountsNearlyFullWeight) {
  ResetGlobalsToDefaults();
  StationData s;
  s.ComponentUsed = {true, true};
  s.Data[1] = {{1.0}};
  s.Calc[1] = {{MissingValue}};
  s.Weights[1] = {{1.0}};
  StationMisfit(s);
  EXPECT_NEAR(s.Misfit, 100.0, 1e-6);
}
