#pragma once

#include <QDialog>
#include <QStringList>
#include <functional>

#include "corrector/raw_import.h"

class Chart;
class ChartSeries;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QMenu;
class QTabWidget;
class QTableWidget;
class QToolButton;

// "Importing of TDEM data": between the raw readers and the corrector. It
// reads the chosen files, numbers the stations and lets the user check and
// repair the records (coordinates, loop, receiver offset, grouping, order,
// array and measurement type, sign flips, deactivated decays).
class Tfrmimptem : public QDialog {
  Q_OBJECT
 public:
  explicit Tfrmimptem(QWidget* parent = nullptr);

  // Reads the files (code 3 USF, 1 GX7, 2 BEM) and shows them; false with a
  // message shown when a file is refused (the previous records stay).
  bool ImportRawFiles(const QStringList& files, int formatCode);
  // Shown modally; tests replace the modal loop.
  void ShowModal();
  static std::function<void(Tfrmimptem&)> ModalRun;

  corrector::RawImportState State;
  int ArrayTypeIndex() const;
  int MeasurementTypeIndex() const;

  // Grid and record handling, callable from tests.
  void FillGrid();
  void ShowRecord(int record);
  void ClickRow(int row, Qt::KeyboardModifiers mods);
  void RenumberFromSelection();
  void SortRecords();
  void SetSortMode(int mode);
  void DrawLayout();
  void DrawDecays();
  int CurrentRecord() const;
  // Moves the pattern of shown decays by step places along the legend.
  void ShiftShownDecays(int step);

  QTableWidget* AdvStringGrid1 = nullptr;
  QTabWidget* PageControl1 = nullptr;
  QLineEdit *Edit1 = nullptr, *Edit2 = nullptr, *Edit9 = nullptr, *Edit3 = nullptr, *Edit4 = nullptr,
            *Edit5 = nullptr, *Edit6 = nullptr, *Edit7 = nullptr, *Edit8 = nullptr;
  QCheckBox* CheckBox1 = nullptr;
  QComboBox* ComboBox1 = nullptr;
  QComboBox* ComboBox2 = nullptr;
  Chart* Chart1 = nullptr;
  Chart* Chart2 = nullptr;
  QToolButton* abcToolbarButton1 = nullptr;
  QMenu* SortMenu = nullptr;
  QMenu* DecayMenu = nullptr;
  QList<QAction*> SortItems;  // X, Y, ind, rec
  arofintM SelectedRows;
  int ClickedRecord = -1;
  int ShownStation = -1, ShownComponent = -1;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void EditChanged(QLineEdit* edit, int field);
  void DecayClicked(ChartSeries& series, Qt::MouseButton button, Qt::KeyboardModifiers mods);
  void PasteCoordinates();
  int sortMode_ = corrector::SortByX;
  bool filling_ = false;
  std::vector<int> seriesRecord_;  // record of each decay series
};
