#pragma once

#include "core/arrays.h"

// Two copies of a layered model with one parameter moved up and down by a
// relative step, for central differences. Kind 0 moves resistivity k, kind 1
// thickness k. Returns the absolute step.
struct PerturbedModels {
  arofdoubleM RhoPlus, ThickPlus, RhoMinus, ThickMinus;
  double Step = 0.0;
};

inline PerturbedModels PerturbLayer(const arofdoubleM& rho, const arofdoubleM& h, int kind, size_t k,
                                    double relative) {
  PerturbedModels m{rho, h, rho, h, 0.0};
  double& up = kind == 0 ? m.RhoPlus[k] : m.ThickPlus[k];
  double& down = kind == 0 ? m.RhoMinus[k] : m.ThickMinus[k];
  m.Step = relative * up;
  up += m.Step;
  down -= m.Step;
  return m;
}
