// The palette editor and the level editor: ticks set, moved, removed and
// recoloured with the mouse, steps, palette files; levels typed, spaced,
// shown and hidden, recoloured and loaded from files.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QHeaderView>
#include <QHelpEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTest>
#include <QToolTip>
#include <QSpinBox>
#include <QTableWidget>
#include <QTemporaryDir>

#include "chartkit/chart_styles.h"
#include "sections/ui/level_editor.h"
#include "sections/ui/palette_editor.h"
#include "sections/ui/section_common.h"

namespace {

// The bar pixel of a percentage of the palette.
int BarX(double percent) { return static_cast<int>(std::nearbyint((Tgradfrmsetup::BarWidth - 20) * percent / 100.0 + 10)); }

class PaletteEditorTest : public testing::Test {
 protected:
  void SetUp() override {
    palette.Colors = {0x000000, 0x0000FF, 0xFFFFFF};
    palette.Positions = {0, 50, 100};
    editor.Palette = &palette;
    editor.LoadFromPalette();
  }
  TGradPalette palette;
  Tgradfrmsetup editor;
};

}  // namespace

TEST_F(PaletteEditorTest, CtrlClicksAddAndRemoveTicksAndTheEndsStay) {
  // Far from every tick: a tick in the bar's colour at that place.
  editor.BarMouseMove(BarX(25), 3);
  editor.BarMousePress(Qt::LeftButton, Qt::ControlModifier);
  ASSERT_EQ(palette.Colors.size(), 4u);
  EXPECT_NEAR(palette.Positions[1], 25.0, 0.3);
  TGradPalette before;
  before.Colors = {0x000000, 0x0000FF};
  before.Positions = {0, 50};
  EXPECT_EQ(palette.Colors[1], PaletteColorAt(before, palette.Positions[1]));
  EXPECT_EQ(editor.SelectedTick, 1);
  // Near an inner tick: removed. The end ticks are never removed.
  editor.BarMouseMove(BarX(50) + 2, 3);
  editor.BarMousePress(Qt::LeftButton, Qt::ControlModifier);
  EXPECT_EQ(palette.Colors.size(), 3u);
  editor.BarMouseMove(BarX(100), 3);
  editor.BarMousePress(Qt::LeftButton, Qt::ControlModifier);
  EXPECT_EQ(palette.Colors.size(), 3u);
  // Below the marker strip nothing happens.
  editor.BarMouseMove(BarX(75), 30);
  editor.BarMousePress(Qt::LeftButton, Qt::ControlModifier);
  EXPECT_EQ(palette.Colors.size(), 3u);
}

TEST_F(PaletteEditorTest, InnerTicksDragButNeverOntoTheEnds) {
  editor.BarMouseMove(BarX(50), 3);
  editor.BarMousePress(Qt::LeftButton, Qt::NoModifier);
  ASSERT_EQ(editor.DraggedTick, 1);
  editor.BarMouseMove(BarX(80), 20);
  EXPECT_NEAR(palette.Positions[1], 80.0, 0.3);
  editor.BarMouseMove(BarX(100), 20);  // onto the end: refused
  EXPECT_NEAR(palette.Positions[1], 80.0, 0.3);
  editor.BarMouseRelease();
  EXPECT_EQ(editor.DraggedTick, -1);
  // The first tick can be chosen and recoloured, not dragged.
  editor.BarMouseMove(BarX(0), 3);
  editor.BarMousePress(Qt::LeftButton, Qt::NoModifier);
  EXPECT_EQ(editor.DraggedTick, -1);
  EXPECT_EQ(editor.SelectedTick, 0);
  editor.PickColor(6);
  EXPECT_EQ(palette.Colors[0], PaletteGridColors()[6]);
  EXPECT_EQ(PaletteGridColors().size(), 256u);
  editor.DeleteSelectedTick();
  EXPECT_EQ(palette.Colors.size(), 3u);
}

TEST_F(PaletteEditorTest, StepsAndClosingAndFiles) {
  editor.CheckBox1->setChecked(false);
  editor.SpinEdit1->setValue(5);
  editor.FinishEditing();
  EXPECT_TRUE(palette.Stepped);
  EXPECT_EQ(palette.StepCount, 5);
  EXPECT_EQ(palette.ColorTable.size(), 201u);
  editor.ChoosePredefined(kPaletteGrayScale);
  EXPECT_EQ(palette.Colors, (arofintM{0xFFFFFF, 0x000000}));
  QTemporaryDir dir;
  const std::string file = dir.filePath("p.csf").toStdString();
  ASSERT_TRUE(editor.SavePalette(file));
  palette.SetDefaultPalette();
  ASSERT_TRUE(editor.LoadPalette(file));
  EXPECT_EQ(palette.Colors, (arofintM{0xFFFFFF, 0x000000}));
  // The continuous preview: the bar's ends in the end ticks' colours.
  editor.CheckBox1->setChecked(true);
  const QImage img = editor.DrawPreview();
  EXPECT_GE(img.pixelColor(12, 40).red(), 250);
  EXPECT_LE(img.pixelColor(Tgradfrmsetup::BarWidth - 12, 40).red(), 5);
}

namespace {

class LevelEditorTest : public testing::Test {
 protected:
  void SetUp() override {
    form.Set.Levels = {1, 2, 3};
    form.Set.FillColors = {0x0000FF, 0x00FF00, 0xFF0000, 0xFFFFFF};
    form.Set.IsoColors = {0, 0, 0};
    form.Set.LevelVisible = {1, 1, 1};
    form.FillPalette = &fill;
    form.IsoPalette = &iso;
    form.FillLevelsGrid();
  }
  void TearDown() override {
    SectionDialogExec = [](QDialog& d) { return d.exec(); };
    Tcontsetfrm::ChooseColor = [](const QColor& c) { return c; };
  }
  TGradPalette fill, iso;
  Tcontsetfrm form;
};

}  // namespace

TEST_F(LevelEditorTest, TypedValuesAndVisibility) {
  QTableWidget& g = *form.AdvStringGrid1;
  ASSERT_EQ(g.rowCount(), 3);
  g.item(1, 3)->setText("2.5");
  EXPECT_EQ(form.Set.Levels[1], 2.5);
  EXPECT_TRUE(form.Changed);
  g.item(1, 3)->setText("x");
  EXPECT_EQ(form.Set.Levels[1], 2.5);
  EXPECT_EQ(g.item(1, 3)->text(), "2.50");
  g.item(2, 4)->setCheckState(Qt::Unchecked);
  EXPECT_EQ(form.Set.LevelVisible, (arofboolM{1, 1, 0}));
  form.HeaderClick(4, Qt::RightButton);
  EXPECT_EQ(form.Set.LevelVisible, (arofboolM{0, 0, 0}));
  form.HeaderClick(4, Qt::LeftButton);
  EXPECT_EQ(form.Set.LevelVisible, (arofboolM{1, 1, 1}));
}

TEST_F(LevelEditorTest, AutomaticSpacingAndColours) {
  SectionDialogExec = [](QDialog& d) {
    d.findChild<QLineEdit*>("Edit1")->setText("1");
    d.findChild<QLineEdit*>("Edit2")->setText("100");
    d.findChild<QCheckBox*>("CheckBox1")->setChecked(true);
    return static_cast<int>(QDialog::Accepted);
  };
  form.HeaderClick(3, Qt::RightButton);
  EXPECT_EQ(form.Set.Levels, (arofdoubleM{1, 10, 100}));
  Tcontsetfrm::ChooseColor = [](const QColor&) { return QColor(10, 20, 30); };
  form.CellRightClick(1, 1, false);  // lower half: the band above level 2
  EXPECT_EQ(form.Set.FillColors[2], 10 | (20 << 8) | (30 << 16));
  form.CellRightClick(0, 2, true);
  EXPECT_EQ(form.Set.IsoColors[0], 10 | (20 << 8) | (30 << 16));
  // The palette editor on the fill colours gives them back from the palette.
  SectionDialogExec = [](QDialog&) { return static_cast<int>(QDialog::Accepted); };
  fill.Colors = {0x000000, 0xFFFFFF};
  fill.Positions = {0, 100};
  form.HeaderClick(1, Qt::RightButton);
  ASSERT_EQ(form.Set.FillColors.size(), 4u);
  EXPECT_EQ(form.Set.FillColors.front(), 0x000000);
  EXPECT_EQ(form.Set.FillColors.back(), 0xFFFFFF);
}

TEST_F(LevelEditorTest, LevelFilesReadBackAndSetThePalettes) {
  QTemporaryDir dir;
  const std::string file = dir.filePath("l.lvl").toStdString();
  form.Set.LevelVisible = {1, 0, 1};
  ASSERT_TRUE(form.SaveLevels(file));
  form.Set.Levels = {7};
  ASSERT_TRUE(form.LoadLevels(file));
  EXPECT_EQ(form.Set.Levels, (arofdoubleM{1, 2, 3}));
  EXPECT_EQ(form.Set.LevelVisible, (arofboolM{1, 0, 1}));
  EXPECT_TRUE(form.Changed);
  EXPECT_EQ(fill.Colors, form.Set.FillColors);
  EXPECT_EQ(fill.Positions.back(), 100.0);
  EXPECT_EQ(form.AdvStringGrid1->rowCount(), 3);
}

// Over the two colour columns the level editor says what a right click does:
// on the header it opens the palette editor, on a level row it sets that one
// colour; elsewhere it says nothing. The hints come as the pointer rests,
// as a user meets them.
TEST_F(LevelEditorTest, ColourColumnsExplainTheirRightClicks) {
  form.show();
  QTableWidget& g = *form.AdvStringGrid1;
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  struct Case {
    int row;  // -1: the header
    int column;
    const char* hint;
  };
  const Case cases[] = {
      {-1, 1, "Use right click for palette setup"},
      {-1, 2, "Use right click for palette setup"},
      {-1, 3, ""},
      {0, 1, "Use right click to set specific color"},
      {2, 2, "Use right click to set specific color"},
      {1, 0, ""},
      {1, 3, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.row) + "," + std::to_string(c.column));
    QToolTip::hideText();
    QTRY_VERIFY(!QToolTip::isVisible());
    QWidget* target = c.row < 0 ? g.horizontalHeader()->viewport() : g.viewport();
    const QPoint at = c.row < 0 ? QPoint(g.horizontalHeader()->sectionViewportPosition(c.column) +
                                             g.horizontalHeader()->sectionSize(c.column) / 2,
                                         g.horizontalHeader()->height() / 2)
                                : g.visualRect(g.model()->index(c.row, c.column)).center();
    QMouseEvent move(QEvent::MouseMove, QPointF(at), QPointF(target->mapToGlobal(at)), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(target, &move);
    QHelpEvent help(QEvent::ToolTip, at, target->mapToGlobal(at));
    QApplication::sendEvent(target, &help);
    const QString shown = QToolTip::isVisible() ? QToolTip::text() : QString();
    EXPECT_EQ(shown.toStdString(), c.hint);
  }
  QToolTip::hideText();
}

// At the dialog's own size every column, "Visible" included, is in view.
TEST_F(LevelEditorTest, TheVisibleColumnShowsAtTheDefaultSize) {
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  QTableWidget& g = *form.AdvStringGrid1;
  QHeaderView& h = *g.horizontalHeader();
  const QFontMetrics fm(h.font());
  for (int c = 0; c < 5; ++c) {
    const QString caption = g.horizontalHeaderItem(c)->text();
    EXPECT_GE(h.sectionSize(c), fm.horizontalAdvance(caption)) << caption.toStdString();
    EXPECT_LE(h.sectionViewportPosition(c) + h.sectionSize(c), g.viewport()->width()) << caption.toStdString();
  }
}

// Choosing a tick on the bar moves the colour grid's current cell to the
// tick's colour when the grid has it; the grid frames its current cell.
TEST_F(PaletteEditorTest, ATicksColourIsTheGridsCurrentCell) {
  const arofintM& grid = PaletteGridColors();
  auto indexOf = [&](int color) { return static_cast<int>(std::find(grid.begin(), grid.end(), color) - grid.begin()); };
  ASSERT_EQ(indexOf(0x0000FF), 6);
  ASSERT_EQ(indexOf(0x000000), 255);
  EXPECT_EQ(editor.GridCell(), -1);
  QTest::mouseClick(editor.Image1, Qt::LeftButton, Qt::NoModifier, QPoint(BarX(50), 3));
  EXPECT_EQ(editor.SelectedTick, 1);
  EXPECT_EQ(editor.GridCell(), 6);
  // The end ticks too.
  QTest::mouseClick(editor.Image1, Qt::LeftButton, Qt::NoModifier, QPoint(BarX(0), 3));
  EXPECT_EQ(editor.SelectedTick, 0);
  EXPECT_EQ(editor.GridCell(), 255);
  // A tick added between two colours has a colour the grid lacks: the cell stays.
  QTest::mouseClick(editor.Image1, Qt::LeftButton, Qt::ControlModifier, QPoint(BarX(12.5), 3));
  EXPECT_EQ(editor.SelectedTick, 1);
  ASSERT_EQ(indexOf(palette.Colors[1]), 256);
  EXPECT_EQ(editor.GridCell(), 255);
  // Picking a colour in the grid makes that cell current and gives it to the tick.
  QWidget* gridWidget = editor.findChild<QWidget*>("AdvStringGrid1");
  ASSERT_NE(gridWidget, nullptr);
  QTest::mouseClick(gridWidget, Qt::LeftButton, Qt::NoModifier, editor.GridCellRect(3 * 16 + 5).center());
  EXPECT_EQ(editor.GridCell(), 3 * 16 + 5);
  EXPECT_EQ(palette.Colors[1], grid[3 * 16 + 5]);

  // The current cell wears a frame; the other cells show their colour to the edge.
  const QImage img = gridWidget->grab().toImage();
  auto edgeAndMiddle = [&](int index) {
    const QRect r = editor.GridCellRect(index);
    return std::make_pair(img.pixelColor(r.left() + 1, r.center().y()), img.pixelColor(r.center()));
  };
  const auto [edge, middle] = edgeAndMiddle(3 * 16 + 5);
  EXPECT_EQ(middle, ToQColor(grid[3 * 16 + 5]));
  EXPECT_NE(edge, middle);
  const auto [otherEdge, otherMiddle] = edgeAndMiddle(6);
  EXPECT_EQ(otherEdge, otherMiddle);
}
