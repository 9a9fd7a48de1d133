/*
 * Edits a pulse waveform as a table of numbered nodes and hands the result back to the caller.
 * Shape and the table are two copies of the same nodes: LoadShape writes the table from Shape,
 * StoreShape reads it back. Typing, pasting, adding and removing change the table alone, so Shape
 * lags behind until StoreShape runs. Inserting intermediate nodes works on Shape, so it stores
 * first and reloads afterwards.
 */
#include "app/pulse_shape_dialog.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QTableWidget>
#include <QToolBar>
#include <QVBoxLayout>

#include "app/table_cells.h"
#include "core/prompt.h"
#include "core/setup_point_tools.h"

Tpulseform::Tpulseform(QWidget* parent) : QDialog(parent) {
  setObjectName("Tpulseform");
  setWindowTitle("Pulse shape");
  auto* tools = new QToolBar(this);
  AddNode = tools->addAction("+");
  AddNode->setToolTip("Add node");
  RemoveNode = tools->addAction("-");
  RemoveNode->setToolTip("Remove node");
  CreateIntermediate = tools->addAction("x");
  CreateIntermediate->setToolTip("Create intermediate nodes");
  connect(AddNode, &QAction::triggered, this, [this] { AddNodeClick(); });
  connect(RemoveNode, &QAction::triggered, this, [this] { RemoveNodeClick(); });
  connect(CreateIntermediate, &QAction::triggered, this, [this] { CreateIntermediateClick(); });

  AdvStringGrid1 = new QTableWidget(1, 3, this);
  AdvStringGrid1->setHorizontalHeaderLabels({"#", "t,s \"-\"->0", "A (0..1)"});
  AdvStringGrid1->verticalHeader()->hide();
  // The filter lets eventFilter see the table's key events before the table handles them.
  AdvStringGrid1->installEventFilter(this);
  SetCellText(AdvStringGrid1, 0, 0, "1");
  SetCellText(AdvStringGrid1, 0, 1, "0");
  SetCellText(AdvStringGrid1, 0, 2, "0");
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(tools);
  layout->addWidget(AdvStringGrid1);
  resize(300, 360);
}

// Rows are added or cut at the bottom, and a new row starts without cells. Column 0 is then
// renumbered from 1; columns 1 and 2 of a new row are left to the caller.
void Tpulseform::SetRowCount(int nodes) {
  AdvStringGrid1->setRowCount(nodes);
  for (int r = 0; r < nodes; ++r) SetCellText(AdvStringGrid1, r, 0, QString::number(r + 1));
}

void Tpulseform::LoadShape() {
  const PointTableText rows = ShapeToTable(Shape);
  SetRowCount(static_cast<int>(rows.size()));
  WritePointTable(AdvStringGrid1, rows);
}

void Tpulseform::StoreShape() { Shape = ShapeFromTable(ReadPointTable(AdvStringGrid1)); }

// The new node repeats the time and amplitude of the last one, or gets 0 and 0 in an empty table.
// With 3 rows n is 3, so row index 3 is filled from index 2.
void Tpulseform::AddNodeClick() {
  const int n = AdvStringGrid1->rowCount();
  SetRowCount(n + 1);
  for (int c = 1; c <= 2; ++c) SetCellText(AdvStringGrid1, n, c, n > 0 ? CellText(AdvStringGrid1, n - 1, c) : "0");
}

// Moves the cells below the current row up by one and drops the last row, so the numbers in column
// 0 stay right. With nodes A, B, C and B current, C is copied over B and the third row goes. The
// last remaining node is not removed.
void Tpulseform::RemoveNodeClick() {
  const int n = AdvStringGrid1->rowCount();
  const int row = AdvStringGrid1->currentRow();
  if (n <= 1 || row < 0 || row >= n) return;
  for (int r = row; r + 1 < n; ++r)
    for (int c = 1; c <= 2; ++c) SetCellText(AdvStringGrid1, r, c, CellText(AdvStringGrid1, r + 1, c));
  SetRowCount(n - 1);
}

void Tpulseform::CreateIntermediateClick() {
  // Takes in what was typed since the last load; the reload at the end would overwrite it
  // otherwise.
  StoreShape();
  const auto text =
      CurrentPrompt().InputText("Set intermediate nodes number", "Nodes to insert between two neighbouring nodes:", "5");
  if (!text) return;
  bool ok = false;
  const int n = QString::fromStdString(*text).trimmed().toInt(&ok);
  if (!ok) {
    CurrentPrompt().ShowMessage("'" + *text + "' is not a valid integer value");
    return;
  }
  if (Shape.empty()) return;
  Shape = InsertIntermediateNodes(Shape, n);
  LoadShape();
}

arofcomplexM Tpulseform::EditShape(const arofcomplexM& shape) {
  Shape = shape;
  LoadShape();
  exec();
  StoreShape();
  return Shape;
}

bool Tpulseform::eventFilter(QObject* watched, QEvent* e) {
  if (watched == AdvStringGrid1 &&
      TableClipboardKey(
          e, [this] { QApplication::clipboard()->setText(SelectedCellsText(AdvStringGrid1)); },
          [this] {
            PasteCellsText(AdvStringGrid1, QApplication::clipboard()->text(), AdvStringGrid1->currentRow(),
                           AdvStringGrid1->currentColumn());
          }))
    return true;
  return QDialog::eventFilter(watched, e);
}
