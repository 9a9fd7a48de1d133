#pragma once

// A 64-bit FNV-1a digest of everything a reader sets in a project's stations:
// what a change to a reader's speed must leave bit for bit the same.

#include <cstdint>
#include <string>

#include "core/project_state.h"

class FieldDigest {
 public:
  void Bytes(const void* p, size_t n) {
    const auto* b = static_cast<const unsigned char*>(p);
    for (size_t i = 0; i < n; ++i) {
      h_ ^= b[i];
      h_ *= 0x100000001b3ULL;
    }
  }
  void Size(size_t n) {
    const std::uint64_t v = n;
    Bytes(&v, sizeof v);
  }
  void Int(int v) { Bytes(&v, sizeof v); }
  void Real(double v) { Bytes(&v, sizeof v); }
  void Text(const std::string& s) {
    Size(s.size());
    Bytes(s.data(), s.size());
  }
  void Reals(const arofdoubleM& v) {
    Size(v.size());
    for (double x : v) Real(x);
  }
  void Pairs(const arofcomplexM& v) {
    Size(v.size());
    for (const auto& z : v) {
      Real(z.Re);
      Real(z.Im);
    }
  }
  void Rows(const ararofdoubleM& v) {
    Size(v.size());
    for (const arofdoubleM& r : v) Reals(r);
  }
  std::uint64_t Value() const { return h_; }

 private:
  std::uint64_t h_ = 0xcbf29ce484222325ULL;
};

inline void AddStationToDigest(FieldDigest& d, const StationData& s) {
  d.Text(s.Title);
  for (double v : {s.X, s.Y, s.Z, s.TopDepth, s.Position, s.Misfit}) d.Real(v);
  d.Int(s.ResponseValid);
  d.Reals(s.PseudoDepth);
  d.Reals(s.HeaderValues);
  d.Reals(s.TopLayer);
  for (int c = 0; c < 2; ++c) {
    d.Rows(s.Data[c]);
    d.Rows(s.Calc[c]);
    d.Rows(s.Weights[c]);
    d.Rows(s.DataOrig[c]);
    d.Rows(s.WeightsOrig[c]);
    d.Int(s.ComponentUsed[static_cast<size_t>(c)]);
  }
  for (bool a : s.ParamActive) d.Int(a);
  for (const arofdoubleM& p : s.Params) d.Reals(p);
  d.Reals(s.Thickness);
  d.Reals(s.Depth);
  const multireceiver& su = s.Setup;
  d.Int(su.Mode);
  d.Int(su.TxType);
  d.Int(su.TxTypeSaved);
  d.Int(su.Prepared);
  d.Pairs(su.TxGeometry);
  d.Real(su.TxElevation);
  d.Real(su.RxElevation);
  d.Size(su.Receivers.size());
  for (const ABCDMNOPrecords& rx : su.Receivers) {
    d.Int(rx.RxType);
    d.Int(rx.TxType);
    d.Int(rx.DfDt);
    d.Real(rx.Factor);
    d.Pairs(rx.RxGeometry);
    d.Pairs(rx.TxGeometry);
    d.Reals(rx.Times);
    d.Reals(rx.ChannelKeys);
    d.Size(rx.Gates.size());
    for (const tttkrecord& g : rx.Gates) {
      for (double v : {g.Time, g.Pulse, g.Window}) d.Real(v);
      d.Int(g.Sweep);
    }
    d.Size(rx.Sweeps.size());
    for (const timerecord& w : rx.Sweeps) {
      d.Int(w.PulseType);
      for (double v : {w.Pulse, w.Pause, w.RampBack, w.RampFront}) d.Real(v);
      d.Int(w.Pulses);
      d.Int(w.Unipolar);
      d.Pairs(w.UserShape);
    }
  }
}

inline std::uint64_t ProjectDigest(const po& P) {
  FieldDigest d;
  const ProfileData& p = P.Profile;
  d.Reals(p.Times);
  d.Reals(p.Currents);
  d.Int(p.HasCurrents);
  d.Size(p.Lines.size());
  d.Size(p.Stations.size());
  for (const StationData& s : p.Stations) AddStationToDigest(d, s);
  return d.Value();
}
