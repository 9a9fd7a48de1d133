/*
 * Checks that colour palettes and boundary lines survive the trip to text and back, and that
 * damaged palette text is refused. The palette cases fill a TGradPalette, pass it through the CSF
 * or CLR readers or the tick helpers, and compare Colors and Positions, two arrays matched by
 * index. The boundary cases do the same for node lists with a style. The cases share no state.
 */
#include <gtest/gtest.h>

#include "core/temp_folder.h"
#include "sections/boundary_file.h"
#include "sections/grad_palette.h"

TEST(PaletteFiles, CsfLayoutAndRoundTrip) {
  TGradPalette p;
  p.Colors = {255, 65535, 16711680};
  p.Positions = {0, 50, 100};
  // The tick count comes first, then one line per tick with the colour as a decimal number and its
  // position.
  EXPECT_EQ(PaletteToCsf(p),
            "3\r\n255  0.00000000000000E+0000\r\n65535  5.00000000000000E+0001\r\n"
            "16711680  1.00000000000000E+0002\r\n");
  TempFolder dir;
  p.Positions = {0, 12.345678, 100};
  ASSERT_TRUE(SavePaletteCsf(dir.File("a.csf"), p));
  TGradPalette back;
  std::string message;
  ASSERT_TRUE(LoadPaletteFile(dir.File("a.csf"), back, &message)) << message;
  EXPECT_EQ(back.Colors, p.Colors);
  ASSERT_EQ(back.Positions.size(), 3u);
  EXPECT_NEAR(back.Positions[1], 12.345678, 1e-12);
}

TEST(PaletteFiles, ClrRampSpreadsTicksEvenly) {
  TGradPalette p;
  // The header line is skipped, and the leading numbers 7, -1, 3, 9 and 100 do not place the
  // ticks: five colours are spread in steps of 100 / 4 = 25. Red sits in the low byte, so 1 2 3
  // becomes 0x030201.
  ASSERT_TRUE(PaletteFromClr("7 255 0 0\n-1 0 255 0\nheader\n3 0 0 255\n9 1 2 3\n100 4 5 6\n", p));
  EXPECT_EQ(p.Colors, (arofintM{255, 65280, 16711680, 0x030201, 0x060504}));
  EXPECT_EQ(p.Positions, (arofdoubleM{0, 25, 50, 75, 100}));
}

TEST(PaletteFiles, OddNumbersAreClampedIntoColoursAndTicks) {
  TGradPalette p;
  // Channels beyond any int are cut to 0 .. 255.
  ASSERT_TRUE(PaletteFromClr("1 1e300 -1e300 300\n2 0 0 0\n", p));
  EXPECT_EQ(p.Colors[0], 0xFF00FF);
  // Tick positions far beyond the table and a tick count beyond int.
  p.Colors = {0, 0xFFFFFF};
  p.Positions = {-1e300, 1e300};
  arofintM table;
  InterpolatePaletteColors(10, p.Colors, p.Positions, table);
  EXPECT_EQ(table.size(), 11u);
  p.FromText("999 1e300 1 1e300 1 2");
  EXPECT_EQ(p.Colors, (arofintM{0, 0xFFFFFF}));  // the text is refused
}

TEST(PaletteFiles, DamagedFilesLeaveThePalette) {
  TGradPalette p;
  p.SetDefaultPalette();
  const TGradPalette before = p;
  std::string message;
  // In turn: no text, a count that is no number, five ticks promised but one given, a second tick
  // without its position, and a negative count.
  const char* bad[] = {"", "x\n", "5\n255 0\n", "2\n255 0\n7\n", "-1\n"};
  for (const char* text : bad) {
    EXPECT_FALSE(PaletteFromCsf(text, p, &message)) << text;
    EXPECT_EQ(p.Colors, before.Colors) << text;
    EXPECT_EQ(p.Positions, before.Positions) << text;
  }
  EXPECT_FALSE(PaletteFromClr("1 2 3\n", p, &message));
  EXPECT_EQ(p.Colors, before.Colors);
  EXPECT_FALSE(LoadPaletteFile("palette.txt", p, &message));
}

TEST(PaletteTicks, ColourAtAndSorting) {
  TGradPalette p;
  p.Colors = {0x000000, 0x0000FF, 0xFF0000};
  p.Positions = {0, 50, 100};
  // Halfway between 0 and 0xFF is 127.5, which rounds up to 0x80. The last tick itself still has
  // its colour; past it the answer is 0.
  EXPECT_EQ(PaletteColorAt(p, 25), 0x000080);
  EXPECT_EQ(PaletteColorAt(p, 100), 0xFF0000);
  EXPECT_EQ(PaletteColorAt(p, 120), 0);
  p.Positions = {0, 80, 60};
  p.Colors = {1, 2, 3};
  // Both indices name the tick at position 80. Sorting moves it to index 2, and they must follow
  // it.
  int selected = 1, dragged = 1;
  SortPaletteTicks(p, selected, dragged);
  EXPECT_EQ(p.Positions, (arofdoubleM{0, 60, 80}));
  EXPECT_EQ(p.Colors, (arofintM{1, 3, 2}));
  EXPECT_EQ(selected, 2);
  EXPECT_EQ(dragged, 2);
  TGradPalette target;
  target.SteppedAllowed = false;
  target.Stepped = false;
  p.Stepped = true;
  p.CopyTo(target);
  EXPECT_EQ(target.Colors, p.Colors);
  EXPECT_FALSE(target.Stepped);  // steps go along only between palettes that both allow them
}

TEST(BoundaryFile, TwoBoundariesWriteFourLinesAndReadBack) {
  std::vector<BoundaryLine> lines(2);
  lines[0].Nodes = {{300, 10}, {200, 15}, {100, 20}};  // drawn right to left
  lines[0].Style = "color=0 width=1";
  lines[1].Nodes = {{0, 50}, {50, 55}, {100, 60.5}};
  const std::string text = BoundariesToText(lines);
  size_t breaks = 0;
  for (size_t i = text.find("\r\n"); i != std::string::npos; i = text.find("\r\n", i + 2)) ++breaks;
  EXPECT_EQ(breaks, 4u);
  EXPECT_EQ(text.substr(0, 48), " 3.00000000000000E+0002  1.00000000000000E+0001 ");
  // The text keeps the drawn order, 300 first, so it is the reader that turns the nodes round.
  const std::vector<BoundaryLine> back = BoundariesFromText(text);
  ASSERT_EQ(back.size(), 2u);
  // The same polyline, in ascending position.
  EXPECT_EQ(back[0].Nodes, (arofcomplexM{{100, 20}, {200, 15}, {300, 10}}));
  EXPECT_EQ(back[0].Style, lines[0].Style);
  EXPECT_EQ(back[1].Nodes, lines[1].Nodes);
  EXPECT_EQ(back[1].Style, "");
}

TEST(BoundaryFile, PairsWithoutANodeAreSkipped) {
  // The lone 5 makes no node, so its style line is dropped with it. In the second pair the last 5
  // has no partner and is left out.
  const std::vector<BoundaryLine> back = BoundariesFromText("5\r\nstyle\r\n1 2 3 4 5\r\nother\r\n");
  ASSERT_EQ(back.size(), 1u);
  EXPECT_EQ(back[0].Nodes, (arofcomplexM{{1, 2}, {3, 4}}));
  EXPECT_EQ(back[0].Style, "other");
}
