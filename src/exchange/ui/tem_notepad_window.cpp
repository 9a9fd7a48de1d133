#include "exchange/ui/tem_notepad_window.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QSpinBox>
#include <QSplitter>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

#include "chartkit/chart.h"
#include "core/missing_value.h"
#include "core/number_text.h"
#include "core/prompt.h"
#include "core/r2_conversion.h"
#include "exchange/spreadsheet_report.h"
#include "uikit/table_clipboard.h"
#include "uikit/widget_text.h"

namespace {

double Num(const QString& t) { return StrToFloatOrMissing(t.toStdString(), true, 0, 0); }
bool Valid(double v) { return v != MissingValue; }

const std::vector<const char*> kTxRows[5] = {
    {"Center"}, {"Center", "CosXY"}, {"A", "B"}, {"A", "B", "C", "D", "E", "F", "G", "H", "I", "K", "L", ""},
    {"Center", "CosXY"}};
const std::vector<const char*> kRxRows[5] = {
    {"Center", "CosXY"}, {"M", "N"}, {"M", "N", "O", "P"}, {"Center"}, {"Center", "CosXY"}};

QTableWidget* NodeTable() {
  auto* t = new QTableWidget(1, 3);
  t->setHorizontalHeaderLabels({"#", "X", "Y"});
  t->verticalHeader()->hide();
  t->setContextMenuPolicy(Qt::CustomContextMenu);
  return t;
}

}  // namespace

Tfrmeditor::Tfrmeditor(QWidget* parent) : QDialog(parent) {
  setWindowTitle("TEM notepad");
  HandOverFile = UserTempFolder() + "/tempd.tdf";
  BuildWindow();
}

void Tfrmeditor::BuildWindow() {
  auto* main = new QVBoxLayout(this);
  auto* bar = new QHBoxLayout;
  const char* hints[10] = {"",
                           "Add new point",
                           "Delete current point",
                           "Copy worksheet ",
                           "Paste worksheet",
                           "Prev point",
                           "Next point",
                           "Open text database",
                           "Save text database",
                           "Goto interpretation mode"};
  const char* texts[10] = {"", "+", "-", "Copy", "Paste", "<", ">", "Open", "Save", "Go"};
  for (int i = 1; i <= 9; ++i) {
    SpeedButton[i] = new QToolButton;
    SpeedButton[i]->setText(texts[i]);
    SpeedButton[i]->setToolTip(hints[i]);
    SpeedButton[i]->setObjectName(QString("SpeedButton%1").arg(i));
    bar->addWidget(SpeedButton[i]);
    if (i == 6) {
      Label2 = new QLabel("1/1");
      bar->addWidget(Label2);
    }
  }
  bar->addSpacing(12);
  bar->addWidget(new QLabel("XYZ"));
  Edit1 = new QLineEdit("0");
  Edit2 = new QLineEdit("0");
  Edit3 = new QLineEdit("0");
  Edit4 = new QLineEdit("name");
  Edit1->setToolTip("sounding X coordinate");
  Edit2->setToolTip("sounding Y coordinate");
  Edit3->setToolTip("sounding elevation");
  Edit4->setToolTip("Sounding caption");
  for (QLineEdit* e : {Edit1, Edit2, Edit3, Edit4}) bar->addWidget(e);
  main->addLayout(bar);
  connect(SpeedButton[1], &QToolButton::clicked, this, [this] { AddPoint(); });
  connect(SpeedButton[2], &QToolButton::clicked, this, [this] { DeletePoint(); });
  connect(SpeedButton[3], &QToolButton::clicked, this, [this] { CopyWorksheet(); });
  connect(SpeedButton[4], &QToolButton::clicked, this, [this] { PasteWorksheet(); });
  connect(SpeedButton[5], &QToolButton::clicked, this, [this] { PrevPoint(); });
  connect(SpeedButton[6], &QToolButton::clicked, this, [this] { NextPoint(); });
  connect(SpeedButton[7], &QToolButton::clicked, this, [this] {
    const QString name = QFileDialog::getOpenFileName(this, QString(), QString(), "text files (*.txt)");
    if (!name.isEmpty()) LoadDatabase(name);
  });
  connect(SpeedButton[8], &QToolButton::clicked, this, [this] {
    const QString name = QFileDialog::getSaveFileName(this, QString(), QString(), "text files (*.txt)");
    if (!name.isEmpty()) SaveDatabase(name);
  });
  connect(SpeedButton[9], &QToolButton::clicked, this, [this] { GotoInterpretation(); });

  PageControl = new QTabWidget;
  main->addWidget(PageControl, 1);

  // "Table": the data table beside its chart.
  Splitter = new QSplitter;
  AdvStringGrid1 = new QTableWidget(NotepadRows, 4);
  AdvStringGrid1->setHorizontalHeaderLabels({"N", "t, us", "sweep", "U(t) "});
  AdvStringGrid1->verticalHeader()->hide();
  AdvStringGrid1->setContextMenuPolicy(Qt::CustomContextMenu);
  for (int r = 0; r < NotepadRows; ++r) {
    auto* n = new QTableWidgetItem(QString::number(r + 1));
    n->setFlags(n->flags() & ~Qt::ItemIsEditable);
    n->setTextAlignment(Qt::AlignCenter);
    AdvStringGrid1->setItem(r, 0, n);
    for (int c = 1; c < 4; ++c) {
      auto* item = new QTableWidgetItem;
      item->setTextAlignment(Qt::AlignCenter);
      AdvStringGrid1->setItem(r, c, item);
    }
  }
  Chart1 = new Chart;
  Chart1->Title.Text = "TEM data";
  Chart1->Legend.Visible = false;
  Series1 = Chart1->AddSeries(SeriesKind::Line);
  Series1->Title = "<font name=arial>U(t)";
  Series1->SeriesColor = ChartRgb(255, 0, 0);
  Series1->Pointer.Style = psCircle;
  Series1->Pointer.HorizSize = Series1->Pointer.VertSize = 3;
  Series1->AddValueList("ind1");
  Chart1->TopAxis().Visible = false;
  Chart1->RightAxis().Visible = false;
  Chart1->LeftAxis().TitleCaption = "<font name=arial>U(t)";
  Chart1->LeftAxis().SetLogarithmic(true);
  Chart1->BottomAxis().SetLogarithmic(true);
  Chart1->OnClickSeries = [this](ChartSeries& s, int index, Qt::MouseButton) {
    if (index < 0 || index >= s.Count()) return;
    const int row = static_cast<int>(s.ListValue(s.FindValueList("ind1"), index));
    AdvStringGrid1->setCurrentCell(row, 3);
  };
  AdvStringGrid1->viewport()->installEventFilter(this);
  AdvStringGrid1->setColumnWidth(0, 36);
  for (int c = 1; c < 4; ++c) AdvStringGrid1->setColumnWidth(c, 78);
  AdvStringGrid1->setMinimumWidth(36 + 3 * 78 + 24);
  Splitter->addWidget(AdvStringGrid1);
  Splitter->addWidget(Chart1);
  PageControl->addTab(Splitter, "Table");
  connect(AdvStringGrid1, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
    if (filling_ || item->column() == 0) return;
    // The table takes an entry only within its limits: a refused one is undone.
    const int row = item->row(), col = item->column();
    datasheet& p = Points[static_cast<size_t>(CurrentPoint)];
    const std::string before = p.Columns.size() >= 3 ? p.Columns[col - 1][row] : std::string();
    const QString text = item->text();
    filling_ = true;
    item->setText(QString::fromStdString(before));
    filling_ = false;
    if (!text.isEmpty()) EnterCell(row, col, text);
  });
  connect(AdvStringGrid1, &QTableWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
    const QModelIndex at = AdvStringGrid1->indexAt(pos);
    if (!at.isValid() || at.column() != 0) return;
    const int row = at.row();
    QMenu menu;
    connect(menu.addAction("Delete point"), &QAction::triggered, this, [this, row] { DeleteTableRow(row); });
    connect(menu.addAction("Insert point"), &QAction::triggered, this, [this, row] { InsertTableRow(row); });
    menu.exec(AdvStringGrid1->viewport()->mapToGlobal(pos));
  });

  // "Options": transmitter, receiver and time mode.
  auto* options = new QTabWidget;
  PageControl->addTab(options, "Options");

  auto* tx = new QWidget;
  auto* txGrid = new QGridLayout(tx);
  ComboBox2 = new QComboBox;
  for (const char* n : NotepadTxNames) ComboBox2->addItem(n);
  ComboBox2->setToolTip("Type of transmitter");
  AdvStringGrid3 = NodeTable();
  AdvStringGrid3->setToolTip("Change transmitter's geometry in the table.Right click for options.");
  Edit6 = new QLineEdit("0");
  Edit6->setToolTip("Elevation of transmitter(above surface).");
  Edit5 = new QLineEdit("1");
  Edit5->setToolTip("Current in Amph, if data not normed to Am");
  Edit7 = new QLineEdit("1");
  Edit7->setToolTip("Effective area of dipole/Number of loop's turn");
  txGrid->addWidget(ComboBox2, 0, 0, 1, 2);
  txGrid->addWidget(AdvStringGrid3, 1, 0, 1, 2);
  txGrid->addWidget(new QLabel("z,m"), 2, 0);
  txGrid->addWidget(Edit6, 2, 1);
  txGrid->addWidget(new QLabel("Amp"), 3, 0);
  txGrid->addWidget(Edit5, 3, 1);
  txGrid->addWidget(new QLabel("m2"), 4, 0);
  txGrid->addWidget(Edit7, 4, 1);
  options->addTab(tx, "Transmitter");

  auto* rx = new QWidget;
  auto* rxGrid = new QGridLayout(rx);
  ComboBox3 = new QComboBox;
  for (const char* n : NotepadRxNames) ComboBox3->addItem(n);
  ComboBox3->setToolTip("Type of receiver");
  AdvStringGrid2 = NodeTable();
  AdvStringGrid2->setToolTip("Change active receiver's geometry in the table. Right click for options.");
  Edit11 = new QLineEdit("0");
  Edit11->setToolTip("Elevation of receiver (above surface).");
  Edit8 = new QLineEdit("1");
  Edit8->setToolTip("Effective area of coil");
  ComboBox1 = new QComboBox;
  for (const char* n : NotepadDataUnits) ComboBox1->addItem(n);
  ComboBox1->setToolTip("Data units");
  rxGrid->addWidget(ComboBox3, 0, 0, 1, 2);
  rxGrid->addWidget(AdvStringGrid2, 1, 0, 1, 2);
  rxGrid->addWidget(new QLabel("z,m"), 2, 0);
  rxGrid->addWidget(Edit11, 2, 1);
  rxGrid->addWidget(new QLabel("m2"), 3, 0);
  rxGrid->addWidget(Edit8, 3, 1);
  rxGrid->addWidget(ComboBox1, 4, 0, 1, 2);
  options->addTab(rx, "Receiver");

  auto* time = new QWidget;
  time->setContextMenuPolicy(Qt::CustomContextMenu);
  auto* timeGrid = new QGridLayout(time);
  ComboBox5 = new QComboBox;
  ComboBox5->addItem("sweep 1");
  ComboBox5->setToolTip("Sweep index. If more than one frequency for time domain data, choose active one to set parameters.");
  ComboBox5->installEventFilter(this);
  ComboBox6 = new QComboBox;
  ComboBox6->addItems({"Step", "Finite pulse"});
  ComboBox6->setToolTip("Type of pulse, typically is finite pulse. ");
  ComboBox4 = new QComboBox;
  for (const char* n : NotepadTimeUnits) ComboBox4->addItem(n);
  ComboBox4->setCurrentIndex(1);
  ComboBox4->setToolTip("Time units");
  SpinEdit1 = new QSpinBox;
  SpinEdit1->setRange(1, 10);
  SpinEdit1->setToolTip("Number of pulses taking in account for response calculation(1-2 is enough).");
  CheckBox1 = new QCheckBox("Unipolar");
  CheckBox1->setToolTip("Check it ONE if instruments uses unipolar pulses. ");
  Edit13 = new QLineEdit("0");
  Edit13->setToolTip("Set pulse length here(usec). This parameter influence to later times.");
  Edit14 = new QLineEdit("0");
  Edit14->setToolTip("Set pause length here(usec)");
  Edit15 = new QLineEdit("0");
  Edit15->setToolTip("Set front ramp's length here(usec). This parameter may influence to early times.");
  Edit16 = new QLineEdit("0");
  Edit16->setToolTip("Set back ramp's length here(usec). ");
  timeGrid->addWidget(ComboBox5, 0, 0);
  timeGrid->addWidget(ComboBox6, 0, 1);
  timeGrid->addWidget(ComboBox4, 0, 2);
  timeGrid->addWidget(new QLabel("N Pulses"), 1, 0);
  timeGrid->addWidget(SpinEdit1, 1, 1);
  timeGrid->addWidget(CheckBox1, 1, 2);
  const char* names[4] = {"Pulse", "Pause", "Ramp Front", "Ramp Back"};
  QLineEdit* edits[4] = {Edit13, Edit14, Edit15, Edit16};
  for (int i = 0; i < 4; ++i) {
    timeGrid->addWidget(new QLabel(names[i]), 2 + i, 0);
    timeGrid->addWidget(edits[i], 2 + i, 1);
    unitLabels_.push_back(new QLabel("uS"));
    timeGrid->addWidget(unitLabels_.back(), 2 + i, 2);
    waveformBoxes_.push_back(edits[i]);
  }
  waveformBoxes_.push_back(CheckBox1);
  waveformBoxes_.push_back(SpinEdit1);
  timeGrid->setRowStretch(6, 1);
  options->addTab(time, "Time mode");

  connect(ComboBox2, &QComboBox::currentIndexChanged, this, [this] { if (!filling_) ComboBox2Change(); });
  connect(ComboBox3, &QComboBox::currentIndexChanged, this, [this] { if (!filling_) ComboBox3Change(); });
  connect(ComboBox1, &QComboBox::currentIndexChanged, this, [this] { ComboBox1Change(); });
  connect(ComboBox4, &QComboBox::currentIndexChanged, this, [this] { ComboBox4Change(); });
  connect(ComboBox6, &QComboBox::currentIndexChanged, this, [this] { ComboBox6Change(); });
  connect(ComboBox5, &QComboBox::activated, this, [this](int index) {
    if (filling_) return;
    // The sweep left is stored before the chosen one is shown.
    FormToSweep(Points[static_cast<size_t>(CurrentPoint)], shownSweep_);
    SweepToForm(Points[static_cast<size_t>(CurrentPoint)].Setup, index);
  });
  connect(time, &QWidget::customContextMenuRequested, this, [this, time](const QPoint& pos) {
    QMenu menu;
    connect(menu.addAction("Add sweep"), &QAction::triggered, this, [this] { AddSweep(); });
    connect(menu.addAction("Delete sweep"), &QAction::triggered, this, [this] { DeleteSweep(); });
    menu.exec(time->mapToGlobal(pos));
  });
  connect(AdvStringGrid3, &QTableWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
    if (ComboBox2->currentIndex() != TxLoop) return;
    QMenu menu;
    connect(menu.addAction("Create square loop"), &QAction::triggered, this, [this] {
      const QString a = QInputDialog::getText(this, QString(), "Enter side of loop,m", QLineEdit::Normal, "50");
      CreateSquareLoop(true, a.isNull() ? "50" : a.toStdString());
    });
    connect(menu.addAction("Create circle loop"), &QAction::triggered, this, [this] {
      const QString a = QInputDialog::getText(this, QString(), "Enter radius of loop,m", QLineEdit::Normal, "50");
      CreateCircleLoop(a.isNull() ? "50" : a.toStdString());
    });
    menu.exec(AdvStringGrid3->viewport()->mapToGlobal(pos));
  });
  connect(AdvStringGrid2, &QTableWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
    if (ComboBox3->currentIndex() != RxLoopHz) return;
    QMenu menu;
    connect(menu.addAction("Create square loop "), &QAction::triggered, this, [this] {
      const QString a = QInputDialog::getText(this, QString(), "Enter side of loop,m", QLineEdit::Normal, "50");
      CreateSquareLoop(false, a.isNull() ? "50" : a.toStdString());
    });
    menu.exec(AdvStringGrid2->viewport()->mapToGlobal(pos));
  });
  resize(900, 560);
}

// ---------------------------------------------------------------- list

void Tfrmeditor::Reset() {
  Points.clear();
  CurrentPoint = 0;
  ClearDataTable();
  RefreshCounter();
  keptText_.clear();
}

void Tfrmeditor::InitNotepad() {
  Points = {FirstNotepadPoint()};
  CurrentPoint = 0;
  RecordToForm(Points[0]);
  FormToRecord(Points[0]);
  ComboBox1Change();
  ComboBox4Change();
  RefreshCounter();
  RedrawChart();
  MarkReadingsKept();
}

void Tfrmeditor::showEvent(QShowEvent* e) {
  if (Points.empty()) InitNotepad();
  RefreshCounter();
  QDialog::showEvent(e);
}

void Tfrmeditor::RefreshCounter() {
  Label2->setText(QString("%1/%2").arg(Points.empty() ? 0 : CurrentPoint + 1).arg(Points.size()));
}

void Tfrmeditor::AddPoint() {
  if (Points.empty()) InitNotepad();
  FormToRecord(Points[static_cast<size_t>(CurrentPoint)]);
  NotepadAddPoint(Points, CurrentPoint);
  RecordToForm(Points[static_cast<size_t>(CurrentPoint)]);
  RefreshCounter();
}

void Tfrmeditor::DeletePoint() {
  if (NotepadDeletePoint(Points, CurrentPoint)) RecordToForm(Points[static_cast<size_t>(CurrentPoint)]);
  RefreshCounter();
}

void Tfrmeditor::PrevPoint() {
  if (Points.empty()) return;
  FormToRecord(Points[static_cast<size_t>(CurrentPoint)]);
  CurrentPoint = std::max(0, CurrentPoint - 1);
  RecordToForm(Points[static_cast<size_t>(CurrentPoint)]);
  RefreshCounter();
}

void Tfrmeditor::NextPoint() {
  if (Points.empty()) return;
  FormToRecord(Points[static_cast<size_t>(CurrentPoint)]);
  CurrentPoint = std::min(static_cast<int>(Points.size()) - 1, CurrentPoint + 1);
  RecordToForm(Points[static_cast<size_t>(CurrentPoint)]);
  RefreshCounter();
}

void Tfrmeditor::CopyWorksheet() {
  if (Points.empty()) return;
  Clipboard = datasheet{};
  Clipboard.Setup.Receivers.resize(1);
  Clipboard.Setup.Receivers[0].Sweeps = Points[static_cast<size_t>(CurrentPoint)].Setup.Receivers[0].Sweeps;
  FormToRecord(Clipboard);
  ClipboardFilled = true;
}

void Tfrmeditor::PasteWorksheet() {
  if (!ClipboardFilled || Points.empty()) return;
  Points[static_cast<size_t>(CurrentPoint)].Setup.Receivers[0].Sweeps = Clipboard.Setup.Receivers[0].Sweeps;
  RecordToForm(Clipboard);
}

void Tfrmeditor::AddSweep() {
  datasheet& p = Points[static_cast<size_t>(CurrentPoint)];
  FormToSweep(p, shownSweep_);
  NotepadAddSweep(p);
  const int n = static_cast<int>(p.Setup.Receivers[0].Sweeps.size());
  filling_ = true;
  ComboBox5->addItem(QString("Sweep %1").arg(n));
  ComboBox5->setCurrentIndex(n - 1);
  filling_ = false;
  SweepToForm(p.Setup, n - 1);
}

void Tfrmeditor::DeleteSweep() {
  datasheet& p = Points[static_cast<size_t>(CurrentPoint)];
  FormToSweep(p, shownSweep_);
  // The rows of the table are the window's: they follow the removal too.
  FormToRecord(p);
  const int index = shownSweep_;
  if (!NotepadDeleteSweep(p, index)) return;
  const int n = static_cast<int>(p.Setup.Receivers[0].Sweeps.size());
  filling_ = true;
  ComboBox5->removeItem(index);
  ComboBox5->setCurrentIndex(std::clamp(index, 0, n - 1));
  for (int r = 0; r < NotepadRows; ++r) SetCell(r, 2, p.Columns[1][static_cast<size_t>(r)]);
  filling_ = false;
  SweepToForm(p.Setup, ComboBox5->currentIndex());
  RedrawChart();
}

// ---------------------------------------------------------------- form and record

std::string Tfrmeditor::Cell(int Row, int Column) const {
  const QTableWidgetItem* item = AdvStringGrid1->item(Row, Column);
  return item ? item->text().toStdString() : std::string();
}

void Tfrmeditor::SetCell(int Row, int Column, const std::string& Text) {
  const bool was = filling_;
  filling_ = true;
  AdvStringGrid1->item(Row, Column)->setText(QString::fromStdString(Text));
  filling_ = was;
}

int Tfrmeditor::ShownSweeps() const { return std::max(1, ComboBox5->count()); }

arofcomplexM Tfrmeditor::TableToNodes(QTableWidget* table) const {
  arofcomplexM nodes;
  for (int r = 0; r < table->rowCount(); ++r) {
    const QTableWidgetItem* x = table->item(r, 1);
    const QTableWidgetItem* y = table->item(r, 2);
    const double vx = x ? Num(x->text()) : MissingValue, vy = y ? Num(y->text()) : MissingValue;
    if (Valid(vx) && Valid(vy)) nodes.push_back({vx, vy});
  }
  return nodes;
}

void Tfrmeditor::NodesToTable(QTableWidget* table, const arofcomplexM& nodes) {
  for (int r = 0; r < table->rowCount(); ++r) {
    const bool has = r < static_cast<int>(nodes.size());
    for (int c = 1; c <= 2; ++c) {
      auto* item = new QTableWidgetItem(has ? FixedText(c == 1 ? nodes[r].Re : nodes[r].Im, 0) : QString());
      item->setTextAlignment(Qt::AlignCenter);
      table->setItem(r, c, item);
    }
  }
}

void Tfrmeditor::SetRowLabels(QTableWidget* table, const std::vector<const char*>& labels) {
  table->setRowCount(static_cast<int>(labels.size()));
  for (int r = 0; r < table->rowCount(); ++r) {
    auto* item = new QTableWidgetItem(labels[static_cast<size_t>(r)]);
    item->setFlags(item->flags() & ~Qt::ItemIsEditable);
    item->setTextAlignment(Qt::AlignCenter);
    table->setItem(r, 0, item);
  }
}

void Tfrmeditor::FormToRecord(datasheet& R) {
  const double x = Num(Edit1->text()), y = Num(Edit2->text()), z = Num(Edit3->text());
  if (Valid(x)) R.X = x;
  if (Valid(y)) R.Y = y;
  if (Valid(z)) R.Z = z;
  R.Name = Edit4->text().toStdString();
  ClearTable(R);
  for (int c = 0; c < 3; ++c)
    for (int r = 0; r < NotepadRows; ++r) R.Columns[static_cast<size_t>(c)][static_cast<size_t>(r)] = Cell(r, c + 1);
  multireceiver& su = R.Setup;
  su.Receivers.resize(1);
  su.TxType = ComboBox2->currentIndex();
  const double txe = Num(Edit6->text());
  su.TxElevation = Valid(txe) ? txe : 0;
  su.TxGeometry = TableToNodes(AdvStringGrid3);
  const double cur = Num(Edit5->text()), txa = Num(Edit7->text());
  R.Current = Valid(cur) ? cur : 1;
  R.TxArea = Valid(txa) ? txa : 1;
  ABCDMNOPrecords& rx = su.Receivers[0];
  rx.RxType = ComboBox3->currentIndex();
  const double rxe = Num(Edit11->text()), rxa = Num(Edit8->text());
  su.RxElevation = Valid(rxe) ? rxe : 0;
  R.RxArea = Valid(rxa) ? rxa : 1;
  R.DataUnits = ComboBox1->currentIndex();
  R.TimeUnits = ComboBox4->currentIndex();
  rx.RxGeometry = TableToNodes(AdvStringGrid2);
  FormToSweep(R, shownSweep_);
}

void Tfrmeditor::FormToSweep(datasheet& R, int Sweep) {
  if (R.Setup.Receivers.empty()) R.Setup.Receivers.resize(1);
  artimerecord& sweeps = R.Setup.Receivers[0].Sweeps;
  if (Sweep < 0) return;
  if (static_cast<int>(sweeps.size()) <= Sweep) sweeps.resize(static_cast<size_t>(Sweep) + 1);
  timerecord& s = sweeps[static_cast<size_t>(Sweep)];
  // A user shape from a database keeps its type until another is chosen.
  if (!(s.PulseType == PulseUserDefined && ComboBox6->currentIndex() < 0)) s.PulseType = ComboBox6->currentIndex();
  const double v[4] = {Num(Edit13->text()), Num(Edit14->text()), Num(Edit15->text()), Num(Edit16->text())};
  if (Valid(v[0])) s.Pulse = v[0];
  if (Valid(v[1])) s.Pause = v[1];
  if (Valid(v[2])) s.RampFront = v[2];
  if (Valid(v[3])) s.RampBack = v[3];
  s.Unipolar = CheckBox1->isChecked();
  s.Pulses = SpinEdit1->value();
}

void Tfrmeditor::SweepToForm(const multireceiver& Setup, int Sweep) {
  if (Setup.Receivers.empty() || Setup.Receivers[0].Sweeps.empty()) return;
  const artimerecord& sweeps = Setup.Receivers[0].Sweeps;
  Sweep = std::clamp(Sweep, 0, static_cast<int>(sweeps.size()) - 1);
  const timerecord& s = sweeps[static_cast<size_t>(Sweep)];
  shownSweep_ = Sweep;
  const bool was = filling_;
  filling_ = true;
  ComboBox5->setCurrentIndex(Sweep);
  ComboBox6->setCurrentIndex(s.PulseType <= 1 ? s.PulseType : -1);
  Edit13->setText(FixedText(s.Pulse, 0));
  Edit14->setText(FixedText(s.Pause, 0));
  Edit15->setText(FixedText(s.RampFront, 0));
  Edit16->setText(FixedText(s.RampBack, 0));
  CheckBox1->setChecked(s.Unipolar);
  SpinEdit1->setValue(std::clamp(s.Pulses, 1, 10));
  filling_ = was;
  ComboBox6Change();
}

void Tfrmeditor::RecordToForm(const datasheet& R) {
  filling_ = true;
  Edit1->setText(FixedText(R.X, 1));
  Edit2->setText(FixedText(R.Y, 1));
  Edit3->setText(FixedText(R.Z, 1));
  Edit4->setText(QString::fromStdString(R.Name));
  const multireceiver& su = R.Setup;
  ComboBox2->setCurrentIndex(std::clamp(su.TxType, 0, 4));
  ComboBox2Change();
  Edit6->setText(FixedText(su.TxElevation, 0));
  NodesToTable(AdvStringGrid3, su.TxGeometry);
  Edit5->setText(FixedText(R.Current, 0));
  Edit7->setText(FixedText(R.TxArea, 0));
  const int rxType = su.Receivers.empty() ? RxHz : su.Receivers[0].RxType;
  ComboBox3->setCurrentIndex(std::clamp(rxType, 0, 4));
  ComboBox3Change();
  Edit11->setText(FixedText(su.RxElevation, 0));
  Edit8->setText(FixedText(R.RxArea, 0));
  ComboBox1->setCurrentIndex(std::clamp(R.DataUnits, 0, 7));
  ComboBox4->setCurrentIndex(std::clamp(R.TimeUnits, 0, 3));
  ComboBox5->clear();
  const size_t sweeps = su.Receivers.empty() ? 0 : su.Receivers[0].Sweeps.size();
  for (size_t k = 0; k < std::max<size_t>(1, sweeps); ++k) ComboBox5->addItem(QString("Sweep %1").arg(k + 1));
  ComboBox5->setCurrentIndex(0);
  NodesToTable(AdvStringGrid2, su.Receivers.empty() ? arofcomplexM{} : su.Receivers[0].RxGeometry);
  filling_ = false;
  SweepToForm(su, 0);
  filling_ = true;
  for (int c = 0; c < 3; ++c)
    for (int r = 0; r < NotepadRows; ++r)
      SetCell(r, c + 1,
              c < static_cast<int>(R.Columns.size()) && r < static_cast<int>(R.Columns[c].size())
                  ? R.Columns[static_cast<size_t>(c)][static_cast<size_t>(r)]
                  : std::string());
  filling_ = false;
  RedrawChart();
  ComboBox1Change();
  ComboBox4Change();
}

// ---------------------------------------------------------------- controls

void Tfrmeditor::ComboBox2Change() {
  const int t = std::clamp(ComboBox2->currentIndex(), 0, 4);
  const arofcomplexM kept = TableToNodes(AdvStringGrid3);
  SetRowLabels(AdvStringGrid3, kTxRows[t]);
  NodesToTable(AdvStringGrid3, kept);
  Edit6->setEnabled(t == TxVMD || t == TxHMD);
  Edit7->setEnabled(t == TxVMD || t == TxHED || t == TxHMD);
  if (!filling_ && (t == TxHED || t == TxHMD)) {
    // A dipole's direction is a unit vector.
    const arofcomplexM n = TableToNodes(AdvStringGrid3);
    if (n.size() >= 2 && std::hypot(n[1].Re, n[1].Im) > 1) {
      AdvStringGrid3->item(1, 1)->setText("1");
      AdvStringGrid3->item(1, 2)->setText("0");
    }
  }
}

void Tfrmeditor::ComboBox3Change() {
  const int t = std::clamp(ComboBox3->currentIndex(), 0, 4);
  const arofcomplexM kept = TableToNodes(AdvStringGrid2);
  SetRowLabels(AdvStringGrid2, kRxRows[t]);
  NodesToTable(AdvStringGrid2, kept);
  const bool coil = t == RxHz || t == RxHxy;
  Edit11->setEnabled(coil);
  Edit8->setEnabled(coil);
  if (!filling_ && (t == RxExy || t == RxHxy)) {
    const arofcomplexM n = TableToNodes(AdvStringGrid2);
    if (n.size() >= 2 && std::hypot(n[1].Re, n[1].Im) > 1) {
      AdvStringGrid2->item(1, 1)->setText("1");
      AdvStringGrid2->item(1, 2)->setText("0");
    }
  }
}

void Tfrmeditor::ComboBox1Change() {
  const int u = std::clamp(ComboBox1->currentIndex(), 0, 7);
  AdvStringGrid1->horizontalHeaderItem(3)->setText(QString("U(t),") + NotepadDataUnits[u]);
  Edit5->setEnabled(u >= 4);
}

void Tfrmeditor::ComboBox4Change() {
  const int u = std::clamp(ComboBox4->currentIndex(), 0, 3);
  AdvStringGrid1->horizontalHeaderItem(1)->setText(QString("t,") + NotepadTimeUnits[u]);
  for (QLabel* l : unitLabels_) l->setText(NotepadTimeUnits[u]);
}

void Tfrmeditor::ComboBox6Change() {
  const bool finite = ComboBox6->currentIndex() == PulseFinite;
  for (QWidget* w : waveformBoxes_) w->setEnabled(finite);
}

void Tfrmeditor::CreateSquareLoop(bool Transmitter, const std::string& Answer) {
  arofcomplexM nodes;
  SquareLoopNodes(StrToFloatOrMissing(Answer, true, 0, 0), nodes);
  NodesToTable(Transmitter ? AdvStringGrid3 : AdvStringGrid2, nodes);
}

void Tfrmeditor::CreateCircleLoop(const std::string& Answer) {
  const double r = StrToFloatOrMissing(Answer, true, 0, 0);
  arofcomplexM nodes;
  if (Valid(r) && r >= 0.01 && r <= 100000) CircleLoopNodes(4, {0, 0}, nodes, r);
  NodesToTable(AdvStringGrid3, nodes);
}

// ---------------------------------------------------------------- table

bool Tfrmeditor::EnterCell(int Row, int Column, const QString& Text) {
  if (Row < 0 || Row >= NotepadRows || Column < 1 || Column > 3) return false;
  if (!AcceptTableEntry(Column, Text.toStdString(), ShownSweeps())) return false;
  SetCell(Row, Column, Text.trimmed().toStdString());
  if (Column == 1 && !AcceptTableEntry(2, Cell(Row, 2), ShownSweeps())) SetCell(Row, 2, "1");
  datasheet& p = Points[static_cast<size_t>(CurrentPoint)];
  if (p.Columns.size() < 3) ClearTable(p);
  for (int c = 1; c <= 3; ++c) p.Columns[static_cast<size_t>(c - 1)][static_cast<size_t>(Row)] = Cell(Row, c);
  RedrawChart();
  return true;
}

void Tfrmeditor::DragFill(int StartRow, int Column, int MouseRow) {
  if (Column != 2 || StartRow < 0 || MouseRow < 0 || MouseRow == StartRow) return;
  const QString text = QString::fromStdString(Cell(StartRow, Column));
  const int step = MouseRow > StartRow ? 1 : -1;
  for (int r = StartRow + step; r != MouseRow + step; r += step) EnterCell(r, Column, text);
}

bool Tfrmeditor::eventFilter(QObject* watched, QEvent* e) {
  // The wheel never turns the sweep list: a sweep changed in passing would
  // show another sweep's waveform while the user goes on typing into it.
  if (watched == ComboBox5 && e->type() == QEvent::Wheel) return true;
  if (watched == AdvStringGrid1->viewport()) {
    if (e->type() == QEvent::MouseButtonPress) {
      auto* m = static_cast<QMouseEvent*>(e);
      const QModelIndex at = AdvStringGrid1->indexAt(m->position().toPoint());
      dragColumn_ = m->button() == Qt::LeftButton && at.isValid() ? at.column() : -1;
      dragRow_ = at.isValid() ? at.row() : -1;
    } else if (e->type() == QEvent::MouseMove) {
      auto* m = static_cast<QMouseEvent*>(e);
      const QModelIndex at = AdvStringGrid1->indexAt(m->position().toPoint());
      if ((m->buttons() & Qt::LeftButton) && dragColumn_ == 2 && at.isValid() && at.column() == dragColumn_)
        DragFill(dragRow_, dragColumn_, at.row());
    } else if (e->type() == QEvent::MouseButtonRelease) {
      dragColumn_ = dragRow_ = -1;
    }
  }
  return QDialog::eventFilter(watched, e);
}

void Tfrmeditor::DeleteTableRow(int Row) {
  datasheet& p = Points[static_cast<size_t>(CurrentPoint)];
  FormToRecord(p);
  NotepadDeleteRow(p, Row);
  for (int c = 0; c < 3; ++c)
    for (int r = 0; r < NotepadRows; ++r) SetCell(r, c + 1, p.Columns[static_cast<size_t>(c)][static_cast<size_t>(r)]);
  RedrawChart();
}

void Tfrmeditor::InsertTableRow(int Row) {
  datasheet& p = Points[static_cast<size_t>(CurrentPoint)];
  FormToRecord(p);
  NotepadInsertRow(p, Row);
  for (int c = 0; c < 3; ++c)
    for (int r = 0; r < NotepadRows; ++r) SetCell(r, c + 1, p.Columns[static_cast<size_t>(c)][static_cast<size_t>(r)]);
  RedrawChart();
}

void Tfrmeditor::ClearDataTable() {
  for (int r = 0; r < NotepadRows; ++r)
    for (int c = 1; c < 4; ++c) SetCell(r, c, std::string());
  RedrawChart();
}

void Tfrmeditor::RedrawChart() {
  datasheet shown;
  ClearTable(shown);
  for (int c = 0; c < 3; ++c)
    for (int r = 0; r < NotepadRows; ++r) shown.Columns[static_cast<size_t>(c)][static_cast<size_t>(r)] = Cell(r, c + 1);
  const std::vector<adata> samples = CollectSamples(shown);
  Series1->Clear();
  const int list = Series1->FindValueList("ind1");
  Series1->ValueList(list).clear();
  for (size_t i = 0; i < samples.size(); ++i) {
    // A point followed by another sweep's sample ends its curve.
    const bool last = i + 1 < samples.size() && samples[i + 1].Sweep != samples[i].Sweep;
    Series1->AddXY(samples[i].Time, samples[i].Value, QString(), last ? kColorNone : ChartRgb(255, 0, 0));
    Series1->ValueList(list).push_back(samples[i].Row);
  }
  Chart1->Repaint();
}

void Tfrmeditor::CopyCells() {
  if (AdvStringGrid1->selectedRanges().isEmpty()) return;
  QApplication::clipboard()->setText(SelectedCellsText(AdvStringGrid1) + "\n");
}

void Tfrmeditor::PasteCells() {
  const int row0 = std::max(0, AdvStringGrid1->currentRow()), col0 = std::max(1, AdvStringGrid1->currentColumn());
  const QStringList lines = QApplication::clipboard()->text().split('\n', Qt::SkipEmptyParts);
  for (int i = 0; i < lines.size() && row0 + i < NotepadRows; ++i) {
    const QStringList cells = lines[i].trimmed().split(QRegularExpression("[\\t ;]+"));
    for (int j = 0; j < cells.size() && col0 + j <= 3; ++j) SetCell(row0 + i, col0 + j, cells[j].toStdString());
  }
  for (int r = 0; r < NotepadRows; ++r)
    if (Valid(Num(QString::fromStdString(Cell(r, 1)))) && Cell(r, 2).empty()) SetCell(r, 2, "1");
  FormToRecord(Points[static_cast<size_t>(CurrentPoint)]);
  RedrawChart();
}

void Tfrmeditor::keyPressEvent(QKeyEvent* e) {
  if (AdvStringGrid1->hasFocus()) {
    if (e->matches(QKeySequence::Copy)) {
      CopyCells();
      return;
    }
    if (e->matches(QKeySequence::Paste)) {
      PasteCells();
      return;
    }
    if (e->key() == Qt::Key_Delete && AdvStringGrid1->currentColumn() > 0) {
      SetCell(AdvStringGrid1->currentRow(), AdvStringGrid1->currentColumn(), std::string());
      FormToRecord(Points[static_cast<size_t>(CurrentPoint)]);
      RedrawChart();
      return;
    }
  }
  QDialog::keyPressEvent(e);
}

// ---------------------------------------------------------------- files

bool Tfrmeditor::SaveDatabase(const QString& FileName) {
  if (Points.empty()) InitNotepad();
  FormToRecord(Points[static_cast<size_t>(CurrentPoint)]);
  std::string message;
  const std::string name = WithExtension(FileName.toStdString(), ".txt");
  if (!SaveNotepadDatabase(name, Points, message)) {
    CurrentPrompt().ShowMessage(message);
    return false;
  }
  MarkReadingsKept();
  return true;
}

bool Tfrmeditor::LoadDatabase(const QString& FileName) {
  std::string message;
  if (!LoadNotepadDatabase(FileName.toStdString(), Points, message)) {
    CurrentPrompt().ShowMessage(message);
    return false;
  }
  CurrentPoint = 0;
  if (Points.empty())
    InitNotepad();  // a database of no point starts a new notepad
  else
    RecordToForm(Points[0]);
  RefreshCounter();
  MarkReadingsKept();
  return true;
}

bool Tfrmeditor::GotoInterpretation() {
  if (Points.empty()) return false;
  FormToRecord(Points[static_cast<size_t>(CurrentPoint)]);
  std::string message;
  if (!WriteNotepadFieldData(HandOverFile, Points, message)) {
    CurrentPrompt().ShowMessage(message);
    return false;
  }
  MarkReadingsKept();
  accept();
  return true;
}

void Tfrmeditor::MarkReadingsKept() { keptText_ = Points.empty() ? std::string() : NotepadDatabaseText(Points); }

bool Tfrmeditor::HasUnsavedReadings() {
  if (Points.empty()) return false;
  FormToRecord(Points[static_cast<size_t>(CurrentPoint)]);
  bool typed = false;
  for (const datasheet& p : Points)
    for (const arofstrM& column : p.Columns)
      for (const std::string& cell : column) typed = typed || !cell.empty();
  return typed && NotepadDatabaseText(Points) != keptText_;
}

void Tfrmeditor::reject() {
  // Typing readings off an instrument's display is slow work: a stray Esc
  // or a closed window must not throw it away unasked.
  if (isVisible() && HasUnsavedReadings() &&
      !CurrentPrompt().AskYesNo("The TEM notepad holds readings that were not saved.\n\nClose it and discard them?",
                                false))
    return;
  QDialog::reject();
}
