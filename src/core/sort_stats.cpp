/*
 * Sorts arrays of doubles in three ways and derives two averages that resist outliers. Median
 * sorts a filtered copy with BubbleSortDoubles, while TrimmedMean works unsorted with a mask, so
 * neither changes its input. The averages skip missing values; the sorts treat them as ordinary
 * numbers.
 */
#include "core/sort_stats.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "core/array_helpers.h"

void BubbleSortDoubles(arofdoubleM& values) {
  const size_t n = values.size();
  bool exchanged = true;
  while (exchanged) {
    exchanged = false;
    // Written as i + 1 < n because n - 1 would wrap round for an empty array.
    for (size_t i = 0; i + 1 < n; ++i) {
      if (values[i] > values[i + 1]) {
        std::swap(values[i], values[i + 1]);
        exchanged = true;
      }
    }
  }
}

std::vector<size_t> ExchangeSortOrder(const arofdoubleM& keys) {
  const size_t n = keys.size();
  std::vector<size_t> order(n);
  for (size_t i = 0; i < n; ++i) order[i] = i;
  const auto byKey = [&keys](size_t a, size_t b) { return keys[a] < keys[b]; };
  // Keys {3, 1, NaN, 2, 0} give the order {1, 0, 2, 4, 3}. Splitting at each NaN is also needed
  // because std::stable_sort requires a consistent ordering, which NaN breaks.
  for (size_t start = 0; start < n;) {
    size_t end = start;
    while (end < n && !std::isnan(keys[end])) ++end;
    std::stable_sort(order.begin() + static_cast<long>(start), order.begin() + static_cast<long>(end), byKey);
    start = end + 1;  // past the NaN, which keeps its place
  }
  return order;
}

void HeapSortDoubles(arofdoubleM& values) {
  const size_t n = values.size();
  bool ascending = true, descending = true;
  for (size_t i = 1; i < n; ++i) {
    // Equal neighbours clear both flags, so {1, 1, 2} goes through the heap.
    if (!(values[i] > values[i - 1])) ascending = false;
    if (!(values[i] < values[i - 1])) descending = false;
  }
  // Arrays of zero or one element also leave here, which keeps n - 1 below from wrapping round.
  if (ascending) return;
  if (descending) {
    std::reverse(values.begin(), values.end());
    return;
  }
  // Max-heap built by sifting each element up while it is strictly greater
  // than its parent.
  for (size_t i = 1; i < n; ++i) {
    size_t child = i;
    while (child > 0) {
      const size_t parent = (child - 1) / 2;
      if (!(values[child] > values[parent])) break;
      std::swap(values[child], values[parent]);
      child = parent;
    }
  }
  // The largest remaining value moves to place last, and the new root sinks within the places
  // before it.
  for (size_t last = n - 1; last > 0; --last) {
    std::swap(values[0], values[last]);
    size_t node = 0;
    for (;;) {
      size_t child = 2 * node + 1;
      if (child >= last) break;
      if (child + 1 < last && values[child + 1] > values[child]) ++child;
      if (values[node] >= values[child]) break;
      std::swap(values[node], values[child]);
      node = child;
    }
  }
}

double Median(const arofdoubleM& values) {
  arofdoubleM work;
  for (double v : values)
    if (!IsMissing(v)) work.push_back(v);
  const size_t count = work.size();
  if (count == 0) return values.empty() ? 0.0 : MissingValue;
  if (count == 1) return work[0];
  // The mean of two values needs no sorting.
  if (count == 2) return (work[0] + work[1]) / 2;
  BubbleSortDoubles(work);
  if (count % 2 == 0) return (work[count / 2 - 1] + work[count / 2]) / 2;
  return work[(count - 1) / 2];
}

double TrimmedMean(const arofdoubleM& values, double keepRatio) {
  const int n = CountValid(values);
  if (n == 0) return MissingValue;
  arofboolM kept(values.size(), 1);
  double mean = 0.0;
  int k = 0;
  do {
    double sum = 0.0;
    k = 0;
    for (size_t i = 0; i < values.size(); ++i) {
      if (kept[i] && !IsMissing(values[i])) {
        sum += values[i];
        ++k;
      }
    }
    mean = sum / k;
    if (k > 1) {
      size_t farthest = 0;
      // Starting below zero ensures a value is picked even when all kept values equal the mean.
      double distance = -1.0;
      for (size_t i = 0; i < values.size(); ++i) {
        if (kept[i] && !IsMissing(values[i]) && std::fabs(values[i] - mean) > distance) {
          distance = std::fabs(values[i] - mean);
          farthest = i;
        }
      }
      kept[farthest] = 0;
    }
  } while (k > n * keepRatio && k > 1);
  return mean;
}
