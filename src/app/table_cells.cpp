/*
 * Moves the X and Y texts of a point table between the grid and PointTableText, one entry per grid
 * row.
 */
#include "app/table_cells.h"

#include <QTableWidget>

PointTableText ReadPointTable(const QTableWidget* table) {
  PointTableText rows;
  for (int r = 0; r < table->rowCount(); ++r)
    rows.push_back({CellText(table, r, 1).toStdString(), CellText(table, r, 2).toStdString()});
  return rows;
}

void WritePointTable(QTableWidget* table, const PointTableText& rows) {
  for (int r = 0; r < table->rowCount(); ++r) {
    // Rows beyond the list are blanked; entries beyond the grid's rows are dropped.
    const PointRowText cell = r < static_cast<int>(rows.size()) ? rows[r] : PointRowText{};
    SetCellText(table, r, 1, QString::fromStdString(cell.X));
    SetCellText(table, r, 2, QString::fromStdString(cell.Y));
  }
}
