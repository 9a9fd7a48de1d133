#pragma once

#include <QDialog>
#include <string>
#include <vector>

#include "exchange/tem_notepad.h"

class Chart;
class ChartSeries;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QSpinBox;
class QSplitter;
class QTableWidget;
class QTabWidget;
class QToolButton;

// "TEM notepad": soundings typed in by hand. The window shows one point of
// its list at a time (coordinates and caption, the table of time, sweep and
// value with its chart, the transmitter, the receiver and the waveform of
// each sweep); the window's content is the working copy of the current
// point and is stored into the list before moving, adding, saving and
// handing over. "Goto interpretation mode" writes the hand-over file and
// closes the window with OK; the main window then imports that file.
class Tfrmeditor : public QDialog {
  Q_OBJECT
 public:
  explicit Tfrmeditor(QWidget* parent = nullptr);

  datasheets Points;
  int CurrentPoint = 0;
  datasheet Clipboard;
  bool ClipboardFilled = false;
  // Where "Goto interpretation mode" writes the soundings.
  std::string HandOverFile;

  // Empties every data cell of the table and redraws the chart.
  void ClearDataTable();
  // Empties the list, so that the next showing starts a new notepad.
  void Reset();
  void InitNotepad();
  void FormToRecord(datasheet& Record);
  void RecordToForm(const datasheet& Record);
  void FormToSweep(datasheet& Record, int Sweep);
  void SweepToForm(const multireceiver& Setup, int Sweep);
  void AddPoint();
  void DeletePoint();
  void PrevPoint();
  void NextPoint();
  void CopyWorksheet();
  void PasteWorksheet();
  void AddSweep();
  void DeleteSweep();
  void RedrawChart();
  // The node tables' loop builders with the side or radius answered.
  void CreateSquareLoop(bool Transmitter, const std::string& Answer);
  void CreateCircleLoop(const std::string& Answer);
  // A typed table entry (row 0-based, column 1..3), validated as the table
  // does; false when refused.
  bool EnterCell(int Row, int Column, const QString& Text);
  // Drag fill of the sweep column: the text of the cell where the drag
  // started goes into every row between it and the row under the mouse.
  void DragFill(int StartRow, int Column, int MouseRow);
  void DeleteTableRow(int Row);
  void InsertTableRow(int Row);
  // The toolbar's file commands after their dialogs.
  bool SaveDatabase(const QString& FileName);
  bool LoadDatabase(const QString& FileName);
  // "Goto interpretation mode": writes HandOverFile and closes with OK.
  bool GotoInterpretation();
  // Whether the notepad holds readings that were typed (or changed) since
  // the notepad was started, loaded, saved or handed over.
  bool HasUnsavedReadings();
  // Esc and the window's close: readings not saved are discarded only when
  // the user agrees.
  void reject() override;

  QLabel* Label2 = nullptr;
  QLineEdit* Edit1 = nullptr;  // X
  QLineEdit* Edit2 = nullptr;  // Y
  QLineEdit* Edit3 = nullptr;  // Z
  QLineEdit* Edit4 = nullptr;  // caption
  QTabWidget* PageControl = nullptr;
  QSplitter* Splitter = nullptr;
  QTableWidget* AdvStringGrid1 = nullptr;  // data table
  Chart* Chart1 = nullptr;
  ChartSeries* Series1 = nullptr;
  QComboBox* ComboBox2 = nullptr;          // transmitter type
  QTableWidget* AdvStringGrid3 = nullptr;  // transmitter nodes
  QLineEdit* Edit6 = nullptr;              // transmitter elevation
  QLineEdit* Edit5 = nullptr;              // current
  QLineEdit* Edit7 = nullptr;              // transmitter area
  QComboBox* ComboBox3 = nullptr;          // receiver type
  QTableWidget* AdvStringGrid2 = nullptr;  // receiver nodes
  QLineEdit* Edit11 = nullptr;             // receiver elevation
  QLineEdit* Edit8 = nullptr;              // receiver area
  QComboBox* ComboBox1 = nullptr;          // data units
  QSpinBox* SpinEdit1 = nullptr;           // "N Pulses"
  QCheckBox* CheckBox1 = nullptr;          // "Unipolar"
  QLineEdit* Edit13 = nullptr;             // pulse
  QLineEdit* Edit14 = nullptr;             // pause
  QLineEdit* Edit15 = nullptr;             // front ramp
  QLineEdit* Edit16 = nullptr;             // back ramp
  QComboBox* ComboBox5 = nullptr;          // sweep
  QComboBox* ComboBox6 = nullptr;          // pulse type
  QComboBox* ComboBox4 = nullptr;          // time units
  QToolButton* SpeedButton[10] = {};       // 1..9 as in the toolbar

 protected:
  void showEvent(QShowEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  void BuildWindow();
  void ComboBox2Change();
  void ComboBox3Change();
  void ComboBox1Change();
  void ComboBox4Change();
  void ComboBox6Change();
  void NodesToTable(QTableWidget* table, const arofcomplexM& nodes);
  arofcomplexM TableToNodes(QTableWidget* table) const;
  void SetRowLabels(QTableWidget* table, const std::vector<const char*>& labels);
  void RefreshCounter();
  void CopyCells();
  void PasteCells();
  int ShownSweeps() const;
  std::string Cell(int Row, int Column) const;
  void SetCell(int Row, int Column, const std::string& Text);
  // The database text of the points as last started, loaded, saved or
  // handed over: what the notepad may close without asking.
  void MarkReadingsKept();
  std::string keptText_;
  bool filling_ = false;
  int shownSweep_ = 0;
  int dragColumn_ = -1, dragRow_ = -1;  // where a drag in the table started
  std::vector<QLabel*> unitLabels_;
  std::vector<QWidget*> waveformBoxes_;
};
