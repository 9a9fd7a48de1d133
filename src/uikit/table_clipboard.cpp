/*
 * Copies and pastes table cells as text, with tabs between columns and line feeds between rows.
 * Reading and writing go through CellText and SetCellText, which cope with cells that have no item
 * yet. An event filter on the table turns Ctrl+C and Ctrl+V into calls of the two given callbacks.
 */
#include "uikit/table_clipboard.h"

#include <QKeyEvent>
#include <QStringList>
#include <QTableWidget>

QString CellRangeText(const QTableWidget* table, int firstRow, int lastRow, int firstColumn, int lastColumn) {
  // A negative last row or column stands for the table's last one; without rows it stays -1 and
  // the text comes out empty.
  if (lastRow < 0) lastRow = table->rowCount() - 1;
  if (lastColumn < 0) lastColumn = table->columnCount() - 1;
  QStringList lines;
  for (int row = firstRow; row <= lastRow; ++row) {
    QStringList cells;
    for (int col = firstColumn; col <= lastColumn; ++col) cells << CellText(table, row, col);
    lines << cells.join('\t');
  }
  return lines.join('\n');
}

QString SelectedCellsText(const QTableWidget* table) {
  const auto ranges = table->selectedRanges();
  if (ranges.isEmpty()) return {};
  const QTableWidgetSelectionRange r = ranges.first();
  return CellRangeText(table, r.topRow(), r.bottomRow(), r.leftColumn(), r.rightColumn());
}

void PasteCellsText(QTableWidget* table, const QString& text, int row, int column, int firstColumn,
                    int lastColumn) {
  if (row < 0 || column < 0) return;
  // Dropping empty parts keeps a closing line feed from blanking a cell in one more row.
  const QStringList lines = text.split('\n', Qt::SkipEmptyParts);
  for (int i = 0; i < lines.size() && row + i < table->rowCount(); ++i) {
    const QStringList cells = QString(lines[i]).remove('\r').split('\t');
    for (int j = 0; j < cells.size(); ++j) {
      const int c = column + j;
      if (c >= table->columnCount() || (lastColumn >= 0 && c > lastColumn)) break;
      // A skipped column still uses up its text: "a\tb" pasted at column 0 with firstColumn 1
      // drops a and puts b in column 1.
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

bool TableClipboardKey(QEvent* e, const std::function<void()>& Copy, const std::function<void()>& Paste) {
  if (e->type() != QEvent::ShortcutOverride && e->type() != QEvent::KeyPress) return false;
  auto* key = static_cast<QKeyEvent*>(e);
  if (key->modifiers() != Qt::ControlModifier || (key->key() != Qt::Key_C && key->key() != Qt::Key_V)) return false;
  // Accepting the ShortcutOverride makes Qt send the keys on as a KeyPress instead of triggering a
  // shortcut; the callback waits for that KeyPress, so it runs once.
  e->accept();
  if (e->type() == QEvent::KeyPress) (key->key() == Qt::Key_C ? Copy : Paste)();
  return true;
}

namespace {

class ClipboardKeys : public QObject {
 public:
  ClipboardKeys(QObject* parent, std::function<void()> copy, std::function<void()> paste)
      : QObject(parent), copy_(std::move(copy)), paste_(std::move(paste)) {}
  bool eventFilter(QObject* watched, QEvent* e) override {
    return TableClipboardKey(e, copy_, paste_) || QObject::eventFilter(watched, e);
  }

 private:
  std::function<void()> copy_, paste_;
};

}  // namespace

void InstallTableClipboardKeys(QTableWidget* table, std::function<void()> Copy, std::function<void()> Paste) {
  // The table is the filter's parent and deletes it with itself.
  table->installEventFilter(new ClipboardKeys(table, std::move(Copy), std::move(Paste)));
}
