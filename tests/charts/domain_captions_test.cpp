// Axis and colour-bar captions name the quantity and unit of the data the
// project holds: times and voltages in the time domain, frequencies and
// phases in the frequency domain.
#include <gtest/gtest.h>

#include <QRegularExpression>

#include "charts/model_chart.h"
#include "charts/multi_curve_plot.h"
#include "charts/view_fixture.h"
#include "charts/view_refresh.h"
#include "charts/view_state.h"
#include "core/station_ops.h"
#include "sections/ui/pseudo_section.h"

namespace {

// The caption as a reader sees it: tags dropped.
std::string Shown(const QString& tagged) {
  QString s = tagged;
  s.remove(QRegularExpression("<[^>]*>"));
  return s.toStdString();
}

}  // namespace

TEST(DomainCaptions, ChannelAndValueAxesFollowTheDomain) {
  struct Case {
    bool timeDomain;
    const char* channel;   // the station chart's top axis, the curves plot's and the section's channel axis
    const char* phase;     // the second data kind's value axis
  };
  const Case cases[] = {
      {true, "t, s", "U, \u00b5V"},
      // Frequency-domain channels are periods, 1 / f.
      {false, "1/f, s", "\u03c6, \u00b0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.timeDomain ? "time domain" : "frequency domain");
    ViewFixture f;
    TimeDomain = c.timeDomain;
    SetQuantityCaptions(f.P);
    ModelChartDataKinds = {0, 1};
    TModelChart chart(f.P);
    chart.SetupValueAxes();
    EXPECT_EQ(Shown(chart.TopAxis().TitleCaption), c.channel);
    EXPECT_EQ(Shown(chart.RightAxis().TitleCaption), c.phase);
    TMultiCurvePlot plot(f.P);
    EXPECT_EQ(Shown(plot.BottomAxis().TitleCaption), c.channel);

    TPseudoSection section;
    section.resize(600, 320);
    section.LineProject = &f.P;
    section.DataIndex = 1;
    f.P.PseudoSections[0] = &section;
    PseudoSectionKinds = {1, -1};
    FillPseudoSection(f.P, 1, 0, 0);
    EXPECT_EQ(Shown(section.LeftAxis().TitleCaption), c.channel);
    EXPECT_EQ(Shown(section.BottomAxis().TitleCaption), "x, m");
    EXPECT_EQ(Shown(section.ColorBarCaption), c.phase);
    f.P.PseudoSections[0] = nullptr;
  }
  TimeDomain = true;
  ModelChartDataKinds = {0, 1};
}
