#pragma once
// The layered 2D model file (".lay"), read only: "qorvlay" on the first
// line, a skipped line, the units line, the layer count, the line of the
// model's bottom and reference elevation, then per layer a "bound" line, the
// boundary's abscissas and depths and the parameter lines ("rho", "eta",
// "mag", "grav", "vel" or "vp", "vs") with their values along the layer.

#include <array>
#include <string>

#include "editors/imported_model2d.h"

struct LayModel {
  alayers Layers;
  double ReferenceElevation = 0.0;  // E
  double BottomDepth = 0.0;         // B
  std::array<std::string, 6> SlotNames;  // empty: the slot is absent
};

// Lengths follow the program's length unit (setting UnitsKilometres) and a
// units line that names "km". False with a message when the file cannot be
// read or is no layered model; a file without its model line has no layers.
bool ReadLayModel(const std::string& FileName, LayModel& Model, std::string* Message = nullptr);
