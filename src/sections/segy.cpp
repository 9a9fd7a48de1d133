#include "sections/segy.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "core/atomic_file.h"

namespace {

constexpr std::size_t kBinaryHeaderEnd = 3600;
constexpr std::size_t kTraceHeader = 240;
constexpr int kMaxTraces = 32000;
constexpr int kMaxOutTraces = 200;
constexpr int kMaxOutSamples = 400;

std::uint16_t Read16(const std::string& b, std::size_t at) {
  return static_cast<std::uint16_t>(static_cast<unsigned char>(b[at]) |
                                    (static_cast<unsigned char>(b[at + 1]) << 8));
}

std::uint32_t Read32(const std::string& b, std::size_t at) {
  std::uint32_t w = 0;
  for (int i = 3; i >= 0; --i) w = (w << 8) | static_cast<unsigned char>(b[at + i]);
  return w;
}

float BitsToFloat(std::uint32_t bits) {
  float f;
  std::memcpy(&f, &bits, sizeof f);
  return f;
}

int Nearest(double v) { return static_cast<int>(std::nearbyint(v)); }

void Fail(std::string* message, const std::string& text) {
  if (message) *message = text;
}

}  // namespace

std::uint32_t ByteSwap32(std::uint32_t w) {
  return (w >> 24) | ((w >> 8) & 0x0000FF00u) | ((w << 8) & 0x00FF0000u) | (w << 24);
}

std::uint32_t SegySwap32(std::uint32_t word, bool swap) { return swap ? ByteSwap32(word) : word; }

std::uint16_t SegySwap16(std::uint16_t word, bool swap) {
  return swap ? static_cast<std::uint16_t>((word >> 8) | (word << 8)) : word;
}

std::uint32_t IbmToIeee(std::uint32_t word) {
  const std::uint32_t sign = word & 0x80000000u;
  const int e = static_cast<int>((word >> 24) & 0x7F);
  std::uint32_t f = word & 0x00FFFFFFu;
  // A zero fraction is zero whatever the exponent says.
  if (f == 0) return sign;
  int k = 0;
  while ((f & 0x00800000u) == 0 && k < 23) {
    f <<= 1;
    ++k;
  }
  const int exponent = 4 * (e - 64) + 127 - 1 - k;
  if (exponent <= 0) return sign;  // below the normal range of a single
  if (exponent >= 255) return sign | 0x7F7FFFFFu;
  return sign | (static_cast<std::uint32_t>(exponent) << 23) | (f & 0x007FFFFFu);
}

float SegyReadFloat(std::uint32_t word, bool swap, bool ibm) {
  word = SegySwap32(word, swap);
  return BitsToFloat(ibm ? IbmToIeee(word) : word);
}

bool ReadSegyTraces(const std::string& b, ararofdoubleM& traces, std::string* message) {
  traces.clear();
  if (b.size() < kBinaryHeaderEnd + kTraceHeader) {
    Fail(message, "The SEG-Y file is too short for its headers");
    return false;
  }
  // The format code read little-endian lies in 1..8 only in a little-endian file.
  const std::uint16_t rawFormat = Read16(b, 3224);
  const bool swap = !(rawFormat >= 1 && rawFormat <= 8);
  const int format = static_cast<std::int16_t>(SegySwap16(rawFormat, swap));
  const int headerSamples = static_cast<std::int16_t>(SegySwap16(Read16(b, 3220), swap));
  if (format != 1 && format != 2 && format != 3 && format != 5) {
    Fail(message, "The SEG-Y sample format " + std::to_string(format) + " is not supported");
    return false;
  }
  const std::size_t width = format == 3 ? 2 : 4;
  std::size_t pos = kBinaryHeaderEnd;
  int length = -1;
  // Every byte after the binary header belongs to a whole trace: a file cut
  // anywhere, even inside a short last trace, is refused.
  while (pos < b.size()) {
    if (static_cast<int>(traces.size()) >= kMaxTraces) break;
    if (b.size() - pos < kTraceHeader) {
      Fail(message, "The SEG-Y file ends inside a trace header");
      traces.clear();
      return false;
    }
    int n = SegySwap16(Read16(b, pos + 114), swap);
    if (n == 0) n = headerSamples;
    const std::size_t trace = traces.size() + 1;
    if (n <= 0) {
      Fail(message, "The SEG-Y trace " + std::to_string(trace) + " has no samples");
      traces.clear();
      return false;
    }
    // Checked before anything is read or allocated: the samples must lie in the file.
    if (static_cast<std::size_t>(n) > (b.size() - pos - kTraceHeader) / width) {
      Fail(message, "The SEG-Y trace " + std::to_string(trace) + " runs past the end of the file");
      traces.clear();
      return false;
    }
    if (length >= 0 && n != length) {
      Fail(message, "The SEG-Y traces are of unequal length");
      traces.clear();
      return false;
    }
    length = n;
    arofdoubleM t(static_cast<std::size_t>(n));
    const std::size_t at = pos + kTraceHeader;
    for (int i = 0; i < n; ++i) {
      if (format == 3) {
        t[i] = static_cast<std::int16_t>(SegySwap16(Read16(b, at + 2 * i), swap));
        continue;
      }
      const std::uint32_t w = Read32(b, at + 4 * static_cast<std::size_t>(i));
      if (format == 2)
        t[i] = static_cast<float>(static_cast<std::int32_t>(SegySwap32(w, swap)));
      else
        t[i] = SegyReadFloat(w, swap, format == 1);
      if (!std::isfinite(t[i])) t[i] = 0.0;
    }
    traces.push_back(std::move(t));
    pos = at + static_cast<std::size_t>(n) * width;
  }
  if (traces.size() < 2 || length < 2) {
    Fail(message, "The SEG-Y file holds fewer than two traces of two samples");
    traces.clear();
    return false;
  }
  return true;
}

SegyPicture SegyTracesToPicture(const ararofdoubleM& in) {
  SegyPicture picture;
  const int T0 = static_cast<int>(in.size());
  if (T0 < 2 || in[0].size() < 2) return picture;
  const int S0 = static_cast<int>(in[0].size());
  // Box averages onto at most 200 traces of 400 samples.
  const int T = std::min(T0, kMaxOutTraces), S = std::min(S0, kMaxOutSamples);
  ararofdoubleM a(T, arofdoubleM(S, 0.0));
  std::vector<std::vector<int>> count(T, std::vector<int>(S, 0));
  for (int j = 0; j < T0; ++j) {
    const int jj = T0 > kMaxOutTraces ? static_cast<int>(static_cast<long long>(j) * kMaxOutTraces / T0) : j;
    const int n = std::min(S0, static_cast<int>(in[j].size()));
    for (int k = 0; k < n; ++k) {
      const int kk = S0 > kMaxOutSamples ? static_cast<int>(static_cast<long long>(k) * kMaxOutSamples / S0) : k;
      a[jj][kk] += in[j][k];
      ++count[jj][kk];
    }
  }
  arofdoubleM all;
  all.reserve(static_cast<std::size_t>(T) * S);
  for (int j = 0; j < T; ++j)
    for (int k = 0; k < S; ++k) {
      if (count[j][k] > 0) a[j][k] /= count[j][k];
      all.push_back(a[j][k]);
    }
  std::sort(all.begin(), all.end());
  const int N = static_cast<int>(all.size());
  const int c = std::clamp(Nearest(0.02 * N), 0, N - 1);
  const double lo = all[c], hi = all[std::max(c, N - 1 - c)];
  auto grey = [&](double v) -> std::uint8_t {
    // A flat section has no spread to scale by: mid grey.
    if (!(hi > lo)) return 128;
    // Clamped before the conversion: a sample far outside the 2-98 % spread
    // (a file of one huge value among small ones) is beyond any int.
    return static_cast<std::uint8_t>(Nearest(std::clamp(255.0 * (v - lo) / (hi - lo), 0.0, 255.0)));
  };
  auto spread = [](int n) {
    int s = 1;
    while (static_cast<long long>(n - 1) * (s + 1) + 1 <= 200) ++s;
    return s;
  };
  const int sx = spread(T), sy = spread(S);
  picture.Width = sx * (T - 1) + 1;
  picture.Height = sy * (S - 1) + 1;
  picture.Grey.assign(static_cast<std::size_t>(picture.Width) * picture.Height, 0);
  for (int j = 0; j + 1 < T; ++j) {
    const arofdoubleM& A = a[j];
    const arofdoubleM& B = a[j + 1];
    const int aEnd = j + 2 == T ? sx : sx - 1;
    for (int k = 0; k + 1 < S; ++k) {
      const int bEnd = k + 2 == S ? sy : sy - 1;
      for (int p = 0; p <= aEnd; ++p) {
        const double w = static_cast<double>(p) / sx;
        for (int q = 0; q <= bEnd; ++q) {
          const double cc = static_cast<double>(q) / sy;
          const double v = (1 - w) * ((1 - cc) * A[k] + cc * A[k + 1]) + w * ((1 - cc) * B[k] + cc * B[k + 1]);
          const int x = p + sx * j, y = q + sy * k;
          picture.Grey[static_cast<std::size_t>(y) * picture.Width + x] = grey(v);
        }
      }
    }
  }
  return picture;
}

bool LoadSegyPicture(const std::string& fileName, SegyPicture& picture, std::string* message) {
  std::string bytes;
  if (!ReadWholeFile(fileName, bytes, message)) return false;
  ararofdoubleM traces;
  if (!ReadSegyTraces(bytes, traces, message)) return false;
  picture = SegyTracesToPicture(traces);
  return true;
}
