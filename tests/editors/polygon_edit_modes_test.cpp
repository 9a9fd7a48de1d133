#include "editors/polygon_edit_modes.h"

#include <gtest/gtest.h>

#include <random>

#include "editors/polygon_geometry.h"

namespace {

using B = PolygonEditorCore::Button;

// A 1000 x 100 box drawn at one pixel per unit along both axes.
class EditModes : public ::testing::Test {
 protected:
  void SetUp() override {
    ed.InitModel({}, false, 0, 1000, 0, 100);
    ed.PixelsPerUnitX = ed.PixelsPerUnitZ = 1.0;
    ed.OnChangeModel = [this] { ++changes; };
  }
  void Mode(int m) {
    ed.EditMode = m;
    ed.EnterEditMode();
  }
  void Click(B b, double x, double z) {
    ed.MouseMove(x, z);
    ed.MouseDown(b, false, x, z);
  }
  // A square body drawn in mode 0.
  void DrawSquare(double x, double z, double s) {
    Mode(0);
    Click(B::Left, x, z);
    Click(B::Left, x + s, z);
    Click(B::Left, x + s, z + s);
    Click(B::Right, x, z + s);
  }
  void ExpectValid() {
    std::string why;
    EXPECT_TRUE(ModelIsValid(ed.Model, ed.Nodes, &why)) << why;
  }
  PolygonEditorCore ed;
  int changes = 0;
};

TEST_F(EditModes, DrawingAPolygonAddsABodyAsOneUndoStep) {
  DrawSquare(100, 20, 30);
  ASSERT_EQ(ed.Model.size(), 2u);
  EXPECT_EQ(changes, 1);
  EXPECT_FALSE(ed.Editing);
  ExpectValid();
  ed.Undo();
  EXPECT_EQ(ed.Model.size(), 1u);
  // The ring's first redo step shows the state undone to; the next one the drawing.
  ed.Redo();
  ed.Redo();
  EXPECT_EQ(ed.Model.size(), 2u);
}

TEST_F(EditModes, AVertexWhoseEdgeCrossesAnOutlineIsDropped) {
  DrawSquare(100, 20, 30);
  Mode(0);
  Click(B::Left, 80, 35);
  Click(B::Left, 150, 35);  // through the square: dropped
  EXPECT_EQ(ed.DrawnPoints.size(), 1u);
  Click(B::Left, 90, 60);
  Click(B::Right, 70, 60);
  EXPECT_EQ(ed.Model.size(), 3u);
  ExpectValid();
}

TEST_F(EditModes, MovingANodeIsCheckedAndCommitted) {
  DrawSquare(100, 20, 30);
  const int n = 4;  // first node of the square
  Mode(5);
  Click(B::Left, ed.Nodes[n].X, ed.Nodes[n].Z);
  ed.MouseMove(90, 10);
  Click(B::Right, 90, 10);
  EXPECT_DOUBLE_EQ(ed.Nodes[n].X, 90);
  EXPECT_DOUBLE_EQ(ed.Nodes[n].Z, 10);
  EXPECT_EQ(changes, 2);
  // Dragged across the opposite edge, the ring would cross itself: refused.
  Click(B::Left, 90, 10);
  ed.MouseMove(160, 60);
  Click(B::Right, 160, 60);
  EXPECT_DOUBLE_EQ(ed.Nodes[n].X, 90);
  EXPECT_EQ(changes, 2);
  ExpectValid();
}

// Each row: a mode and a gesture that must leave the model untouched.
struct Refusal {
  const char* name;
  int mode;
  std::vector<std::tuple<B, double, double>> clicks;
};

TEST_F(EditModes, RefusalsLeaveTheModelAsItWas) {
  DrawSquare(100, 20, 30);
  ed.Nodes[5].Fixed = true;  // (130, 20)
  line l;
  l.Points = {{500, 50}, {600, 50}};
  ed.Lines.push_back(l);
  ed.SaveWorkingCopy();
  ed.UndoPush();
  const std::vector<Refusal> table = {
      {"box corner cannot be picked up", 5, {{B::Left, 0, 100}, {B::Right, 50, 50}}},
      {"fixed node cannot be picked up", 5, {{B::Left, 130, 20}, {B::Right, 140, 10}}},
      {"deleting a node of a triangle", 4, {}},
      {"a polyline keeps at least two vertices", 1002, {{B::Left, 500, 50}}},
      {"click outside the box starts no polygon", 0, {{B::Left, 1200, 50}, {B::Right, 1300, 50}}},
      {"a fixed node is not coupled", 3, {{B::Left, 130, 20}, {B::Right, 100, 20}}},
  };
  const AllSpolygon model = ed.Model;
  const Tnodes nodes = ed.Nodes;
  const lines polylines = ed.Lines;
  for (const Refusal& r : table) {
    Mode(r.mode);
    if (r.mode == 4) {
      // A triangle: removing a corner would leave two nodes.
      DrawSquare(300, 20, 30);
      Mode(4);
      ed.Model.back()[0].NodeIndices.pop_back();
      ed.Nodes.pop_back();
      ed.SaveWorkingCopy();
      const AllSpolygon before = ed.Model;
      Click(B::Left, 330, 20);
      EXPECT_EQ(ed.Model, before) << r.name;
      ed.Undo();
      ed.Model = model;
      ed.Nodes = nodes;
      ed.SaveWorkingCopy();
      continue;
    }
    for (const auto& [b, x, z] : r.clicks) Click(b, x, z);
    EXPECT_EQ(ed.Model, model) << r.name;
    EXPECT_EQ(ed.Lines, polylines) << r.name;
    ASSERT_EQ(ed.Nodes.size(), nodes.size()) << r.name;
    for (size_t i = 0; i < nodes.size(); ++i) {
      EXPECT_EQ(ed.Nodes[i].X, nodes[i].X) << r.name;
      EXPECT_EQ(ed.Nodes[i].Z, nodes[i].Z) << r.name;
    }
  }
}

TEST_F(EditModes, ALineEdgeNodeMovesOnlyAlongItsEdge) {
  // A body touching the left edge of the box: its edge node slides on the edge.
  ed.InitModel({}, false, 0, 1000, 0, 100);
  Mode(1);
  Click(B::Left, 0, 30);  // start on the left edge (a node is inserted)
  Click(B::Left, 50, 40);
  Click(B::Right, 0, 60);
  ASSERT_EQ(ed.Model[0].size(), 2u);
  ExpectValid();
  int edgeNode = -1;
  for (int i = 4; i < static_cast<int>(ed.Nodes.size()); ++i)
    if (ed.Nodes[i].Kind == 1 && ed.Nodes[i].Z > 25 && ed.Nodes[i].Z < 35) edgeNode = i;
  ASSERT_GE(edgeNode, 0);
  Mode(5);
  Click(B::Left, 0, 30);
  ed.MouseMove(20, 20);
  Click(B::Right, 20, 20);
  EXPECT_DOUBLE_EQ(ed.Nodes[edgeNode].X, 0);
  ExpectValid();
}

TEST_F(EditModes, MovingAPolylineKeepsItsX) {
  line l;
  l.Points = {{500, 50}, {600, 60}};
  ed.Lines.push_back(l);
  Mode(1008);
  Click(B::Left, 500, 50);
  ed.MouseMove(520, 70);
  Click(B::Right, 520, 70);
  EXPECT_DOUBLE_EQ(ed.Lines[0].Points[0].Re, 500);
  EXPECT_DOUBLE_EQ(ed.Lines[0].Points[0].Im, 70);
  EXPECT_DOUBLE_EQ(ed.Lines[0].Points[1].Re, 600);
  EXPECT_DOUBLE_EQ(ed.Lines[0].Points[1].Im, 80);
}

TEST_F(EditModes, TwoLinesMakeABody) {
  Mode(1001);
  Click(B::Left, 200, 30);
  Click(B::Right, 400, 30);
  Click(B::Left, 200, 60);
  Click(B::Right, 400, 60);
  ASSERT_EQ(ed.Lines.size(), 2u);
  Mode(1006);
  Click(B::Left, 300, 30);
  Click(B::Right, 300, 60);
  EXPECT_EQ(ed.Model.size(), 2u);
  ExpectValid();
}

TEST_F(EditModes, RandomGesturesKeepTheModelValid) {
  std::mt19937_64 rng(20240611);
  std::uniform_real_distribution<double> X(-20, 1020), Z(-10, 110);
  const int modes[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 1001, 1002, 1003, 1004, 1005, 1006, 1008};
  DrawSquare(100, 20, 30);
  DrawSquare(600, 40, 40);
  for (int step = 0; step < 400; ++step) {
    if (step % 12 == 0) Mode(modes[rng() % std::size(modes)]);
    // Half the events land on a node, so that the picking modes act.
    double x = X(rng), z = Z(rng);
    if (rng() % 2 && !ed.Nodes.empty()) {
      const node& n = ed.Nodes[rng() % ed.Nodes.size()];
      x = n.X + 0.5;
      z = n.Z + 0.5;
    }
    const int what = static_cast<int>(rng() % 4);
    if (what == 0)
      Click(B::Left, x, z);
    else if (what == 1)
      Click(B::Right, x, z);
    else
      ed.MouseMove(x, z);
    if (!ed.Editing) {
      std::string why;
      ASSERT_TRUE(ModelIsValid(ed.Model, ed.Nodes, &why)) << "step " << step << ": " << why;
    }
    if (step % 50 == 49) ed.Undo();
  }
  Mode(-1);
  std::string why;
  EXPECT_TRUE(ModelIsValid(ed.Model, ed.Nodes, &why)) << why;
}

}  // namespace
