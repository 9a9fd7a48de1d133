// The borehole editor window: the pattern palette, the pattern editor and the
// exchange of looks, palette files, "Set percent" and pasted thicknesses.
#include "editors/ui/borehole_editor.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QClipboard>
#include <QMenu>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>

#include "chartkit/color_button.h"
#include "chartkit/pattern_color_editor.h"
#include "core/scripted_prompt.h"
#include "core/temp_folder.h"
#include "editors/borehole_file.h"
#include "editors/borehole_layers.h"
#include "editors/ui/pattern_palette_bar.h"

namespace {

// Stands in for the user: keeps the messages shown and the start text offered by each input box,
// then leaves the answer to the queue of the base class. Tests can so check what was asked as well
// as what came of it.
struct RecordingPrompt : QueuedPrompt {
  std::vector<std::string> messages;
  std::vector<std::string> initial;
  void ShowMessage(const std::string& text) override { messages.push_back(text); }
  std::optional<std::string> InputText(const std::string& c, const std::string& label,
                                       const std::string& init) override {
    initial.push_back(init);
    return QueuedPrompt::InputText(c, label, init);
  }
};

// Builds a column (kind 2) from the bottom depths of its layers; the thicknesses are derived, so
// depths 20, 50, 120 give 20, 30, 70. Patterns and colours need one entry per depth, as nothing
// here evens out the lengths.
carotagedata Column(int line, double position, arofdoubleM depths, arofintM patterns, arofintM colors) {
  carotagedata b;
  b.Kind = 2;
  b.LineIndex = line;
  b.Position = position;
  b.GraphWidth = 5;
  b.Depth = std::move(depths);
  LayerThicknessesFromDepths(b);
  b.LayerPattern = std::move(patterns);
  b.LayerColor = std::move(colors);
  // Sized by b.Depth because the parameter depths has been moved from by now.
  b.LayerText.assign(b.Depth.size(), "");
  return b;
}

// Opens a real editor window on four records whose indices the tests rely on: 0 and 1 are columns
// that may be edited, 2 belongs to another line and 3 is a curve without layers.
class BoreholeEditor : public ::testing::Test {
 protected:
  void SetUp() override {
    // The palette is a global shared by all tests of the program, so it is emptied before and
    // after each one.
    PatternPalette = TPatternPalette{};
    ed.CurrentLine = 0;
    ed.Chart1->BottomAxis().SetMinMax(0, 1000);
    // Two columns of this line, one of another line, a logging curve.
    ed.EditorBoreholes = {Column(0, 200, {20, 50, 120}, {0, 9, 4}, {0x00FFFF, 0x0080FF, 0x808080}),
                          Column(-1, 600, {30, 90}, {9, 2}, {0x0080FF, 0x0000FF}),
                          Column(1, 800, {40}, {9}, {0x0080FF}), carotagedata{}};
    carotagedata& curve = ed.EditorBoreholes[3];
    curve.Kind = 0;
    curve.LineIndex = 0;
    curve.Position = 400;
    // The same orange as in the columns, so a change that wrongly reached the curve would show.
    curve.LayerColor = {0x0080FF, 0x0080FF};
    for (int k = 0; k < 10; ++k) curve.LogPoints.push_back({k * 10.0, 1.0 + k});
    curve.PlotPoints = curve.LogPoints;
    ed.resize(1000, 600);
    ed.show();
    ed.ShowBorehole(0);
    // The table and chart need their layout before cell rectangles and mouse positions mean
    // anything.
    QApplication::processEvents();
  }
  void TearDown() override {
    // The hook is static and may hold pointers to locals of the test that has just ended, so it
    // must not outlive that test.
    TPatternColorEditor::ModalRun = nullptr;
    PatternPalette = TPatternPalette{};
    BoreholeGraphPercent = 0;
  }
  // The editor's answer: a pattern by its swatch, a colour, then OK.
  static void Answer(int pattern, int color, int* shownPattern = nullptr, int* shownColor = nullptr) {
    TPatternColorEditor::ModalRun = [=](TPatternColorEditor& e) {
      // Read before the clicks below, so these are the values the dialog was opened with and not
      // the answer.
      if (shownPattern) *shownPattern = e.Pattern();
      if (shownColor) *shownColor = e.Color();
      e.PatternButton(pattern)->click();
      emit e.ColorButton->colorPicked(color);
      return true;
    };
  }
  // Row 0 is the header, so row n shows layer n counted from 1. The rectangle is in viewport
  // coordinates, which is why presses on cells go to viewport() and not to the table. The cell
  // must have an item.
  QPoint CellCentre(int row, int column) {
    QTableWidget& t = *ed.AdvStringGrid1;
    return t.visualItemRect(t.item(row, column)).center();
  }
  void Press(QWidget* w, Qt::MouseButton b, QPoint at) { QTest::mousePress(w, b, Qt::NoModifier, at); }
  carotagedata& First() { return ed.EditorBoreholes[0]; }
  // Declared before the editor, so it is constructed first and destroyed last.
  RecordingPrompt prompt;
  Tbhfrm1 ed;
};

TEST_F(BoreholeEditor, PaletteCellsTakeAndGiveLayerLooks) {
  TPatternPaletteBar& bar = *ed.StringGrid1;
  ed.AdvStringGrid1->setCurrentCell(3, 1);  // layer 2
  // A right click takes the current layer's look into the cell.
  Press(&bar, Qt::RightButton, bar.CellRect(4).center());
  // Row 3 is the entry at index 2, with pattern 4 in 0x808080.
  EXPECT_EQ(PatternPalette[4], (PatternColor{4, 0x808080}));
  // The neighbouring cell is still empty, so only the pressed one was filled.
  EXPECT_EQ(PatternPalette[3], PatternColor{});
  // A left click gives another layer the cell's look.
  ed.AdvStringGrid1->setCurrentCell(1, 1);
  Press(&bar, Qt::LeftButton, bar.CellRect(4).center());
  EXPECT_EQ(First().LayerPattern, (arofintM{4, 9, 4}));
  EXPECT_EQ(First().LayerColor, (arofintM{0x808080, 0x0080FF, 0x808080}));
  // The table's swatch shows the new look.
  const QImage swatch = ed.AdvStringGrid1->item(1, 3)->data(Qt::DecorationRole).value<QImage>();
  // An assertion, because the pixel reads below need a real image.
  ASSERT_FALSE(swatch.isNull());
  int grey = 0;
  // Counts grey along the middle row. One such pixel is enough, since pattern 4 need not fill the
  // whole row with the layer's colour.
  for (int x = 0; x < swatch.width(); ++x) grey += swatch.pixelColor(x, swatch.height() / 2) == QColor(0x80, 0x80, 0x80);
  EXPECT_GT(grey, 0);
}

TEST_F(BoreholeEditor, PaletteActsOnlyOnALayerOfAnEditableColumn) {
  const auto pressed = [&](int borehole, int row, Qt::MouseButton b) {
    // Each press starts again from this look, so a check of the cell afterwards speaks for the
    // last press alone.
    PatternPalette[0] = {13, 0x112233};
    ed.ShowBorehole(borehole);
    ed.AdvStringGrid1->setCurrentCell(row, 1);
    ed.PaletteCellPressed(0, b);
  };
  const arcar before = ed.EditorBoreholes;
  pressed(0, 0, Qt::LeftButton);  // the header row holds no layer
  pressed(0, 0, Qt::RightButton);
  // The right press on the header took nothing; a take would have replaced the 13.
  EXPECT_EQ(PatternPalette[0], (PatternColor{13, 0x112233}));
  pressed(2, 1, Qt::LeftButton);  // a column of another line
  pressed(3, 1, Qt::LeftButton);  // a logging curve
  pressed(3, 1, Qt::RightButton);
  EXPECT_EQ(PatternPalette[0], (PatternColor{13, 0x112233}));
  // One comparison covers all the presses above, as none of them may have changed a layer in any
  // record.
  for (size_t i = 0; i < before.size(); ++i) {
    EXPECT_EQ(ed.EditorBoreholes[i].LayerPattern, before[i].LayerPattern) << i;
    EXPECT_EQ(ed.EditorBoreholes[i].LayerColor, before[i].LayerColor) << i;
  }
  // The other line's column may still lend its look to the palette.
  pressed(2, 1, Qt::RightButton);
  // Taking a look only reads the column, so the rule about the current line does not apply to it.
  EXPECT_EQ(PatternPalette[0], (PatternColor{9, 0x0080FF}));
}

TEST_F(BoreholeEditor, SecondLeftClickOnAPatternCellOpensTheEditor) {
  int shownPattern = -1, shownColor = -1;
  Answer(12, 0x00FF00, &shownPattern, &shownColor);
  QWidget* cells = ed.AdvStringGrid1->viewport();
  Press(cells, Qt::LeftButton, CellCentre(2, 3));  // makes row 2 current
  // The first press on a row that is not current only selects it. Had the dialog opened, the
  // answer set above would have made this 12.
  EXPECT_EQ(First().LayerPattern[1], 9);
  EXPECT_EQ(ed.AdvStringGrid1->currentRow(), 2);
  // Row 2 is current now, so the same press opens the dialog, which starts from the layer's own
  // look.
  Press(cells, Qt::LeftButton, CellCentre(2, 3));
  EXPECT_EQ(shownPattern, 9);
  EXPECT_EQ(shownColor, 0x0080FF);
  EXPECT_EQ(First().LayerPattern, (arofintM{0, 12, 4}));
  EXPECT_EQ(First().LayerColor, (arofintM{0x00FFFF, 0x00FF00, 0x808080}));
  // Cancelled, nothing changes.
  TPatternColorEditor::ModalRun = [](TPatternColorEditor& e) {
    // The swatch is changed before the cancel, so the test shows that the dialog's state is
    // dropped and not merely that it was left alone.
    e.PatternButton(3)->click();
    return false;
  };
  Press(cells, Qt::LeftButton, CellCentre(2, 3));
  EXPECT_EQ(First().LayerPattern, (arofintM{0, 12, 4}));
}

TEST_F(BoreholeEditor, ExchangeMenuReplacesALookInEveryColumn) {
  // Right click on the "C" cell of layer 2 (pattern 9, colour 0x0080FF).
  Press(ed.AdvStringGrid1->viewport(), Qt::RightButton, CellCentre(2, 3));
  // The right click stores the look it hit. The exchange actions search for this stored look, so
  // it stays in force for all the cases below.
  EXPECT_EQ(ed.ClickedPattern, 9);
  EXPECT_EQ(ed.ClickedColor, 0x0080FF);
  EXPECT_TRUE(ed.PatternCellMenu->isVisible());
  // The actions are triggered directly, so the open menu is no longer needed.
  ed.PatternCellMenu->hide();
  // Column 1 starts as patterns 9, 2 in 0x0080FF, 0x0000FF and column 2 as 9 in 0x0080FF. The
  // answer is pattern 15 in 0x0000FF, of which the three actions take both parts, the pattern only
  // or the colour only.
  const struct {
    const char* action;
    arofintM patterns1, colors1, patterns2, colors2;
  } cases[] = {
      {"ExchangePC1", {15, 2}, {0x0000FF, 0x0000FF}, {15}, {0x0000FF}},
      {"ExchangeP1", {15, 2}, {0x0080FF, 0x0000FF}, {15}, {0x0080FF}},
      {"ExchangeC1", {9, 2}, {0x0000FF, 0x0000FF}, {9}, {0x0000FF}},
  };
  const arcar before = ed.EditorBoreholes;
  for (const auto& c : cases) {
    // Each case needs the untouched columns, because the one before has already replaced the look
    // being searched for.
    ed.EditorBoreholes = before;
    Answer(15, 0x0000FF);
    ed.Action(c.action)->trigger();
    EXPECT_EQ(ed.EditorBoreholes[1].LayerPattern, c.patterns1) << c.action;
    EXPECT_EQ(ed.EditorBoreholes[1].LayerColor, c.colors1) << c.action;
    // Column 2 is on another line and changes all the same: the exchange reaches every column,
    // unlike the palette and the paste.
    EXPECT_EQ(ed.EditorBoreholes[2].LayerPattern, c.patterns2) << c.action;
    EXPECT_EQ(ed.EditorBoreholes[2].LayerColor, c.colors2) << c.action;
    EXPECT_EQ(ed.EditorBoreholes[3].LayerColor, before[3].LayerColor) << c.action;
  }
  // Cancelled: nothing changes anywhere.
  ed.EditorBoreholes = before;
  TPatternColorEditor::ModalRun = [](TPatternColorEditor&) { return false; };
  ed.Action("ExchangePC1")->trigger();
  EXPECT_EQ(ed.EditorBoreholes[1].LayerPattern, before[1].LayerPattern);
}

TEST_F(BoreholeEditor, PaletteFilesRoundTripAndDamagedOnesAreRefused) {
  TempFolder dir;
  // Cell 1 becomes pattern 10 with colour 0x010101, which is 65793 in decimal, as the second line
  // of the file shows.
  for (int i = 0; i < kPaletteCells; ++i) PatternPalette[i] = {i + 9, 0x010101 * i};
  const TPatternPalette saved = PatternPalette;
  std::string error;
  ASSERT_TRUE(ed.SavePalette(dir.File("looks.pal"), &error)) << error;
  // The name was given as looks.pal, but the file is written with the extension .txt.
  const std::string text = dir.Read("looks.txt");
  EXPECT_EQ(text.substr(0, 13), "9 0\n10 65793\n");
  // Emptied first, so that the comparison below can only succeed through the load.
  PatternPalette = TPatternPalette{};
  ASSERT_TRUE(ed.LoadPalette(dir.File("looks.txt"), &error)) << error;
  EXPECT_EQ(PatternPalette, saved);
  // Pattern 12 belongs to cell 3, so the cut leaves three complete lines, too few for a palette.
  dir.Write("short.txt", text.substr(0, text.find("12 ")));
  EXPECT_FALSE(ed.LoadPalette(dir.File("short.txt"), &error));
  EXPECT_FALSE(ed.LoadPalette(dir.File("missing.txt"), &error));
  EXPECT_EQ(PatternPalette, saved);
}

TEST_F(BoreholeEditor, SetPercentTakesOnlyANumber) {
  // One answer for each of the three triggers: no number, a number, nothing.
  prompt.inputs = {"abc", "7", ""};
  ed.Action("Setpercent1")->trigger();
  // The word was refused, so the columns keep their 5 and the curve its default 0.
  for (const carotagedata& b : ed.EditorBoreholes) EXPECT_EQ(b.GraphWidth, b.Kind == 0 ? 0 : 5);
  ed.Action("Setpercent1")->trigger();
  // An accepted number goes to all records, the curve and the other line's column included.
  for (const carotagedata& b : ed.EditorBoreholes) EXPECT_EQ(b.GraphWidth, 7);
  ed.Action("Setpercent1")->trigger();
  // The box offers 1 while no percent has been set, also after the refused word, and then the last
  // accepted value.
  EXPECT_EQ(prompt.initial, (std::vector<std::string>{"1", "1", "7"}));
  EXPECT_EQ(BoreholeGraphPercent, 7);
  // A new borehole takes the percent.
  ed.AddBorehole();
  EXPECT_EQ(ed.EditorBoreholes.back().GraphWidth, 7);
}

TEST_F(BoreholeEditor, CtrlVPastesThicknessesOrRefusesWithAMessage) {
  QTableWidget& t = *ed.AdvStringGrid1;
  t.setFocus();
  const auto paste = [&](const QString& text, int row, int column) {
    QGuiApplication::clipboard()->setText(text);
    t.setCurrentCell(row, column);
    QTest::keyClick(&t, Qt::Key_V, Qt::ControlModifier);
    QApplication::processEvents();
  };
  // Into the "H" column from layer 2 down: a spreadsheet's two rows.
  paste("15\tx\n25\n", 2, 1);
  EXPECT_EQ(First().Thickness, (arofdoubleM{20, 15, 25}));
  EXPECT_EQ(First().Depth, (arofdoubleM{20, 35, 60}));
  // The depth column of the table was refreshed too, not just the data.
  EXPECT_EQ(t.item(3, 2)->text(), "60");
  EXPECT_TRUE(prompt.messages.empty());
  // Not a column of thicknesses: a message, nothing changed.
  paste("15\nclay\n", 1, 1);
  ASSERT_EQ(prompt.messages.size(), 1u);
  EXPECT_NE(prompt.messages[0].find("Line 2"), std::string::npos) << prompt.messages[0];
  EXPECT_EQ(First().Depth, (arofdoubleM{20, 35, 60}));
  // Outside the "H" column nothing is pasted.
  paste("1\n1\n1\n", 1, 4);
  EXPECT_EQ(First().Depth, (arofdoubleM{20, 35, 60}));
  // A column of another line is not edited.
  ed.ShowBorehole(2);
  paste("1\n", 1, 1);
  EXPECT_EQ(ed.EditorBoreholes[2].Depth, (arofdoubleM{40}));
  // Still the one message from the clay row, so the last two pastes were ignored silently.
  EXPECT_EQ(prompt.messages.size(), 1u);
}

TEST_F(BoreholeEditor, RightClickOnAColumnEditsTheLayerUnderTheMouse) {
  ed.Repaint();
  (void)ed.Chart1->ToImage(ed.Chart1->size());  // lays the columns out
  const ChartAxis& x = ed.Chart1->BottomAxis();
  const ChartAxis& z = ed.Chart1->LeftAxis();
  // Stays set for the left click further down, where an unwanted dialog would show as pattern 6.
  Answer(6, 0x0000FF);
  // Layer 2 of the second column (30 to 90 m).
  ed.ColumnPictureMouseDown(Qt::RightButton, x.CalcPosValue(600), z.CalcPosValue(60));
  EXPECT_EQ(ed.CurrentBorehole, 1);
  EXPECT_EQ(ed.AdvStringGrid1->currentRow(), 2);
  EXPECT_EQ(ed.EditorBoreholes[1].LayerPattern, (arofintM{9, 6}));
  EXPECT_EQ(ed.EditorBoreholes[1].LayerColor, (arofintM{0x0080FF, 0x0000FF}));
  // The left button only selects.
  ed.ColumnPictureMouseDown(Qt::LeftButton, x.CalcPosValue(200), z.CalcPosValue(10));
  EXPECT_EQ(ed.CurrentBorehole, 0);
  EXPECT_EQ(ed.AdvStringGrid1->currentRow(), 1);
  EXPECT_EQ(First().LayerPattern, (arofintM{0, 9, 4}));
}

TEST_F(BoreholeEditor, ATiltedColumnIsDrawnAndPickedTurnedAboutItsTop) {
  // The second column lies flat, deeper parts to the left of its top.
  carotagedata& b = ed.EditorBoreholes[1];
  b.Angle = 90;
  // Solid fills make single pixels reliable to compare.
  b.LayerPattern = {0, 0};  // solid: orange over red
  ed.Repaint();
  const QImage shown = ed.Chart1->ToImage(ed.Chart1->size());
  const ChartAxis& x = ed.Chart1->BottomAxis();
  const ChartAxis& z = ed.Chart1->LeftAxis();
  // The turning point: the column's position at depth 0.
  const QPoint top(x.CalcPosValue(600), z.CalcPosValue(0));
  // Depth 60 falls in the second layer, which runs from 30 to 90.
  const int down = z.CalcPosValue(60) - top.y();  // 60 m of depth in pixels
  ASSERT_GT(down, 20);
  const QColor red(0xFF, 0, 0);
  // Where the upright column would have its second layer, nothing; turned,
  // that layer lies to the left of the top.
  EXPECT_NE(shown.pixelColor(top.x() + 3, top.y() + down), red);
  EXPECT_EQ(shown.pixelColor(top.x() - down, top.y() + 3), red);
  Answer(6, 0x00FF00);
  // Picking must follow the drawing: the upright place is empty now, so the press changes no
  // layer.
  ed.ColumnPictureMouseDown(Qt::RightButton, top.x() + 3, top.y() + down);
  EXPECT_EQ(b.LayerPattern, (arofintM{0, 0}));
  ed.ColumnPictureMouseDown(Qt::RightButton, top.x() - down, top.y() + 3);
  EXPECT_EQ(ed.CurrentBorehole, 1);
  EXPECT_EQ(b.LayerPattern, (arofintM{0, 6}));
}

TEST_F(BoreholeEditor, ASectionFilesPictureBecomesTheBackground) {
  TempFolder dir;
  QImage green(40, 20, QImage::Format_RGB32);
  green.fill(Qt::green);
  ASSERT_TRUE(green.save(QString::fromStdString(dir.File("view.png"))));
  // The picture's path is stale; the picture lies beside the section file.
  dir.Write("good.sec", "/nowhere/view.png\n0 0 1000 300\n\n");
  // Three corner values instead of four.
  dir.Write("three.sec", "/nowhere/view.png\n0 0 1000\n\n");
  // This picture is neither at its path nor beside the section file.
  dir.Write("nopicture.sec", "/nowhere/gone.png\n0 0 1000 300\n\n");
  std::string error;
  for (const char* bad : {"three.sec", "nopicture.sec"}) {
    EXPECT_FALSE(ed.LoadBackground(dir.File(bad), &error)) << bad;
    EXPECT_FALSE(error.empty());
    EXPECT_TRUE(ed.Background.isNull()) << bad;
  }
  ASSERT_TRUE(ed.LoadBackground(dir.File("good.sec"), &error)) << error;
  EXPECT_EQ(ed.BackgroundCorners, (std::array<double, 4>{0, 0, 1000, 300}));
  const QImage shown = ed.Chart1->ToImage(ed.Chart1->size());
  const ChartAxis& x = ed.Chart1->BottomAxis();
  const ChartAxis& z = ed.Chart1->LeftAxis();
  // Depth 200 is inside the picture's corners and below the deepest layer, which ends at 120, so
  // no column covers the pixel.
  EXPECT_EQ(shown.pixelColor(x.CalcPosValue(950), z.CalcPosValue(200)), QColor(Qt::green));
}

TEST_F(BoreholeEditor, ColumnPicturesAreNamedAfterTheirSourceFiles) {
  TempFolder dir;
  // A name comes from the source file without folder and extension, else from the caption, else
  // from the column's number. Names differing only in case count as equal, so the second gets _2,
  // and a slash in a caption becomes an underscore.
  const struct {
    const char* source0;
    const char* source1;
    const char* caption1;
    std::vector<std::string> names;
  } cases[] = {
      {"C:\\logs\\bh1.las", "", "", {"bh1.bmp", "borehole2.bmp"}},
      {"/data/bh1.las", "/other/BH1.txt", "", {"bh1.bmp", "BH1_2.bmp"}},
      {"", "", "north/7", {"borehole1.bmp", "north_7.bmp"}},
  };
  for (const auto& c : cases) {
    ed.EditorBoreholes[0].SourceFile = c.source0;
    ed.EditorBoreholes[1].SourceFile = c.source1;
    ed.EditorBoreholes[0].Caption = "";
    ed.EditorBoreholes[1].Caption = c.caption1;
    std::vector<std::string> written;
    std::string error;
    // The given path supplies only the folder. Two files are expected, as the other line's column
    // and the curve get no picture.
    ASSERT_TRUE(ed.SaveColumnPictures(dir.File("columns.bmp"), &written, &error)) << error;
    std::vector<std::string> expected;
    for (const std::string& n : c.names) expected.push_back(dir.File(n));
    EXPECT_EQ(written, expected);
  }
  // The first column's picture: its top layer in its colour (yellow).
  const QImage picture(QString::fromStdString(dir.File("borehole1.bmp")));
  ASSERT_FALSE(picture.isNull());
  EXPECT_GT(picture.width(), 10);
  // Three pixels down is still in the top layer, which is solid (pattern 0) and 20 of 120 m thick.
  EXPECT_EQ(picture.pixelColor(picture.width() / 2, 3), QColor(0xFF, 0xFF, 0x00));
}

}  // namespace
