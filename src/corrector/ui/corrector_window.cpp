#include "corrector/ui/corrector_window.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QSplitter>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "chartkit/chart.h"
#include "core/number_text.h"
#include "core/project_image.h"
#include "core/progress_observer.h"
#include "core/prompt.h"
#include "corrector/corrector_edits.h"
#include "corrector/corrector_resistivity.h"
#include "corrector/decay_fit.h"
#include "corrector/field_data_export.h"
#include "corrector/raw_import.h"
#include "corrector/ui/raw_import_dialog.h"
#include "corrector/work_file.h"
#include "maps/ui/map_client_qt.h"
#include "maps/ui/utm_zone_dialog.h"

using namespace corrector;

std::function<bool()> Tfrmcor::AskToBuffer;
std::function<void(Tfrmcor&)> Tfrmcor::ModalRun;

namespace {

// The measured points are split by their drawing style: normal, excluded by
// the user (a diagonal cross), and on the resistivity chart those whose signal
// is negative (a triangle). All three carry the entry index in "TMPINT".
enum SeriesIndex { SMeas, SSpl, SPrev, SNext, SRef, SMarked, SNegative };
constexpr int kMeasuredSeries[] = {SMeas, SMarked, SNegative};
bool Present(double v) { return v != MissingValue; }
QString Q(const std::string& s) { return QString::fromStdString(s); }

QToolButton* Button(QWidget* parent, QLayout* layout, const QString& text, const QString& hint = {}) {
  auto* b = new QToolButton(parent);
  b->setText(text);
  if (!hint.isEmpty()) b->setToolTip(hint);
  layout->addWidget(b);
  return b;
}

// A tool button whose right click is reported (the "1D" button).
class RightClickButton : public QToolButton {
 public:
  using QToolButton::QToolButton;
  std::function<void()> OnRightClick;

 protected:
  void mousePressEvent(QMouseEvent* e) override {
    if (e->button() == Qt::RightButton && OnRightClick) {
      OnRightClick();
      return;
    }
    QToolButton::mousePressEvent(e);
  }
};

}  // namespace

Tfrmcor::Tfrmcor(QWidget* parent) : QDialog(parent) {
  setWindowTitle("TDEM-Corrector");
  setObjectName("frmcor");
  resize(1200, 800);
  Import = new Tfrmimptem(this);
  BuildForm();
  ApplyStateToControls();
  UpdateCaptions();
}

Chart* Tfrmcor::NewDecayChart(const QString& title) {
  auto* c = new Chart;
  c->Title.Text = title;
  c->LeftAxis().SetLogarithmic(true);
  c->BottomAxis().SetLogarithmic(true);
  c->LeftAxis().RoundedLimits = true;
  c->TopAxis().Visible = c->RightAxis().Visible = false;
  c->AllowZoom = false;  // the left button marks points
  c->AllowPanning = false;
  const char* names[] = {"Meas", "Spl", "Prev", "Next", "Ref"};
  const ChartColor colors[] = {ChartRgb(0, 0, 255), ChartRgb(255, 0, 0), ChartRgb(0, 160, 0), ChartRgb(160, 0, 160),
                               ChartRgb(0, 0, 0)};
  for (int i = 0; i < 5; ++i) {
    ChartSeries* s = c->AddSeries(i == SMeas ? SeriesKind::Point : SeriesKind::Line);
    s->Title = names[i];
    s->SeriesColor = colors[i];
    s->ShowInLegend = i <= SSpl;
    s->Pointer.Visible = i == SMeas;
    s->Pointer.HorizSize = s->Pointer.VertSize = 3;
    if (i == SMeas) {
      s->ColorEachPoint = true;
      s->AddValueList("TMPINT");
    }
    if (i == SSpl) {
      s->AddValueList("StdError");
      s->AddValueList("StdError");
      s->Pen.Width = 2;
    }
    if (i >= SPrev) s->Pen.Style = 2;  // dotted neighbours
  }
  for (int style : {psDiagCross, psTriangle}) {
    ChartSeries* s = c->AddSeries(SeriesKind::Point);
    s->Title = "Meas";
    s->ShowInLegend = false;
    s->ColorEachPoint = true;
    s->Pointer.Style = style;
    s->Pointer.HorizSize = s->Pointer.VertSize = 4;
    s->AddValueList("TMPINT");
  }
  return c;
}

ChartSeries* Tfrmcor::Meas(Chart* c) const { return c->Series(SMeas); }

int Tfrmcor::MeasuredAt(Chart* c, QPoint p) const {
  for (int s : kMeasuredSeries) {
    const int hit = c->SeriesClicked(*c->Series(s), p);
    if (hit >= 0) return static_cast<int>(c->Series(s)->ListValue(0, hit));
  }
  return -1;
}

void Tfrmcor::BuildForm() {
  auto* top = new QVBoxLayout(this);
  top->setContentsMargins(2, 2, 2, 2);
  PageControl1 = new QTabWidget(this);
  PageControl1->setMaximumHeight(70);
  top->addWidget(PageControl1);

  auto* io = new QWidget;
  auto* iol = new QHBoxLayout(io);
  SpeedButton1 = Button(io, iol, "Open", "Open raw data or work file");
  SpeedButton2 = Button(io, iol, "Save", "Save field data or work file");
  SpeedButton14 = Button(io, iol, "Map", "Load bing map.\r\nCoordinates should be in UTM.");
  SpeedButton4 = Button(io, iol, "Stat", "Processing statistic");
  iol->addWidget(new QLabel(" min"));
  Edit3 = new QLineEdit(io);
  iol->addWidget(Edit3);
  iol->addWidget(new QLabel(" max"));
  Edit4 = new QLineEdit(io);
  iol->addWidget(Edit4);
  iol->addWidget(new QLabel(" num"));
  SpinEdit1 = new QSpinBox(io);
  SpinEdit1->setRange(0, 1000);
  iol->addWidget(SpinEdit1);
  CheckBox3 = new QCheckBox(io);
  iol->addWidget(CheckBox3);
  iol->addStretch();
  PageControl1->addTab(io, "Import/Export");

  auto* pr = new QWidget;
  auto* prl = new QHBoxLayout(pr);
  SpeedButton6 = Button(pr, prl, "<", "Previous station");
  SpeedButton8 = Button(pr, prl, " Z", "Component");
  abcToolbarButton2 = Button(pr, prl, "Edit");
  SpeedButton7 = Button(pr, prl, ">", "Next station");
  abcToolbarButton4 = Button(pr, prl, "Buffer");
  auto* oneD = new RightClickButton(pr);
  oneD->setText("1D");
  prl->addWidget(oneD);
  SpeedButton3 = oneD;
  TrackBar1 = new QSlider(Qt::Horizontal, pr);
  TrackBar1->setRange(0, 10);
  TrackBar1->setValue(5);
  TrackBar1->setToolTip("Smoothness of spline");
  TrackBar1->setMaximumWidth(160);
  prl->addWidget(TrackBar1);
  ComboBox2 = new QComboBox(pr);
  ComboBox2->addItems({"Normal point", "Reference point"});
  prl->addWidget(ComboBox2);
  prl->addStretch();
  PageControl1->addTab(pr, "Processing");

  auto* stack = new QStackedWidget(this);
  top->addWidget(stack, 1);
  Splitter = new QSplitter(Qt::Vertical);
  Chart1 = NewDecayChart("dB(t)/dt");
  Chart2 = NewDecayChart("Apparent resistivity");
  Splitter->addWidget(Chart1);
  Splitter->addWidget(Chart2);
  Splitter->setSizes({400, 400});
  Chart3 = new Chart;
  Chart3->Legend.Visible = false;
  ChartSeries* map = Chart3->AddSeries(SeriesKind::Point);
  map->ColorEachPoint = true;
  map->Marks.Visible = true;
  for (AxisSide side : {AxisSide::Left, AxisSide::Bottom, AxisSide::Right, AxisSide::Top})
    Chart3->Axis(side).EqualScale = true;
  Chart3->LeftAxis().DrawRuler = Chart3->BottomAxis().DrawRuler = true;
  Chart3->TopAxis().Visible = Chart3->RightAxis().Visible = false;
  // Room around the outermost stations for their labels.
  for (AxisSide side : {AxisSide::Left, AxisSide::Bottom}) {
    Chart3->Axis(side).MinimumOffset = 40;
    Chart3->Axis(side).MaximumOffset = 40;
  }
  Chart3->OnBeforeDrawSeries = [this](QPainter& p) {
    if (!mapImageActive_ || mapImage_.isNull()) return;
    const double x1 = Chart3->BottomAxis().ValueToPosition(mapExtent_[0]);
    const double y1 = Chart3->LeftAxis().ValueToPosition(mapExtent_[1]);
    const double x2 = Chart3->BottomAxis().ValueToPosition(mapExtent_[2]);
    const double y2 = Chart3->LeftAxis().ValueToPosition(mapExtent_[3]);
    p.drawImage(QRectF(QPointF(x1, y1), QPointF(x2, y2)).normalized(), mapImage_);
  };
  Chart3->OnClickSeries = [this](ChartSeries&, int index, Qt::MouseButton) {
    if (index < 0 || index >= static_cast<int>(State.CorrStations.size())) return;
    State.CurrentStation = index;
    ShowStation();
    DrawStationMap();
  };
  stack->addWidget(Splitter);
  stack->addWidget(Chart3);
  auto* status = new QStatusBar(this);
  const int widths[] = {150, 550, 50};
  for (int i = 0; i < 3; ++i) {
    StatusPanels[i] = new QLabel(status);
    StatusPanels[i]->setMinimumWidth(widths[i]);
    status->addWidget(StatusPanels[i], i == 1 ? 1 : 0);
  }
  top->addWidget(status);
  connect(PageControl1, &QTabWidget::currentChanged, this, [this, stack](int page) {
    stack->setCurrentIndex(page == 1 ? 0 : 1);
    if (page == 0) DrawStationMap();
  });
  PageControl1->setCurrentIndex(1);
  stack->setCurrentIndex(0);

  // Menus.
  ComponentMenu = new QMenu(this);
  ComponentItem = ComponentMenu->addAction("Component");
  ItemX = ComponentMenu->addAction("X");
  ItemY = ComponentMenu->addAction("Y");
  ItemZ = ComponentMenu->addAction("Z");
  ComponentMenu->addSeparator();
  DisplayErrorBars = ComponentMenu->addAction("Display error bars");
  DisplayErrorBars->setCheckable(true);
  DisplayErrorBars->setChecked(true);
  for (QAction* a : {ItemX, ItemY, ItemZ}) a->setCheckable(true);
  connect(ItemX, &QAction::triggered, this, [this] { SetComponent(0); });
  connect(ItemY, &QAction::triggered, this, [this] { SetComponent(1); });
  connect(ItemZ, &QAction::triggered, this, [this] { SetComponent(2); });
  connect(DisplayErrorBars, &QAction::toggled, this, [this](bool on) {
    State.DisplayErrorBars = on;
    ShowStation();
  });
  connect(SpeedButton8, &QToolButton::clicked, this, [this] {
    ComponentItem->setEnabled(State.ComponentCount > 1);
    ItemX->setChecked(State.CurrentComponent == 0);
    ItemY->setChecked(State.CurrentComponent == 1);
    ItemZ->setChecked(State.CurrentComponent == 2);
    ItemX->setEnabled(State.ComponentEnabled[0]);
    ItemY->setEnabled(State.ComponentEnabled[1]);
    ItemZ->setEnabled(State.ComponentEnabled[2]);
    ComponentMenu->popup(SpeedButton8->mapToGlobal(QPoint(0, SpeedButton8->height())));
  });

  ProcessingMenu = new QMenu(this);
  SmoothErrorGates = ProcessingMenu->addAction("Smooth error gates");
  UseReferenceSpline = ProcessingMenu->addAction("Use reference spline");
  SignalRho = ProcessingMenu->addAction("Signal|Rho");
  ProcessingMenu->addSeparator();
  ProcessAllItem = ProcessingMenu->addAction("Process all");
  for (QAction* a : {SmoothErrorGates, UseReferenceSpline, SignalRho}) a->setCheckable(true);
  SmoothErrorGates->setChecked(true);
  SignalRho->setChecked(true);
  connect(SmoothErrorGates, &QAction::toggled, this, [this](bool on) {
    State.SmoothErrorGates = on;
    ShowStation();
  });
  connect(UseReferenceSpline, &QAction::toggled, this, [this](bool on) { State.UseReferenceSpline = on; });
  connect(SignalRho, &QAction::toggled, this, [this](bool on) { State.SignalMode = on; });
  connect(ProcessAllItem, &QAction::triggered, this, [this] { ProcessAll(); });
  connect(SpeedButton3, &QToolButton::clicked, this, [this] { ProcessCurrent(); });
  oneD->OnRightClick = [this] {
    if (State.CurrentStation < 0) return;
    State.ProcessingMode = 0;
    UseReferenceSpline->setEnabled(true);
    ProcessingMenu->popup(QCursor::pos());
  };

  EditMenu = new QMenu(this);
  connect(EditMenu->addAction("Deselect "), &QAction::triggered, this, [this] {
    DeselectCurrentComponent(State);
    ShowStation();
  });
  connect(EditMenu->addAction("Deselect comps"), &QAction::triggered, this, [this] {
    DeselectAllComponents(State);
    ShowStation();
  });
  EditMenu->addSeparator();
  connect(EditMenu->addAction("Flip sign"), &QAction::triggered, this, [this] {
    FlipStationSign(State);
    ShowStation();
  });
  QAction* maxPulse = EditMenu->addAction("Convert to max pulse");
  maxPulse->setVisible(false);
  connect(maxPulse, &QAction::triggered, this, [this] {
    NormalizeToMaxPulse(State);
    ShowStation();
  });
  connect(abcToolbarButton2, &QToolButton::clicked, this,
          [this] { EditMenu->popup(abcToolbarButton2->mapToGlobal(QPoint(0, abcToolbarButton2->height()))); });

  StackMenu = new QMenu(this);
  const char* stackItems[] = {"Select stack", "Deselect stack", "Select stack all", "Deselect stack all",
                              "Deselect all", "Flip sign",    "Remove spline"};
  for (int i = 0; i < 7; ++i) {
    QAction* a = StackMenu->addAction(stackItems[i]);
    StackItems << a;
    connect(a, &QAction::triggered, this, [this, i] { StackCommand(i); });
  }

  BufferMenu = new QMenu(this);
  BufferItem1 = BufferMenu->addAction("Buffer item 1");
  BufferItem2 = BufferMenu->addAction("Buffer item 2");
  BufferMenu->addSeparator();
  CurrentStationItem = BufferMenu->addAction("Current station");
  CurrentComponentItem = BufferMenu->addAction("Current component");
  for (QAction* a : {BufferItem1, BufferItem2, CurrentStationItem, CurrentComponentItem}) a->setCheckable(true);
  connect(BufferItem1, &QAction::triggered, this, [this] { ChooseBuffer(1); });
  connect(BufferItem2, &QAction::triggered, this, [this] { ChooseBuffer(2); });
  connect(abcToolbarButton4, &QToolButton::clicked, this, [this] {
    BufferItem1->setChecked(BufferInUse(State, 1));
    BufferItem2->setChecked(BufferInUse(State, 2));
    BufferMenu->popup(abcToolbarButton4->mapToGlobal(QPoint(0, abcToolbarButton4->height())));
  });

  connect(SpeedButton6, &QToolButton::clicked, this, [this] {
    if (State.CurrentStation > 0) --State.CurrentStation;
    ShowStation();
  });
  connect(SpeedButton7, &QToolButton::clicked, this, [this] {
    if (State.CurrentStation + 1 < static_cast<int>(State.CorrStations.size())) ++State.CurrentStation;
    ShowStation();
  });
  connect(ComboBox2, &QComboBox::activated, this, [this](int index) {
    SetPointType(State, index);
    ShowStation();
  });
  connect(TrackBar1, &QSlider::valueChanged, this, [this](int v) { State.Smoothness = v; });
  connect(SpeedButton1, &QToolButton::clicked, this, [this] { OpenCommand(); });
  connect(SpeedButton2, &QToolButton::clicked, this, [this] { SaveCommand(); });
  connect(SpeedButton4, &QToolButton::clicked, this, [this] { ProcessingStatisticCommand(); });
  SpeedButton14->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(SpeedButton14, &QToolButton::clicked, this, [this] { MapPicture(Qt::LeftButton); });
  connect(SpeedButton14, &QToolButton::customContextMenuRequested, this, [this] { MapPicture(Qt::RightButton); });

  // Chart mouse handling.
  Chart* charts[2] = {Chart1, Chart2};
  for (int k = 0; k < 2; ++k) {
    Chart* c = charts[k];
    c->setMouseTracking(true);
    c->OnMouseDown = [this, k](Qt::MouseButton b, Qt::KeyboardModifiers m, int x, int y) { ChartPress(k, b, m, x, y); };
    c->OnMouseMove = [this, k](Qt::KeyboardModifiers m, int x, int y) { ChartMove(k, m, x, y); };
    c->OnMouseUp = [this, k](Qt::MouseButton b, Qt::KeyboardModifiers, int x, int y) { ChartRelease(k, b, x, y); };
    c->OnWheel = [this, k, c](int delta, Qt::KeyboardModifiers, int x, int y) {
      if (c->LegendRect().contains(x, y)) return false;
      CursorRadius[k] = std::clamp(CursorRadius[k] + (delta > 0 ? 1 : -1), 10, 200);
      return true;
    };
    // The window sees the keys first: station stepping and the drag keys.
    c->OnKey = [this](int key, Qt::KeyboardModifiers mods) {
      if (key != Qt::Key_Left && key != Qt::Key_Right && key != Qt::Key_A && key != Qt::Key_S) return false;
      QKeyEvent e(QEvent::KeyPress, key, mods);
      keyPressEvent(&e);
      return true;
    };
    c->OnAfterDraw = [this, k, c](QPainter& p) {
      const QPoint at = c->mapFromGlobal(QCursor::pos());
      if (!c->underMouse() || !c->PlotRect().contains(at)) return;
      p.setPen(QPen(QColor(128, 128, 128), 1, Qt::DotLine));
      p.drawEllipse(at, CursorRadius[k], CursorRadius[k]);
    };
  }
}

void Tfrmcor::ApplyStateToControls() {
  Edit3->setText(Q(State.ExportMinText));
  Edit4->setText(Q(State.ExportMaxText));
  SpinEdit1->setValue(State.ExportCount);
  TrackBar1->setValue(State.Smoothness);
  const QSignalBlocker b1(DisplayErrorBars), b2(SmoothErrorGates), b3(SignalRho), b4(UseReferenceSpline);
  DisplayErrorBars->setChecked(State.DisplayErrorBars);
  SmoothErrorGates->setChecked(State.SmoothErrorGates);
  SignalRho->setChecked(State.SignalMode);
  UseReferenceSpline->setChecked(State.UseReferenceSpline);
  CheckBox3->setChecked(State.InterpolateExport);
  Chart1->LeftAxis().DecadeShift = State.SignalDecades;
}

void Tfrmcor::ReadControlsIntoState() {
  State.ExportMinText = Edit3->text().toStdString();
  State.ExportMaxText = Edit4->text().toStdString();
  State.ExportCount = SpinEdit1->value();
  State.Smoothness = TrackBar1->value();
  State.InterpolateExport = CheckBox3->isChecked();
}

void Tfrmcor::SetStatus(int panel, const QString& text) { StatusPanels[panel]->setText(text); }

void Tfrmcor::UpdateCaptions() {
  const char* names[] = {" X", " Y", " Z"};
  SpeedButton8->setText(State.ComponentCount <= 1 ? "CS" : names[std::clamp(State.CurrentComponent, 0, 2)]);
  SpeedButton3->setText("1D");
}

void Tfrmcor::SetComponent(int c) {
  State.CurrentComponent = c;
  UpdateCaptions();
  ShowStation();
}

bool Tfrmcor::OpenFiles(const QStringList& files, int filterIndex) {
  if (files.isEmpty()) return false;
  if (filterIndex == FormatWorkFile) {
    CorrectorState next = State;
    std::string message;
    if (!ReadWorkFile(files.front().toStdString(), next, &message)) {
      CurrentPrompt().ShowMessage(message);
      return false;
    }
    State = std::move(next);
    ApplyStateToControls();
    ShowStation();
    DrawStationMap();
    UpdateCaptions();
    return true;
  }
  // A refused file or an import without active records keeps the stations
  // shown so far (the raw open builds its new state apart).
  if (!Import->ImportRawFiles(files, filterIndex)) return false;
  Import->ShowModal();
  CorrectorState next = State;
  if (!OpenRawRecords(next, Import->State.alre, Import->ArrayTypeIndex(), Import->MeasurementTypeIndex())) {
    CurrentPrompt().ShowMessage("No active records with a station: nothing was opened.");
    ShowStation();
    return false;
  }
  // Positions converted from degrees are in a zone of their own: the map
  // picture needs it; the project's zone is not touched.
  if (Import->State.UtmZone != 0) next.UtmZone = Import->State.UtmZone;
  State = std::move(next);
  mapImage_ = QImage();
  mapImageActive_ = false;
  ApplyStateToControls();
  DrawStationMap();
  ShowStation();
  UpdateCaptions();
  return true;
}

void Tfrmcor::OpenCommand() {
  QString filter;
  const QStringList names = QFileDialog::getOpenFileNames(
      this, "Open", QString(), "gx7 files (*.gx7 *.GX7);;bem files (*.bem);;usf files (*.usf);;project ttb (*.ttb)",
      &filter);
  if (names.isEmpty()) return;
  const int index = filter.startsWith("gx7") ? 1 : filter.startsWith("bem") ? 2 : filter.startsWith("usf") ? 3 : 4;
  OpenFiles(names, RawFormatForFile(names.front().toStdString(), index));
}

bool Tfrmcor::SaveFile(const QString& path, int filterIndex) {
  ReadControlsIntoState();
  SetTimeWindowFromEdits(State);
  QString name = path;
  const QString ext = filterIndex == 1 ? ".tdf" : ".ttb";
  if (!name.endsWith(ext, Qt::CaseInsensitive)) {
    const int dot = name.lastIndexOf('.');
    if (dot > name.lastIndexOf('/')) name.truncate(dot);
    name += ext;
  }
  std::string message;
  const bool ok = filterIndex == 1 ? ExportFieldData(name.toStdString(), State, &message)
                                   : WriteWorkFile(name.toStdString(), State, &message);
  if (!ok) CurrentPrompt().ShowMessage(message.empty() ? "Cannot write " + name.toStdString() : message);
  return ok;
}

void Tfrmcor::SaveCommand() {
  QString filter;
  const QString name =
      QFileDialog::getSaveFileName(this, "Save", QString(), "tdf files (*.tdf);;project ttb (*.ttb)", &filter);
  if (name.isEmpty()) return;
  SaveFile(name, filter.startsWith("tdf") ? 1 : 2);
}

void Tfrmcor::ShowStation() {
  for (Chart* c : {Chart1, Chart2})
    for (int i = 0; i < c->SeriesCount(); ++i) c->Series(i)->Clear();
  if (State.CurrentStation < 0 || State.CurrentStation >= static_cast<int>(State.CorrStations.size())) {
    Chart1->Repaint();
    Chart2->Repaint();
    return;
  }
  const corrector::stat& st = State.CorrStations[State.CurrentStation];
  const int c = std::clamp(State.CurrentComponent, 0, 2);
  {
    const QSignalBlocker block(ComboBox2);
    ComboBox2->setCurrentIndex(std::clamp(st.PointType, 0, 1));
  }
  const char* comp[] = {" X", " Y", " Z"};
  Chart1->Title.Text = QString(State.BFieldData == 1 ? "B(t)" : "dB(t)/dt") + comp[c];
  Chart2->Title.Text = QString("Apparent resistivity") + comp[c];
  Chart1->LeftAxis().DecadeShift = State.SignalDecades;
  SetStatus(1, Q(StationStatusText(State)));
  for (Chart* ch : {Chart1, Chart2}) ch->Series(SSpl)->ErrorGates = State.DisplayErrorBars;
  const int base = ChartRgb(0, 0, 255);
  for (int k = 0; k < 2; ++k) {
    Chart* ch = k == 0 ? Chart1 : Chart2;
    ChartSeries* meas = ch->Series(SMeas);
    ChartSeries* spl = ch->Series(SSpl);
    const int slot = 2 * c + k;
    double last = -100;
    for (int i = 0; i < static_cast<int>(st.Gates.size()); ++i) {
      const avsentry& e = st.Gates[i];
      if (Present(e.Values[slot])) {
        int r = base & 255, g = (base >> 8) & 255, b = (base >> 16) & 255;
        StackShade(r, g, b, e.Stack, st.Stacks);
        ChartSeries* target = e.Marks[slot] == 1                         ? ch->Series(SMarked)
                              : k == 1 && Present(e.Values[2 * c]) && e.Values[2 * c] < 0 ? ch->Series(SNegative)
                                                                                          : meas;
        // AddXY gives every value list an entry for the new point.
        const int at = target->AddXY(e.Time, e.Values[slot], QString(), ChartRgb(r, g, b));
        target->ValueList(0)[at] = i;
      }
      if (Present(e.Fitted[slot]) && e.Time > last) {
        last = e.Time;
        const double f = e.Fitted[slot], err = e.Errors[slot];
        const int at = spl->AddXY(e.Time, f);
        if (k == 0) {
          spl->ValueList(0)[at] = f - err;
          spl->ValueList(1)[at] = f + err;
        } else {
          spl->ValueList(0)[at] = f > 0 ? std::pow(10.0, std::log10(f) - err) : f;
          spl->ValueList(1)[at] = f > 0 ? std::pow(10.0, std::log10(f) + err) : f;
        }
      }
    }
    auto neighbour = [&](int index, int series) {
      if (index < 0 || index >= static_cast<int>(State.CorrStations.size())) return;
      double t0 = -100;
      for (const avsentry& e : State.CorrStations[index].Gates)
        if (Present(e.Fitted[slot]) && e.Time > t0) {
          t0 = e.Time;
          ch->Series(series)->AddXY(e.Time, e.Fitted[slot]);
        }
    };
    neighbour(State.CurrentStation - 1, SPrev);
    neighbour(State.CurrentStation + 1, SNext);
    if (State.ReferenceStation != State.CurrentStation) neighbour(State.ReferenceStation, SRef);
  }
  Chart1->AdjustAllRanges();
  Chart2->AdjustAllRanges();
  Chart1->Repaint();
  Chart2->Repaint();
}

void Tfrmcor::DrawStationMap() {
  ChartSeries* s = Chart3->Series(0);
  s->Clear();
  for (int i = 0; i < static_cast<int>(State.CorrStations.size()); ++i) {
    const corrector::stat& st = State.CorrStations[i];
    s->AddXY(st.X, st.Y, Q(st.Name.substr(0, 8)),
             i == State.CurrentStation ? ChartRgb(255, 0, 0) : ChartRgb(0, 0, 255));
  }
  Chart3->AdjustAllRanges();
  Chart3->Repaint();
}

void Tfrmcor::ProcessingStatisticCommand() {
  ChartSeries* s = Chart3->Series(0);
  for (int i = 0; i < s->Count() && i < static_cast<int>(State.CorrStations.size()); ++i)
    s->SetLabel(i, Q(ProcessingStatistic(State, i)));
  Chart3->Repaint();
}

void Tfrmcor::ProcessCurrent() {
  if (State.CurrentStation < 0) return;
  ProcessStation(State, State.CurrentStation, SignalRho->isChecked(), SmoothnessLambda(TrackBar1->value()));
  ShowStation();
}

void Tfrmcor::ProcessAll() {
  const int current = State.CurrentStation;
  ProcessAllStations(State, SignalRho->isChecked(), SmoothnessLambda(TrackBar1->value()), [this](int done, int count) {
    const std::string text = std::to_string(done) + "/" + std::to_string(count) + " processed";
    SetStatus(1, Q(text));
    CurrentProgress().Progress(1, text);
    return CurrentProgress().StopPolled();
  });
  State.CurrentStation = current;
  ShowStation();
}

void Tfrmcor::ChooseBuffer(int buffer) {
  bool store = !BufferInUse(State, buffer);
  if (!store) {
    if (AskToBuffer) {
      store = AskToBuffer();
    } else {
      QMessageBox box(QMessageBox::Question, "Working with buffer", "Working with buffer", QMessageBox::NoButton, this);
      QPushButton* to = box.addButton("To buffer", QMessageBox::AcceptRole);
      QPushButton* from = box.addButton("From buffer", QMessageBox::RejectRole);
      box.exec();
      if (box.clickedButton() != to && box.clickedButton() != from) return;
      store = box.clickedButton() == to;
    }
  }
  if (store) {
    StoreBuffer(State, buffer);
  } else {
    RestoreBuffer(State, buffer, CurrentStationItem->isChecked(), CurrentComponentItem->isChecked());
    ShowStation();
  }
}

void Tfrmcor::MarkAt(int chart, QPoint pixel, bool on) {
  Chart* c = chart == 0 ? Chart1 : Chart2;
  const double r = CursorRadius[chart];
  for (int k : kMeasuredSeries) {
    ChartSeries* meas = c->Series(k);
    for (int i = 0; i < meas->Count(); ++i) {
      const double x = c->BottomAxis().ValueToPosition(meas->XValue(i));
      const double y = c->LeftAxis().ValueToPosition(meas->YValue(i));
      if (std::hypot(x - pixel.x(), y - pixel.y()) < r) MarkEntry(State, static_cast<int>(meas->ListValue(0, i)), on);
    }
  }
  ShowStation();
}

void Tfrmcor::ChartPress(int k, Qt::MouseButton b, Qt::KeyboardModifiers m, int x, int y) {
  Chart* c = k == 0 ? Chart1 : Chart2;
  if (m & Qt::ShiftModifier) return;
  if ((m & Qt::ControlModifier) && b == Qt::RightButton) {
    const int hit = MeasuredAt(c, QPoint(x, y));
    if (hit >= 0) {
      MenuEntry = hit;
      MenuChart = k;
    }
    for (int i = 0; i < 4; ++i) StackItems[i]->setEnabled(hit >= 0);
    StackMenu->popup(c->mapToGlobal(QPoint(x, y)));
    return;
  }
  if (k == 1 && dragKey_ != 0) {
    int hit = MeasuredAt(c, QPoint(x, y));
    grabbedFitted_ = false;
    if (hit >= 0) {
      grabbedEntry_ = hit;
    } else if (dragKey_ == 'A' && (hit = c->SeriesClicked(*c->Series(SSpl), QPoint(x, y))) >= 0) {
      // The fitted line: the first entry at that time.
      const double t = c->Series(SSpl)->XValue(hit);
      const auto& gates = State.CorrStations[State.CurrentStation].Gates;
      for (int i = 0; i < static_cast<int>(gates.size()); ++i)
        if (gates[i].Time == t && Present(gates[i].Fitted[2 * State.CurrentComponent + 1])) {
          grabbedEntry_ = i;
          grabbedFitted_ = true;
          break;
        }
    }
    return;
  }
  if (!c->PlotRect().contains(x, y)) return;
  marking_[k] = b == Qt::LeftButton ? 1 : 2;
  MarkAt(k, QPoint(x, y), b == Qt::LeftButton);
}

void Tfrmcor::ChartMove(int k, Qt::KeyboardModifiers, int x, int y) {
  Chart* c = k == 0 ? Chart1 : Chart2;
  if (!c->hasFocus()) c->setFocus();
  SetStatus(0, QString::number(c->BottomAxis().CalcPosPoint(x), 'g', 4) + " " +
                   QString::number(c->LeftAxis().CalcPosPoint(y), 'g', 4));
  const int hit = MeasuredAt(c, QPoint(x, y));
  c->setToolTip(hit >= 0 ? Q(EntryTip(State, hit)) : QString());
  if (marking_[k]) MarkAt(k, QPoint(x, y), marking_[k] == 1);
  c->update();
}

void Tfrmcor::ChartRelease(int k, Qt::MouseButton, int, int y) {
  marking_[k] = 0;
  if (k == 1 && grabbedEntry_ >= 0) {
    const double rho = Chart2->LeftAxis().CalcPosPoint(y);
    ShiftResistivity(State, grabbedEntry_, grabbedFitted_, rho, dragKey_ == 'S', dragKey_ == 'A');
    grabbedEntry_ = -1;
    ShowStation();
  }
}

void Tfrmcor::StackCommand(int item) {
  stat* st = State.CurrentStation >= 0 && State.CurrentStation < static_cast<int>(State.CorrStations.size())
                 ? &State.CorrStations[State.CurrentStation]
                 : nullptr;
  if (!st) return;
  const bool entryOk = MenuEntry >= 0 && MenuEntry < static_cast<int>(st->Gates.size());
  switch (item) {
    case 0: case 1:
      if (entryOk) SelectStack(State, MenuEntry, MenuChart, item == 0);
      break;
    case 2: case 3:
      if (entryOk) SelectStackAll(State, MenuEntry, item == 2);
      break;
    case 4: DeselectCurrentComponent(State); break;
    case 5:
      if (entryOk) FlipStackSign(State, st->Gates[MenuEntry].Stack, MenuChart);
      break;
    case 6: RemoveSpline(State); break;
    default: break;
  }
  ShowStation();
}

void Tfrmcor::MapPicture(Qt::MouseButton button) {
  if (button != Qt::LeftButton) {
    mapImageActive_ = false;
    Chart3->Repaint();
    return;
  }
  // The zone dialog works on the program's UtmZone: the corrector's own zone
  // goes in and comes back, and the project's is restored afterwards.
  const int projectZone = UtmZone;
  UtmZone = State.UtmZone;
  double factor = 1;
  const bool ok = AskUtmZone(this, factor);
  State.UtmZone = UtmZone;
  UtmZone = projectZone;
  if (!ok) return;
  const QRect plot = Chart3->PlotRect();
  mapExtent_[0] = Chart3->BottomAxis().CalcPosPoint(plot.left());
  mapExtent_[1] = Chart3->LeftAxis().CalcPosPoint(plot.top());
  mapExtent_[2] = Chart3->BottomAxis().CalcPosPoint(plot.right());
  mapExtent_[3] = Chart3->LeftAxis().CalcPosPoint(plot.bottom());
  arofstrM info;
  std::string error;
  mapImage_ = FetchAerialImage(plot.width(), plot.height(), State.UtmZone, factor * mapExtent_[0],
                               factor * mapExtent_[1], factor * mapExtent_[2], factor * mapExtent_[3], info, error,
                               this);
  mapImageActive_ = !mapImage_.isNull();
  if (!error.empty()) CurrentPrompt().ShowMessage(error);
  Chart3->Repaint();
}

void Tfrmcor::keyPressEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_Left) {
    if (State.CurrentStation > 0) --State.CurrentStation;
    ShowStation();
    return;
  }
  if (e->key() == Qt::Key_Right) {
    if (State.CurrentStation + 1 < static_cast<int>(State.CorrStations.size())) ++State.CurrentStation;
    ShowStation();
    return;
  }
  if (e->key() == Qt::Key_A || e->key() == Qt::Key_S) {
    dragKey_ = e->key() == Qt::Key_A ? 'A' : 'S';
    return;
  }
  QDialog::keyPressEvent(e);
}

void Tfrmcor::keyReleaseEvent(QKeyEvent* e) {
  if (!e->isAutoRepeat()) dragKey_ = 0;
  QDialog::keyReleaseEvent(e);
}

void ShowCorrectorWindow(QWidget* parent) {
  Tfrmcor* w = parent ? parent->findChild<Tfrmcor*>("frmcor") : nullptr;
  if (!w) w = new Tfrmcor(parent);
  if (Tfrmcor::ModalRun)
    Tfrmcor::ModalRun(*w);
  else
    w->exec();
}
