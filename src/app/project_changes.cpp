#include "app/project_changes.h"

#include <cstdint>
#include <cstring>
#include <algorithm>
#include <atomic>
#include <functional>
#include <numeric>
#include <string>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/acquisition.h"
#include "core/project_file_writer.h"
#include "core/project_image.h"

namespace {

// The current line's working copies go back into the master set, as
// StoreCurrentLine does before a save (here on the image, not the project).
void TakeWorkingStations(const ProfileData& from, ProfileData& into) {
  if (from.Stations.SharesWith(from.AllStations)) return;
  if (from.Lines.empty()) {
    if (from.Stations.size() != from.AllStations.size()) return;
    for (size_t i = 0; i < from.Stations.size(); ++i) into.AllStations[i] = from.Stations[i];
    return;
  }
  if (from.CurrentLine < 0 || from.CurrentLine >= static_cast<int>(from.Lines.size())) return;
  const auto& indices = from.Lines[from.CurrentLine].StationIndices;
  if (indices.size() != from.Stations.size()) return;
  for (size_t i = 0; i < indices.size(); ++i)
    if (indices[i] >= 0 && static_cast<size_t>(indices[i]) < into.AllStations.size())
      into.AllStations[indices[i]] = from.Stations[i];
}

void DropDerivedValues(StationData& s) {
  for (auto& c : s.Calc) c.clear();
  for (auto& c : s.CalcReIm) c.clear();
  s.AppResData.clear();
  s.AppResCalc.clear();
  s.PseudoDepth.clear();
  s.Misfit = 0;
  // Set anew for the stations of a line each time it becomes current: the
  // place along the line, the link to the master set and the top depth
  // below the line's highest station (with the depths built on it).
  s.Position = 0;
  s.GlobalIndex = 0;
  s.TopDepth = 0;
  s.Depth.clear();
  for (auto& r : s.Ves) r.RhoCalc = 0;
  for (auto& r : s.Mt) r.RhoCalc = r.PhaseCalc = 0;
  // A step or a finite pulse has its waveform points built from its times.
  for (auto& receiver : s.Setup.Receivers)
    for (auto& sweep : receiver.Sweeps)
      if (sweep.PulseType != PulseUserDefined) sweep.UserShape.clear();
}

// A line's stations are put in order along it when the line becomes current,
// its two parallel lists together: their order follows browsing, while which
// stations lie at which positions does not. The lists are compared in one
// fixed order, by station.
void FixLineListOrder(linedata& line) {
  const size_t n = line.StationIndices.size();
  const bool parallel = line.Positions.size() >= n;
  std::vector<size_t> order(n);
  std::iota(order.begin(), order.end(), size_t{0});
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
    if (line.StationIndices[a] != line.StationIndices[b]) return line.StationIndices[a] < line.StationIndices[b];
    return parallel && line.Positions[a] < line.Positions[b];
  });
  arofintM indices(n);
  for (size_t k = 0; k < n; ++k) indices[k] = line.StationIndices[order[k]];
  line.StationIndices = std::move(indices);
  if (!parallel) return;
  arofdoubleM positions = line.Positions;
  for (size_t k = 0; k < n; ++k) positions[k] = line.Positions[order[k]];
  line.Positions = std::move(positions);
}

// Normalises an image as the comparison wants it: what only follows browsing
// and the window's looks is set to fixed values.
void DropViewState(ProjectImage& im) {
  for (linedata& line : im.Profile.Lines) FixLineListOrder(line);
  im.Profile.CurrentLine = 0;
  im.LineViewStates.clear();
  im.PseudoSectionViews = {};
  im.ModelSectionViews = {};
  im.ProfileChartViews = {};
  im.SectionStyleView.clear();
  im.PseudoSectionStyleView.clear();
  im.ProfileChartStyleView.clear();
  im.ModelChartView.clear();
  im.ModelTableView.clear();
  im.ProgramStyle = 0;
  im.HoldSettings = true;
}

// A 64-bit hash fed word by word. Each step is a one-to-one map of the state
// for a given word and of the word for a given state, so two inputs that
// differ in one item never end in the same value.
class Hasher {
 public:
  std::uint64_t Value() const { return h_; }
  void Word(std::uint64_t w) {
    h_ = (h_ ^ w) * 0x9E3779B97F4A7C15ULL;
    h_ ^= h_ >> 32;
  }
  void Bytes(const void* data, std::size_t n) {
    const auto* p = static_cast<const unsigned char*>(data);
    Word(n);
    for (; n >= 8; n -= 8, p += 8) {
      std::uint64_t w;
      std::memcpy(&w, p, 8);
      Word(w);
    }
    if (n > 0) {
      std::uint64_t w = 0;
      std::memcpy(&w, p, n);
      Word(w);
    }
  }
  void Int(std::int64_t v) { Word(static_cast<std::uint64_t>(v)); }
  void Real(double v) {
    std::uint64_t w;
    std::memcpy(&w, &v, 8);
    Word(w);
  }
  void Str(const std::string& s) { Bytes(s.data(), s.size()); }
  template <typename T>
  void Vec(const std::vector<T>& v) {
    static_assert(std::has_unique_object_representations_v<T> || std::is_floating_point_v<T>);
    Bytes(v.data(), v.size() * sizeof(T));
  }
  void Vec(const std::vector<Complex>& v) { Bytes(v.data(), v.size() * sizeof(Complex)); }
  template <typename T>
  void Vec2(const std::vector<std::vector<T>>& v) {
    Word(v.size());
    for (const auto& e : v) Vec(e);
  }

 private:
  std::uint64_t h_ = 0x84222325CBF29CE4ULL;
};

// The items of one station the project file stores, in the file's order,
// less the derived ones DropDerivedValues clears (place along the line, top
// depth and depths, link to the master set, misfit, pseudo-depths,
// calculated curves and resistivities, the built waveform points).
void HashLayerLimits(Hasher& h, const LayerModel& m) {
  h.Vec(m.Thickness);
  h.Vec(m.ThicknessLimits);
  h.Vec(m.ThicknessFixed);
  h.Vec(m.ThicknessRange);
  h.Vec(m.DepthLimits);
  h.Vec(m.DepthFixed);
  h.Vec(m.DepthRange);
  for (int k = 0; k < ParamKindCount; ++k) {
    h.Vec(m.Params[k]);
    h.Vec(m.ParamLimits[k]);
    h.Vec(m.ParamFixed[k]);
    h.Vec(m.ParamRange[k]);
  }
}

void HashStation(Hasher& h, const StationData& s) {
  h.Int(s.SpareInt);
  h.Vec(s.HeaderValues);
  h.Str(s.Title);
  h.Real(s.X);
  h.Real(s.Y);
  h.Real(s.Z);
  h.Vec(s.ReceiverNumbers);
  HashLayerLimits(h, s);
  for (int k = 0; k < ParamKindCount; ++k) h.Int(s.ParamActive[k]);
  for (int c = 0; c < 2; ++c) {
    h.Vec2(s.DataOrig[c]);
    h.Vec2(s.Data[c]);
    h.Vec2(s.WeightsOrig[c]);
    h.Vec2(s.Weights[c]);
    h.Int(s.ComponentUsed[c]);
  }
  h.Vec(s.TopLayer);
  const multireceiver& su = s.Setup;
  h.Int(su.TxTypeSaved);
  h.Vec(su.TxGeometry);
  h.Real(su.TxElevation);
  h.Real(su.RxElevation);
  h.Int(su.Mode);
  h.Int(su.SpareFlag);
  h.Word(s.Ves.size());
  for (const VesRecord& r : s.Ves)
    for (double v : {r.PosA, r.PosB, r.PosM, r.PosN, r.DistAM, r.DistAN, r.DistBM, r.DistBN, r.RhoObserved, r.Weight,
                     r.GeomFactor, r.MN, r.HalfAB})
      h.Real(v);
  h.Word(s.Mt.size());
  for (const MtRecord& r : s.Mt)
    for (double v : {r.Period, r.RhoObserved, r.Weight, r.PhaseObserved}) h.Real(v);
  for (const modrec& m : s.Models) {
    HashLayerLimits(h, m);
    h.Vec(m.Depth);
    h.Real(m.X);
    h.Real(m.Y);
    h.Real(m.Spare1);
    h.Real(m.Spare2);
    h.Str(m.Name);
  }
  h.Word(su.Receivers.size());
  for (const ABCDMNOPrecords& r : su.Receivers) {
    h.Real(r.TxSize);
    h.Real(r.RxSize);
    h.Int(r.DfDt);
    h.Int(r.RxType);
    h.Real(r.Factor);
    h.Vec(r.RxGeometry);
    h.Int(r.Tag1);
    h.Int(r.Tag2);
    h.Vec(r.TxGeometry);
    h.Int(r.TxType);
    h.Word(r.Sweeps.size());
    for (const timerecord& t : r.Sweeps) {
      h.Int(t.PulseType);
      h.Real(t.Pulse);
      h.Real(t.Pause);
      h.Int(t.Pulses);
      h.Int(t.Unipolar);
      h.Real(t.RampBack);
      h.Real(t.RampFront);
      if (t.PulseType == PulseUserDefined) h.Vec(t.UserShape);
    }
    h.Word(r.Gates.size());
    for (const tttkrecord& g : r.Gates) {
      h.Real(g.Time);
      h.Real(g.Pulse);
      h.Int(g.Sweep);
      h.Real(g.Window);
    }
  }
  h.Int(s.AppResFilter);
}

// The master set as a save would store it: the current line's working
// copies in place of their master stations (see TakeWorkingStations).
std::vector<const StationData*> StationsAsSaved(const ProfileData& pd) {
  std::vector<const StationData*> out;
  out.reserve(pd.AllStations.size());
  for (const StationData& s : pd.AllStations) out.push_back(&s);
  if (pd.Stations.SharesWith(pd.AllStations)) return out;
  if (pd.Lines.empty()) {
    if (pd.Stations.size() != pd.AllStations.size()) return out;
    for (size_t i = 0; i < pd.Stations.size(); ++i) out[i] = &pd.Stations[i];
    return out;
  }
  if (pd.CurrentLine < 0 || pd.CurrentLine >= static_cast<int>(pd.Lines.size())) return out;
  const auto& indices = pd.Lines[pd.CurrentLine].StationIndices;
  if (indices.size() != pd.Stations.size()) return out;
  for (size_t i = 0; i < indices.size(); ++i)
    if (indices[i] >= 0 && static_cast<size_t>(indices[i]) < out.size()) out[indices[i]] = &pd.Stations[i];
  return out;
}

// Lends the project's station arrays out for the life of the object, so that
// the project can be captured without them; they go back as they were (the
// working set shared with the master set or not).
class StationsSetAside {
 public:
  explicit StationsSetAside(ProfileData& pd) : pd_(pd) {
    std::swap(all_, pd_.AllStations);
    std::swap(work_, pd_.Stations);
  }
  ~StationsSetAside() {
    std::swap(all_, pd_.AllStations);
    std::swap(work_, pd_.Stations);
  }
  StationsSetAside(const StationsSetAside&) = delete;
  StationsSetAside& operator=(const StationsSetAside&) = delete;

 private:
  ProfileData& pd_;
  StationArray all_, work_;
};

}  // namespace

std::size_t ProjectContentFingerprint(const po& P) {
  ProjectImage im = CaptureProjectImage(P, true);
  TakeWorkingStations(P.Profile, im.Profile);
  for (StationData& s : im.Profile.AllStations) DropDerivedValues(s);
  DropViewState(im);
  // The file name is stored relative to the project's folder; any fixed
  // project name serves for a comparison.
  return std::hash<std::string>{}(EncodeProjectImage(im, true, "fingerprint.tdp"));
}

std::size_t ProjectContentDigest(po& P) {
  Hasher h;
  const std::vector<const StationData*> stations = StationsAsSaved(P.Profile);
  h.Word(stations.size());
  // The stations are hashed in blocks of a fixed size, a large survey's
  // side by side, and the blocks' values are taken in order: the digest is
  // the same however many threads made it.
  constexpr size_t kBlock = 1024;
  const size_t blocks = (stations.size() + kBlock - 1) / kBlock;
  std::vector<std::uint64_t> values(blocks);
  std::atomic<size_t> nextBlock{0};
  const auto hashBlocks = [&] {
    for (size_t b; (b = nextBlock.fetch_add(1)) < blocks;) {
      Hasher part;
      for (size_t i = b * kBlock; i < std::min(stations.size(), (b + 1) * kBlock); ++i) HashStation(part, *stations[i]);
      values[b] = part.Value();
    }
  };
  const size_t helpers = std::min<size_t>({blocks / 4, 7, std::max(1u, std::thread::hardware_concurrency()) - 1});
  std::vector<std::thread> threads;
  for (size_t t = 0; t < helpers; ++t) threads.emplace_back(hashBlocks);
  hashBlocks();
  for (std::thread& t : threads) t.join();
  for (std::uint64_t v : values) h.Word(v);
  std::string rest;
  {
    StationsSetAside aside(P.Profile);
    ProjectImage im = CaptureProjectImage(P, true);
    DropViewState(im);
    rest = EncodeProjectImage(im, true, "fingerprint.tdp");
  }
  h.Bytes(rest.data(), rest.size());
  return static_cast<std::size_t>(h.Value());
}
