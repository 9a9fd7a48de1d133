#include "core/sort_stats.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "core/missing_value.h"

namespace {

const double M = MissingValue;

TEST(SortStats, Median) {
  const struct {
    arofdoubleM values;
    double expected;
  } cases[] = {
      {{M, 5}, 5},
      {{}, 0},
      {{M}, M},
      {{M, M}, M},
      {{3, 1, 2}, 2},
      {{4, 1, 3, 2}, 2.5},
      {{7, 1, 5, 3, 9, 11, 13}, 7},
      {{4, 8}, 6},
      {{M, 9, M, 1, 5, M}, 5},
  };
  for (const auto& c : cases) EXPECT_EQ(Median(c.values), c.expected);
  const arofdoubleM untouched{3, 1, 2};
  Median(untouched);
  EXPECT_EQ(untouched, (arofdoubleM{3, 1, 2}));
}

TEST(SortStats, TrimmedMean) {
  EXPECT_EQ(TrimmedMean({1, 2, 3, 100}, 0.75), 2);
  EXPECT_EQ(TrimmedMean({1, 2, 3, 100}, 1), 26.5);
  EXPECT_EQ(TrimmedMean({M, 1, 2, M, 3, 100}, 0.75), 2);  // missing values are not counted
  EXPECT_EQ(TrimmedMean({M, M}, 0.5), M);
  EXPECT_EQ(TrimmedMean({}, 0.5), M);
  EXPECT_EQ(TrimmedMean({4}, 0.5), 4);
  // keepRatio 0 trims down to a single value: 100, then 1 and 2 go (the
  // first of equal distances each time), and 3 remains.
  EXPECT_EQ(TrimmedMean({1, 2, 3, 100}, 0), 3);
}

TEST(SortStats, HeapSortSpecialOrders) {
  arofdoubleM a{3, 2, 1};
  HeapSortDoubles(a);
  EXPECT_EQ(a, (arofdoubleM{1, 2, 3}));
  arofdoubleM b{2, 2, 1};
  HeapSortDoubles(b);
  EXPECT_EQ(b, (arofdoubleM{1, 2, 2}));
  arofdoubleM empty;
  HeapSortDoubles(empty);
  EXPECT_TRUE(empty.empty());
  arofdoubleM one{5};
  HeapSortDoubles(one);
  EXPECT_EQ(one, arofdoubleM{5});
}

TEST(SortStats, BothSortsAgreeWithTheStandardSort) {
  std::mt19937_64 rng(7);
  std::uniform_int_distribution<int> value(-5, 5);
  for (int n = 0; n < 40; ++n) {
    arofdoubleM v(n);
    for (double& x : v) x = value(rng);
    arofdoubleM expected = v;
    std::sort(expected.begin(), expected.end());
    arofdoubleM heap = v, bubble = v;
    HeapSortDoubles(heap);
    BubbleSortDoubles(bubble);
    EXPECT_EQ(heap, expected) << n;
    EXPECT_EQ(bubble, expected) << n;
  }
}

}  // namespace
