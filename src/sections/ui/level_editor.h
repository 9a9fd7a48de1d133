#pragma once
// Tcontsetfrm, the "Edit levels" dialog of a pseudo-section: each level's
// value, the fill colours on both sides of it, its isoline colour and
// whether its isoline shows; automatic spacing ("Automatic"), the palette
// editor for all fill or all isoline colours, and level files.

#include <QColor>
#include <QDialog>
#include <functional>

#include "sections/grad_palette.h"
#include "sections/level_files.h"

class QTableWidget;

// The values of the section's points (the palette editor's histogram) and
// whether its colour scale is logarithmic; set by the caller.
extern arofdoubleM ContourValues;
extern bool ContourLogScale;

class Tcontsetfrm : public QDialog {
  Q_OBJECT

 public:
  explicit Tcontsetfrm(QWidget* parent = nullptr);

  LevelSet Set;
  TGradPalette* IsoPalette = nullptr;   // the chart's own palettes, edited in place
  TGradPalette* FillPalette = nullptr;
  bool Changed = false;  // a value typed or a file loaded: the caller switches to user levels
  QTableWidget* AdvStringGrid1 = nullptr;

  // The colour dialog (tests replace it): the chosen colour, or an invalid one when cancelled.
  static std::function<QColor(const QColor&)> ChooseColor;

  void FillLevelsGrid();
  bool LoadLevels(const std::string& fileName, std::string* message = nullptr);
  bool SaveLevels(const std::string& fileName, std::string* message = nullptr);
  // The two palettes from the fill and isoline colours, spread evenly.
  void RebuildPalettes();
  // "Automatic": minimum, maximum and the logarithmic switch, then the levels.
  void AutomaticLevelsCommand();
  // Header clicks: column 4 shows (left) or hides all isolines; a right click
  // on column 3 opens "Automatic", on column 1 or 2 the palette editor.
  void HeaderClick(int column, Qt::MouseButton button);
  // A right click on a level row: column 2 its isoline colour, column 1 the
  // fill of the half clicked (upper: below the level).
  void CellRightClick(int row, int column, bool upperHalf);
  // The palette editor on the fill (or isoline) palette with the histogram.
  void EditPalette(bool isolines);
  // The grid's hint over a cell (row -1: the header): what a right click
  // there does over the colour columns, nothing elsewhere.
  static QString GridHint(int row, int column);

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  bool filling_ = false;
};
