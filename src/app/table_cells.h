#pragma once

#include <QString>
#include <functional>

#include "core/setup_point_tools.h"

class QEvent;
class QTableWidget;

// Cell texts of the dialogs' tables: the selection as tab- and line-separated
// text for the clipboard, pasting such text at a cell without ever changing
// the table's size, and the (X, Y) columns of a point table.

QString SelectedCellsText(const QTableWidget* table);
// Pastes from (row, column) on; cells beyond the table are dropped. Only
// columns in [firstColumn, lastColumn] take text (-1: no limit).
void PasteCellsText(QTableWidget* table, const QString& text, int row, int column, int firstColumn = -1,
                    int lastColumn = -1);

QString CellText(const QTableWidget* table, int row, int column);
void SetCellText(QTableWidget* table, int row, int column, const QString& text);

// Columns 1 and 2 of every row.
PointTableText ReadPointTable(const QTableWidget* table);
void WritePointTable(QTableWidget* table, const PointTableText& rows);

// Ctrl+C and Ctrl+V on a table, seen before the table's own handling (from an
// event filter): true when the event is one of them, which is then consumed;
// Copy or Paste runs on the key press.
bool TableClipboardKey(QEvent* e, const std::function<void()>& Copy, const std::function<void()>& Paste);
