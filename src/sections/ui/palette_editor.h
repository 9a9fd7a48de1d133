#pragma once
// Tgradfrmsetup, the "Color palette" editor: edits one palette in place
// (predefined palettes, ticks added, moved, removed and recoloured with the
// mouse, a 16 x 16 colour grid, continuous or stepped, palette files) with an
// optional histogram of the values being coloured under the bar.

#include <QDialog>
#include <QImage>

#include "core/arrays.h"
#include "sections/grad_palette.h"

class Chart;
class QCheckBox;
class QComboBox;
class QLabel;
class QSpinBox;

// Counts of the values being coloured in equal bins from the low to the high
// end of the colour range; filled by a caller before it shows the editor.
extern arofintM PaletteValueHistogram;
// The 256 colours of the editor's grid (BBGGRR).
const arofintM& PaletteGridColors();

class Tgradfrmsetup : public QDialog {
  Q_OBJECT

 public:
  explicit Tgradfrmsetup(QWidget* parent = nullptr);

  TGradPalette* Palette = nullptr;  // edited in place
  int SelectedTick = 0;
  int DraggedTick = -1;
  static constexpr int BarWidth = 420, BarHeight = 60;

  // "Continuous" and "N step" from the palette, then the preview.
  void LoadFromPalette();
  // Shows the value axis under the bar: the colour range of the chart being
  // edited, logarithmic for a logarithmic scale. Hidden until called.
  void ShowValueAxis(double minimum, double maximum, bool logarithmic);
  // The bar with its tick markers and the histogram.
  QImage DrawPreview() const;
  // The pointer over the bar in bar pixels; a press uses the last position.
  void BarMouseMove(int x, int y);
  void BarMousePress(Qt::MouseButton button, Qt::KeyboardModifiers mods);
  void BarMouseRelease();
  void PickColor(int gridIndex);
  // The colour grid's current cell (row * 16 + column; -1 none) and the
  // cell's rectangle in the grid's pixels.
  int GridCell() const;
  void SetGridCell(int index);
  QRect GridCellRect(int index) const;
  void DeleteSelectedTick();
  void ChoosePredefined(int index);
  void SetContinuous(bool continuous);
  bool LoadPalette(const std::string& fileName, std::string* message = nullptr);
  bool SavePalette(const std::string& fileName, std::string* message = nullptr);
  // What closing does however the editor is closed: the step settings and a
  // table of 201 colours.
  void FinishEditing();

  QComboBox* ComboBox1 = nullptr;
  QCheckBox* CheckBox1 = nullptr;  // "Continuous"
  QSpinBox* SpinEdit1 = nullptr;   // "N step"
  QLabel* Label1 = nullptr;
  QLabel* Image1 = nullptr;
  Chart* Chart1 = nullptr;  // the value axis, lined up with the bar
  class ColorGrid;
  ColorGrid* AdvStringGrid1 = nullptr;  // the 16 x 16 colours
  static constexpr int AxisHeight = 36;

 protected:
  void keyPressEvent(QKeyEvent* e) override;
  void done(int result) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  void Redraw();
  QWidget* barBox_ = nullptr;  // the bar with the value axis under it
  double pointerPercent_ = 0.0;
  int pointerY_ = 100;
};
