#pragma once

#include <array>
#include <string>
#include <variant>
#include <vector>

#include "core/arrays.h"

// Records of the geological polygon model of one survey line: a set of closed
// sub-polygons grouped into bodies, whose vertices are shared nodes addressed by
// index, plus free polylines. X runs along the section, Z is depth (grows
// downwards). The geometry and the edit operations live in src/editors; the
// records sit here because each line's record and the project file hold them.

// One node of a model. A plain value record.
struct node {
  double X = 0.0;
  double Z = 0.0;
  // The editor may not move the node.
  bool Fixed = false;
  // 0 on the body's outline and listed once; 1 on the outline and listed more
  // than once in the body; 2 inside the body (every edge at it shared).
  int Placement = 0;
  // Work fields of the insertion of a loaded model.
  int MergeIndex = 0;
  int MergeMark = 0;
  // 0 ordinary; 1 left edge of the box (top-left corner included); 2 bottom-left
  // corner; 3 bottom edge; 4 bottom-right corner; 5 right edge (top-right corner
  // included); 6 on the model's top surface.
  int Kind = 0;
  // Kept and stored with the node; nothing else uses them.
  double Spare1 = 0.0;
  double Spare2 = 0.0;
  friend bool operator==(const node&, const node&) = default;
};

// The node set of one model; every polygon of the model indexes into it.
using Tnodes = std::vector<node>;

// One attribute of a polygon: empty, an integer, a real number or a text.
using AttributeValue = std::variant<std::monostate, int, double, std::string>;

// The 20 attributes of one polygon (style, caption, physical parameters).
using aaa = std::array<AttributeValue, 20>;

// One sub-polygon: a ring of node indices (the closing edge is implied).
struct Polygon {
  arofintM NodeIndices;
  aaa Attributes;
  friend bool operator==(const Polygon&, const Polygon&) = default;
};

// One body (one or more connected sub-polygons).
using SPolygon = std::vector<Polygon>;
// The whole model; body 0 holds the base polygon (the model outline).
using AllSpolygon = std::vector<SPolygon>;

// One free polyline of the editor; it belongs to no polygon.
struct line {
  // Vertices: real part X, imaginary part Z.
  arofcomplexM Points;
  // Kept and stored with the polyline; the editor neither sets nor reads them.
  arofdoubleM Values;
  std::string Name;
  // Style text of the polyline's chart series; refreshed before writing.
  std::string Style;
  // The chart series that draws the polyline: run-time only, owned by the chart,
  // never stored and never dereferenced outside the chart.
  void* Series = nullptr;
  friend bool operator==(const line&, const line&) = default;
};

using lines = std::vector<line>;
