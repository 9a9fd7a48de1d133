#pragma once

#include <string>
#include <vector>

#include "core/missing_value.h"

// A complex value; the same record serves as a 2-D point (x, y), and an
// arofcomplexM is the program's point list (polylines, polygons, traces).
struct Complex {
  double Re = 0.0;
  double Im = 0.0;
  friend bool operator==(const Complex&, const Complex&) = default;
};

// The program's dynamic array family. Plain value semantics: assignment copies.
// Where a caller must see another holder's writes, it holds a reference.
using arofdoubleM = std::vector<double>;
using ararofdoubleM = std::vector<arofdoubleM>;
using arararofdoubleM = std::vector<ararofdoubleM>;
using arofintM = std::vector<int>;
using ararofintM = std::vector<arofintM>;
// One byte per element, as the stored files expect; std::vector<bool> would
// pack bits and hand out proxies instead of references.
using arofboolM = std::vector<unsigned char>;
using ararofboolM = std::vector<arofboolM>;
using arofstrM = std::vector<std::string>;
using arofcomplexM = std::vector<Complex>;
using ararofcomplexM = std::vector<arofcomplexM>;
using arararofcomplexM = std::vector<ararofcomplexM>;
using aroffloatM = std::vector<long double>;
using araroffloatM = std::vector<aroffloatM>;
