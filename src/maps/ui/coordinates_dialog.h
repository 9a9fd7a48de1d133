#pragma once

#include <QDialog>
#include <functional>

#include "core/project_state.h"

class QCheckBox;
class QTableWidget;

// The "Stations locations" table: names and coordinates of the stations with
// a use flag; coordinates from a text file, geographic coordinates to UTM,
// a shift of the whole set into UTM and increments down a column.
class Tcrdfrm : public QDialog {
  Q_OBJECT
 public:
  explicit Tcrdfrm(QWidget* parent = nullptr);
  // The points shown and edited (a copy; read back with Points after exec).
  void SetPoints(const ar3& Points);
  const ar3& Points() const { return points_; }
  void FillGrid(int Decimals);
  void ReadCoordinatesFile(const QString& File);
  void LonLatToXY();                         // "LL->XY"
  bool ShiftToUtmAt(int Row, double Lon, double Lat);  // "UTM" with a given answer
  void Increment(int Row, int Column, double Value);   // right click on a column
  // Ctrl+C: the names and coordinates of every row as tab-separated text.
  QString TableText() const;
  // Ctrl+V: tab-separated rows (a spreadsheet's) pasted from the current cell
  // on, never growing the table; then every row's name, X, Y and Z are read
  // back from the table (a coordinate that is not a number is missing). A
  // first line without any number where coordinates go is a header: skipped.
  void PasteText(const QString& Text);

  QTableWidget* AdvStringGrid1 = nullptr;
  QCheckBox* CheckBox1 = nullptr;  // "to km"
  // Where no one can answer the table (tests), this runs instead of the
  // modal loop.
  static std::function<void(Tcrdfrm&)> ModalRun;

 private:
  void CellChanged(int row, int column);
  void Recolour();
  ar3 points_;
  bool filling_ = false;
};

// Shows the table modally over the points and takes the edited points back.
void EditCoordinatesTable(QWidget* Parent, ar3& Points);
