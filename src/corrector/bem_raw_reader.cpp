#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

#include "core/atomic_file.h"
#include "corrector/raw_readers.h"

namespace corrector {
namespace {

template <typename T>
T Get(const std::string& bytes, size_t offset) {
  T v;
  std::memcpy(&v, bytes.data() + offset, sizeof(T));
  return v;  // the files are little-endian, as the machines that read them
}

constexpr size_t kBemHeader = 64;

}  // namespace

const arofdoubleM& BemGateTimes() {
  static const arofdoubleM times = [] {
    const double us[] = {
        2.5,      12.5,     22.5,     32.5,     42.5,     52.5,     62.5,     72.5,     82.5,     92.5,
        107.5,    127.5,    147.5,    167.5,    192.5,    222.5,    257.5,    297.5,    342.5,    392.5,
        447.5,    517.5,    597.5,    687.5,    792.5,    912.5,    1052.5,   1217.5,   1407.5,   1622.5,
        1867.5,   2152.5,   2482.5,   2862.5,   3297.5,   3797.5,   4382.5,   5052.5,   5822.5,   6717.5,
        7747.5,   8932.5,   10297.5,  11872.5,  13687.5,  15782.5,  18197.5,  20977.5,  24187.5,  27892.5,
        32162.5,  37082.5,  42752.5,  49292.5,  56832.5,  65527.5,  75557.5,  87117.5,  100442.5, 133527.5,
        133527.5, 153957.5, 177512.5, 204672.5, 235987.5, 272092.5, 313722.5, 361722.5, 417062.5, 480872.5,
        554447.5, 639277.5, 737087.5, 849862.5};
    arofdoubleM t;
    for (double v : us) t.push_back(v * 1e-6);
    return t;
  }();
  return times;
}

bool ReadBemFile(const std::string& path, datarec& record, std::string* message) {
  std::string bytes;
  if (!ReadWholeFile(path, bytes)) {
    if (message) *message = "Cannot read the file\n" + path;
    return false;
  }
  auto fail = [&](const std::string& why) {
    if (message) *message = "Error in data file\n" + path + "\n" + why;
    return false;
  };
  if (bytes.size() < kBemHeader) return fail("the file is shorter than its header");
  const int pulseMs = Get<int16_t>(bytes, 18);
  const int n = Get<int16_t>(bytes, 22);
  const double current = Get<float>(bytes, 28);
  if (n < 0) return fail("negative gate count");
  if (!(std::isfinite(current) && current != 0)) return fail("the transmitter current is 0");
  // A file of another kind (a text file read as BEM) gives numbers no
  // instrument writes: say so rather than show a made-up decay.
  if (std::fabs(current) > 1e4 || pulseMs < 0)
    return fail("this is not a BEM file (transmitter current " + std::to_string(current) + " A, pulse " +
                std::to_string(pulseMs) + " ms)");
  datarec r;
  r.Pulse = pulseMs / 1000.0;
  r.Current = current;
  r.Y = Get<float>(bytes, 32);
  r.X = Get<float>(bytes, 36);
  const double area = Get<float>(bytes, 40);
  r.RxArea = Get<float>(bytes, 44);
  r.Z = 0;
  r.Ramp = 0;
  r.Component = CompZ;
  r.FileName = r.Name = BareFileName(path);
  const double side = area > 0 ? std::sqrt(area) : 0.0;
  r.Geometry = LoopGeometry(side, side, 3.0);
  auto divisor = [&](size_t offset) {
    const double d = Get<float>(bytes, offset);
    return std::clamp(std::isfinite(d) ? std::nearbyint(d) : 1.0, 1.0, 8.0);
  };
  const double d1 = divisor(48), d2 = divisor(52);
  // The samples: up to 2N values, first channel then second; a short file
  // gives fewer (the count never reads beyond the file's end).
  arofdoubleM a;
  for (size_t pos = kBemHeader; static_cast<int>(a.size()) < 2 * n && pos + 4 <= bytes.size(); pos += 4)
    a.push_back(Get<float>(bytes, pos) / current * 1e6 / d1 / d2);
  // The two channels overlap in time: find the shift Q and start i where they
  // agree best and lift the first channel's early part onto the second.
  const int M = static_cast<int>(a.size());
  const int half = M / 2, k = (M - 1) / 2;
  double best = 1e30;
  int bestQ = 0, bestI = 0;
  for (int Q = half - 2; Q <= half; ++Q) {
    for (int i = 0; i <= k - 4; ++i) {
      if (Q + i + 2 >= M || Q + i < 0) continue;
      double score = 0;
      for (int j = 0; j < 3; ++j) {
        const double p = a[Q + i + j], q = a[i + j];
        score += std::fabs(p - q) / (std::max(std::fabs(p), std::fabs(q)) + 1e-7);
      }
      score /= 3;
      if (score < best) {
        best = score;
        bestQ = Q;
        bestI = i;
      }
    }
  }
  const bool join = best <= 0.5;
  if (join) {
    double d = 0;
    for (int j = 0; j < 3; ++j) d += a[bestQ + bestI + j] - a[bestI + j];
    d /= 3;
    for (int s = 0; s <= k; ++s) a[s] += d;
  }
  const arofdoubleM& gates = BemGateTimes();
  for (int s = 0; s <= k && s < static_cast<int>(gates.size()); ++s) {
    if (gates[s] > r.Pulse) break;
    const int from = !join || s < bestI ? s : s + bestQ;
    if (from >= M) break;
    r.Samples.push_back({gates[s], a[from]});
  }
  record = std::move(r);
  return true;
}

bool ReadBemFiles(const arofstrM& paths, arofdatarec& alre, int& ImportArrayType, std::string* message) {
  arofdatarec records;
  for (const std::string& path : paths) {
    datarec r;
    if (!ReadBemFile(path, r, message)) return false;
    records.push_back(std::move(r));
  }
  alre = std::move(records);
  ImportArrayType = 0;
  return true;
}

}  // namespace corrector
