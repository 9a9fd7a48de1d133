#include "editors/polygon_geometry.h"

#include <gtest/gtest.h>

namespace {

const arofcomplexM kSquare{{0, 0}, {10, 0}, {10, 10}, {0, 10}};

TEST(PointInRing, Table) {
  struct Case {
    Complex p;
    bool inside;
    const char* why;
  } cases[] = {
      {{5, 5}, true, "centre"},
      {{15, 5}, false, "outside"},
      {{0, 0}, false, "on a vertex"},
      {{1e-11, 1e-11}, false, "within 1e-10 of a vertex"},
      {{5, 0}, true, "on the lower horizontal edge: half-open rule counts it"},
      {{5, 10}, false, "on the upper horizontal edge: half-open rule excludes it"},
      {{10, 5}, false, "on the right edge"},
  };
  for (const Case& c : cases) EXPECT_EQ(PointInRing(c.p, kSquare), c.inside) << c.why;
  EXPECT_FALSE(PointInRing({1, 1}, {}));
}

TEST(SegmentsCross, Table) {
  struct Case {
    Complex a, b, c, d;
    bool cross;
    const char* why;
  } cases[] = {
      {{0, 0}, {10, 10}, {0, 10}, {10, 0}, true, "proper X"},
      {{0, 0}, {10, 10}, {10, 10}, {20, 0}, false, "shared end point"},
      {{0, 0}, {10, 0}, {5, 0}, {15, 0}, false, "collinear overlap"},
      {{0, 0}, {10, 0}, {5, 0}, {5, 10}, false, "T touch at the other's end"},
      {{0, 0}, {10, 0}, {20, -5}, {20, 5}, false, "apart (box rejection)"},
      {{0, 0}, {4, 4}, {5, 0}, {0, 5}, true, "crossing near an end"},
      {{0, 0}, {1, 1}, {2, 2}, {3, 3}, false, "collinear disjoint"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SegmentsCross(c.a, c.b, c.c, c.d), c.cross) << c.why;
    EXPECT_EQ(SegmentsCross(c.c, c.d, c.a, c.b), c.cross) << c.why << " (swapped)";
  }
}

TEST(RingIsClockwise, OrientationAndConcaveRings) {
  // Counter-clockwise in the Cartesian frame (Z up): (0,0) (10,0) (0,10).
  const arofcomplexM ccw{{0, 0}, {10, 0}, {0, 10}};
  const arofcomplexM cw{{0, 10}, {10, 0}, {0, 0}};
  EXPECT_FALSE(RingIsClockwise(ccw));
  EXPECT_TRUE(RingIsClockwise(cw));
  EXPECT_TRUE(RingIsClockwise({}));
  // A U-shaped (concave) ring, counter-clockwise.
  const arofcomplexM u{{0, 0}, {30, 0}, {30, 30}, {20, 30}, {20, 10}, {10, 10}, {10, 30}, {0, 30}};
  EXPECT_FALSE(RingIsClockwise(u));
  arofcomplexM r(u.rbegin(), u.rend());
  EXPECT_TRUE(RingIsClockwise(r));
  ReverseIfClockwise(r);
  EXPECT_EQ(r, u);
  EXPECT_TRUE(RingWindingIsUniform(ccw));
}

TEST(PolylineIsSimple, Table) {
  EXPECT_TRUE(PolylineIsSimple({{0, 0}, {10, 0}, {10, 10}}));
  EXPECT_TRUE(PolylineIsSimple({{0, 0}, {10, 0}, {10, 10}, {20, 10}}));
  EXPECT_FALSE(PolylineIsSimple({{0, 0}, {10, 0}, {10, 10}, {5, -5}}));
}

TEST(PixelDistanceToSegment, BesideAndBeyond) {
  EXPECT_NEAR(PixelDistanceToSegment({5, 3}, {0, 0}, {10, 0}, 1, 1), 3.0, 1e-9);
  EXPECT_NEAR(PixelDistanceToSegment({5, 3}, {0, 0}, {10, 0}, 2, 4), 12.0, 1e-9);
  // Beyond the end: twice the distance to the nearer end.
  EXPECT_NEAR(PixelDistanceToSegment({13, 4}, {0, 0}, {10, 0}, 1, 1), 10.0, 1e-9);
}

TEST(NearestEdge, OnNodeFlagDependsOnEdgeLength) {
  Tnodes nodes;
  AllSpolygon model;
  InitialModel({}, false, 0, 100, 0, 100, nodes, model);
  // 1 pixel from node 1 (0, 100) on the 100-pixel left edge.
  EdgeHit h = NearestEdge({0.0, 99.0}, nodes, model, 1, 1);
  EXPECT_EQ(h.Node, 1);
  EXPECT_TRUE(h.OnNode);
  // A 5-pixel edge: the node is returned, but 1/5 >= 0.1 gives no on-node flag.
  InitialModel({}, false, 0, 5, 0, 5, nodes, model);
  h = NearestEdge({0.0, 4.0}, nodes, model, 1, 1);
  EXPECT_EQ(h.Node, 1);
  EXPECT_FALSE(h.OnNode);
}

TEST(NearestElements, FirstOfEqualDistancesWins) {
  Tnodes nodes(3);
  nodes[0].X = 0;
  nodes[1].X = 10;
  nodes[2].X = -10;
  NodeHit n = NearestNode({5, 0}, nodes, 2, 1);
  EXPECT_EQ(n.Node, 0);  // tie between 0 and 1: the first
  EXPECT_DOUBLE_EQ(n.Distance, 5.0);
  EXPECT_DOUBLE_EQ(n.PixelDistance, 10.0);
  lines ls(2);
  ls[0].Points = {{0, 0}, {10, 0}};
  ls[1].Points = {{0, 10}, {10, 10}, {20, 10}};
  const LineVertexHit v = NearestLineVertex({19, 9}, ls, 1, 1);
  EXPECT_EQ(v.Line, 1);
  EXPECT_EQ(v.Vertex, 2);
  const LineSegmentHit g = NearestLineSegment({15, 8}, ls, 1, 1);
  EXPECT_EQ(g.Line, 1);
  EXPECT_EQ(g.Segment, 1);
  EXPECT_NEAR(g.PixelDistance, 2.0, 1e-9);
  EXPECT_EQ(NearestLineVertex({0, 0}, {}, 1, 1).Line, -1);
  EXPECT_EQ(NearestLineSegment({0, 0}, {}, 1, 1).Segment, -1);
}

TEST(VectorAngle, Table) {
  EXPECT_NEAR(VectorAngle({1, 0}, {0, 1}), 90.0, 1e-12);
  EXPECT_NEAR(VectorAngle({1, 0}, {-1, 0}), 180.0, 1e-12);
  EXPECT_NEAR(VectorAngle({1, 1}, {2, 2}), 0.0, 1e-5);
  EXPECT_NEAR(VectorAngle({0, 0}, {1, 0}), 180.0, 1e-12);  // zero vector
}

TEST(InitialModel, WithoutRelief) {
  Tnodes nodes;
  AllSpolygon model;
  InitialModel({}, false, 0, 1000, 0, 100, nodes, model);
  ASSERT_EQ(nodes.size(), 4u);
  EXPECT_EQ(model[0][0].NodeIndices, (arofintM{0, 1, 2, 3, 0, 3, 2, 1}));
  EXPECT_EQ(RingLength(model, 0, 0), 4);
  EXPECT_EQ(nodes[0].Kind, 1);
  EXPECT_EQ(nodes[1].Kind, 2);
  EXPECT_EQ(nodes[2].Kind, 4);
  EXPECT_EQ(nodes[3].Kind, 5);
  std::string why;
  EXPECT_TRUE(ModelIsValid(model, nodes, &why)) << why;
  // The base polygon never contains a point.
  EXPECT_FALSE(PointInOtherBodies({500, 50}, -1, model, nodes));
}

TEST(InitialModel, ReliefPointsOnTheBoxEdgesMakeNoSurfaceNodes) {
  Tnodes nodes;
  AllSpolygon model;
  const arofcomplexM relief{{-100, 10}, {0, 0}, {500, 20}, {1000, 0}, {1100, 30}};
  InitialModel(relief, true, 0, 1000, 0, 100, nodes, model);
  ASSERT_EQ(nodes.size(), 5u);
  EXPECT_DOUBLE_EQ(nodes[0].Z, 0.0);
  EXPECT_DOUBLE_EQ(nodes[3].Z, 0.0);
  EXPECT_EQ(nodes[4].Kind, 6);
  EXPECT_DOUBLE_EQ(nodes[4].X, 500.0);
  EXPECT_DOUBLE_EQ(nodes[4].Z, 20.0);
  EXPECT_EQ(model[0][0].NodeIndices, (arofintM{0, 1, 2, 3, 4, 0, 4, 3, 2, 1}));
  // Interpolated corner depth when the relief does not hit the box side.
  InitialModel(relief, true, 250, 1000, 0, 100, nodes, model);
  EXPECT_DOUBLE_EQ(nodes[0].Z, 10.0);
}

TEST(NodesInsideBox, IgnoresCornersAndSurfaceNodes) {
  Tnodes nodes;
  AllSpolygon model;
  InitialModel({{0, 0}, {500, 20}, {1000, 0}}, true, 0, 1000, 0, 100, nodes, model);
  EXPECT_TRUE(NodesInsideBox(nodes, 200, 300, 0, 10));  // only box and surface nodes
  node n;
  n.X = 600;
  n.Z = 50;
  nodes.push_back(n);
  EXPECT_TRUE(NodesInsideBox(nodes, 0, 1000, 0, 100));
  EXPECT_FALSE(NodesInsideBox(nodes, 0, 550, 0, 100));
  EXPECT_FALSE(NodesInsideBox(nodes, 0, 1000, 0, 40));
}

TEST(ClassifyNode, Table) {
  Tnodes nodes;
  AllSpolygon model;
  InitialModel({{0, 0}, {500, 20}, {1000, 0}}, true, 0, 1000, 0, 100, nodes, model);
  struct Case {
    double x, z;
    int kind;
  } cases[] = {{0, 50, 1},    {0, 100, 2},  {500, 100, 3}, {1000, 100, 4},
               {1000, 30, 5}, {500, 20, 6}, {400, 40, 0}};
  for (const Case& c : cases) {
    Tnodes t = nodes;
    node n;
    n.X = c.x;
    n.Z = c.z;
    t.push_back(n);
    EXPECT_EQ(ClassifyNode(static_cast<int>(t.size()) - 1, model, t, 0, 1000, 0, 100), c.kind)
        << c.x << "," << c.z;
  }
}

TEST(ModelIsValid, CatchesBrokenModels) {
  Tnodes nodes;
  AllSpolygon model;
  InitialModel({}, false, 0, 100, 0, 100, nodes, model);
  const auto add = [&](double x, double z) {
    node n;
    n.X = x;
    n.Z = z;
    nodes.push_back(n);
    return static_cast<int>(nodes.size()) - 1;
  };
  const int a = add(10, 10), b = add(20, 10), c = add(20, 20);
  model.push_back({Polygon{{a, b, c}, {}}});
  std::string why;
  EXPECT_TRUE(ModelIsValid(model, nodes, &why)) << why;
  AllSpolygon bad = model;
  bad[1][0].NodeIndices = {a, c, b};
  EXPECT_FALSE(ModelIsValid(bad, nodes, &why));  // clockwise
  bad = model;
  bad[1][0].NodeIndices = {a, b, 99};
  EXPECT_FALSE(ModelIsValid(bad, nodes, &why));  // dangling
  bad = model;
  bad[1][0].NodeIndices = {a, b};
  EXPECT_FALSE(ModelIsValid(bad, nodes, &why));  // not closed
  Tnodes stale = nodes;
  stale[a].Placement = 2;
  EXPECT_FALSE(ModelIsValid(model, stale, &why));
}

}  // namespace

namespace {

// Box 0..100 with one square body at 20..40 and one triangle beside it.
struct TwoBodies {
  Tnodes nodes;
  AllSpolygon model;
  TwoBodies() {
    InitialModel({}, false, 0, 100, 0, 100, nodes, model);
    Add({{20, 20}, {40, 20}, {40, 40}, {20, 40}});
    Add({{60, 20}, {80, 20}, {70, 40}});
  }
  void Add(const arofcomplexM& pts) {
    Polygon p;
    for (const Complex& c : pts) {
      node n;
      n.X = c.Re;
      n.Z = c.Im;
      nodes.push_back(n);
      p.NodeIndices.push_back(static_cast<int>(nodes.size()) - 1);
    }
    model.push_back({p});
  }
};

TEST(ModelQueries, PolygonAtPointAndOtherBodies) {
  TwoBodies t;
  struct Case {
    Complex p;
    int body;
  } cases[] = {{{30, 30}, 1}, {{70, 25}, 2}, {{50, 50}, -1}, {{20, 20}, -1} /* a vertex */};
  for (const Case& c : cases) {
    EXPECT_EQ(PolygonAtPoint(t.model, c.p, t.nodes).Body, c.body) << c.p.Re << "," << c.p.Im;
    EXPECT_EQ(PointInOtherBodies(c.p, -1, t.model, t.nodes), c.body >= 0);
    if (c.body >= 0) {
      EXPECT_FALSE(PointInOtherBodies(c.p, c.body, t.model, t.nodes));
    }
  }
}

TEST(ModelQueries, DrawnPolylineIsValid) {
  TwoBodies t;
  struct Case {
    arofcomplexM pts;
    bool closing;
    bool valid;
    const char* why;
  } cases[] = {
      {{{10, 10}}, false, true, "a first point outside every polygon"},
      {{{30, 30}}, false, false, "a first point inside a polygon"},
      {{{10, 30}, {50, 30}}, false, false, "a first segment through a body"},
      {{{10, 10}, {50, 10}, {50, 50}}, false, true, "around the square"},
      {{{10, 10}, {50, 10}, {50, 50}, {30, 5}}, false, false, "newest segment crosses an earlier one"},
      {{{50, 10}, {50, 50}, {90, 50}, {90, 30}}, true, false, "closing segment through the triangle"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DrawnPolylineIsValid(c.pts, t.model, t.nodes, c.closing), c.valid) << c.why;
  }
  // A ring drawn around the square crosses no outline; the test that the
  // polygon is then added under catches it.
  const arofcomplexM around{{10, 10}, {50, 10}, {50, 50}, {10, 50}};
  EXPECT_TRUE(DrawnPolylineIsValid(around, t.model, t.nodes, true));
  EXPECT_TRUE(PolylineHitsPolygons(around, t.model, t.nodes));
}

TEST(ModelQueries, BodyGeometryAfterAMove) {
  TwoBodies t;
  EXPECT_TRUE(BodyGeometryIsValid({5}, 1, t.model, false, t.nodes));
  // Moving a square corner into the triangle makes an edge cross its outline.
  Tnodes moved = t.nodes;
  moved[5].X = 70;
  moved[5].Z = 30;
  EXPECT_FALSE(BodyGeometryIsValid({5}, 1, t.model, false, moved));
  // Turning the square inside out (clockwise) is refused as well.
  moved = t.nodes;
  moved[4].X = 50;
  moved[4].Z = 45;
  EXPECT_FALSE(BodyGeometryIsValid({4}, 1, t.model, false, moved));
  // Two bodies nest when one's first node lies in the other.
  TwoBodies n;
  n.Add({{25, 25}, {35, 25}, {30, 35}});
  EXPECT_TRUE(BodiesNest(1, 3, n.model, n.nodes));
  EXPECT_FALSE(BodiesNest(1, 2, n.model, n.nodes));
}

TEST(ModelQueries, NodePlacementAndCopies) {
  TwoBodies t;
  // Join the square and a second square along the edge (40,20)-(40,40).
  node a, b;
  a.X = 60;
  a.Z = 20;
  b.X = 60;
  b.Z = 40;
  t.nodes.push_back(a);
  t.nodes.push_back(b);
  const int n1 = static_cast<int>(t.nodes.size()) - 2;
  t.model[1].push_back(Polygon{{5, n1, n1 + 1, 6}, {}});
  EXPECT_EQ(NodePlacement(5, 1, t.model), 1);  // on the outline, used twice
  EXPECT_EQ(NodePlacement(4, 1, t.model), 0);
  t.nodes[4].MergeIndex = 9;
  t.nodes[4].Spare1 = 2;
  const node c = CopyNode(t.nodes[4]);
  EXPECT_EQ(c.MergeIndex, 0);
  EXPECT_EQ(c.Spare1, 0.0);
  EXPECT_EQ(c.X, t.nodes[4].X);
}

}  // namespace
