#pragma once

#include <QDialog>

#include "core/arrays.h"

class QTableWidget;
class QToolBar;
class QAction;

// "Pulse shape": the node list (time, amplitude) of a user-drawn current
// waveform. Times are kept in seconds and shown in microseconds.
class Tpulseform : public QDialog {
  Q_OBJECT
 public:
  explicit Tpulseform(QWidget* parent);

  arofcomplexM Shape;  // nodes in table order, (time in s, amplitude)
  QTableWidget* AdvStringGrid1;
  QAction* AddNode;
  QAction* RemoveNode;
  QAction* CreateIntermediate;

  // Table rows from Shape, and Shape from the valid table rows.
  void LoadShape();
  void StoreShape();
  // The toolbar's "+", "-" and "x".
  void AddNodeClick();
  void RemoveNodeClick();
  void CreateIntermediateClick();

  // The use from the station dialog: Shape is edited in the dialog and
  // returned however the dialog was closed.
  arofcomplexM EditShape(const arofcomplexM& shape);

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  void SetRowCount(int nodes);
};
