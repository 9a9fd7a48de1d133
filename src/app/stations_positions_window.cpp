#include "app/stations_positions_window.h"

#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QKeyEvent>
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
  const auto ranges = AdvStringGrid1->selectedRanges();
  if (ranges.isEmpty()) return;
  const QTableWidgetSelectionRange r = ranges.first();
  QStringList lines;
  for (int row = r.topRow(); row <= r.bottomRow(); ++row) {
    QStringList cells;
    for (int col = r.leftColumn(); col <= r.rightColumn(); ++col) {
      QTableWidgetItem* item = AdvStringGrid1->item(row, col);
      cells << (item ? item->text() : QString());
    }
    lines << cells.join('\t');
  }
  QApplication::clipboard()->setText(lines.join('\n'));
}

void TStationsPositionsWindow::PasteText(const QString& text) {
  const int startRow = AdvStringGrid1->currentRow(), startCol = AdvStringGrid1->currentColumn();
  if (startCol != 2 || startRow < 0) return;
  const QStringList lines = text.split('\n', Qt::SkipEmptyParts);
  for (int i = 0; i < lines.size(); ++i) {
    const int row = startRow + i;
    if (row >= AdvStringGrid1->rowCount()) break;  // the grid keeps its size
    const QStringList cells = QString(lines[i]).remove('\r').split('\t');
    for (int j = 0; j < cells.size() && startCol + j < AdvStringGrid1->columnCount(); ++j) {
      QTableWidgetItem* item = AdvStringGrid1->item(row, startCol + j);
      if (!item) AdvStringGrid1->setItem(row, startCol + j, item = new QTableWidgetItem);
      item->setText(cells[j]);
    }
  }
  AdvStringGrid1->viewport()->update();
}

bool TStationsPositionsWindow::eventFilter(QObject* watched, QEvent* e) {
  // The window sees Ctrl+C and Ctrl+V before the grid's own handling.
  if (watched == AdvStringGrid1 && (e->type() == QEvent::ShortcutOverride || e->type() == QEvent::KeyPress)) {
    auto* key = static_cast<QKeyEvent*>(e);
    if (key->modifiers() == Qt::ControlModifier && (key->key() == Qt::Key_C || key->key() == Qt::Key_V)) {
      e->accept();
      if (e->type() == QEvent::KeyPress) {
        if (key->key() == Qt::Key_C)
          CopySelection();
        else
          PasteText(QApplication::clipboard()->text());
      }
      return true;
    }
  }
  return QDialog::eventFilter(watched, e);
}
