#include "editors/borehole_palette.h"

#include <gtest/gtest.h>

#include "editors/borehole_layers.h"

namespace {

TPatternPalette SomePalette() {
  TPatternPalette p{};
  for (int i = 0; i < kPaletteCells; ++i) p[i] = {i * 2, 0x010203 * i};
  return p;
}

TEST(PatternPaletteFile, WrittenAndReadBack) {
  const TPatternPalette p = SomePalette();
  const std::string text = PatternPaletteText(p);
  EXPECT_EQ(text.substr(0, 13), "0 0\n2 66051\n4");
  TPatternPalette q{};
  ASSERT_TRUE(ReadPatternPalette(text, q));
  EXPECT_EQ(q, p);
  // CRLF lines, tabs and extra words after the two integers are read alike.
  std::string crlf;
  for (const PatternColor& c : p) crlf += std::to_string(c.Pattern) + "\t" + std::to_string(c.Color) + " x\r\n";
  TPatternPalette r{};
  ASSERT_TRUE(ReadPatternPalette(crlf, r));
  EXPECT_EQ(r, p);
}

TEST(PatternPaletteFile, DamagedFilesLeaveThePaletteAsItWas) {
  const std::string good = PatternPaletteText(SomePalette());
  const auto replaceLine = [&](int line, const std::string& with) {
    std::string t;
    size_t pos = 0;
    for (int i = 0; i < kPaletteCells; ++i) {
      const size_t end = good.find('\n', pos);
      t += (i == line ? with : good.substr(pos, end - pos)) + "\n";
      pos = end + 1;
    }
    return t;
  };
  const struct {
    const char* what;
    std::string text;
  } cases[] = {
      {"empty", ""},
      {"ten lines", good.substr(0, good.rfind('\n', good.size() - 2) + 1)},
      {"one integer", replaceLine(4, "7")},
      {"a word", replaceLine(0, "solid 255")},
      {"a fraction", replaceLine(2, "1.5 255")},
      {"a negative pattern", replaceLine(3, "-1 255")},
      {"a colour beyond 24 bits", replaceLine(10, "3 16777216")},
      {"an empty line", replaceLine(6, "")},
  };
  for (const auto& c : cases) {
    TPatternPalette p{};
    std::string error;
    EXPECT_FALSE(ReadPatternPalette(c.text, p, &error)) << c.what;
    EXPECT_FALSE(error.empty()) << c.what;
    EXPECT_EQ(p, TPatternPalette{}) << c.what;
  }
}

// Three columns and a logging curve whose colour list happens to hold the
// same numbers: the curve has no layers and is never touched.
arcar Columns() {
  arcar list(4);
  list[0].Kind = 2;
  list[0].LayerPattern = {4, 4, 9};
  list[0].LayerColor = {0xFF, 0xFF00, 0xFF};
  list[1].Kind = 2;
  list[1].LayerPattern = {9, 4};
  list[1].LayerColor = {0xFF, 0xFF};
  list[2].Kind = 1;
  list[2].LayerPattern = {4, 4};
  list[2].LayerColor = {0xFF, 0xFF};
  list[3].Kind = 0;
  list[3].LayerPattern = {4};
  list[3].LayerColor = {0xFF, 0xFF, 0xFF};
  return list;
}

TEST(LayerLookExchange, EachKindChangesItsOwnPart) {
  const PatternColor from{4, 0xFF}, to{12, 0x808080};
  const struct {
    LookExchange kind;
    int changed;
    arofintM patterns0, colors0, patterns1, colors1;
  } cases[] = {
      // Both parts, only where both match.
      {LookExchange::PatternAndColor, 4, {12, 4, 9}, {0x808080, 0xFF00, 0xFF}, {9, 12}, {0xFF, 0x808080}},
      // The pattern wherever it is found, whatever the colour.
      {LookExchange::Pattern, 5, {12, 12, 9}, {0xFF, 0xFF00, 0xFF}, {9, 12}, {0xFF, 0xFF}},
      // The colour where pattern and colour match; the pattern stays.
      {LookExchange::Color, 4, {4, 4, 9}, {0x808080, 0xFF00, 0xFF}, {9, 4}, {0xFF, 0x808080}},
  };
  // The value column (kind 1) has two matching layers in every case.
  for (const auto& c : cases) {
    arcar list = Columns();
    EXPECT_EQ(ExchangeLayerLooks(list, c.kind, from, to), c.changed);
    EXPECT_EQ(list[0].LayerPattern, c.patterns0);
    EXPECT_EQ(list[0].LayerColor, c.colors0);
    EXPECT_EQ(list[1].LayerPattern, c.patterns1);
    EXPECT_EQ(list[1].LayerColor, c.colors1);
    EXPECT_EQ(list[3].LayerPattern, Columns()[3].LayerPattern);
    EXPECT_EQ(list[3].LayerColor, Columns()[3].LayerColor);
  }
}

TEST(ThicknessPaste, ParsesAColumnAndRefusesAnythingElse) {
  const struct {
    const char* text;
    bool ok;
    arofdoubleM values;
  } cases[] = {
      {"5\n7.5\n", true, {5, 7.5}},
      {"5\t20\tsand\r\n2,5\t30\r\n\r\n", true, {5, 2.5}},  // a spreadsheet's rows
      {"10000", true, {10000}},
      {" 12 \n", true, {12}},
      {"0\n", true, {0}},
      {"10000.1", false, {}},
      {"-1", false, {}},
      {"5\nabc\n7", false, {}},
      {"5\n\n7", false, {}},
      {"", false, {}},
      {"\n\n", false, {}},
  };
  for (const auto& c : cases) {
    arofdoubleM values{99};
    std::string error;
    EXPECT_EQ(ParseThicknessColumn(c.text, values, &error), c.ok) << c.text;
    EXPECT_EQ(values, c.ok ? c.values : arofdoubleM{99}) << c.text;
    EXPECT_EQ(error.empty(), c.ok) << c.text;
  }
  std::string error;
  arofdoubleM values;
  ParseThicknessColumn("1\n2\nclay\n", values, &error);
  EXPECT_NE(error.find("Line 3"), std::string::npos) << error;
}

TEST(ThicknessPaste, FromALayerDownByTheDepthFactor) {
  carotagedata b = NewColumn(0, 0);
  for (int i = 0; i < 3; ++i) InsertLayer(b, i);
  b.Thickness = {1, 2, 3, 4};
  LayerDepthsFromThicknesses(b);
  // Shown in kilometres with a negative factor: 0.02 km is 20 m; the third
  // value falls beyond the last layer and is dropped.
  PasteThicknesses(b, 2, {0.02, 0.03, 0.04}, -0.001);
  EXPECT_EQ(b.Thickness.size(), 4u);
  EXPECT_DOUBLE_EQ(b.Thickness[2], 20);
  EXPECT_DOUBLE_EQ(b.Thickness[3], 30);
  EXPECT_EQ(b.Depth, (arofdoubleM{1, 3, 23, 53}));
  // A factor of 0 counts as 1.
  PasteThicknesses(b, 0, {6}, 0);
  EXPECT_EQ(b.Depth, (arofdoubleM{6, 8, 28, 58}));
}

}  // namespace
