#include "maps/auto_lines.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>

namespace {

using Pts = std::vector<Complex>;

// Stations every `step` along a straight run, with a little seeded noise.
void AddRun(Pts& p, Complex from, Complex to, int count, double noise, std::mt19937_64& rng) {
  std::uniform_real_distribution<double> u(-noise, noise);
  for (int i = 0; i < count; ++i) {
    const double t = count > 1 ? static_cast<double>(i) / (count - 1) : 0.0;
    p.push_back({from.Re + t * (to.Re - from.Re) + u(rng), from.Im + t * (to.Im - from.Im) + u(rng)});
  }
}

arofintM Sorted(arofintM v) {
  std::sort(v.begin(), v.end());
  return v;
}

arofintM Range(int from, int to) {
  arofintM v;
  for (int i = from; i < to; ++i) v.push_back(i);
  return v;
}

TEST(AutoLines, TwoParallelNoisyLinesInterleaved) {
  // Stations alternate between the lines, as a field crew would number them
  // when walking both; the south line comes first.
  std::mt19937_64 rng(7);
  std::uniform_real_distribution<double> u(-3, 3);
  Pts p;
  for (int i = 0; i < 21; ++i) {
    p.push_back({50.0 * i + u(rng), 200.0 + u(rng)});
    p.push_back({50.0 * i + u(rng), 0.0 + u(rng)});
  }
  std::vector<arofintM> lines;
  std::vector<arofcomplexM> traces;
  AutoLineGroups(p, lines, traces);
  ASSERT_EQ(lines.size(), 2u);
  arofintM south, north;
  for (int i = 0; i < 21; ++i) {
    north.push_back(2 * i);
    south.push_back(2 * i + 1);
  }
  EXPECT_EQ(Sorted(lines[0]), south);
  EXPECT_EQ(Sorted(lines[1]), north);
  // Each trace joins its line's two end stations, the one nearer the origin first.
  EXPECT_NEAR(traces[0][0].Re, 0.0, 3.0);
  EXPECT_NEAR(traces[0][1].Re, 1000.0, 3.0);
  EXPECT_NEAR(traces[1][1].Im, 200.0, 3.0);
}

TEST(AutoLines, LinesAlongXComeFirstThenLinesAlongY) {
  std::mt19937_64 rng(11);
  Pts p;
  AddRun(p, {2000, 0}, {2000, 1000}, 21, 2.0, rng);   // along y, east
  AddRun(p, {0, 600}, {1000, 600}, 21, 2.0, rng);     // along x, north
  AddRun(p, {-500, 25}, {-500, 1025}, 21, 2.0, rng);  // along y, west
  AddRun(p, {0, -300}, {1000, -300}, 21, 2.0, rng);   // along x, south
  std::vector<arofintM> lines;
  std::vector<arofcomplexM> traces;
  AutoLineGroups(p, lines, traces);
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(Sorted(lines[0]), Range(63, 84));
  EXPECT_EQ(Sorted(lines[1]), Range(21, 42));
  EXPECT_EQ(Sorted(lines[2]), Range(42, 63));
  EXPECT_EQ(Sorted(lines[3]), Range(0, 21));
}

TEST(AutoLines, AnLShapeBreaksIntoTwoLinesAtTheCorner) {
  std::mt19937_64 rng(3);
  Pts p;
  AddRun(p, {0, 0}, {500, 0}, 11, 1.0, rng);
  AddRun(p, {500, 50}, {500, 500}, 10, 1.0, rng);
  std::vector<arofintM> lines;
  std::vector<arofcomplexM> traces;
  AutoLineGroups(p, lines, traces);
  ASSERT_EQ(lines.size(), 2u);
  // The line along x first; every station in one of them, the corner in either.
  EXPECT_GT(std::abs(traces[0][1].Re - traces[0][0].Re), std::abs(traces[0][1].Im - traces[0][0].Im));
  EXPECT_LT(std::abs(traces[1][1].Re - traces[1][0].Re), std::abs(traces[1][1].Im - traces[1][0].Im));
  arofintM all = lines[0];
  all.insert(all.end(), lines[1].begin(), lines[1].end());
  EXPECT_EQ(Sorted(all), Range(0, 21));
  for (int i = 0; i < 10; ++i) EXPECT_NE(std::find(lines[0].begin(), lines[0].end(), i), lines[0].end()) << i;
  for (int i = 12; i < 21; ++i) EXPECT_NE(std::find(lines[1].begin(), lines[1].end(), i), lines[1].end()) << i;
}

TEST(AutoLines, RepeatedStationFollowsItsTwin) {
  Pts p;
  for (int i = 0; i < 10; ++i) p.push_back({25.0 * i, 0.0});
  p.push_back({75.1, 0.1});  // station 3 measured again
  std::vector<arofintM> lines;
  std::vector<arofcomplexM> traces;
  AutoLineGroups(p, lines, traces);
  ASSERT_EQ(lines.size(), 1u);
  ASSERT_EQ(lines[0].size(), 11u);
  const auto at = std::find(lines[0].begin(), lines[0].end(), 3);
  ASSERT_NE(at, lines[0].end());
  ASSERT_NE(at + 1, lines[0].end());
  EXPECT_EQ(*(at + 1), 10);
}

TEST(AutoLines, TooFewStationsGiveNoLine) {
  for (const Pts& p : {Pts{}, Pts{{0, 0}}, Pts{{0, 0}, {10, 0}}, Pts{{0, 0}, {0, 0.1}, {0, 0.2}}}) {
    std::vector<arofintM> lines;
    std::vector<arofcomplexM> traces;
    AutoLineGroups(p, lines, traces);
    EXPECT_TRUE(lines.empty()) << p.size();
    if (p.size() < 3) {
      EXPECT_GE(GroupByNeighbourChains(p, 1).Score, 1e30);
    }
  }
}

TEST(AutoLines, DeviationAngleIsFoldedToNinetyDegrees) {
  struct Case {
    Complex a, b, c;
    double deg;
  } cases[] = {
      {{1, 0}, {0, 0}, {-1, 0}, 0.0},  // straight on
      {{1, 0}, {0, 0}, {2, 0}, 0.0},   // the same direction
      {{1, 0}, {0, 0}, {0, 1}, 90.0},
      {{1, 1}, {0, 0}, {-1, 0}, 45.0},
      {{1, 0}, {0, 0}, {1, 0.36397023426620234}, 20.0},
  };
  for (const Case& c : cases) EXPECT_NEAR(DeviationAngle(c.a, c.b, c.c), c.deg, 1e-9);
}

}  // namespace

namespace {

// Layouts where a grid search is easy to get wrong: ties in distance,
// duplicates, points all in one place, lines and far-off coordinates.
struct SearchCase {
  const char* Name;
  Pts Points;
};

std::vector<SearchCase> SearchCases() {
  std::vector<SearchCase> cases;
  std::mt19937_64 rng(42);
  for (int n : {0, 1, 2, 3, 4, 7, 60, 300}) {
    std::uniform_real_distribution<double> u(0.0, 100.0);
    Pts p;
    for (int i = 0; i < n; ++i) p.push_back({u(rng), u(rng)});
    cases.push_back({"random", p});
  }
  {
    // Small clusters, closer and farther than the twin distance.
    std::uniform_real_distribution<double> u(0.0, 3.0), d(-0.4, 0.4);
    Pts p;
    for (int i = 0; i < 200; ++i) p.push_back({u(rng) + d(rng), u(rng) + d(rng)});
    cases.push_back({"dense clusters", p});
  }
  {
    Pts p;
    for (int i = 0; i < 40; ++i) p.push_back({5.0 * (i % 10), 5.0 * (i / 10)});
    for (int i = 0; i < 40; i += 3) p.push_back(p[static_cast<size_t>(i)]);  // exact duplicates
    cases.push_back({"lattice with duplicates", p});
  }
  {
    Pts p;
    for (int i = 0; i < 50; ++i) p.push_back({10.0 * i, 3.0 * i});
    cases.push_back({"collinear, evenly spaced", p});
  }
  cases.push_back({"all in one place", Pts(25, Complex{7.0, -3.0})});
  {
    Pts p;
    for (int i = 0; i < 30; ++i) {
      p.push_back({-150.0 + 10.0 * i, -150.0 + 10.0 * i});
      p.push_back({-150.0 + 10.0 * i, 150.0 - 10.0 * i});
    }
    cases.push_back({"two crossing lines", p});
  }
  {
    // UTM-sized coordinates: 0.3 m apart on a line far from the origin.
    Pts p;
    for (int i = 0; i < 60; ++i) p.push_back({512345.0 + 0.3 * i, 6712345.0 + 0.05 * (i % 3)});
    cases.push_back({"far from the origin", p});
  }
  {
    // One far point stretches the box: nearly everything shares a cell.
    Pts p;
    for (int i = 0; i < 50; ++i) p.push_back({0.01 * i, 0.02 * (i % 5)});
    p.push_back({1e6, 1e6});
    cases.push_back({"one outlier", p});
  }
  return cases;
}

TEST(AutoLines, GridSearchesMatchTheAllPairsSearches) {
  for (const SearchCase& c : SearchCases()) {
    SCOPED_TRACE(std::string(c.Name) + ", " + std::to_string(c.Points.size()) + " points");
    EXPECT_EQ(NearestThree(c.Points), NearestThreeAllPairs(c.Points));
    EXPECT_EQ(DuplicateTwins(c.Points), DuplicateTwinsAllPairs(c.Points));
  }
}

// Layouts whose chains break into many short groups that the join phase
// must put together again (or keep apart) exactly as a trial of every pair.
std::vector<SearchCase> JoinCases() {
  std::vector<SearchCase> cases = SearchCases();
  std::mt19937_64 rng(11);
  {
    // Rows of evenly spaced stations: across the rows in one scaling.
    Pts p;
    for (int row = 0; row < 6; ++row)
      for (int i = 0; i < 80; ++i) p.push_back({50.0 * i, 200.0 * row});
    cases.push_back({"regular rows", p});
  }
  {
    Pts p;
    for (int row = 0; row < 5; ++row) AddRun(p, {0.0, 150.0 * row}, {3000.0, 150.0 * row + 40.0}, 70, 4.0, rng);
    cases.push_back({"noisy slanted rows", p});
  }
  {
    // Far from the origin, with gaps that break the chains.
    Pts p;
    for (int row = 0; row < 4; ++row)
      for (int i = 0; i < 90; ++i)
        if (i % 13 != 5) p.push_back({456000.0 + 25.0 * i, 7100000.0 + 300.0 * row + 0.5 * (i % 2)});
    cases.push_back({"far rows with gaps", p});
  }
  {
    Pts p;
    AddRun(p, {0.0, 0.0}, {0.0, 2000.0}, 60, 2.0, rng);
    AddRun(p, {100.0, 0.0}, {100.0, 2000.0}, 60, 2.0, rng);
    AddRun(p, {-500.0, 1000.0}, {600.0, 1000.0}, 40, 2.0, rng);
    cases.push_back({"columns and a cross line", p});
  }
  return cases;
}

TEST(AutoLines, JoiningFromMomentsMatchesTheTrialOfEveryPair) {
  for (const SearchCase& c : JoinCases()) {
    for (int mode : {0, 1}) {
      SCOPED_TRACE(std::string(c.Name) + ", mode " + std::to_string(mode));
      const AutoGrouping fast = GroupByNeighbourChains(c.Points, mode);
      const AutoGrouping plain = GroupByNeighbourChainsAllPairs(c.Points, mode);
      EXPECT_EQ(fast.Groups, plain.Groups);
      EXPECT_EQ(fast.Score, plain.Score);
    }
  }
}

}  // namespace
