#pragma once
// "Set start model": the resistivity models of the stations of the line in
// grey, their average on the start-model layer grid in black. The user drags
// the average's layers sideways; "Copy average model to current" closes the
// window with the OK result, and the caller applies GridValues.

#include <QDialog>
#include <vector>

#include "chartkit/curve_set.h"
#include "core/arrays.h"

class Chart;
class ChartSeries;
class QToolBar;
class QToolButton;

class Tapri : public QDialog {
  Q_OBJECT

 public:
  explicit Tapri(QWidget* parent = nullptr);

  // Inputs, filled by the caller: per station its resistivities and depths,
  // and the top depths of the grid (from 0).
  ararofdoubleM StationRho;
  ararofdoubleM StationDepths;
  arofdoubleM GridDepths;
  // The result: one resistivity per grid layer.
  arofdoubleM GridValues;
  // Average in logarithms and show the value axis logarithmic.
  bool AverageInLog = true;

  // Computes GridValues; false when no station has a model.
  bool AverageModels();
  // Draws the station models and the average.
  void DrawModels();

  QToolBar* ToolBar1;
  QToolButton* SpeedButton4;       // "Models and average": curves shown while not flat
  QToolButton* abcToolbarButton1;  // "Copy average model to current"
  Chart* Chart1;
  // The station curves: a curve set in four groups of grey, drawn without
  // point marks; the settings gesture on a curve opens its "Graphics setup".
  multigraph Curves;
  // The average curve (drawn last, on top).
  ChartSeries* Series1() const { return series1_; }
  const arseries& StationSeries() const { return Curves.Series; }

  // Dragging of the average's layers (pixels of the chart's last layout).
  // The pair of points (i, i+1) of a layer's vertical segment under the
  // mouse, -1 when none.
  int HitTest(int X, int Y);
  void Chart1MouseDown(int X, int Y);
  void Chart1MouseMove(int X, int Y);
  void Chart1MouseUp();
  int DraggedPair() const { return dragged_; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void SpeedButton4Click();
  void SetupSeries1();

  void ShowStationCurves(bool shown);

  ChartSeries* series1_ = nullptr;
  bool curvesShown_ = true;  // SpeedButton4 not flat
  int dragged_ = -1;
  int hit_ = -1;
};
