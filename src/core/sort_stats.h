#pragma once

#include "core/arrays.h"

// Small sorts and two robust averages of the valid (non-missing) values.

// In place, ascending; exchanges neighbours until a pass makes no exchange.
void BubbleSortDoubles(arofdoubleM& values);
// The order an exchange sort by `>` leaves the keys in, without moving them:
// result[k] is the index of the key that ends at place k. Equal keys keep
// their order; a NaN key stays where it is and nothing passes it, so each run
// between NaNs is sorted on its own. N log N where the exchange sort is N^2.
std::vector<size_t> ExchangeSortOrder(const arofdoubleM& keys);
// In place, ascending, not stable. Strictly ascending input is left alone and
// strictly descending input is reversed; anything else is heap-sorted.
void HeapSortDoubles(arofdoubleM& values);
// Median of the values that are not MissingValue: 0 for an empty array,
// MissingValue when every value is missing, the mean of the middle two for an
// even count.
double Median(const arofdoubleM& values);
// Mean with iterative removal of outliers: the value farthest from the mean of
// the kept values is dropped until at most N * keepRatio (or one) remain; N is
// the count of valid values. MissingValue when there is none.
double TrimmedMean(const arofdoubleM& values, double keepRatio);
