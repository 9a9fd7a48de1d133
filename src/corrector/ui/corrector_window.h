#pragma once

#include <QDialog>
#include <QImage>
#include <QPoint>
#include <QStringList>
#include <functional>

#include "corrector/corrector_data.h"

class Chart;
class ChartSeries;
class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QSlider;
class QSpinBox;
class QSplitter;
class QTabWidget;
class QToolButton;
class Tfrmimptem;

// "TDEM-Corrector": the pre-processing window of raw decays. It opens raw
// files or a work file, shows the current station's decays as signal and as
// apparent resistivity with the fitted curves of the station and its
// neighbours, lets the user exclude points and stacks, flip signs, shift the
// resistivity, run the processing, keep two result buffers, shows the
// stations on a map and saves the work file or the field-data export.
class Tfrmcor : public QDialog {
  Q_OBJECT
 public:
  explicit Tfrmcor(QWidget* parent = nullptr);

  corrector::CorrectorState State;
  Tfrmimptem* Import = nullptr;

  // Open and save without the file dialogs: open filter 1..3 raw (gx7, bem,
  // usf), 4 work file; save filter 1 field data, 2 work file. False (message
  // shown) on failure.
  bool OpenFiles(const QStringList& files, int filterIndex);
  bool SaveFile(const QString& path, int filterIndex);

  void ShowStation();
  void DrawStationMap();
  void UpdateCaptions();
  void ProcessCurrent();
  void ProcessAll();
  void SetComponent(int c);
  void ChooseBuffer(int buffer);
  // The buffer question: true stores, false restores; tests replace it.
  static std::function<bool()> AskToBuffer;
  // The modal loop of ShowCorrectorWindow; tests replace it.
  static std::function<void(Tfrmcor&)> ModalRun;
  // Marks the measured points within the cursor radius of a pixel on a chart.
  void MarkAt(int chart, QPoint pixel, bool on);
  int CursorRadius[2] = {20, 20};

  QTabWidget* PageControl1 = nullptr;
  QToolButton *SpeedButton1 = nullptr, *SpeedButton2 = nullptr, *SpeedButton14 = nullptr, *SpeedButton4 = nullptr;
  QLineEdit *Edit3 = nullptr, *Edit4 = nullptr;
  QSpinBox* SpinEdit1 = nullptr;
  QCheckBox* CheckBox3 = nullptr;
  QToolButton *SpeedButton6 = nullptr, *SpeedButton8 = nullptr, *abcToolbarButton2 = nullptr, *SpeedButton7 = nullptr,
              *abcToolbarButton4 = nullptr, *SpeedButton3 = nullptr;
  QSlider* TrackBar1 = nullptr;
  QComboBox* ComboBox2 = nullptr;
  QSplitter* Splitter = nullptr;
  Chart *Chart1 = nullptr, *Chart2 = nullptr, *Chart3 = nullptr;
  QLabel* StatusPanels[3] = {};
  QMenu *ComponentMenu = nullptr, *ProcessingMenu = nullptr, *EditMenu = nullptr, *StackMenu = nullptr,
        *BufferMenu = nullptr;
  QAction *ComponentItem = nullptr, *ItemX = nullptr, *ItemY = nullptr, *ItemZ = nullptr, *DisplayErrorBars = nullptr;
  QAction *SmoothErrorGates = nullptr, *UseReferenceSpline = nullptr, *SignalRho = nullptr, *ProcessAllItem = nullptr;
  QAction *BufferItem1 = nullptr, *BufferItem2 = nullptr, *CurrentStationItem = nullptr, *CurrentComponentItem = nullptr;
  QList<QAction*> StackItems;  // Select stack .. Remove spline
  int MenuEntry = -1, MenuChart = 0;

 protected:
  void keyPressEvent(QKeyEvent* e) override;
  void keyReleaseEvent(QKeyEvent* e) override;

 private:
  void BuildForm();
  void ShowPage(int page);
  void ApplyStateToControls();
  void ReadControlsIntoState();
  void OpenCommand();
  void SaveCommand();
  void MapPicture(Qt::MouseButton button);
  void ProcessingStatisticCommand();
  void StackCommand(int item);
  void ChartPress(int chart, Qt::MouseButton b, Qt::KeyboardModifiers m, int x, int y);
  void ChartMove(int chart, Qt::KeyboardModifiers m, int x, int y);
  void ChartRelease(int chart, Qt::MouseButton b, int x, int y);
  void SetStatus(int panel, const QString& text);
  Chart* NewDecayChart(const QString& title);
  ChartSeries* Meas(Chart* c) const;
  // Gate entry of the measured point under a pixel, -1 none.
  int MeasuredAt(Chart* c, QPoint p) const;
  int marking_[2] = {0, 0};  // 0 none, 1 marking, 2 unmarking
  int dragKey_ = 0;          // 'A' or 'S' held on the resistivity chart
  int grabbedEntry_ = -1;
  bool grabbedFitted_ = false;
  QImage mapImage_;             // aerial picture behind the station map
  double mapExtent_[4] = {};     // its left, top, right, bottom in axis values
  bool mapImageActive_ = false;
};

// Opens the corrector (created once per parent and kept).
void ShowCorrectorWindow(QWidget* parent);
