#include "app/aux_charts.h"

#include <QVBoxLayout>

#include "chartkit/chart.h"
#include "chartkit/chart_axis.h"
#include "chartkit/chart_series.h"

namespace {
const char* const kRhoA = "<font name=symbol>r<font name=arial size=-3>a";

// Title position per side: 1 left, 3 bottom, 2 right.
void SetupAxis(ChartAxis& axis, const QString& title, bool logarithmic, int titlePosition) {
  axis.RoundedLimits = true;
  axis.TitleCaption = title;
  axis.TitleCorner = true;
  axis.TitlePosition = titlePosition;
  axis.SetLogarithmic(logarithmic);
  if (logarithmic) axis.ResetLogFormat = true;
}
}  // namespace

Chart* CreateVesPlotChart(QWidget* parent) {
  auto* chart = new Chart(parent);
  chart->setObjectName("Chart1");
  SetupAxis(chart->LeftAxis(), kRhoA, true, 1);
  SetupAxis(chart->BottomAxis(), "<font name=arial>sp", true, 3);
  for (int i = 0; i < 2; ++i) chart->AddSeries(SeriesKind::Line);
  return chart;
}

Chart* CreateMtPlotChart(QWidget* parent) {
  auto* chart = new Chart(parent);
  chart->setObjectName("Chart2");
  SetupAxis(chart->LeftAxis(), kRhoA, true, 1);
  SetupAxis(chart->BottomAxis(), "<font name=arial>T", true, 3);
  SetupAxis(chart->RightAxis(), "<font name=symbol>f<font name=arial size=-3>", false, 2);
  chart->RightAxis().Increment = 10;
  const char* titles[] = {kRhoA, "<font name=symbol>r<font name=arial size=-3>a c",
                          "<font name=symbol>f<font name=arial size=-3>", "<font name=symbol>f<font name=arial size=-3>c"};
  for (int i = 0; i < 4; ++i) {
    ChartSeries* s = chart->AddSeries(SeriesKind::Line);
    s->Title = titles[i];
    // The phases go with the right axis.
    if (i >= 2) s->VertAxis = AxisSide::Right;
  }
  chart->Legend.CheckBoxes = true;
  return chart;
}

TRmsWindow::TRmsWindow(QWidget* parent) : QWidget(parent, Qt::Window | Qt::WindowStaysOnTopHint) {
  setObjectName("Trmsfrm");
  setWindowTitle("RMS along line");
  Chart1 = new Chart(this);
  for (const char* title : {"TDEM", "MT", "VES"}) Chart1->AddSeries(SeriesKind::Line)->Title = title;
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(Chart1);
}
