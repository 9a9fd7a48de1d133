#pragma once

#include <QString>

#include "core/setup_point_tools.h"
#include "uikit/table_clipboard.h"

class QTableWidget;

// The (X, Y) columns of the dialogs' point tables (columns 1 and 2 of every
// row); the table clipboard itself is the shared one of uikit.

PointTableText ReadPointTable(const QTableWidget* table);
void WritePointTable(QTableWidget* table, const PointTableText& rows);
