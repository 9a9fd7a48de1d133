#pragma once

#include <string>
#include <vector>

#include "core/arrays.h"

// Stand-in records of the geological polygon model kept per survey line,
// until the polygon editor's own records take their place. They carry the
// stored fields only.

// One polygon group (body) with its attribute text.
struct Spolygon {
  arofcomplexM Points;
  std::string Attributes;
};
using AllSpolygon = std::vector<Spolygon>;

// One node of the polygon model.
struct Tnode {
  double X = 0.0;
  double Z = 0.0;
  bool Fixed = false;
  int Int1 = 0;
  int Int2 = 0;
  double Real1 = 0.0;
  double Real2 = 0.0;
};
using Tnodes = std::vector<Tnode>;

// One free polyline of the polygon editor; its chart series is run-time only.
struct lineitem {
  arofcomplexM Points;
  arofdoubleM Values;
  std::string Text1;
  std::string Text2;
  void* Series = nullptr;
};
using lines = std::vector<lineitem>;
