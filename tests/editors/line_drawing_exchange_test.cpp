#include "editors/line_drawing_exchange.h"

#include <gtest/gtest.h>

#include "editors/polygon_geometry.h"

namespace {

// Counts the chart hooks, as the editor chart would redraw.
class CountingEditor : public PolygonModelCore {
 public:
  int freed = 0, rebuiltLines = 0;
  void FreeLineSeries() override { ++freed; }
  void RebuildLineSeries() override { ++rebuiltLines; }
};

TEST(LineDrawing, SaveAndLoadCarryTheWholeDrawing) {
  PolygonModelCore a;
  a.InitModel({{0, 100}, {400, 70}, {1000, 90}}, true, 0, 1000, 0, 150);
  ASSERT_TRUE(AddPolygon({{300, 40}, {400, 40}, {400, 60}}, a.Model, a.Nodes));
  line l;
  l.Points = {{1, 2}, {3, 4}};
  l.Series = &a;  // a chart object: never carried
  a.Lines = {l};
  alinedata lines(2);
  SaveLineDrawing(1, lines, a);
  SaveLineDrawing(-1, lines, a);
  SaveLineDrawing(2, lines, a);
  EXPECT_TRUE(lines[0].Polygons.empty());
  EXPECT_EQ(lines[1].Polylines[0].Series, nullptr);
  EXPECT_EQ(lines[1].EditorView, (std::array<double, 4>{0, 1000, 0, 150}));

  CountingEditor b;
  b.InitModel({}, false, 0, 10, 0, 10);
  LoadLineDrawing(1, lines, b);
  EXPECT_EQ(b.Model, a.Model);
  EXPECT_EQ(b.Nodes.size(), a.Nodes.size());
  for (size_t i = 0; i < a.Nodes.size(); ++i) {
    EXPECT_EQ(b.Nodes[i].X, a.Nodes[i].X);
    EXPECT_EQ(b.Nodes[i].Z, a.Nodes[i].Z);
    EXPECT_EQ(b.Nodes[i].Kind, a.Nodes[i].Kind);
  }
  EXPECT_EQ(b.Relief, a.Relief);
  EXPECT_TRUE(b.HasRelief);
  EXPECT_EQ(b.BoxRight, 1000.0);
  EXPECT_EQ(b.BoxBottom, 150.0);
  ASSERT_EQ(b.Lines.size(), 1u);
  EXPECT_EQ(b.Lines[0].Points, l.Points);
  EXPECT_EQ(b.Lines[0].Series, nullptr);
  EXPECT_GE(b.freed, 1);
  EXPECT_EQ(b.rebuiltLines, 1);
  std::string why;
  EXPECT_TRUE(ModelIsValid(b.Model, b.Nodes, &why)) << why;

  // A line without a drawing leaves an empty editor model.
  LoadLineDrawing(0, lines, b);
  EXPECT_TRUE(b.Model.empty());
  EXPECT_TRUE(b.Lines.empty());
}

}  // namespace
