#pragma once
// The plan map's shaded relief: the triangulated surface of a contoured map
// turned into a grey, multi-directionally hill-shaded picture (three lights
// from the north-west, west and south-west, 45 degrees high, the slopes
// exaggerated 100 times). Greys are computed once per vertex and filled
// over each triangle by linear interpolation through the sections' smooth
// rasteriser. Qt-free.

#include "core/arrays.h"
#include "sections/smooth_raster.h"
#include "sections/triangulation.h"

struct ReliefFrame {
  double XScale = 1.0;  // pixels per unit of the vertices' DisplayX (bottom axis)
  double YScale = 1.0;  // pixels per unit of DisplayY (left axis)
  // The first and the last colour level: values are clamped just inside them
  // (so outliers make plateaus, not spikes) and, on a logarithmic scale,
  // shaded as their logarithm.
  double LevelFirst = 0.0;
  double LevelLast = 0.0;
  bool Logarithmic = false;
};

// Grey levels 5..239 of vertices 1..n (entry 0 unused; 239 everywhere for a
// surface whose shades differ by less than 0.1) from the triangles 1..count
// that the trimming kept. Empty with fewer than 4 vertices.
arofdoubleM ShadeRelief(const adVertex3d& vertices, int n, const adTriangle& triangles, int count,
                        const ReliefFrame& frame);

// Clears the image to white and fills every kept triangle with its corners'
// greys interpolated linearly; corner k of vertex i sits at pixel corners[i]
// (Re = column, Im = row).
void DrawReliefTriangles(PixelView& image, const arofcomplexM& corners, const arofdoubleM& greys,
                         const adTriangle& triangles, int count);
