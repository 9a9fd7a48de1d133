#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <random>
#include <sstream>
#include <string>

#include "core/field_data_file.h"
#include "core/missing_value.h"
#include "core/number_text.h"
#include "core/project_state.h"
#include "import_test_support.h"

// Answers every question: Yes to adding, two rows per window (and "2"
// wherever a number is asked for).
class AnsweringReaderPrompt : public ScriptedImportPrompt {
 public:
  std::optional<std::string> InputText(const std::string&, const std::string&, const std::string&) override {
    return "2";
  }
};

// The channel of a frequency (the installation orders channels by period);
// the channel count when none has it.
inline size_t ChannelOfFrequency(const ProfileData& prof, double f) {
  for (size_t j = 0; j < prof.Times.size(); ++j)
    if (std::fabs(prof.Times[j] * f - 1.0) < 1e-9) return j;
  return prof.Times.size();
}

// Real instrument files; tests that need them skip when the folder is absent.
inline std::string RealData(const std::string& relative) { return std::string(QORV_REALDATA_DIR) + "/" + relative; }
#define SKIP_WITHOUT_REALDATA()                                                                     \
  if (!std::filesystem::is_directory(QORV_REALDATA_DIR))                                              \
  GTEST_SKIP() << "real instrument files not found at " << QORV_REALDATA_DIR

// Lines joined with CR LF, as the instruments' software writes them.
inline std::string Crlf(std::initializer_list<const char*> lines) {
  std::string s;
  for (const char* l : lines) s += std::string(l) + "\r\n";
  return s;
}

// The value of station st's signal at the channel nearest to time t
// (MissingValue when none lies within 1e-6 relative, or the key differs
// when a key is given).
inline double SignalAt(const po& P, const StationData& st, double t, size_t row = 0, double key = -1) {
  const arofdoubleM& times = P.Profile.Times;
  size_t best = times.size();
  for (size_t j = 0; j < times.size(); ++j) {
    if (std::fabs(times[j] - t) > 1e-6 * std::fabs(t)) continue;
    if (key >= 0 && (j >= P.Profile.Currents.size() || P.Profile.Currents[j] != key)) continue;
    if (best == times.size() || std::fabs(times[j] - t) < std::fabs(times[best] - t)) best = j;
  }
  if (best == times.size() || row >= st.Data[1].size() || best >= st.Data[1][row].size()) return MissingValue;
  return st.Data[1][row][best];
}

// Everything a failed read must leave alone, as text.
inline std::string Fingerprint(const po& P) {
  std::ostringstream o;
  const ProfileData& p = P.Profile;
  o << p.FileName << '|' << p.Lines.size() << '|' << p.HasCurrents << '|';
  for (double t : p.Times) o << t << ',';
  o << '|';
  for (double k : p.Currents) o << k << ',';
  for (const StationData& s : p.AllStations) {
    o << '\n' << s.Title << ' ' << s.X << ' ' << s.Y << ' ' << s.Z << ' ' << s.Position << ' ' << s.Setup.Receivers.size();
    for (int c = 0; c < 2; ++c)
      for (const arofdoubleM& row : s.Data[c]) {
        o << '[';
        for (double v : row) o << v << ',';
      }
  }
  return o.str();
}

// The dispatcher's import into P as the Open command runs it, then the
// field-data file written and read back into a fresh project: both must
// hold the same stations.
inline void ExpectSameAfterRoundTrip(const po& A, const po& B) {
  ASSERT_EQ(A.Profile.AllStations.size(), B.Profile.AllStations.size());
  for (size_t k = 0; k < A.Profile.AllStations.size(); ++k) {
    const StationData& a = A.Profile.AllStations[k];
    const StationData& b = B.Profile.AllStations[k];
    SCOPED_TRACE("station " + std::to_string(k) + " " + a.Title);
    EXPECT_EQ(a.Title, b.Title);
    EXPECT_NEAR(a.X, b.X, 1e-9 * (1 + std::fabs(a.X)));
    EXPECT_NEAR(a.Y, b.Y, 1e-9 * (1 + std::fabs(a.Y)));
    EXPECT_NEAR(a.Z, b.Z, 1e-9 * (1 + std::fabs(a.Z)));
    EXPECT_EQ(a.Setup.TxType, b.Setup.TxType);
    ASSERT_EQ(a.Setup.Receivers.size(), b.Setup.Receivers.size());
    for (size_t r = 0; r < a.Setup.Receivers.size(); ++r) {
      EXPECT_EQ(a.Setup.Receivers[r].RxType, b.Setup.Receivers[r].RxType);
      EXPECT_EQ(a.Setup.Receivers[r].Sweeps.size(), b.Setup.Receivers[r].Sweeps.size());
    }
    // Every observed value comes back at its time.
    for (size_t r = 0; r < a.Data[1].size(); ++r)
      for (size_t j = 0; j < a.Data[1][r].size(); ++j) {
        const double v = a.Data[1][r][j];
        if (v == MissingValue) continue;
        const double key = A.Profile.HasCurrents && j < A.Profile.Currents.size() ? A.Profile.Currents[j] : -1;
        const double w = SignalAt(B, b, A.Profile.Times[j], r, B.Profile.HasCurrents ? key : -1);
        EXPECT_NEAR(w, v, 1e-9 * std::fabs(v)) << "receiver " << r << " time " << A.Profile.Times[j];
      }
  }
}

// Mutations of a valid file that a damaged or hostile copy may show: cut
// short, a byte changed, a line dropped or repeated, a number inflated.
inline std::string Mutated(const std::string& text, std::mt19937_64& rng) {
  if (text.empty()) return text;
  std::string s = text;
  std::uniform_int_distribution<size_t> pos(0, s.size() - 1);
  const auto lineStart = [&](size_t p) {
    const size_t b = s.rfind('\n', p);
    return b == std::string::npos ? 0 : b + 1;
  };
  switch (rng() % 6) {
    case 0:
      s.resize(pos(rng));
      break;
    case 1:
      s[pos(rng)] = static_cast<char>("0123456789 \t.-+e,#%\n\"x"[rng() % 23]);
      break;
    case 2: {
      const size_t a = lineStart(pos(rng));
      const size_t b = s.find('\n', a);
      s.erase(a, b == std::string::npos ? std::string::npos : b - a + 1);
      break;
    }
    case 3: {
      const size_t a = lineStart(pos(rng));
      const size_t b = s.find('\n', a);
      const std::string line = s.substr(a, b == std::string::npos ? std::string::npos : b - a + 1) + "\n";
      std::string many;
      for (int i = 0; i < 400; ++i) many += line;
      s.insert(a, many);
      break;
    }
    default: {
      // The first number at or after a random place becomes a huge, negative or odd one.
      static const char* const kNumbers[] = {"1e9", "-7", "1e300", "0", "99999999", "2.5e6", "nan", "-1e31"};
      size_t p = pos(rng);
      while (p < s.size() && !std::isdigit(static_cast<unsigned char>(s[p]))) ++p;
      size_t e = p;
      while (e < s.size() && (std::isdigit(static_cast<unsigned char>(s[e])) || s[e] == '.')) ++e;
      if (p < s.size()) s.replace(p, e - p, kNumbers[rng() % 8]);
      break;
    }
  }
  return s;
}

// Channel times equal to a list within rounding of the unit conversions.
#define EXPECT_TIMES(actual, ...)                                                        \
  do {                                                                                   \
    const arofdoubleM expected_ = __VA_ARGS__;                                           \
    ASSERT_EQ((actual).size(), expected_.size());                                        \
    for (size_t i_ = 0; i_ < expected_.size(); ++i_)                                     \
      EXPECT_NEAR((actual)[i_], expected_[i_], 1e-12 * expected_[i_]) << "channel " << i_; \
  } while (0)

// Calls a reader directly (no dispatcher, no installation) on files of the
// test's folder, as the dispatcher's request would hand them over.
class ReaderFixture : public ImportFixture {
 protected:
  using ReaderFunction = bool (*)(const ImportRequest&, po&, std::string&);
  bool ReadWith(ReaderFunction reader, const arofstrM& files, bool replace = true, Prompt* ask = nullptr) {
    ImportRequest q;
    q.FileName = files.front();
    q.Files = files;
    q.TempFolder = dir.Dir();
    q.Replace = replace;
    q.Ask = ask;
    return reader(q, P, message);
  }
  std::string message;
};
