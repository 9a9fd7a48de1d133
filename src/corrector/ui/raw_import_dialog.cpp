#include "corrector/ui/raw_import_dialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QSplitter>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "chartkit/chart.h"
#include "core/number_text.h"
#include "core/prompt.h"
#include "uikit/widget_text.h"

using namespace corrector;

std::function<void(Tfrmimptem&)> Tfrmimptem::ModalRun;

namespace {

enum Column { ColN, ColStation, ColRec, ColComment, ColCmp, ColX, ColY, ColArea, ColRx, ColUsed, ColDecay };


// The "decay" column: the record's decay as a black log-log polyline.
class DecayDelegate : public QStyledItemDelegate {
 public:
  explicit DecayDelegate(Tfrmimptem* owner) : QStyledItemDelegate(owner), owner_(owner) {}
  void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QStyledItemDelegate::paint(p, option, index);
    const RawImportState& s = owner_->State;
    const int record = index.row();
    if (record < 0 || record >= static_cast<int>(s.alre.size())) return;
    const QRect r = option.rect;
    const double lt = std::log(s.DecayTimeMin), ht = std::log(s.DecayTimeMax);
    const double lv = std::log(s.DecayValueLow), hv = std::log(s.DecayValueHigh);
    if (!(ht > lt) || !(hv > lv)) return;
    QPolygonF line;
    for (const Complex& q : s.alre[record].Samples) {
      if (q.Re <= 0 || q.Im == 0 || q.Im == MissingValue) continue;
      line << QPointF(r.left() + r.width() * (std::log(q.Re) - lt) / (ht - lt),
                      r.bottom() - r.height() * (std::log(std::fabs(q.Im)) - lv) / (hv - lv));
    }
    p->save();
    p->setClipRect(r);
    p->setPen(Qt::black);
    p->drawPolyline(line);
    p->restore();
  }

 private:
  Tfrmimptem* owner_;
};

}  // namespace

Tfrmimptem::Tfrmimptem(QWidget* parent) : QDialog(parent) {
  setWindowTitle("Importing of TDEM data");
  resize(1100, 650);
  auto* top = new QVBoxLayout(this);
  auto* tools = new QHBoxLayout;
  abcToolbarButton1 = new QToolButton(this);
  abcToolbarButton1->setText("Sort");
  SortMenu = new QMenu(this);
  for (const char* caption : {"Sort by X", "Sort by Y", "Sort by ind", "Sort by rec"}) {
    QAction* a = SortMenu->addAction(caption);
    a->setCheckable(true);
    SortItems << a;
  }
  SortItems[0]->setChecked(true);
  for (int i = 0; i < SortItems.size(); ++i) connect(SortItems[i], &QAction::triggered, this, [this, i] { SetSortMode(i); });
  SortMenu->addSeparator();
  connect(SortMenu->addAction("Merge by XY"), &QAction::triggered, this, [this] {
    GroupByPosition(State.alre);
    FillGrid();
    ShownStation = -1;
    DrawDecays();
  });
  connect(SortMenu->addAction("Merge by names"), &QAction::triggered, this, [this] {
    GroupByName(State.alre);
    FillGrid();
    ShownStation = -1;
    DrawDecays();
  });
  abcToolbarButton1->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(abcToolbarButton1, &QToolButton::clicked, this, [this] { SortRecords(); });
  connect(abcToolbarButton1, &QToolButton::customContextMenuRequested, this,
          [this](const QPoint& p) { SortMenu->exec(abcToolbarButton1->mapToGlobal(p)); });
  tools->addWidget(abcToolbarButton1);
  tools->addStretch();
  auto* ok = new QToolButton(this);
  ok->setText("OK");
  connect(ok, &QToolButton::clicked, this, &QDialog::accept);
  tools->addWidget(ok);
  top->addLayout(tools);

  auto* split = new QSplitter(Qt::Horizontal, this);
  top->addWidget(split, 1);
  AdvStringGrid1 = new QTableWidget(0, 11, split);
  AdvStringGrid1->setHorizontalHeaderLabels(
      {"N", "st_ind", "rec", "comment", "cmp", "X", "Y", "txa|rxa", "rx_pos", "used", "decay"});
  AdvStringGrid1->setItemDelegateForColumn(ColDecay, new DecayDelegate(this));
  AdvStringGrid1->setSelectionMode(QAbstractItemView::NoSelection);
  AdvStringGrid1->verticalHeader()->setDefaultSectionSize(22);
  AdvStringGrid1->horizontalHeader()->setDefaultSectionSize(64);
  AdvStringGrid1->setColumnWidth(ColDecay, 90);
  AdvStringGrid1->installEventFilter(this);
  connect(AdvStringGrid1, &QTableWidget::currentCellChanged, this, [this](int row, int, int, int) {
    if (!filling_) ShowRecord(row);
  });
  connect(AdvStringGrid1, &QTableWidget::cellClicked, this,
          [this](int row, int) { ClickRow(row, QApplication::keyboardModifiers()); });
  connect(AdvStringGrid1, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
    if (filling_ || item->column() != ColUsed) return;
    const int r = item->row();
    if (r >= 0 && r < static_cast<int>(State.alre.size())) {
      State.alre[r].Active = item->checkState() == Qt::Checked;
      ShownStation = -1;
      DrawDecays();
    }
  });

  PageControl1 = new QTabWidget(split);
  auto* config = new QWidget;
  auto* form = new QFormLayout(config);
  auto edit = [&](QLineEdit*& e, const char* label, bool readOnly = false) {
    e = new QLineEdit(config);
    e->setReadOnly(readOnly);
    form->addRow(label, e);
  };
  edit(Edit1, "stationX");
  edit(Edit2, "stationY");
  edit(Edit9, "stationZ");
  edit(Edit3, "TXsideX");
  edit(Edit4, "TXsideY");
  edit(Edit5, "RXcoordX");
  edit(Edit6, "RXcoordY");
  edit(Edit7, "Pulse,us", true);
  edit(Edit8, "Current,A", true);
  CheckBox1 = new QCheckBox("Applt to all records", config);
  form->addRow(CheckBox1);
  auto* general = new QGroupBox("General settings", config);
  auto* gl = new QFormLayout(general);
  ComboBox1 = new QComboBox(general);
  ComboBox1->addItems({"Coincident loops", "Central loop", "Fixed loop"});
  ComboBox2 = new QComboBox(general);
  ComboBox2->addItems({"dB(t)/dt", "B(t)"});
  gl->addRow("Array type", ComboBox1);
  gl->addRow("Measurements type ", ComboBox2);
  form->addRow(general);
  connect(ComboBox1, &QComboBox::currentIndexChanged, this, [this](int i) {
    State.ImportArrayType = i;
    DrawLayout();
  });
  const std::pair<QLineEdit*, int> edits[] = {{Edit1, SetupX},     {Edit2, SetupY},     {Edit9, SetupZ}, {Edit3, SetupSideX},
                                              {Edit4, SetupSideY}, {Edit5, SetupRxX}, {Edit6, SetupRxY}};
  for (const auto& [e, field] : edits) {
    QLineEdit* target = e;
    const int f = field;
    // Only what the user types applies: textEdited is not sent for set-ups shown.
    connect(e, &QLineEdit::textEdited, this, [this, target, f] { EditChanged(target, f); });
  }
  for (QLineEdit* e : {Edit5, Edit6}) {
    e->setContextMenuPolicy(Qt::CustomContextMenu);
    const bool x = e == Edit5;
    connect(e, &QLineEdit::customContextMenuRequested, this, [this, e, x](const QPoint& p) {
      if (State.alre.empty()) return;
      QMenu menu;
      QAction* copy = menu.addAction(x ? "Copy from X" : "Copy from Y");
      if (menu.exec(e->mapToGlobal(p)) == copy) {
        CopyReceiverOffsetFromStation(State.alre, x);
        FillGrid();
        ShowRecord(CurrentRecord());
      }
    });
  }
  PageControl1->addTab(config, "Config");
  Chart1 = new Chart;
  Chart1->Legend.Visible = false;
  Chart1->TopAxis().Visible = Chart1->RightAxis().Visible = false;
  Chart1->LeftAxis().EqualScale = Chart1->BottomAxis().EqualScale = true;
  for (int i = 0; i < 3; ++i) Chart1->AddSeries(i == 0 ? SeriesKind::Point : SeriesKind::Line);
  Chart1->Series(0)->ColorEachPoint = true;
  Chart1->Series(1)->SeriesColor = ChartRgb(0, 0, 255);
  Chart1->Series(2)->SeriesColor = ChartRgb(0, 160, 0);
  PageControl1->addTab(Chart1, "Layout");
  Chart2 = new Chart;
  Chart2->LeftAxis().SetLogarithmic(true);
  Chart2->BottomAxis().SetLogarithmic(true);
  Chart2->Legend.CheckBoxes = true;
  Chart2->TopAxis().Visible = Chart2->RightAxis().Visible = false;
  Chart2->OnClickSeries = [this](ChartSeries& s, int, Qt::MouseButton b) {
    DecayClicked(s, b, QApplication::keyboardModifiers());
  };
  Chart2->OnMouseUp = [this](Qt::MouseButton b, Qt::KeyboardModifiers, int, int) {
    if (b != Qt::LeftButton) return;
    for (int i = 0; i < Chart2->SeriesCount(); ++i) {
      ChartSeries* s = Chart2->Series(i);
      const int r = i < static_cast<int>(seriesRecord_.size()) ? seriesRecord_[i] : -1;
      s->SetActive(r >= 0 && r < static_cast<int>(State.alre.size()) && State.alre[r].Active);
    }
    Chart2->LeftAxis().RangeFrozen = Chart2->BottomAxis().RangeFrozen = false;
    Chart2->Repaint();
  };
  // The wheel over the legend moves the pattern of shown decays one place
  // along the legend and scrolls it by a line; elsewhere it does nothing.
  Chart2->OnWheel = [this](int delta, Qt::KeyboardModifiers, int x, int y) {
    if (!Chart2->LegendRect().contains(x, y)) return true;
    ShiftShownDecays(delta < 0 ? 1 : -1);
    return true;
  };
  PageControl1->addTab(Chart2, "Decays");
  DecayMenu = new QMenu(this);
  connect(DecayMenu->addAction("Deactivate decay"), &QAction::triggered, this, [this] {
    if (ClickedRecord < 0 || ClickedRecord >= static_cast<int>(State.alre.size())) return;
    State.alre[ClickedRecord].Active = false;
    FillGrid();
    ShownStation = -1;
    DrawDecays();
  });
  connect(DecayMenu->addAction("Change sign"), &QAction::triggered, this, [this] {
    if (ClickedRecord < 0 || ClickedRecord >= static_cast<int>(State.alre.size())) return;
    ChangeRecordSign(State.alre[ClickedRecord]);
    ShownStation = -1;
    DrawDecays();
  });
  connect(DecayMenu->addAction("Change sign all"), &QAction::triggered, this, [this] {
    for (size_t i = 0; i < seriesRecord_.size(); ++i)
      if (seriesRecord_[i] >= 0 && Chart2->Series(static_cast<int>(i))->Count() > 0)
        ChangeRecordSign(State.alre[seriesRecord_[i]]);
    ShownStation = -1;
    DrawDecays();
  });
  connect(PageControl1, &QTabWidget::currentChanged, this, [this](int page) {
    if (page == 1) DrawLayout();
    if (page == 2) {
      ShownStation = -1;
      DrawDecays();
    }
  });
  split->setStretchFactor(0, 3);
  split->setStretchFactor(1, 2);
}

int Tfrmimptem::ArrayTypeIndex() const { return ComboBox1->currentIndex(); }
int Tfrmimptem::MeasurementTypeIndex() const { return ComboBox2->currentIndex(); }

int Tfrmimptem::CurrentRecord() const {
  const int r = AdvStringGrid1->currentRow();
  return r >= 0 && r < static_cast<int>(State.alre.size()) ? r : (State.alre.empty() ? -1 : 0);
}

bool Tfrmimptem::ImportRawFiles(const QStringList& files, int formatCode) {
  arofstrM paths;
  for (const QString& f : files) paths.push_back(f.toStdString());
  ShownStation = -1;
  std::string message;
  if (!corrector::ImportRawFiles(State, paths, formatCode, &message)) {
    CurrentPrompt().ShowMessage(message);
    return false;
  }
  ComboBox1->setCurrentIndex(State.ImportArrayType);
  SelectedRows.clear();
  FillGrid();
  AdvStringGrid1->setCurrentCell(State.alre.empty() ? -1 : 0, 0);
  ShowRecord(CurrentRecord());
  return true;
}

void Tfrmimptem::ShowModal() {
  if (ModalRun)
    ModalRun(*this);
  else
    exec();
}

void Tfrmimptem::FillGrid() {
  filling_ = true;
  const int current = AdvStringGrid1->currentRow();
  AdvStringGrid1->setRowCount(static_cast<int>(State.alre.size()));
  for (int r = 0; r < static_cast<int>(State.alre.size()); ++r) {
    const datarec& d = State.alre[r];
    const QString cells[] = {QString::number(r),
                             QString::number(d.Station + 1),
                             QString::fromStdString(d.Name),
                             QString::fromStdString(d.Comment),
                             d.Component == 0 ? "x" : d.Component == 1 ? "y" : "z",
                             FixedText(d.X, 0),
                             FixedText(d.Y, 0),
                             FixedText(GridLoopArea(d), 0) + "|" + FixedText(d.RxArea, 0),
                             FixedText(d.Geometry.size() > 10 ? d.Geometry[10].Re : 0, 0) + "|" +
                                 FixedText(d.Geometry.size() > 10 ? d.Geometry[10].Im : 0, 0),
                             QString(),
                             QString()};
    const bool selected = std::find(SelectedRows.begin(), SelectedRows.end(), r) != SelectedRows.end();
    const QColor shade = selected ? QColor(Qt::yellow) : d.Station % 2 ? QColor(230, 230, 230) : QColor(Qt::white);
    for (int c = 0; c < 11; ++c) {
      auto* item = new QTableWidgetItem(cells[c]);
      item->setTextAlignment(Qt::AlignCenter);
      item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
      if (c == ColUsed) {
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(d.Active ? Qt::Checked : Qt::Unchecked);
      } else if (c != ColDecay) {
        item->setBackground(shade);
      }
      AdvStringGrid1->setItem(r, c, item);
    }
  }
  if (current >= 0 && current < AdvStringGrid1->rowCount()) AdvStringGrid1->setCurrentCell(current, 0);
  filling_ = false;
}

void Tfrmimptem::ShowRecord(int record) {
  if (record < 0 || record >= static_cast<int>(State.alre.size())) return;
  const datarec& d = State.alre[record];
  auto set = [](QLineEdit* e, double v) { e->setText(FixedText(v, 0)); };
  set(Edit1, d.X);
  set(Edit2, d.Y);
  set(Edit9, d.Z);
  set(Edit3, LoopSideX(d.Geometry));
  set(Edit4, LoopSideY(d.Geometry));
  set(Edit5, d.Geometry.size() > 10 ? d.Geometry[10].Re : 0);
  set(Edit6, d.Geometry.size() > 10 ? d.Geometry[10].Im : 0);
  set(Edit7, d.Pulse * 1e6);
  set(Edit8, d.Current);
  DrawLayout();
  DrawDecays();
}

void Tfrmimptem::EditChanged(QLineEdit* edit, int field) {
  const int record = CurrentRecord();
  if (record < 0) return;
  ApplySetupEdit(State.alre, record, CheckBox1->isChecked(), field,
                 StrToFloatOrMissing(edit->text().toStdString(), false, 0, 0));
  FillGrid();
  DrawLayout();
}

void Tfrmimptem::ClickRow(int row, Qt::KeyboardModifiers mods) {
  if (row < 0 || row >= static_cast<int>(State.alre.size())) return;
  if (mods & Qt::ControlModifier) {
    auto it = std::find(SelectedRows.begin(), SelectedRows.end(), row);
    if (it == SelectedRows.end())
      SelectedRows.push_back(row);
    else
      SelectedRows.erase(it);
  } else if (mods & Qt::ShiftModifier) {
    if (SelectedRows.empty()) {
      SelectedRows.push_back(row);
    } else {
      const int first = SelectedRows.front();
      SelectedRows = {first};
      for (int r = std::min(first, row); r <= std::max(first, row); ++r)
        if (r != first) SelectedRows.push_back(r);
    }
  } else {
    return;
  }
  FillGrid();
}

void Tfrmimptem::RenumberFromSelection() {
  if (SelectedRows.empty()) return;
  RenumberSelected(State.alre, SelectedRows);
  SelectedRows.clear();
  FillGrid();
  ShownStation = -1;
  DrawDecays();
}

void Tfrmimptem::SetSortMode(int mode) {
  sortMode_ = mode;
  for (int i = 0; i < SortItems.size(); ++i) SortItems[i]->setChecked(i == mode);
}

void Tfrmimptem::SortRecords() {
  ShownStation = -1;
  SortRawRecords(State.alre, sortMode_);
  FillGrid();
  ShowRecord(CurrentRecord());
}

void Tfrmimptem::DrawLayout() {
  const int record = CurrentRecord();
  for (int i = 0; i < 3; ++i) Chart1->Series(i)->Clear();
  if (record < 0) return;
  for (int r = 0; r < static_cast<int>(State.alre.size()); ++r)
    Chart1->Series(0)->AddXY(State.alre[r].X, State.alre[r].Y, QString(),
                             r == record ? ChartRgb(255, 0, 0) : kColorBlack);
  const datarec& d = State.alre[record];
  if (d.Geometry.size() >= 20) {
    for (int k : {1, 2, 3, 4, 1}) Chart1->Series(1)->AddXY(d.X + d.Geometry[k].Re, d.Y + d.Geometry[k].Im);
    if (State.ImportArrayType != 0) Chart1->Series(2)->AddXY(d.X + d.Geometry[10].Re, d.Y + d.Geometry[10].Im);
  }
  Chart1->Repaint();
}

void Tfrmimptem::DrawDecays() {
  const int record = CurrentRecord();
  if (record < 0) {
    for (int i = 0; i < Chart2->SeriesCount(); ++i) Chart2->Series(i)->Clear();
    return;
  }
  const datarec& cur = State.alre[record];
  Chart2->LeftAxis().DecadeShift = State.DecayDecades;
  if (cur.Station == ShownStation && cur.Component == ShownComponent) {
    for (int i = 0; i < Chart2->SeriesCount(); ++i) {
      const int r = i < static_cast<int>(seriesRecord_.size()) ? seriesRecord_[i] : -1;
      Chart2->Series(i)->Pointer.HorizSize = Chart2->Series(i)->Pointer.VertSize = r == record ? 3 : 2;
    }
    Chart2->Repaint();
    return;
  }
  ShownStation = cur.Station;
  ShownComponent = cur.Component;
  std::vector<int> records;
  for (int r = 0; r < static_cast<int>(State.alre.size()); ++r)
    if (State.alre[r].Station == cur.Station && State.alre[r].Component == cur.Component) records.push_back(r);
  seriesRecord_.assign(std::max<size_t>(records.size(), Chart2->SeriesCount()), -1);
  const int n = static_cast<int>(records.size());
  for (int i = 0; i < n; ++i) {
    ChartSeries* s = i < Chart2->SeriesCount() ? Chart2->Series(i) : Chart2->AddSeries(SeriesKind::Point);
    const datarec& d = State.alre[records[i]];
    s->Clear();
    s->Pointer.Style = psCircle;
    s->Pointer.HorizSize = s->Pointer.VertSize = records[i] == record ? 3 : 2;
    s->SetActive(d.Active);
    s->ShowInLegend = true;
    s->Title = QString::fromStdString(d.Name);
    s->SeriesColor = ChartRgb(static_cast<int>(std::nearbyint(255 - i * 154.0 / (n + 1))), 0, 0);
    for (const Complex& p : d.Samples) s->AddXY(p.Re, p.Im);
    seriesRecord_[i] = records[i];
  }
  for (int i = n; i < Chart2->SeriesCount(); ++i) {
    Chart2->Series(i)->Clear();
    Chart2->Series(i)->ShowInLegend = false;
  }
  const auto at = std::find(records.begin(), records.end(), record) - records.begin();
  Chart2->Legend.FirstRow = static_cast<int>(at);
  Chart2->AdjustAllRanges();
  Chart2->Repaint();
}

void Tfrmimptem::ShiftShownDecays(int step) {
  int n = 0;
  while (n < Chart2->SeriesCount() && n < static_cast<int>(seriesRecord_.size()) && seriesRecord_[n] >= 0) ++n;
  if (n == 0) return;
  std::vector<char> shown(n), moved(n, 0);
  for (int i = 0; i < n; ++i) shown[i] = Chart2->Series(i)->Active();
  for (int i = 0; i < n; ++i) {
    const int from = i - step;
    if (from >= 0 && from < n) moved[i] = shown[from];
  }
  for (int i = 0; i < n; ++i) Chart2->Series(i)->SetActive(moved[i]);
  Chart2->Legend.FirstRow = std::clamp(Chart2->Legend.FirstRow + step, 0, n - 1);
  Chart2->Repaint();
}

void Tfrmimptem::DecayClicked(ChartSeries& series, Qt::MouseButton button, Qt::KeyboardModifiers mods) {
  if (mods & Qt::ShiftModifier) return;
  const int index = Chart2->IndexOfSeries(&series);
  const int record = index >= 0 && index < static_cast<int>(seriesRecord_.size()) ? seriesRecord_[index] : -1;
  if (record < 0) return;
  if (button == Qt::LeftButton) {
    AdvStringGrid1->setCurrentCell(record, AdvStringGrid1->currentColumn() < 0 ? 0 : AdvStringGrid1->currentColumn());
    Chart2->LeftAxis().RangeFrozen = Chart2->BottomAxis().RangeFrozen = true;
    for (int i = 0; i < Chart2->SeriesCount(); ++i) Chart2->Series(i)->SetActive(i == index);
    Chart2->Repaint();
  } else if (button == Qt::RightButton) {
    ClickedRecord = record;
    DecayMenu->popup(QCursor::pos());
  }
}

void Tfrmimptem::PasteCoordinates() {
  const int column = AdvStringGrid1->currentColumn();
  if (column != ColX && column != ColY) return;
  const QStringList lines = QApplication::clipboard()->text().split('\n');
  int row = std::max(AdvStringGrid1->currentRow(), 0);
  for (const QString& line : lines) {
    if (row >= static_cast<int>(State.alre.size())) break;
    const QString cell = line.split('\t').value(0).trimmed();
    if (cell.isEmpty() && &line == &lines.back()) break;
    const double v = StrToFloatOrMissing(cell.toStdString(), false, 0, 0);
    if (v != MissingValue) (column == ColX ? State.alre[row].X : State.alre[row].Y) = v;
    ++row;
  }
  FillGrid();
  ShowRecord(CurrentRecord());
}

bool Tfrmimptem::eventFilter(QObject* watched, QEvent* event) {
  if (watched == AdvStringGrid1) {
    if (event->type() == QEvent::KeyPress) {
      auto* k = static_cast<QKeyEvent*>(event);
      if (k->matches(QKeySequence::Paste)) {
        PasteCoordinates();
        return true;
      }
    } else if (event->type() == QEvent::KeyRelease && !SelectedRows.empty()) {
      RenumberFromSelection();
    }
  }
  return QDialog::eventFilter(watched, event);
}
