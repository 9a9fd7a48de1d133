#include "charts/start_model_window.h"

#include <QCursor>
#include <QShowEvent>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "chartkit/chart.h"
#include "chartkit/chart_text.h"
#include "core/array_helpers.h"
#include "inversion/start_model_average.h"

namespace {
// The pixel distance within which the mouse takes a layer of the average.
constexpr int kHitDistance = 3;

void AddCurve(ChartSeries* series, const arofdoubleM& x, const arofdoubleM& y) {
  for (size_t i = 0; i < x.size(); ++i) series->AddXY(x[i], y[i]);
}
}  // namespace

Tapri::Tapri(QWidget* parent) : QDialog(parent) {
  setObjectName("Tapri");
  setWindowTitle("Set start model");
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  ToolBar1 = new QToolBar(this);
  SpeedButton4 = new QToolButton(this);
  SpeedButton4->setObjectName("SpeedButton4");
  SpeedButton4->setText("Models and average");
  SpeedButton4->setToolTip("Models and average");
  abcToolbarButton1 = new QToolButton(this);
  abcToolbarButton1->setObjectName("abcToolbarButton1");
  abcToolbarButton1->setText("Copy average model to current");
  abcToolbarButton1->setToolTip("Copy average model to current");
  ToolBar1->addWidget(SpeedButton4);
  ToolBar1->addWidget(abcToolbarButton1);
  Chart1 = new Chart(this);
  Chart1->setObjectName("Chart1");
  layout->addWidget(ToolBar1);
  layout->addWidget(Chart1, 1);
  resize(640, 560);

  connect(SpeedButton4, &QToolButton::clicked, this, [this] { SpeedButton4Click(); });
  connect(abcToolbarButton1, &QToolButton::pressed, this, [this] { accept(); });

  // The mouse drags the average, so the chart neither zooms, pans nor scrolls.
  Chart1->AllowZoom = false;
  Chart1->AllowPanning = false;
  Chart1->OnWheel = [](int, Qt::KeyboardModifiers, int, int) { return true; };
  Chart1->Legend.Visible = true;
  Chart1->Legend.CheckBoxes = true;
  // One curve per station of the line: the legend scrolls.
  Chart1->Legend.ScrollBar.Visible = true;
  Chart1->Legend.ScrollBar.Pen.Color = ChartRgb(100, 100, 100);
  // Only the value (bottom) and depth (left) axes carry curves.
  Chart1->TopAxis().Visible = Chart1->RightAxis().Visible = false;
  ChartAxis& value = Chart1->BottomAxis();
  value.TitleCaption = "rho";
  value.RoundedLimits = true;
  ChartAxis& depth = Chart1->LeftAxis();
  depth.TitleCaption = "Z,m";
  depth.Inverted = true;
  depth.RoundedLimits = false;

  Chart1->OnMouseDown = [this](Qt::MouseButton, Qt::KeyboardModifiers, int x, int y) {
    Chart1MouseDown(x, y);
  };
  Chart1->OnMouseMove = [this](Qt::KeyboardModifiers, int x, int y) { Chart1MouseMove(x, y); };
  Chart1->OnMouseUp = [this](Qt::MouseButton, Qt::KeyboardModifiers, int, int) { Chart1MouseUp(); };

  Curves.chart = Chart1;
  Curves.SetDefaults();
  Curves.KeyColors = {ChartRgb(100, 100, 100), ChartRgb(133, 133, 133), ChartRgb(166, 166, 166),
                      ChartRgb(200, 200, 200)};
  ChartSeries plain(nullptr, SeriesKind::Line);
  SeriesStyleFromText(&plain, Curves.SeriesStyle);
  plain.Pointer.Visible = false;
  Curves.SeriesStyle = Curves.DefaultSeriesStyle = SeriesStyleToText(plain);
  Curves.DefaultParams = Curves.ParamsToText();
  // A rebuild in "Graphics setup" empties the curves: draw them again.
  Curves.OnSetupChanged = [this] { DrawModels(); };
  SetupSeries1();
}

void Tapri::SetupSeries1() {
  series1_ = Chart1->AddSeries(SeriesKind::Line);
  series1_->SeriesColor = kColorBlack;
  series1_->Pen.Width = 2;
  series1_->Pointer.Visible = false;
  series1_->ShowInLegend = false;
  series1_->HorizAxis = AxisSide::Bottom;
  series1_->VertAxis = AxisSide::Left;
}

bool Tapri::AverageModels() {
  Chart1->LeftAxis().DecadeShift = BoundaryDecades(
      MergedBoundaries(StationDepths, GridDepths, AverageModelsBottom(StationDepths, GridDepths)));
  return AverageStartModels(StationRho, StationDepths, GridDepths, AverageInLog, GridValues) > 0;
}

void Tapri::DrawModels() {
  // The average is made again after the station curves so that it is drawn on top.
  Chart1->RemoveSeries(series1_);
  Chart1->BottomAxis().SetLogarithmic(AverageInLog);
  Chart1->LeftAxis().RoundedLimits = false;
  Chart1->LeftAxis().SetLogarithmic(true);
  Chart1->BottomAxis().Automatic = true;
  Chart1->BottomAxis().AutomaticMinimum = Chart1->BottomAxis().AutomaticMaximum = true;

  const double bottom = AverageModelsBottom(StationDepths, GridDepths);
  const int n = static_cast<int>(std::min(StationRho.size(), StationDepths.size()));
  Curves.Count = n;
  Curves.Rebuild();
  arofdoubleM x, y;
  for (int i = 0; i < n; ++i) {
    ChartSeries* s = Curves.Series[i];
    s->HorizAxis = AxisSide::Bottom;
    s->VertAxis = AxisSide::Left;
    LayerStepCurve(StationRho[i], StationDepths[i], bottom, x, y);
    AddCurve(s, x, y);
    s->SetActive(curvesShown_);
  }
  SetupSeries1();
  LayerStepCurve(GridValues, GridDepths, bottom, x, y);
  AddCurve(series1_, x, y);
  dragged_ = hit_ = -1;
  Chart1->AdjustAllRanges();
  Chart1->Repaint();
}

void Tapri::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  ShowStationCurves(true);
}

void Tapri::SpeedButton4Click() { ShowStationCurves(!curvesShown_); }

// The button is flat exactly while the station curves are hidden.
void Tapri::ShowStationCurves(bool shown) {
  curvesShown_ = shown;
  SpeedButton4->setAutoRaise(!shown);
  for (ChartSeries* s : Curves.Series) s->SetActive(shown);
  Chart1->Repaint();
}

int Tapri::HitTest(int X, int Y) {
  const ChartAxis& value = Chart1->BottomAxis();
  const ChartAxis& depth = Chart1->LeftAxis();
  int hit = -1;
  // Only a layer's own vertical segment (points 2k, 2k+1) is taken: the steps
  // between layers join two layers, and moving one of them would leave the
  // curve showing values other than those applied.
  for (int i = 0; i + 1 < series1_->Count(); i += 2) {
    const int y0 = depth.CalcPosValue(series1_->YValue(i));
    const int y1 = depth.CalcPosValue(series1_->YValue(i + 1));
    const int x0 = value.CalcPosValue(series1_->XValue(i));
    if (Y >= std::min(y0, y1) && Y <= std::max(y0, y1) && std::abs(X - x0) < kHitDistance) hit = i;
  }
  hit_ = hit;
  const Qt::CursorShape shape = hit >= 0 ? Qt::SizeHorCursor : Qt::ArrowCursor;
  Chart1->setCursor(shape);
  setCursor(shape);
  return hit;
}

void Tapri::Chart1MouseDown(int X, int Y) { dragged_ = HitTest(X, Y); }

void Tapri::Chart1MouseMove(int X, int Y) {
  if (dragged_ < 0) {
    HitTest(X, Y);
    return;
  }
  ChartAxis& value = Chart1->BottomAxis();
  const double oldMin = value.Minimum, oldMax = value.Maximum;
  const double v = value.CalcPosPoint(X);
  if (!std::isfinite(v) || (AverageInLog && !(v > 0))) return;
  series1_->SetXValue(dragged_, v);
  series1_->SetXValue(dragged_ + 1, v);
  const size_t layer = static_cast<size_t>(dragged_ / 2);
  if (layer < GridValues.size()) GridValues[layer] = v;
  value.AdjustRange();
  Chart1->Repaint();
  if (value.Minimum == oldMin && value.Maximum == oldMax) return;
  // The scale moved under the mouse: the cursor follows the value to its new
  // pixel column, one pixel further in the direction the range moved.
  int step = 0;
  if (value.Maximum != oldMax)
    step = value.Maximum < oldMax ? -1 : 1;
  else
    step = value.Minimum < oldMin ? -1 : 1;
  QCursor::setPos(Chart1->mapToGlobal(QPoint(value.CalcPosValue(v) + step, Y)));
}

void Tapri::Chart1MouseUp() { dragged_ = -1; }
