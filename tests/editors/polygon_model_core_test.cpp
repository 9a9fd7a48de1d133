/*
 * Runs the polygon model without a chart or window: a test builds a model in code, applies an
 * operation and compares the nodes, rings or box with expected values. Nodes holds the coordinates
 * and Model holds bodies of polygons that refer to nodes by index, so ExpectValid checks the two
 * together. InitModel comes first: it makes corner nodes 0 to 3 and the outline in Model[0], then
 * the relief nodes. Bodies added later are appended, which is why fixed indices such as 4 work.
 */
#include "editors/polygon_model_core.h"

#include <gtest/gtest.h>

#include <cmath>

#include "core/interpolation.h"
#include "core/prompt.h"
#include "editors/polygon_geometry.h"

namespace {

void ExpectValid(const PolygonModelCore& m) {
  std::string why;
  EXPECT_TRUE(ModelIsValid(m.Model, m.Nodes, &why)) << why;
}

// The X of the model's first ordinary node marks each state.
double Marker(const PolygonModelCore& m) { return m.Nodes.size() > 4 ? m.Nodes[4].X : -1; }

// Cuts the model back to the outline and four corners first, so the new triangle's first vertex
// lands at index 4, where Marker reads it. Without the cut Nodes[4] would stay the first
// triangle's. This needs a box without relief nodes.
void PushState(PolygonModelCore& m, double x) {
  m.Model.resize(1);
  m.Nodes.resize(4);
  ASSERT_TRUE(AddPolygon({{x, 10}, {x + 5, 10}, {x, 20}}, m.Model, m.Nodes));
  m.UndoPush();
}

// Undo and redo are not mirror images. From serial 3 two undos show 200 and then 100, yet
// UndoPosition is then 0, one below the serial on show. The next redo therefore shows 100 again,
// and the one after it moves on to 200.
TEST(UndoRing, UndoAndRedoWalkTheSerials) {
  PolygonModelCore m;
  m.InitModel({}, false, 0, 1000, 0, 100);  // serial 0
  for (double x : {100.0, 200.0, 300.0}) PushState(m, x);
  EXPECT_EQ(m.UndoPosition, 3);
  m.Undo();
  EXPECT_EQ(Marker(m), 200.0);
  m.Undo();
  EXPECT_EQ(Marker(m), 100.0);
  EXPECT_EQ(m.UndoPosition, 0);
  m.Redo();
  EXPECT_EQ(Marker(m), 100.0);
  m.Redo();
  EXPECT_EQ(Marker(m), 200.0);
  m.Undo();
  m.Undo();
  m.Undo();
  EXPECT_EQ(Marker(m), -1.0);  // the initial model
  m.Undo();                    // nothing left: stays
  EXPECT_EQ(Marker(m), -1.0);
}

// After the last undo one redo repeats the state on show, and the second arrives at 555.
TEST(UndoRing, AnEditAfterUndoIsWhatRedoBringsBack) {
  PolygonModelCore m;
  m.InitModel({}, false, 0, 1000, 0, 100);
  for (double x : {100.0, 200.0, 300.0}) PushState(m, x);
  m.Undo();             // shows 200
  PushState(m, 555.0);  // a new branch
  m.Undo();
  m.Redo();
  m.Redo();
  EXPECT_EQ(Marker(m), 555.0);
  m.Redo();  // the dropped branch never comes back
  EXPECT_EQ(Marker(m), 555.0);
}

// The initial state and thirty pushes make serials 0 to 30, but the ring has 25 slots, so 6 to 30
// remain. Serial 6 was pushed with x = 60, and further undos stop there.
TEST(UndoRing, CapacityRecyclesTheOldestSlot) {
  PolygonModelCore m;
  m.InitModel({}, false, 0, 1000, 0, 100);
  for (int i = 1; i <= 30; ++i) PushState(m, 10.0 * i);
  EXPECT_EQ(m.UndoSerials.size(), 25u);
  m.Undo();
  EXPECT_EQ(Marker(m), 290.0);
  for (int i = 0; i < 40; ++i) m.Undo();
  EXPECT_EQ(Marker(m), 60.0);  // the oldest state still held
}

// A chart model with relief and one body of two sub-polygons plus a surface layer.
void BuildSample(PolygonModelCore& m, const arofcomplexM& relief) {
  m.InitModel(relief, true, 0, 1000, 0, 100);
  ASSERT_TRUE(AddPolygon({{300, 40}, {400, 40}, {400, 60}, {300, 60}}, m.Model, m.Nodes));
  m.Model[1][0].Attributes[AttrResistivity] = 42.0;
  // Cuts a layer off the outline from corner 0 to node 4, the surface node at 500 that the one
  // inner relief point gave. The body added before it holds nodes 5 to 8.
  ASSERT_TRUE(AddSubPolygonToBase(0, 4, 0, false, m.Nodes, m.Model,
                                  {{0, m.Nodes[0].Z}, {200, 30}, {500, m.Nodes[4].Z}}, 100, 0, 1000, 0));
  ExpectValid(m);
}

TEST(InsertLoadedModel, SameBoxAndReliefGiveTheSameModel) {
  const arofcomplexM relief{{0, 100}, {500, 80}, {1000, 100}};  // elevations
  PolygonModelCore src;
  BuildSample(src, relief);
  PolygonModelCore dst;
  dst.InitModel(relief, true, 0, 1000, 0, 100);
  Tnodes n = CopyNodes(src.Nodes);
  AllSpolygon p = CopyModel(src.Model);
  dst.InsertLoadedModel(n, p);
  ExpectValid(dst);
  ASSERT_EQ(dst.Model.size(), src.Model.size());
  for (size_t b = 0; b < src.Model.size(); ++b) {
    ASSERT_EQ(dst.Model[b].size(), src.Model[b].size());
    for (size_t s = 0; s < src.Model[b].size(); ++s) {
      // Node numbers may differ between the models, so vertices are compared by position, each
      // ring through its own model's indices.
      const arofintM& rs = src.Model[b][s].NodeIndices;
      const arofintM& rd = dst.Model[b][s].NodeIndices;
      ASSERT_EQ(rd.size(), rs.size()) << b << "," << s;
      for (size_t k = 0; k < rs.size(); ++k) {
        EXPECT_NEAR(dst.Nodes[rd[k]].X, src.Nodes[rs[k]].X, 1e-9);
        EXPECT_NEAR(dst.Nodes[rd[k]].Z, src.Nodes[rs[k]].Z, 1e-9);
      }
      if (b > 0 || s > 0) {
        EXPECT_EQ(dst.Model[b][s].Attributes, src.Model[b][s].Attributes);
      }
    }
  }
}

TEST(InsertLoadedModel, DepthsStayRelativeToTheSurface) {
  PolygonModelCore src;
  src.InitModel({{0, 10}, {1000, 10}}, true, 0, 1000, 0, 100);  // flat, depth 0
  ASSERT_TRUE(AddPolygon({{300, 5}, {400, 5}, {350, 20}}, src.Model, src.Nodes));
  PolygonModelCore dst;
  // Surface 10 m deeper on the chart (lower elevation at the ends gives depth 10 there).
  dst.InitModel({{-10, 20}, {0, 10}, {1000, 10}, {1010, 20}}, true, 0, 1000, 0, 100);
  // Read from the target's corner 0, so the check is on the 5 m below the surface: with the
  // surface at 10 the vertex belongs at 15, not at 5.
  const double surface = dst.Nodes[0].Z;
  Tnodes n = CopyNodes(src.Nodes);
  AllSpolygon p = CopyModel(src.Model);
  dst.InsertLoadedModel(n, p);
  ExpectValid(dst);
  const int first = dst.Model[1][0].NodeIndices[0];
  EXPECT_NEAR(dst.Nodes[first].Z, surface + 5.0, 1e-9);
}

TEST(InsertLoadedModel, NodesLeftOfTheBoxAreSqueezedIntoTheMargin) {
  PolygonModelCore src;
  src.InitModel({}, false, -100, 1000, 0, 100);
  ASSERT_TRUE(AddPolygon({{-50, 40}, {200, 40}, {200, 60}}, src.Model, src.Nodes));
  PolygonModelCore dst;
  dst.InitModel({}, false, 0, 1000, 0, 100);
  Tnodes n = CopyNodes(src.Nodes);
  AllSpolygon p = CopyModel(src.Model);
  dst.InsertLoadedModel(n, p);
  ExpectValid(dst);
  const arofintM& r = dst.Model[1][0].NodeIndices;
  // The vertex at -50 has to end inside the box, within 50 of its left side. That is a twentieth
  // of the width, like the 25 for the box 500 wide in the SetModelBox test.
  EXPECT_GT(dst.Nodes[r[0]].X, 0.0);
  EXPECT_LT(dst.Nodes[r[0]].X, 50.0);
  EXPECT_DOUBLE_EQ(dst.Nodes[r[1]].X, 200.0);
}

TEST(InsertLoadedModel, LayersFromEdgeToEdgeStretchOntoTheNewBox) {
  PolygonModelCore src;
  src.InitModel({}, false, 0, 1000, 0, 100);
  // The corners run down the left side and up the right, so edge 0-1 is the left side and 2-3 the
  // right. The inserted node is the last one, so its index is read before the next insertion.
  ASSERT_TRUE(InsertNodeOnEdge(0, 1, 0, 1, 1, src.Nodes, src.Model, {0, 50}));
  const int m = static_cast<int>(src.Nodes.size()) - 1;
  ASSERT_TRUE(InsertNodeOnEdge(2, 3, 0, 1, 1, src.Nodes, src.Model, {1000, 50}));
  const int k = static_cast<int>(src.Nodes.size()) - 1;
  src.Nodes[m].Kind = 1;
  src.Nodes[k].Kind = 5;
  ASSERT_TRUE(AddSubPolygonToBase(m, k, 0, false, src.Nodes, src.Model, {{0, 50}, {500, 55}, {1000, 50}}, 100,
                                  0, 1000, 0));
  ExpectValid(src);

  PolygonModelCore dst;
  dst.InitModel({}, false, -500, 2000, 0, 100);
  Tnodes n = CopyNodes(src.Nodes);
  AllSpolygon p = CopyModel(src.Model);
  dst.InsertLoadedModel(n, p);
  ExpectValid(dst);
  ASSERT_EQ(dst.Model[0].size(), 2u);
  double minX = 1e9, maxX = -1e9;
  for (int i : dst.Model[0][1].NodeIndices) {
    minX = std::min(minX, dst.Nodes[i].X);
    maxX = std::max(maxX, dst.Nodes[i].X);
  }
  EXPECT_EQ(minX, -500.0);
  EXPECT_EQ(maxX, 2000.0);
  // The edge nodes sit on the chart's outline.
  EXPECT_EQ(RingLength(dst.Model, 0, 0), 6);
}

TEST(InsertLoadedModel, SurfaceRunsFollowTheChartSurface) {
  PolygonModelCore src;
  src.InitModel({{0, 100}, {300, 95}, {500, 90}, {700, 95}, {1000, 100}}, true, 0, 1000, 0, 100);
  ASSERT_EQ(src.Nodes.size(), 7u);  // surface nodes 4 (700), 5 (500), 6 (300)
  node low;
  low.X = 500;
  low.Z = 60;
  src.Nodes.push_back(low);
  // The ring follows the surface through 300, 500 and 700 and returns by way of node 7 at depth
  // 60. It bypasses the insert functions, so RecomputePlacement is called by hand.
  src.Model[0].push_back(Polygon{{6, 5, 4, 7}, DefaultAttributes});
  RecomputePlacement(0, src.Model, src.Nodes);
  ExpectValid(src);

  PolygonModelCore dst;
  dst.InitModel({{0, 100}, {250, 98}, {400, 96}, {600, 94}, {800, 92}, {1000, 100}}, true, 0, 1000, 0, 100);
  Tnodes n = CopyNodes(src.Nodes);
  AllSpolygon p = CopyModel(src.Model);
  dst.InsertLoadedModel(n, p);
  ExpectValid(dst);
  ASSERT_EQ(dst.Model[0].size(), 2u);
  arofdoubleM xs;
  for (int i : dst.Model[0][1].NodeIndices) {
    const node& q = dst.Nodes[i];
    if (q.Kind == 6) {
      xs.push_back(q.X);
      EXPECT_NEAR(q.Z, InterpolatePoints(dst.Relief, q.X), 1e-9) << q.X;  // on the chart's surface
    }
  }
  // The loaded 300 and 700 become new surface nodes; 500 is dropped; the
  // chart's own 400 and 600 lie between them.
  EXPECT_EQ(xs, (arofdoubleM{300, 400, 600, 700}));
  // The two new surface nodes must be in the outline's ring as well, or layer and outline would no
  // longer share their vertices.
  int onOutline = 0;
  for (int i : dst.Model[0][0].NodeIndices)
    if (dst.Nodes[i].X == 300 || dst.Nodes[i].X == 700) ++onOutline;
  EXPECT_EQ(onOutline, 2);
}

class AnswerPrompt : public Prompt {
 public:
  explicit AnswerPrompt(bool a) : answer(a) {}
  bool AskYesNo(const std::string&, bool) override {
    ++asked;
    return answer;
  }
  bool answer;
  int asked = 0;
};

TEST(ModelBox, SidesThatCutOrdinaryNodesAreKept) {
  PolygonModelCore m;
  m.InitModel({}, false, 0, 1000, 0, 100);
  ASSERT_TRUE(AddPolygon({{300, 40}, {800, 40}, {400, 60}}, m.Model, m.Nodes));
  // Each side is judged by itself: the left moves to 100 because the nearest vertex is at 300,
  // while the right and the bottom stay.
  m.ApplyModelBox(true, 100, 700, 0, 50);
  EXPECT_EQ(m.BoxLeft, 100.0);
  EXPECT_EQ(m.BoxRight, 1000.0);   // would cut the node at 800
  EXPECT_EQ(m.BoxBottom, 100.0);   // would cut the node at 60
  EXPECT_EQ(m.Nodes[0].X, 100.0);  // box nodes follow
  EXPECT_EQ(m.Nodes[1].X, 100.0);
}

// Yes keeps the wide box and the polygon; No takes the new side and pulls the polygon in. The
// count of one also shows that the first call, with the box unchanged, asks nothing.
TEST(ModelBox, SetModelBoxAsksWhenPolygonsFallOutside) {
  for (bool yes : {true, false}) {
    AnswerPrompt prompt(yes);
    InstallPrompt(&prompt);
    PolygonModelCore m;
    m.InitModel({}, false, 0, 1000, 0, 100);
    ASSERT_TRUE(AddPolygon({{300, 40}, {800, 40}, {400, 60}}, m.Model, m.Nodes));
    EXPECT_FALSE(m.SetModelBox(false, 0, 1000, 0, 100));  // nothing changes
    ASSERT_TRUE(m.SetModelBox(false, 0, 500, 0, 100));
    // The prompt lives for one turn of the loop, so the installed pointer is cleared before it
    // goes out of scope.
    InstallPrompt(nullptr);
    EXPECT_EQ(prompt.asked, 1);
    ExpectValid(m);
    ASSERT_EQ(m.Model.size(), 2u);
    double maxX = 0;
    for (int i : m.Model[1][0].NodeIndices) maxX = std::max(maxX, m.Nodes[i].X);
    if (yes) {
      EXPECT_EQ(m.BoxRight, 1000.0);
      EXPECT_EQ(maxX, 800.0);
    } else {
      EXPECT_EQ(m.BoxRight, 500.0);
      EXPECT_LT(maxX, 500.0);
      EXPECT_GT(maxX, 475.0);  // squeezed into the 25 m margin
    }
  }
  // Without polygons of its own the model just takes the box.
  PolygonModelCore e;
  e.InitModel({}, false, 0, 1000, 0, 100);
  ASSERT_TRUE(e.SetModelBox(false, 0, 500, 0, 80));
  EXPECT_EQ(e.BoxRight, 500.0);
  EXPECT_EQ(e.Nodes[2].Z, 80.0);
}

TEST(WorkingCopy, RestoreBringsBackTheSavedModel) {
  PolygonModelCore m;
  m.InitModel({}, false, 0, 1000, 0, 100);
  m.SaveWorkingCopy();
  ASSERT_TRUE(AddPolygon({{300, 40}, {800, 40}, {400, 60}}, m.Model, m.Nodes));
  // Nodes and Model have to come back together, since polygons hold node indices: the triangle's
  // three nodes leave with its body.
  m.RestoreWorkingCopy();
  EXPECT_EQ(m.Model.size(), 1u);
  EXPECT_EQ(m.Nodes.size(), 4u);
}

TEST(DivideByPolyline, DividesAlongTheDrawnLineOrRefuses) {
  PolygonModelCore m;
  m.InitModel({}, false, 0, 1000, 0, 100);
  ASSERT_TRUE(
      AddPolygon({{100, 10}, {200, 10}, {300, 10}, {300, 50}, {200, 50}, {100, 50}}, m.Model, m.Nodes));
  // Nodes 4 to 9 are the vertices in the order given, so 4 is (100, 10) and 7 the opposite corner
  // (300, 50). The point (200, 70) lies beyond the edge at depth 50.
  const int a = 4, c = 7;
  const size_t before = m.Nodes.size();
  // Leaves the polygon through its lower edge: refused, nothing added.
  EXPECT_FALSE(m.DivideByPolyline(1, 0, a, c, {{200, 70}}));
  EXPECT_EQ(m.Nodes.size(), before);
  ASSERT_TRUE(m.DivideByPolyline(1, 0, a, c, {{250, 20}, {260, 40}}));
  ExpectValid(m);
  EXPECT_EQ(m.Model[1].size(), 2u);
  EXPECT_EQ(m.Nodes.size(), before + 2);
  // Without points: along the straight segment.
  PolygonModelCore s;
  s.InitModel({}, false, 0, 1000, 0, 100);
  ASSERT_TRUE(AddPolygon({{100, 10}, {300, 10}, {300, 50}, {100, 50}}, s.Model, s.Nodes));
  // Node 5 is (300, 10) and 7 is (100, 50), so the diagonal leaves two triangles.
  ASSERT_TRUE(s.DivideByPolyline(1, 0, 5, 7, {}));
  ExpectValid(s);
  EXPECT_EQ(s.Model[1][0].NodeIndices.size(), 3u);
  EXPECT_EQ(s.Model[1][1].NodeIndices.size(), 3u);
}

TEST(PolygonFromTwoLines, DirectionDoesNotMatterAndOverlapTrims) {
  // Returns the ring as coordinates, so results of separate models can be compared. It uses EXPECT
  // because ASSERT needs a function that returns nothing.
  const auto run = [](bool reversed, bool overlap) {
    PolygonModelCore m;
    m.InitModel({}, false, 0, 1000, 0, 100);
    line top, bottom;
    top.Points = {{0, 10}, {50, 12}, {100, 10}};
    bottom.Points = {{20, 40}, {100, 45}, {150, 40}};
    if (reversed) {
      std::reverse(top.Points.begin(), top.Points.end());
      std::reverse(bottom.Points.begin(), bottom.Points.end());
    }
    m.Lines = {top, bottom};
    EXPECT_TRUE(overlap ? m.PolygonFromTwoLinesOverlap(0, 1) : m.PolygonFromTwoLines(0, 1));
    ExpectValid(m);
    arofcomplexM ring;
    for (int i : m.Model.back()[0].NodeIndices) ring.push_back({m.Nodes[i].X, m.Nodes[i].Z});
    return ring;
  };
  EXPECT_EQ(run(false, false), run(true, false));
  // The lines share X from 20 to 100. The top's point at 0 and the bottom's at 150 fall outside
  // and are dropped, and no point is added on the top at 20.
  const arofcomplexM o = run(false, true);
  double lo = 1e9, hi = -1e9;
  for (const Complex& c : o) {
    lo = std::min(lo, c.Re);
    hi = std::max(hi, c.Re);
  }
  EXPECT_EQ(lo, 20.0);
  EXPECT_EQ(hi, 100.0);
  EXPECT_EQ(o.size(), 4u);  // 50, 100 of the top; 100, 20 of the bottom
}

}  // namespace
