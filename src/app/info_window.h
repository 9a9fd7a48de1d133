#pragma once

#include <QWidget>
#include <string>

class QTableWidget;

// "Information": a 2 x 4 table of texts that the printed sheets and the 3D
// window draw; loaded from and saved to ".tbl" files.
class TInfoWindow : public QWidget {
  Q_OBJECT
 public:
  explicit TInfoWindow(QWidget* parent);
  QTableWidget* AdvStringGrid1;

  QString Cell(int col, int row) const;
  void SetCell(int col, int row, const QString& text);
  // Cell files: one line per cell, "col<TAB>row<TAB>text" with the text's
  // backslashes, tabs and line breaks escaped. The reader takes only cells
  // inside the grid and leaves the grid unchanged when the file is unreadable.
  bool LoadFromFile(const std::string& fileName, std::string* message);
  bool SaveToFile(const std::string& fileName, std::string* message) const;
  // Commits a cell being edited (run when the window closes).
  void CommitEditing();

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void LoadClicked();
  void SaveClicked();
};
