#include "core/undo.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <exception>
#include <type_traits>

#include "core/heap_pages.h"
#include "core/number_text.h"
#include "core/open_progress.h"
#include "core/project_state.h"
#include "core/services.h"
#include "core/station_misfit.h"

namespace {

// Bitwise, so that a value that is not a number still equals itself and an
// untouched station never looks edited.
template <typename T>
bool Same(const std::vector<T>& a, const std::vector<T>& b) {
  static_assert(std::is_trivially_copyable_v<T>);
  return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(T)) == 0);
}

template <typename T>
bool Same(const std::vector<std::vector<T>>& a, const std::vector<std::vector<T>>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (!Same(a[i], b[i])) return false;
  return true;
}

template <typename T, size_t N>
bool Same(const std::array<T, N>& a, const std::array<T, N>& b) {
  for (size_t i = 0; i < N; ++i)
    if (!Same(a[i], b[i])) return false;
  return true;
}

// Every array of a model, in one fixed order.
static_assert(sizeof(LayerModel) == 28 * sizeof(std::vector<double>), "a new model array must be packed as well");
template <typename Model, typename F>
void ForEachArray(Model& m, F&& f) {
  for (auto& v : m.Params) f(v);
  f(m.Thickness);
  f(m.Depth);
  for (auto& v : m.ParamLimits) f(v);
  f(m.ThicknessLimits);
  f(m.DepthLimits);
  for (auto& v : m.ParamFixed) f(v);
  f(m.ThicknessFixed);
  f(m.DepthFixed);
  for (auto& v : m.ParamRange) f(v);
  f(m.ThicknessRange);
  f(m.DepthRange);
}

template <typename T>
void AppendArray(std::vector<unsigned char>& out, const std::vector<T>& v) {
  static_assert(std::is_trivially_copyable_v<T>);
  const auto n = static_cast<std::uint32_t>(v.size());
  const auto* first = reinterpret_cast<const unsigned char*>(v.data());
  const auto* last = first + v.size() * sizeof(T);
  const bool zero = std::all_of(first, last, [](unsigned char c) { return c == 0; });
  const auto* count = reinterpret_cast<const unsigned char*>(&n);
  out.insert(out.end(), count, count + sizeof n);
  out.push_back(zero ? 0 : 1);
  if (!zero) out.insert(out.end(), first, last);
}

// The packed form of a model, in a buffer reused from call to call.
const std::vector<unsigned char>& PackedBytes(const LayerModel& m) {
  thread_local std::vector<unsigned char> bytes;
  bytes.clear();
  ForEachArray(m, [&](const auto& v) { AppendArray(bytes, v); });
  return bytes;
}

// What an edit can change: the model, the observed data and the weights. The
// calculated curves follow the model and are only carried along.
bool SameEdit(const undoshown& u, const StationData& s) {
  return u.Model.Holds(s) && Same(u.Data, s.Data) && Same(u.Weights, s.Weights);
}

undounit Save(const StationData& s, int Index) {
  undounit u;
  static_cast<LayerModel&>(u) = s;
  u.StationIndex = Index;
  u.Calc = s.Calc;
  u.Data = s.Data;
  u.Weights = s.Weights;
  u.Misfit = s.Misfit;
  u.ResponseValid = s.ResponseValid;
  return u;
}

undoshown Keep(const StationData& s, int Index) {
  undoshown u;
  u.StationIndex = Index;
  u.Calc = s.Calc;
  u.Data = s.Data;
  u.Weights = s.Weights;
  u.Misfit = s.Misfit;
  u.ResponseValid = s.ResponseValid;
  u.Model.Pack(s);
  return u;
}

undounit Unkept(undoshown&& k) {
  undounit u;
  k.Model.Unpack(u);
  u.StationIndex = k.StationIndex;
  u.Calc = std::move(k.Calc);
  u.Data = std::move(k.Data);
  u.Weights = std::move(k.Weights);
  u.Misfit = k.Misfit;
  u.ResponseValid = k.ResponseValid;
  return u;
}

void SaveAll(po& P) {
  auto& stations = P.Profile.Stations;
  P.Undo.Shown.clear();
  P.Undo.Shown.reserve(stations.size());
  for (size_t i = 0; i < stations.size(); ++i) {
    P.Undo.Shown.push_back(Keep(stations[i], static_cast<int>(i)));
    OfferHeapForHugePages();
    OpenSetUpStep(i + 1, stations.size());
  }
}

// Observed data go back in place over the station's current shape; places
// the saved state does not have (channels cut since) are kept. Returns
// whether any observed value changed.
bool Restore(StationData& s, const undounit& u) {
  bool dataChanged = false;
  for (int c = 0; c < 2; ++c) {
    for (size_t r = 0; r < s.Data[c].size() && r < u.Data[c].size(); ++r) {
      for (size_t j = 0; j < s.Data[c][r].size() && j < u.Data[c][r].size(); ++j) {
        if (std::memcmp(&s.Data[c][r][j], &u.Data[c][r][j], sizeof(double)) != 0) dataChanged = true;
        s.Data[c][r][j] = u.Data[c][r][j];
      }
    }
  }
  s.Weights = u.Weights;
  s.Calc = u.Calc;
  s.Misfit = u.Misfit;
  s.ResponseValid = u.ResponseValid;
  static_cast<LayerModel&>(s) = u;
  return dataChanged;
}

void Apply(po& P, const std::vector<undounit>& States) {
  auto& stations = P.Profile.Stations;
  const int count = static_cast<int>(stations.size());
  bool dataChanged = false, current = false, others = false;
  for (const undounit& u : States) {
    if (u.StationIndex < 0 || u.StationIndex >= count) continue;
    dataChanged = Restore(stations[u.StationIndex], u) || dataChanged;
    (u.StationIndex == P.CurrentStation ? current : others) = true;
  }

  // The views may push while they follow; the restored state is no new step.
  ++P.Undo.Held;
  ViewServices& views = CurrentViews();
  const int station = P.CurrentStation;
  views.RedrawAllDataWindows(P, -1, !dataChanged);
  // The section's colour scale follows the restored models, whichever station they belong to.
  if (others || current) views.RefreshSections(P);
  if (current) {
    // The restored model may reach beyond the station chart's axes (a layer
    // deleted and brought back): they span it again.
    views.RecalcStation(P, station, true, true, true, true);
    views.RedrawCalculatedCurves(P, station);
    if (station >= 0 && station < static_cast<int>(stations.size())) {
      StationData& s = stations[station];
      StationMisfit(s);
      const std::string text = MisfitPercentText(s.Misfit);
      CurrentMainWindow().SetStatusText(3, MisfitStatusText(s.Misfit));
      CurrentMainWindow().SetModelTableCaption("Model table Err=" + text + "%" + CaptionPadding);
    }
  }
  --P.Undo.Held;
  // What is on screen now, recomputed curves included, is the state reached.
  for (const undounit& u : States)
    if (u.StationIndex >= 0 && u.StationIndex < static_cast<int>(P.Undo.Shown.size()) &&
        u.StationIndex < static_cast<int>(stations.size()))
      P.Undo.Shown[u.StationIndex] = Keep(stations[u.StationIndex], u.StationIndex);
}

int SlotOf(const undo& u, int Serial) {
  if (Serial <= 0) return -1;
  const auto it = std::find(u.Serial.begin(), u.Serial.end(), Serial);
  return it == u.Serial.end() ? -1 : static_cast<int>(it - u.Serial.begin());
}

}  // namespace

void PackedModel::Pack(const LayerModel& m) {
  const std::vector<unsigned char>& packed = PackedBytes(m);
  bytes_.assign(packed.begin(), packed.end());
}

bool PackedModel::Holds(const LayerModel& m) const {
  const std::vector<unsigned char>& packed = PackedBytes(m);
  return packed.size() == bytes_.size() && std::memcmp(packed.data(), bytes_.data(), packed.size()) == 0;
}

void PackedModel::Unpack(LayerModel& m) const {
  size_t pos = 0;
  ForEachArray(m, [&](auto& v) {
    using T = typename std::remove_reference_t<decltype(v)>::value_type;
    if (pos + sizeof(std::uint32_t) + 1 > bytes_.size()) {
      v.clear();  // nothing packed
      return;
    }
    std::uint32_t n = 0;
    std::memcpy(&n, bytes_.data() + pos, sizeof n);
    pos += sizeof n;
    const bool zero = bytes_[pos++] == 0;
    v.resize(n);
    if (n == 0) return;
    if (zero) {
      std::memset(static_cast<void*>(v.data()), 0, n * sizeof(T));
    } else {
      std::memcpy(static_cast<void*>(v.data()), bytes_.data() + pos, n * sizeof(T));
      pos += n * sizeof(T);
    }
  });
}

void UndoInit(undo& Undo) {
  Undo.Serial.fill(-1);
  for (undostep& s : Undo.Slots) s = undostep{};
  Undo.Shown.clear();
  Undo.ShownAside = false;
  Undo.Changed = false;
  Undo.Position = -1;
}

void UndoPush(po& P) {
  undo& u = P.Undo;
  if (u.Held > 0) return;
  auto& stations = P.Profile.Stations;
  if (u.Position < 0 || u.Shown.size() != stations.size()) {
    // The starting state; or the working set was replaced without anyone
    // emptying the store, and the old steps no longer fit it.
    UndoInit(u);
    u.Changed = true;
    u.Position = 0;
    SaveAll(P);
    return;
  }

  undostep step;
  for (size_t i = 0; i < stations.size(); ++i) {
    const StationData& s = stations[i];
    undoshown& shown = u.Shown[i];
    if (SameEdit(shown, s)) {
      // Recomputed curves of an unedited station: nothing to undo, but an
      // undo of a later edit should bring these back, not older ones.
      shown.Calc = s.Calc;
      shown.Misfit = s.Misfit;
      shown.ResponseValid = s.ResponseValid;
      continue;
    }
    step.Before.push_back(Unkept(std::move(shown)));
    shown = Keep(s, static_cast<int>(i));
    step.After.push_back(Save(s, static_cast<int>(i)));
  }
  if (step.After.empty()) return;

  u.Changed = true;
  // A new edit after an undo: the undone steps can no longer be redone.
  for (int& serial : u.Serial)
    if (serial > u.Position) serial = -1;
  int slot = -1;
  for (int i = 0; i < UndoSlotCount && slot < 0; ++i)
    if (u.Serial[i] < 0) slot = i;
  if (slot < 0) slot = static_cast<int>(std::min_element(u.Serial.begin(), u.Serial.end()) - u.Serial.begin());
  u.Position += 1;
  u.Serial[slot] = u.Position;
  u.Slots[slot] = std::move(step);
  NoteProjectChange(P);
}

void UndoSetShownAside(po& P) {
  undo& u = P.Undo;
  if (u.Held > 0 || u.Position < 0 || u.ShownAside) return;
  UndoPush(P);
  std::vector<undoshown>().swap(u.Shown);
  u.ShownAside = true;
}

void UndoBringShownBack(po& P) {
  undo& u = P.Undo;
  if (!u.ShownAside) return;
  u.ShownAside = false;
  SaveAll(P);
}

bool UndoAvailable(const po& P, int Direction) {
  const undo& u = P.Undo;
  if (u.Held > 0 || u.Position < 0) return false;
  return SlotOf(u, Direction < 0 ? u.Position : u.Position + 1) >= 0;
}

void UndoStep(po& P, int Direction) {
  undo& u = P.Undo;
  if (u.Held > 0 || u.Position < 0) return;
  // Edits made since the last push are recorded first: an undo then takes
  // back exactly them, and a redo no longer applies over them.
  UndoPush(P);
  const int slot = SlotOf(u, Direction < 0 ? u.Position : u.Position + 1);
  if (slot < 0) return;
  // Undo and redo change the project as an edit does, also when they lead
  // back to the state last saved.
  NoteProjectChange(P);
  if (Direction < 0) {
    Apply(P, u.Slots[slot].Before);
    u.Position -= 1;
  } else {
    Apply(P, u.Slots[slot].After);
    u.Position += 1;
  }
}

UndoGroup::UndoGroup(po& P) : p_(P), exceptions_(std::uncaught_exceptions()) {
  UndoPush(p_);
  ++p_.Undo.Held;
}

UndoGroup::~UndoGroup() {
  if (p_.Undo.Held > 0) --p_.Undo.Held;
  if (std::uncaught_exceptions() > exceptions_) return;
  UndoPush(p_);
}

bool UndoDiscardUnrecorded(po& P) {
  undo& u = P.Undo;
  auto& stations = P.Profile.Stations;
  if (u.Position < 0 || u.ShownAside || u.Shown.size() != stations.size()) return false;
  std::vector<undounit> back;
  for (size_t i = 0; i < stations.size(); ++i) {
    const undoshown& k = u.Shown[i];
    const StationData& s = stations[i];
    if (SameEdit(k, s) && std::memcmp(&k.Misfit, &s.Misfit, sizeof(double)) == 0) continue;
    undoshown copy = k;
    back.push_back(Unkept(std::move(copy)));
  }
  if (!back.empty()) Apply(P, back);
  return true;
}
