#pragma once
// "Edit data": one observed curve of the current station (one data kind of
// one receiver over its channels) in a chart beside a table. Points are
// masked (removed from the data), dragged alone or with their whole sweep,
// typed or pasted, smoothed or denoised, anchored for the denoising; the
// edits go back into the station on "refresh" or on "Goto interpretation
// mode", never otherwise.

#include <QDialog>
#include <functional>

#include "chartkit/chart.h"
#include "core/project_state.h"

class QAction;
class QMenu;
class QTableWidget;
class QToolBar;
class TMultiCurvePlot;

class Tedidfrm : public QDialog {
  Q_OBJECT
 public:
  explicit Tedidfrm(po& project, QWidget* parent = nullptr);

  Chart* Chart1;
  ChartSeries* Series1 = nullptr;  // the curve as loaded (reference)
  ChartSeries* Series2 = nullptr;  // the edited curve
  QTableWidget* StringGrid1;
  QToolBar* ToolBar1;
  QAction* UndoButton;
  QAction* ShiftButton;  // checkable
  QAction* SmoothButton;
  QAction* RefreshButton;
  QAction* GotoButton;
  QAction* PreviousButton;
  QAction* NextButton;
  QMenu* SmoothMenu;
  QAction* Denoising1;
  QAction* Standardsmoothing1;

  TMultiCurvePlot* Opener = nullptr;
  bool TableEditable = false;
  bool DragActive = false;
  int DragIndex = -1;
  double DragValue = 0.0;
  bool ShiftDrag = false;  // the drag moves the dragged point's sweep with it
  int BrushRadius = 10;
  int Kind = 1;  // data kind of the edited curve

  // Per-point lists of Series2 (by index): "ind1" kind, "ind2" receiver,
  // "ind3" channel, removal and anchor flags.
  int Kind0(int i) const;
  int ReceiverOf(int i) const;
  int ChannelOf(int i) const;
  bool Removed(int i) const;
  bool Anchored(int i) const;
  void SetRemoved(int i, bool on);
  void SetAnchored(int i, bool on);

  // Copies a curve of the plot into the editor (the plot's CopyCurveToEditor).
  void LoadCurve(TMultiCurvePlot& Plot, ChartSeries& Series);
  void DrawdataTotable();
  // Table editing: a typed value (false when refused), a pasted column.
  bool SetValueText(int Row, const QString& Text);
  void PasteColumn(const QString& Text);
  void ToggleRemovalRow(int Row);
  // Toolbar.
  void UndoClick();
  // Runs the checked method; false when a segment was too short for denoising.
  bool SmoothClick();
  bool Denoise();
  void StandardSmoothing();
  // Writes the curve into the current station and refreshes every view.
  void RefreshClick();
  void WriteBack(int PickedKind);
  // Steps to the neighbouring station and loads its curve of the same place.
  void StepStation(int Delta);
  // Mouse edits at a pixel of the chart.
  void BrushEdit(QPoint At, Qt::MouseButton Button);
  void PointClick(int Index, Qt::MouseButton Button, Qt::KeyboardModifiers Mods);
  // Moves point Index to Value (with its sweep when Shift is on or Ctrl held).
  void DragPoint(int Index, double Value, bool WithSweep);

 private:
  void BuildUi();
  po& project_;
  bool filling_ = false;
  bool brushShown_ = false;
  QPoint brushAt_;
  int pickedAxis_ = -1, pickedPosition_ = -1;
};

// The "Edit data" item of a curves plot's point menu: opens the dialog on the
// picked curve and writes it back when it closes with "Goto interpretation
// mode". Exec shows it (tests script it); by default the dialog runs modally.
void EditPlotCurve(TMultiCurvePlot& Plot, const std::function<int(Tedidfrm&)>& Exec = nullptr);
