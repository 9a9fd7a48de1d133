/*
 * Edits the setup of one station in a tabbed dialog, on a copy. LoadFromProject fills WorkStation
 * and LoadedStation from the current station, the Show methods fill the widgets from WorkStation,
 * the Store methods take the widgets back into it, and the two Apply buttons write it to the
 * project and recompute. The indices receiver_ and sweep_ say which entry the widgets stand for,
 * so fields must be stored before either index moves. While filling_ is set, handlers that check
 * it ignore changes made by code. The geometry charts draw from WorkStation, the waveform from the
 * time fields as typed.
 */
#include "app/station_params_dialog.h"

#include <QAction>
#include <algorithm>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QSplitter>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/pulse_shape_dialog.h"
#include "app/table_cells.h"
#include "charts/view_state.h"
#include "chartkit/chart.h"
#include "chartkit/chart_series.h"
#include "core/globals.h"
#include "core/number_text.h"
#include "core/prompt.h"
#include "core/services.h"
#include "forward/station_setup.h"
#include "uikit/asking_window.h"
#include "uikit/widget_text.h"

namespace {

// These are tab indices, so they must follow the order in which the constructor builds the pages.
// Button2Click also casts the tab index to SetupPage, which ties that type to the same order.
enum { kSurveyPage = 0, kTransmitterPage = 1, kReceiverPage = 2, kTimePage = 3 };

const ChartColor kRed = ChartRgb(255, 0, 0);
const ChartColor kBlue = ChartRgb(0, 0, 255);
const ChartColor kBlack = ChartRgb(0, 0, 0);

// Sweep and gate times are kept in seconds and shown in microseconds: 0.002 s appears as 2000.
QString Us(double seconds) { return FixedText(SecondsToMicroseconds(seconds), 0); }
double Read(const QLineEdit* e) { return StrToFloatOrMissing(e->text().toStdString(), false, 0, 0); }

// Column 0 holds the row label and columns 1 and 2 the coordinates; the handler that copies a
// shared centre relies on these positions. The custom menu policy is what makes the table emit the
// request that opens PointToolsMenu.
QTableWidget* PointTable(QWidget* parent) {
  auto* t = new QTableWidget(0, 3, parent);
  t->setHorizontalHeaderLabels({"#", "X", "Y"});
  t->verticalHeader()->hide();
  t->horizontalHeader()->setStretchLastSection(true);
  t->setContextMenuPolicy(Qt::CustomContextMenu);
  return t;
}

// Row labels of a point table; the label column is not edited.
void SetRows(QTableWidget* t, int rows, const QStringList& labels) {
  // Changing the row count keeps the cells of the rows that remain, so coordinates already typed
  // survive a change of type. Rows beyond the label list get an empty label.
  t->setRowCount(rows);
  for (int r = 0; r < rows; ++r) {
    SetCellText(t, r, 0, r < labels.size() ? labels[r] : QString());
    // The label must be written first, because item() returns null for a cell that has never been
    // set. With only the enabled flag left, the cell can be neither edited nor selected.
    t->item(r, 0)->setFlags(Qt::ItemIsEnabled);
  }
}

// A point is stored as a complex number, with X in the real part and Y in the imaginary part.
void WritePoints(QTableWidget* t, const arofcomplexM& points) {
  PointTableText rows;
  for (const Complex& p : points)
    rows.push_back({FloatToStrFixed(p.Re, 0, true), FloatToStrFixed(p.Im, 0, true)});
  WritePointTable(t, rows);
}

ChartSeries* LineSeries(Chart* c, ChartColor color, const QString& title, bool marks) {
  ChartSeries* s = c->AddSeries(SeriesKind::Line);
  s->SeriesColor = s->Pen.Color = color;
  s->Pointer.Visible = true;
  s->Pointer.Style = psCircle;
  s->Pointer.HorizSize = s->Pointer.VertSize = 3;
  s->Title = title;
  s->Marks.Visible = marks;
  return s;
}

// A chart of one pair of axes (bottom and left).
Chart* PlainChart(QWidget* parent) {
  auto* c = new Chart(parent);
  c->Legend.Visible = false;
  c->TopAxis().Visible = c->RightAxis().Visible = false;
  return c;
}

// Ends the line at the last point so that the next points start a new one.
void BreakLine(ChartSeries* s) {
  // The colour is set on the last point already added, so an empty series is left alone.
  if (s->Count() > 0) s->SetValueColor(s->Count() - 1, kColorNone);
}

}  // namespace

Tlpfrm::Tlpfrm(QWidget* parent) : QDialog(parent) {
  setObjectName("Tlpfrm");
  setWindowTitle("Station parameters");
  setWindowFlag(Qt::WindowStaysOnTopHint);
  Pages = new QTabWidget(this);
  // The order of these calls fixes the tab indices that the page constants name.
  BuildSurveyPage();
  BuildTransmitterPage();
  BuildReceiverPage();
  BuildTimePage();
  PulseForm = new Tpulseform(this);

  Button1 = new QPushButton("Apply", this);
  Button1->setToolTip("Apply all changings to active station");
  Button2 = new QPushButton("Apply to all", this);
  Button2->setToolTip("Apply current TAB changings to all stations");
  Button3 = new QPushButton("Close", this);
  Button3->setToolTip("Apply and close");
  connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
  connect(Button2, &QPushButton::clicked, this, [this] { Button2Click(); });
  connect(Button3, &QPushButton::clicked, this, [this] { Button3Click(); });
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(Button1);
  buttons->addWidget(Button2);
  buttons->addWidget(Button3);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(Pages);
  layout->addLayout(buttons);
  // Connected only after the pages exist: adding the first tab moves the current index from -1 to
  // 0, which would otherwise call PageChanged in the middle of construction.
  connect(Pages, &QTabWidget::currentChanged, this, [this](int i) { PageChanged(i); });
  resize(640, 620);
}

void Tlpfrm::BuildSurveyPage() {
  auto* page = new QWidget;
  Edit7 = new QLineEdit;
  Edit8 = new QLineEdit;
  Edit9 = new QLineEdit;
  Edit10 = new QLineEdit;
  CheckBox4 = new QCheckBox("check it ON if local RX-TX  coordinates is using ");
  auto* form = new QFormLayout;
  form->addRow("X - coordinate", Edit7);
  form->addRow("Y - coordinate", Edit8);
  form->addRow("Z - coordinate", Edit9);
  form->addRow("Sounding title", Edit10);
  form->addRow(CheckBox4);
  Chart1 = PlainChart(page);
  txSeries_ = LineSeries(Chart1, kRed, "TX", true);
  rxSeries_ = LineSeries(Chart1, kBlue, "RX", true);
  Chart2 = PlainChart(page);
  Chart2->BottomAxis().TitleCaption = "X, m";
  Chart2->LeftAxis().TitleCaption = "Y, m";
  // One scale on both axes keeps the plan undistorted, so 100 m east is as long as 100 m north.
  Chart2->LeftAxis().EqualScale = Chart2->BottomAxis().EqualScale = true;
  planStations_ = Chart2->AddSeries(SeriesKind::Point);
  planStations_->ColorEachPoint = true;
  planStations_->Pointer.Style = psCircle;
  planStations_->Marks.Visible = true;
  planStations_->OnClick = [this](ChartSeries&, int i) { PlanClick(i); };
  planTx_ = LineSeries(Chart2, kRed, "TX", false);
  planRx_ = LineSeries(Chart2, kBlue, "RX", false);
  auto* charts = new QSplitter(Qt::Vertical);
  charts->addWidget(Chart1);
  charts->addWidget(Chart2);
  auto* layout = new QVBoxLayout(page);
  layout->addLayout(form);
  layout->addWidget(charts, 1);
  Pages->addTab(page, "Survey");

  // The textEdited signal comes from typing only, not from setText, so filling the fields in
  // ShowStationSetup does not run this handler.
  for (QLineEdit* e : {Edit7, Edit8})
    connect(e, &QLineEdit::textEdited, this, [this, e](const QString& text) {
      // The current station's plan point follows the typed coordinate.
      const double v = StrToFloatOrMissing(text.toStdString(), false, 0, 0);
      // Text that reads as MissingValue, or a plan with no current station, leaves the point where
      // it is. Only the chart moves here; WorkStation takes the text later, through StoreSurvey.
      if (v == MissingValue || PlanIndex < 0 || PlanIndex >= planStations_->Count()) return;
      if (e == Edit7)
        planStations_->SetXValue(PlanIndex, v);
      else
        planStations_->SetYValue(PlanIndex, v);
      Chart2->Repaint();
    });
  // There is no filling_ check here, so setting the box from code redraws as well. LoadFromProject
  // does that before receiver_ is reset for the new station, which is why DrawGeometry has to
  // check receiver_ against the receiver count.
  connect(CheckBox4, &QCheckBox::toggled, this, [this] { DrawGeometry(); });
}

void Tlpfrm::BuildTransmitterPage() {
  auto* page = new QWidget;
  ComboBox1 = new QComboBox;
  // The list index is used directly as the transmitter type, so the items must stay in the order
  // of the Tx constants.
  ComboBox1->addItems({"VMD", "HED", "Line", "Loop", "HMD"});
  AdvStringGrid3 = PointTable(page);
  AdvStringGrid3->installEventFilter(this);
  Edit4 = new QLineEdit;
  Edit4->setToolTip("Elevation of transmitter(above surface).\nSet to zero for all loops and lines");
  auto* form = new QFormLayout;
  form->addRow("Transmitter", ComboBox1);
  form->addRow("Elevation", Edit4);
  auto* layout = new QVBoxLayout(page);
  layout->addLayout(form);
  layout->addWidget(AdvStringGrid3, 1);
  Pages->addTab(page, "Transmitter");
  // Picking a type only reshapes the table; WorkStation learns of it when StoreTransmitter runs.
  // ShowTransmitter sets the rows itself, so the handler stays quiet while filling_ is set.
  connect(ComboBox1, &QComboBox::currentIndexChanged, this, [this](int i) {
    if (!filling_) SetTransmitterRows(i);
  });
  // The menu is built anew for each request, so its square loop entry follows the type selected at
  // that moment.
  connect(AdvStringGrid3, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& p) { PointToolsMenu(AdvStringGrid3)->popup(AdvStringGrid3->viewport()->mapToGlobal(p)); });
}

void Tlpfrm::BuildReceiverPage() {
  auto* page = new QWidget;
  ComboBox3 = new QComboBox;
  ComboBox2 = new QComboBox;
  // As with the transmitter, the index is the receiver type itself, and the order must match the
  // Rx constants.
  ComboBox2->addItems({"Exy", "Line Exy", "Loop Hz", "Hz", "Hxy"});
  AdvStringGrid1 = PointTable(page);
  Edit5 = new QLineEdit;
  Edit11 = new QLineEdit;
  CheckBox3 = new QCheckBox("dF/dt");
  CheckBox2 = new QCheckBox("Same center");
  auto* form = new QFormLayout;
  form->addRow("Receiver", ComboBox3);
  form->addRow("Type", ComboBox2);
  form->addRow("Elevation", Edit5);
  form->addRow("Multiplier", Edit11);
  auto* checks = new QHBoxLayout;
  checks->addWidget(CheckBox3);
  checks->addWidget(CheckBox2);
  checks->addStretch();
  auto* layout = new QVBoxLayout(page);
  layout->addLayout(form);
  layout->addLayout(checks);
  layout->addWidget(AdvStringGrid1, 1);
  Pages->addTab(page, "Receiver");
  connect(ComboBox2, &QComboBox::currentIndexChanged, this, [this](int i) {
    if (!filling_) SetReceiverRows(i);
  });
  connect(ComboBox3, &QComboBox::currentIndexChanged, this, [this](int i) { ReceiverChosen(i); });
  connect(AdvStringGrid1, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& p) { PointToolsMenu(AdvStringGrid1)->popup(AdvStringGrid1->viewport()->mapToGlobal(p)); });
  connect(AdvStringGrid1, &QTableWidget::cellChanged, this, [this](int row, int col) {
    // With "Same center" ticked, an edit of X or Y in the first row is carried to the other
    // receivers, one coordinate at a time. Cells written while filling_ is set are no user edits
    // and are not carried over.
    if (filling_ || row != 0 || (col != 1 && col != 2) || !CheckBox2->isChecked()) return;
    const int type = ComboBox2->currentIndex();
    // Only these three types have their centre in the first row. For a line or a loop that row is
    // the point M, which is not a centre.
    if (type != RxExy && type != RxHz && type != RxHxy) return;
    CopyCentreToOtherReceivers(WorkStation, receiver_, col, CellText(AdvStringGrid1, row, col).toStdString());
  });
  // The wheel never switches the receiver or the sweep by accident.
  ComboBox3->installEventFilter(this);
}

void Tlpfrm::BuildTimePage() {
  auto* page = new QWidget;
  ComboBox4 = new QComboBox;
  ComboBox4->installEventFilter(this);
  ComboBox5 = new QComboBox;
  // The index doubles as the pulse type that ShowTimeMode selects and EnableTimeFields compares.
  ComboBox5->addItems({"Step", "Finite pulse", "User defined"});
  Edit1 = new QLineEdit;
  Edit2 = new QLineEdit;
  Edit3 = new QLineEdit;
  Edit6 = new QLineEdit;
  SpinEdit1 = new QSpinBox;
  SpinEdit1->setRange(1, 10);
  CheckBox1 = new QCheckBox("Unipolar");
  SpeedButton1 = new QToolButton;
  SpeedButton1->setText("Shape...");
  SpeedButton1->setToolTip("Import pulse shape from textfile. ");
  auto* grid = new QGridLayout;
  grid->addWidget(new QLabel("Sweep"), 0, 0);
  grid->addWidget(ComboBox4, 0, 1);
  grid->addWidget(new QLabel("Type"), 0, 2);
  grid->addWidget(ComboBox5, 0, 3);
  grid->addWidget(new QLabel("Pulse, us"), 1, 0);
  grid->addWidget(Edit1, 1, 1);
  grid->addWidget(new QLabel("Pause, us"), 1, 2);
  grid->addWidget(Edit2, 1, 3);
  grid->addWidget(new QLabel("Ramp Front, us"), 2, 0);
  grid->addWidget(Edit3, 2, 1);
  grid->addWidget(new QLabel("Ramp Back, us"), 2, 2);
  grid->addWidget(Edit6, 2, 3);
  grid->addWidget(new QLabel("N Pulses"), 3, 0);
  grid->addWidget(SpinEdit1, 3, 1);
  grid->addWidget(CheckBox1, 3, 2);
  grid->addWidget(SpeedButton1, 3, 3);
  AdvStringGrid2 = new QTableWidget(0, 3, page);
  AdvStringGrid2->verticalHeader()->hide();
  AdvStringGrid2->horizontalHeader()->setStretchLastSection(true);
  Chart3 = PlainChart(page);
  Chart3->Title.Text = "Current sequence plot. ";
  Chart3->BottomAxis().TitleCaption = "T, us";
  waveSeries_ = LineSeries(Chart3, kRed, "I", false);
  waveSeries_->Pointer.Visible = false;
  gateSeries_ = Chart3->AddSeries(SeriesKind::Point);
  gateSeries_->SeriesColor = kBlue;
  gateSeries_->Pointer.Style = psTriangle;
  auto* lower = new QSplitter(Qt::Horizontal);
  lower->addWidget(AdvStringGrid2);
  lower->addWidget(Chart3);
  lower->setStretchFactor(1, 2);
  auto* layout = new QVBoxLayout(page);
  layout->addLayout(grid);
  layout->addWidget(lower, 1);
  Pages->addTab(page, "Time mode");

  connect(ComboBox4, &QComboBox::currentIndexChanged, this, [this](int i) { SweepChosen(i); });
  // The waveform can be redrawn at once because it reads the fields; the chosen type reaches the
  // sweep record only through StoreTimeMode.
  connect(ComboBox5, &QComboBox::currentIndexChanged, this, [this](int i) {
    if (filling_) return;
    EnableTimeFields(i);
    DrawWaveform();
  });
  // Each keystroke redraws the preview, so half-typed numbers have to be expected there.
  for (QLineEdit* e : {Edit1, Edit2, Edit3, Edit6})
    connect(e, &QLineEdit::textEdited, this, [this] { DrawWaveform(); });
  connect(SpinEdit1, &QSpinBox::valueChanged, this, [this] {
    if (!filling_) DrawWaveform();
  });
  connect(CheckBox1, &QCheckBox::toggled, this, [this] {
    if (!filling_) DrawWaveform();
  });
  connect(SpeedButton1, &QToolButton::clicked, this, [this] { EditPulseShape(); });
}

// Makes the project's current station the one being edited. Returns false with no stations or with
// a current index out of range; project_ already points to the new project by then, but the
// working copy and the fields are not refilled.
bool Tlpfrm::LoadFromProject(po& P) {
  project_ = &P;
  if (P.Profile.Stations.empty() || P.CurrentStation < 0 ||
      P.CurrentStation >= static_cast<int>(P.Profile.Stations.size()))
    return false;
  // Done before ShowStationSetup, whose plan is drawn from Profile.AllStations, whereas the edited
  // station is copied from Profile.Stations.
  StoreCurrentLine(P);
  Pages->setTabVisible(kTimePage, TimeDomain);
  // Both tables are emptied because SetRows keeps existing cells: coordinates of the previous
  // station would otherwise remain in rows that the new one has no points for.
  AdvStringGrid1->setRowCount(0);
  AdvStringGrid3->setRowCount(0);
  LoadCurrentStation();
  filling_ = true;
  CheckBox4->setChecked(LocalCoordinatesInUse(P.Profile.Stations.vec()));
  filling_ = false;
  ShowStationSetup();
  CheckBox2->setChecked(SameCentreAtStart(WorkStation));
  // Hiding or showing the time page can change the current tab, so page_ is read from the widget
  // at the end; the next PageChanged stores the page that page_ names.
  page_ = Pages->currentIndex();
  return true;
}

// Starts from a blank StationData so that nothing of the station edited before remains.
// LoadedStation keeps the setup as it was loaded, for ApplySetupToAll to receive beside the edited
// one.
void Tlpfrm::LoadCurrentStation() {
  WorkStation = StationData{};
  CopySetup(project_->Profile.Stations[project_->CurrentStation], WorkStation);
  LoadedStation = WorkStation;
}

void Tlpfrm::ShowStationSetup() {
  // Refilling the receiver list emits index changes. Unguarded, ReceiverChosen could store field
  // texts of the previous station into the new WorkStation.
  filling_ = true;
  Edit7->setText(QString::fromStdString(SurveyNumberText(WorkStation.X)));
  Edit8->setText(QString::fromStdString(SurveyNumberText(WorkStation.Y)));
  Edit9->setText(QString::fromStdString(SurveyNumberText(WorkStation.Z)));
  Edit10->setText(QString::fromStdString(WorkStation.Title));
  const auto& rs = WorkStation.Setup.Receivers;
  ComboBox3->clear();
  for (size_t i = 0; i < rs.size(); ++i) ComboBox3->addItem("rec" + QString::number(i + 1));
  receiver_ = 0;
  ComboBox3->setCurrentIndex(rs.empty() ? -1 : 0);
  ComboBox3->setEnabled(rs.size() > 1);
  ComboBox2->setEnabled(rs.empty() || rs[0].Tag1 != 2);
  FillSweepList();
  // The flag is released here because the Show methods below set it and clear it themselves. It
  // does not nest: holding it around them would have no effect after the first one returned.
  filling_ = false;
  ShowReceiver();
  DrawGeometry();
  ShowTransmitter();
  ShowTimeMode();
  RebuildPlan();
}

// Lists the sweeps of the current receiver and goes back to the first. With no sweeps the list
// index is -1 but sweep_ is still 0, so users of sweep_ must compare it with the sweep count.
void Tlpfrm::FillSweepList() {
  // ReceiverChosen calls this with the flag clear and ShowStationSetup with it set, so the earlier
  // value is put back instead of false.
  const bool was = filling_;
  filling_ = true;
  ComboBox4->clear();
  const auto& rs = WorkStation.Setup.Receivers;
  const int n = receiver_ < static_cast<int>(rs.size()) ? static_cast<int>(rs[receiver_].Sweeps.size()) : 0;
  for (int i = 0; i < n; ++i) ComboBox4->addItem("sweep" + QString::number(i + 1));
  sweep_ = 0;
  ComboBox4->setCurrentIndex(n > 0 ? 0 : -1);
  ComboBox4->setEnabled(n > 1);
  filling_ = was;
}

// Gives the table as many rows as the type can use points. A type outside the list, such as -1 for
// no selection, leaves the rows as they are and disables the elevation.
void Tlpfrm::SetTransmitterRows(int type) {
  switch (type) {
    case TxVMD:
      SetRows(AdvStringGrid3, 1, {"Center"});
      break;
    case TxHED:
    case TxHMD:
      SetRows(AdvStringGrid3, 2, {"Center", "CosXY"});
      break;
    case TxLine:
      SetRows(AdvStringGrid3, 2, {"A", "B"});
      break;
    case TxLoop:
      // A loop may have up to 32 corners here; the 16 letters label the first half and the other
      // rows stay unlabelled.
      SetRows(AdvStringGrid3, 32, {"A", "B", "C", "D", "E", "F", "G", "H", "I", "K", "L", "M", "N", "O", "P", "R"});
      break;
    default:
      break;
  }
  Edit4->setEnabled(type == TxVMD || type == TxLoop || type == TxHMD);
}

// Sets the rows for the type alone; ShowReceiver enlarges the table afterwards for a loop with
// more corners.
void Tlpfrm::SetReceiverRows(int type) {
  switch (type) {
    case RxExy:
    case RxHxy:
      SetRows(AdvStringGrid1, 2, {"Center", "CosXY"});
      break;
    case RxLineExy:
      SetRows(AdvStringGrid1, 2, {"M", "N"});
      break;
    case RxLoopHz:
      SetRows(AdvStringGrid1, 4, {"M", "N", "O", "P"});
      break;
    case RxHz:
      SetRows(AdvStringGrid1, 1, {"Center"});
      break;
    default:
      break;
  }
  // Disabling the field does not empty it: StoreReceiver passes its text on whatever the type.
  Edit5->setEnabled(type == RxHz || type == RxHxy);
}

// Type and points are looked up with receiver_ because a receiver can carry transmitter points of
// its own, in TxGeometry, in place of the common ones.
void Tlpfrm::ShowTransmitter() {
  filling_ = true;
  const int type = ShownTransmitterType(WorkStation, receiver_);
  ComboBox1->setCurrentIndex(type);
  // A negative type means there is none to show, and the list is then locked with nothing
  // selected.
  ComboBox1->setEnabled(type >= 0);
  // Called directly because the list's own handler is silent while filling_ is set. The rows are
  // set up before the points are written into them.
  SetTransmitterRows(type);
  WritePoints(AdvStringGrid3, ShownTransmitterPoints(WorkStation, receiver_));
  Edit4->setText(FixedText(WorkStation.Setup.TxElevation, 0));
  filling_ = false;
}

void Tlpfrm::ShowReceiver() {
  const auto& rs = WorkStation.Setup.Receivers;
  if (receiver_ >= static_cast<int>(rs.size())) return;
  filling_ = true;
  const ABCDMNOPrecords& r = rs[receiver_];
  ComboBox2->setCurrentIndex(r.RxType);
  SetReceiverRows(r.RxType);
  const arofcomplexM points = ShownReceiverPoints(WorkStation, receiver_);
  // SetReceiverRows gives a loop four rows. Six stored corners widen the table to six, while three
  // still leave four rows to type in.
  if (r.RxType == RxLoopHz) AdvStringGrid1->setRowCount(std::max<int>(4, static_cast<int>(points.size())));
  WritePoints(AdvStringGrid1, points);
  Edit5->setText(FixedText(WorkStation.Setup.RxElevation, 0));
  Edit11->setText(FixedText(r.Factor, 1));
  CheckBox3->setChecked(r.DfDt);
  filling_ = false;
}

// The leading :: selects the free function. Without it the name would resolve to this member,
// which takes no arguments. The table and the elevation are handed over as text, and the reading
// is done there.
bool Tlpfrm::StoreTransmitter() {
  return ::StoreTransmitter(WorkStation, receiver_, ComboBox1->currentIndex(), ReadPointTable(AdvStringGrid3),
                            Edit4->text().toStdString());
}

bool Tlpfrm::StoreReceiver() {
  // The fields are filled by position. Elevation and multiplier are both strings, so swapping them
  // would still compile.
  const ReceiverFields f{ComboBox2->currentIndex(), Edit5->text().toStdString(), Edit11->text().toStdString(),
                         CheckBox3->isChecked()};
  return ::StoreReceiver(WorkStation, receiver_, ReadPointTable(AdvStringGrid1), f);
}

void Tlpfrm::StoreTimeMode() {
  // Nothing is taken while the dialog is hidden or outside the time domain, when the time page is
  // not on show. The sweep then keeps the values it has.
  if (!isVisible() || !IsTimeDomainPage()) return;
  // Pulse, pause, front ramp and back ramp are four strings in a row, matched by position only, so
  // their order here must follow TimeModeFields.
  const TimeModeFields f{ComboBox5->currentIndex(), Edit1->text().toStdString(), Edit2->text().toStdString(),
                         Edit3->text().toStdString(), Edit6->text().toStdString(), SpinEdit1->value(),
                         CheckBox1->isChecked()};
  ::StoreTimeMode(WorkStation, receiver_, sweep_, f);
}

void Tlpfrm::StoreSurvey() {
  ::StoreSurvey(WorkStation, {Edit7->text().toStdString(), Edit8->text().toStdString(), Edit9->text().toStdString(),
                              Edit10->text().toStdString()});
}

bool Tlpfrm::IsTimeDomainPage() const { return TimeDomain; }

// A finite pulse opens the four times and the pulse count, a user shape opens the count and the
// Shape button, and a step opens none of them. The unipolar box stays as it is.
void Tlpfrm::EnableTimeFields(int type) {
  const bool finite = type == PulseFinite;
  for (QLineEdit* e : {Edit1, Edit2, Edit3, Edit6}) e->setEnabled(finite);
  SpinEdit1->setEnabled(type != PulseStep);
  SpeedButton1->setEnabled(type == PulseUserDefined);
}

void Tlpfrm::ShowTimeMode() {
  const auto& rs = WorkStation.Setup.Receivers;
  // Cleared before the early return, so a station without receivers shows an empty gate table and
  // not the gates of the one before.
  AdvStringGrid2->setRowCount(0);
  if (receiver_ >= static_cast<int>(rs.size())) return;
  const ABCDMNOPrecords& r = rs[receiver_];
  filling_ = true;
  ComboBox4->setEnabled(r.Sweeps.size() > 1);
  if (!r.Sweeps.empty()) {
    // Keeps sweep_ within the receiver's sweeps: an index of 2 with two sweeps becomes 1.
    sweep_ = std::min(sweep_, static_cast<int>(r.Sweeps.size()) - 1);
    const timerecord& t = r.Sweeps[sweep_];
    ComboBox5->setCurrentIndex(t.PulseType);
    Edit1->setText(Us(t.Pulse));
    Edit2->setText(Us(t.Pause));
    Edit3->setText(Us(t.RampFront));
    Edit6->setText(Us(t.RampBack));
    SpinEdit1->setValue(t.Pulses);
    CheckBox1->setChecked(t.Unipolar);
    EnableTimeFields(t.PulseType);
  }
  bool window = false;
  // These pointers refer into WorkStation's gate list and hold only while that list is not
  // resized. They are used up before the method ends.
  std::vector<const tttkrecord*> listed;
  for (const tttkrecord& g : r.Gates) {
    // In the time domain only gates of the chosen sweep are listed; otherwise the sweep number
    // does not filter and the whole list is shown.
    if (TimeDomain && g.Sweep != sweep_) continue;
    listed.push_back(&g);
  }
  // One gate with a window is enough, in whichever sweep, so the columns do not come and go as the
  // user moves between sweeps of a receiver.
  if (TimeDomain)
    for (const tttkrecord& g : r.Gates) window = window || g.Window != 0;
  AdvStringGrid2->setColumnCount(window ? 4 : 3);
  // Qt ignores labels beyond the column count, so "wnd" is dropped when there are three columns.
  AdvStringGrid2->setHorizontalHeaderLabels({"#", "t, us", "sweep", "wnd"});
  const int widths[] = {32, 70, 48, 60};
  for (int c = 0; c < AdvStringGrid2->columnCount(); ++c) AdvStringGrid2->setColumnWidth(c, widths[c]);
  AdvStringGrid2->setRowCount(static_cast<int>(listed.size()));
  for (int i = 0; i < static_cast<int>(listed.size()); ++i) {
    // Numbers the listed gates from 1, not by their place in the receiver's gate list.
    SetCellText(AdvStringGrid2, i, 0, QString::number(i + 1));
    SetCellText(AdvStringGrid2, i, 1, Us(listed[i]->Time));
    // Sweeps are stored from 0 and shown from 1, in line with the names in the sweep list.
    SetCellText(AdvStringGrid2, i, 2, QString::number(listed[i]->Sweep + 1));
    if (window) SetCellText(AdvStringGrid2, i, 3, Us(listed[i]->Window));
  }
  filling_ = false;
  // Comes last because the preview is read back from the fields filled above.
  DrawWaveform();
}

// Previews the sweep from the field texts, so that it follows typing before anything is stored.
// Only the user shape and the gates, which have no input fields here, come from WorkStation.
void Tlpfrm::DrawWaveform() {
  waveSeries_->Clear();
  gateSeries_->Clear();
  const auto& rs = WorkStation.Setup.Receivers;
  // With no such receiver or sweep both series stay empty, and the repaint below wipes the earlier
  // plot.
  if (receiver_ < static_cast<int>(rs.size()) && sweep_ < static_cast<int>(rs[receiver_].Sweeps.size())) {
    WaveformFields f;
    f.PulseType = ComboBox5->currentIndex();
    f.Pulse = Read(Edit1);
    f.Pause = Read(Edit2);
    f.RampFront = Read(Edit3);
    f.RampBack = Read(Edit6);
    f.Pulses = SpinEdit1->value();
    f.Unipolar = CheckBox1->isChecked();
    const WaveformPreview w =
        BuildWaveformPreview(f, rs[receiver_].Sweeps[sweep_].UserShape, rs[receiver_].Gates, sweep_);
    for (const Complex& p : w.Current) waveSeries_->AddXY(p.Re, p.Im);
    for (const Complex& p : w.Gates) gateSeries_->AddXY(p.Re, p.Im);
  }
  Chart3->Repaint();
}

// Draws transmitter and receivers in their own coordinates on the upper chart, then copies both to
// the plan. It reads WorkStation, so edits still in the tables show only after they are stored.
void Tlpfrm::DrawGeometry() {
  for (ChartSeries* s : {txSeries_, rxSeries_, planTx_, planRx_}) s->Clear();
  const multireceiver& m = WorkStation.Setup;
  // Transmitter points belonging to the selected receiver take precedence over those common to the
  // station.
  const arofcomplexM& tx = receiver_ < static_cast<int>(m.Receivers.size()) &&
                                   !m.Receivers[receiver_].TxGeometry.empty()
                               ? m.Receivers[receiver_].TxGeometry
                               : m.TxGeometry;
  if (!tx.empty()) {
    switch (m.TxType) {
      case TxVMD:
        // Dipoles are drawn as one labelled point. The second row of HED and HMD, labelled CosXY
        // in the table, is not plotted as a position.
        txSeries_->AddXY(tx[0].Re, tx[0].Im, "VMD");
        break;
      case TxHED:
        txSeries_->AddXY(tx[0].Re, tx[0].Im, "Exy");
        break;
      case TxHMD:
        txSeries_->AddXY(tx[0].Re, tx[0].Im, "HMD");
        break;
      case TxLine:
        txSeries_->AddXY(tx[0].Re, tx[0].Im, "A");
        // A line may hold just one point so far; then only A is drawn.
        if (tx.size() > 1) txSeries_->AddXY(tx[1].Re, tx[1].Im, "B");
        break;
      default:
        for (const Complex& p : tx) txSeries_->AddXY(p.Re, p.Im);
        break;
    }
  }
  for (int i = 0; i < static_cast<int>(m.Receivers.size()); ++i) {
    const ABCDMNOPrecords& r = m.Receivers[i];
    if (r.RxGeometry.empty()) continue;
    const bool selected = i == receiver_;
    // Other receivers are drawn too, but only the selected one carries labels, which tells it
    // apart.
    auto add = [&](const Complex& p, const char* label) { rxSeries_->AddXY(p.Re, p.Im, selected ? label : ""); };
    switch (r.RxType) {
      case RxLineExy:
        add(r.RxGeometry[0], "M");
        if (r.RxGeometry.size() > 1) add(r.RxGeometry[1], "N");
        break;
      case RxLoopHz:
        for (size_t k = 0; k < r.RxGeometry.size(); ++k) add(r.RxGeometry[k], k == 0 ? "Loop" : "");
        // Repeating the first corner closes the outline: a loop of four corners becomes five
        // plotted points.
        add(r.RxGeometry[0], "");
        break;
      default:
        add(r.RxGeometry[0], r.RxType == RxExy ? "Exy" : r.RxType == RxHz ? "Hz" : "Hxy");
        break;
    }
    // Without the break the line would run on from this receiver to the first point of the next.
    BreakLine(rxSeries_);
  }
  // The plan repeats both, moved to the station when the points are relative to it.
  const double dx = CheckBox4->isChecked() ? WorkStation.X : 0, dy = CheckBox4->isChecked() ? WorkStation.Y : 0;
  // The plan series were cleared above and receive the same points in the same order, so one index
  // serves both. With local coordinates, a point at X = -50 of a station at X = 500 lands at 450.
  for (auto [from, to] : {std::pair{txSeries_, planTx_}, std::pair{rxSeries_, planRx_}})
    for (int i = 0; i < from->Count(); ++i) {
      to->AddXY(from->XValue(i) + dx, from->YValue(i) + dy);
      // The breaks between receivers have to be copied as well, or the plan would join them.
      if (from->DrawColor(i) == kColorNone) to->SetValueColor(i, kColorNone);
    }
  Chart1->Repaint();
  Chart2->Repaint();
}

// Plots every station of the project: the current one red, the rest of the current line blue, the
// others black. Point i is AllStations[i], so PlanIndex is valid for both the series and that
// list.
void Tlpfrm::RebuildPlan() {
  planStations_->Clear();
  // While this is -1, typing a coordinate moves no point.
  PlanIndex = -1;
  if (!project_) return;
  const ProfileData& prof = project_->Profile;
  std::vector<int> inLine;
  if (!prof.Lines.empty() && prof.CurrentLine >= 0 && prof.CurrentLine < static_cast<int>(prof.Lines.size()))
    inLine = prof.Lines[prof.CurrentLine].StationIndices;
  int current = project_->CurrentStation;
  // With lines defined, CurrentStation counts within the current line and has to be translated:
  // position 2 in a line made of stations 4, 7 and 9 is station 9. A position outside the line
  // gives -1, and no point is red.
  if (!prof.Lines.empty()) current = current >= 0 && current < static_cast<int>(inLine.size()) ? inLine[current] : -1;
  for (int i = 0; i < static_cast<int>(prof.AllStations.size()); ++i) {
    const StationData& s = prof.AllStations[i];
    // Without lines every station counts as a member.
    const bool member = prof.Lines.empty() || std::find(inLine.begin(), inLine.end(), i) != inLine.end();
    const ChartColor color = i == current ? kRed : member ? kBlue : kBlack;
    planStations_->AddXY(s.X, s.Y, QString::fromStdString(s.Title), color);
  }
  PlanIndex = current;
  Chart2->Repaint();
}

// Makes the clicked station current. The index belongs to AllStations while CurrentStation counts
// in Profile.Stations, so the station is looked up by its coordinates. The first match wins when
// two share a place, and with no match nothing happens.
void Tlpfrm::PlanClick(int index) {
  if (!project_ || index < 0 || index >= planStations_->Count()) return;
  const double x = planStations_->XValue(index), y = planStations_->YValue(index);
  auto& st = project_->Profile.Stations;
  for (int i = 0; i < static_cast<int>(st.size()); ++i) {
    if (st[i].X != x || st[i].Y != y) continue;
    CurrentViews().ShowStation(*project_, i, false);
    project_->CurrentStation = i;
    // Replaces the working copy, so edits not yet applied to the project are dropped at this
    // point.
    LoadCurrentStation();
    ShowStationSetup();
    return;
  }
}

void Tlpfrm::PageChanged(int index) {
  // Leaving a page takes its fields into the working copy.
  switch (page_) {
    case kSurveyPage:
      StoreSurvey();
      break;
    case kTransmitterPage:
      StoreTransmitter();
      break;
    case kReceiverPage:
      StoreReceiver();
      break;
    case kTimePage:
      StoreTimeMode();
      break;
  }
  // Updated only after the switch above, which needs the page being left; the signal itself brings
  // just the new index.
  page_ = index;
  switch (index) {
    case kSurveyPage:
      // The drawing depends on both geometry pages, so both are taken into WorkStation before it,
      // whichever page was left.
      StoreReceiver();
      StoreTransmitter();
      DrawGeometry();
      break;
    case kTransmitterPage:
      ShowTransmitter();
      break;
    case kReceiverPage:
      ShowReceiver();
      break;
    case kTimePage:
      ShowTimeMode();
      break;
  }
}

void Tlpfrm::ReceiverChosen(int index) {
  // Clearing the list reports -1, and choosing the same receiver again changes nothing; neither
  // may store or refill.
  if (filling_ || index < 0 || index == receiver_) return;
  // The pages of the receiver being left are kept first.
  StoreReceiver();
  StoreTimeMode();
  receiver_ = index;
  // The sweeps belong to the receiver, so the list is rebuilt and sweep_ returns to the first one.
  FillSweepList();
  if (!isVisible()) return;
  ShowTimeMode();
  ShowReceiver();
  // The list has one entry per receiver, which keeps receiver_ within range here.
  const auto& rs = WorkStation.Setup.Receivers;
  if (!rs[receiver_].TxGeometry.empty()) ShowTransmitter();
}

void Tlpfrm::SweepChosen(int index) {
  if (filling_ || index < 0 || index == sweep_) return;
  // Has to run while sweep_ still names the sweep being left; afterwards its times would go into
  // the record of the new one.
  StoreTimeMode();
  sweep_ = index;
  ShowTimeMode();
}

void Tlpfrm::EditPulseShape() {
  auto& rs = WorkStation.Setup.Receivers;
  if (receiver_ >= static_cast<int>(rs.size()) || sweep_ >= static_cast<int>(rs[receiver_].Sweeps.size())) return;
  // A reference into WorkStation: the edited shape goes straight into the working copy and does
  // not wait for StoreTimeMode.
  arofcomplexM& shape = rs[receiver_].Sweeps[sweep_].UserShape;
  shape = PulseForm->EditShape(shape);
  DrawWaveform();
}

// Computes the current station's response anew and shows it. The project pointer is used
// unchecked, so callers must have tested it.
void Tlpfrm::RecomputeCurrent() {
  po& P = *project_;
  if (P.CurrentStation < 0 || P.CurrentStation >= static_cast<int>(P.Profile.Stations.size())) return;
  Engine().StationForwardResponse(P, P.CurrentStation);
  CurrentViews().ShowStation(P, P.CurrentStation, true);
}

void Tlpfrm::Button1Click() {
  if (!project_) return;
  // All pages are stored, since the fields of the page on show have not passed through PageChanged
  // yet.
  StoreTransmitter();
  StoreReceiver();
  StoreTimeMode();
  StoreSurvey();
  ApplySetupToStation(*project_, WorkStation);
  RecomputeCurrent();
}

void Tlpfrm::Button2Click() {
  // The survey page is left out: coordinates and title describe a single station and are not
  // spread to the others.
  if (!project_ || Pages->currentIndex() == kSurveyPage) return;
  ApplyToAllInputs in;
  in.Page = static_cast<SetupPage>(Pages->currentIndex());
  in.Receiver = receiver_;
  // Must be compared before the stores below, which take the text into WorkStation and so would
  // hide the edit. Both sides are text in the format the field was filled with, so rounding in the
  // display does not count as a change.
  in.TxElevationEdited = Edit4->text() != FixedText(WorkStation.Setup.TxElevation, 0);
  in.RxElevationEdited = Edit5->text() != FixedText(WorkStation.Setup.RxElevation, 0);
  StoreTransmitter();
  StoreReceiver();
  StoreTimeMode();
  StoreSurvey();
  ApplySetupToAll(*project_, WorkStation, LoadedStation, in);
  RecomputeCurrent();
}

void Tlpfrm::Button3Click() { accept(); }

// Works on the table text only; the new corners reach WorkStation with the next store.
void Tlpfrm::SquareLoopTool(QTableWidget* table) {
  const AskingFrom asking(this);
  PointTableText rows = ReadPointTable(table);
  // The loop's own side is proposed: OK alone keeps its size.
  const auto text = CurrentPrompt().InputText("", "Enter side of loop,m", SquareLoopSideText(rows));
  if (!text) return;  // cancelled: the table stays as it is
  WriteSquareLoop(rows, StrToFloatOrMissing(*text, false, 0, 0));
  WritePointTable(table, rows);
}

void Tlpfrm::TurnOverTool(QTableWidget* table) {
  // The geometry follows the type selected in the list, which may not have been stored in
  // WorkStation yet.
  const PointGeometry g = table == AdvStringGrid3 ? TransmitterGeometry(ComboBox1->currentIndex())
                                                  : ReceiverGeometry(ComboBox2->currentIndex());
  PointTableText rows = ReadPointTable(table);
  TurnOverPoints(rows, g);
  WritePointTable(table, rows);
}

void Tlpfrm::GetSizeTool(QTableWidget* table) {
  const PointGeometry g = table == AdvStringGrid3 ? TransmitterGeometry(ComboBox1->currentIndex())
                                                  : ReceiverGeometry(ComboBox2->currentIndex());
  const AskingFrom asking(this);
  // Points that give no size text bring up no message.
  if (const auto size = PointsSizeText(ReadPointTable(table), g)) CurrentPrompt().ShowMessage(*size);
}

QMenu* Tlpfrm::PointToolsMenu(QTableWidget* table) {
  auto* menu = new QMenu(this);
  // The menu is shown with popup, which returns at once, so no caller is left to delete it. This
  // attribute frees it when it closes.
  menu->setAttribute(Qt::WA_DeleteOnClose);
  // A square makes sense for a loop only, so the entry is enabled by the type selected for the
  // table in question.
  QAction* square = menu->addAction("Create square loop ");
  square->setEnabled(table == AdvStringGrid3 ? ComboBox1->currentIndex() == TxLoop
                                             : ComboBox2->currentIndex() == RxLoopHz);
  connect(square, &QAction::triggered, this, [this, table] { SquareLoopTool(table); });
  connect(menu->addAction("Turn over"), &QAction::triggered, this, [this, table] { TurnOverTool(table); });
  connect(menu->addAction("Get size"), &QAction::triggered, this, [this, table] { GetSizeTool(table); });
  return menu;
}

bool Tlpfrm::eventFilter(QObject* watched, QEvent* e) {
  // Returning true consumes the event, so the two lists never see the wheel.
  if ((watched == ComboBox3 || watched == ComboBox4) && e->type() == QEvent::Wheel) return true;
  // The transmitter table's own clipboard keys: the points only.
  if (watched == AdvStringGrid3 &&
      TableClipboardKey(
          e, [this] { QApplication::clipboard()->setText(SelectedCellsText(AdvStringGrid3)); },
          [this] {
            PasteCellsText(AdvStringGrid3, QApplication::clipboard()->text(), AdvStringGrid3->currentRow(),
                           AdvStringGrid3->currentColumn(), 1, 2);
          }))
    return true;
  // Events not handled above take the normal route.
  return QDialog::eventFilter(watched, e);
}
