/*
 * Implements value-style operations on the program's arrays: building changed copies, filling in
 * place, converting, scanning and ramping colours. Insertions share InsertSlot and deletions share
 * DeleteAt, which clamp the index so that no caller has to check it. The minimum functions go
 * through ScanMin, whose found flag and best value can be carried from one row to the next. The
 * colour ramp resolves its keys with ColorToRGB before it mixes them channel by channel. Nothing
 * here keeps state between calls.
 */
#include "core/array_helpers.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

// The new array one element longer, with the elements from index on moved up.
// The slot at index keeps its old element until the caller writes it; a slot
// appended at the end starts at zero.
template <class A>
A InsertSlot(const A& source, int& index) {
  const int high = static_cast<int>(source.size());
  // The index is a reference and leaves clamped to 0..size, so the caller can write result[index]
  // directly.
  index = std::clamp(index, 0, high);
  A result(source.size() + 1);
  std::copy(source.begin(), source.end(), result.begin());
  // Runs downwards so that no element is overwritten before it has moved. {1, 2, 3} with index 1
  // is first {1, 2, 3, 0}, then {1, 2, 2, 3}.
  for (int i = high; i > index; --i) result[i] = result[i - 1];
  return result;
}

template <class A>
A DeleteAt(const A& source, int index) {
  // Without this return, high would be -1 and std::clamp would get an upper bound below its lower
  // one.
  if (source.empty()) return {};
  const int high = static_cast<int>(source.size()) - 1;
  A result(source);
  result.erase(result.begin() + std::clamp(index, 0, high));
  return result;
}

constexpr double kNone = 1e20;

// The mode's test for a value and its "better than" rule for the minimum.
bool QualifiesForMin(double v, int mode) {
  if (mode == 1) return v > 0;
  if (mode == 2) return v < 0;
  return true;
}
// In mode 2 only negative values get this far, so the larger one is the nearer to zero.
bool BetterMin(double v, double best, int mode) { return mode == 2 ? v > best : v < best; }
// The result for "none" fails the mode's own test: mode 1 gives a negative number, mode 2 a
// positive one.
double NoneForMin(int mode) { return mode == 1 ? -kNone : kNone; }

// found and best belong to the caller and are updated, not reset. The first qualifying value is
// taken without a comparison, so the starting value of best never matters.
void ScanMin(const arofdoubleM& values, int mode, bool& found, double& best) {
  for (double v : values) {
    if (IsMissing(v) || !QualifiesForMin(v, mode)) continue;
    if (!found || BetterMin(v, best, mode)) best = v;
    found = true;
  }
}

}  // namespace

arofdoubleM CopyDoubleArray(const arofdoubleM& source) { return source; }
arofintM CopyIntArray(const arofintM& source) { return source; }
arofboolM CopyBoolArray(const arofboolM& source) { return source; }
arofstrM CopyStrArray(const arofstrM& source) { return source; }
arofcomplexM CopyComplexArray(const arofcomplexM& source) { return source; }
aroffloatM CopyExtendedArray(const aroffloatM& source) { return source; }
ararofdoubleM CopyDoubleMatrix(const ararofdoubleM& source) { return source; }
ararofintM CopyIntMatrix(const ararofintM& source) { return source; }
ararofcomplexM CopyComplexMatrix(const ararofcomplexM& source) { return source; }
araroffloatM CopyExtendedMatrix(const araroffloatM& source) { return source; }
arararofdoubleM CopyDoubleArray3D(const arararofdoubleM& source) { return source; }

void FillDoubleArray(arofdoubleM& values, double value) { std::fill(values.begin(), values.end(), value); }
void FillDoubleMatrix(ararofdoubleM& rows, double value) {
  for (auto& row : rows) FillDoubleArray(row, value);
}
void FillIntArray(arofintM& values, int value) { std::fill(values.begin(), values.end(), value); }
void FillBoolArray(arofboolM& values, bool value) {
  std::fill(values.begin(), values.end(), static_cast<unsigned char>(value ? 1 : 0));
}
void FillComplexArray(arofcomplexM& values, Complex value) { std::fill(values.begin(), values.end(), value); }
void ZeroComplexArray(arofcomplexM& values) { FillComplexArray(values, Complex{}); }
void ZeroComplexMatrix(ararofcomplexM& rows) {
  for (auto& row : rows) ZeroComplexArray(row);
}

arofdoubleM InsertIntoDoubleArray(const arofdoubleM& source, int index, double value) {
  arofdoubleM result = InsertSlot(source, index);
  // InsertSlot has to run first, because it clamps index. Skipping the write leaves the old
  // element in both places.
  if (!IsMissing(value)) result[index] = value;
  return result;
}

arofintM InsertIntoIntArray(const arofintM& source, int index, int value) {
  arofintM result = InsertSlot(source, index);
  if (value != 123456) result[index] = value;
  return result;
}

arofboolM InsertIntoBoolArray(const arofboolM& source, int index, bool value) {
  arofboolM result = InsertSlot(source, index);
  result[index] = value ? 1 : 0;
  return result;
}

arofcomplexM InsertIntoComplexArray(const arofcomplexM& source, int index, Complex value) {
  arofcomplexM result = InsertSlot(source, index);
  result[index] = value;
  return result;
}

arofdoubleM DeleteFromDoubleArray(const arofdoubleM& source, int index) { return DeleteAt(source, index); }
arofintM DeleteFromIntArray(const arofintM& source, int index) { return DeleteAt(source, index); }
arofboolM DeleteFromBoolArray(const arofboolM& source, int index) { return DeleteAt(source, index); }
arofcomplexM DeleteFromComplexArray(const arofcomplexM& source, int index) { return DeleteAt(source, index); }
arofstrM DeleteFromStrArray(const arofstrM& source, int index) { return DeleteAt(source, index); }

// Exchanges the buffers without copying elements; a reference to an element stays valid but then
// belongs to the other array.
void SwapDoubleArrays(arofdoubleM& a, arofdoubleM& b) { a.swap(b); }
void SwapDoubles(double& a, double& b) { std::swap(a, b); }
void SwapInts(int& a, int& b) { std::swap(a, b); }
void SwapComplex(Complex& a, Complex& b) { std::swap(a, b); }
void ReverseComplexArray(arofcomplexM& values) { std::reverse(values.begin(), values.end()); }

arofcomplexM DoublesToComplexArray(const arofdoubleM& values) {
  arofcomplexM result(values.size() / 2);
  for (size_t i = 0; i < result.size(); ++i) result[i] = {values[2 * i], values[2 * i + 1]};
  return result;
}

arofdoubleM ComplexToDoubleArray(const arofcomplexM& values) {
  arofdoubleM result;
  result.reserve(2 * values.size());
  for (const Complex& z : values) {
    result.push_back(z.Re);
    result.push_back(z.Im);
  }
  return result;
}

// MissingValue is not skipped here; a zero gives minus infinity and a negative value NaN.
arofdoubleM LnDoubleArray(const arofdoubleM& values) {
  arofdoubleM result(values.size());
  std::transform(values.begin(), values.end(), result.begin(), [](double v) { return std::log(v); });
  return result;
}

arofdoubleM ExpDoubleArray(const arofdoubleM& values) {
  arofdoubleM result(values.size());
  std::transform(values.begin(), values.end(), result.begin(), [](double v) { return std::exp(v); });
  return result;
}

void AppendDoublesAtIndices(const arofdoubleM& source, const arofintM& indices, arofdoubleM& target) {
  // Collected first, so that source and target may be the same array.
  arofdoubleM picked;
  for (int k : indices)
    if (k >= 0 && k < static_cast<int>(source.size())) picked.push_back(source[k]);
  target.insert(target.end(), picked.begin(), picked.end());
}

// Exact comparison: a NaN makes an array differ even from itself, while 0.0 and -0.0 count as
// equal.
bool SameDoubleArrays(const arofdoubleM& a, const arofdoubleM& b) { return a == b; }

arofintM FindMonotonicRuns(const arofdoubleM& values) {
  const int n = static_cast<int>(values.size());
  arofintM bounds{0};
  for (int i = 0; i + 1 < n; ++i) {
    const bool rising = values[i] < values[i + 1];
    // A turning point is an element where the direction changes; the first pair has no predecessor
    // to compare with. {1, 3, 2, 5} gives bounds 0, 1, 2, 3, and {1, 2, 3} just 0, 2.
    if (i > 0 && rising != (values[i - 1] < values[i])) bounds.push_back(i);
  }
  bounds.push_back(n - 1);
  return bounds;
}

bool NearlyEqual(double a, double b) {
  // The tolerance is relative: 100 and 100.0005 differ by about 5e-6 and pass, but 0 and 1e-30 do
  // not. The 1e-40 keeps two zeros from dividing 0 by 0.
  return std::fabs(a - b) / (std::max(std::fabs(a), std::fabs(b)) + 1e-40) < 1e-5;
}

int CountValid(const arofdoubleM& values) {
  return static_cast<int>(
      std::count_if(values.begin(), values.end(), [](double v) { return !IsMissing(v); }));
}

double SumValid(const arofdoubleM& values) {
  double sum = 0.0;
  for (double v : values)
    if (!IsMissing(v)) sum += v;
  return sum;
}

double MeanValid(const arofdoubleM& values) {
  const int count = CountValid(values);
  // Testing the count first avoids 0 / 0; SumValid alone returns 0 for an array without valid
  // values.
  return count == 0 ? MissingValue : SumValid(values) / count;
}

double MaxOfArray(const arofdoubleM& values, int mode) {
  // Mode 2 looks for the lowest value, so it starts from the high end. {-5, -2, 3} gives 3 in
  // modes 0 and 1 and -5 in mode 2, where MinOfArray gives -2.
  double best = mode == 2 ? kNone : -kNone;
  for (double v : values) {
    if (IsMissing(v)) continue;
    if (mode == 1) {
      if (v > 0 && v > best) best = v;
    } else if (mode == 2) {
      if (v < 0 && v < best) best = v;
    } else if (v > best) {
      best = v;
    }
  }
  return best;
}

double MinOfArray(const arofdoubleM& values, int mode) {
  bool found = false;
  double best = 0.0;
  ScanMin(values, mode, found, best);
  return found ? best : NoneForMin(mode);
}

double MinOfMatrix(const ararofdoubleM& rows, int mode) {
  bool found = false;
  double best = 0.0;
  // One found flag spans all rows, so an empty row or one without qualifying values leaves the
  // result of the others untouched.
  for (const auto& row : rows) ScanMin(row, mode, found, best);
  return found ? best : NoneForMin(mode);
}

int ColorToRGB(int color) {
  if (color >= 0) return color;
  // The classic desktop scheme, indexed by the low byte of a system colour code.
  static constexpr int kSystem[][3] = {
      {200, 200, 200}, {0, 0, 0},     {153, 180, 209}, {191, 205, 219}, {240, 240, 240}, {255, 255, 255},
      {100, 100, 100}, {0, 0, 0},     {0, 0, 0},       {0, 0, 0},       {180, 180, 180}, {244, 247, 252},
      {171, 171, 171}, {0, 120, 215}, {255, 255, 255}, {240, 240, 240}, {160, 160, 160}, {109, 109, 109},
      {0, 0, 0},       {0, 0, 0},     {255, 255, 255}, {105, 105, 105}, {227, 227, 227}, {0, 0, 0},
      {255, 255, 225}, {0, 0, 0},     {0, 102, 204},   {185, 209, 234}, {215, 228, 242}, {51, 153, 255},
      {240, 240, 240},
  };
  const unsigned index = static_cast<unsigned>(color) & 0xFFu;
  // Codes beyond the table resolve to black.
  if (index >= std::size(kSystem)) return 0;
  const int* c = kSystem[index];
  // Red goes into the lowest byte: entry 13, {0, 120, 215}, becomes 0x00D77800.
  return c[0] | (c[1] << 8) | (c[2] << 16);
}

arofintM MakeGradientColors(int steps, const arofintM& keys, int intervals) {
  // A negative step count gives an empty array; without keys the steps + 1 entries are all 0.
  if (steps < 0 || keys.empty()) return arofintM(std::max(steps + 1, 0));
  arofintM result(steps + 1);
  // Keys missing from a short list repeat the last one given.
  const auto key = [&](int i) { return keys[std::min<size_t>(static_cast<size_t>(i), keys.size() - 1)]; };
  // Here the keys are copied unresolved, so a system colour keeps its negative code. Returning
  // early also ensures that each interval below spans at least one step.
  if (steps <= intervals) {
    for (int j = 0; j <= steps; ++j) result[j] = key(j);
    return result;
  }
  for (int i = 0; i < intervals; ++i) {
    const int c0 = ColorToRGB(key(i));
    const int c1 = ColorToRGB(key(i + 1));
    // Integer bounds spread the remainder: 10 steps over 3 intervals give 0-3, 3-6 and 6-10. The
    // product is formed in long long so that it cannot overflow an int.
    const int from = static_cast<int>(static_cast<long long>(i) * steps / intervals);
    const int to = static_cast<int>(static_cast<long long>(i + 1) * steps / intervals);
    // The end is included, so an inner bound is written twice, both times with the colour of the
    // key the two intervals share.
    for (int j = from; j <= to; ++j) {
      int rgb = 0;
      for (int shift = 0; shift <= 16; shift += 8) {
        const int a = (c0 >> shift) & 0xFF;
        const int b = (c1 >> shift) & 0xFF;
        // The weight runs from 0 to 1, so the result stays within a byte and needs no mask before
        // the shift. From 0 to 255 over 4 steps, the first step gives 63.75, rounded to 64.
        const int v =
            static_cast<int>(std::nearbyint(a + (b - a) * static_cast<double>(j - from) / (to - from)));
        rgb |= v << shift;
      }
      result[j] = rgb;
    }
  }
  return result;
}
