#include "charts/ves_mt_plots.h"

#include <algorithm>
#include <cmath>

#include "core/globals.h"
#include "core/missing_value.h"
#include "core/number_text.h"

Chart* VesPlotChart = nullptr;
Chart* MtPlotChart = nullptr;

namespace {

ChartSeries* AddCurve(Chart* c, ChartColor color, bool hollow, AxisSide vert, const QString& title) {
  ChartSeries* s = c->AddSeries(SeriesKind::Line);
  s->SeriesColor = color;
  s->Pen.Color = color;
  s->Pointer.Visible = true;
  s->Pointer.Style = psCircle;
  s->Pointer.HorizSize = s->Pointer.VertSize = 3;
  s->Pointer.Pen.Color = color;
  s->Pointer.Color = hollow ? kColorWhite : kColorDefault;
  s->VertAxis = vert;
  s->Title = title;
  return s;
}

bool Present(double v) { return v != MissingValue; }

std::string ErrText(double sum, int n) { return FloatToStrFixed(sum / n * 100.0, 0, true); }

}  // namespace

Chart* CreateVesPlot(QWidget* parent) {
  auto* c = new Chart(parent);
  c->LeftAxis().SetLogarithmic(true);
  c->BottomAxis().SetLogarithmic(true);
  c->BottomAxis().TitleCaption = "AB/2, m";
  c->LeftAxis().TitleCaption = QString::fromUtf8("\u03c1a, Ohm m");
  // No curve uses the top and right axes: they would only repeat 0..1.
  c->TopAxis().Visible = false;
  c->RightAxis().Visible = false;
  AddCurve(c, ChartRgb(255, 0, 0), false, AxisSide::Left, "obs");
  AddCurve(c, ChartRgb(0, 0, 255), true, AxisSide::Left, "calc");
  VesPlotChart = c;
  return c;
}

Chart* CreateMtPlot(QWidget* parent) {
  auto* c = new Chart(parent);
  c->LeftAxis().SetLogarithmic(true);
  c->BottomAxis().SetLogarithmic(true);
  c->BottomAxis().TitleCaption = "T, s";
  c->LeftAxis().TitleCaption = QString::fromUtf8("\u03c1a, Ohm m");
  c->RightAxis().TitleCaption = QString::fromUtf8("\u03c6, deg");
  c->TopAxis().Visible = false;
  AddCurve(c, ChartRgb(255, 0, 0), false, AxisSide::Left, QString::fromUtf8("\u03c1a_o"));
  AddCurve(c, ChartRgb(255, 0, 0), true, AxisSide::Left, QString::fromUtf8("\u03c1a_c"));
  AddCurve(c, ChartRgb(0, 0, 255), false, AxisSide::Right, QString::fromUtf8("\u03c6_o"));
  AddCurve(c, ChartRgb(0, 0, 255), true, AxisSide::Right, QString::fromUtf8("\u03c6_c"));
  // Phases run on a linear axis in steps of ten degrees; the legend lets the user hide a curve.
  c->RightAxis().Increment = 10;
  c->Legend.CheckBoxes = true;
  MtPlotChart = c;
  return c;
}

void ShowVesPlot(po& P, int Station) {
  Chart* c = VesPlotChart;
  if (c && c->isVisible() && c->SeriesCount() >= 2 && Station >= 0 &&
      Station < static_cast<int>(P.Profile.Stations.size())) {
    ChartSeries* obs = c->Series(0);
    ChartSeries* calc = c->Series(1);
    obs->Clear();
    calc->Clear();
    c->Title.Text.clear();
    double sum = 0;
    int pairs = 0;
    bool first = true;
    double lastMN = 0;
    for (const VesRecord& r : P.Profile.Stations[Station].Ves) {
      if (!Present(r.RhoObserved)) continue;
      // A new MN group starts its own curve: the point before it ends a line.
      if (!first && r.MN != lastMN) {
        for (ChartSeries* s : {obs, calc})
          if (s->Count() > 0) s->SetValueColor(s->Count() - 1, kColorNone);
      }
      obs->AddXY(r.HalfAB, r.RhoObserved);
      if (r.RhoCalc != 0 && Present(r.RhoCalc)) {
        calc->AddXY(r.HalfAB, r.RhoCalc);
        sum += std::fabs(r.RhoCalc - r.RhoObserved) / std::max({std::fabs(r.RhoObserved), r.RhoCalc, 1e-10});
        ++pairs;
      }
      first = false;
      lastMN = r.MN;
    }
    if (pairs > 0) c->Title.Text = QString::fromStdString("Err%= " + ErrText(sum, pairs));
    c->Repaint();
  }
  ShowMtPlot(P, Station);
}

void ShowMtPlot(po& P, int Station) {
  Chart* c = MtPlotChart;
  if (!c || !c->isVisible() || c->SeriesCount() < 4 || Station < 0 ||
      Station >= static_cast<int>(P.Profile.Stations.size()))
    return;
  c->LeftAxis().EqualScale = c->BottomAxis().EqualScale = BiLogEqualScale;
  for (int i = 0; i < 4; ++i) c->Series(i)->Clear();
  double rs = 0, ps = 0;
  int rn = 0, pn = 0;
  // Resistivity and phase are taken each on its own: a record may carry only one of them.
  for (const MtRecord& r : P.Profile.Stations[Station].Mt) {
    if (Present(r.RhoObserved)) {
      c->Series(0)->AddXY(r.Period, r.RhoObserved);
      if (Present(r.RhoCalc)) {
        c->Series(1)->AddXY(r.Period, r.RhoCalc);
        rs += std::fabs(r.RhoCalc - r.RhoObserved) / std::max({std::fabs(r.RhoObserved), r.RhoCalc, 1e-10});
        ++rn;
      }
    }
    if (Present(r.PhaseObserved)) {
      c->Series(2)->AddXY(r.Period, r.PhaseObserved);
      if (Present(r.PhaseCalc)) {
        c->Series(3)->AddXY(r.Period, r.PhaseCalc);
        ps += std::fabs(r.PhaseCalc - r.PhaseObserved) /
              std::max({std::fabs(r.PhaseObserved), r.PhaseCalc, 1e-10});
        ++pn;
      }
    }
  }
  std::string title;
  // Without a resistivity pair its error shows as missing ("*") before the phase error.
  if (rn > 0 || pn > 0) title = "Err%= " + (rn > 0 ? ErrText(rs, rn) : std::string("*"));
  if (pn > 0) title.append("/").append(ErrText(ps, pn));
  c->Title.Text = QString::fromStdString(title);
  for (int i = 0; i < 4; ++i) c->Series(i)->ShowInLegend = c->Series(i)->Count() > 0;
  c->Repaint();
}
