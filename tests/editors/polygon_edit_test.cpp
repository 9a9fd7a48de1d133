#include "editors/polygon_edit.h"

#include <gtest/gtest.h>

#include "editors/polygon_geometry.h"

namespace {

// A 100 x 100 box model; helpers add nodes and sub-polygons by coordinates.
class EditTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetDefaultAttributes("brush", "pen", "gradient");
    InitialModel({}, false, 0, 100, 0, 100, nodes, model);
  }
  int Node(double x, double z) {
    node n;
    n.X = x;
    n.Z = z;
    nodes.push_back(n);
    return static_cast<int>(nodes.size()) - 1;
  }
  void AddBody(std::vector<arofintM> rings) {
    SPolygon body;
    for (auto& r : rings) body.push_back(Polygon{r, DefaultAttributes});
    model.push_back(body);
    RecomputePlacement(static_cast<int>(model.size()) - 1, model, nodes);
  }
  // The validity routine run after every operation.
  void ExpectValid() {
    std::string why;
    EXPECT_TRUE(ModelIsValid(model, nodes, &why)) << why;
  }
  // Body 1: square a b c d (counter-clockwise) and triangle b e c beside it.
  void SquareWithTriangle() {
    a = Node(10, 10);
    b = Node(50, 10);
    c = Node(50, 50);
    d = Node(10, 50);
    e = Node(70, 30);
    AddBody({{a, b, c, d}, {b, e, c}});
    ExpectValid();
  }
  Tnodes nodes;
  AllSpolygon model;
  int a = -1, b = -1, c = -1, d = -1, e = -1;
};

TEST_F(EditTest, AddPolygonReversesClockwiseInputAndRefusesNesting) {
  ASSERT_TRUE(AddPolygon({{10, 10}, {10, 40}, {40, 40}, {40, 10}}, model, nodes));  // clockwise given
  ExpectValid();
  EXPECT_EQ(model.size(), 2u);
  EXPECT_FALSE(NodeRingIsClockwise(model[1][0].NodeIndices, nodes));
  EXPECT_EQ(model[1][0].Attributes[AttrBrush], AttributeValue(std::string("brush")));
  // Inside the first one, and around it: both refused.
  EXPECT_FALSE(AddPolygon({{20, 20}, {30, 20}, {30, 30}}, model, nodes));
  EXPECT_FALSE(AddPolygon({{5, 5}, {60, 5}, {60, 60}, {5, 60}}, model, nodes));
  EXPECT_FALSE(AddPolygon({{5, 5}, {60, 5}}, model, nodes));
}

TEST_F(EditTest, AddSubPolygonInEitherDrawingDirection) {
  for (bool backwards : {false, true}) {
    SetUp();
    a = Node(10, 10);
    b = Node(50, 10);
    c = Node(50, 50);
    d = Node(10, 50);
    AddBody({{a, b, c, d}});
    arofcomplexM line{{50, 10}, {70, 30}, {50, 50}};
    int from = b, to = c;
    if (backwards) {
      std::reverse(line.begin(), line.end());
      std::swap(from, to);
    }
    ASSERT_TRUE(AddSubPolygon(from, to, 1, false, nodes, model, line)) << backwards;
    ExpectValid();
    ASSERT_EQ(model[1].size(), 2u);
    EXPECT_EQ(model[1][1].NodeIndices.size(), 3u);
    EXPECT_EQ(nodes[b].Placement, 1);
    EXPECT_EQ(nodes[c].Placement, 1);
  }
}

TEST_F(EditTest, AddSubPolygonToBaseClassifiesOutlineNodes) {
  // A bottom layer drawn from the bottom-left to the bottom-right corner.
  ASSERT_TRUE(
      AddSubPolygonToBase(1, 2, 0, false, nodes, model, {{0, 100}, {50, 80}, {100, 100}}, 100, 0, 100, 0));
  ExpectValid();
  EXPECT_EQ(nodes[1].Kind, 2);
  EXPECT_EQ(nodes.back().Kind, 0);
}

TEST_F(EditTest, DivideSubPolygon) {
  SquareWithTriangle();
  int shape = 0;
  EXPECT_FALSE(DivideSubPolygon(a, b, 1, shape, nodes, model));  // an edge, not a chord
  ExpectValid();
  ASSERT_TRUE(DivideSubPolygon(a, c, 1, shape, nodes, model));
  ExpectValid();
  EXPECT_EQ(model[1].size(), 3u);
  EXPECT_EQ(nodes[a].Placement, 1);
  // A chord whose midpoint lies in a notch outside a concave ring.
  SetUp();
  const int p0 = Node(10, 10), p1 = Node(40, 10), p2 = Node(40, 40), p3 = Node(25, 20), p4 = Node(10, 40);
  AddBody({{p0, p1, p2, p3, p4}});
  EXPECT_FALSE(DivideSubPolygon(p2, p4, 1, shape, nodes, model));
  ExpectValid();
}

TEST_F(EditTest, InsertNodeOnSharedEdgeGoesIntoBothRings) {
  SquareWithTriangle();
  EXPECT_FALSE(InsertNodeOnEdge(b, c, 1, 1, 1, nodes, model, {50, 10.00005}));
  ASSERT_TRUE(InsertNodeOnEdge(b, c, 1, 1, 1, nodes, model, {50.3, 30}));
  ExpectValid();
  const int m = static_cast<int>(nodes.size()) - 1;
  EXPECT_DOUBLE_EQ(nodes[m].X, 50.0);  // snapped onto the edge
  EXPECT_EQ(model[1][0].NodeIndices.size(), 5u);
  EXPECT_EQ(model[1][1].NodeIndices.size(), 4u);
  EXPECT_EQ(nodes[m].Placement, 2);
  // On the model outline: the base polygon's ring part grows.
  ASSERT_TRUE(InsertNodeOnEdge(1, 2, 0, 1, 1, nodes, model, {30, 100}));
  ExpectValid();
  EXPECT_EQ(RingLength(model, 0, 0), 5);
}

TEST_F(EditTest, DeleteNode) {
  const int t0 = Node(10, 10), t1 = Node(30, 10), t2 = Node(20, 30);
  AddBody({{t0, t1, t2}});
  EXPECT_FALSE(DeleteNode(t1, 1, model, nodes));  // a triangle cannot lose a corner
  // Two squares joined by one node: deleting it splits the body.
  SetUp();
  const int s0 = Node(10, 10), s1 = Node(30, 10), j = Node(30, 30), s3 = Node(10, 30);
  const int q1 = Node(50, 30), q2 = Node(50, 50), q3 = Node(30, 50);
  AddBody({{s0, s1, j, s3}, {j, q1, q2, q3}});
  ExpectValid();
  ASSERT_TRUE(DeleteNode(j, 1, model, nodes));
  ExpectValid();
  ASSERT_EQ(model.size(), 3u);
  EXPECT_EQ(model[1].size(), 1u);
  EXPECT_EQ(model[2].size(), 1u);
  EXPECT_EQ(nodes.size(), 10u);
}

TEST_F(EditTest, CoupleNodes) {
  // Three small bodies; a node of body 3 is coupled onto the bottom-left corner.
  for (double x : {20.0, 40.0, 60.0}) {
    const int p = Node(x, 80), q = Node(x + 10, 80), r = Node(x + 5, 90);
    AddBody({{p, q, r}});
  }
  ExpectValid();
  const int p3 = 4 + 6;  // first node of body 3
  ASSERT_TRUE(CoupleNodes(p3, 1, 3, nodes, model, 0));
  ExpectValid();
  EXPECT_EQ(model.size(), 3u);
  EXPECT_EQ(model[0].size(), 2u);
  EXPECT_EQ(nodes.size(), 4u + 8u);
  // Within one body: coupling a node onto its ring neighbour drops it.
  SetUp();
  SquareWithTriangle();
  ASSERT_TRUE(CoupleNodes(d, a, 1, nodes, model, 1));
  ExpectValid();
  EXPECT_EQ(model[1][0].NodeIndices.size(), 3u);
  EXPECT_FALSE(CoupleNodes(a, a, 1, nodes, model, 1));
  // A ring that would collapse to two nodes is refused.
  EXPECT_FALSE(CoupleNodes(e - 1, b, 1, nodes, model, 1));
}

TEST_F(EditTest, UncoupleNodeAndSubPolygon) {
  SquareWithTriangle();
  EXPECT_FALSE(UncoupleNode(a, 1, model, nodes));  // used by one sub-polygon only
  ASSERT_TRUE(UncoupleNode(b, 1, model, nodes));
  ExpectValid();
  EXPECT_EQ(model.size(), 2u);  // still joined through c
  ASSERT_TRUE(UncoupleNode(c, 1, model, nodes));
  ExpectValid();
  EXPECT_EQ(model.size(), 3u);
  SetUp();
  SquareWithTriangle();
  ASSERT_TRUE(UncoupleSubPolygon(1, 1, model, nodes));
  ExpectValid();
  EXPECT_EQ(model.size(), 3u);
  EXPECT_EQ(nodes.size(), 4u + 5u + 2u);
}

TEST_F(EditTest, DeleteSubPolygon) {
  SquareWithTriangle();
  ASSERT_TRUE(DeleteSubPolygon(1, 1, model, nodes));
  ExpectValid();
  EXPECT_EQ(nodes.size(), 8u);  // e went with the triangle
  ASSERT_TRUE(DeleteSubPolygon(0, 1, model, nodes));
  ExpectValid();
  EXPECT_EQ(model.size(), 1u);
  EXPECT_EQ(nodes.size(), 4u);
}

TEST_F(EditTest, UncouplingPrunesUnusedOutlineNodes) {
  // A layer hanging from an inserted outline node.
  ASSERT_TRUE(InsertNodeOnEdge(0, 1, 0, 1, 1, nodes, model, {0, 50}));
  const int m = static_cast<int>(nodes.size()) - 1;
  nodes[m].Kind = 1;
  ASSERT_TRUE(AddSubPolygonToBase(m, 2, 0, false, nodes, model, {{0, 50}, {100, 100}}, 100, 0, 100, 0));
  ExpectValid();
  ASSERT_TRUE(DeleteSubPolygon(1, 0, model, nodes));
  ExpectValid();
  EXPECT_EQ(nodes.size(), 4u);
  EXPECT_EQ(model[0][0].NodeIndices, (arofintM{0, 1, 2, 3, 0, 3, 2, 1}));
}

TEST_F(EditTest, LayerDrawnFromEdgeToEdge) {
  ASSERT_TRUE(InsertNodeOnEdge(0, 1, 0, 1, 1, nodes, model, {0, 50}));
  const int m = static_cast<int>(nodes.size()) - 1;
  ASSERT_TRUE(InsertNodeOnEdge(2, 3, 0, 1, 1, nodes, model, {100, 50}));
  const int k = static_cast<int>(nodes.size()) - 1;
  nodes[m].Kind = 1;
  nodes[k].Kind = 5;
  ASSERT_TRUE(
      AddSubPolygonToBase(m, k, 0, false, nodes, model, {{0, 50}, {50, 55}, {100, 50}}, 100, 0, 100, 0));
  ExpectValid();
  // The upper layer: the drawn line and the top of the box.
  const arofintM& r = model[0][1].NodeIndices;
  EXPECT_EQ(r.size(), 5u);
  EXPECT_GE(IndexOfInt(r, 0), 0);
  EXPECT_GE(IndexOfInt(r, 3), 0);
  EXPECT_LT(IndexOfInt(r, 1), 0);
  EXPECT_EQ(nodes[m].Kind, 1);
  EXPECT_EQ(nodes[k].Kind, 5);
  // Divided once more along a chord through the layer.
  int shape = 0;
  ASSERT_TRUE(InsertNodeOnEdge(0, 3, 0, 1, 1, nodes, model, {50, 0}));
  const int top = static_cast<int>(nodes.size()) - 1;
  const int mid = r[1];
  ASSERT_TRUE(DivideSubPolygon(top, mid, 0, shape, nodes, model));
  ExpectValid();
  EXPECT_EQ(model[0].size(), 3u);
}

TEST_F(EditTest, ACutThroughANodeIsRefused) {
  // A ring with a notch whose tip lies on the chord from h1 to h4.
  const int h0 = Node(10, 10), h1 = Node(30, 10), h2 = Node(30, 30), h3 = Node(20, 20), h4 = Node(10, 30);
  AddBody({{h0, h1, h2, h3, h4}});
  ExpectValid();
  int shape = 0;
  EXPECT_FALSE(DivideSubPolygon(h1, h4, 1, shape, nodes, model));
  EXPECT_TRUE(EdgeCrossesSubPolygon(h1, h4, 1, 0, nodes, model));
  ExpectValid();
}

TEST_F(EditTest, ConstrainNodeMove) {
  const arofcomplexM relief{{0, 0}, {100, 20}};
  InitialModel(relief, true, 0, 100, 0, 100, nodes, model);
  double x = 5, z = 5;
  EXPECT_FALSE(ConstrainNodeMove(0, relief, true, nodes, model, z, x, 100, 0, 100, 0));  // permanent
  const int left = Node(0, 50);
  nodes[left].Kind = 1;
  x = 30;
  z = 60;
  EXPECT_TRUE(ConstrainNodeMove(left, relief, true, nodes, model, z, x, 100, 0, 100, 0));
  EXPECT_DOUBLE_EQ(x, 0.0);
  const int top = Node(50, 10);
  nodes[top].Kind = 6;
  x = 75;
  z = 40;
  EXPECT_TRUE(ConstrainNodeMove(top, relief, true, nodes, model, z, x, 100, 0, 100, 0));
  EXPECT_DOUBLE_EQ(z, 15.0);
  const int inner = Node(50, 50);
  x = 150;
  z = 150;
  EXPECT_FALSE(ConstrainNodeMove(inner, relief, true, nodes, model, z, x, 100, 0, 100, 0));
  EXPECT_DOUBLE_EQ(x, 100.0);
  EXPECT_DOUBLE_EQ(z, 100.0);
}

TEST_F(EditTest, FollowSurfaceRoutesAlongNewSurfaceNodes) {
  const arofcomplexM relief{{0, 0}, {300, 0}, {700, 0}, {1000, 0}};
  InitialModel(relief, true, 0, 1000, 0, 100, nodes, model);  // surface nodes 4 (700), 5 (300)
  const int low = Node(500, 60);
  model[0].push_back(Polygon{{5, 4, low}, DefaultAttributes});
  RecomputePlacement(0, model, nodes);
  ExpectValid();
  // A surface node added to the outline only, listed out of order.
  const int s = Node(500, 0);
  nodes[s].Kind = 6;
  arofintM& base = model[0][0].NodeIndices;
  base.insert(base.begin() + 4, s);  // 0 1 2 3 s 4 5 0 ...
  FollowSurface(4, true, model, nodes);
  EXPECT_EQ(arofintM(base.begin(), base.begin() + 7), (arofintM{0, 1, 2, 3, 4, s, 5}));
  EXPECT_EQ(model[0][1].NodeIndices, (arofintM{4, low, 5, s}));
  RecomputePlacement(0, model, nodes);
  ExpectValid();
}

TEST_F(EditTest, RefitOutlineToBoxKeepsAddedNodesAndLayers) {
  const arofcomplexM relief{{-200, 0}, {0, 0}, {500, 20}, {1000, 0}, {1200, 10}};
  InitialModel(relief, true, 0, 1000, 0, 100, nodes, model);
  // A wedge under the surface from the top-left corner to the surface node.
  ASSERT_TRUE(
      AddSubPolygonToBase(0, 4, 0, false, nodes, model, {{0, 0}, {200, 50}, {500, 20}}, 100, 0, 1000, 0));
  const int wedge = static_cast<int>(nodes.size()) - 1;
  ASSERT_TRUE(AddPolygon({{600, 50}, {700, 50}, {650, 80}}, model, nodes));
  ExpectValid();
  const Complex before{nodes[wedge].X, nodes[wedge].Z};
  // Widen to the right: the relief point at 1000 becomes a surface node.
  RefitOutlineToBox(relief, true, model, nodes, {0, 1100, 0, 100}, {0, 1000, 0, 100});
  FitBoxNodes(nodes, 0, 1100, 0, 100);
  ExpectValid();
  EXPECT_EQ(nodes.size(), 6u + 1u + 3u);
  EXPECT_EQ(nodes[wedge + 1].X, before.Re);
  EXPECT_EQ(nodes[wedge + 1].Z, before.Im);
  EXPECT_DOUBLE_EQ(nodes[3].X, 1100.0);
}

}  // namespace
