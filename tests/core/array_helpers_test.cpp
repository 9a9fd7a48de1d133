/*
 * Checks the small array helpers: inserting, deleting, extremes, sums, monotonic runs, colour
 * ramps, conversions and copies. Most tests hand a literal array to one helper and compare the
 * whole result, with edge cases such as empty input and indices out of range beside the plain
 * ones. MissingValue runs through many of them, because some helpers skip it, some read it as a
 * request and others treat it as an ordinary number.
 */
#include "core/array_helpers.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

const double M = MissingValue;

// An index out of range is clamped: -5 inserts at the front and 10 appends. Inserting the missing
// value past the last element has nothing to duplicate and appends 0.
TEST(ArrayHelpers, InsertIntoDoubleArray) {
  const arofdoubleM a{1, 2, 3};
  const struct {
    int index;
    double value;
    arofdoubleM expected;
  } cases[] = {
      {1, 7, {1, 7, 2, 3}},  {10, 7, {1, 2, 3, 7}}, {3, 7, {1, 2, 3, 7}},
      {-5, 7, {7, 1, 2, 3}}, {1, M, {1, 2, 2, 3}},  // the missing value duplicates the element at the index
      {0, M, {1, 1, 2, 3}},  {3, M, {1, 2, 3, 0}},  {9, M, {1, 2, 3, 0}},
  };
  for (const auto& c : cases) EXPECT_EQ(InsertIntoDoubleArray(a, c.index, c.value), c.expected) << c.index;
  EXPECT_EQ(a, (arofdoubleM{1, 2, 3}));
  EXPECT_EQ(InsertIntoDoubleArray({}, 0, 5), arofdoubleM{5});
  EXPECT_EQ(InsertIntoDoubleArray({}, 0, M), arofdoubleM{0});
}

TEST(ArrayHelpers, InsertIntoOtherArrays) {
  // For integers 123456 plays the part of the missing value: it duplicates the element at the
  // index, or appends 0 past the end.
  EXPECT_EQ(InsertIntoIntArray({1, 2, 3}, 1, 123456), (arofintM{1, 2, 2, 3}));
  EXPECT_EQ(InsertIntoIntArray({1, 2, 3}, 1, 9), (arofintM{1, 9, 2, 3}));
  EXPECT_EQ(InsertIntoIntArray({1, 2}, 7, 123456), (arofintM{1, 2, 0}));
  EXPECT_EQ(InsertIntoBoolArray({1, 1}, 1, false), (arofboolM{1, 0, 1}));
  // Complex arrays have no such marker; the missing values are inserted as they are.
  EXPECT_EQ(InsertIntoComplexArray({{1, 1}}, 0, {M, M}), (arofcomplexM{{M, M}, {1, 1}}));
}

TEST(ArrayHelpers, DeleteClampsTheIndex) {
  EXPECT_EQ(DeleteFromDoubleArray({1, 2, 3}, 5), (arofdoubleM{1, 2}));
  EXPECT_EQ(DeleteFromDoubleArray({1, 2, 3}, 1), (arofdoubleM{1, 3}));
  EXPECT_EQ(DeleteFromDoubleArray({1, 2, 3}, -1), (arofdoubleM{2, 3}));
  // Deleting from an empty array gives an empty array, so callers need not check first.
  EXPECT_EQ(DeleteFromDoubleArray({}, 0), arofdoubleM{});
  EXPECT_EQ(DeleteFromIntArray({4}, 0), arofintM{});
  EXPECT_EQ(DeleteFromStrArray({"a", "b"}, 0), arofstrM{"b"});
  EXPECT_EQ(DeleteFromComplexArray({{1, 2}, {3, 4}}, 9), (arofcomplexM{{1, 2}}));
  EXPECT_EQ(DeleteFromBoolArray({1, 0}, 0), arofboolM{0});
}

// The second argument picks the values that count: 0 takes all, 1 only positive ones, 2 only
// negative ones. When none is left, mode 1 gives -1e20 and mode 2 gives 1e20 for both functions,
// while mode 0 gives -1e20 for the maximum and 1e20 for the minimum.
TEST(ArrayHelpers, ExtremesSkipMissingValues) {
  const arofdoubleM v{M, -3, -1};
  EXPECT_EQ(MaxOfArray(v, 0), -1);
  EXPECT_EQ(MaxOfArray(v, 1), -1e20);
  EXPECT_EQ(MaxOfArray(v, 2), -3);
  EXPECT_EQ(MinOfArray(v, 0), -3);
  EXPECT_EQ(MinOfArray(v, 1), -1e20);
  EXPECT_EQ(MinOfArray(v, 2), -1);
  const arofdoubleM onlyMissing{M};
  EXPECT_EQ(MaxOfArray(onlyMissing, 0), -1e20);
  EXPECT_EQ(MaxOfArray(onlyMissing, 2), 1e20);
  EXPECT_EQ(MinOfArray(onlyMissing, 0), 1e20);
  EXPECT_EQ(MinOfArray(onlyMissing, 2), 1e20);
  EXPECT_EQ(MinOfArray({5, 0.5, 2}, 1), 0.5);
  EXPECT_EQ(MinOfArray({1e25, 2e25}, 0), 1e25);  // beyond the "none" value
}

TEST(ArrayHelpers, MinOfMatrix) {
  EXPECT_EQ(MinOfMatrix({{-1, -2}, {3, 0.5}}, 1), 0.5);
  EXPECT_EQ(MinOfMatrix({{-1, -2}, {3, 0.5}}, 0), -2);
  EXPECT_EQ(MinOfMatrix({{-1, -2}, {3, 0.5}}, 2), -1);
  // An empty row and a missing value leave nothing to compare, so the result is the same "none"
  // value as for a plain array in that mode.
  EXPECT_EQ(MinOfMatrix({{}, {M}}, 1), -1e20);
  EXPECT_EQ(MinOfMatrix({}, 0), 1e20);
  EXPECT_EQ(MinOfMatrix({{4, M}, {}, {M, 2}}, 0), 2);
}

TEST(ArrayHelpers, CountSumMean) {
  // With no valid values the mean is the missing value, which avoids a division by zero, while the
  // sum is 0.
  EXPECT_EQ(MeanValid({M}), M);
  EXPECT_EQ(SumValid({M}), 0);
  EXPECT_EQ(CountValid({M, 1, M, 3}), 2);
  EXPECT_EQ(MeanValid({M, 1, M, 3}), 2);
  EXPECT_EQ(MeanValid({}), M);
}

// The result lists the index where each run starts and then the last index. In the first case the
// values rise from 0 to 2, fall from 2 to 4 and rise to 5. An empty array gives last index -1.
TEST(ArrayHelpers, FindMonotonicRuns) {
  const struct {
    arofdoubleM values;
    arofintM expected;
  } cases[] = {
      {{1, 2, 3, 2, 2, 5}, {0, 2, 4, 5}},
      {{}, {0, -1}},
      {{4}, {0, 0}},
      {{1, 2, 3}, {0, 2}},
      {{3, 3, 3}, {0, 2}},  // equal neighbours fall
      {{1, 3, 2, 4}, {0, 1, 2, 3}},
  };
  for (const auto& c : cases) EXPECT_EQ(FindMonotonicRuns(c.values), c.expected);
}

TEST(ArrayHelpers, MakeGradientColors) {
  const arofintM keys{0x000000, 0x808080, 0xFFFFFF};
  // The first argument is the number of steps and the last the index of the final key, so 4 steps
  // give 5 colours and each pair of keys spans 2 of them.
  const arofintM ramp = MakeGradientColors(4, keys, 2);
  const int expected[] = {0, 64, 128, 192, 255};  // 191.5 rounds to 192
  ASSERT_EQ(ramp.size(), 5u);
  for (int j = 0; j < 5; ++j) {
    EXPECT_EQ(ramp[j] & 0xFF, expected[j]) << j;
    EXPECT_EQ((ramp[j] >> 8) & 0xFF, expected[j]) << j;
    EXPECT_EQ((ramp[j] >> 16) & 0xFF, expected[j]) << j;
  }
  // Red to blue: components ramp separately.
  const arofintM rb = MakeGradientColors(2, {0x0000FF, 0xFF0000}, 1);
  // Halfway between 0 and 255 is 127.5, which rounds up to 0x80 in both red and blue.
  EXPECT_EQ(rb, (arofintM{0x0000FF, 0x800080, 0xFF0000}));
  // Few steps: the keys as they are, system colours unresolved.
  const int btnFace = static_cast<int>(0x8000000Fu);
  EXPECT_EQ(MakeGradientColors(1, {btnFace, 7, 9}, 2), (arofintM{btnFace, 7}));
  // Resolved in a ramp: the button face colour is (240, 240, 240).
  EXPECT_EQ(MakeGradientColors(2, {btnFace, btnFace}, 1)[1], 0xF0F0F0);
  EXPECT_EQ(ColorToRGB(0x123456), 0x123456);
}

TEST(ArrayHelpers, ConversionsAndScans) {
  // Values are taken in pairs, so the odd fifth one is dropped.
  EXPECT_EQ(DoublesToComplexArray({1, 2, 3, 4, 5}), (arofcomplexM{{1, 2}, {3, 4}}));
  EXPECT_EQ(ComplexToDoubleArray({{1, 2}, {3, 4}}), (arofdoubleM{1, 2, 3, 4}));
  arofcomplexM z{{1, 0}, {2, 0}, {3, 0}};
  ReverseComplexArray(z);
  EXPECT_EQ(z, (arofcomplexM{{3, 0}, {2, 0}, {1, 0}}));
  const arofdoubleM e = ExpDoubleArray(LnDoubleArray({1, 10, 0.5}));
  EXPECT_DOUBLE_EQ(e[1], 10);
  EXPECT_DOUBLE_EQ(LnDoubleArray({M})[0], std::log(M));  // missing is an ordinary number here
  arofdoubleM target{9};
  // Indices outside the source, here -1 and 3, are skipped; repeated ones are copied again, and
  // the target's old content stays in front.
  AppendDoublesAtIndices({10, 11, 12}, {2, -1, 3, 0, 2}, target);
  EXPECT_EQ(target, (arofdoubleM{9, 12, 10, 12}));
  arofdoubleM self{1, 2};
  // Source and target may be the same array, although appending to it can move its storage.
  AppendDoublesAtIndices(self, {1, 0}, self);
  EXPECT_EQ(self, (arofdoubleM{1, 2, 2, 1}));
  EXPECT_TRUE(SameDoubleArrays({1, M}, {1, M}));
  EXPECT_FALSE(SameDoubleArrays({1, 2}, {1, 2, 3}));
  // The tolerance lies between 5e-6 and 2e-5 for values near 1.
  EXPECT_TRUE(NearlyEqual(1.0, 1.0 + 5e-6));
  EXPECT_FALSE(NearlyEqual(1.0, 1.0 + 2e-5));
  EXPECT_TRUE(NearlyEqual(0.0, 0.0));
}

TEST(ArrayHelpers, CopiesAreIndependentAndFillsKeepLengths) {
  ararofdoubleM m{{1, 2}, {3}};
  ararofdoubleM c = CopyDoubleMatrix(m);
  // Writing to the copy must not reach the original, so the rows have to be copied as well as the
  // outer array.
  c[1][0] = 7;
  EXPECT_EQ(m[1][0], 3);
  FillDoubleMatrix(m, 0.5);
  EXPECT_EQ(m, (ararofdoubleM{{0.5, 0.5}, {0.5}}));
  ararofcomplexM z{{{1, 1}}, {{2, 2}, {3, 3}}};
  ZeroComplexMatrix(z);
  EXPECT_EQ(z[1], (arofcomplexM{{0, 0}, {0, 0}}));
  arofdoubleM a{1}, b{2, 3};
  SwapDoubleArrays(a, b);
  EXPECT_EQ(a, (arofdoubleM{2, 3}));
  EXPECT_EQ(b, arofdoubleM{1});
}

}  // namespace
