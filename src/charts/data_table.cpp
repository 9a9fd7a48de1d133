/*
 * Shows one station's layered model as an editable grid and turns typing, keys and menu choices
 * into edits of the project. Row 0 holds the headings and column 0 the layer numbers; ParamCount
 * parameter columns, the thickness and the depth follow. The cells hold text only: values, limits
 * and locks are read through Shown, and edits go out through EditLayerValue or the Engine
 * commands. SelectStation has to come first, as it sets Ready, and RebuildTableLayout then writes
 * the text. TableDelegate paints from CellState and passes editor text to EditCell.
 */
#include "charts/data_table.h"

#include <QContextMenuEvent>
#include <QHeaderView>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QVBoxLayout>
#include <cmath>

#include "charts/limits_dialog.h"
#include "charts/model_chart.h"
#include "charts/view_refresh.h"
#include "charts/view_state.h"
#include "core/command_failure.h"
#include "core/globals.h"
#include "core/ini_file.h"
#include "core/missing_value.h"
#include "core/number_text.h"
#include "core/settings.h"
#include "inversion/layer_values.h"
#include "inversion/model_table_file.h"

namespace {

// Draws the body cells in the colours of their inversion state and hands
// typed text to the table's validation instead of storing it directly.
class TableDelegate : public QStyledItemDelegate {
 public:
  explicit TableDelegate(TDataTable* t) : QStyledItemDelegate(t), table_(t) {}

  void paint(QPainter* p, const QStyleOptionViewItem& opt, const QModelIndex& idx) const override;

  // The table sees the keys of a cell editor first, so that a command letter
  // runs its command instead of being typed into the cell.
  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& opt, const QModelIndex& idx) const override {
    QWidget* e = QStyledItemDelegate::createEditor(parent, opt, idx);
    if (e) e->installEventFilter(table_);
    return e;
  }

  // The item is not written here: EditCell rewrites it from the stored value after an accepted
  // edit, so refused text never reaches the cell.
  void setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex& idx) const override {
    auto* e = qobject_cast<QLineEdit*>(editor);
    if (e) table_->EditCell(idx.column(), idx.row(), e->text());
  }

 private:
  TDataTable* table_;
};

}  // namespace

TDataTable::TDataTable(po& project, QWidget* parent) : QTableWidget(parent), project_(project) {
  Precision = 1;
  Colors.SetDefaults();
  Colors.LoadSettings();
  ShowLimits = true;
  Popup = new QMenu(this);
  Popup->setToolTipsVisible(true);
  // The actions are made once and PreparePopup renames the first eleven for each click. The index
  // bound here is what PopupClick decodes: 0 to 4 act on one station, 6 to 10 on the following
  // ones too, 12 splits and 13 deletes, while 5 and 11 are separators.
  for (int i = 0; i < 14; ++i) {
    QAction* a = Popup->addAction(QString());
    connect(a, &QAction::triggered, this, [this, i] { PopupClick(i); });
  }
  Popup->actions()[11]->setSeparator(true);
  Popup->actions()[12]->setText("Split row");
  Popup->actions()[12]->setToolTip("Split layer in two (in mid point)");
  Popup->actions()[13]->setText("Delete row");
  Popup->actions()[13]->setToolTip("Remove clicked layer");
  for (int i = 11; i < 14; ++i) Popup->actions()[i]->setVisible(false);
  Ready = false;
  setItemDelegate(new TableDelegate(this));
  horizontalHeader()->setMinimumSectionSize(5);
  horizontalHeader()->setDefaultSectionSize(55);
  // Rows take the cell height of the colour set, however low it is set.
  verticalHeader()->setMinimumSectionSize(1);
  verticalHeader()->setVisible(false);
  horizontalHeader()->setVisible(false);
  setShowGrid(true);
  setColumnCount(3);
  setRowCount(1);
  setColumnWidth(0, 20);
  setMouseTracking(true);
  setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                  QAbstractItemView::AnyKeyPressed);
  if (!IgnoreStoredSettings) {
    IniFile ini(SettingsFile());
    if (ini.Load()) {
      // Widths can only be set on columns that exist, so the grid gets eight before a station is
      // known; ResizeGrid later fits the count to ParamCount + 3.
      setColumnCount(8);
      for (int c = 1; c <= 7; ++c)
        setColumnWidth(c, ini.ReadInteger("table", "Cwidth" + std::to_string(c), columnWidth(c)));
      Precision = ini.ReadInteger("table", "precis", Precision);
      Colors.FromText(ini.ReadString("table", "colors", Colors.ToText()));
    }
  }
  connect(this, &QTableWidget::currentCellChanged, this, [this](int row, int col, int prevRow, int prevCol) {
    // The setCurrentCell below raises this signal again; revertingCell_ keeps that inner call from
    // being taken for a move by the user. Before Ready there is no layer to follow.
    if (!Ready || revertingCell_) return;
    if (!CellSelectable(col, row)) {
      // Headers, layer numbers, the surface depth and the half-space's
      // thickness cannot be selected: the current cell stays where it was.
      if (CellSelectable(prevCol, prevRow)) {
        revertingCell_ = true;
        setCurrentCell(prevRow, prevCol);
        revertingCell_ = false;
      }
      return;
    }
    LastCol = col;
    LastRow = row;
    FollowLayer(row);
  });
}

TDataTable::~TDataTable() {
  // An exception that leaves a destructor ends the program, hence the wrapper around the file
  // access.
  WithoutThrowing("saving the data table's settings", [this] {
    Colors.SaveSettings();
    IniFile ini(SettingsFile());
    if (!ini.Load()) return;
    // Column 0 is left out because RebuildTableLayout sizes it to the layer numbers.
    for (int c = 1; c < columnCount(); ++c)
      ini.WriteInteger("table", "Cwidth" + std::to_string(c), columnWidth(c));
    ini.WriteInteger("table", "precis", Precision);
    ini.WriteString("table", "colors", Colors.ToText());
    ini.UpdateFile();
  });
}

// Points into the project's own station list, so the result must not be kept across a command that
// may change that list. Null means that no station is chosen or that the index lies past the end.
StationData* TDataTable::Shown() const {
  auto& st = project_.Profile.Stations;
  if (Station < 0 || Station >= static_cast<int>(st.size())) return nullptr;
  return &st[Station];
}

// Depths are stored absolute and shown from the surface, Depth[0]. With a surface at 120, a stored
// 135 reads 15. Zero stays zero instead of becoming -120, because a zero limit stands for "no
// limit" in CellState and paint.
double TDataTable::ToRelativeDepth(double x) const {
  const StationData* s = Shown();
  if (x == MissingValue) return MissingValue;
  if (x == 0.0 || !s || s->Depth.empty()) return x == 0.0 ? 0.0 : x;
  return x - s->Depth[0];
}

// Adds the surface depth back to a typed value: with a surface at 120, 15 becomes 135 and 0
// becomes 120. Unlike in ToRelativeDepth, zero gets no special treatment.
double TDataTable::ToAbsoluteDepth(double x) const {
  const StationData* s = Shown();
  if (x == MissingValue) return MissingValue;
  return s && !s->Depth.empty() ? x + s->Depth[0] : x;
}

void TDataTable::SetProfileData() {
  // The stations are read through the one project state (held by reference),
  // so there is nothing to copy here. Esc stops a run wherever the focus is
  // in the "Model table" window; the letter commands act only while the table
  // itself has the focus (keyPressEvent), so that text typed into another
  // field of the window never edits the model.
  QWidget* host = parentWidget();
  // Climbs to the enclosing TTableForm, so that Esc is also seen from its other fields; without
  // such a form the direct parent is watched.
  for (QWidget* w = parentWidget(); w; w = w->parentWidget())
    if (qobject_cast<TTableForm*>(w)) {
      host = w;
      break;
    }
  if (!host) return;
  host->installEventFilter(this);
  // The table's own children are left out, since a cell editor gets its filter in createEditor.
  // Calling this again does no harm: Qt keeps a filter object only once per watched object.
  for (QWidget* w : host->findChildren<QWidget*>())
    if (w != this && !isAncestorOf(w) && !qobject_cast<QMenu*>(w)) w->installEventFilter(this);
}

bool TDataTable::eventFilter(QObject* o, QEvent* e) {
  if (e->type() == QEvent::KeyPress && o != this && !qobject_cast<QMenu*>(o)) {
    auto* k = static_cast<QKeyEvent*>(e);
    // A cell editor is part of the table: its letters are the table's commands.
    auto* w = qobject_cast<QWidget*>(o);
    if (w && isAncestorOf(w)) {
      // Returning true swallows the key, so a letter that ran a command is not typed into the open
      // editor as well.
      if (CommandKey(k->key() == Qt::Key_Escape ? 27 : k->text().isEmpty() ? 0 : k->text()[0].unicode())) return true;
    } else if (k->key() == Qt::Key_Escape) {
      CommandKey(27);
    }
  }
  return QTableWidget::eventFilter(o, e);
}

// Switches the table to station N and refits the grid when the number of parameter columns
// changes. It writes no values; that is left to RebuildTableLayout. A negative N changes nothing.
void TDataTable::SelectStation(int N) {
  if (N < 0) return;
  Station = N;
  const StationData* s = Shown();
  if (!s) return;
  int n = 0;
  // Only the number of active kinds is kept. The columns then stand for kinds 0 to ParamCount - 1,
  // so the active kinds have to come first.
  for (bool a : s->ParamActive) n += a ? 1 : 0;
  if (n != ParamCount) {
    ParamCount = n;
    ResizeGrid();
  }
  Ready = true;
}

void TDataTable::ResizeGrid() {
  const StationData* s = Shown();
  if (!s) return;
  // The length of the first parameter's list serves as the layer count throughout the table; the
  // grid has one row more, for the headings.
  const int L = static_cast<int>(s->Params[0].size());
  if (columnCount() != ParamCount + 3) setColumnCount(ParamCount + 3);
  if (rowCount() != L + 1) {
    setRowCount(L + 1);
    // After layers were removed, the last row may still show the thickness it had as an ordinary
    // layer; the half-space has none.
    SetCell(ParamCount + 1, L, QString());
    // The selection stays on the layer the last command worked on (after a
    // split the split layer, after a delete the layer that took its place),
    // so that the next Merge or Delete does not hit the top layer.
    const int row = std::clamp(project_.CurrentLayer + 1, 1, L);
    const int col = std::clamp(currentColumn(), 1, std::max(1, ParamCount));
    setCurrentCell(row, col);
  }
}

void TDataTable::SetCell(int col, int row, const QString& text) {
  QTableWidgetItem* it = item(row, col);
  if (!it) {
    it = new QTableWidgetItem;
    setItem(row, col, it);
  }
  // The flags are set anew with each write because a cell can change its role: the last row's
  // thickness is not editable, but becomes so once a layer is added below it.
  Qt::ItemFlags f = Qt::ItemIsEnabled;
  if (CellSelectable(col, row)) f |= Qt::ItemIsSelectable | Qt::ItemIsEditable;
  it->setFlags(f);
  if (row == 0 || col == 0) it->setTextAlignment(Qt::AlignCenter);
  it->setToolTip(HintAt(col, row));
  it->setText(text);
}

QString TDataTable::HintAt(int Col, int Row) {
  if (Col == 0) return "Click right button to select row options";
  if (Row == 0) return "Click right button to select column options";
  return "Click right button to cell options";
}

QString TDataTable::CellText(int Col, int Row) const {
  const StationData* s = Shown();
  if (!s) return {};
  return QString::fromStdString(ModelTableCellText(*s, ParamCount, Precision, Col, Row));
}

// A cell is selectable when it maps to a model value. In the mapping, group 0 is a parameter of
// the given kind, 1 the thickness and 2 the depth; EditCell and IsTableCellFixed use the same
// mapping, so the three agree on what can be changed.
bool TDataTable::CellSelectable(int Col, int Row) const {
  const StationData* s = Shown();
  if (!s) return false;
  int kind, group, layer;
  return TableCellModelTarget(*s, Col, Row, kind, group, layer);
}

// With Geometry set, Kind is ignored and thickness and depth are written together, because a
// change of one shifts the other.
void TDataTable::FillColumn(int Kind, bool Geometry) {
  const StationData* s = Shown();
  if (!s) return;
  const int L = static_cast<int>(s->Params[0].size());
  if (!Geometry) {
    for (int r = 1; r <= L; ++r) SetCell(Kind + 1, r, CellText(Kind + 1, r));
  } else {
    for (int r = 1; r <= L; ++r) {
      SetCell(ParamCount + 1, r, CellText(ParamCount + 1, r));
      SetCell(ParamCount + 2, r, CellText(ParamCount + 2, r));
    }
  }
  WidenColumnsToText();
}

void TDataTable::RebuildTableLayout() {
  const StationData* s = Shown();
  if (!s) return;
  // The rows and columns must exist before SetCell puts items into them.
  ResizeGrid();
  verticalHeader()->setDefaultSectionSize(Colors.CellHeight);
  SetCell(0, 0, "N");
  for (int k = 0; k < ParamCount; ++k)
    SetCell(k + 1, 0, QString::fromStdString(SymbolFontText(ParamShortNames[k], ParamFonts[k])));
  SetCell(ParamCount + 1, 0, QString::fromUtf8(LayerGeometryShortNames[0]));
  SetCell(ParamCount + 2, 0, QString::fromUtf8(LayerGeometryShortNames[1]));
  const int L = static_cast<int>(s->Params[0].size());
  for (int r = 1; r <= L; ++r) SetCell(0, r, QString::number(r));
  // The layer numbers stay readable: from ten layers on they need more than
  // the narrow start width, and an elided "..." would hide which layer a row is.
  const int numberWidth = fontMetrics().horizontalAdvance(QString::number(L)) + 8;
  if (columnWidth(0) < numberWidth) setColumnWidth(0, numberWidth);
  for (int k = 0; k < ParamCount; ++k) FillColumn(k, false);
  FillColumn(0, true);
  viewport()->update();
}

// A column is widened to its widest value (100000 and more, long depths) in
// the cells' own font, with the margin of the limit texts; a width the user
// set wider stays.
void TDataTable::WidenColumnsToText() {
  const QFontMetrics fm(CellQFont(Colors.CellFont));
  for (int c = 1; c < columnCount(); ++c) {
    int need = 0;
    for (int r = 1; r < rowCount(); ++r)
      if (const QTableWidgetItem* it = item(r, c)) need = std::max(need, fm.horizontalAdvance(it->text()));
    // A text 62 pixels wide asks for 72: a column of 55 grows to that, one of 80 stays. Columns
    // are not narrowed here.
    if (need > 0 && columnWidth(c) < need + 10) setColumnWidth(c, need + 10);
  }
}

// Rewrites just the cells that depend on an edited value. Kind is the group of the edit (0
// parameter, 1 thickness, otherwise depth), while Field is the parameter kind and Layer counts
// from 0.
void TDataTable::RedrawEditedCells(int Field, int Kind, int Layer) {
  const StationData* s = Shown();
  if (!s) return;
  const int L = static_cast<int>(s->Params[0].size());
  const int row = Layer + 1;
  if (Kind == 0) {
    if (Field >= 0 && Field < ParamCount) SetCell(Field + 1, row, CellText(Field + 1, row));
  } else if (Kind == 1) {
    SetCell(ParamCount + 1, row, CellText(ParamCount + 1, row));
    // A thickness moves the layers below it. With five layers, an edit of layer 1 rewrites the
    // depths in rows 2 to 5; the surface depth in row 1 does not depend on a thickness.
    for (int r = std::max(row, 2); r <= L; ++r) SetCell(ParamCount + 2, r, CellText(ParamCount + 2, r));
  } else {
    // Moving a layer's top changes the thickness above and below it. With five layers, an edit of
    // layer 2 rewrites the depth in row 3 and the thicknesses in rows 2 and 3. The half-space has
    // no thickness, hence the last test.
    if (Layer > 0) SetCell(ParamCount + 2, row, CellText(ParamCount + 2, row));
    if (Layer > 0) SetCell(ParamCount + 1, row - 1, CellText(ParamCount + 1, row - 1));
    if (Layer < L - 1) SetCell(ParamCount + 1, row, CellText(ParamCount + 1, row));
  }
  WidenColumnsToText();
  viewport()->update();
}

void TDataTable::FollowLayer(int Row) {
  const StationData* s = Shown();
  if (!s || Row < 1 || Row > static_cast<int>(s->Params[0].size())) return;
  // Leaves the chart's cursor alone when the layer is already the current one.
  if (Row == project_.CurrentLayer + 1) return;
  project_.CurrentLayer = Row - 1;
  // An index below 0, meaning no active chart, falls back to the first of the three charts.
  const int a = std::clamp(project_.ActiveModelChart, 0, 2);
  if (project_.ModelCharts[a])
    project_.ModelCharts[a]->ShowLayerCursor(project_.TableRow, project_.CurrentLayer);
}

// Carries typed text into the model and returns true when the stored value could be shown
// afterwards. Text that is no number and cells without a model value are refused before the model
// is touched.
bool TDataTable::EditCell(int Col, int Row, const QString& Text) {
  if (!Ready) return false;
  LastCol = Col;
  LastRow = Row;
  FollowLayer(Row);
  const std::string text = Text.trimmed().toStdString();
  const double typed = StrToFloatOrMissing(text, false, 0, 0);
  if (typed == MissingValue) return false;
  if (!CellSelectable(Col, Row)) return false;
  // A letter command ran while the editor was open, so the row may now stand for another layer:
  // the editor's text is dropped and the station recalculated instead.
  if (KeyCommandDone) {
    KeyCommandDone = false;
    RecalcStation(project_, Station, true, true, true, true);
    return false;
  }
  StationData* s = Shown();
  int kind, group, layer;
  TableCellModelTarget(*s, Col, Row, kind, group, layer);
  // The edit is made on a copy of the column's whole list; the model itself changes only when
  // ReportLayerEdit passes the copy on.
  arofdoubleM copy = group == 0 ? s->Params[kind] : group == 1 ? s->Thickness : s->Depth;
  if (layer < static_cast<int>(copy.size())) {
    const double shownValue = group == 2 ? ToRelativeDepth(copy[layer]) : copy[layer];
    // Compared as displayed text, so that closing an editor unchanged does not round the model: a
    // stored 12.34 shown as 12.3 stays 12.34.
    if (text != FloatToStrFixed(shownValue, Precision, true))
      copy[layer] = group == 2 ? ToAbsoluteDepth(typed) : typed;
  }
  const EditMode mode = group == 0 ? WChangeParam : group == 1 ? WChangeThickness : WChangeDepth;
  // Reported even when the value did not change: the views then show the
  // stored value again.
  ReportLayerEdit(Station, group == 0 ? kind : 0, copy, layer, mode);
  // Looked up again, as the edit may have run code that replaced the station list.
  s = Shown();
  if (!s) return false;
  const arofdoubleM& stored = group == 0 ? s->Params[kind] : group == 1 ? s->Thickness : s->Depth;
  if (layer >= static_cast<int>(stored.size()) || stored[layer] == MissingValue) return false;
  SetCell(Col, Row, CellText(Col, Row));
  return true;
}

void TDataTable::ReportLayerEdit(int StationIndex, int Field, arofdoubleM& NewValues, int Layer,
                                 EditMode Mode) {
  ModelEdited = true;
  // The handler runs before the edit is applied, so at this point the project still holds the old
  // values. NewValues is the full list of layers, not just the changed one.
  if (OnChangeLayerParameter) OnChangeLayerParameter(StationIndex, Field, Mode, Layer, NewValues);
  EditLayerValue(project_, StationIndex, Field, Mode, Layer, NewValues);
}

// Returns 1 for a locked cell, 0 for a free one and -1 when the cell has no model value or the
// station does not exist. A lock list shorter than the layers counts as free.
int TDataTable::IsTableCellFixed(int StationIndex, int Col, int Row) const {
  const auto& st = project_.Profile.Stations;
  if (StationIndex < 0 || StationIndex >= static_cast<int>(st.size())) return -1;
  const StationData& s = st[StationIndex];
  int kind, group, layer;
  if (!TableCellModelTarget(s, Col, Row, kind, group, layer)) return -1;
  const arofboolM& f = group == 0 ? s.ParamFixed[kind] : group == 1 ? s.ThicknessFixed : s.DepthFixed;
  return layer < static_cast<int>(f.size()) && f[layer] ? 1 : 0;
}

// Runs the command of a character code and returns true when the caller should swallow the key.
// KeyCommandDone stays set until the next key, so that EditCell can tell that a command came
// before it.
bool TDataTable::CommandKey(int Key) {
  KeyCommandDone = false;
  // The commands work on the project's current layer, so the table's row is copied there first:
  // row 3 is layer 2.
  if (currentRow() >= 1) project_.CurrentLayer = currentRow() - 1;
  int command = -1;
  switch (Key) {
    case 27:
      // Only raises the stop flag; false lets Esc travel on, so that it can still close an open
      // editor.
      StopRequested = true;
      return false;
    case 'C':
    case 'c':
      command = 0;
      break;
    case 'P':
    case 'p':
      command = 1;
      break;
    case 'S':
    case 's':
      command = 2;
      break;
    case 'D':
    case 'd':
      command = 3;
      break;
    case 'M':
    case 'm':
      command = 4;
      break;
    default:
      return false;
  }
  Engine().ModelEditCommand(project_, command, false);
  // The table reads the stations of the project itself: nothing to refresh.
  KeyCommandDone = true;
  return true;
}

void TDataTable::keyPressEvent(QKeyEvent* e) {
  // Keys without a character, such as the arrows, give 0, match no command and go on to the base
  // class.
  const int key = e->key() == Qt::Key_Escape ? 27 : e->text().isEmpty() ? 0 : e->text()[0].unicode();
  if (CommandKey(key)) return;
  QTableWidget::keyPressEvent(e);
}

void TDataTable::DoubleClickCell(int Col, int Row) {
  const int fixed = IsTableCellFixed(project_.CurrentStation, Col, Row);
  if (fixed < 0) return;
  // Toggles the lock with the operation codes of PopupClick: 2 releases, 1 locks.
  Engine().ApplyTableEdit(project_, project_.CurrentStation, fixed ? 2 : 1, Col, Row, false, false, 0, 0);
  // No cell editor stays open after a lock or a release.
  if (state() == QAbstractItemView::EditingState) {
    if (QWidget* e = indexWidget(currentIndex())) {
      // Committed before closing, so that text already typed still goes through EditCell.
      commitData(e);
      closeEditor(e, QAbstractItemDelegate::NoHint);
    }
  }
  viewport()->update();
}

// The base class is not called, so a double click locks or releases the cell instead of opening an
// editor.
void TDataTable::mouseDoubleClickEvent(QMouseEvent* e) {
  const QModelIndex idx = indexAt(e->position().toPoint());
  if (idx.isValid()) {
    ClickedCol = idx.column();
    ClickedRow = idx.row();
    DoubleClickCell(ClickedCol, ClickedRow);
  }
}

bool TDataTable::PreparePopup(int Col, int Row) {
  PopupMode = -1;
  ClickedCol = Col;
  ClickedRow = Row;
  // There is no menu on the corner cell, on cells without text or on the surface depth.
  if ((Col == 0 && Row == 0) || !Shown()) return false;
  if (Col > 0 && Row > 0 && CellText(Col, Row).isEmpty()) return false;
  if (Col == ParamCount + 2 && Row == 1) return false;
  // Mode 0 is a single cell, 1 a layer's whole row and 2 a whole column.
  PopupMode = Col == 0 ? 1 : Row == 0 ? 2 : 0;
  static const char* cell[11] = {
      "Lock cell", "Free cell", "User limits cell", "Default limits cell", "Default values cell", "-",
      "Lock >>>",  "Free >>>",  "User limits >>>",  "Default limits >>>",  "Default values >>>"};
  static const char* row[11] = {"Lock row", "Free row", "", "Default limits row", "Default values row", "-",
                                "Lock >>>", "Free >>>", "", "Default limits >>>", "Default values >>>"};
  static const char* col[11] = {
      "Lock col", "Free col", "User limits col", "Default limits col", "Default values col", "-",
      "Lock >>>", "Free >>>", "User limits >>>", "Default limits >>>", "Default values >>>"};
  static const char* cellHints[5] = {
      "Lock clicked layer parameter", "Unlock clicked layer parameter",
      "Set user-defined limits for clicked layer parameter", "Set default limits for clicked layer parameter",
      "Set default values for clicked layer parameter"};
  static const char* rowHints[5] = {"Lock all parameters of clicked layer",
                                    "Unlock all parameters of clicked layer", "",
                                    "Set default limits(from table) for all parameters of clicked layer",
                                    "Set default values(from table) for all parameters of clicked layer"};
  static const char* colHints[5] = {"Lock all layers parameters of this type",
                                    "Unlock all layers parameters of this type",
                                    "Set user-defined limits for all layers parameters of this type",
                                    "Set default limits for all layers parameters of this type",
                                    "Set default values for all layers parameters of this type"};
  const char** names = PopupMode == 0 ? cell : PopupMode == 1 ? row : col;
  const char** hints = PopupMode == 0 ? cellHints : PopupMode == 1 ? rowHints : colHints;
  const auto acts = Popup->actions();
  for (int i = 0; i < 11; ++i) {
    // The "-" of the item lists is a separator line; a separator with a text
    // would show that text as a section heading.
    const bool separator = i == 5;
    acts[i]->setText(separator ? QString() : QString(names[i]));
    acts[i]->setSeparator(separator);
    // An empty name hides the item: a row mixes different quantities, so it offers no common user
    // limits.
    acts[i]->setVisible(names[i][0] != 0);
    if (i == 5) continue;
    // Items 6 to 10 reuse the hints of 0 to 4, for example 8 % 6 = 2, with the note on the
    // following stations added.
    const QString hint = hints[i % 6];
    acts[i]->setToolTip(i < 5 || hint.isEmpty() ? hint : hint + "(current station and all next)");
  }
  const bool depth = Col == ParamCount + 2;
  // The depth column offers fewer commands: a depth cell keeps lock, release and its own user
  // limits, while the column keeps lock, release and the default limits.
  if (depth && PopupMode == 0)
    for (int i : {3, 4, 8, 9, 10}) acts[i]->setVisible(false);
  if (depth && PopupMode == 2)
    for (int i : {2, 4, 8, 10}) acts[i]->setVisible(false);
  // Split and delete act on a whole layer, so they appear only on the layer-number column.
  for (int i = 11; i < 14; ++i) acts[i]->setVisible(PopupMode == 1);
  return true;
}

// Asks for limits of the clicked cell or column and applies them from FirstStation on. Returns
// false when the dialog is cancelled or a needed number is missing, and then nothing is changed.
bool TDataTable::RunLimitsDialog(int FirstStation, bool AllFollowing) {
  const StationData* s = Shown();
  if (!s) return false;
  double lower = 0.0, upper = 0.0;
  std::string name;
  GetTableCellLimits(*s, ClickedCol, ClickedRow, lower, upper, name, project_);
  TOKBottomDlg dlg(this);
  dlg.Minimum->setText(QString::fromStdString(FloatToStrFixed(lower, Precision, true)));
  dlg.Maximum->setText(QString::fromStdString(FloatToStrFixed(upper, Precision, true)));
  dlg.Title->setText("Set limites for " + QString::fromStdString(name));
  if (LimitsDialogHook)
    LimitsDialogHook(dlg);
  else
    dlg.exec();
  // This also holds for LimitsDialogHook: it has to accept the dialog, since a fresh dialog's
  // result counts as rejected.
  if (dlg.result() != QDialog::Accepted) return false;
  // A field that holds no number is refused rather than read as zero, which
  // would set a range the user never typed.
  const auto number = [](const QLineEdit* e) {
    return StrToFloatOrMissing(e->text().trimmed().toStdString(), false, 0, 0);
  };
  double hi = number(dlg.Maximum);
  if (dlg.PercentPage()) {
    const double percent = number(dlg.Percent);
    if (percent == MissingValue) return false;
    // With the percent flag set, the last argument carries the percentage in place of the lower
    // limit.
    Engine().ApplyTableEdit(project_, FirstStation, 0, ClickedCol, ClickedRow, AllFollowing, true, hi, percent);
    return true;
  }
  double lo = number(dlg.Minimum);
  if (lo == MissingValue || hi == MissingValue) return false;
  // Depth limits are typed from the surface but stored absolute: with a surface at 120, 10 and 20
  // go out as 130 and 140.
  if (ClickedCol == ParamCount + 2) {
    lo = ToAbsoluteDepth(lo);
    hi = ToAbsoluteDepth(hi);
  }
  Engine().ApplyTableEdit(project_, FirstStation, 0, ClickedCol, ClickedRow, AllFollowing, false, hi, lo);
  return true;
}

void TDataTable::PopupClick(int Item) {
  const int st = project_.CurrentStation;
  if (st < 0) return;
  // Operation of each menu item: 1 locks, 2 releases, 0 asks for user limits, 4 sets default
  // limits and 3 default values. The second half repeats the first for the following stations, so
  // item 9 is operation 4 with the all flag.
  static const int ops[11] = {1, 2, 0, 4, 3, -1, 1, 2, 0, 4, 3};
  if (Item >= 0 && Item < 11 && Item != 5) {
    const bool all = Item > 5;
    if (ops[Item] == 0) {
      if (!RunLimitsDialog(st, all)) return;
    } else {
      Engine().ApplyTableEdit(project_, st, ops[Item], ClickedCol, ClickedRow, all, false, 0, 0);
    }
    RebuildTableLayout();
  } else if (Item == 12 || Item == 13) {
    // The command works on the current layer, which need not be the clicked one, so it is set
    // first. Codes 2 and 3 are those of the S and D keys.
    project_.CurrentLayer = ClickedRow - 1;
    Engine().ModelEditCommand(project_, Item == 12 ? 2 : 3, false);
  }
}

// Finds the column whose right border lies within 3 pixels of p in the heading row, or -1. A
// border at x = 75 is caught from 72 to 78.
int TDataTable::SizingColumnAt(const QPoint& p) const {
  if (rowCount() < 1 || p.y() < rowViewportPosition(0) || p.y() >= rowViewportPosition(0) + rowHeight(0))
    return -1;
  for (int c = 0; c < columnCount(); ++c) {
    const int right = columnViewportPosition(c) + columnWidth(c);
    if (std::abs(p.x() - right) <= 3) return c;
  }
  return -1;
}

void TDataTable::mouseMoveEvent(QMouseEvent* e) {
  const QPoint p = e->position().toPoint();
  if (sizingColumn_ >= 0) {
    // The width runs from the column's left edge to the pointer: at x = 100 with the edge at 20 it
    // is 80, and never below 5.
    setColumnWidth(sizingColumn_, std::max(5, p.x() - columnViewportPosition(sizingColumn_)));
    return;
  }
  // This also runs with no button held, because the constructor turned mouse tracking on.
  if (SizingColumnAt(p) >= 0)
    viewport()->setCursor(Qt::SplitHCursor);
  else
    viewport()->unsetCursor();
  QTableWidget::mouseMoveEvent(e);
}

void TDataTable::mouseReleaseEvent(QMouseEvent* e) {
  if (sizingColumn_ >= 0) {
    sizingColumn_ = -1;
    // The press that began the sizing was kept from the base class, so its release is kept back
    // too.
    return;
  }
  QTableWidget::mouseReleaseEvent(e);
}

void TDataTable::contextMenuEvent(QContextMenuEvent* e) {
  // The right button press over a cell has opened the table's own menu: the
  // context-menu event that the same click raises must not reach the window,
  // which would open its menu over the first one.
  if (popupAtPress_) {
    popupAtPress_ = false;
    e->accept();
    return;
  }
  // Without a menu from the press, the event is passed on to the parent widget.
  e->ignore();
}

bool TDataTable::viewportEvent(QEvent* e) {
  // The row height follows the colour set whenever the table is drawn, so a
  // height chosen in the "Table colors" dialog shows at the next repaint.
  if (e->type() == QEvent::Paint && Ready && verticalHeader()->defaultSectionSize() != Colors.CellHeight &&
      Colors.CellHeight > 0)
    verticalHeader()->setDefaultSectionSize(Colors.CellHeight);
  return QTableWidget::viewportEvent(e);
}

void TDataTable::mousePressEvent(QMouseEvent* e) {
  const QModelIndex idx = indexAt(e->position().toPoint());
  PopupMode = -1;
  popupAtPress_ = false;
  if (idx.isValid()) {
    ClickedCol = idx.column();
    ClickedRow = idx.row();
  }
  if (e->button() == Qt::LeftButton) {
    sizingColumn_ = SizingColumnAt(e->position().toPoint());
    // Returning before the base class keeps a sizing press from moving the current cell.
    if (sizingColumn_ >= 0) return;  // the header row sizes the columns
  }
  if ((e->button() == Qt::RightButton || e->button() == Qt::MiddleButton) && idx.isValid()) {
    if (PreparePopup(idx.column(), idx.row())) {
      // Only the right button raises a context-menu event; after a middle click the flag would
      // stay set with nothing to consume it.
      popupAtPress_ = e->button() == Qt::RightButton;
      const QPoint g = viewport()->mapToGlobal(e->position().toPoint());
      if (PopupMenu)
        PopupMenu(Popup, g);
      else
        Popup->popup(g);
    }
    // The base class does not see these buttons, so opening the menu leaves the current cell where
    // it was.
    return;
  }
  QTableWidget::mousePressEvent(e);
}

// Paints in stages: headings in the standard style, cells without a model value as plain text, and
// model values on a background for free, locked or limited, with the limits in small type at the
// right.
void TableDelegate::paint(QPainter* p, const QStyleOptionViewItem& opt, const QModelIndex& idx) const {
  TDataTable* t = table_;
  const int col = idx.column(), row = idx.row();
  const QString text = idx.data().toString();
  if (!t->Ready || col == 0 || row == 0) {
    QStyleOptionViewItem o(opt);
    o.displayAlignment = Qt::AlignCenter;
    o.font.setBold(row == 0);
    QStyledItemDelegate::paint(p, o, idx);
    return;
  }
  const Ttablecolors& c = t->Colors;
  const QFont font = CellQFont(c.CellFont);
  const QColor fontColor = FontTextColor(c.CellFont);
  p->save();
  p->fillRect(opt.rect, BgrColor(c.FreeColor));
  if (text.isEmpty()) {
    p->restore();
    return;
  }
  double lower = 0, upper = 0, value = 0;
  bool fixed = false;
  if (!t->CellState(col, row, lower, upper, value, fixed)) {
    p->setFont(font);
    p->setPen(fontColor);
    p->drawText(opt.rect, Qt::AlignCenter, text);
    p->restore();
    return;
  }
  // Two zero limits mean that none are set. A lock takes precedence over limits in the choice of
  // the background.
  const bool free = lower == 0 && upper == 0 && !fixed;
  const int back = free ? c.FreeColor : fixed ? c.LockColor : c.RangeColor;
  p->fillRect(opt.rect, BgrColor(back));
  // The grid's current cell is outlined in the active colour, whether or not
  // the table has the focus.
  p->setPen(idx == t->currentIndex() ? BgrColor(c.ActiveColor) : QColor(Qt::black));
  // Drawn one pixel smaller because drawRect places its right and bottom lines just outside the
  // given rectangle.
  p->drawRect(opt.rect.adjusted(0, 0, -1, -1));
  if (!free && !fixed && t->ShowLimits) {
    FontRecord smaller = c.CellFont;
    smaller.Size = std::max(1, smaller.Size - 2);
    const QFont small = CellQFont(smaller);
    p->setFont(small);
    const int digits = std::max(1, t->Precision + 1);
    const QRect r = opt.rect.adjusted(0, 0, -3, 0);
    p->setPen(BgrColor(c.MaxColor));
    p->drawText(r, Qt::AlignRight | Qt::AlignTop, QString::fromStdString(FloatToStrGeneral(upper, digits)));
    p->setPen(BgrColor(c.MinColor));
    p->drawText(r, Qt::AlignRight | Qt::AlignBottom,
                QString::fromStdString(FloatToStrGeneral(lower, digits)));
    p->setFont(font);
    QColor textColor = fontColor;
    // The value takes a limit's colour when it lies within 0.1 percent of it: 10.005 against a
    // lower limit of 10 is about 0.05 percent and counts, 10.02 is about 0.2 and does not. The
    // tiny addend prevents a division by zero; the lower limit is tested first.
    if (std::fabs(value - lower) / (std::max(value, lower) + 1e-30) * 100 < 0.1)
      textColor = BgrColor(c.MinColor);
    else if (std::fabs(value - upper) / (std::max(value, upper) + 1e-30) * 100 < 0.1)
      textColor = BgrColor(c.MaxColor);
    p->setPen(textColor);
    p->drawText(opt.rect.adjusted(1, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, text);
  } else {
    p->setFont(font);
    p->setPen(fontColor);
    p->drawText(opt.rect, Qt::AlignCenter, text);
  }
  p->restore();
}

// Collects what paint needs to know of one cell. Depths and their limits come back relative to the
// surface, as the table shows them. False means that there is no model value to colour.
bool TDataTable::CellState(int Col, int Row, double& Lower, double& Upper, double& Value, bool& Fixed) const {
  const StationData* s = Shown();
  int kind, group, layer;
  if (!s || Row < 1 || Col < 1) return false;
  if (!TableCellModelTarget(*s, Col, Row, kind, group, layer)) {
    // The surface depth and the half-space thickness are no model values.
    if (!(Col == ParamCount + 2 && Row == 1)) return false;
    // The surface depth cannot be selected, yet it is reported as the first depth, so that it is
    // painted with its lock and limits.
    kind = 0, group = 2, layer = 0;
  }
  const arofdoubleM& v = group == 0 ? s->Params[kind] : group == 1 ? s->Thickness : s->Depth;
  const arofcomplexM& l = group == 0   ? s->ParamLimits[kind]
                          : group == 1 ? s->ThicknessLimits
                                       : s->DepthLimits;
  const arofboolM& f = group == 0 ? s->ParamFixed[kind] : group == 1 ? s->ThicknessFixed : s->DepthFixed;
  if (layer >= static_cast<int>(v.size())) return false;
  Value = v[layer];
  // A limit pair is kept as a complex number, the lower end in Re and the upper in Im. A missing
  // entry reads as 0 and 0, which paint takes for "no limits".
  Lower = layer < static_cast<int>(l.size()) ? l[layer].Re : 0.0;
  Upper = layer < static_cast<int>(l.size()) ? l[layer].Im : 0.0;
  Fixed = layer < static_cast<int>(f.size()) && f[layer];
  if (group == 2) {
    Value = ToRelativeDepth(Value);
    // A zero limit passes through unchanged, so an unlimited depth still reads as free.
    Lower = ToRelativeDepth(Lower);
    Upper = ToRelativeDepth(Upper);
  }
  return true;
}

TTableForm::TTableForm(po& project, QWidget* parent) : QWidget(parent), project_(project) {
  setWindowTitle("Model table");
  // The form is the table's Qt parent and deletes it, at which point the table saves its settings.
  DataTable1 = new TDataTable(project, this);
  BuildWindow();
}

void TTableForm::SetCaption(const QString& text) {
  setWindowTitle(text);
  // When the form sits inside another window, that window gets the same title.
  if (parentWidget()) parentWidget()->setWindowTitle(text);
}

