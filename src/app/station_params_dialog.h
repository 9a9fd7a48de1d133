#pragma once

#include <QDialog>

#include "core/project_state.h"

class Chart;
class ChartSeries;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QMenu;
class QPushButton;
class QSpinBox;
class QTabWidget;
class QTableWidget;
class QToolButton;
class Tpulseform;

// "Station parameters": the acquisition set-up of the current station on
// four pages ("Survey", "Transmitter", "Receiver", "Time mode"), edited on a
// working copy. "Apply" gives the copy to the current station, "Apply to
// all" spreads the visible page to every station set up like it, "Close"
// ends the dialog (the main window then rebuilds the line's elevations).
// The rules live in forward/station_setup.h; this class moves texts.
class Tlpfrm : public QDialog {
  Q_OBJECT
 public:
  explicit Tlpfrm(QWidget* parent);

  StationData WorkStation;
  StationData LoadedStation;
  int PlanIndex = -1;

  // Loads the current station of P; false (nothing shown) without stations.
  bool LoadFromProject(po& P);

  void ShowStationSetup();
  void ShowTransmitter();
  void ShowReceiver();
  void ShowTimeMode();
  bool StoreTransmitter();
  bool StoreReceiver();
  void StoreTimeMode();
  void StoreSurvey();
  void DrawGeometry();
  void DrawWaveform();
  void RebuildPlan();

  void Button1Click();  // "Apply"
  void Button2Click();  // "Apply to all"
  void Button3Click();  // "Close"

  // The popup tools of a point table (transmitter: AdvStringGrid3, receiver: AdvStringGrid1).
  void SquareLoopTool(QTableWidget* table);
  void TurnOverTool(QTableWidget* table);
  void GetSizeTool(QTableWidget* table);
  QMenu* PointToolsMenu(QTableWidget* table);
  // A click on station point Index of the plan.
  void PlanClick(int Index);
  // The shape dialog for the selected sweep.
  void EditPulseShape();

  int SelectedReceiver() const { return receiver_; }
  int SelectedSweep() const { return sweep_; }

  QTabWidget* Pages;
  QPushButton* Button1;
  QPushButton* Button2;
  QPushButton* Button3;
  // Survey
  QLineEdit *Edit7, *Edit8, *Edit9, *Edit10;
  QCheckBox* CheckBox4;
  Chart* Chart1;
  Chart* Chart2;
  // Transmitter
  QComboBox* ComboBox1;
  QTableWidget* AdvStringGrid3;
  QLineEdit* Edit4;
  // Receiver
  QComboBox* ComboBox3;
  QComboBox* ComboBox2;
  QTableWidget* AdvStringGrid1;
  QLineEdit *Edit5, *Edit11;
  QCheckBox* CheckBox3;
  QCheckBox* CheckBox2;
  // Time mode
  QComboBox* ComboBox4;
  QComboBox* ComboBox5;
  QLineEdit *Edit1, *Edit2, *Edit3, *Edit6;
  QSpinBox* SpinEdit1;
  QCheckBox* CheckBox1;
  QToolButton* SpeedButton1;
  QTableWidget* AdvStringGrid2;
  Chart* Chart3;
  Tpulseform* PulseForm;

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  void BuildSurveyPage();
  void BuildTransmitterPage();
  void BuildReceiverPage();
  void BuildTimePage();
  void PageChanged(int index);
  void ReceiverChosen(int index);
  void SweepChosen(int index);
  void SetTransmitterRows(int type);
  void SetReceiverRows(int type);
  void EnableTimeFields(int type);
  void FillSweepList();
  // The current station of the project and its set-up loaded again.
  void LoadCurrentStation();
  // The current station's response for its new set-up, then one refresh.
  void RecomputeCurrent();
  bool IsTimeDomainPage() const;

  po* project_ = nullptr;
  int page_ = 0;
  int receiver_ = 0;
  int sweep_ = 0;
  bool filling_ = false;
  ChartSeries* txSeries_ = nullptr;
  ChartSeries* rxSeries_ = nullptr;
  ChartSeries* planStations_ = nullptr;
  ChartSeries* planTx_ = nullptr;
  ChartSeries* planRx_ = nullptr;
  ChartSeries* waveSeries_ = nullptr;
  ChartSeries* gateSeries_ = nullptr;
};
