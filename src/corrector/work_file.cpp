#include "corrector/work_file.h"

#include <cmath>
#include <cstring>

#include "core/atomic_file.h"
#include "core/number_text.h"

namespace corrector {
namespace {

class Writer {
 public:
  void Real(double v) {
    char b[8];
    std::memcpy(b, &v, 8);
    out_.append(b, 8);
  }
  void Int(int v) { Real(v); }
  void Bool(bool v) { Real(static_cast<unsigned char>(v) & 127); }
  // Each byte of the (UTF-8) text is one character code 0..255.
  void Str(const std::string& s) {
    Int(static_cast<int>(s.size()));
    for (unsigned char ch : s) Real(ch);
  }
  void Reals(const arofdoubleM& a) {
    Int(static_cast<int>(a.size()));
    for (double v : a) Real(v);
  }
  void Points(const arofcomplexM& a) {
    Int(static_cast<int>(a.size()));
    for (const Complex& p : a) {
      Real(p.Re);
      Real(p.Im);
    }
  }
  std::string out_;
};

struct Damaged {
  std::string why;
};

class Reader {
 public:
  explicit Reader(const std::string& b) : b_(b) {}
  size_t Left() const { return (b_.size() - pos_) / 8; }
  double Real() {
    if (pos_ + 8 > b_.size()) throw Damaged{"the file ends early"};
    double v;
    std::memcpy(&v, b_.data() + pos_, 8);
    pos_ += 8;
    return v;
  }
  int Int() {
    int v = 0;
    if (!RoundToInt32(Real(), v)) throw Damaged{"a count or index is not an integer"};
    return v;
  }
  bool Bool() {
    const int v = Int();
    if (v != 0 && v != 1) throw Damaged{"a switch is neither 0 nor 1"};
    return v == 1;
  }
  // A count of items of `size` reals each, checked against what is left.
  size_t Count(size_t size) {
    const int n = Int();
    if (n < 0 || static_cast<size_t>(n) * size > Left()) throw Damaged{"a count is larger than the file"};
    return static_cast<size_t>(n);
  }
  std::string Str() {
    const size_t n = Count(1);
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i) {
      const int ch = Int();
      if (ch < 0 || ch > 255) throw Damaged{"a character code is out of range"};
      s[i] = static_cast<char>(ch);
    }
    return s;
  }
  arofdoubleM Reals() {
    arofdoubleM a(Count(1));
    for (double& v : a) v = Real();
    return a;
  }
  arofcomplexM Points() {
    arofcomplexM a(Count(2));
    for (Complex& p : a) {
      p.Re = Real();
      p.Im = Real();
    }
    return a;
  }

 private:
  const std::string& b_;
  size_t pos_ = 0;
};

constexpr size_t kEntryReals = 7 + 5 * kSlots;

void WriteEntry(Writer& w, const avsentry& e) {
  w.Real(e.Time);
  w.Int(e.Reserved);
  w.Int(e.Stack);
  w.Int(e.FileIndex);
  w.Real(e.Pulse);
  w.Real(e.Ramp);
  w.Real(e.Current);
  for (int s = 0; s < kSlots; ++s) {
    w.Real(e.Values[s]);
    w.Real(e.Fitted[s]);
    w.Real(e.Weights[s]);
    w.Real(e.Errors[s]);
    w.Real(e.Marks[s]);
  }
}

avsentry ReadEntry(Reader& r) {
  avsentry e;
  e.Time = r.Real();
  e.Reserved = r.Int();
  e.Stack = r.Int();
  e.FileIndex = r.Int();
  e.Pulse = r.Real();
  e.Ramp = r.Real();
  e.Current = r.Real();
  for (int s = 0; s < kSlots; ++s) {
    e.Values[s] = r.Real();
    e.Fitted[s] = r.Real();
    e.Weights[s] = r.Real();
    e.Errors[s] = r.Real();
    e.Marks[s] = r.Real();
  }
  return e;
}

}  // namespace

std::string EncodeWorkFile(const CorrectorState& s) {
  Writer w;
  w.Reals(s.ReferenceLevels);
  w.Bool(s.SignalMode);
  w.Int(s.SignalDecades);
  w.Int(s.BFieldData);
  w.Int(s.CorrArrayType);
  w.Int(s.UtmZone);
  w.Int(static_cast<int>(s.CorrStations.size()));
  for (const stat& st : s.CorrStations) {
    w.Real(st.Position);
    w.Real(st.X);
    w.Real(st.Y);
    w.Real(st.Z);
    w.Real(st.Reserved);
    w.Str(st.Name);
    w.Int(static_cast<int>(st.Gates.size()));
    for (const avsentry& e : st.Gates) WriteEntry(w, e);
    w.Int(st.PointType);
    w.Int(st.Stacks);
    w.Points(st.Geometry);
    w.Real(st.Moment);
    w.Real(st.Pulse);
  }
  w.Int(s.CurrentStation);
  w.Int(s.RhoAxisMode);
  w.Int(s.Reserved11);
  w.Real(s.Reserved12);
  w.Real(s.ErrorWeightScale);
  w.Int(s.CurrentComponent);
  w.Real(s.Reserved15);
  w.Int(s.ComponentCount);
  w.Int(s.ProcessingMode);
  w.Int(s.CorrectionMode);
  w.Real(s.TimeWindowMin);
  w.Real(s.TimeWindowMax);
  w.Str(s.ExportMinText);
  w.Str(s.ExportMaxText);
  w.Int(s.ExportCount);
  w.Int(s.Smoothness);
  w.Bool(s.DisplayErrorBars);
  w.Bool(s.SmoothErrorGates);
  w.Int(s.ReferenceStation);
  w.Int(static_cast<int>(s.FileNames.size()));
  for (const std::string& f : s.FileNames) w.Str(f);
  return std::move(w.out_);
}

bool DecodeWorkFile(const std::string& bytes, CorrectorState& target, std::string* message) {
  CorrectorState s = target;
  try {
    if (bytes.size() % 8 != 0) throw Damaged{"the size is not a whole number of values"};
    Reader r(bytes);
    s.ReferenceLevels = r.Reals();
    if (s.ReferenceLevels.size() < 3) s.ReferenceLevels.resize(3, 0.0);
    s.SignalMode = r.Bool();
    s.SignalDecades = r.Int();
    s.BFieldData = r.Int();
    s.CorrArrayType = r.Int();
    s.UtmZone = r.Int();
    // A station takes at least 5 + 1 + 1 + 2 + 1 + 2 reals.
    s.CorrStations.assign(r.Count(12), stat{});
    for (stat& st : s.CorrStations) {
      st.Position = r.Real();
      st.X = r.Real();
      st.Y = r.Real();
      st.Z = r.Real();
      st.Reserved = r.Real();
      st.Name = r.Str();
      st.Gates.assign(r.Count(kEntryReals), avsentry{});
      for (avsentry& e : st.Gates) e = ReadEntry(r);
      st.PointType = r.Int();
      st.Stacks = r.Int();
      st.Geometry = r.Points();
      if (st.Geometry.size() < 20) st.Geometry.resize(20);
      st.Moment = r.Real();
      st.Pulse = r.Real();
    }
    const int stations = static_cast<int>(s.CorrStations.size());
    s.CurrentStation = r.Int();
    s.RhoAxisMode = r.Int();
    s.Reserved11 = r.Int();
    s.Reserved12 = r.Real();
    s.ErrorWeightScale = r.Real();
    s.CurrentComponent = r.Int();
    s.Reserved15 = r.Real();
    s.ComponentCount = r.Int();
    s.ProcessingMode = r.Int();
    s.CorrectionMode = r.Int();
    s.TimeWindowMin = r.Real();
    s.TimeWindowMax = r.Real();
    s.ExportMinText = r.Str();
    s.ExportMaxText = r.Str();
    s.ExportCount = r.Int();
    s.Smoothness = r.Int();
    s.DisplayErrorBars = r.Bool();
    s.SmoothErrorGates = r.Bool();
    s.ReferenceStation = r.Int();
    s.FileNames.assign(r.Count(1), std::string());
    for (std::string& f : s.FileNames) f = r.Str();
    if (r.Left() != 0) throw Damaged{"values follow the end of the work file"};
    if (s.CurrentStation < -1 || s.CurrentStation >= stations || s.ReferenceStation < -1 ||
        s.ReferenceStation >= stations)
      throw Damaged{"a station index is out of range"};
    if (s.CurrentComponent < 0 || s.CurrentComponent > 2) throw Damaged{"the component is out of range"};
    if (s.Smoothness < 0 || s.Smoothness > 10) throw Damaged{"the smoothness is out of range"};
    for (const stat& st : s.CorrStations)
      for (const avsentry& e : st.Gates)
        if (e.FileIndex < 0 || e.Stack < 0) throw Damaged{"a gate entry has a negative index"};
  } catch (const Damaged& d) {
    if (message) *message = d.why;
    return false;
  }
  // The component items follow the data read.
  for (int c = 0; c < 3; ++c) {
    s.ComponentEnabled[c] = false;
    for (const stat& st : s.CorrStations)
      for (const avsentry& e : st.Gates)
        if (e.Values[2 * c] != MissingValue) s.ComponentEnabled[c] = true;
  }
  target = std::move(s);
  return true;
}

bool WriteWorkFile(const std::string& path, const CorrectorState& s, std::string* message) {
  return WriteFileAtomically(path, EncodeWorkFile(s), message);
}

bool ReadWorkFile(const std::string& path, CorrectorState& s, std::string* message) {
  std::string bytes, why;
  if (!ReadWholeFile(path, bytes, &why)) {
    if (message) *message = "Cannot read the file\n" + path;
    return false;
  }
  if (!DecodeWorkFile(bytes, s, &why)) {
    if (message) *message = "Error in work file\n" + path + "\n" + why;
    return false;
  }
  return true;
}

}  // namespace corrector
