#include "charts/analysis_windows.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "chartkit/chart.h"
#include "chartkit/chart_series.h"
#include "charts/model_chart.h"
#include "charts/view_state.h"
#include "core/array_helpers.h"
#include "core/globals.h"
#include "core/number_text.h"
#include "core/services.h"
#include "core/progress_observer.h"
#include "core/settings.h"
#include "core/undo.h"
#include "inversion/chart_keys.h"
#include "sections/ui/pseudo_section.h"
#include "sections/ui/section_common.h"
#include "uikit/stop_control.h"

namespace {

// Colours as 0xBBGGRR, the order of the gradient helper.
constexpr int kBlue = 0xFF0000, kWhite = 0xFFFFFF, kRed = 0x0000FF, kBlack = 0;

QColor FromBgr(int c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

QString KindSymbol(int kind) {
  if (kind == 5) return QString::fromUtf8(LayerGeometryShortNames[0]);
  return QString::fromStdString(SymbolFontText(ParamShortNames[kind], ParamFonts[kind]));
}

bool StationReady(const po& P) {
  return P.CurrentStation >= 0 && P.CurrentStation < static_cast<int>(P.Profile.Stations.size());
}

// A layered model as stairs against depth: each layer from its top to its
// bottom; the first layer from First, the half-space down to Last.
void AddModelStairs(ChartSeries* s, const arofdoubleM& values, const arofdoubleM& thick, double First,
                    double Last) {
  double z = 0;
  for (size_t l = 0; l < values.size(); ++l) {
    const double from = l == 0 ? First : z;
    z += l < thick.size() ? thick[l] : 0;
    s->AddXY(from, values[l]);
    s->AddXY(l < thick.size() ? z : Last, values[l]);
  }
}

}  // namespace

int CorrelationColorIndex(double x) {
  const int i = static_cast<int>(std::nearbyint((x + 1.0) / 2.0 * 248.0));
  return std::clamp(i, 0, 250);
}

std::string CorrelationHeader(const CorrelationFlags& Flags, int j) {
  int kind = 0, layer = 0;
  if (!CorrelationParameter(Flags, j, kind, layer)) return {};
  return KindSymbol(kind).toStdString() + std::to_string(layer + 1);
}

// ---------------------------------------------------------------- TCorrForm

TCorrForm::TCorrForm(po& project, QWidget* parent) : QDialog(parent), project_(project) {
  setWindowTitle("Correlation matrix");
  colors_ = MakeGradientColors(250, {kBlue, kWhite, kRed}, 2);
  auto* lay = new QVBoxLayout(this);
  StringGrid1 = new QTableWidget(this);
  StringGrid1->setObjectName("StringGrid1");
  StringGrid1->horizontalHeader()->hide();
  StringGrid1->verticalHeader()->hide();
  StringGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
  lay->addWidget(StringGrid1);
  Note = new QLabel(this);
  Note->setObjectName("Note");
  Note->setWordWrap(true);
  lay->addWidget(Note);
  connect(StringGrid1, &QTableWidget::cellDoubleClicked, this, [this](int row, int col) { OpenPairPlot(col, row); });
  resize(520, 360);
}

void TCorrForm::ShowMatrix(const ararofdoubleM& Result, const CorrelationFlags& Flags, const arofboolM& Unresolved,
                           const LinearisedAppraisal* Appraisal) {
  result_ = Result;
  flags_ = Flags;
  const int p = static_cast<int>(Result.size()) - 3;
  if (p < 1) return;
  StringGrid1->clear();
  StringGrid1->setColumnCount(p + 1);
  StringGrid1->setRowCount(p + 4);
  auto set = [this](int col, int row, const QString& text, const QColor& back) {
    auto* item = new QTableWidgetItem(text);
    item->setTextAlignment(Qt::AlignCenter);
    item->setBackground(back);
    StringGrid1->setItem(row, col, item);
  };
  for (int j = 0; j < p; ++j) {
    const QString h = QString::fromStdString(CorrelationHeader(Flags, j));
    set(j + 1, 0, h, Qt::white);
    set(0, j + 1, h, Qt::white);
  }
  const char* tails[] = {"par", "min", "max"};
  for (int t = 0; t < 3; ++t) set(0, p + 1 + t, tails[t], Qt::white);
  auto unseen = [&Unresolved](int k) { return k >= 0 && k < static_cast<int>(Unresolved.size()) && Unresolved[k]; };
  auto poor = [Appraisal](int k) {
    return Appraisal && k >= 0 && k < static_cast<int>(Appraisal->PoorlyResolved.size()) && Appraisal->PoorlyResolved[k];
  };
  const QColor amber(0xFF, 0xD8, 0x8C);
  const QString poorTip = "Poorly resolved: the data at their errors leave this parameter uncertain by more than a "
                          "factor of 2 (chargeability, exponent, permeability: by more than its value)";
  for (int j = 0; j < p; ++j)
    if (poor(j) && !unseen(j))
      for (QTableWidgetItem* item : {StringGrid1->item(0, j + 1), StringGrid1->item(j + 1, 0)}) {
        item->setBackground(amber);
        item->setToolTip(poorTip);
      }
  for (int i = 0; i < p + 3; ++i)
    for (int j = 0; j < p && j < static_cast<int>(Result[i].size()); ++j) {
      const double x = Result[i][j];
      if (i < p && (unseen(i) || unseen(j))) {
        set(j + 1, i + 1, i == j ? "unresolved" : "", QColor(0xD8, 0xD8, 0xD8));
        StringGrid1->item(i + 1, j + 1)->setToolTip("The data do not see this parameter");
        continue;
      }
      QColor back = i < p && x != MissingValue ? FromBgr(colors_[CorrelationColorIndex(x)]) : Qt::white;
      if (i >= p && poor(j) && !unseen(j)) back = amber;
      set(j + 1, i + 1, QString::fromStdString(FloatToStrFixed(x, 1, true)), back);
      if (i >= p && poor(j) && !unseen(j)) StringGrid1->item(i + 1, j + 1)->setToolTip(poorTip);
    }
  StringGrid1->resizeColumnsToContents();
  QString note = "Correlations and intervals (min, max: the value minus and plus one standard deviation) of the "
                 "linearised problem without damping, at the errors of the data";
  if (Appraisal)
    note += QString(", %1 % where a point carries no error of its own").arg(Appraisal->ErrorFloorPercent, 0, 'g', 3);
  note += ". Amber: poorly resolved (one standard deviation beyond a factor of 2; for chargeability, exponent and "
          "permeability beyond the value). Grey: not seen by the data.";
  if (Appraisal) note += " " + QString::fromStdString(AppraisalErrorText(*Appraisal));
  Note->setText(note);
}

bool TCorrForm::OpenPairPlot(int Col, int Row) {
  const int p = static_cast<int>(result_.size()) - 3;
  int k1 = 0, l1 = 0, k2 = 0, l2 = 0;
  if (Row < 1 || Row > p || !CorrelationParameter(flags_, Col - 1, k1, l1) ||
      !CorrelationParameter(flags_, Row - 1, k2, l2))
    return false;
  if (!plot_) plot_ = new TCorPlot(project_, this);
  plot_->SetPair(k1, l1, k2, l2);
  plot_->SpeedButton1Click();
  if (PlotHook)
    PlotHook(*plot_);
  else
    plot_->exec();
  return true;
}

// ---------------------------------------------------------------- TCorPlot

TCorPlot::TCorPlot(po& project, QWidget* parent) : QDialog(parent), project_(project) {
  setWindowTitle("Correlation contour plot");
  auto* lay = new QVBoxLayout(this);
  auto* bar = new QToolBar(this);
  SpeedButton1 = new QToolButton(bar);
  SpeedButton1->setText("Calculate");
  SpeedButton1->setToolTip("Calculate correlation map  for selected pair of parameters");
  ComboBox1 = new QComboBox(bar);
  ComboBox2 = new QComboBox(bar);
  ComboBox1->setToolTip("type of first parameter");
  ComboBox2->setToolTip("type of second parameter");
  SpinEdit1 = new QSpinBox(bar);
  SpinEdit2 = new QSpinBox(bar);
  SpinEdit1->setToolTip("Layer index of first parameter");
  SpinEdit2->setToolTip("Layer index of second parameter");
  for (QComboBox* box : {ComboBox1, ComboBox2})
    for (int k = 0; k <= 5; ++k) box->addItem(KindSymbol(k));
  bar->addWidget(SpeedButton1);
  bar->addWidget(ComboBox1);
  bar->addWidget(SpinEdit1);
  bar->addWidget(ComboBox2);
  bar->addWidget(SpinEdit2);
  lay->addWidget(bar);
  CPseudoSection = new TPseudoSection(this);
  CPseudoSection->setObjectName("CPseudoSection");
  CPseudoSection->setMinimumSize(420, 320);
  // Both axes are parameter values: the second one grows upwards, unlike
  // the depths a section shows by default.
  CPseudoSection->LeftAxis().Inverted = false;
  CurrentMark = CPseudoSection->AddSeries(SeriesKind::Point);
  CurrentMark->Title = "current model";
  CurrentMark->SeriesColor = kColorBlack;
  CurrentMark->Pointer.Style = psDiagCross;
  CurrentMark->Pointer.HorizSize = CurrentMark->Pointer.VertSize = 6;
  CurrentMark->Pointer.Pen.Width = 2;
  CurrentMark->ShowInLegend = false;
  CurrentMark->NotClickable = true;
  CurrentMark->NoMenu = true;
  CurrentMark->ExcludeFromAutoX = CurrentMark->ExcludeFromAutoY = true;
  lay->addWidget(CPseudoSection, 1);
  connect(SpeedButton1, &QToolButton::clicked, this, [this] { SpeedButton1Click(); });
  connect(ComboBox1, &QComboBox::activated, this, [this] { KindChanged(0); });
  connect(ComboBox2, &QComboBox::activated, this, [this] { KindChanged(1); });
  connect(SpinEdit1, &QSpinBox::valueChanged, this, [this](int v) { layer_[0] = v - 1; });
  connect(SpinEdit2, &QSpinBox::valueChanged, this, [this](int v) { layer_[1] = v - 1; });
  SetPair(0, 0, 0, 1);
  resize(560, 460);
}

void TCorPlot::KindChanged(int which) {
  QComboBox* box = which == 0 ? ComboBox1 : ComboBox2;
  QSpinBox* spin = which == 0 ? SpinEdit1 : SpinEdit2;
  kind_[which] = box->currentIndex();
  const int n = StationReady(project_) ? static_cast<int>(project_.Profile.Stations[project_.CurrentStation].Params[0].size()) : 1;
  spin->setRange(1, std::max(1, kind_[which] == 5 ? n - 1 : n));
  spin->setValue(1);
  layer_[which] = 0;
}

void TCorPlot::SetPair(int Kind1, int Layer1, int Kind2, int Layer2) {
  const int n = StationReady(project_) ? static_cast<int>(project_.Profile.Stations[project_.CurrentStation].Params[0].size()) : 2;
  const int kinds[2] = {Kind1, Kind2}, layers[2] = {Layer1, Layer2};
  QComboBox* boxes[2] = {ComboBox1, ComboBox2};
  QSpinBox* spins[2] = {SpinEdit1, SpinEdit2};
  for (int i = 0; i < 2; ++i) {
    QSignalBlocker b1(boxes[i]), b2(spins[i]);
    kind_[i] = kinds[i];
    layer_[i] = layers[i];
    boxes[i]->setCurrentIndex(kinds[i]);
    spins[i]->setRange(1, std::max({1, kinds[i] == 5 ? n - 1 : n, layers[i] + 1}));
    spins[i]->setValue(layers[i] + 1);
  }
}

namespace {

// A correlated parameter as the axes name it: its symbol, the layer number and the unit.
QString CorrelatedCaption(int kind, int layer) {
  static const char* const symbols[6] = {"\u03c1", "\u03b7", "\u03c4", "c", "\u03bc", "h"};
  if (kind < 0 || kind > 5) return QString();
  return "<font name=arial>" + QString::fromUtf8(symbols[kind]) + QString::number(layer + 1) +
         (kind == 5 ? QString(", m") : ParamUnitSuffix(kind));
}

}  // namespace

void TCorPlot::ClearMap() {
  CPseudoSection->PointCount = 1;
  CurrentMark->Clear();
  hasMap_ = false;
  CPseudoSection->ClearPicture();
}

void TCorPlot::SpeedButton1Click() {
  if (busy_ || !StationReady(project_)) return;
  // The map is computed before the section is touched: a computation that
  // fails (out of memory) leaves the last map with its own axes, and the
  // window free for the next click.
  CorrelationMap map;
  bool computed = false;
  {
    struct Busy {
      bool& b;
      explicit Busy(bool& B) : b(B) { b = true; }
      ~Busy() { b = false; }
    } busy(busy_);
    computed = CorrelationMisfitMap(kind_[0], layer_[0], kind_[1], layer_[1], map, project_);
  }
  TPseudoSection& s = *CPseudoSection;
  s.LeftAxis().TitleCaption = CorrelatedCaption(kind_[1], layer_[1]);
  s.BottomAxis().TitleCaption = CorrelatedCaption(kind_[0], layer_[0]);
  const auto logAxis = [](int kind) { return kind == 5 || !ParamLinearScale[kind]; };
  s.BottomAxis().SetLogarithmic(logAxis(kind_[0]));
  s.LeftAxis().SetLogarithmic(logAxis(kind_[1]));
  // Parameter values read as plain numbers on both axes.
  s.LeftAxis().LabelsExponent = false;
  hasMap_ = computed;
  map_ = std::move(map);
  s.PointCount = 1;
  CurrentMark->Clear();
  if (hasMap_) {
    s.NumLevels = 50;
    s.SmoothMode = true;
    s.LinesVisible = false;
    s.LogScale = false;
    s.SetValueUnit("%");
    s.DataIndex = -1;
    // The colours span the whole map: the automatic range would leave out
    // the lowest cells, the current model's and its best neighbours', which
    // are what the plot is read for.
    double lo = 0, hi = 0;
    bool any = false;
    for (const arofdoubleM& row : map_.Map)
      for (double m : row)
        if (m != MissingValue) {
          lo = any ? std::min(lo, m) : m;
          hi = any ? std::max(hi, m) : m;
          any = true;
        }
    s.UseUserLimits = any && hi > lo;
    s.UserMin = lo;
    s.UserMax = hi;
    for (int j = 0; j < 9; ++j)
      for (int k = 0; k < 9; ++k) s.AddPoint(map_.Values1[j], map_.Values2[k], map_.Map[j][k], k == 8);
    s.Triangulate(true);
    s.ComputeLevels();
    CurrentMark->AddXY(map_.Present1, map_.Present2);
    s.ResetImage();
  }
}

// ---------------------------------------------------------------- TEquivalenceForm

TEquivalenceForm::TEquivalenceForm(po& project, QWidget* parent) : QDialog(parent), project_(project) {
  setWindowTitle("Model equivalence plot");
  auto* lay = new QVBoxLayout(this);
  auto* bar = new QToolBar(this);
  Edit1 = new QLineEdit("1", bar);
  Edit1->setToolTip("Set error in percent");
  Edit1->setMaximumWidth(70);
  CheckBox1 = new QCheckBox("Calc", bar);
  CheckBox1->setToolTip("Check this options ON if you want to get equivalence models  \r\naround calculated data.");
  SpeedButton1 = new QToolButton(bar);
  SpeedButton1->setText("Calculate");
  SpeedButton1->setToolTip("Calculate all equivalence models for specified error");
  SpeedButton1->setFixedHeight(26);
  ComboBox1 = new QComboBox(bar);
  for (const char* name : ParamNames) ComboBox1->addItem(name);
  ComboBox1->setCurrentIndex(0);
  bar->addWidget(new QLabel(" Error, % ", bar));
  bar->addWidget(Edit1);
  bar->addWidget(CheckBox1);
  bar->addWidget(SpeedButton1);
  bar->addWidget(ComboBox1);
  lay->addWidget(bar);
  Chart1 = new Chart(this);
  Chart1->setObjectName("Chart1");
  Chart1->setMinimumSize(520, 380);
  Chart1->Legend.CheckBoxes = true;
  Chart1->TopAxis().Visible = Chart1->RightAxis().Visible = false;
  lay->addWidget(Chart1, 1);
  Note = new QLabel(this);
  Note->setObjectName("Note");
  Note->setWordWrap(true);
  // Room for the whole note at the window's first size: a wrapped label
  // gets no more height than the chart leaves it.
  Note->setMinimumHeight(4 * Note->fontMetrics().lineSpacing() + 4);
  Note->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  lay->addWidget(Note);
  connect(CheckBox1, &QCheckBox::clicked, this, [this] { CheckBoxClick(); });
  connect(SpeedButton1, &QToolButton::clicked, this, [this] { Calculate(); });
  Chart1->OnWheel = [this](int delta, Qt::KeyboardModifiers, int x, int y) {
    if (!Chart1->LegendRect().contains(x, y)) return false;
    ShiftShownModels(delta > 0 ? -1 : 1);
    return true;
  };
  resize(640, 480);
}

void TEquivalenceForm::Prepare() {
  if (!StationReady(project_)) return;
  Edit1->setText(QString::fromStdString(FloatToStrFixed(project_.Profile.Stations[project_.CurrentStation].Misfit, 0, true)));
}

void TEquivalenceForm::CheckBoxClick() {
  if (CheckBox1->isChecked())
    Edit1->setText("1");
  else
    Prepare();
}

namespace {

// The running state of a window's calculation: its busy flag, its button
// reading "Stop" and marked as the one control that takes clicks while it
// runs, and the progress text. It ends however the calculation ends: a
// failure (out of memory) that leaves through the window must not leave it
// busy, for a busy window only asks to stop the calculation when closed.
class WindowRun {
 public:
  WindowRun(bool& Busy, QToolButton* Button) : busy_(Busy), button_(Button) {
    busy_ = true;
    if (button_) {
      button_->setText("Stop");
      MarkStopControl(button_);
    }
  }
  ~WindowRun() {
    busy_ = false;
    StopRequested = false;
    // Only the looks are left; a failure in them must not end the program
    // on the way out of another one.
    try {
      CurrentProgress().Finished();
      if (button_) {
        button_->setText("Calculate");
        MarkStopControl(button_, false);
      }
    } catch (...) {
    }
  }
  WindowRun(const WindowRun&) = delete;
  WindowRun& operator=(const WindowRun&) = delete;

 private:
  bool& busy_;
  QToolButton* button_;
};

}  // namespace

void TEquivalenceForm::Calculate() {
  // While a calculation runs the button stops it.
  if (busy_) {
    StopRequested = true;
    return;
  }
  if (!StationReady(project_)) return;
  const double error = StrToFloatOrMissing(Edit1->text().toStdString(), false, 0, 0);
  // Every misfit is below a missing number: such an error would step every
  // value to its bounds.
  if (error == MissingValue) {
    Note->setText("The error is not a number: nothing calculated.");
    return;
  }
  const int kind = ComboBox1->currentIndex();
  EquivalenceReport report;
  std::vector<EquivalentModel> models;
  arofdoubleM misfits;
  {
    const WindowRun running(busy_, SpeedButton1);
    if (CheckBox1->isChecked())
      FindEquivalentModelsAroundCalculated(kind, models, error, misfits, project_, nullptr, &report);
    else
      FindEquivalentModels(kind, models, error, misfits, project_, nullptr, &report);
  }
  Models = std::move(models);
  Misfits = std::move(misfits);
  DrawEquivalentModels();
  const int found = static_cast<int>(Models.size()) - 1;
  const QString what = QString("%1 model%2 within %3 %: each free %4 and thickness held, stepped until the re-fit of "
                               "the rest of the model leaves the error (to within a step of 10 %); the station's own "
                               "model in red.")
                           .arg(std::max(0, found))
                           .arg(found == 1 ? "" : "s")
                           .arg(error, 0, 'g', 3)
                           .arg(QString::fromUtf8(ParamNames[kind]).toLower());
  const QString how = QString::fromStdString(EquivalenceReportText(report));
  // A stopped calculation says so first: its models are only a part.
  Note->setText(report.Stopped ? how + " " + what : what + " " + how);
}

void TEquivalenceForm::reject() {
  // Esc or closing the window during a calculation stops it first.
  if (busy_) {
    StopRequested = true;
    return;
  }
  QDialog::reject();
}

void TEquivalenceForm::DrawEquivalentModels() {
  SortEquivalentModels(Models, Misfits);
  const int kind = ComboBox1->currentIndex();
  const arofintM colors = MakeGradientColors(100, {kBlack, kWhite}, 1);
  Chart1->Title.Text = QString("Models of ") + ParamNames[kind];
  while (Chart1->SeriesCount() > 0) Chart1->RemoveSeries(Chart1->Series(0));
  Chart1->Legend.CheckBoxes = true;
  if (Models.empty()) return;
  double deepest = 0, lo = 1e300, hi = -1e300;
  for (const EquivalentModel& m : Models) {
    double d = 0;
    for (double h : m.Thicknesses) d += h;
    deepest = std::max(deepest, d);
  }
  for (size_t i = 0; i + 1 < Misfits.size(); ++i) {
    lo = std::min(lo, Misfits[i]);
    hi = std::max(hi, Misfits[i]);
  }
  const double bottom = std::pow(10.0, std::ceil(std::log10(std::max(deepest, 1e-6)))) - 1e-10;
  const EquivalentModel& own = Models.back();
  const double h0 = own.Thicknesses.empty() ? 1.0 : own.Thicknesses[0];
  // The first layer starts a decade above the first boundary: a depth axis
  // on a logarithmic scale has no zero.
  const double top = std::pow(10.0, std::ceil(std::log10(h0)) - 1.0);
  ChartAxis& depth = Chart1->BottomAxis();
  depth.SetLogarithmic(true);
  depth.RoundedLimits = true;
  depth.TitleCaption = LengthCaption("z");
  ChartAxis& value = Chart1->LeftAxis();
  const bool logKind = !ParamLinearScale[kind];
  value.SetLogarithmic(logKind);
  value.RoundedLimits = logKind;
  value.TitleCaption = kind >= 0 && kind < ParamKindCount ? ParamCaption(kind) : QString::fromUtf8(ParamNames[kind]);
  for (size_t i = 0; i < Models.size(); ++i) {
    const EquivalentModel& m = Models[i];
    ChartSeries* s = Chart1->AddSeries(SeriesKind::Line);
    s->Title = QString::number(i + 1);
    s->Pointer.Visible = false;
    AddModelStairs(s, m.Values, m.Thicknesses, top, bottom);
    const bool last = i + 1 == Models.size();
    if (last) {
      s->SeriesColor = s->Pen.Color = ChartRgb(255, 0, 0);
      s->Pen.Width = 2;
      s->ShowInLegend = false;
    } else {
      const int index = hi > lo ? static_cast<int>(std::nearbyint(99.0 * (Misfits[i] - lo) / (hi - lo))) : 0;
      const int c = colors[std::clamp(index, 0, 100)];
      s->SeriesColor = s->Pen.Color = ChartRgb(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
      s->Pen.Width = 1;
    }
  }
  Chart1->Repaint();
}

bool TEquivalenceForm::ShiftShownModels(int Direction) {
  const int n = Chart1->SeriesCount() - 1;  // the own model stays shown
  if (n < 2) return false;
  std::vector<bool> shown(n);
  for (int i = 0; i < n; ++i) shown[i] = Chart1->Series(i)->Active();
  // The block touches the end it would move to: nothing moves.
  if ((Direction < 0 && shown.front()) || (Direction > 0 && shown.back())) return false;
  for (int i = 0; i < n; ++i) {
    const int from = i - Direction;
    Chart1->Series(i)->SetActive(from >= 0 && from < n && shown[from]);
  }
  Chart1->Legend.FirstRow = std::max(0, Chart1->Legend.FirstRow + Direction);
  Chart1->Repaint();
  return true;
}

// ---------------------------------------------------------------- TRefocForm

TRefocForm::TRefocForm(po& project, QWidget* parent) : QDialog(parent), project_(project) {
  setWindowTitle("Layers summarization");
  setToolTip("Layers summarization dialog is used to convert multilayered model into simpler which contain less layers.");
  auto* lay = new QVBoxLayout(this);
  auto* row = new QHBoxLayout;
  PrevButton = new QPushButton("<", this);
  NextButton = new QPushButton(">", this);
  ComboBox1 = new QComboBox(this);
  for (const char* name : ParamNames) ComboBox1->addItem(name);
  Threshold = new QDoubleSpinBox(this);
  Threshold->setRange(0, 100);
  Threshold->setDecimals(2);
  Threshold->setSingleStep(1);
  Threshold->setSuffix(" %");
  Threshold->setToolTip("Threshold");
  ApplyButton = new QPushButton("Apply", this);
  CloseButton = new QPushButton("Close", this);
  for (QWidget* w : {static_cast<QWidget*>(PrevButton), static_cast<QWidget*>(NextButton),
                     static_cast<QWidget*>(ComboBox1), static_cast<QWidget*>(Threshold),
                     static_cast<QWidget*>(ApplyButton), static_cast<QWidget*>(CloseButton)})
    row->addWidget(w);
  for (QPushButton* b : {PrevButton, NextButton, ApplyButton, CloseButton}) b->setAutoDefault(false);
  lay->addLayout(row);
  Chart1 = new Chart(this);
  Chart1->setObjectName("Chart1");
  Chart1->setMinimumSize(460, 320);
  Chart1->Legend.Visible = false;
  Chart1->BottomAxis().SetLogarithmic(true);
  Chart1->BottomAxis().TitleCaption = LengthCaption("z");
  Chart1->LeftAxis().RoundedLimits = true;
  Chart1->TopAxis().Visible = Chart1->RightAxis().Visible = false;
  lay->addWidget(Chart1, 1);
  connect(PrevButton, &QPushButton::clicked, this, [this] { StepStation(-1); });
  connect(NextButton, &QPushButton::clicked, this, [this] { StepStation(1); });
  connect(ApplyButton, &QPushButton::clicked, this, [this] { Apply(); });
  connect(CloseButton, &QPushButton::clicked, this, [this] { accept(); });
  connect(Threshold, &QDoubleSpinBox::valueChanged, this, [this] { Compute(); });
  connect(ComboBox1, &QComboBox::activated, this, [this] {
    if (!Working.ParamActive[ComboBox1->currentIndex()]) ComboBox1->setCurrentIndex(0);
    Prepare();
  });
}

void TRefocForm::Prepare() {
  if (!StationReady(project_)) return;
  Working = project_.Profile.Stations[project_.CurrentStation];
  if (ComboBox1->currentIndex() < 0 || !Working.ParamActive[ComboBox1->currentIndex()]) ComboBox1->setCurrentIndex(0);
  if (Threshold->value() == 0) {
    QSignalBlocker block(Threshold);
    Threshold->setValue(20);
  }
  Compute();
}

void TRefocForm::Compute() {
  const bool ok = SummarizeLayers(Working, ComboBox1->currentIndex(), Result, Threshold->value());
  ApplyButton->setEnabled(ok);
  DrawLayerSummary();
}

void TRefocForm::Apply() {
  if (!StationReady(project_) || Result.Units() < 2) return;
  ApplyLayerSummary(project_.Profile.Stations[project_.CurrentStation], Result);
  CurrentViews().RecalcStation(project_, project_.CurrentStation, true, true, true, true);
  Prepare();
}

void TRefocForm::StepStation(int Delta) {
  const int next = project_.CurrentStation + Delta;
  if (next < 0 || next >= static_cast<int>(project_.Profile.Stations.size())) return;
  RemoveOverlay();
  CurrentViews().ShowStation(project_, next, false);
  project_.CurrentStation = next;
  Prepare();
}

void TRefocForm::RemoveOverlay() {
  for (ChartSeries* s : overlay_)
    if (Chart* owner = s->Owner()) owner->RemoveSeries(s);
  overlay_.clear();
}

void TRefocForm::DrawLayerSummary() {
  RemoveOverlay();
  const int kind = ComboBox1->currentIndex();
  const int N = Result.Units();
  // The window's own chart: the station's model in grey, the units in black.
  while (Chart1->SeriesCount() > 0) Chart1->RemoveSeries(Chart1->Series(0));
  if (!Working.Thickness.empty()) {
    double deepest = 0;
    for (double h : Working.Thickness) deepest += h;
    const double first = std::pow(10.0, std::floor(std::log10(Working.Thickness[0])) - 1);
    const double last = std::pow(10.0, std::ceil(std::log10(deepest * 1.5)));
    Chart1->LeftAxis().SetLogarithmic(!ParamLinearScale[kind]);
    Chart1->LeftAxis().TitleCaption = QString::fromUtf8(ParamNames[kind]);
    ChartSeries* model = Chart1->AddSeries(SeriesKind::Line);
    model->Pointer.Visible = false;
    model->SeriesColor = model->Pen.Color = ChartRgb(160, 160, 160);
    AddModelStairs(model, Working.Params[kind], Working.Thickness, first, last);
    if (N >= 1) {
      ChartSeries* units = Chart1->AddSeries(SeriesKind::Line);
      units->Pointer.Visible = false;
      units->SeriesColor = units->Pen.Color = kColorBlack;
      units->Pen.Width = 2;
      AddModelStairs(units, Result.UnitValues[kind], Result.UnitThicknesses, first, last);
    }
    Chart1->Repaint();
  }
  // Over the active station chart: the units of the kinds on its value axes.
  const int active = project_.ActiveModelChart;
  TModelChart* chart = active >= 0 && active < 3 ? project_.ModelCharts[active] : nullptr;
  if (!chart || N < 1) return;
  for (int j = 0; j < 2; ++j) {
    ChartSeries* model = chart->ModelSeries[j];
    const int k = ModelChartParams[j];
    if (!model || k < 0 || k > 4 || static_cast<int>(Result.UnitValues[k].size()) != N) continue;
    ChartSeries* s = chart->AddSeries(SeriesKind::Line);
    s->HorizAxis = model->HorizAxis;
    s->VertAxis = model->VertAxis;
    s->Pointer.Visible = false;
    s->SeriesColor = s->Pen.Color = kColorBlack;
    s->Pen.Width = 2;
    s->ShowInLegend = false;
    s->NotClickable = true;
    s->NoMenu = true;
    s->ExcludeFromAutoX = s->ExcludeFromAutoY = true;
    AddModelStairs(s, Result.UnitValues[k], Result.UnitThicknesses, chart->LeftEdgeDepth(), chart->RightEdgeDepth());
    overlay_.push_back(s);
  }
  chart->Repaint();
}

void TRefocForm::keyPressEvent(QKeyEvent* e) {
  switch (e->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      Apply();
      return;
    case Qt::Key_Left:
      StepStation(-1);
      return;
    case Qt::Key_Right:
      StepStation(1);
      return;
    case Qt::Key_Up:
      Threshold->setValue(std::min(100.0, Threshold->value() + 10));
      return;
    case Qt::Key_Down:
      Threshold->setValue(std::max(0.0, Threshold->value() - 10));
      return;
    case Qt::Key_Space:
      HandleChartKey(0x20, project_);  // invert the current station
      Prepare();
      return;
    default:
      QDialog::keyPressEvent(e);
  }
}

void TRefocForm::done(int r) {
  RemoveOverlay();
  if (StationReady(project_))
    CurrentViews().RecalcStation(project_, project_.CurrentStation, true, false, false, true);
  QDialog::done(r);
}
