#pragma once
// The model analysis windows of the model table: the correlation matrix of
// the current station's free parameters, the misfit map of a pair of them,
// the equivalence models of one parameter kind and the layers
// summarization. Each draws what the analyses of the inversion library
// return; none keeps a copy of the project beyond its working record.

#include <QDialog>
#include <vector>

#include "core/project_state.h"
#include "inversion/correlation_analysis.h"
#include "inversion/equivalence_models.h"
#include "inversion/layer_summary.h"

class Chart;
class ChartSeries;
class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTableWidget;
class QToolButton;
class TPseudoSection;

// Index into the 251 colours of the matrix (blue -1, white 0, red +1).
int CorrelationColorIndex(double x);
// The header of free parameter j: the kind's symbol and the 1-based layer.
std::string CorrelationHeader(const CorrelationFlags& Flags, int j);

class TCorPlot;

// "Correlation matrix".
class TCorrForm : public QDialog {
  Q_OBJECT
 public:
  TCorrForm(po& project, QWidget* parent = nullptr);
  // Unresolved marks the parameters the data do not see: their cells read
  // "unresolved" on the diagonal and stay empty and grey elsewhere.
  // Appraisal, when given, marks the poorly resolved parameters (their
  // headers and value cells amber) and gives the error level the note
  // under the grid names.
  void ShowMatrix(const ararofdoubleM& Result, const CorrelationFlags& Flags, const arofboolM& Unresolved = {},
                  const LinearisedAppraisal* Appraisal = nullptr);
  // The text under the grid: what the figures are.
  QLabel* Note = nullptr;
  // The cell's pair opens the contour plot (false when the cell is no pair).
  bool OpenPairPlot(int Col, int Row);
  QTableWidget* StringGrid1 = nullptr;
  TCorPlot* Plot() const { return plot_; }
  // The plot runs through this hook when set (tests), else modally.
  std::function<void(TCorPlot&)> PlotHook;

 private:
  po& project_;
  ararofdoubleM result_;
  CorrelationFlags flags_;
  arofintM colors_;
  TCorPlot* plot_ = nullptr;
};

// "Correlation contour plot".
class TCorPlot : public QDialog {
  Q_OBJECT
 public:
  TCorPlot(po& project, QWidget* parent = nullptr);
  // kinds 0..4 or 5 (thickness), layers 0-based.
  void SetPair(int Kind1, int Layer1, int Kind2, int Layer2);
  void SpeedButton1Click();
  void ClearMap();
  QComboBox* ComboBox1 = nullptr;
  QComboBox* ComboBox2 = nullptr;
  QSpinBox* SpinEdit1 = nullptr;
  QSpinBox* SpinEdit2 = nullptr;
  QToolButton* SpeedButton1 = nullptr;
  TPseudoSection* CPseudoSection = nullptr;
  // The current model's place on the map.
  ChartSeries* CurrentMark = nullptr;
  bool HasMap() const { return hasMap_; }
  const CorrelationMap& Map() const { return map_; }

 private:
  void KindChanged(int which);
  po& project_;
  int kind_[2] = {0, 0}, layer_[2] = {0, 1};
  bool busy_ = false, hasMap_ = false;
  CorrelationMap map_;
};

// "Model equivalence plot".
class TEquivalenceForm : public QDialog {
  Q_OBJECT
 public:
  TEquivalenceForm(po& project, QWidget* parent = nullptr);
  // The error field shows the station's misfit.
  void Prepare();
  void Calculate();
  void DrawEquivalentModels();
  void CheckBoxClick();
  // Wheel over the legend: shifts the block of shown models by one.
  bool ShiftShownModels(int Direction);
  QLineEdit* Edit1 = nullptr;
  QCheckBox* CheckBox1 = nullptr;
  QToolButton* SpeedButton1 = nullptr;
  QComboBox* ComboBox1 = nullptr;
  Chart* Chart1 = nullptr;
  // The text under the chart: how many models, at which error.
  QLabel* Note = nullptr;
  std::vector<EquivalentModel> Models;
  arofdoubleM Misfits;
  bool Busy() const { return busy_; }

 public slots:
  void reject() override;

 private:
  po& project_;
  bool busy_ = false;
};

// "Layers summarization".
class TRefocForm : public QDialog {
  Q_OBJECT
 public:
  TRefocForm(po& project, QWidget* parent = nullptr);
  // Takes the working copy of the current station and recomputes.
  void Prepare();
  void Compute();
  void Apply();
  void StepStation(int Delta);
  void DrawLayerSummary();
  void RemoveOverlay();
  QComboBox* ComboBox1 = nullptr;
  QDoubleSpinBox* Threshold = nullptr;
  QPushButton* ApplyButton = nullptr;
  QPushButton* CloseButton = nullptr;
  QPushButton* PrevButton = nullptr;
  QPushButton* NextButton = nullptr;
  Chart* Chart1 = nullptr;
  StationData Working;
  LayerSummary Result;

 protected:
  void keyPressEvent(QKeyEvent* e) override;
  void done(int r) override;

 private:
  po& project_;
  std::vector<ChartSeries*> overlay_;
};
