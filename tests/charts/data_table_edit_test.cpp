// The model table as the user drives it: typed entries, command letters in
// the table and in its window, the popup commands on the real limit
// operations, cell drawing, column sizing and the stored settings.

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QMainWindow>
#include <QMouseEvent>
#include <QContextMenuEvent>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include "charts/data_table.h"
#include "charts/limits_dialog.h"
#include "charts/model_chart.h"
#include "charts/table_colors.h"
#include "charts/view_fixture.h"
#include "charts/view_refresh.h"
#include "core/ini_file.h"
#include "core/layer_primitives.h"
#include "core/missing_value.h"
#include "core/number_text.h"
#include "inversion/layer_values.h"

namespace {

// A "Model table" window beside one station chart on the fixture's three
// stations, the first of them current; the views are the program's own.
struct TableWindowRig : ViewFixture {
  explicit TableWindowRig(bool realLimitOperations = false) : chart(P), form(P), table(*form.DataTable1) {
    InstallViews(&views);
    // The limit operations keep the remembered ranges beside the limits.
    for (StationData& s : P.Profile.Stations) {
      for (int k = 0; k < 5; ++k) s.ParamRange[k].assign(s.Params[k].size(), Complex{0, 0});
      s.ThicknessRange.assign(s.Thickness.size(), Complex{0, 0});
      s.DepthRange.assign(s.Depth.size(), Complex{0, 0});
    }
    if (realLimitOperations)
      Engine().ApplyTableEdit = [](po& p, int st, int op, int col, int row, bool all, bool percent,
                                   double upper, double lower) {
        ApplyTableEdit(st, op, col, row, lower, upper, all, percent, p);
      };
    chart.resize(600, 300);
    form.resize(400, 200);
    P.ModelCharts[0] = &chart;
    P.ModelChartCount = 1;
    P.ModelTable = &table;
    chart.SetProfileData();
    table.SetProfileData();
    chart.Station = 0;
    ShowStation(P, 0, true);
    chart.ToImage(chart.size());
  }
  ~TableWindowRig() {
    P.ModelCharts[0] = nullptr;
    P.ModelTable = nullptr;
    InstallViews(nullptr);
  }
  StationData& S(int i = 0) { return P.Profile.Stations[i]; }
  QImage CellsImage() { return table.viewport()->grab().toImage(); }
  QRect CellRect(int col, int row) { return table.visualItemRect(table.item(row, col)); }
  QtViewServices views;
  TModelChart chart;
  TTableForm form;
  TDataTable& table;
};

int CountPixels(const QImage& img, const QRect& r, bool (*test)(QRgb)) {
  int n = 0;
  for (int y = r.top(); y <= r.bottom(); ++y)
    for (int x = r.left(); x <= r.right(); ++x) n += test(img.pixel(x, y)) ? 1 : 0;
  return n;
}

void SendMouse(QWidget* w, QEvent::Type type, QPoint p, Qt::MouseButton button, Qt::MouseButtons buttons) {
  QMouseEvent e(type, QPointF(p), w->mapToGlobal(QPointF(p)), button, buttons, Qt::NoModifier);
  QApplication::sendEvent(w, &e);
}

// Answers the limits dialog on its "Range" page.
std::function<void(TOKBottomDlg&)> RangeAnswer(const char* lo, const char* hi) {
  return [lo, hi](TOKBottomDlg& d) {
    d.Pages->setCurrentIndex(0);
    d.Minimum->setText(lo);
    d.Maximum->setText(hi);
    d.accept();
  };
}

TEST(ModelTableLayout, OneLayerStationShowsTheSurfaceAndNoEditableGeometry) {
  TableWindowRig rig;
  StationData& s = rig.S();
  s.Params[0] = {50.0};
  for (int k = 1; k < 5; ++k) s.Params[k] = {0.0};
  s.Thickness.clear();
  s.Depth = {0.0};
  s.Z = 12;
  ShowStation(rig.P, 0, true);
  EXPECT_EQ(rig.table.rowCount(), 2);
  EXPECT_TRUE(rig.table.item(1, 2)->text().isEmpty());
  EXPECT_EQ(rig.table.item(1, 3)->text(), "0/12");
  const int undo = rig.P.Undo.Position;
  for (int col : {2, 3}) {
    EXPECT_FALSE(rig.table.CellSelectable(col, 1)) << col;
    EXPECT_FALSE(rig.table.EditCell(col, 1, "5")) << col;
    EXPECT_EQ(rig.table.IsTableCellFixed(0, col, 1), -1) << col;
  }
  EXPECT_EQ(rig.P.Undo.Position, undo);
  EXPECT_TRUE(rig.table.CellSelectable(1, 1));
}

TEST(ModelTableLayout, TwoDigitLayerNumbersFitTheirColumn) {
  TableWindowRig rig;
  const int narrow = rig.table.columnWidth(0);
  StationData& s = rig.S();
  SetLayerCount(s, 12);
  ShowStation(rig.P, 0, true);
  ASSERT_EQ(rig.table.item(12, 0)->text(), "12");
  // The item view keeps a few pixels of margin on each side of the text.
  EXPECT_GE(rig.table.columnWidth(0), rig.table.fontMetrics().horizontalAdvance("12") + 8);
  // Back on a station with few layers the column keeps its width.
  const int wide = rig.table.columnWidth(0);
  ShowStation(rig.P, 1, true);
  EXPECT_EQ(rig.table.columnWidth(0), wide);
  EXPECT_GE(wide, narrow);
}

TEST(ModelTableLayout, ColumnsFollowTheCountOfActiveKindsOnly) {
  TableWindowRig rig;
  rig.S(1).ParamActive = {true, true, false, false, false};
  rig.S(1).Params[1] = {1.5, 2.5, 3.5};
  rig.S(2).Params[0] = {7.0, 8.0, 9.0};
  rig.table.setColumnWidth(1, 80);
  ShowStation(rig.P, 2, true);  // the same single kind: the columns stay
  EXPECT_EQ(rig.table.columnCount(), 4);
  EXPECT_EQ(rig.table.columnWidth(1), 80);
  EXPECT_EQ(rig.table.item(1, 1)->text(), "7");
  ShowStation(rig.P, 1, true);  // two kinds: one column more
  EXPECT_EQ(rig.table.ParamCount, 2);
  EXPECT_EQ(rig.table.columnCount(), 5);
  EXPECT_EQ(rig.table.item(2, 2)->text().toStdString(), FloatToStrFixed(2.5, 1, true));
  EXPECT_EQ(rig.table.item(0, 3)->text(), "h");
  EXPECT_EQ(rig.table.item(0, 4)->text(), "z");
  EXPECT_EQ(rig.table.item(2, 4)->text(), "20");
}

TEST(ModelTableEntry, TheShownTextKeepsTheStoredValueAndIsStillReported) {
  TableWindowRig rig;
  rig.S().Params[0][0] = 100.04;  // shown as "100" with one decimal
  rig.table.RebuildTableLayout();
  const QString shown = rig.table.item(1, 1)->text();
  std::vector<arofdoubleM> reported;
  rig.table.OnChangeLayerParameter = [&](int, int, EditMode, int, arofdoubleM& v) {
    reported.push_back(v);
  };
  const int undo = rig.P.Undo.Position;
  EXPECT_TRUE(rig.table.EditCell(1, 1, shown));
  EXPECT_DOUBLE_EQ(rig.S().Params[0][0], 100.04);
  ASSERT_EQ(reported.size(), 1u);
  EXPECT_EQ(reported[0], rig.S().Params[0]);
  EXPECT_EQ(rig.P.Undo.Position, undo + 1);
  EXPECT_TRUE(ModelEdited);
}

TEST(ModelTableEntry, AStoredMissingValueThatStaysMissingRefusesTheEntry) {
  TableWindowRig rig;
  rig.S().Params[0][2] = MissingValue;
  rig.S().ParamFixed[0][2] = 1;
  rig.table.RebuildTableLayout();
  EXPECT_EQ(rig.table.item(3, 1)->text(), "*");
  EXPECT_FALSE(rig.table.EditCell(1, 3, "5"));
  EXPECT_EQ(rig.S().Params[0][2], MissingValue);
  EXPECT_EQ(rig.table.item(3, 1)->text(), "*");
}

TEST(ModelTableKeys, CommandLettersRunOnlyWhileTheTableHasTheFocus) {
  TableWindowRig rig;
  std::vector<int> commands;
  Engine().ModelEditCommand = [&](po&, int c, bool) { commands.push_back(c); };
  // A field of the table's window, and a widget of another window that
  // passes its keys on to its parents.
  auto* field = new QLineEdit(&rig.form);
  QMainWindow main;
  auto* central = new QWidget(&main);
  auto* layout = new QVBoxLayout(central);
  auto* other = new QWidget(central);
  layout->addWidget(other);
  main.setCentralWidget(central);
  rig.form.setParent(central);
  layout->addWidget(&rig.form);
  rig.table.SetProfileData();

  QTest::keyClick(other, Qt::Key_C, Qt::NoModifier);
  EXPECT_TRUE(commands.empty());
  // Another field of the table's own window types the letter.
  QTest::keyClick(field, Qt::Key_D, Qt::NoModifier);
  EXPECT_TRUE(commands.empty());
  EXPECT_EQ(field->text(), "d");
  QTest::keyClick(&rig.table, Qt::Key_S, Qt::NoModifier);
  EXPECT_EQ(commands, (std::vector<int>{2}));
  rig.form.setParent(nullptr);
}

TEST(ModelTableKeys, ALetterInACellEditorCopiesAndTheNextValidationOnlyRecalculates) {
  TableWindowRig rig;
  std::vector<int> commands;
  Engine().ModelEditCommand = [&](po&, int c, bool) { commands.push_back(c); };
  rig.table.setCurrentCell(2, 1);
  rig.table.editItem(rig.table.item(2, 1));
  auto* editor = qobject_cast<QLineEdit*>(rig.table.indexWidget(rig.table.model()->index(2, 1)));
  ASSERT_NE(editor, nullptr);
  editor->setText("77");
  QTest::keyClick(editor, Qt::Key_C, Qt::NoModifier);
  EXPECT_EQ(commands, std::vector<int>{0});
  EXPECT_EQ(editor->text(), "77");
  EXPECT_TRUE(rig.table.KeyCommandDone);
  // Leaving the cell validates the typed text: refused, the command did the work.
  QMetaObject::invokeMethod(&rig.table, "commitData", Q_ARG(QWidget*, editor));
  EXPECT_DOUBLE_EQ(rig.S().Params[0][1], 10.0);
  EXPECT_FALSE(rig.table.KeyCommandDone);
  EXPECT_EQ(rig.table.item(2, 1)->text(), "10");
}

TEST(ModelTableSelection, HeadersNumbersAndEmptyGeometryCannotBecomeCurrent) {
  TableWindowRig rig;
  rig.table.setCurrentCell(2, 1);
  EXPECT_EQ(rig.table.LastRow, 2);
  EXPECT_EQ(rig.P.CurrentLayer, 1);
  struct Cell {
    int row, col;
  } refused[] = {{0, 1}, {2, 0}, {1, 3}, {3, 2}};  // header, number, surface depth, half-space thickness
  for (const Cell& c : refused) {
    rig.table.setCurrentCell(c.row, c.col);
    EXPECT_EQ(rig.table.currentRow(), 2) << c.row << "," << c.col;
    EXPECT_EQ(rig.table.currentColumn(), 1) << c.row << "," << c.col;
    EXPECT_EQ(rig.table.LastRow, 2);
  }
  rig.table.setCurrentCell(3, 3);  // a boundary depth moves the layer cursor
  EXPECT_EQ(rig.P.CurrentLayer, 2);
  EXPECT_EQ(rig.table.LastCol, 3);
}

TEST(ModelTableHints, CellsAndPopupItemsExplainThemselves) {
  TableWindowRig rig;
  EXPECT_EQ(rig.table.item(2, 0)->toolTip(), "Click right button to select row options");
  EXPECT_EQ(rig.table.item(0, 2)->toolTip(), "Click right button to select column options");
  EXPECT_EQ(rig.table.item(2, 2)->toolTip(), "Click right button to cell options");
  const auto acts = rig.table.Popup->actions();
  ASSERT_TRUE(rig.table.PreparePopup(1, 2));
  EXPECT_EQ(acts[0]->toolTip(), "Lock clicked layer parameter");
  EXPECT_EQ(acts[8]->toolTip(), "Set user-defined limits for clicked layer parameter(current station and all next)");
  ASSERT_TRUE(rig.table.PreparePopup(0, 2));
  EXPECT_EQ(acts[3]->toolTip(), "Set default limits(from table) for all parameters of clicked layer");
  EXPECT_FALSE(acts[2]->isVisible());
  EXPECT_FALSE(acts[8]->isVisible());
  EXPECT_EQ(acts[12]->toolTip(), "Split layer in two (in mid point)");
  ASSERT_TRUE(rig.table.PreparePopup(2, 0));
  EXPECT_EQ(acts[7]->toolTip(), "Unlock all layers parameters of this type(current station and all next)");
  ASSERT_TRUE(rig.table.PreparePopup(3, 0));  // the depth column
  for (int i : {2, 4, 8, 10}) EXPECT_FALSE(acts[i]->isVisible()) << i;
  for (int i : {0, 1, 3, 6, 7, 9}) EXPECT_TRUE(acts[i]->isVisible()) << i;
}

// Every lock, release, limit and default set from the table goes through the
// limit operations as one undo step, after which the table and the chart
// show the station's stored model.
TEST(ModelTablePopup, EachCommandIsOneUndoStepAndTableAndChartAgree) {
  TableWindowRig rig(true);
  rig.P.CurrentStation = 0;
  struct Case {
    const char* name;
    int col, row, item;
    std::function<bool(po&)> done;
  } cases[] = {
      {"lock cell", 1, 2, 0, [](po& p) { return p.Profile.Stations[0].ParamFixed[0][1] != 0; }},
      {"free cell", 1, 2, 1, [](po& p) { return p.Profile.Stations[0].ParamFixed[0][1] == 0; }},
      {"default value cell", 1, 1, 4, [](po& p) { return p.Profile.Stations[0].Params[0][0] != 100.0; }},
      {"lock row", 0, 2, 0,
       [](po& p) { return p.Profile.Stations[0].ParamFixed[0][1] && p.Profile.Stations[0].ThicknessFixed[1]; }},
      {"lock column, all next", 2, 0, 6,
       [](po& p) { return p.Profile.Stations[2].ThicknessFixed[0] && p.Profile.Stations[2].ThicknessFixed[1]; }},
      {"free column, all next", 2, 0, 7, [](po& p) { return !p.Profile.Stations[1].ThicknessFixed[0]; }},
  };
  for (const Case& c : cases) {
    const int undo = rig.P.Undo.Position;
    ASSERT_TRUE(rig.table.PreparePopup(c.col, c.row)) << c.name;
    rig.table.Popup->actions()[c.item]->trigger();
    EXPECT_TRUE(c.done(rig.P)) << c.name;
    EXPECT_EQ(rig.P.Undo.Position, undo + 1) << c.name;
    for (int layer = 0; layer < 3; ++layer) {
      EXPECT_EQ(rig.table.item(layer + 1, 1)->text(), rig.table.CellText(1, layer + 1)) << c.name;
      EXPECT_DOUBLE_EQ(rig.chart.ModelSeries[0]->YValue(layer), rig.S().Params[0][layer]) << c.name;
    }
  }
  // The user range of one cell, and a lock by double click.
  int undo = rig.P.Undo.Position;
  ASSERT_TRUE(rig.table.PreparePopup(1, 3));
  rig.table.LimitsDialogHook = RangeAnswer("2000", "3000");
  rig.table.Popup->actions()[2]->trigger();
  EXPECT_EQ(rig.P.Undo.Position, undo + 1);
  EXPECT_DOUBLE_EQ(rig.S().ParamLimits[0][2].Re, 2000.0);
  EXPECT_DOUBLE_EQ(rig.S().Params[0][2], 2000.0);  // moved into its new range
  EXPECT_DOUBLE_EQ(rig.chart.ModelSeries[0]->YValue(2), 2000.0);
  EXPECT_EQ(rig.table.item(3, 1)->text(), "2000");
  // A range the operation refuses (lower above upper) leaves the station alone.
  const StationData before = rig.S();
  ASSERT_TRUE(rig.table.PreparePopup(1, 2));
  rig.table.LimitsDialogHook = RangeAnswer("30", "20");
  rig.table.Popup->actions()[2]->trigger();
  EXPECT_EQ(rig.S().ParamLimits[0], before.ParamLimits[0]);
  EXPECT_EQ(rig.S().Params[0], before.Params[0]);
  undo = rig.P.Undo.Position;
  rig.table.DoubleClickCell(1, 3);
  EXPECT_TRUE(rig.S().ParamFixed[0][2]);
  EXPECT_EQ(rig.P.Undo.Position, undo + 1);
}

TEST(ModelTableDrawing, LimitedValuesNearALimitTakeItsColour) {
  TableWindowRig rig;
  rig.S().ParamLimits[0][1] = {10.0, 50.0};
  struct Case {
    double value;
    bool red, blue;
  } cases[] = {{10.005, true, false}, {30.0, false, false}, {49.99, false, true}};
  for (const Case& c : cases) {
    rig.S().Params[0][1] = c.value;
    rig.table.RebuildTableLayout();
    const QImage img = rig.CellsImage();
    QRect left = rig.CellRect(1, 2);
    left.setWidth(left.width() / 2);
    left.adjust(2, 2, 0, -2);  // inside the outline
    EXPECT_EQ(CountPixels(img, left, IsReddish) > 0, c.red) << c.value;
    EXPECT_EQ(CountPixels(img, left, IsBluish) > 0, c.blue) << c.value;
  }
  // Without the limits shown, the value is centred in the font's colour.
  rig.S().Params[0][1] = 10.005;
  rig.table.ShowLimits = false;
  rig.table.RebuildTableLayout();
  EXPECT_EQ(CountPixels(rig.CellsImage(), rig.CellRect(1, 2).adjusted(2, 2, -2, -2), IsReddish), 0);
}

TEST(ModelTableDrawing, CurrentCellOutlineAndRowHeightFollowTheColourSet) {
  TableWindowRig rig;
  rig.table.setCurrentCell(2, 1);
  QImage img = rig.CellsImage();
  const QRect current = rig.CellRect(1, 2), other = rig.CellRect(1, 3);
  EXPECT_TRUE(IsReddish(img.pixel(current.left(), current.center().y())));
  EXPECT_FALSE(IsReddish(img.pixel(other.left(), other.center().y())));
  rig.table.Colors.ActiveColor = 0xFF0000;  // blue
  rig.table.Colors.CellHeight = 33;
  rig.CellsImage();
  EXPECT_EQ(rig.table.rowHeight(2), 33);
  img = rig.CellsImage();
  const QRect moved = rig.CellRect(1, 2);
  EXPECT_TRUE(IsBluish(img.pixel(moved.left(), moved.center().y())));
}

TEST(ModelTableColumns, TheHeaderRowSizesColumnsAndTheWidthsAreKept) {
  TableWindowRig rig;
  QWidget* vp = rig.table.viewport();
  const QRect h = rig.CellRect(1, 0);
  const QPoint edge(h.right() + 1, h.center().y());
  SendMouse(vp, QEvent::MouseButtonPress, edge, Qt::LeftButton, Qt::LeftButton);
  SendMouse(vp, QEvent::MouseMove, edge + QPoint(30, 0), Qt::NoButton, Qt::LeftButton);
  SendMouse(vp, QEvent::MouseButtonRelease, edge + QPoint(30, 0), Qt::LeftButton, Qt::NoButton);
  const int sized = rig.table.columnWidth(1);
  EXPECT_NEAR(sized, 85, 1);
  EXPECT_EQ(rig.table.currentRow(), 1);  // the press sized, it selected nothing
  // A press inside a body cell still selects it.
  const QRect b = rig.CellRect(1, 2);
  SendMouse(vp, QEvent::MouseButtonPress, b.center(), Qt::LeftButton, Qt::LeftButton);
  SendMouse(vp, QEvent::MouseButtonRelease, b.center(), Qt::LeftButton, Qt::NoButton);
  EXPECT_EQ(rig.table.currentRow(), 2);
  // A table of the next layout starts with the widths and precision of this one.
  {
    TDataTable first(rig.P);
    first.setColumnCount(8);
    first.setColumnWidth(1, sized);
    first.setColumnWidth(7, 44);
    first.Precision = 2;
  }
  TDataTable next(rig.P);
  EXPECT_EQ(next.columnCount(), 8);
  EXPECT_EQ(next.columnWidth(1), sized);
  EXPECT_EQ(next.columnWidth(7), 44);
  EXPECT_EQ(next.Precision, 2);
}

}  // namespace

namespace {

// A right click on a column header (and on a cell) opens the table's own menu
// once: the context-menu event of the same click does not reach the window,
// whose menu would open over the first. The separator line has no text.
TEST(ModelTablePopup, ARightClickOpensOneMenuWithPlainSeparators) {
  TableWindowRig rig;
  rig.form.show();
  int tableMenus = 0;
  rig.table.PopupMenu = [&](QMenu*, QPoint) { ++tableMenus; };
  const struct {
    const char* Name;
    int Col, Row;
  } places[] = {{"column header", 1, 0}, {"row number", 0, 2}, {"cell", 1, 2}};
  for (const auto& p : places) {
    SCOPED_TRACE(p.Name);
    const int before = tableMenus;
    const QPoint at = rig.CellRect(p.Col, p.Row).center();
    QWidget* viewport = rig.table.viewport();
    SendMouse(viewport, QEvent::MouseButtonPress, at, Qt::RightButton, Qt::RightButton);
    int windowMenus = 0;
    QTimer::singleShot(0, [&] {
      if (QWidget* popup = QApplication::activePopupWidget()) {
        ++windowMenus;
        popup->close();
      }
    });
    QContextMenuEvent context(QContextMenuEvent::Mouse, at, viewport->mapToGlobal(at));
    QApplication::sendEvent(viewport, &context);
    SendMouse(viewport, QEvent::MouseButtonRelease, at, Qt::RightButton, Qt::NoButton);
    QApplication::processEvents();
    EXPECT_EQ(tableMenus, before + 1);
    EXPECT_EQ(windowMenus, 0);
    for (QAction* a : rig.table.Popup->actions()) {
      if (!a->isVisible()) continue;
      EXPECT_NE(a->text(), "-");
      if (a->isSeparator()) {
        EXPECT_TRUE(a->text().isEmpty());
      }
    }
  }
}

}  // namespace
