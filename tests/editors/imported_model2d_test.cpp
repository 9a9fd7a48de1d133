#include "editors/imported_model2d.h"

#include <gtest/gtest.h>

#include <cmath>

#include "core/interpolation.h"
#include "core/missing_value.h"
#include "core/number_text.h"
#include "core/settings.h"
#include "core/temp_folder.h"
#include "editors/lay_model_file.h"

namespace {

ImportedModel2D Mesh(int columns, int rows) {
  ImportedModel2D m;
  arofdoubleM xs, zs;
  for (int i = 0; i <= columns; ++i) xs.push_back(10.0 * i);
  for (int j = 0; j <= rows; ++j) zs.push_back(5.0 * j);
  m.SetMesh(xs, zs, nullptr, 1.0);
  return m;
}

TEST(ImportedModel2D, MeshGeometryFollowsTheRelief) {
  ImportedModel2D m;
  m.SetMesh({}, {0, 1}, nullptr, 3.0);
  EXPECT_EQ(m.ColumnCount, 0);  // no columns: nothing changes
  EXPECT_EQ(m.DefaultValue, 1.0);

  m = Mesh(3, 2);
  EXPECT_EQ(m.Values.size(), 3u);
  EXPECT_EQ(m.Values[2], (arofdoubleM{1.0, 1.0}));
  EXPECT_FALSE(m.HasRelief);
  for (int i = 0; i <= 3; ++i) EXPECT_EQ(m.NodeDepth(i, 1), 5.0);

  // Relief elevations 0 and -6 at the ends; reference level 0.
  const arofcomplexM relief = {{0.0, 0.0}, {30.0, -6.0}};
  m.Compression = 1.0;
  m.SetMesh(m.XNodes, m.ZNodes, &relief, 1.0);
  EXPECT_TRUE(m.HasRelief);
  EXPECT_DOUBLE_EQ(m.MaxReliefDepth, 6.0);
  EXPECT_DOUBLE_EQ(m.BottomDepth, 16.0);
  for (int i = 0; i <= 3; ++i) {
    EXPECT_DOUBLE_EQ(m.NodeDepth(i, 0), 2.0 * i) << i;  // the top follows the relief
    EXPECT_DOUBLE_EQ(m.NodeDepth(i, 2), 16.0) << i;     // a flat bottom at R + Z
  }
  m.Compression = 0.0;
  for (int i = 0; i <= 3; ++i) EXPECT_DOUBLE_EQ(m.NodeDepth(i, 2), 2.0 * i + 10.0) << i;
}

TEST(ImportedModel2D, ColourRangeIsSetOnlyWhenItMakesSense) {
  struct RangeCase {
    const char* name;
    int logMode;
    double lo, hi, expectedLo, expectedHi;
  } cases[] = {
      {"ordinary", 0, 2, 20, 2, 20},
      {"minimum not below maximum", 0, 5, 5, 0.1, 10},
      {"logarithmic with a minimum of zero", 1, 0, 5, 0.1, 10},
      {"ends clamped", 1, 1e-9, 5e9, 1e-6, 1e9},
  };
  for (const RangeCase& c : cases) {
    ImportedModel2D m;
    m.LogMode = c.logMode;
    m.SetColorRange(c.lo, c.hi);
    EXPECT_EQ(m.ColorMin, c.expectedLo) << c.name;
    EXPECT_EQ(m.ColorMax, c.expectedHi) << c.name;
  }
}

TEST(ImportedModel2D, AutomaticRangeCutsTwoPercentOfTheCellsAtEachEnd) {
  ImportedModel2D m = Mesh(10, 10);
  for (int c = 0; c < 10; ++c)
    for (int r = 0; r < 10; ++r) m.Values[c][r] = 100.0 - (10 * c + r);  // 1 .. 100
  m.AutomaticColorRange();
  EXPECT_EQ(m.ColorMin, 3.0);
  EXPECT_EQ(m.ColorMax, 98.0);
  for (auto& column : m.Values) std::fill(column.begin(), column.end(), 5.0);
  m.AutomaticColorRange();
  EXPECT_DOUBLE_EQ(m.ColorMin, 0.5);
  EXPECT_DOUBLE_EQ(m.ColorMax, 50.0);
}

TEST(ImportedModel2D, ValuesMapToTheEndsOfThePaletteAndTextureCoordinatesStayInside) {
  ImportedModel2D m;
  m.LogMode = 0;
  m.ColorMin = 0.0;
  m.ColorMax = 100.0;
  const arofintM& table = m.Palette.ColorTable;
  ASSERT_EQ(table.size(), 1024u);
  EXPECT_EQ(m.ValueToColor(-50.0), table.front());
  EXPECT_EQ(m.ValueToColor(500.0), table.back());
  EXPECT_EQ(m.ValueToTexCoord(-50.0), 0.01);
  EXPECT_EQ(m.ValueToTexCoord(500.0), 0.99);
  EXPECT_DOUBLE_EQ(m.ValueToTexCoord(50.0), 0.5);
  EXPECT_EQ(m.ValueToTexCoord(std::nan("")), 0.01);
  // Contrast in percent of the range: 2 % and 20 %.
  EXPECT_DOUBLE_EQ(m.ContrastPercent(10.0, 12.0), 2.0);
  EXPECT_DOUBLE_EQ(m.ContrastPercent(10.0, 30.0), 20.0);

  // A logarithmic scale over a range from 0 maps signed-logarithmically.
  m.LogMode = 1;
  m.UpdateSignedLogScale();
  EXPECT_DOUBLE_EQ(m.SignedLogScale, 0.1);
  EXPECT_EQ(m.EffectiveLogMode(), 2);
  const double s = m.SignedLogScale;
  EXPECT_DOUBLE_EQ(m.ValueToTexCoord(10.0), SignedLog(10.0, s) / SignedLog(100.0, s));
  m.FixLogMode();
  EXPECT_EQ(m.LogMode, 2);
  // "Log scale" then switches to linear, and back to logarithmic.
  m.SetLogScale();
  EXPECT_EQ(m.LogMode, 0);
  m.SetLogScale();
  EXPECT_EQ(m.LogMode, 1);
}

TEST(ImportedModel2D, HistogramColoursGiveMostColoursToTheCommonValues) {
  ImportedModel2D m = Mesh(10, 10);
  m.LogMode = 0;
  m.ColorMin = 0.0;
  m.ColorMax = 100.0;
  // Nine tenths of the cells between 0 and 10.
  for (int c = 0; c < 10; ++c)
    for (int r = 0; r < 10; ++r) m.Values[c][r] = c < 9 ? r : 10.0 * r + 10.0;
  const arofdoubleM even = m.Palette.Positions;
  ASSERT_EQ(even.size(), 4u);
  m.HistogramPalette(true);
  EXPECT_TRUE(m.HistogramColors);
  const arofdoubleM& p = m.Palette.Positions;
  EXPECT_EQ(p.front(), even.front());
  EXPECT_EQ(p.back(), even.back());
  EXPECT_LT(p[1], 10.0);
  EXPECT_LT(p[2], 10.0);
  EXPECT_LT(p[1], p[2]);
  m.HistogramPalette(false);
  EXPECT_FALSE(m.HistogramColors);
  EXPECT_EQ(m.Palette.Positions, even);
}

TEST(ImportedModel2D, SmoothCellsPassThroughThePaletteAndLeaveTheRestTransparent) {
  ImportedModel2D m = Mesh(2, 2);
  m.LogMode = 0;
  m.ColorMin = 0.0;
  m.ColorMax = 100.0;
  m.Values = {{0.0, 0.0}, {100.0, 100.0}};
  SectionPixels map;
  map.XOffset = 10;
  map.XScale = 2.0;
  map.DepthScale = 4.0;
  std::vector<std::uint32_t> pixels(60 * 50);
  PixelView view{pixels.data(), 60, 50, 60};
  m.RenderSmoothCells(map, view);
  const auto colour = [&](int x, int y) { return pixels[static_cast<size_t>(y) * 60 + x] & 0xFFFFFFu; };
  const auto rgb = [](int c) { return static_cast<std::uint32_t>(((c & 255) << 16) | (c & 0xFF00) | ((c >> 16) & 255)); };
  // The left edge holds the low end, the right edge the high end, the middle node the mean.
  EXPECT_EQ(colour(11, 20), rgb(m.ValueToColor(1.0)));
  EXPECT_EQ(colour(48, 20), rgb(m.ValueToColor(99.0)));
  EXPECT_EQ(colour(30, 20), rgb(m.ValueToColor(50.0)));
  EXPECT_EQ(pixels[55], SectionTransparentPixel);  // right of the model
}

// A two-layer model file: ground at 0 and a boundary at 20 m dipping to 40 m.
const char* kLay =
    "QorvLay model\n"
    "comment\n"
    "units m\n"
    "2\n"
    "0 0 100 5\n"
    "bound 1\n"
    "0 50 100\n"
    "0 0 0\n"
    "rho 100 200\n"
    "vel 1500 1600\n"
    "bound 2\n"
    "0 100\n"
    "20 40\n"
    "rho 10\n"
    "vel 2000\n";

TEST(LayModel, LayersBoundariesAndParameterSlotsAreRead) {
  TempFolder tmp;
  tmp.Write("m.lay", kLay);
  UnitsKilometres = false;
  LayModel m;
  std::string message;
  ASSERT_TRUE(ReadLayModel(tmp.File("m.lay"), m, &message)) << message;
  ASSERT_EQ(m.Layers.size(), 2u);
  EXPECT_EQ(m.BottomDepth, 100.0);
  EXPECT_EQ(m.ReferenceElevation, 5.0);
  EXPECT_EQ(m.SlotNames[0], "rho");
  EXPECT_EQ(m.SlotNames[4], "vel");
  EXPECT_TRUE(m.SlotNames[1].empty());
  EXPECT_EQ(m.Layers[0].Params[0], (arofdoubleM{100, 200}));
  EXPECT_EQ(m.Layers[0].Count, 2);
  EXPECT_EQ(m.Layers[1].Points, (arofcomplexM{{0, 20}, {100, 40}}));
  EXPECT_EQ(m.Layers[1].Params[4], (arofdoubleM{2000}));
  EXPECT_EQ(m.Layers[0].Fixed[0].size(), 2u);

  // A program in kilometres reads the metres file in kilometres.
  UnitsKilometres = true;
  ASSERT_TRUE(ReadLayModel(tmp.File("m.lay"), m));
  EXPECT_DOUBLE_EQ(m.Layers[1].Points[1].Im, 0.04);
  UnitsKilometres = false;

  tmp.Write("bad.lay", "some text\n");
  EXPECT_FALSE(ReadLayModel(tmp.File("bad.lay"), m, &message));
  EXPECT_FALSE(message.empty());
}

TEST(LayModel, LayeredPictureShowsEachLayerAndItsBoundaries) {
  TempFolder tmp;
  tmp.Write("m.lay", kLay);
  LayModel lay;
  ASSERT_TRUE(ReadLayModel(tmp.File("m.lay"), lay));
  ImportedModel2D m;
  LoadLayeredParameter(m, lay.Layers, lay.ReferenceElevation, lay.BottomDepth, 0);
  EXPECT_TRUE(m.LayeredMode);
  EXPECT_EQ(m.LogMode, 1);
  EXPECT_EQ(m.ColorMin, 10.0);
  EXPECT_EQ(m.ColorMax, 200.0);
  EXPECT_EQ(m.ColumnCount, 2);
  SectionPixels map;
  map.XScale = 1.0;
  map.DepthScale = 1.0;
  std::vector<std::uint32_t> pixels(101 * 110);
  PixelView view{pixels.data(), 101, 110, 101};
  m.RenderLayers(map, view);
  const auto at = [&](int x, int y) { return pixels[static_cast<size_t>(y) * 101 + x]; };
  EXPECT_EQ(at(50, 30), 0xFF000000u);  // the boundary at 30 m under x = 50
  EXPECT_NE(at(50, 10), at(50, 60));   // two layers of different colour
  const std::vector<Model2DLabel> labels = m.LayerLabels(map, 110.0);
  ASSERT_EQ(labels.size(), 3u);
  EXPECT_EQ(labels[0].Text, FloatToStrFixed(100.0, 1, true));
  EXPECT_EQ(labels[0].Align, -1);
  EXPECT_EQ(labels[1].Align, 1);
  EXPECT_DOUBLE_EQ(labels[2].Y, (30.0 + 110.0) / 2.0);
}

TEST(Mod2DModel, ShortValueBlocksAreRefusedAndOutlinesBecomeDepths) {
  Mod2DGrid g;
  g.ParamCount = 2;
  g.XGrid = {0, 10, 20};
  g.ZGrid = {0, 5, 10};
  g.Values = {{{1, 2}, {3, 4}}, {{1, 2}, {3}}};
  g.ParamNames = {"rho", "vel"};
  g.Ranges = {{1, 10}, {0, 5}};
  g.IsLog = {1, 0};
  std::string message;
  EXPECT_FALSE(Mod2DValueBlocksComplete(g, message));
  EXPECT_NE(message.find("parameter 2"), std::string::npos);
  g.Values[1][1].push_back(5);
  EXPECT_TRUE(Mod2DValueBlocksComplete(g, message));

  g.TopoShift = 3.0;
  g.Cutting = {{0, -3}, {20, -13}};
  const arofcomplexM outline = Mod2DOutline(g);
  EXPECT_EQ(outline[0].Im, 0.0);
  EXPECT_EQ(outline[1].Im, 10.0);

  ImportedModel2D m;
  LoadMod2DParameter(m, g, 1);
  EXPECT_EQ(m.LogMode, 0);
  EXPECT_EQ(m.ValueCaption, "<font name=arial>V<font name=arial size=-3>m");
  EXPECT_EQ(m.ColorMin, 0.0);
  EXPECT_EQ(m.ColorMax, 5.0);
  EXPECT_EQ(m.CellValue(1, 1), 5.0);
  EXPECT_TRUE(m.ViewOnly);
}

TEST(ColourBarScale, TicksFillTheBarAndLabelsAreShort) {
  // A bar too short for three labels: one tick in the middle.
  EXPECT_EQ(LinearTicks(30, 1.0, 0.0, 13), (arofdoubleM{0.5}));
  EXPECT_TRUE(LinearTicks(100, 1.0, 1.0, 13).empty());

  arofdoubleM ticks = LinearTicks(150, 0.3, -0.3, 13);
  ASSERT_EQ(ticks.size(), 7u);
  EXPECT_NE(ticks[3], 0.0);  // the sum of steps misses zero
  SnapTicks(ticks, false, 0.05);
  EXPECT_EQ(ticks[3], 0.0);
  EXPECT_EQ(TickLabel(ticks[3]), "0");
  EXPECT_EQ(TickLabel(ticks[0]), "-0.3");

  // Logarithmic scales snap within a tenth of their spacing.
  arofdoubleM decades = {1.0000001, 10.0, 100.0};
  SnapTicks(decades, true, 0.1);
  EXPECT_EQ(decades[0], 1.0);

  struct LabelCase {
    double value;
    const char* text;
  } labels[] = {{1234567, "1.2^6"}, {0.000123, "1.2^-4"}, {12345, "12345"}, {0.5, "0.5"}, {-1234567, "-1.2^6"}};
  for (const LabelCase& c : labels) EXPECT_EQ(TickLabel(c.value), c.text) << c.value;
}

}  // namespace
