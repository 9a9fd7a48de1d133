#pragma once
// The clipboard of the windows' tables: the selection as tab- and
// line-separated text (what spreadsheets exchange), pasting such text at a
// cell without ever changing the table's size, and the Ctrl+C / Ctrl+V keys.

#include <QString>
#include <functional>

class QEvent;
class QTableWidget;

QString SelectedCellsText(const QTableWidget* table);
// Rows [firstRow, lastRow] and columns [firstColumn, lastColumn] as text
// (-1 as a last index: up to the table's end).
QString CellRangeText(const QTableWidget* table, int firstRow, int lastRow, int firstColumn, int lastColumn);
// Pastes from (row, column) on; cells beyond the table are dropped. Only
// columns in [firstColumn, lastColumn] take text (-1: no limit).
void PasteCellsText(QTableWidget* table, const QString& text, int row, int column, int firstColumn = -1,
                    int lastColumn = -1);

QString CellText(const QTableWidget* table, int row, int column);
// Sets a cell's text, making a centred item where the cell has none.
void SetCellText(QTableWidget* table, int row, int column, const QString& text);

// Ctrl+C and Ctrl+V on a table, seen before the table's own handling (from an
// event filter): true when the event is one of them, which is then consumed;
// Copy or Paste runs on the key press.
bool TableClipboardKey(QEvent* e, const std::function<void()>& Copy, const std::function<void()>& Paste);

// Installs the two keys on the table itself (while it has the focus): Copy
// and Paste run on Ctrl+C and Ctrl+V. The filter lives as long as the table.
void InstallTableClipboardKeys(QTableWidget* table, std::function<void()> Copy, std::function<void()> Paste);
