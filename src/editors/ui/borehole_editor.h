#pragma once
// Tbhfrm1, "Add borehole data": the boreholes of the project edited over a
// picture of the model section. Lithological columns are edited layer by layer
// in the table, logging curves come from text or LAS files; the position,
// caption and angle of every borehole are edited beside the table.

#include <QDialog>
#include <QImage>
#include <QTransform>
#include <array>
#include <functional>
#include <string>
#include <vector>

#include "chartkit/chart.h"
#include "core/borehole_records.h"
#include "editors/borehole_palette.h"

class QAction;
class QLabel;
class QLineEdit;
class QMenu;
class QSpinBox;
class QTableWidget;
class TColorButton;
class TPatternPaletteBar;

class Tbhfrm1 : public QDialog {
  Q_OBJECT

 public:
  explicit Tbhfrm1(QWidget* parent = nullptr);

  arcar EditorBoreholes;  // columns in editor form
  int CurrentBorehole = 0;
  int CurrentLine = 0;
  // (position, top depth) of the current line's stations.
  arofcomplexM SurfaceLine;
  QImage Background;
  std::array<double, 4> BackgroundCorners{};

  // Tests stand in for the user of the modal window.
  static std::function<void(Tbhfrm1&)> ModalRun;

  Chart* Chart1 = nullptr;
  QTableWidget* AdvStringGrid1 = nullptr;
  QLineEdit* Edit1 = nullptr;  // position
  QSpinBox* SpinEdit1 = nullptr;
  QLineEdit* Edit2 = nullptr;  // caption
  QLineEdit* Edit3 = nullptr;  // angle
  TPatternPaletteBar* StringGrid1 = nullptr;  // the pattern palette
  QLabel* StatusBar1 = nullptr;               // the mouse position
  TColorButton* BackgroundButton = nullptr;   // the chart's background colour
  // "Exchange P&&C", "Exchange P", "Exchange C" of a right click on a "C" cell.
  QMenu* PatternCellMenu = nullptr;

  // The table row current before the last cell change (a second left click
  // on its "C" cell opens the pattern editor).
  int SelectedRow = 0;
  // The look of the layer whose "C" cell was right-clicked.
  int ClickedPattern = 0;
  int ClickedColor = 0;

  // A command of the window's menus or tool bar by its object name.
  QAction* Action(const QString& name) const;

  // Fills the table and the edits for one borehole.
  void ShowBorehole(int index);
  // The borehole may be edited: on the current line or on every line.
  bool Editable(int index) const;
  void AddBorehole();
  void RemoveBorehole();
  void AddLayer();
  void DeleteLayer();
  void LithologicalMode();
  // Logging data of a file for the current borehole (LAS through the column
  // picker); false when nothing was imported.
  bool ImportLoggingFile(const std::string& fileName);
  bool OpenFile(const std::string& fileName, std::string* error = nullptr);
  bool SaveFile(const std::string& fileName, std::string* error = nullptr);
  // A section file's picture, placed by its corners, as the background.
  // False, with nothing changed, when the file names no picture that can be
  // read or its second line is not the four corners.
  bool LoadBackground(const std::string& fileName, std::string* error = nullptr);
  // "Bitmaps array": each column's picture, as drawn now, as a ".bmp" in the
  // folder of fileName, named after the borehole's source file (else its
  // caption, else its number; clashing names numbered). The files go to written.
  bool SaveColumnPictures(const std::string& fileName, std::vector<std::string>* written = nullptr,
                          std::string* error = nullptr);
  // Redraws the boreholes; the depth range follows them.
  void Repaint();

  // The layer of the table's current row; -1 on the header row.
  int CurrentLayer() const;
  // A press on a palette cell (not for logging curves and value columns):
  // the left button gives the current layer the cell's look, any other takes
  // the current layer's look into the cell.
  void PaletteCellPressed(int cell, Qt::MouseButton button);
  // A press on the "C" cell of a table row: the left button on the row that
  // was already current opens the pattern editor for its layer, on another row
  // makes that row current; any other button notes the layer's look and pops
  // up the exchange menu at globalPos.
  void PatternCellPressed(int row, Qt::MouseButton button, QPoint globalPos);
  // The pattern editor opens on the noted look; its answer replaces that look
  // in every column (all of it, the pattern only, or the colour only).
  void ExchangeLooks(LookExchange kind);
  bool LoadPalette(const std::string& fileName, std::string* error = nullptr);
  // Written with the extension ".txt".
  bool SavePalette(const std::string& fileName, std::string* error = nullptr);
  // The chart's background (and the colour button's).
  void SetChartBackground(int color);
  // "Set percent": the input box, then every borehole's graph width.
  void SetPercent();
  // Ctrl+V in the "H" column: thicknesses from the current row down. Text that
  // is not a column of thicknesses is refused with a message, changing nothing.
  bool PasteThicknessText(const QString& text);
  // A press on the drawing: the column under it becomes current and the
  // layer under it the table's current row; the right button opens the
  // pattern editor for that layer.
  void ColumnPictureMouseDown(Qt::MouseButton button, int x, int y);

 private:
  void CellChanged(int row, int column);
  void DrawBoreholes(QPainter& p);
  void EditLayerLook(int layer);
  void PaletteCommand(bool save);
  // The pixel rectangle of a column's drawing (empty for curves and hidden ones).
  QRect ColumnRect(int index);
  // The layers of column i over its pixel rectangle (rows from the depth axis).
  void PaintColumnLayers(QPainter& p, int i, const QRect& column);
  // The depth of the top of a borehole at a position (from SurfaceLine).
  double SurfaceAt(double position) const;
  // The turn of a tilted column's drawing about the top of its axis.
  QTransform ColumnTransform(int index) const;
  bool eventFilter(QObject* watched, QEvent* event) override;
  bool filling_ = false;
};

// Tests stand in for the curve settings dialog (the borehole and the depth
// factor of a text file are theirs to change).
extern std::function<void(carotagedata&, double&)> CurveSettingsRun;
