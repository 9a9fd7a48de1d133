#include "app/table_cells.h"

#include <QKeyEvent>
#include <QStringList>
#include <QTableWidget>

QString SelectedCellsText(const QTableWidget* table) {
  const auto ranges = table->selectedRanges();
  if (ranges.isEmpty()) return {};
  const QTableWidgetSelectionRange r = ranges.first();
  QStringList lines;
  for (int row = r.topRow(); row <= r.bottomRow(); ++row) {
    QStringList cells;
    for (int col = r.leftColumn(); col <= r.rightColumn(); ++col) cells << CellText(table, row, col);
    lines << cells.join('\t');
  }
  return lines.join('\n');
}

void PasteCellsText(QTableWidget* table, const QString& text, int row, int column, int firstColumn,
                    int lastColumn) {
  if (row < 0 || column < 0) return;
  const QStringList lines = text.split('\n', Qt::SkipEmptyParts);
  for (int i = 0; i < lines.size() && row + i < table->rowCount(); ++i) {
    const QStringList cells = QString(lines[i]).remove('\r').split('\t');
    for (int j = 0; j < cells.size(); ++j) {
      const int c = column + j;
      if (c >= table->columnCount() || (lastColumn >= 0 && c > lastColumn)) break;
      if (firstColumn >= 0 && c < firstColumn) continue;
      SetCellText(table, row + i, c, cells[j]);
    }
  }
  table->viewport()->update();
}

QString CellText(const QTableWidget* table, int row, int column) {
  const QTableWidgetItem* item = table->item(row, column);
  return item ? item->text() : QString();
}

void SetCellText(QTableWidget* table, int row, int column, const QString& text) {
  QTableWidgetItem* item = table->item(row, column);
  if (!item) {
    item = new QTableWidgetItem;
    item->setTextAlignment(Qt::AlignCenter);
    table->setItem(row, column, item);
  }
  item->setText(text);
}

PointTableText ReadPointTable(const QTableWidget* table) {
  PointTableText rows;
  for (int r = 0; r < table->rowCount(); ++r)
    rows.push_back({CellText(table, r, 1).toStdString(), CellText(table, r, 2).toStdString()});
  return rows;
}

void WritePointTable(QTableWidget* table, const PointTableText& rows) {
  for (int r = 0; r < table->rowCount(); ++r) {
    const PointRowText cell = r < static_cast<int>(rows.size()) ? rows[r] : PointRowText{};
    SetCellText(table, r, 1, QString::fromStdString(cell.X));
    SetCellText(table, r, 2, QString::fromStdString(cell.Y));
  }
}

bool TableClipboardKey(QEvent* e, const std::function<void()>& Copy, const std::function<void()>& Paste) {
  if (e->type() != QEvent::ShortcutOverride && e->type() != QEvent::KeyPress) return false;
  auto* key = static_cast<QKeyEvent*>(e);
  if (key->modifiers() != Qt::ControlModifier || (key->key() != Qt::Key_C && key->key() != Qt::Key_V)) return false;
  e->accept();
  if (e->type() == QEvent::KeyPress) (key->key() == Qt::Key_C ? Copy : Paste)();
  return true;
}
