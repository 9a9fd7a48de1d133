#pragma once
// The "Limits" page of the model table window: the per-layer limits of one
// parameter kind (or of the thickness) of the current station, edited in a
// small grid (min, max, lock) and by dragging the minimum and maximum lines
// of a chart, and set for every layer at once by a percentage ("Auto").

#include <QWidget>

#include "core/project_state.h"

class Chart;
class QComboBox;
class QLineEdit;
class QPushButton;
class QTableWidget;

class TLimitsPage : public QWidget {
  Q_OBJECT
 public:
  TLimitsPage(po& project, QWidget* parent = nullptr);
  // Keeps the chart's series styles in the settings file.
  ~TLimitsPage() override;
  // 0..4 a parameter kind, 5 the thickness.
  int Param() const;
  void SetParam(int P);
  // Takes the working copy of the current station and refills grid and chart.
  void Prepare();
  void FillLimitsGrid();
  void DrawLimitsChart();
  // Grid edits: a "Min" or "Max" cell (col 2 or 3), the lock box (col 4).
  bool EditLimitCell(int Row, int Col, const QString& Text);
  bool SetLock(int Row, bool Locked);
  // "Auto" with the percentage field; false when it is no number in 1..2000.
  bool AutoLimits();
  // A dragged line: Line 0 the minimum, 1 the maximum, of Layer, to Value.
  bool DragLimit(int Layer, int Line, double Value);
  // The layer whose depth span holds Depth (below the station top); -1 none.
  int LayerAtDepth(double Depth) const;

  QComboBox* ComboBox1 = nullptr;
  QTableWidget* Grid = nullptr;
  Chart* LimitsChart = nullptr;
  QLineEdit* PercentEdit = nullptr;
  QPushButton* AutoButton = nullptr;

 private:
  StationData* Station() const;
  // The (value, remembered range) of a layer of the chosen parameter.
  bool LayerState(int Layer, double& Value, double& Min, double& Max, bool& Fixed) const;
  bool SetLimits(int Layer, double Min, double Max);
  void Changed();
  po& project_;
  int dragLayer_ = -1, dragLine_ = 0;
  double dragValue_ = 0;
  bool filling_ = false;
};
