#include "core/station_ops.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/array_helpers.h"
#include "core/globals.h"

// Entry 59 once repeated entry 60; it is the geometric mean of its
// neighbours, as the spacing of the table goes.
const std::array<double, 74> StandardTimes = {
    2.5e-6,     1.25e-5,    2.25e-5,    3.25e-5,    4.25e-5,    5.25e-5,    6.25e-5,    7.25e-5,
    8.25e-5,    9.25e-5,    1.075e-4,   1.275e-4,   1.475e-4,   1.675e-4,   1.925e-4,   2.225e-4,
    2.575e-4,   2.975e-4,   3.425e-4,   3.925e-4,   4.475e-4,   5.175e-4,   5.975e-4,   6.875e-4,
    7.925e-4,   9.125e-4,   1.0525e-3,  1.2175e-3,  1.4075e-3,  1.6225e-3,  1.8675e-3,  2.1525e-3,
    2.4825e-3,  2.8625e-3,  3.2975e-3,  3.7975e-3,  4.3825e-3,  5.0525e-3,  5.8225e-3,  6.7175e-3,
    7.7475e-3,  8.9325e-3,  1.02975e-2, 1.18725e-2, 1.36875e-2, 1.57825e-2, 1.81975e-2, 2.09775e-2,
    2.41875e-2, 2.78925e-2, 3.21625e-2, 3.70825e-2, 4.27525e-2, 4.92925e-2, 5.68325e-2, 6.55275e-2,
    7.55575e-2, 8.71175e-2, 0.1004425,  0.115809,   0.1335275,  0.1539575,  0.1775125,  0.2046725,
    0.2359875,  0.2720925,  0.3137225,  0.3617225,  0.4170625,  0.4808725,  0.5544475,  0.6392775,
    0.7370875,  0.8498625};

double ModuleErrorLevel = 1.0;

double ErrorToWeight(bool Absolute, double Error, double Value) {
  const double e = Absolute ? Error : std::fabs(Error * Value / 100.0);
  if (e == 0.0) return 1.0;
  const double v = std::fabs(Value);
  return v >= 2.0 * e ? 1.0 - e / v : v / (4.0 * e);
}

void ErrorBarBounds(int Component, double& Upper, double& Lower, double Value, double Weight) {
  Upper = Lower = Value;
  if (Weight == 1.0) return;
  if (TimeDomain) {
    if (Value == 0.0) return;
    const double w = std::max(0.001, Weight);
    const double f = 2.0 * Value * (1.0 - w);
    const double h = Value / (2.0 * w);
    const double half =
        std::fabs(ErrorToWeight(true, f, Value) - Weight) > std::fabs(ErrorToWeight(true, h, Value) - Weight)
            ? h
            : f;
    Upper = Value + half;
    Lower = Value - half;
    const double r = std::max(std::fabs(Upper), std::fabs(Lower)) / std::fabs(Value);
    Lower = Value / r;
    Upper = Value * r;
    return;
  }
  if (Weight >= 1.0) return;
  if (Component == 0) {
    const double g = std::min(1.0 / (4.0 / ModuleErrorLevel + 1.0), Weight);
    const double half = (ModuleErrorLevel / g - ModuleErrorLevel) / 2.0;
    Lower = std::pow(10.0, std::log10(Value) - half);
    Upper = std::pow(10.0, std::log10(Value) + half);
  } else {
    const double g = std::min(1.0 / (180.0 / DataErrorLevel + 1.0), Weight);
    const double half = (DataErrorLevel / g - DataErrorLevel) / 2.0;
    Lower = Value - half;
    Upper = Value + half;
  }
}

void SortDoublesAscending(arofdoubleM& Values) {
  bool swapped = true;
  while (swapped) {
    swapped = false;
    for (size_t i = 0; i + 1 < Values.size(); ++i) {
      if (Values[i] > Values[i + 1]) {
        std::swap(Values[i], Values[i + 1]);
        swapped = true;
      }
    }
  }
}

int StandardTimeIndex(double T) {
  for (size_t i = 0; i < StandardTimes.size(); ++i) {
    if (std::fabs(T - StandardTimes[i]) / std::min(T, StandardTimes[i]) < 0.01) return static_cast<int>(i);
  }
  return -1;
}

void SetQuantityCaptions(const po& P) {
  if (TimeDomain) {
    DataKindNames = {"Apparent resistivity", "Voltage"};
    DataKindShortNames = {"ra", "u"};
    DataKindLabels = {"<font name=symbol>r<font name=arial size=-3>a",
                      "<font name=arial>U<font name=arial size=-3>"};
    DataKindLabelsScaled = {"<font name=symbol>r<font name=arial size=-3>a",
                            "<font name=arial>U<font name=arial size=-2>\xC2\xB7"
                            "10<font name=arial size=-1><SUPER><font name=arial "
                            "size=-2>6"};
    DataKindColumnNames = {"ro_a", "u_t"};
    DataKindFonts = {"symbol", "arial"};
    DataKindMeasured = {false, true};
    DataKindEditable = {false, true};
    ModelChartAxisScale = {0, 2};
    ParamDataKinds[0] = 0;
    return;
  }
  const auto& st = P.Profile.Stations;
  const bool loopData = !st.empty() && (st[0].Setup.Mode == 98 || st[0].Setup.Mode == 99);
  const std::string n0 = loopData ? "Apparent resistivity" : "Module";
  const std::string s0 = loopData ? "ra" : "a";
  const std::string l0 = loopData ? "<font name=symbol>r<font name=arial size=-3>a"
                                  : "<font name=symbol>M<font name=arial size=-3>";
  DataKindNames = {n0, "Phase"};
  DataKindShortNames = {s0, "f"};
  DataKindLabels = {l0, "<font name=symbol>f<font name=arial size=-3>"};
  DataKindLabelsScaled = {l0, "<font name=symbol>f\xC2\xB0<font name=arial size=-3>"};
  DataKindColumnNames = {"amp", "pha"};
  DataKindFonts = {"arial", "symbol"};
  DataKindMeasured = {true, true};
  DataKindEditable = {true, false};
  ModelChartAxisScale = {0, 1};
  ParamDataKinds[0] = -1;
}

void BuildComputeMask(int Mode, const ararofdoubleM& First, const ararofdoubleM& Second,
                      ararofdoubleM& Mask) {
  Mask = First;
  for (size_t r = 0; r < Mask.size(); ++r) {
    for (size_t j = 0; j < Mask[r].size(); ++j) {
      if (TimeDomain) {
        if (Mode > 0) Mask[r][j] = 1.0;
        continue;
      }
      const bool second = r < Second.size() && j < Second[r].size() && Second[r][j] != MissingValue;
      Mask[r][j] = (Mode > 0 || First[r][j] != MissingValue || second) ? 1.0 : MissingValue;
    }
  }
}

double PhaseAngle(double Y, double X) {
  if (X == 0.0 && Y == 0.0) return 0.0;
  return std::atan2(Y, X);
}

namespace {

double DisplayValue(const StationData& s, const ProfileData& prof, int Component, int Receiver, int TimeIndex,
                    double Value) {
  if (Value == MissingValue || TimeDomain) return Value;
  const int mode = s.Setup.Mode;
  if (!(mode == 98 || (mode == 99 && Component == 0))) return Value;
  if (Receiver < 0 || Receiver >= static_cast<int>(s.Setup.Receivers.size())) return Value;
  const arofcomplexM& rx = s.Setup.Receivers[Receiver].RxGeometry;
  const arofcomplexM& tx = s.Setup.TxGeometry;
  if (rx.empty() || tx.empty() || TimeIndex < 0 || TimeIndex >= static_cast<int>(prof.Times.size()))
    return Value;
  const double r = std::hypot(rx[0].Re - tx[0].Re, rx[0].Im - tx[0].Im);
  const double T = prof.Times[TimeIndex];
  const double mu0 = 4.0 * std::numbers::pi * 1e-7;
  return std::numbers::pi * mu0 * r * r / (2.0 * Value * T);
}

}  // namespace

double StationDisplayValue(int Station, int Component, int Receiver, int TimeIndex, double Value,
                           const po& P) {
  if (Station < 0 || Station >= static_cast<int>(P.Profile.Stations.size())) return Value;
  return DisplayValue(P.Profile.Stations[Station], P.Profile, Component, Receiver, TimeIndex, Value);
}

double AllStationsDisplayValue(int Station, int Component, int Receiver, int TimeIndex, double Value,
                               const po& P) {
  if (Station < 0 || Station >= static_cast<int>(P.Profile.AllStations.size())) return Value;
  return DisplayValue(P.Profile.AllStations[Station], P.Profile, Component, Receiver, TimeIndex, Value);
}

namespace {

// The model array of a kind (0..4 parameters, 5 thickness) of the current station.
const arofdoubleM* LayerArray(const po& P, int Kind) {
  if (P.CurrentStation < 0 || P.CurrentStation >= static_cast<int>(P.Profile.Stations.size())) return nullptr;
  const StationData& s = P.Profile.Stations[P.CurrentStation];
  if (Kind >= 0 && Kind < ParamKindCount) return &s.Params[Kind];
  if (Kind == 5) return &s.Thickness;
  return nullptr;
}

}  // namespace

double GetLayerParameter(int Kind, int Layer, const po& P) {
  const arofdoubleM* a = LayerArray(P, Kind);
  if (!a || Layer < 0 || Layer >= static_cast<int>(a->size())) return 0.0;
  return (*a)[Layer];
}

void SetLayerParameter(int Kind, int Layer, double Value, po& P) {
  auto* a = const_cast<arofdoubleM*>(LayerArray(P, Kind));
  if (!a || Layer < 0 || Layer >= static_cast<int>(a->size())) return;
  (*a)[Layer] = Value;
}

int FindChannelSweep(const multireceiver& Setup, int Receiver, int& GateIndex, double Key, double Time) {
  GateIndex = -1;
  if (!TimeDomain) return 1;
  if (Receiver < 0 || Receiver >= static_cast<int>(Setup.Receivers.size())) return 0;
  const ABCDMNOPrecords& rx = Setup.Receivers[Receiver];
  const tttk& gates = rx.Gates;
  const bool keyed = Key != -1.0;

  int matches = 0, only = -1;
  for (size_t g = 0; g < gates.size(); ++g) {
    if (NearlyEqual(gates[g].Time, Time)) {
      ++matches;
      only = static_cast<int>(g);
    }
  }
  if (matches == 1) {
    GateIndex = only;
    return gates[only].Sweep + 1;
  }
  if (keyed) {
    for (size_t j = 0; j < rx.Sweeps.size(); ++j) {
      if (!NearlyEqual(rx.Sweeps[j].Pulse, Key)) continue;
      // The gate index is that sweep's gate at this time, not the sweep's own index.
      for (size_t g = 0; g < gates.size(); ++g) {
        if (gates[g].Sweep == static_cast<int>(j) && NearlyEqual(gates[g].Time, Time)) {
          GateIndex = static_cast<int>(g);
          break;
        }
      }
      return static_cast<int>(j) + 1;
    }
  }
  for (size_t g = 0; g < gates.size(); ++g) {
    if (NearlyEqual(gates[g].Time, Time) && (!keyed || gates[g].Sweep + 1 == Key)) {
      GateIndex = static_cast<int>(g);
      return gates[g].Sweep + 1;
    }
  }
  for (size_t g = 0; g < gates.size(); ++g) {
    if (NearlyEqual(gates[g].Time, Time) && (!keyed || NearlyEqual(gates[g].Pulse, Key))) {
      GateIndex = static_cast<int>(g);
      return gates[g].Sweep + 1;
    }
  }
  for (size_t g = 0; g < gates.size(); ++g) {
    if (gates[g].Time == Time) {
      GateIndex = static_cast<int>(g);
      return gates[g].Sweep + 1;
    }
  }
  return rx.Sweeps.empty() ? 0 : 1;
}

double ChannelKey(const ProfileData& Profile, size_t j) {
  if (Profile.Currents.empty()) return -1.0;
  return j < Profile.Currents.size() ? Profile.Currents[j] : -1.0;
}

void BuildChannelSweeps(StationData& Station, const po& P) {
  if (!TimeDomain) return;
  const ararofdoubleM& signal = Station.Data[1];
  const size_t n = std::min(signal.size(), Station.Setup.Receivers.size());
  for (size_t i = 0; i < n; ++i) {
    ABCDMNOPrecords& rx = Station.Setup.Receivers[i];
    rx.ChannelSweep.clear();
    if (rx.Sweeps.size() == 1) continue;
    for (size_t j = 0; j < signal[i].size() && j < P.Profile.Times.size(); ++j) {
      if (signal[i][j] == MissingValue) continue;
      int gate = -1;
      rx.ChannelSweep.push_back(FindChannelSweep(Station.Setup, static_cast<int>(i), gate,
                                                 ChannelKey(P.Profile, j), P.Profile.Times[j]) -
                                1);
    }
  }
}
