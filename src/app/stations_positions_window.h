#pragma once

#include <QDialog>

class QTableWidget;

// "Stations positions": matches auxiliary soundings to stations (title,
// position along the line, use). Ctrl+C copies the selected cells; Ctrl+V
// pastes only into the "pos" column and never changes the grid's size.
class TStationsPositionsWindow : public QDialog {
  Q_OBJECT
 public:
  explicit TStationsPositionsWindow(QWidget* parent);
  QTableWidget* AdvStringGrid1;

  void CopySelection();
  // Pastes tab- and line-separated text from the current cell on.
  void PasteText(const QString& text);

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override;
};
