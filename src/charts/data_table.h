#pragma once
// The model table: one row per layer of the current station, one column per
// active parameter kind, then thickness and top depth. Typed values are
// reported as layer edits (EditLayerValue); the cell colours show fixed,
// limited and free values; a right-click menu locks, frees and resets cells,
// rows and columns; letter keys run the model commands. The table reads and
// writes the stations of the one project state.

#include <QMenu>
#include <QTableWidget>
#include <QWidget>
#include <functional>

#include "charts/table_colors.h"
#include "core/project_state.h"

class TOKBottomDlg;

class TDataTable : public QTableWidget {
  Q_OBJECT

 public:
  TDataTable(po& project, QWidget* parent = nullptr);
  ~TDataTable() override;

  bool Ready = false;
  int LastCol = 0, LastRow = 0;
  int ClickedCol = 0, ClickedRow = 0;
  int PopupMode = -1;
  QMenu* Popup = nullptr;
  int ParamCount = 0;
  TChangeLayerParameterEvent OnChangeLayerParameter;
  bool KeyCommandDone = false;
  int Station = -1;
  bool ShowLimits = true;
  int Precision = 1;
  Ttablecolors Colors;

  void SetProfileData();
  void SelectStation(int N);
  void RebuildTableLayout();
  // Columns as wide as their widest value needs.
  void WidenColumnsToText();
  void ResizeGrid();
  void FillColumn(int Kind, bool Geometry);
  void RedrawEditedCells(int Field, int Kind, int Layer);

  // The cell text of a station value (relative depth for the depth column).
  QString CellText(int Col, int Row) const;
  bool CellSelectable(int Col, int Row) const;
  // The hint shown over a cell: row options over the layer numbers, column
  // options over the header row, cell options elsewhere.
  static QString HintAt(int Col, int Row);
  // Validation of a typed entry; returns false when it is refused.
  bool EditCell(int Col, int Row, const QString& Text);
  // Marks the model edited and hands the edit to the views (EditLayerValue),
  // after the OnChangeLayerParameter event when one is assigned.
  void ReportLayerEdit(int StationIndex, int Field, arofdoubleM& NewValues, int Layer, EditMode Mode);
  // The fixed flag (0 or 1) of a single value, thickness or depth cell of
  // the station; -1 for every other cell.
  int IsTableCellFixed(int StationIndex, int Col, int Row) const;
  // Command keys; true when the key was handled (swallowed).
  bool CommandKey(int Key);
  void DoubleClickCell(int Col, int Row);
  // Right press on a cell: fills the popup (false when none opens).
  bool PreparePopup(int Col, int Row);
  void PopupClick(int Item);
  // Popups open through this hook so that tests can run the items directly.
  std::function<void(QMenu*, QPoint)> PopupMenu;
  // The limits dialog runs through this hook when set (tests answer it);
  // otherwise it is shown modally.
  std::function<void(TOKBottomDlg&)> LimitsDialogHook;

  // Limits, value and fixed flag of a body cell (depths relative); false for
  // cells without a model value.
  bool CellState(int Col, int Row, double& Lower, double& Upper, double& Value, bool& Fixed) const;
  double ToRelativeDepth(double x) const;
  double ToAbsoluteDepth(double x) const;

 protected:
  void keyPressEvent(QKeyEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void contextMenuEvent(QContextMenuEvent* e) override;
  bool viewportEvent(QEvent* e) override;
  bool eventFilter(QObject* o, QEvent* e) override;

 private:
  // Items "User limits ...": asks for a range or a percentage and applies it
  // from FirstStation on; false when cancelled or refused.
  bool RunLimitsDialog(int FirstStation, bool AllFollowing);
  void FollowLayer(int Row);
  // The column whose right edge lies within a few pixels of the point in
  // the header row (-1 none): the header row is where columns are sized.
  int SizingColumnAt(const QPoint& p) const;
  int sizingColumn_ = -1;
  bool revertingCell_ = false;
  // The last right button press opened the table's menu.
  bool popupAtPress_ = false;
  void SetCell(int col, int row, const QString& text);
  StationData* Shown() const;
  po& project_;
};

class QDialog;
class QTabWidget;
class QToolButton;
class TLimitsPage;
class TCorrForm;
class TCorPlot;
class TEquivalenceForm;
class TRefocForm;

// The "Model table" window: the table on its first page, the per-layer
// limits of one parameter on the "Limits" page, and the window menu with the
// grid options, the analysis windows, the start model and the table files
// (model_table_window.cpp).
class TTableForm : public QWidget {
  Q_OBJECT

 public:
  TTableForm(po& project, QWidget* parent = nullptr);
  TDataTable* DataTable1 = nullptr;
  void SetCaption(const QString& text);

  QTabWidget* Pages = nullptr;
  TLimitsPage* Limits = nullptr;
  // The caption-bar buttons: the window menu, the next and previous station.
  QToolButton* MenuButton = nullptr;
  QToolButton* NextButton = nullptr;
  QToolButton* PrevButton = nullptr;
  QMenu* WindowMenu = nullptr;
  // Before the menu opens: the precision item shows the grid's precision.
  void PrepareWindowMenu();
  QAction* MenuItem(const QString& text) const;
  // "Significant digits": a number 0..5, rounded half to even; false when
  // the text changes nothing.
  bool SetPrecisionText(const QString& text);
  void ShowCorrelationMatrix();
  void ShowCorrelationPlot();
  void ShowEquivalencePlot();
  void ShowLayersSummarization();
  void RebuildStartModel();
  bool SaveTableTo(const QString& fileName);
  bool OpenTableFrom(const QString& fileName);
  TCorrForm* CorrForm = nullptr;
  TCorPlot* CorPlot = nullptr;
  TEquivalenceForm* EquivalenceForm = nullptr;
  TRefocForm* RefocForm = nullptr;
  // Modal windows and file dialogs run through these hooks when set (tests).
  std::function<void(QDialog&)> ModalHook;
  std::function<QString(bool save)> FileHook;

 private:
  void BuildWindow();
  void RunModal(QDialog& dialog);
  int ParamColumns() const;
  po& project_;
};
