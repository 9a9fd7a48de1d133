#pragma once

#include <QDialog>
#include <array>

#include "core/arrays.h"

class QLineEdit;
class TInfoWindow;

// "Project information": the ten descriptive texts of the project. Typing in
// an edit that has a cell in the information table copies the text there at
// once; texts set by the program do not.
class TProjectInfoDialog : public QDialog {
  Q_OBJECT
 public:
  TProjectInfoDialog(QWidget* parent, TInfoWindow* info);
  std::array<QLineEdit*, 10> Edits;  // Edit1 .. Edit10

  void Fill(const arofstrM& projectInfo);
  // Takes the ten texts back and copies the closing cells into the table.
  void Store(arofstrM& projectInfo) const;

 private:
  TInfoWindow* info_;
};
