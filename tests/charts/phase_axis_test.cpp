// The station chart's phase axis: frequency-domain phases are degrees on a
// linear axis, however the chart's look got there (a layout made for the
// data, the look of a time-domain project held across the new data, the look
// a time-domain session left in the settings file, charts kept while the
// data changed domain).
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <algorithm>
#include <cmath>
#include <functional>

#include "charts/model_chart.h"
#include "charts/view_refresh.h"
#include "charts/view_state.h"
#include "charts/view_texts.h"
#include "charts/window_layout.h"
#include "core/station_data.h"
#include "core/station_ops.h"
#include "sized_host.h"
#include "view_fixture.h"

namespace {

// Phases of the fixture's ten channels: from -160 to 20 degrees, through 0.
double PhaseAt(int c) { return -160.0 + 20.0 * c; }

// The fixture's stations turned into frequency-domain soundings: a modulus
// and a phase per channel, as a frequency-domain reader leaves them.
void MakeFrequencyDomain(po& P) {
  TimeDomain = false;
  for (StationData& s : P.Profile.Stations)
    for (int c = 0; c < 10; ++c) {
      s.Data[0][0][c] = 2.0 + 0.1 * c;
      s.Calc[0][0][c] = 2.1 + 0.1 * c;
      s.Data[1][0][c] = PhaseAt(c);
      s.Calc[1][0][c] = PhaseAt(c) + 5.0;
    }
  SetQuantityCaptions(P);
  DataKindScale[1] = 1;
}

void MakeTimeDomain(po& P) {
  TimeDomain = true;
  SetQuantityCaptions(P);
  DataKindScale[1] = 2;
}

struct PhaseRig : ViewFixture {
  PhaseRig() : ViewFixture(3) { SetLayoutHost(&host); }
  ~PhaseRig() {
    ClearWindowLayout(P);
    SetLayoutHost(nullptr);
    HoldSettings = true;
    IgnoreStoredStyles = true;
    MakeTimeDomain(P);
  }
  SizedHost host;
};

// The time-domain layout drawn once, as the user saw it before the new data.
void DrawTimeDomainLayout(PhaseRig& r) {
  BuildWindowLayout(r.P, 0);
  ShowStation(r.P, 0, true);
  r.P.ModelCharts[0]->ToImage(QSize(800, 400));
}

}  // namespace

TEST(PhaseAxis, FrequencyDomainPhasesAreOnALinearAxisInDegrees) {
  struct Case {
    const char* how;
    std::function<void(PhaseRig&)> open;
  };
  const Case cases[] = {
      {"a layout made for the frequency-domain data",
       [](PhaseRig& r) {
         MakeFrequencyDomain(r.P);
         BuildWindowLayout(r.P, 0);
       }},
      {"the look of a time-domain project held across new data",
       [](PhaseRig& r) {
         HoldSettings = true;
         DrawTimeDomainLayout(r);
         CaptureViewSettings(r.P);
         ASSERT_TRUE(r.P.ModelCharts[0]->RightAxis().Logarithmic());
         MakeFrequencyDomain(r.P);
         BuildWindowLayout(r.P, 0);
       }},
      {"the look a time-domain session stored in the settings file",
       [](PhaseRig& r) {
         IgnoreStoredStyles = false;
         DrawTimeDomainLayout(r);
         ClearWindowLayout(r.P);  // the chart stores its axes as it goes
         MakeFrequencyDomain(r.P);
         BuildWindowLayout(r.P, 0);
       }},
      {"charts kept while the data changed domain",
       [](PhaseRig& r) {
         DrawTimeDomainLayout(r);
         MakeFrequencyDomain(r.P);
         SetupViewsForLine(r.P);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    PhaseRig rig;
    MakeTimeDomain(rig.P);
    c.open(rig);
    ASSERT_FALSE(TimeDomain);
    TModelChart* chart = rig.P.ModelCharts[0];
    ASSERT_NE(chart, nullptr);
    ASSERT_EQ(ModelChartDataKinds[1], 1);
    ShowStation(rig.P, 0, true);
    const QImage shot = chart->ToImage(QSize(800, 400));
    ASSERT_FALSE(shot.isNull());
    const ChartAxis& a = chart->RightAxis();
    EXPECT_FALSE(a.Logarithmic());
    EXPECT_EQ(a.Mapping().mode, AxisMapping::Linear);
    // The labels step evenly in degrees, below zero as well as above.
    const std::vector<double>& v = a.LabelValues();
    ASSERT_GE(v.size(), 4u);
    const double step = v[1] - v[0];
    EXPECT_GT(std::fabs(step), 0.0);
    for (size_t i = 1; i < v.size(); ++i) EXPECT_NEAR(v[i] - v[i - 1], step, 1e-9 * std::fabs(step)) << i;
    EXPECT_LE(*std::min_element(v.begin(), v.end()), -100.0);
    EXPECT_GE(*std::max_element(v.begin(), v.end()), 0.0);
    // A negative phase is printed as such, in plain degrees.
    for (double x : v) {
      const QString text = a.LabelText(x);
      bool ok = false;
      EXPECT_NEAR(text.toDouble(&ok), x, 1e-9) << text.toStdString();
      EXPECT_TRUE(ok) << text.toStdString();
    }
    // The title names the phase misfit by its symbol, as the axis does.
    EXPECT_TRUE(chart->MisfitText(1).startsWith(QString::fromUtf8("\u03c6 misfit "))) << chart->MisfitText(1).toStdString();
    EXPECT_TRUE(chart->MisfitText(0).startsWith("M misfit ")) << chart->MisfitText(0).toStdString();
    // Equal phase steps are equal distances on the chart.
    const double y0 = a.ValueToPosition(PhaseAt(0)), y4 = a.ValueToPosition(PhaseAt(4)),
                 y8 = a.ValueToPosition(PhaseAt(8));
    EXPECT_NEAR(y4 - y0, y8 - y4, 1e-6);
    EXPECT_NE(y4, y0);
  }
}
