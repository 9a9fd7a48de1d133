#include <gtest/gtest.h>

#include <cmath>

#include "core/globals.h"
#include "core/project_state.h"
#include "core/settings.h"
#include "inversion/quasi2d_inversion.h"
#include "inversion/quasi2d_smoothness.h"

namespace {

// A line of two stations 100 m apart with three layers (depths 0, 10, 30 m):
// cells 0..2 are station 0's layers, 3..5 station 1's.
class Q2dSmoothnessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetGlobalsToDefaults();
    ResetSettingsToDefaults();
    Project = po{};
    for (int s = 0; s < 2; ++s) {
      StationData st;
      st.Depth = {0, 10, 30};
      st.Position = 100.0 * s;
      Project.Profile.Stations.push_back(st);
    }
    Q2dStations = {0, 1};
    Q2dLayerCount = 3;
    Q2dCellCount = 6;
    Q2dParams.assign(6, Q2dParameter{});
    Q2dColumnScale.assign(6, 1.0);
    Q2dUseColumnScaling = true;
    Q2dEps = 0.01;
  }
  void TearDown() override {
    ResetGlobalsToDefaults();
    ResetSettingsToDefaults();
    Project = po{};
  }
  // The operator R as a dense matrix (columns: R applied to unit vectors).
  static std::vector<arofdoubleM> OperatorMatrix() {
    const size_t n = Q2dParams.size();
    std::vector<arofdoubleM> R(n, arofdoubleM(n, 0.0));
    for (size_t j = 0; j < n; ++j) {
      arofdoubleM e(n, 0.0), y(n, 0.0);
      e[j] = 1.0;
      ApplyQ2dSmoothing(e, 1.0, y);
      for (size_t i = 0; i < n; ++i) R[i][j] = y[i];
    }
    return R;
  }
  static const Q2dLink* FindLink(int Row, int Column) {
    for (const Q2dLink& l : Q2dSmoothness[Row])
      if (l.Column == Column) return &l;
    return nullptr;
  }
};

const double Sqrt2 = std::sqrt(2.0);
// Depth growth with DepthSmoothing 2: 1 at the surface, 1 + 2 * 10/30 at the
// top of layer 1, 3 at the top of the last layer.
const double D0 = 1.0, D1 = 1.0 + 2.0 / 3.0, D2 = 3.0;

TEST_F(Q2dSmoothnessTest, LinkWeightsGrowWithDepthAndFavourLateralNeighbours) {
  SmoothnessNorm = 2;
  BuildQ2dSmoothness();
  struct Case {
    int row, column, direction;
    double weight;
  } cases[] = {
      {1, 0, 1, D1 / Sqrt2}, {0, 1, 5, D1 / Sqrt2},  // vertical, layer 1 to the surface layer
      {2, 1, 1, D2 / Sqrt2},                         // vertical, top of the last layer
      {3, 0, 2, D0 * Sqrt2}, {0, 3, 6, D0 * Sqrt2},  // lateral at the surface
      {5, 2, 2, D2 * Sqrt2},                         // lateral, last layer
      {4, 0, 3, 0.25 * D1},  {0, 4, 7, 0.25 * D1},   // diagonal to the previous station's layer above
      {3, 1, 4, 0.25 * D0},  {1, 3, 8, 0.25 * D0},   // diagonal to the previous station's layer below
  };
  for (const Case& c : cases) {
    const Q2dLink* l = FindLink(c.row, c.column);
    ASSERT_NE(l, nullptr) << c.row << "-" << c.column;
    EXPECT_EQ(l->Direction, c.direction) << c.row << "-" << c.column;
    EXPECT_NEAR(l->Weight, c.weight, 1e-12) << c.row << "-" << c.column;
  }
  // Edge stations: the first station's cells only have the mirrored lateral
  // links, and no cell links beyond the grid.
  EXPECT_EQ(Q2dSmoothness[0].size(), 3u);  // below, right, lower-right
  EXPECT_EQ(Q2dSmoothness[4].size(), 5u);  // above, below, left, upper-left, lower-left
  EXPECT_EQ(FindLink(2, 3), nullptr);
}

TEST_F(Q2dSmoothnessTest, OperatorMatrixMatchesHandComputedEntries) {
  const double W1 = D1 / Sqrt2, W1b = D2 / Sqrt2, W2 = D0 * Sqrt2, W3 = 0.25 * D1, W4 = 0.25 * D0;
  const double e = 0.01;
  struct Case {
    double norm;
    int row, column;
    double value;
  } cases[] = {
      // Norm 0: B + eps on the diagonal, -W beside it.
      {0, 0, 0, W1 + W2 + W3 + e},
      {0, 0, 1, -W1},
      {0, 1, 3, -W4},
      {0, 0, 2, 0.0},
      // Norm 2: sum over the eight first differences D_h^T D_h.
      {2, 0, 0, 2 * (W1 * W1 + W2 * W2 + W3 * W3) + 2 * (W1 + W2 + W3) * e / 8 + 3 * (e / 8) * (e / 8)},
      {2, 0, 2, 0.0},
      // Norm 1: mirrored links share the codes, so code 1 at cell 1 is a
      // second difference that couples cells 0 and 2.
      {1, 0, 2, W1 * W1b},
      {1, 0, 0, 2 * (W1 * W1 + W2 * W2 + W3 * W3) + 2 * (W1 + W2 + W3) * e / 4 + 3 * (e / 4) * (e / 4)},
  };
  for (const Case& c : cases) {
    SmoothnessNorm = c.norm;
    BuildQ2dSmoothness();
    const auto R = OperatorMatrix();
    EXPECT_NEAR(R[c.row][c.column], c.value, 1e-12)
        << "norm " << c.norm << " (" << c.row << "," << c.column << ")";
  }
}

// A constant model has no roughness: gradient and model norm see only the
// small identity term.
TEST_F(Q2dSmoothnessTest, GradientAndNormVanishForUniformModelAtItsReference) {
  for (double norm : {0.0, 1.0, 2.0}) {
    SmoothnessNorm = norm;
    BuildQ2dSmoothness();
    for (auto& p : Q2dParams) p.Free = p.Reference = 3.0;
    const arofdoubleM g = Q2dSmoothingGradient();
    for (double v : g) EXPECT_EQ(v, 0.0) << norm;
    EXPECT_EQ(Q2dModelNorm(), 0.0) << norm;
    // A lateral step gives a gradient that pulls the two stations together.
    for (int k = 0; k < 3; ++k) Q2dParams[3 + k].Free = 4.0;
    const arofdoubleM g2 = Q2dSmoothingGradient();
    EXPECT_LT(g2[0], 0.0) << norm;
    EXPECT_GT(g2[3], 0.0) << norm;
    EXPECT_GT(Q2dModelNorm(), 0.0) << norm;
  }
}

// Without focusing the gradient is the operator applied to the offsets from
// the reference, for every norm and for each kind's block.
TEST_F(Q2dSmoothnessTest, GradientIsTheOperatorAppliedToTheOffsets) {
  Q2dParams.assign(12, Q2dParameter{});  // two inverted kinds
  Q2dColumnScale.assign(12, 1.0);
  for (size_t i = 0; i < Q2dParams.size(); ++i) {
    Q2dParams[i].Free = std::sin(1.0 + i);
    Q2dParams[i].Reference = 0.1 * i;
  }
  for (double norm : {0.0, 1.0, 2.0}) {
    SmoothnessNorm = norm;
    BuildQ2dSmoothness();
    const arofdoubleM g = Q2dSmoothingGradient();
    arofdoubleM x(12), y(12, 0.0);
    for (size_t i = 0; i < 12; ++i) x[i] = Q2dParams[i].Free - Q2dParams[i].Reference;
    ApplyQ2dSmoothing(x, 1.0, y);
    for (size_t i = 0; i < 12; ++i) EXPECT_NEAR(g[i], y[i], 1e-12) << "norm " << norm << " parameter " << i;
  }
}

// Focused style: K = 2e/(e + d^2) of the difference d across a link, and the
// link's focus weight adds the slope of K times the offset difference.
TEST_F(Q2dSmoothnessTest, FocusWeightOfALink) {
  InversionStyle = 2;
  FocusingThreshold = 0.01;
  SmoothnessNorm = 2;
  BuildQ2dSmoothness();
  EXPECT_DOUBLE_EQ(Q2dFocusWeight(0.0), 2.0);
  EXPECT_DOUBLE_EQ(Q2dFocusWeight(0.1), 1.0);
  Q2dParams[1].Free = 0.1;  // cell 1 against cell 0 at 0: K(0.1) = 1, slope -10
  Q2dSmoothingGradient();
  const Q2dLink* l = FindLink(0, 1);
  ASSERT_NE(l, nullptr);
  EXPECT_NEAR(l->FocusWeight, 1.0 + (-10.0) * (0.0 - 0.1), 1e-5);
  InversionStyle = 0;
  EXPECT_DOUBLE_EQ(Q2dFocusWeight(0.1), 1.0);
  Q2dSmoothingGradient();
  EXPECT_EQ(FindLink(0, 1)->FocusWeight, 1.0);
}

// Boundary polylines drawn on the section weaken the links they cut: the
// factor multiplies the link both ways.
TEST_F(Q2dSmoothnessTest, BoundaryLinesWeakenTheLinksTheyCut) {
  SmoothnessNorm = 2;
  struct Case {
    const char* name;
    arofcomplexM line;
    int row, column;
    double factor;
  } cases[] = {
      // Vertical line 5 m left of the column edge at 50 m, through layers 0
      // and 1: fractions 0.1 on the top and bottom edges: 0.1^4.
      {"cut near the right side", {{45, -5}, {45, 40}}, 0, 3, std::pow((5 + 1e-4) / (50 + 2e-4), 4)},
      {"cut near the right side, mirrored",
       {{45, -5}, {45, 40}},
       3,
       0,
       std::pow((5 + 1e-4) / (50 + 2e-4), 4)},
      {"cut near the right side, lower-right",
       {{45, -5}, {45, 40}},
       0,
       4,
       std::pow((5 + 1e-4) / (50 + 2e-4), 4)},
      {"vertical links stay", {{45, -5}, {45, 40}}, 0, 1, 1.0},
      // Horizontal line through the middle of layer 0: the link to the
      // layer below, (mean fraction 0.5)^4.
      {"layer 0 halved", {{-10, 5}, {110, 5}}, 0, 1, 0.0625},
      // The same through the middle of layer 1: the link to the layer above
      // takes ((0.5 + 0.5)^2 / 2)^2, a milder cut than the mean to the fourth.
      {"layer 1 halved", {{-10, 20}, {110, 20}}, 1, 0, 0.25},
      {"layer 1 halved, mirrored", {{-10, 20}, {110, 20}}, 0, 1, 0.25},
      // Off-centre through layer 1 (z = 15, cells enlarged by 1e-4): both
      // side fractions from the top are (5 + 1e-4) / (20 + 2e-4).
      {"layer 1 cut high",
       {{-10, 15}, {110, 15}},
       1,
       0,
       std::pow(std::pow(2 * (5 + 1e-4) / (20 + 2e-4), 2) / 2, 2)},
      // One edge only (the right edge of cell 0 at mid-height): the square
      // of the smaller fraction.
      {"one edge", {{45, 5}, {49, 5}, {60, 5}}, 0, 1, std::pow(0.5, 2)},
  };
  for (const Case& c : cases) {
    BuildQ2dSmoothness();
    const double before = FindLink(c.row, c.column)->Weight;
    RelaxQ2dSmoothnessAtBoundaries({c.line});
    EXPECT_NEAR(FindLink(c.row, c.column)->Weight / before, c.factor, 1e-9) << c.name;
  }
}

TEST_F(Q2dSmoothnessTest, LineThroughACellCornerCutsTheLinkAndStaysFinite) {
  SmoothnessNorm = 0;
  BuildQ2dSmoothness();
  const double before = FindLink(3, 0)->Weight;
  // Along the left edge of station 1's column (x = 50 - 1e-4), through the
  // corner of its top edge.
  RelaxQ2dSmoothnessAtBoundaries({{{50 - 1e-4, -5}, {50 - 1e-4, 5}}});
  for (const auto& links : Q2dSmoothness)
    for (const Q2dLink& l : links) EXPECT_TRUE(std::isfinite(l.Weight));
  EXPECT_LT(FindLink(3, 0)->Weight, 1e-6 * before);
  EXPECT_EQ(FindLink(3, 0)->Weight, FindLink(0, 3)->Weight);
}

TEST_F(Q2dSmoothnessTest, SingleLayerGridHasFiniteWeights) {
  Q2dLayerCount = 1;
  Q2dCellCount = 2;
  Q2dParams.assign(2, Q2dParameter{});
  for (auto& st : Project.Profile.Stations) st.Depth = {0};
  BuildQ2dSmoothness();
  ASSERT_NE(FindLink(1, 0), nullptr);
  EXPECT_NEAR(FindLink(1, 0)->Weight, Sqrt2, 1e-12);
}

TEST(SegmentGeometryTest, IntersectionRules) {
  struct Case {
    Complex a, b, c, d;
    bool crosses;
  } cases[] = {
      {{0, 0}, {2, 2}, {0, 2}, {2, 0}, true},   // an X
      {{0, 0}, {1, 1}, {2, 0}, {3, 1}, false},  // boxes apart
      {{0, 0}, {2, 2}, {2, 2}, {3, 0}, false},  // shared end point
      {{0, 0}, {2, 0}, {1, -2}, {1, 0}, true},  // touching from below: a point on the line
      {{0, 0}, {2, 0}, {1, 0}, {1, 2}, false},  // counts as on its non-negative side
      {{0, 0}, {2, 0}, {3, 0}, {5, 0}, false},  // collinear, apart
  };
  for (const Case& c : cases) EXPECT_EQ(SegmentsIntersect(c.a, c.b, c.c, c.d), c.crosses);
  const Complex p = SegmentIntersection({0, 0}, {2, 2}, {0, 2}, {2, 0});
  EXPECT_NEAR(p.Re, 1.0, 1e-12);
  EXPECT_NEAR(p.Im, 1.0, 1e-12);
}

}  // namespace
