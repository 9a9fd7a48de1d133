#pragma once

#include <array>
#include <vector>

#include "core/arrays.h"

// Automatic grouping of station points into straight survey lines. Three
// groupings are tried (neighbour chains in two anisotropic scalings, and line
// corridors); each is scored by how well its groups lie on straight lines and
// how many points they cover, and the best is kept.

struct AutoGrouping {
  std::vector<arofintM> Groups;       // point indices, each group at least 3 points
  std::vector<arofcomplexM> Traces;   // two nodes per group: its farthest pair
  double Score = 1e30;                // lower is better; 1e30 = no group
};

// A straight-line fit of a set of points in the coordinates given.
struct LineFit {
  double Slope = 0.0;
  double Intercept = 0.0;
  int Orientation = 0;      // 0: y = f(x); 1: x = f(y)
  double MeanDistance = 0;  // mean perpendicular distance, at least 0.1
};

// The angle between the directions b->a and b->c folded to 0..90 degrees
// (0 = collinear either way).
double DeviationAngle(Complex a, Complex b, Complex c);

// Least-squares line of the points; vertical points are fitted as x = f(y).
LineFit FitLineMeanDistance(const std::vector<Complex>& Points, const arofintM& Indices);

// The three nearest other points of each point (squared plain distance, the
// nearer first, ties to the earlier point); -1 where there are fewer points.
// NearestThree searches a grid; NearestThreeAllPairs compares every pair and
// is kept as the plain reference the grid search must match.
using Nn3 = std::vector<std::array<int, 3>>;
Nn3 NearestThree(const std::vector<Complex>& Points);
Nn3 NearestThreeAllPairs(const std::vector<Complex>& Points);

// For each point, the earlier point it duplicates (closer than sqrt(0.1)), or
// -1: points are taken in order, a point already a twin is no one's original,
// and of several originals the last one wins. DuplicateTwins searches a grid;
// DuplicateTwinsAllPairs is the plain reference.
std::vector<int> DuplicateTwins(const std::vector<Complex>& Points);
std::vector<int> DuplicateTwinsAllPairs(const std::vector<Complex>& Points);

// Grouping A (Mode 0: rows along x favoured) or B (Mode 1: along y). When
// groups are joined, GroupByNeighbourChains passes over pairs that its
// constant-time test from the groups' moments shows cannot join;
// GroupByNeighbourChainsAllPairs fits every pair and is the plain reference.
AutoGrouping GroupByNeighbourChains(const std::vector<Complex>& Points, int Mode);
AutoGrouping GroupByNeighbourChainsAllPairs(const std::vector<Complex>& Points, int Mode);
// Grouping C.
AutoGrouping GroupByLineCorridors(const std::vector<Complex>& Points);

// The whole grouping of a survey: duplicates (closer than sqrt(0.1)) are set
// aside, the best of A, B and C is taken, duplicates are put back right after
// their twins, and the lines are ordered: lines along x (by the y of their
// second node) before lines along y (by the x of their second node).
// Lines: point indices per line; Traces: their two-node traces.
void AutoLineGroups(const std::vector<Complex>& Points, std::vector<arofintM>& Lines,
                    std::vector<arofcomplexM>& Traces);
