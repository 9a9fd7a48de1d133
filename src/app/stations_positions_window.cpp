/*
 * Shows a four-column grid and ties Ctrl+C and Ctrl+V on it to the clipboard. The constructor
 * installs the window as the grid's event filter; from there a key press reaches CopySelection or
 * PasteText, which leave the text format to the shared table helpers.
 */
#include "app/stations_positions_window.h"

#include "app/table_cells.h"

#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QTableWidget>
#include <QVBoxLayout>

TStationsPositionsWindow::TStationsPositionsWindow(QWidget* parent) : QDialog(parent) {
  setObjectName("Tstefrm");
  setWindowTitle("Stations positions");
  AdvStringGrid1 = new QTableWidget(1, 4, this);
  AdvStringGrid1->setHorizontalHeaderLabels({"#", "title", "pos", "use"});
  const int widths[] = {40, 64, 64, 64};
  for (int c = 0; c < 4; ++c) AdvStringGrid1->setColumnWidth(c, widths[c]);
  AdvStringGrid1->installEventFilter(this);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(AdvStringGrid1);
}

void TStationsPositionsWindow::CopySelection() {
  const QString text = SelectedCellsText(AdvStringGrid1);
  // An empty selection text leaves the clipboard's present content alone.
  if (!text.isEmpty()) QApplication::clipboard()->setText(text);
}

void TStationsPositionsWindow::PasteText(const QString& text) {
  const int startRow = AdvStringGrid1->currentRow(), startCol = AdvStringGrid1->currentColumn();
  // Column 2 is "pos". Without a current cell Qt reports column -1, so this test stops that case
  // too.
  if (startCol != 2) return;
  PasteCellsText(AdvStringGrid1, text, startRow, startCol);
}

bool TStationsPositionsWindow::eventFilter(QObject* watched, QEvent* e) {
  // The window sees Ctrl+C and Ctrl+V before the grid's own handling.
  if (watched == AdvStringGrid1 &&
      TableClipboardKey(e, [this] { CopySelection(); }, [this] { PasteText(QApplication::clipboard()->text()); }))
    return true;
  return QDialog::eventFilter(watched, e);
}
