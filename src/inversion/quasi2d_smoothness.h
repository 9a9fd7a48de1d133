#pragma once

#include <vector>

#include "core/project_state.h"
#include "inversion/sparse_solver.h"

// The smoothness term of the quasi-2D inversion. Model cells are (station
// position s, layer k), index s*N + k; every cell is linked to its neighbours
// above/below, left/right and on the four diagonals. Lateral links weigh more
// than vertical ones and all grow with depth; links that a drawn boundary line
// cuts are weakened. The same graph serves every inverted kind's block of
// parameters (offset rank * Q2dCellCount).
//
// Direction codes: a cell's links to its backward neighbours carry 1 (layer
// above), 2 (previous station, same layer), 3 (previous station, layer above)
// and 4 (previous station, layer below); the mirrored link at the neighbour
// carries the same code, or code + 4 with smoothness norm 2 (so that each of
// the eight directions has its own first difference).

struct Q2dLink {
  int Row = 0;     // the cell
  int Column = 0;  // the neighbour cell
  int Direction = 0;
  double Weight = 0;
  double FocusWeight = 1;  // recomputed at each gradient evaluation
};

// Per (cell, neighbour) pair while the boundary relaxation is built: the sum
// of the logarithms of the factors met and their count.
struct Q2dLinkFactor {
  int Neighbour = 0;
  double LogSum = 0;
  int Count = 0;
  bool Cut = false;  // a factor 0 was met: the link is cut
};
using afi1 = std::vector<std::vector<Q2dLinkFactor>>;

extern std::vector<std::vector<Q2dLink>> Q2dSmoothness;  // per cell
extern afi1 Q2dLinkFactors;                              // per cell

int Q2dCellIndex(int Layer, int Station);

// The graph and its weights, from the first station's depths.
void BuildQ2dSmoothness(const po& P = Project);
// Multiplies the weights of the links cut by the boundary polylines
// ((position, depth) points) by their factors.
void RelaxQ2dSmoothnessAtBoundaries(const std::vector<arofcomplexM>& Boundaries, const po& P = Project);

// 2e/(e + x^2) with e = FocusingThreshold for the focused style, else 1.
double Q2dFocusWeight(double x);
// Makes the matrices of the damped system's smoothness operator from the
// links' current focus weights, unless they are up to date.
void PrepareQ2dSmoothingOperator();
// g_reg over all parameters; also sets every link's FocusWeight.
arofdoubleM Q2dSmoothingGradient();
// y += Lambda * R * v (v scaled by Q2dColumnScale while column scaling is on).
// Several threads may apply it at once once the operator is prepared.
void ApplyQ2dSmoothing(const arofdoubleM& v, double Lambda, arofdoubleM& y);
// The model norm of the objective.
double Q2dModelNorm();

// The difference matrices of one block: with norm 0 the one matrix D, with
// norms 1 and 2 one D_h per direction code h = 1..4 or 1..8. Diagonal entries
// take the identity term; off-diagonal ones -W*K. Weights K per link come from
// LinkWeight(link). Operator: true forms the identity term for every row that
// has links of the code (the damped system), false only where their weighted
// sum is not 0 (gradient and model norm).
std::vector<SparseMatrix> Q2dDifferenceMatrices(const std::function<double(const Q2dLink&)>& LinkWeight,
                                                bool Operator);

bool SegmentsIntersect(const Complex& a, const Complex& b, const Complex& c, const Complex& d);
Complex SegmentIntersection(const Complex& a, const Complex& b, const Complex& c, const Complex& d);
