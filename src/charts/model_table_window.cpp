/*
 * Lets the user view and edit the limits of the current station's layers as a grid and a depth
 * chart, and builds the window that holds this page beside the model table. Edits typed, locked,
 * dragged or set by percentage are written to the station in the shared project; an accepted edit
 * then recalculates the station, pushes an undo state and redraws the page from the station. Apart
 * from a drag in progress the page keeps no copy of the limits. The window's menu works on the
 * same station: precision, correlation and equivalence dialogs, layer summarization, start model
 * and table files.
 */
#include "charts/model_table_window.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "chartkit/chart.h"
#include "chartkit/chart_series.h"
#include "charts/analysis_windows.h"
#include "charts/data_table.h"
#include "charts/ini_chart_store.h"
#include "charts/table_colors.h"
#include "charts/view_state.h"
#include "core/caption_table.h"
#include "core/command_failure.h"
#include "core/globals.h"
#include "core/number_text.h"
#include "core/prompt.h"
#include "core/services.h"
#include "core/settings.h"
#include "core/undo.h"
#include "inversion/layer_values.h"
#include "inversion/model_table_file.h"
#include "inversion/start_model.h"
#include "uikit/mnemonics.h"
#include "uikit/widget_text.h"

namespace {

// Index 5 stands for thickness throughout the page and has no entry of its own in the parameter
// tables, so it is tested before ParamLinearScale is indexed.
bool LogScale(int P) { return P == 5 || !ParamLinearScale[P]; }

// The length is passed along because a string_view need not end in a zero byte.
QString CaptionText(int k) {
  const std::string_view t = Caption(k);
  return QString::fromUtf8(t.data(), static_cast<qsizetype>(t.size()));
}

// Settings name of a series of the limits chart.
std::string LimitsSeriesName(int i) { return std::to_string(ProgramStyle) + "table_lim_" + std::to_string(i); }


}  // namespace

// ---------------------------------------------------------------- TLimitsPage

TLimitsPage::TLimitsPage(po& project, QWidget* parent) : QWidget(parent), project_(project) {
  auto* lay = new QVBoxLayout(this);
  lay->setContentsMargins(2, 2, 2, 2);
  auto* row = new QHBoxLayout;
  ComboBox1 = new QComboBox(this);
  ComboBox1->setToolTip("Choose active parameter for limits editing");
  // The position in this list is the parameter index itself: Param() returns it unchanged, and
  // thickness, added after the names, becomes the index 5 that the other methods test for.
  for (const char* name : ParamNames) ComboBox1->addItem(name);
  ComboBox1->addItem("thickness");
  PercentEdit = new QLineEdit("5", this);
  PercentEdit->setMaximumWidth(60);
  AutoButton = new QPushButton("Auto               ", this);
  row->addWidget(ComboBox1, 1);
  row->addWidget(PercentEdit);
  row->addWidget(new QLabel("%", this));
  row->addWidget(AutoButton);
  lay->addLayout(row);
  auto* body = new QHBoxLayout;
  Grid = new QTableWidget(this);
  Grid->horizontalHeader()->hide();
  Grid->verticalHeader()->hide();
  LimitsChart = new Chart(this);
  LimitsChart->setObjectName("LimitsChart");
  LimitsChart->Legend.Visible = false;
  // Depth grows downwards on both depth axes.
  LimitsChart->LeftAxis().Inverted = LimitsChart->RightAxis().Inverted = true;
  for (ChartAxis* a : {&LimitsChart->LeftAxis(), &LimitsChart->RightAxis(), &LimitsChart->TopAxis(),
                       &LimitsChart->BottomAxis()})
    a->RoundedLimits = true;
  // The series order is fixed: 0 is the minimum, 1 the maximum, 2 the value. dragLine_ uses the
  // same numbers to pick a series, and the saved styles are named by them. The first two are
  // coloured point by point so that DrawLimitsChart can paint layers without limits white.
  const ChartColor colors[3] = {ChartRgb(255, 0, 0), ChartRgb(0, 0, 255), kColorBlack};
  for (int i = 0; i < 3; ++i) {
    ChartSeries* s = LimitsChart->AddSeries(SeriesKind::Line);
    s->SeriesColor = s->Pen.Color = colors[i];
    s->Pen.Width = i == 2 ? 1 : 2;
    s->Pointer.Visible = false;
    s->ColorEachPoint = i < 2;
    s->Title = i == 0 ? "min" : i == 1 ? "max" : "value";
    LimitsChart->LoadSeriesStyle(ProgramChartStore(), LimitsSeriesName(i), s);
  }
  body->addWidget(Grid);
  body->addWidget(LimitsChart, 1);
  lay->addLayout(body, 1);

  connect(ComboBox1, &QComboBox::activated, this, [this] { Prepare(); });
  connect(AutoButton, &QPushButton::clicked, this, [this] { AutoLimits(); });
  // The signal also fires when code fills the cells. Without the filling_ test FillLimitsGrid
  // would have its own writes taken for user edits.
  connect(Grid, &QTableWidget::cellChanged, this, [this](int r, int c) {
    if (filling_) return;
    // An edit ends in Prepare, which clears the grid and deletes this item. Its text or check
    // state is therefore read before the call, and the item must not be used after it.
    QTableWidgetItem* item = Grid->item(r, c);
    if (!item) return;
    if (c == 4)
      SetLock(r, item->checkState() == Qt::Checked);
    else if (c == 2 || c == 3)
      EditLimitCell(r, c, item->text());
  });
  // Starts a drag when the left button goes down within 4 pixels of a limit line in the layer
  // under the mouse. dragLayer_ stays -1 otherwise, which makes the move and release handlers do
  // nothing.
  LimitsChart->OnMouseDown = [this](Qt::MouseButton b, Qt::KeyboardModifiers, int x, int y) {
    dragLayer_ = -1;
    if (b != Qt::LeftButton) return;
    const double depth = LimitsChart->LeftAxis().CalcPosPoint(y);
    const double value = LimitsChart->BottomAxis().CalcPosPoint(x);
    const int layer = LayerAtDepth(depth);
    double v, lo, hi;
    bool fixed;
    if (layer < 0 || !LayerState(layer, v, lo, hi, fixed)) return;
    // The nearer of the two lines within a few pixels.
    const int xl = LimitsChart->BottomAxis().CalcPosValue(lo == 0 && hi == 0 ? v : lo);
    // A layer without limits has both lines drawn at its value, so they are looked for there. When
    // both lines are equally near, the minimum is taken.
    const int xh = LimitsChart->BottomAxis().CalcPosValue(lo == 0 && hi == 0 ? v : hi);
    if (std::abs(x - xl) <= 4 && std::abs(x - xl) <= std::abs(x - xh))
      dragLine_ = 0;
    else if (std::abs(x - xh) <= 4)
      dragLine_ = 1;
    else
      return;
    dragLayer_ = layer;
    dragValue_ = value;
  };
  LimitsChart->OnMouseMove = [this](Qt::KeyboardModifiers, int x, int) {
    if (dragLayer_ < 0) return;
    double v, lo, hi;
    bool fixed;
    if (!LayerState(dragLayer_, v, lo, hi, fixed)) return;
    const double value = LimitsChart->BottomAxis().CalcPosPoint(x);
    const int P = Param();
    const bool inside = P == 5 || (value >= ParamMinLimits[P] && value <= ParamMaxLimits[P]);
    // A minimum may only move below the layer's value and a maximum only above it, within the
    // parameter's allowed range. Other positions are ignored and dragValue_ keeps the last
    // accepted one: with a value of 100, dragging the maximum to 120 and then on to 90 leaves 120
    // to be stored at release.
    if (inside && (dragLine_ == 0 ? value < v : value > v)) {
      dragValue_ = value;
      ChartSeries* s = LimitsChart->Series(dragLine_);
      // DrawLimitsChart adds two points per layer, top and bottom, so layer 3 owns points 6 and 7.
      // Moving just these previews the limit without touching the station.
      for (int i = 2 * dragLayer_; i < 2 * dragLayer_ + 2 && i < s->Count(); ++i) s->SetXValue(i, value);
      LimitsChart->Repaint();
    }
  };
  LimitsChart->OnMouseUp = [this](Qt::MouseButton, Qt::KeyboardModifiers, int, int) {
    if (dragLayer_ < 0) return;
    const int layer = dragLayer_;
    // The drag is ended before the limit is stored, because storing recalculates and redraws, and
    // a mouse event handled in between must not find a drag still going on.
    dragLayer_ = -1;
    DragLimit(layer, dragLine_, dragValue_);
  };
}

TLimitsPage::~TLimitsPage() {
  // An exception leaving a destructor would end the program, so a failed save is held back here.
  // The chart is a child widget and is still alive at this point: Qt deletes children in the base
  // class destructor, after this body.
  WithoutThrowing("saving the limits chart's styles", [this] {
    for (int i = 0; i < 3; ++i)
      LimitsChart->SaveSeriesStyle(ProgramChartStore(), LimitsSeriesName(i), LimitsChart->Series(i));
  });
}

// Returns null when no station is current. The pointer leads into the project's vector and is lost
// when that vector grows or shrinks, so the methods fetch it anew instead of keeping it.
StationData* TLimitsPage::Station() const {
  if (project_.CurrentStation < 0 || project_.CurrentStation >= static_cast<int>(project_.Profile.Stations.size()))
    return nullptr;
  return &project_.Profile.Stations[project_.CurrentStation];
}

// A combo box with nothing selected reports -1, which is taken as the first parameter so that the
// result can be used as an index.
int TLimitsPage::Param() const { return std::max(0, ComboBox1->currentIndex()); }

void TLimitsPage::SetParam(int P) {
  ComboBox1->setCurrentIndex(std::clamp(P, 0, 5));
  // Setting the index from code does not emit activated, which answers to the user's choice alone,
  // so the page has to be refreshed here.
  Prepare();
}

// Reads one layer of the chosen parameter. It returns false and leaves the outputs unset when
// there is no station or no such layer, so callers must check the result unless their loop already
// keeps Layer in range.
bool TLimitsPage::LayerState(int Layer, double& Value, double& Min, double& Max, bool& Fixed) const {
  const StationData* s = Station();
  const int P = Param();
  if (!s || Layer < 0) return false;
  const arofdoubleM& values = P == 5 ? s->Thickness : s->Params[P];
  const arofcomplexM& range = P == 5 ? s->ThicknessRange : s->ParamRange[P];
  if (Layer >= static_cast<int>(values.size())) return false;
  Value = values[Layer];
  // Limits are stored as a pair with the minimum in Re and the maximum in Im. A range list shorter
  // than the values reads as 0 and 0, which the page treats as no limits set.
  Min = Layer < static_cast<int>(range.size()) ? range[Layer].Re : 0;
  Max = Layer < static_cast<int>(range.size()) ? range[Layer].Im : 0;
  Fixed = P == 5 ? (Layer < static_cast<int>(s->ThicknessFixed.size()) && s->ThicknessFixed[Layer])
                 : (Layer < static_cast<int>(s->ParamFixed[P].size()) && s->ParamFixed[P][Layer]);
  return true;
}

void TLimitsPage::Prepare() {
  FillLimitsGrid();
  DrawLimitsChart();
}

void TLimitsPage::FillLimitsGrid() {
  const StationData* s = Station();
  const int P = Param();
  // Must be set before the first cell is written and cleared after the last; the cellChanged
  // handler relies on it.
  filling_ = true;
  Grid->clear();
  const int rows = !s ? 0 : static_cast<int>(P == 5 ? s->Thickness.size() : s->Params[P].size());
  Grid->setColumnCount(5);
  Grid->setRowCount(rows + 1);
  auto set = [this](int r, int c, const QString& text, bool editable) {
    auto* item = new QTableWidgetItem(text);
    item->setTextAlignment(Qt::AlignCenter);
    if (!editable) item->setFlags(item->flags() & ~Qt::ItemIsEditable);
    Grid->setItem(r, c, item);
  };
  const QString symbol = P == 5 ? QString("H")
                                : QString::fromStdString(SymbolFontText(ParamShortNames[P], ParamFonts[P]));
  const QString heads[5] = {"N", symbol, "Min", "Max", "lock"};
  // The real headers are hidden and row 0 carries the headings, so layer l sits in row l + 1.
  // EditLimitCell and SetLock subtract that one again, and a call for row 0 is turned away as
  // layer -1.
  for (int c = 0; c < 5; ++c) set(0, c, heads[c], false);
  for (int l = 0; l < rows; ++l) {
    double v, lo, hi;
    bool fixed;
    LayerState(l, v, lo, hi, fixed);
    const bool range = !(lo == 0 && hi == 0);
    set(l + 1, 0, QString::number(l + 1), false);
    set(l + 1, 1, FixedText(v, 1), false);
    set(l + 1, 2, range ? FixedText(lo, 1) : QString("*"), true);
    set(l + 1, 3, range ? FixedText(hi, 1) : QString("*"), true);
    auto* lock = new QTableWidgetItem;
    lock->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
    lock->setCheckState(fixed ? Qt::Checked : Qt::Unchecked);
    Grid->setItem(l + 1, 4, lock);
  }
  Grid->resizeColumnsToContents();
  filling_ = false;
}

void TLimitsPage::DrawLimitsChart() {
  const StationData* s = Station();
  for (int i = 0; i < 3; ++i) LimitsChart->Series(i)->Clear();
  const int P = Param();
  LimitsChart->Title.Text = P == 5 ? QString("thickness") : QString::fromUtf8(ParamNames[P]);
  if (!s || s->Depth.empty()) {
    LimitsChart->Repaint();
    return;
  }
  const int layers = static_cast<int>(P == 5 ? s->Thickness.size() : s->Params[P].size());
  const double top = s->Depth[0], last = s->Depth.back();
  // Depths are drawn relative to the first one, and the last layer has no bottom, so the axis runs
  // on by a tenth of the last depth. Depths 0, 10 and 30 give 30 - 0 + 3 = 33, and the last layer
  // is drawn from 30 to 33.
  const double axisEnd = last - top + last / 10.0;
  double lo = 1e300, hi = -1e300;
  for (int l = 0; l < layers; ++l) {
    double v, a, b;
    bool fixed;
    LayerState(l, v, a, b, fixed);
    const bool range = !(a == 0 && b == 0);
    const double z0 = l < static_cast<int>(s->Depth.size()) ? s->Depth[l] - top : axisEnd;
    const double z1 = l + 1 < static_cast<int>(s->Depth.size()) ? s->Depth[l + 1] - top : axisEnd;
    // Without limits the three lines fall together on the value, so every layer still adds two
    // points to each series and the point numbers used in dragging stay right.
    const double x[3] = {range ? a : v, range ? b : v, v};
    const ChartColor c[2] = {range ? ChartRgb(255, 0, 0) : kColorWhite, range ? ChartRgb(0, 0, 255) : kColorWhite};
    for (int i = 0; i < 3; ++i) {
      ChartSeries* series = LimitsChart->Series(i);
      series->AddXY(x[i], z0, QString(), i < 2 ? c[i] : kColorDefault);
      series->AddXY(x[i], z1, QString(), i < 2 ? c[i] : kColorDefault);
      lo = std::min(lo, x[i]);
      hi = std::max(hi, x[i]);
    }
  }
  // A single layer at depth 0 gives an axis end of 0; the small floor keeps the axis from having
  // no length.
  for (ChartAxis* a : {&LimitsChart->LeftAxis(), &LimitsChart->RightAxis()}) {
    a->SetMinMax(0, std::max(axisEnd, 1e-6));
  }
  const bool logScale = LogScale(P);
  for (ChartAxis* a : {&LimitsChart->BottomAxis(), &LimitsChart->TopAxis()}) {
    a->SetLogarithmic(logScale);
    // Leaves room beside the lines: by a factor on a logarithmic axis, by 5 percent of the span on
    // a linear one. Lines from 10 to 100 give about 8.3 to 120 on the first and 5.5 to 104.5 on
    // the second, whose lower end never goes under 0.
    double mx = logScale ? hi * 1.2 : hi + 0.05 * std::max(hi - lo, 1e-6);
    double mn = logScale ? lo / 1.2 : std::max(0.0, lo - 0.05 * std::max(hi - lo, 1e-6));
    if (!logScale && P < 5) mx = std::min(mx, ParamMaxLimits[P]);
    // Capping at the parameter's maximum can bring the upper end down to the lower one or below
    // it; the axis is then made one unit long.
    if (mx <= mn) mx = mn + 1;
    // With no layers lo still holds its starting 1e300, and the axis keeps its former range.
    if (lo < 1e300) a->SetMinMax(mn, mx);
  }
  LimitsChart->Repaint();
}

// Finds the layer at a depth counted from the first one, as on the chart. Depths 0, 10 and 30 put
// 12 in layer 1 and 45 in layer 2, the last layer having no lower end. A depth exactly on a
// boundary, such as 10, belongs to no layer and gives -1.
int TLimitsPage::LayerAtDepth(double Depth) const {
  const StationData* s = Station();
  if (!s || s->Depth.empty()) return -1;
  const int P = Param();
  const int layers = static_cast<int>(P == 5 ? s->Thickness.size() : s->Params[P].size());
  for (int l = 0; l < layers; ++l) {
    const double z0 = s->Depth[l] - s->Depth[0];
    const bool last = l + 1 >= static_cast<int>(s->Depth.size());
    if (Depth > z0 && (last || Depth < s->Depth[l + 1] - s->Depth[0])) return l;
  }
  return -1;
}

bool TLimitsPage::SetLimits(int Layer, double Min, double Max) {
  StationData* s = Station();
  if (!s) return false;
  const int P = Param();
  // Thickness is picked out by its group, with 0 passed as the parameter index, since 5 is this
  // page's own number for it.
  const bool ok = SetLimitsFromTable(*s, P == 5 ? 0 : P, P == 5 ? GroupThickness : GroupParam, Layer, Min, Max,
                                     false, false);
  // Refused limits cause no recalculation and no undo entry; EditLimitCell and DragLimit then
  // redraw the page themselves.
  if (ok) Changed();
  return ok;
}

void TLimitsPage::Changed() {
  CurrentViews().RecalcStation(project_, project_.CurrentStation, true, false, false, false);
  // Pushed after the recalculation, so that the project handed to the undo list already holds the
  // edit and its results.
  UndoPush(project_);
  Prepare();
}

bool TLimitsPage::EditLimitCell(int Row, int Col, const QString& Text) {
  const int layer = Row - 1;
  double v, lo, hi;
  bool fixed;
  if ((Col != 2 && Col != 3) || !LayerState(layer, v, lo, hi, fixed)) return false;
  const double typed = StrToFloatOrMissing(Text.toStdString(), false, 0, 0);
  const QTableWidgetItem* other = Grid->item(Row, Col == 2 ? 3 : 2);
  const double otherValue =
      other ? StrToFloatOrMissing(other->text().toStdString(), false, 0, 0) : MissingValue;
  const double mn = Col == 2 ? typed : otherValue, mx = Col == 2 ? otherValue : typed;
  // The limits must enclose the layer's value, and SetLimits is reached only when all the tests
  // before it pass. With a value of 50 and a maximum of 80, typing 60 as the minimum is refused,
  // and Prepare then puts the stored text back in the cell.
  bool ok = v >= 0 && mn != MissingValue && mx != MissingValue && mn <= v && v <= mx && SetLimits(layer, mn, mx);
  if (!ok) Prepare();
  return ok;
}

bool TLimitsPage::SetLock(int Row, bool Locked) {
  StationData* s = Station();
  const int layer = Row - 1;
  const int P = Param();
  if (!s || layer < 0) return false;
  const int kind = P == 5 ? 0 : P;
  const int group = P == 5 ? GroupThickness : GroupParam;
  // Locking goes through the same function as setting limits, with its lock flag on, while
  // unlocking has a function of its own. If either refuses, Prepare sets the check box back to the
  // stored state.
  const bool ok = Locked ? SetLimitsFromTable(*s, kind, group, layer, 0, 0, true, false)
                         : UnlockLayerValue(*s, kind, group, layer);
  if (ok)
    Changed();
  else
    Prepare();
  return ok;
}

bool TLimitsPage::AutoLimits() {
  const double p = StrToFloatOrMissing(PercentEdit->text().toStdString(), true, 1, 2000);
  StationData* s = Station();
  if (p == MissingValue || !s) return false;
  const int P = Param();
  const double d = 1 + p / 100;
  const int layers = static_cast<int>(P == 5 ? s->Thickness.size() : s->Params[P].size());
  for (int l = 0; l < layers; ++l) {
    double v, lo, hi;
    bool fixed;
    LayerState(l, v, lo, hi, fixed);
    double mn, mx;
    // On a logarithmic scale the percentage acts as a factor: 300 percent around 100 gives 100 / 4
    // = 25 and 100 * 4 = 400, so a positive value keeps a positive minimum however large the
    // percentage. Thickness takes this branch too, which keeps index 5 away from the limit tables
    // below.
    if (LogScale(P)) {
      mn = v / d;
      mx = v * d;
    } else {
      mn = std::max(v - p * v / 100, ParamMinLimits[P]);
      // A percentage of 0 would give a range of no width, so a value of 0 gets the percentage
      // itself as its maximum: 5 percent gives 5, if the parameter's maximum allows it.
      mx = std::min(v == 0 ? p : v + p * v / 100, ParamMaxLimits[P]);
    }
    SetLimitsFromTable(*s, P == 5 ? 0 : P, P == 5 ? GroupThickness : GroupParam, l, mn, mx, false, false);
  }
  // Called once after the loop, which is why the loop does not use SetLimits: the whole command
  // costs one recalculation and one undo entry, not one per layer.
  Changed();
  return true;
}

bool TLimitsPage::DragLimit(int Layer, int Line, double Value) {
  double v, lo, hi;
  bool fixed;
  if (!LayerState(Layer, v, lo, hi, fixed)) return false;
  // The other bound is the value's own remembered one.
  const bool ok = Line == 0 ? SetLimits(Layer, Value, hi) : SetLimits(Layer, lo, Value);
  // The drag has already moved the line on the chart, so a refused limit needs a redraw to bring
  // it back to the stored one.
  if (!ok) Prepare();
  return ok;
}

// ---------------------------------------------------------------- TTableForm

void TTableForm::BuildWindow() {
  // DataTable1 must exist before this runs: it becomes the first page, and its ShowLimits flag is
  // read for the menu.
  auto* lay = new QVBoxLayout(this);
  lay->setContentsMargins(0, 0, 0, 0);
  lay->setSpacing(0);
  auto* bar = new QHBoxLayout;
  bar->setContentsMargins(2, 0, 2, 0);
  MenuButton = new QToolButton(this);
  MenuButton->setText(QString::fromUtf8("\u2261"));
  MenuButton->setToolTip("Menu");
  PrevButton = new QToolButton(this);
  PrevButton->setText("<");
  NextButton = new QToolButton(this);
  NextButton->setText(">");
  Pages = new QTabWidget(this);
  Pages->setTabPosition(QTabWidget::South);
  Pages->addTab(DataTable1, "Model table");
  Limits = new TLimitsPage(project_, this);
  // The page takes whatever room the layout gives the window.
  Limits->setMinimumSize(1, 1);
  Pages->addTab(Limits, "Limits");
  bar->addWidget(MenuButton);
  bar->addStretch(1);
  bar->addWidget(PrevButton);
  bar->addWidget(NextButton);
  lay->addLayout(bar);
  lay->addWidget(Pages, 1);

  WindowMenu = new QMenu(this);
  auto add = [this](const QString& text, auto&& fn) {
    QAction* a = WindowMenu->addAction(text);
    connect(a, &QAction::triggered, this, fn);
    return a;
  };
  // This must stay the first item, because PrepareWindowMenu finds it by position. The 0 is
  // replaced by the current precision each time the button opens the menu.
  add(CaptionText(102) + "0", [this] {
    bool ok = false;
    const QString text =
        QInputDialog::getText(this, CaptionText(95), CaptionText(96),
                              QLineEdit::Normal, QString::number(DataTable1->Precision), &ok);
    if (ok) SetPrecisionText(text);
  });
  QAction* limits = add("Display limits", [this] {
    DataTable1->ShowLimits = !DataTable1->ShowLimits;
    DataTable1->viewport()->update();
  });
  limits->setCheckable(true);
  limits->setChecked(DataTable1->ShowLimits);
  limits->setToolTip("Displays parameter range if set up.");
  add("Options", [this] {
    ShowTableColorsDialog(DataTable1->Colors, this);
    DataTable1->viewport()->update();
  });
  WindowMenu->addSeparator();
  add("Correlation matrix", [this] { ShowCorrelationMatrix(); });
  add("Correlation plot", [this] { ShowCorrelationPlot(); });
  add("Equivalence plot", [this] { ShowEquivalencePlot(); })->setToolTip("Builds variety of equivalence models for current.");
  add("Layers summarization", [this] { ShowLayersSummarization(); })
      ->setToolTip("Layers summarization dialog is used to convert multilayered model into simpler which contain less layers.");
  WindowMenu->addSeparator();
  add("Start model", [this] { RebuildStartModel(); });
  add("Save table", [this] {
    // FileHook takes the place of the file dialog and is told true for saving, false for opening.
    // An empty name means cancelled in both cases.
    const QString name = FileHook ? FileHook(true)
                                  : QFileDialog::getSaveFileName(this, QString(), QString(), "Model table files (*.mdl)");
    if (!name.isEmpty()) SaveTableTo(name);
  });
  add("Open table", [this] {
    const QString name = FileHook ? FileHook(false)
                                  : QFileDialog::getOpenFileName(this, QString(), QString(), "Model table files (*.mdl)");
    if (!name.isEmpty()) OpenTableFrom(name);
  });
  connect(MenuButton, &QToolButton::clicked, this, [this] {
    PrepareWindowMenu();
    WindowMenu->popup(MenuButton->mapToGlobal(QPoint(0, MenuButton->height())));
  });
  connect(NextButton, &QToolButton::clicked, this,
          [this] { CurrentViews().ShowStation(project_, project_.CurrentStation + 1, false); });
  connect(PrevButton, &QToolButton::clicked, this,
          [this] { CurrentViews().ShowStation(project_, project_.CurrentStation - 1, false); });
  // Connected after the pages were added, so adding them does not trigger it. The Limits page is
  // refilled whenever its tab is opened, which picks up model changes made while it was hidden.
  connect(Pages, &QTabWidget::currentChanged, this, [this](int page) {
    SetCaption(page == 0 ? "Model table" : "Limits");
    if (page == 1) Limits->Prepare();
  });
}

// Finds a menu item by its visible caption, or returns null. Captions beginning with Significant
// match on that word alone, so a number at the end that changes does not matter.
QAction* TTableForm::MenuItem(const QString& text) const {
  // Compared as shown: the menu may have put a keyboard letter into a caption.
  for (QAction* a : WindowMenu->actions()) {
    const QString shown = WithoutMnemonic(a->text());
    if (shown == text || (text.startsWith("Significant") && shown.startsWith("Significant"))) return a;
  }
  return nullptr;
}

void TTableForm::PrepareWindowMenu() {
  WindowMenu->actions().first()->setText(CaptionText(102) +
                                         QString::number(DataTable1->Precision));
  if (QAction* limits = MenuItem("Display limits")) limits->setChecked(DataTable1->ShowLimits);
}

bool TTableForm::SetPrecisionText(const QString& text) {
  // (A bound of 0 is no bound for the reader: the range is checked here.)
  const double v = StrToFloatOrMissing(text.toStdString(), false, 0, 0);
  if (v == MissingValue || v < 0 || v > 5) return false;
  // Fractions are rounded to a whole number of digits, with halves going to the even neighbour in
  // the default rounding mode: 2.5 becomes 2 and 3.5 becomes 4. Text refused above leaves the
  // precision as it was.
  DataTable1->Precision = static_cast<int>(std::nearbyint(v));
  DataTable1->RebuildTableLayout();
  return true;
}

void TTableForm::RunModal(QDialog& dialog) {
  if (ModalHook)
    ModalHook(dialog);
  else
    dialog.exec();
}

// Counts the active parameters of the current station, 0 without one. Saving and opening a table
// both take their number of parameter columns from here.
int TTableForm::ParamColumns() const {
  int n = 0;
  if (project_.CurrentStation >= 0 && project_.CurrentStation < static_cast<int>(project_.Profile.Stations.size()))
    for (bool a : project_.Profile.Stations[project_.CurrentStation].ParamActive) n += a ? 1 : 0;
  return n;
}

void TTableForm::ShowCorrelationMatrix() {
  if (project_.CurrentStation < 0 || project_.CurrentStation >= static_cast<int>(project_.Profile.Stations.size()))
    return;
  CorrelationFlags flags;
  ararofdoubleM result;
  arofboolM unresolved;
  LinearisedAppraisal appraisal;
  ComputeCorrelationMatrix(project_.Profile.Stations[project_.CurrentStation], flags, result, project_, &unresolved,
                           &appraisal);
  if (result.empty()) return;
  // The dialog is built at first use and kept for later openings, so it has to be given the new
  // matrix each time. The appraisal is passed by address and lives until RunModal has returned.
  if (!CorrForm) CorrForm = new TCorrForm(project_, this);
  CorrForm->ShowMatrix(result, flags, unresolved, &appraisal);
  RunModal(*CorrForm);
}

void TTableForm::ShowCorrelationPlot() {
  if (!CorPlot) CorPlot = new TCorPlot(project_, this);
  CorPlot->ClearMap();
  CorPlot->SetPair(0, 0, 0, 1);
  RunModal(*CorPlot);
}

void TTableForm::ShowEquivalencePlot() {
  if (project_.CurrentStation < 0) return;
  if (!EquivalenceForm) EquivalenceForm = new TEquivalenceForm(project_, this);
  EquivalenceForm->Prepare();
  RunModal(*EquivalenceForm);
}

void TTableForm::ShowLayersSummarization() {
  if (project_.CurrentStation < 0) return;
  if (!RefocForm) RefocForm = new TRefocForm(project_, this);
  // One state is pushed before the dialog can change the layers and one after it closes, so that
  // undo can return to the model as it was before.
  UndoPush(project_);
  RefocForm->Prepare();
  RunModal(*RefocForm);
  UndoPush(project_);
}

void TTableForm::RebuildStartModel() {
  if (project_.CurrentStation < 0 || project_.CurrentStation >= static_cast<int>(project_.Profile.Stations.size()))
    return;
  AutoStartModel(project_.Profile.Stations[project_.CurrentStation], ForwardModelDefaultDivideType,
                 ForwardModelDefaultParamType, ForwardModelDefaultDimensionIndex, ForwardModelDefaultLayerNumb,
                 ForwardModelDefaultThicknessKoeff, ForwardModelDefaultParamKoeff);
  // The start model is written straight into the station, so the recalculation has to follow for
  // results and views to match it.
  CurrentViews().RecalcStation(project_, project_.CurrentStation, true, true, true, true);
}

bool TTableForm::SaveTableTo(const QString& fileName) {
  if (project_.CurrentStation < 0 || project_.CurrentStation >= static_cast<int>(project_.Profile.Stations.size()))
    return false;
  return WriteModelTable(fileName.toStdString(), project_.Profile.Stations[project_.CurrentStation], ParamColumns(),
                         DataTable1->Precision, UnitsKilometres);
}

bool TTableForm::OpenTableFrom(const QString& fileName) {
  if (project_.CurrentStation < 0 || project_.CurrentStation >= static_cast<int>(project_.Profile.Stations.size()))
    return false;
  std::string message;
  if (!ReadModelTable(fileName.toStdString(), project_.Profile.Stations[project_.CurrentStation],
                      ParamColumns(), UnitsKilometres, &message)) {
    // A reader that fails without a message is passed over silently; in either case the
    // recalculation is skipped.
    if (!message.empty()) CurrentPrompt().ShowMessage(message);
    return false;
  }
  CurrentViews().RecalcStation(project_, project_.CurrentStation, true, true, true, true);
  return true;
}
