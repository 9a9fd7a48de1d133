#pragma once
// Texpdfrmlog, "Export text data": the words of a logging file in a grid whose
// columns the user names ("Z" for depth, "par1".."par3" for curves) with their
// units, and the first and last data row.

#include <QDialog>
#include <functional>

#include "editors/logging_import.h"

class QTableWidget;

class Texpdfrmlog : public QDialog {
  Q_OBJECT
 public:
  explicit Texpdfrmlog(LoggingGrid& grid, QWidget* parent = nullptr);
  // Tests stand in for the user: the grid is edited and true means OK.
  static std::function<bool(LoggingGrid&)> ModalRun;
  // Shows the picker modally over the grid; true for OK.
  static bool Pick(LoggingGrid& grid, QWidget* parent);

 private:
  void Fill();
  LoggingGrid& grid_;
  QTableWidget* table_ = nullptr;
};
