#include "core/bem_layout.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "core/missing_value.h"

namespace {

template <class T>
T At(const std::string& bytes, size_t offset) {
  T v;
  std::memcpy(&v, bytes.data() + offset, sizeof(T));
  return v;
}

double Divisor(float raw) {
  const double r = std::nearbyint(static_cast<double>(raw));
  return std::isfinite(r) ? std::clamp(r, 1.0, 8.0) : 1.0;
}

bool Usable(double v) { return v != MissingValue && std::isfinite(v); }

}  // namespace

bool ReadBemHeader(const std::string& bytes, BemHeader& header) {
  if (bytes.size() < kBemHeaderBytes) return false;
  BemHeader h;
  h.RangeExponent = At<uint16_t>(bytes, 2);
  h.TimeBaseMs = At<int16_t>(bytes, 18);
  h.HalfCount = At<int16_t>(bytes, 22);
  h.Current = At<float>(bytes, 28);
  h.Y = At<float>(bytes, 32);
  h.X = At<float>(bytes, 36);
  h.TxArea = At<float>(bytes, 40);
  h.RxArea = At<float>(bytes, 44);
  h.Divisor1 = Divisor(At<float>(bytes, 48));
  h.Divisor2 = Divisor(At<float>(bytes, 52));
  header = h;
  return true;
}

double BemSample(const std::string& bytes, size_t index) { return At<float>(bytes, kBemHeaderBytes + 4 * index); }

size_t BemSampleCount(const std::string& bytes) {
  return bytes.size() < kBemHeaderBytes ? 0 : (bytes.size() - kBemHeaderBytes) / 4;
}

BemSplice FindBemSplice(const arofdoubleM& a) {
  const int n = static_cast<int>(a.size());
  const int half = n / 2, last = (n - 1) / 2;
  double best = 1e30;
  BemSplice s;
  bool found = false;
  for (int start = half - 2; start <= half; ++start) {
    if (start < 0) continue;
    for (int i = 0; i <= last - 4; ++i) {
      double m = 0;
      bool valid = true;
      for (int j = 0; j < 3; ++j) {
        const double first = a[static_cast<size_t>(i + j)], second = a[static_cast<size_t>(start + i + j)];
        if (!Usable(first) || !Usable(second)) valid = false;
        m += std::fabs(second - first) / (std::max(std::fabs(first), std::fabs(second)) + 1e-7);
      }
      m /= 3;
      if (valid && m < best) {
        best = m;
        s.Start = start;
        s.Index = i;
        found = true;
      }
    }
  }
  s.Join = found && best <= 0.5;
  if (!s.Join) return BemSplice{};
  for (int j = 0; j < 3; ++j)
    s.Shift += a[static_cast<size_t>(s.Start + s.Index + j)] - a[static_cast<size_t>(s.Index + j)];
  s.Shift /= 3;
  return s;
}

void ApplyBemSplice(const BemSplice& splice, arofdoubleM& samples) {
  if (!splice.Join) return;
  const int last = (static_cast<int>(samples.size()) - 1) / 2;
  for (int k = 0; k <= last; ++k)
    if (Usable(samples[static_cast<size_t>(k)])) samples[static_cast<size_t>(k)] += splice.Shift;
}
