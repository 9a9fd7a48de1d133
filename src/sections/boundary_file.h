#pragma once
// The a-priori boundary file ".bnd": two lines per boundary polyline, the
// nodes as (position along the line, depth) pairs in the 23-character real
// form, each followed by a blank, and the line's drawing style as text.
// Qt-free: the style text is the chart's business.

#include <string>
#include <vector>

#include "core/arrays.h"

struct BoundaryLine {
  arofcomplexM Nodes;  // (position, depth) in drawing order
  std::string Style;   // the series style text; empty: the look of a new boundary
};

std::string BoundariesToText(const std::vector<BoundaryLine>& lines);
bool SaveBoundaryFile(const std::string& fileName, const std::vector<BoundaryLine>& lines,
                      std::string* message = nullptr);
// Line pairs whose node line holds fewer than two numbers are skipped; an odd
// last number is dropped. The nodes are sorted by position.
std::vector<BoundaryLine> BoundariesFromText(const std::string& text);
bool LoadBoundaryFile(const std::string& fileName, std::vector<BoundaryLine>& lines,
                      std::string* message = nullptr);
