#pragma once

#include <cmath>
#include <random>

#include "corrector/corrector_data.h"
#include "corrector/corrector_resistivity.h"

// A synthetic station: `stacks` stacks of the Z decay v = A t^-2.5 at
// log-spaced gates, each value with seeded relative Gaussian noise.
inline corrector::stat SyntheticStation(int stacks, int gates, double noise, std::uint64_t seed,
                                        double amplitude = 1e-6, double pulse = 0) {
  std::mt19937_64 rng(seed);
  std::normal_distribution<double> gauss(0.0, 1.0);
  corrector::stat st;
  st.Geometry = corrector::LoopGeometry(50, 50, 3.0);
  st.Moment = 2500;
  st.Pulse = pulse;
  st.Stacks = stacks;
  st.Name = "synthetic";
  for (int k = 0; k < stacks; ++k)
    for (int g = 0; g < gates; ++g) {
      corrector::avsentry e;
      e.Time = 1e-5 * std::pow(10.0, 2.5 * g / (gates - 1));
      e.Pulse = pulse;
      e.Stack = k;
      e.Current = 10;
      const double truth = amplitude * std::pow(e.Time, -2.5);
      e.Values[4] = truth * (1 + noise * gauss(rng));
      e.Values[5] = corrector::ApparentResistivity(true, e.Values[4], e.Time, st.Moment, pulse);
      st.Gates.push_back(e);
    }
  return st;
}

inline double SyntheticTruth(double t, double amplitude = 1e-6) { return amplitude * std::pow(t, -2.5); }

// A state of one or more stations, component Z current, reference levels set.
inline corrector::CorrectorState StateOf(std::vector<corrector::stat> stations) {
  corrector::CorrectorState s;
  s.CorrStations = std::move(stations);
  s.CurrentStation = 0;
  s.CurrentComponent = 2;
  s.ComponentCount = 6;
  s.ReferenceLevels = {0, 0, 1e-3};
  return s;
}
