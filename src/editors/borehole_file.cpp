#include "editors/borehole_file.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "core/atomic_file.h"
#include "core/number_text.h"
#include "core/sort_stats.h"
#include "editors/borehole_list_file.h"
#include "editors/program_units.h"

bool (*LoadBoreholeListFile)(const std::string& fileName, arcar& boreholes, std::string* error) =
    ReadBoreholeListFile;

namespace {

constexpr double kMarker = 153.0;
constexpr int kReservedHeader = 100;
constexpr int kReservedPerBorehole = 89;

class Writer {
 public:
  void D(double x) {
    const uint64_t bits = std::bit_cast<uint64_t>(x);
    for (int i = 0; i < 8; ++i) bytes.push_back(static_cast<char>((bits >> (8 * i)) & 0xFF));
  }
  void I(int x) { D(x); }
  void B(bool x) { D(x ? 1.0 : 0.0); }
  void S(const std::string& s) {
    D(static_cast<double>(s.size()));
    for (unsigned char c : s) D(c);
  }
  void LD(const arofdoubleM& v) {
    D(static_cast<double>(v.size()));
    for (double x : v) D(x);
  }
  void LI(const arofintM& v) {
    D(static_cast<double>(v.size()));
    for (int x : v) I(x);
  }
  void LC(const arofcomplexM& v) {
    D(static_cast<double>(v.size()));
    for (const Complex& c : v) {
      D(c.Re);
      D(c.Im);
    }
  }
  void LS(const arofstrM& v) {
    D(static_cast<double>(v.size()));
    for (const std::string& s : v) S(s);
  }
  std::string bytes;
};

// Reads the reals of the file one by one; every count is checked against what
// is left of the file before anything is allocated.
class Reader {
 public:
  explicit Reader(const std::string& bytes) : bytes_(bytes) {}
  size_t Left() const { return (bytes_.size() - pos_) / 8; }
  bool D(double& x) {
    if (Left() < 1) return Fail("the file ends early");
    uint64_t bits = 0;
    for (int i = 0; i < 8; ++i)
      bits |= static_cast<uint64_t>(static_cast<unsigned char>(bytes_[pos_ + i])) << (8 * i);
    pos_ += 8;
    x = std::bit_cast<double>(bits);
    return true;
  }
  bool I(int& x) {
    double d = 0;
    if (!D(d)) return false;
    if (!(std::fabs(d) < 2147483647.0)) return Fail("an integer out of range");
    x = static_cast<int>(std::nearbyint(d));
    return true;
  }
  bool B(bool& x) {
    int i = 0;
    if (!I(i)) return false;
    x = i != 0;
    return true;
  }
  // A list count whose items take perItem reals each.
  bool Count(size_t& n, size_t perItem) {
    double d = 0;
    if (!D(d)) return false;
    if (!(d >= 0) || d != std::floor(d) || d * perItem > static_cast<double>(Left()))
      return Fail("an impossible count");
    n = static_cast<size_t>(d);
    return true;
  }
  bool S(std::string& s) {
    size_t n = 0;
    if (!Count(n, 1)) return false;
    s.assign(n, '\0');
    for (char& c : s) {
      int code = 0;
      if (!I(code)) return false;
      if (code < 0 || code > 255) return Fail("a character code out of range");
      c = static_cast<char>(code);
    }
    return true;
  }
  bool LD(arofdoubleM& v) {
    size_t n = 0;
    if (!Count(n, 1)) return false;
    v.assign(n, 0.0);
    for (double& x : v)
      if (!D(x)) return false;
    return true;
  }
  bool LI(arofintM& v) {
    size_t n = 0;
    if (!Count(n, 1)) return false;
    v.assign(n, 0);
    for (int& x : v)
      if (!I(x)) return false;
    return true;
  }
  bool LC(arofcomplexM& v) {
    size_t n = 0;
    if (!Count(n, 2)) return false;
    v.assign(n, Complex{});
    for (Complex& c : v)
      if (!D(c.Re) || !D(c.Im)) return false;
    return true;
  }
  bool LS(arofstrM& v) {
    size_t n = 0;
    if (!Count(n, 1)) return false;
    v.assign(n, std::string());
    for (std::string& s : v)
      if (!S(s)) return false;
    return true;
  }
  bool Skip(size_t n) {
    if (Left() < n) return Fail("the file ends early");
    pos_ += 8 * n;
    return true;
  }
  bool Fail(const std::string& m) {
    if (error.empty()) error = m;
    return false;
  }
  std::string error;

 private:
  const std::string& bytes_;
  size_t pos_ = 0;
};

// Depths 0, D0, D0, D1, D1, ..., D(n-2), D(n-2), D(n-1).
arofdoubleM StepOutlineDepths(const arofdoubleM& depth) {
  arofdoubleM d;
  for (size_t k = 0; k < depth.size(); ++k) {
    d.push_back(k == 0 ? 0.0 : depth[k - 1]);
    d.push_back(depth[k]);
  }
  return d;
}

// Entry k of an editor-form layer list goes to 2k and 2k+1; entries that the
// list lacks take the default.
template <class T>
void DoubleLayerEntries(std::vector<T>& v, size_t n) {
  if (v.size() == 2 * n) return;
  std::vector<T> out(2 * n);
  for (size_t k = 0; k < n; ++k) out[2 * k] = out[2 * k + 1] = k < v.size() ? v[k] : T{};
  v = std::move(out);
}

bool ReadBorehole(Reader& in, carotagedata& b) {
  double spare = 0;
  if (!in.S(b.Caption) || !in.D(b.Position) || !in.D(b.GraphWidth) || !in.I(b.Kind) || !in.I(b.Norming) ||
      !in.I(b.DataIndex) || !in.B(b.LogScale) || !in.S(b.SourceFile) || !in.D(b.GraphLeft) ||
      !in.D(b.GraphRight) || !in.LC(b.LogPoints) || !in.LI(b.LayerColor) || !in.LI(b.LayerPattern) ||
      !in.LS(b.LayerText) || !in.D(b.ValueMin) || !in.D(b.ValueMax) || !in.I(b.CurveColor) ||
      !in.D(b.MedianValue) || !in.LD(b.Thickness) || !in.LD(b.Depth) || !in.D(b.SpareValue) ||
      !in.D(b.StationTopDepth) || !in.D(b.SurfaceDepth) || !in.D(b.X) || !in.D(b.Y) || !in.I(b.LineIndex) ||
      !in.I(b.StationIndex) || !in.B(b.HasCoordinates) || !in.Skip(kReservedPerBorehole))
    return false;
  double x2 = 0, y2 = 0, angle = 0, angle2 = 0;
  arofdoubleM dropped;
  if (!in.D(x2) || !in.D(y2) || !in.D(angle) || !in.D(spare) || !in.D(angle2) || !in.LD(dropped))
    return false;
  if (IsMissing(b.X)) b.X = x2;
  if (IsMissing(b.Y)) b.Y = y2;
  if (!IsMissing(angle2)) b.Angle = angle2;
  return true;
}

}  // namespace

void BoreholeToSectionForm(carotagedata& b) {
  if (b.Kind < 1 || b.Kind > 3) return;
  const size_t n = b.Depth.size();
  b.LogPoints.resize(2 * n);
  const arofdoubleM steps = StepOutlineDepths(b.Depth);
  for (size_t k = 0; k < 2 * n; ++k) b.LogPoints[k].Re = steps[k];
  DoubleLayerEntries(b.LayerColor, n);
  DoubleLayerEntries(b.LayerPattern, n);
  DoubleLayerEntries(b.LayerText, n);
}

void BoreholeToEditorForm(carotagedata& b) {
  if (b.Kind < 1 || b.Kind > 3) return;
  const size_t n = b.LogPoints.size() / 2;
  const auto every2nd = [n](const auto& v, auto fill) {
    std::decay_t<decltype(v)> out(n, fill);
    for (size_t j = 0; j < n && 2 * j < v.size(); ++j) out[j] = v[2 * j];
    return out;
  };
  b.Depth.assign(n, 0.0);
  for (size_t j = 0; j < n; ++j) b.Depth[j] = b.LogPoints[2 * j + 1].Re;
  if (b.Kind == 3) {
    // Value columns of a model parameter show as plain blue layers.
    b.LayerColor.assign(n, 16711680);
    b.LayerPattern.assign(n, 1);
  } else {
    b.LayerColor = every2nd(b.LayerColor, 0);
    b.LayerPattern = every2nd(b.LayerPattern, 0);
  }
  b.LayerText = every2nd(b.LayerText, std::string());
  LayerThicknessesFromDepths(b);
}

void LayerThicknessesFromDepths(carotagedata& b) {
  b.Thickness.resize(b.Depth.size());
  for (size_t j = 0; j < b.Depth.size(); ++j) b.Thickness[j] = b.Depth[j] - (j == 0 ? 0.0 : b.Depth[j - 1]);
}

bool SaveBoreholeFile(const std::string& fileName, arcar& boreholes, std::string* error) {
  Writer out;
  out.D(kMarker);
  for (int i = 0; i < kReservedHeader; ++i) out.D(MissingValue);
  out.D(ProgramWorksInKilometres() ? 1000.0 : 1.0);
  out.I(static_cast<int>(boreholes.size()));
  for (carotagedata& b : boreholes) {
    if (b.Caption.empty()) b.Caption = FloatToStrFixed(b.Position, 0, true);
    out.S(b.Caption);
    out.D(b.Position);
    out.D(b.GraphWidth);
    out.I(b.Kind);
    out.I(b.Norming);
    out.I(b.DataIndex);
    out.B(b.LogScale);
    out.S(b.SourceFile);
    out.D(b.GraphLeft);
    out.D(b.GraphRight);
    if (b.Kind == 2) {
      arofcomplexM steps;
      for (double d : StepOutlineDepths(b.Depth)) steps.push_back({d, 0.0});
      out.LC(steps);
    } else {
      out.LC(b.LogPoints);
    }
    out.LI(b.LayerColor);
    out.LI(b.LayerPattern);
    out.LS(b.LayerText);
    out.D(b.ValueMin);
    out.D(b.ValueMax);
    out.I(b.CurveColor);
    out.D(b.MedianValue);
    out.LD(b.Thickness);
    out.LD(b.Depth);
    out.D(b.SpareValue);
    out.D(b.StationTopDepth);
    out.D(b.SurfaceDepth);
    out.D(b.X);
    out.D(b.Y);
    out.I(b.LineIndex);
    out.I(b.StationIndex);
    out.B(b.HasCoordinates);
    for (int i = 0; i < kReservedPerBorehole; ++i) out.D(MissingValue);
    out.D(b.X);
    out.D(b.Y);
    out.D(b.Angle);
    out.D(0.0);
    out.D(b.Angle);
    out.LD({});
  }
  return WriteFileAtomically(fileName, out.bytes, error);
}

bool LoadBoreholeFile(const std::string& fileName, arcar& boreholes, std::string* error, bool editorShowing) {
  std::string bytes;
  if (!ReadWholeFile(fileName, bytes, error)) return false;
  Reader in(bytes);
  double marker = 0;
  if (!in.D(marker) || marker != kMarker) {
    if (LoadBoreholeListFile) return LoadBoreholeListFile(fileName, boreholes, error);
    if (error) *error = "Not a borehole file: " + fileName;
    return false;
  }
  double units = 0;
  size_t count = 0;
  // A borehole takes at least 123 reals (its fixed items and empty lists).
  if (!in.Skip(kReservedHeader) || !in.D(units) || !in.Count(count, 123)) {
    if (error) *error = "Bad borehole file " + fileName + ": " + in.error;
    return false;
  }
  const bool km = ProgramWorksInKilometres();
  double f = 1.0;
  if (!IsMissing(units)) f = units == 1.0 ? (km ? 0.001 : 1.0) : (km ? 1.0 : 1000.0);
  arcar loaded(count);
  for (carotagedata& b : loaded)
    if (!ReadBorehole(in, b)) {
      if (error) *error = "Bad borehole file " + fileName + ": " + in.error;
      return false;
    }
  for (carotagedata& b : loaded) {
    if (IsMissing(b.Y)) b.HasCoordinates = false;
    if (!IsMissing(b.X)) b.X *= f;
    if (!IsMissing(b.Y)) b.Y *= f;
    b.Position *= f;
    for (double& d : b.Depth) d *= f;
    for (double& d : b.Thickness) d *= f;
    for (Complex& p : b.LogPoints) p.Re *= f;
    const size_t n = b.Depth.size();
    if (!editorShowing && b.Kind != 0 && (b.LogPoints.empty() || b.LogPoints.size() == 2 * n))
      BoreholeToSectionForm(b);
  }
  // Records that were in the list keep the run-time state the file does not hold.
  for (size_t i = 0; i < boreholes.size(); ++i) {
    if (ReleaseBoreholeChartObjects) ReleaseBoreholeChartObjects(boreholes[i], i >= loaded.size());
    if (i < loaded.size()) {
      loaded[i].Elevation = boreholes[i].Elevation;
      loaded[i].MapObject = boreholes[i].MapObject;
    }
  }
  boreholes.swap(loaded);
  BoreholeFileName = fileName;
  PrepareLoggingCurves(boreholes);
  return true;
}

