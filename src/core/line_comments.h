#pragma once

#include <string>
#include <vector>

#include "core/arrays.h"

// One annotation element drawn on a line's model section (polygon, polyline
// or text label). The chart series that draws it exists only at run time and
// belongs to the window side: pure code sees an opaque handle, cleared in
// every stored copy.
struct comments {
  int Kind = 0;            // 0 polygon, 1 line, 2 text
  std::string Style;       // series style text
  void* Series = nullptr;  // run-time drawing handle of the window side; never stored
  arofcomplexM Points;     // vertices in chart values; polygons closed, text one anchor
  std::string Text;        // label of a text element
};
using allcoments = std::vector<comments>;
