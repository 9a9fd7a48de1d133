#include "corrector/corrector_edits.h"

#include <algorithm>
#include <cmath>

#include "core/number_text.h"
#include "corrector/corrector_resistivity.h"

namespace corrector {
namespace {

bool Present(double v) { return v != MissingValue; }

stat* Current(CorrectorState& s) {
  if (s.CurrentStation < 0 || s.CurrentStation >= static_cast<int>(s.CorrStations.size())) return nullptr;
  return &s.CorrStations[s.CurrentStation];
}

int Comp(const CorrectorState& s) { return std::clamp(s.CurrentComponent, 0, 6); }

}  // namespace

void StackShade(int& r, int& g, int& b, int stack, int stacks) {
  const int step = static_cast<int>(std::nearbyint(std::max({r, g, b}) / static_cast<double>(std::max(stacks, 1))));
  for (int* ch : {&r, &g, &b}) *ch = *ch >= 128 ? std::max(*ch - stack * step, 0) : std::min(*ch + stack * step, 255);
}

void MarkEntry(CorrectorState& s, int entry, bool on) {
  stat* st = Current(s);
  if (!st || entry < 0 || entry >= static_cast<int>(st->Gates.size())) return;
  const int c = Comp(s);
  st->Gates[entry].Marks[2 * c] = st->Gates[entry].Marks[2 * c + 1] = on ? 1 : 0;
}

void SelectStack(CorrectorState& s, int entry, int chart, bool on) {
  stat* st = Current(s);
  if (!st || entry < 0 || entry >= static_cast<int>(st->Gates.size())) return;
  const int c = Comp(s), stack = st->Gates[entry].Stack;
  for (avsentry& e : st->Gates)
    if (e.Stack == stack && Present(e.Values[2 * c + chart])) e.Marks[2 * c] = e.Marks[2 * c + 1] = on ? 1 : 0;
}

void SelectStackAll(CorrectorState& s, int entry, bool on) {
  stat* st = Current(s);
  if (!st || entry < 0 || entry >= static_cast<int>(st->Gates.size())) return;
  const int stack = st->Gates[entry].Stack;
  for (avsentry& e : st->Gates)
    if (e.Stack == stack) e.Marks.fill(on ? 1 : 0);
}

void DeselectCurrentComponent(CorrectorState& s) {
  if (stat* st = Current(s))
    for (avsentry& e : st->Gates) e.Marks[2 * Comp(s)] = e.Marks[2 * Comp(s) + 1] = 0;
}

void DeselectAllComponents(CorrectorState& s) {
  if (stat* st = Current(s))
    for (avsentry& e : st->Gates) e.Marks.fill(0);
}

void FlipStackSign(CorrectorState& s, int stack, int chart) {
  if (stat* st = Current(s))
    for (avsentry& e : st->Gates) {
      double& v = e.Values[2 * Comp(s) + chart];
      if (e.Stack == stack && Present(v)) v = -v;
    }
}

void FlipStationSign(CorrectorState& s) {
  if (stat* st = Current(s))
    for (avsentry& e : st->Gates) {
      double& v = e.Values[2 * Comp(s)];
      if (Present(v)) v = -v;
    }
}

void RemoveSpline(CorrectorState& s) {
  if (stat* st = Current(s))
    for (avsentry& e : st->Gates) e.Fitted[2 * Comp(s)] = e.Fitted[2 * Comp(s) + 1] = MissingValue;
}

void ShiftResistivity(CorrectorState& s, int entry, bool grabbedFitted, double newRho, bool oneStack,
                      bool alsoFitted) {
  stat* st = Current(s);
  if (!st || entry < 0 || entry >= static_cast<int>(st->Gates.size()) || !(newRho > 0)) return;
  const int c = Comp(s);
  const bool dbdt = s.BFieldData == 0;
  const double grabbed = grabbedFitted ? st->Gates[entry].Fitted[2 * c + 1] : st->Gates[entry].Values[2 * c + 1];
  if (!Present(grabbed) || !(grabbed > 0)) return;
  const double delta = std::log(newRho) - std::log(grabbed);
  const int stack = st->Gates[entry].Stack;
  auto sign = [](double v) { return v < 0 ? -1.0 : 1.0; };
  for (avsentry& e : st->Gates) {
    if (oneStack && e.Stack != stack) continue;
    double& rho = e.Values[2 * c + 1];
    if (Present(rho) && rho > 0) {
      rho = std::exp(std::log(rho) + delta);
      const double v = SignalFromResistivity(dbdt, rho, e.Time, st->Moment, e.Pulse);
      // The new signal keeps the sign of the measured one.
      if (v != MissingValue) e.Values[2 * c] = Present(e.Values[2 * c]) ? sign(e.Values[2 * c]) * v : v;
    }
    if (alsoFitted) {
      double& f = e.Fitted[2 * c + 1];
      if (Present(f) && f > 0) {
        f = std::exp(std::log(f) + delta);
        const double v = SignalFromResistivity(dbdt, f, e.Time, st->Moment, st->Pulse);
        if (v != MissingValue) e.Fitted[2 * c] = Present(e.Fitted[2 * c]) ? sign(e.Fitted[2 * c]) * v : v;
      }
    }
  }
}

bool BufferInUse(const CorrectorState& s, int buffer) {
  for (const stat& st : s.CorrStations)
    for (const avsentry& e : st.Gates)
      for (int j = 14; j <= 40; ++j)
        if (Present(buffer == 1 ? e.Values[j] : e.Fitted[j])) return true;
  return false;
}

void StoreBuffer(CorrectorState& s, int buffer) {
  for (stat& st : s.CorrStations)
    for (avsentry& e : st.Gates)
      for (int j = 0; j < 14; ++j) {
        if (buffer == 1) {
          e.Values[14 + j] = e.Fitted[j];
          e.Weights[14 + j] = e.Errors[j];
        } else {
          e.Fitted[14 + j] = e.Fitted[j];
          e.Errors[14 + j] = e.Errors[j];
        }
      }
}

void RestoreBuffer(CorrectorState& s, int buffer, bool currentStationOnly, bool currentComponentOnly) {
  const int c = Comp(s);
  for (int i = 0; i < static_cast<int>(s.CorrStations.size()); ++i) {
    if (currentStationOnly && i != s.CurrentStation) continue;
    for (avsentry& e : s.CorrStations[i].Gates)
      for (int j = 0; j < 14; ++j) {
        if (currentComponentOnly && j != 2 * c && j != 2 * c + 1) continue;
        if (buffer == 1) {
          e.Fitted[j] = e.Values[14 + j];
          e.Errors[j] = e.Weights[14 + j];
        } else {
          e.Fitted[j] = e.Fitted[14 + j];
          e.Errors[j] = e.Errors[14 + j];
        }
      }
  }
}

void SetPointType(CorrectorState& s, int type) {
  stat* st = Current(s);
  if (!st) return;
  if (type == 1) {
    for (stat& other : s.CorrStations)
      if (other.PointType == 1) other.PointType = 0;
    s.ReferenceStation = s.CurrentStation;
  }
  st->PointType = type;
}

std::string StationStatusText(const CorrectorState& s) {
  if (s.CurrentStation < 0 || s.CurrentStation >= static_cast<int>(s.CorrStations.size())) return {};
  const stat& st = s.CorrStations[s.CurrentStation];
  return st.Name + " " + std::to_string(s.CurrentStation + 1) + "/" + std::to_string(s.CorrStations.size()) + " " +
         FloatToStrFixed(st.X, 0, true) + " " + FloatToStrFixed(st.Y, 0, true) + " " +
         FloatToStrFixed(st.Position, 0, true);
}

std::string ProcessingStatistic(const CorrectorState& s, int station) {
  if (station < 0 || station >= static_cast<int>(s.CorrStations.size())) return {};
  const stat& st = s.CorrStations[station];
  int withData = 0, processed = 0;
  std::string text;
  for (int i = 0; i < 7; ++i) {
    bool data = false, done = false;
    for (const avsentry& e : st.Gates) {
      data = data || Present(e.Values[2 * i]) || Present(e.Values[2 * i + 1]);
      done = done || Present(e.Fitted[2 * i]) || Present(e.Fitted[2 * i + 1]);
    }
    withData += data;
    processed += data && done;
    if (i < 3 && data && !done) text += i == 0 ? "X," : i == 1 ? "Y," : "Z,";
  }
  if (withData == 0) return {};
  return text + FloatToStrFixed(100.0 * processed / withData, 0, true) + "%";
}

std::string EntryTip(const CorrectorState& s, int entry) {
  if (s.CurrentStation < 0 || s.CurrentStation >= static_cast<int>(s.CorrStations.size())) return {};
  const stat& st = s.CorrStations[s.CurrentStation];
  if (entry < 0 || entry >= static_cast<int>(st.Gates.size())) return {};
  const avsentry& e = st.Gates[entry];
  const std::string file =
      e.FileIndex >= 0 && e.FileIndex < static_cast<int>(s.FileNames.size()) ? s.FileNames[e.FileIndex] : "";
  return "time:" + FloatToStrFixed(e.Time * 1000, 1, true) + " pulse:" + FloatToStrFixed(e.Pulse * 1000, 1, true) +
         " current:" + FloatToStrFixed(e.Current, 0, true) + " " + file + " stk" + std::to_string(e.Stack + 1);
}

}  // namespace corrector
