#include "core/sort_stats.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>
#include <random>

#include "core/missing_value.h"

namespace {

const double Miss = MissingValue;

TEST(SortStats, Median) {
  const struct {
    arofdoubleM values;
    double expected;
  } cases[] = {
      {{Miss, 5}, 5},
      {{}, 0},
      {{Miss}, Miss},
      {{Miss, Miss}, Miss},
      {{3, 1, 2}, 2},
      {{4, 1, 3, 2}, 2.5},
      {{7, 1, 5, 3, 9, 11, 13}, 7},
      {{4, 8}, 6},
      {{Miss, 9, Miss, 1, 5, Miss}, 5},
  };
  for (const auto& c : cases) EXPECT_EQ(Median(c.values), c.expected);
  const arofdoubleM untouched{3, 1, 2};
  Median(untouched);
  EXPECT_EQ(untouched, (arofdoubleM{3, 1, 2}));
}

TEST(SortStats, TrimmedMean) {
  EXPECT_EQ(TrimmedMean({1, 2, 3, 100}, 0.75), 2);
  EXPECT_EQ(TrimmedMean({1, 2, 3, 100}, 1), 26.5);
  EXPECT_EQ(TrimmedMean({Miss, 1, 2, Miss, 3, 100}, 0.75), 2);  // missing values are not counted
  EXPECT_EQ(TrimmedMean({Miss, Miss}, 0.5), Miss);
  EXPECT_EQ(TrimmedMean({}, 0.5), Miss);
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

// The line sort as an exchange sort of (key, index) pairs: neighbours swap
// while the left key is greater, so equal keys and NaN keys never pass each other.
std::vector<size_t> ExchangeSortReference(const arofdoubleM& keys) {
  std::vector<std::pair<double, size_t>> a;
  for (size_t i = 0; i < keys.size(); ++i) a.push_back({keys[i], i});
  for (bool swapped = true; swapped;) {
    swapped = false;
    for (size_t i = 0; i + 1 < a.size(); ++i) {
      if (a[i].first > a[i + 1].first) {
        std::swap(a[i], a[i + 1]);
        swapped = true;
      }
    }
  }
  std::vector<size_t> order;
  for (const auto& p : a) order.push_back(p.second);
  return order;
}

TEST(SortStats, ExchangeSortOrderKeepsTheExchangeSortsResult) {
  const double N = std::nan("");
  const double I = std::numeric_limits<double>::infinity();
  const struct {
    const char* name;
    arofdoubleM keys;
  } cases[] = {
      {"empty", {}},
      {"one", {3}},
      {"sorted", {0, 1, 2, 3, 4}},
      {"reversed", {4, 3, 2, 1, 0}},
      {"ties in order", {1, 1, 1, 0, 0}},
      {"ties reversed", {2, 2, 1, 1, 0, 0}},
      {"signed zeros tie", {0.0, -0.0, 0.0, -1}},
      {"infinities", {I, 1, -I, 0}},
      {"NaN in front", {N, 3, 1, 2}},
      {"NaN in the middle", {3, 1, N, 2, 0, 1}},
      {"NaN at the end", {3, 1, 2, N}},
      {"NaN between ties", {1, 0, N, 1, 0}},
      {"NaNs only", {N, N, N}},
      {"NaNs side by side", {2, N, N, 1, 0}},
  };
  for (const auto& c : cases) EXPECT_EQ(ExchangeSortOrder(c.keys), ExchangeSortReference(c.keys)) << c.name;

  // Long reversed runs with ties and scattered NaNs.
  std::mt19937_64 rng(11);
  std::uniform_int_distribution<int> key(0, 6), nan(0, 15);
  for (int n = 1; n < 200; n += 7) {
    arofdoubleM keys(n);
    for (int i = 0; i < n; ++i) keys[i] = nan(rng) == 0 ? N : (n - i) / 3 + key(rng) % 2;
    EXPECT_EQ(ExchangeSortOrder(keys), ExchangeSortReference(keys)) << n;
  }
}

}  // namespace
