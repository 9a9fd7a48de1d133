#pragma once
// Small fences made by hand: rows of 1D columns along straight lines.

#include <string>

#include "fence/fence_scene.h"

// A column with layer tops `depths` (absolute) and resistivities `rho`.
inline soundrec MakeColumn(double position, double x, double y, double z, const arofdoubleM& depths,
                           const arofdoubleM& rho) {
  soundrec c;
  c.Position = position;
  c.X = x;
  c.Y = y;
  c.Z = z;
  c.Depths = depths;
  c.Values = {rho};
  return c;
}

// A line along y = const from x0 with `count` stations `step` apart, each a
// two-layer model (top layer `h` thick).
inline fdata MakeLine(double y, double x0, double step, int count, double h, double rho1, double rho2,
                      double elevation = 0.0) {
  fdata row;
  row.Kind = 1;
  row.Trace = {{x0, y}, {x0 + step * (count - 1), y}};
  for (int i = 0; i < count; ++i)
    row.Columns.push_back(MakeColumn(x0 + step * i, x0 + step * i, y, elevation, {0.0, h}, {rho1, rho2}));
  return row;
}

inline void AddRow(FenceScene& scene, fdata row) {
  scene.Rows.push_back(std::move(row));
  const int r = static_cast<int>(scene.Rows.size()) - 1;
  scene.PrepareRow(r);
  scene.BuildRowGeometry(r);
}
