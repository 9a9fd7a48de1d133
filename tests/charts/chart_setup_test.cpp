/*
 * Checks that chart settings survive the trip to text and back, that the settings dialog loads
 * from one chart and writes to the charts concerned, and that the editors opened from it receive
 * and return the right values. Charts are registered by raw pointer in the fixture's project, so a
 * test has to empty those slots before its charts are destroyed. RunSectionEditor,
 * SectionDialogExec and ChartSetupHook are shared hooks that let a test stand in for a modal
 * dialog; each is put back afterwards because the replacements refer to local variables.
 */
#include <gtest/gtest.h>

#include <QLayout>
#include <cmath>
#include <cstdlib>
#include <functional>

#include "charts/section_hosts.h"
#include "sections/ui/palette_editor.h"
#include "sections/ui/level_editor.h"
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QMdiArea>
#include <QSpinBox>
#include <QTabWidget>

#include "chartkit/chart_text.h"
#include "charts/data_table.h"
#include "charts/model_chart.h"
#include "charts/multi_curve_plot.h"
#include "charts/profile_chart.h"
#include "charts/setup_objects_dialog.h"
#include "charts/view_refresh.h"
#include "charts/view_texts.h"
#include "charts/window_layout.h"
#include "core/globals.h"
#include "core/missing_value.h"
#include "core/station_data.h"
#include "sections/ui/model_section.h"
#include "sections/ui/pseudo_section.h"
#include "sections/ui/section_common.h"
#include "sized_host.h"
#include "view_fixture.h"

namespace {

// ---- view texts ----

TEST(ViewTexts, StationChartFrameRoundTripsAndABadFieldChangesNothing) {
  ViewFixture fx;
  TModelChart a(fx.P), b(fx.P);
  a.SetProfileData();
  a.SetStation(0);
  b.SetProfileData();
  b.SetStation(0);
  // Only a is changed, so b can give the same text later only if the reader carried the settings
  // over.
  a.JoinedLegend = true;
  a.AxisBehind = false;
  a.LeftAxis().SetMinMax(2, 2000);
  a.LeftAxis().DecadeShift = 7;
  a.BottomAxis().Inverted = true;
  a.ModelSeries[0]->Pen.Width = 4;
  const std::string text = StationChartFrameToText(&a);
  ASSERT_TRUE(StationChartFrameFromText(&b, text));
  // Writing b out again compares all the stored fields at once, including those without an
  // expectation of their own below.
  EXPECT_EQ(StationChartFrameToText(&b), text);
  EXPECT_TRUE(b.JoinedLegend);
  EXPECT_EQ(b.LeftAxis().DecadeShift, 7);
  EXPECT_EQ(b.ModelSeries[0]->Pen.Width, 4);
  // The station chart reader keeps the axes' range mode: the limits hold.
  EXPECT_FALSE(b.LeftAxis().Automatic);

  // Damage the flag of field 0, or drop the last field: the text is refused whole.
  TModelChart c(fx.P);
  c.SetProfileData();
  c.SetStation(0);
  const std::string before = StationChartFrameToText(&c);
  EXPECT_FALSE(StationChartFrameFromText(&c, "x" + text));
  EXPECT_FALSE(StationChartFrameFromText(&c, text.substr(0, text.rfind('"'))));
  std::string badAxis = text;
  // Double quotes part the fields. Searching from index 2 passes the separator behind a
  // one-character field 0, so the quote found is the one just before the axis text.
  badAxis.replace(badAxis.find('"', 2) + 1, 1, "q");  // first word of the bottom axis text
  EXPECT_FALSE(StationChartFrameFromText(&c, badAxis));
  // None of the damaged texts may leave a trace. A reader that applied fields while still parsing
  // would fail here, since with the last field missing all the earlier ones are still good.
  EXPECT_EQ(StationChartFrameToText(&c), before);
  EXPECT_FALSE(StationChartFrameFromText(nullptr, text));
  EXPECT_EQ(StationChartFrameToText(nullptr), "");
}

TEST(ViewTexts, AMissingRightStairsSeriesGivesAnEmptyFieldThatChangesNothing) {
  ViewFixture fx;
  // The -1 leaves ModelSeries[1] null once the chart is loaded. The parameters are set before each
  // chart is built, so a lacks the second series and b has it.
  ModelChartParams = {0, -1};
  TModelChart a(fx.P);
  a.SetProfileData();
  a.SetStation(0);
  ASSERT_EQ(a.ModelSeries[1], nullptr);
  const std::string text = StationChartFrameToText(&a);
  std::vector<std::string> fields;
  size_t start = 0;
  // Splits at each quote and keeps empty fields between neighbouring quotes. The rest after the
  // last quote is added below, so eight separators give nine fields.
  for (size_t at; (at = text.find('"', start)) != std::string::npos; start = at + 1)
    fields.push_back(text.substr(start, at - start));
  fields.push_back(text.substr(start));
  ASSERT_EQ(fields.size(), 9u);
  EXPECT_EQ(fields[7], "");
  ModelChartParams = {0, 1};
  TModelChart b(fx.P);
  b.SetProfileData();
  b.SetStation(0);
  ASSERT_NE(b.ModelSeries[1], nullptr);
  // This width is set on b alone, and the empty field 7 in the text must not reset it.
  b.ModelSeries[1]->Pen.Width = 3;
  ASSERT_TRUE(StationChartFrameFromText(&b, text));
  EXPECT_EQ(b.ModelSeries[1]->Pen.Width, 3);
}

TEST(ViewTexts, ProfileFrameAndCurvesRoundTrip) {
  ViewFixture fx(4);
  TProfileChart a(fx.P), b(fx.P);
  for (TProfileChart* c : {&a, &b}) {
    c->Kind = 1;
    c->SetProfileData();
    c->Rebuild();
  }
  a.DrawCalculated = true;
  a.LabelStyle = 1;
  a.ObservedFamily.ColorMode = 1;
  a.ObservedFamily.ConstColor = 0x00FF00;
  a.CalculatedFamily.StepCount = 9;
  a.LeftAxis().DecadeShift = 5;
  const std::string frame = ProfileChartFrameToText(&a), curves = ProfileChartCurvesToText(&a);
  ASSERT_TRUE(ProfileChartFrameFromText(&b, frame));
  ASSERT_TRUE(ProfileChartCurvesFromText(&b, curves));
  EXPECT_EQ(ProfileChartFrameToText(&b), frame);
  EXPECT_EQ(ProfileChartCurvesToText(&b), curves);
  // The colours are checked after a rebuild, so they come from the family settings just read: with
  // ColorMode 1 each observed curve takes ConstColor.
  b.Rebuild();
  for (ChartSeries* s : b.ObservedGraphs) EXPECT_EQ(s->SeriesColor, 0x00FF00);
  // Eleven numbers are no curve-set parameter text.
  const std::string before = ProfileChartCurvesToText(&b);
  // Only the part before the first quote is replaced and the rest is kept as written, so the
  // refusal comes from the number count.
  EXPECT_FALSE(ProfileChartCurvesFromText(&b, "1 2 3 4 5 6 7 8 9 10 11" + curves.substr(curves.find('"'))));
  EXPECT_EQ(ProfileChartCurvesToText(&b), before);
}

TEST(ViewTexts, ModelTableRoundTrip) {
  ViewFixture fx;
  TDataTable a(fx.P), b(fx.P);
  a.ShowLimits = false;
  a.Precision = 4;
  a.Colors.LockColor = 0x123456;
  const std::string text = DataTableViewToText(&a);
  ASSERT_TRUE(DataTableViewFromText(&b, text));
  EXPECT_EQ(DataTableViewToText(&b), text);
  EXPECT_FALSE(DataTableViewFromText(&b, "1\"x\"" + a.Colors.ToText()));
  EXPECT_EQ(DataTableViewToText(&b), text);
}

TEST(ViewTexts, PseudoSectionTextsRoundTripAndKeepMissingLimits) {
  TPseudoSection a, b;
  a.UserMax = 250;
  a.UserMin = MissingValue;
  a.UseUserLimits = true;
  a.NumLevels = 7;
  a.Levels = {1, 2, 3};
  a.IsoColors = {1, 2, 3};
  a.FillColors = {4, 5, 6, 7};
  a.LevelVisible = {1, 0, 1};
  a.LevelsFixed = true;
  // Four different margins, so that a reader mixing up two sides is noticed.
  a.SetMarginPixels(11, 12, 13, 14);
  a.LeftAxis().DecadeShift = 6;
  const std::string scale = PseudoSectionScaleToText(&a), frame = PseudoSectionFrameToText(&a);
  // Takes the text up to its second quote: the maximum comes first, then the minimum, where a
  // missing limit is written as an asterisk.
  EXPECT_EQ(scale.substr(0, scale.find('"', scale.find('"') + 1)), "250\"*");
  ASSERT_TRUE(PseudoSectionScaleFromText(&b, scale));
  ASSERT_TRUE(PseudoSectionFrameFromText(&b, frame));
  EXPECT_TRUE(IsMissing(b.UserMin));
  EXPECT_EQ(PseudoSectionScaleToText(&b), scale);
  EXPECT_EQ(b.MarginPixels(0), 11);
  EXPECT_EQ(b.MarginPixels(1), 12);
  EXPECT_EQ(b.MarginPixels(2), 13);
  EXPECT_EQ(b.MarginPixels(3), 14);
  EXPECT_EQ(b.LeftAxis().DecadeShift, 6);
  // The frame reader gives the axes back their automatic range.
  EXPECT_TRUE(b.LeftAxis().Automatic);
  EXPECT_FALSE(PseudoSectionScaleFromText(&b, "abc" + scale));
  EXPECT_EQ(PseudoSectionScaleToText(&b), scale);
}

TEST(ViewTexts, ThePseudoSectionsScaleComesBack) {
  // A logarithmic section between user limits, and a linear one.
  for (bool log : {true, false}) {
    TPseudoSection a, b;
    a.LogScale = log;
    a.UserMin = 15;
    a.UserMax = 300;
    a.UseUserLimits = true;
    // b starts with the opposite scale, so a reader that skipped the field would fail in both
    // passes.
    b.LogScale = !log;
    ASSERT_TRUE(PseudoSectionScaleFromText(&b, PseudoSectionScaleToText(&a)));
    EXPECT_EQ(b.LogScale, log);
  }
  // A text written without the scale (17 fields) takes the data kind's:
  // apparent resistivity logarithmic, signals not.
  TPseudoSection a;
  a.LogScale = true;
  const std::string text = PseudoSectionScaleToText(&a);
  // The scale is the last field, so cutting at the last quote removes just that one.
  const std::string older = text.substr(0, text.rfind('"'));
  for (int kind : {0, 1}) {
    TPseudoSection b;
    b.DataIndex = kind;
    b.LogScale = kind == 1;
    ASSERT_TRUE(PseudoSectionScaleFromText(&b, older)) << kind;
    // A zero in DataKindScale stands for a logarithmic kind.
    EXPECT_EQ(b.LogScale, DataKindScale[kind] == 0) << kind;
  }
}

TEST(ViewTexts, ModelSectionScaleEndsWithTheSeparatorAndSetsThePaletteSteps) {
  TModelSection a, b;
  a.NumLevels = 12;
  // One step more than there are levels: 12 levels part the range into 13 colours, just as three
  // levels go with four fill colours elsewhere in these tests.
  a.Palette.StepCount = 13;
  a.LogScale = true;
  a.UserMin = 5;
  a.ColumnWidthPercent = 37.5;
  a.DrawLabels = true;
  const std::string scale = ModelSectionScaleToText(&a), frame = ModelSectionFrameToText(&a);
  EXPECT_EQ(scale.back(), '"');
  ASSERT_TRUE(ModelSectionScaleFromText(&b, scale));
  ASSERT_TRUE(ModelSectionFrameFromText(&b, frame));
  EXPECT_EQ(b.NumLevels, 12);
  EXPECT_EQ(b.Palette.StepCount, 13);
  EXPECT_DOUBLE_EQ(b.ColumnWidthPercent, 37.5);
  EXPECT_TRUE(b.DrawLabels);
  EXPECT_EQ(ModelSectionScaleToText(&b), scale);
  EXPECT_EQ(b.MarginPixels(0), a.MarginPixels(0));
}

TEST(ViewTexts, CaptureKeepsTextsOfHiddenChartsAndClearKeepsSectionParameters) {
  ViewFixture fx;
  TModelChart chart(fx.P);
  chart.SetProfileData();
  chart.SetStation(0);
  fx.P.ModelCharts[0] = &chart;
  TPseudoSection hidden;
  hidden.DataIndex = 0;
  fx.P.PseudoSections[0] = &hidden;
  PseudoSectionViews[0] = "kept";
  ModelSectionViews[2] = "param2";
  CaptureViewSettings(fx.P);
  EXPECT_EQ(ModelChartView, StationChartFrameToText(&chart));
  EXPECT_EQ(PseudoSectionViews[0], "kept");  // hidden: not captured
  ClearViewSettings();
  EXPECT_EQ(ModelChartView, "");
  EXPECT_EQ(ModelSectionViews[2], "param2");
  // chart and hidden are destroyed before fx, so the project must let go of them first.
  // ModelSectionViews is global and would carry "param2" into later tests.
  fx.P.ModelCharts = {};
  fx.P.PseudoSections = {};
  ModelSectionViews = {};
}

// ---- settings dialog ----

struct CurvePlotRig : ViewFixture {
  // Puts plot i on station i and registers all three, while CurvePlotCount says that two are
  // shown. The rig owns the plots.
  CurvePlotRig() : ViewFixture(4) {
    CurvePlotKinds = {0, 1};
    for (int i = 0; i < 3; ++i) {
      plots[i] = new TMultiCurvePlot(P);
      plots[i]->SetProfileData();
      plots[i]->SetStation(i, true);
      P.CurvePlots[i] = plots[i];
    }
    P.CurvePlotCount = 2;  // the third plot is hidden
  }
  // The slots are emptied before the plots are deleted, so the project holds no dead pointers when
  // the base fixture is torn down afterwards.
  ~CurvePlotRig() {
    P.CurvePlots = {};
    for (auto* p : plots) delete p;
  }
  TMultiCurvePlot* plots[3];
};

TEST(ChartSetupDialog, EachKindShowsItsPageAloneWithItsCaption) {
  ViewFixture fx;
  TModelChart station(fx.P);
  TMultiCurvePlot curves(fx.P);
  TPseudoSection pseudo;
  TModelSection section;
  TProfileChart profile(fx.P);
  struct Case {
    Chart* chart;
    int kind, page;
    const char* caption;
  } cases[] = {{&station, 3, 3, "ModelCurves plot setup"},
               {&curves, 2, 3, "MultiCurves plot setup"},
               {&pseudo, 0, 0, "Pseudo-section setup"},
               {&section, 1, 1, "Model-section setup"},
               {&profile, 4, 2, "ProfilePlot setup"}};
  TSetupObjectsForm form(fx.P);
  // One dialog is loaded with each kind in turn, so loading must also hide the page of the kind
  // before. Station charts and curve plots share page 3, which is why kind and page are checked
  // separately.
  for (const Case& c : cases) {
    form.LoadFromChart(c.chart);
    EXPECT_EQ(form.Kind, c.kind);
    EXPECT_EQ(form.TabbedNotebook1->currentIndex(), c.page);
    EXPECT_EQ(form.windowTitle().toStdString(), c.caption);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(form.TabbedNotebook1->isTabVisible(i), i == c.page) << c.caption;
    // The user cannot switch to another page.
    form.TabbedNotebook1->setCurrentIndex((c.page + 1) % 4);
    EXPECT_EQ(form.TabbedNotebook1->currentIndex(), c.page);
  }
}

TEST(ChartSetupDialog, CurvePlotValuesGoToAllThreePlotsAlsoTheHiddenOne) {
  CurvePlotRig rig;
  TSetupObjectsForm form(rig.P);
  // Loaded from the middle plot. Apply must still reach plots[2], which lies beyond the
  // CurvePlotCount of 2.
  form.LoadFromChart(rig.plots[1]);
  form.MCLabelStyle->setCurrentIndex(0);
  form.MCMargin->setValue(55);
  form.Apply();
  for (TMultiCurvePlot* p : rig.plots) {
    EXPECT_EQ(p->LabelStyle, 0);
    EXPECT_EQ(p->CurveShiftPercent, 55);
  }
  EXPECT_EQ(form.MCMargin->value(), 55);  // loaded again from the same plot
}

TEST(ChartSetupDialog, StationChartLabelStyleReachesEveryStationChart) {
  ViewFixture fx;
  TModelChart a(fx.P), b(fx.P);
  for (TModelChart* c : {&a, &b}) {
    c->SetProfileData();
    c->SetStation(0);
  }
  // The third slot is null, so Apply has to cope with an empty place in the list.
  fx.P.ModelCharts = {&a, &b, nullptr};
  fx.P.ModelChartCount = 2;
  TSetupObjectsForm form(fx.P);
  form.LoadFromChart(&b);
  // The page is shared with the curve plots, whose CurveShiftPercent this box sets; for a station
  // chart it is locked.
  EXPECT_FALSE(form.MCMargin->isEnabled());
  form.MCLabelStyle->setCurrentIndex(3);
  form.Apply();
  EXPECT_EQ(a.LabelStyle, 3);
  EXPECT_EQ(b.LabelStyle, 3);
  fx.P.ModelCharts = {};
}

TEST(ChartSetupDialog, PseudoSectionControls) {
  ViewFixture fx;
  TPseudoSection s;
  s.NumLevels = 8;
  s.LevelsFixed = true;
  TSetupObjectsForm form(fx.P);
  // A widget can take keyboard focus only in a shown window, and the contour count below is edited
  // with focus.
  form.show();
  form.LoadFromChart(&s);
  // Fixed levels: the limits group is locked and the user limits are on.
  EXPECT_TRUE(form.CheckBox1->isChecked());
  EXPECT_TRUE(form.PSuseExternal->isChecked());
  EXPECT_FALSE(form.PSLimitsGroup->isEnabled());
  // Typing a new number of contours unchecks "Fixed".
  form.PSLevNum->setFocus();
  form.PSLevNum->setValue(12);
  // Whether the box really gets focus depends on the platform activating the window, so the checks
  // on "Fixed" run only when it did. The new count of 12 is applied further down in either case.
  if (form.PSLevNum->hasFocus()) {
    EXPECT_FALSE(form.CheckBox1->isChecked());
    EXPECT_FALSE(s.LevelsFixed);
    EXPECT_TRUE(form.PSLimitsGroup->isEnabled());
  }
  // A user limit that is no number is kept as the missing value.
  form.PSExtMin->setText("abc");
  form.PSExtMax->setText("300");
  form.ApplyToCharts();
  EXPECT_TRUE(IsMissing(s.UserMin));
  EXPECT_DOUBLE_EQ(s.UserMax, 300);
  EXPECT_EQ(s.NumLevels, 12);
  // Isoline labels follow the isolines switch.
  form.PSLinesVisible->setChecked(false);
  EXPECT_FALSE(form.CheckBox2->isEnabled());
  form.hide();
}

TEST(ChartSetupDialog, ModelSectionControls) {
  ViewFixture fx;
  TModelSection m;
  m.JoinedLevelScale = true;
  m.SharedMargins = true;
  TSetupObjectsForm form(fx.P);
  form.LoadFromChart(&m);
  EXPECT_FALSE(form.MSuseext->isEnabled());
  EXPECT_FALSE(form.MSLeft->isEnabled());
  // Joined scale and shared margins lock the section's own fields. Clearing the two boxes must
  // unlock them at once, before anything is applied.
  form.MSCommonCB->setChecked(false);
  form.MSCommonSizes->setChecked(false);
  EXPECT_TRUE(form.MSuseext->isEnabled());
  EXPECT_TRUE(form.MSLeft->isEnabled());
  form.MSuseext->setChecked(true);
  // A decimal comma is accepted: "2,5" is read as 2.5.
  form.MSextmin->setText("2,5");
  form.MSLeft->setValue(44);
  form.CheckBox3->setChecked(false);
  form.ApplyToCharts();
  EXPECT_DOUBLE_EQ(m.UserMin, 2.5);
  EXPECT_EQ(m.MarginPixels(0), 44);
  EXPECT_FALSE(m.DrawBorder);
  EXPECT_FALSE(m.JoinedLevelScale);
}

// "Settings" of a pseudo-section opens "Edit levels" on its levels; what the
// editor holds when it closes becomes the section's. "Palette" of a model
// section opens the palette editor on its own palette.
TEST(ChartSetupDialog, LevelAndPaletteEditorsOpenFromTheDialog) {
  ViewFixture fx;
  TPseudoSection pseudo;
  pseudo.NumLevels = 3;
  pseudo.Levels = {1, 2, 3};
  pseudo.FillColors = {1, 2, 3, 4};
  pseudo.IsoColors = {0, 0, 0};
  pseudo.LevelVisible = {true, true, true};
  std::vector<std::string> shown;
  // Stands in for running the editor modally: it notes the class name, edits the levels in place
  // of a user and reports acceptance, so the test never waits for input.
  RunSectionEditor = [&](QDialog& d) {
    shown.push_back(d.metaObject()->className());
    if (auto* levels = dynamic_cast<Tcontsetfrm*>(&d)) {
      EXPECT_EQ(levels->Set.Levels, (arofdoubleM{1, 2, 3}));
      levels->Set.Levels = {1, 5, 9};
      levels->Set.LevelVisible = {true, false, true};
      levels->Changed = true;
    }
    return int(QDialog::Accepted);
  };
  TSetupObjectsForm form(fx.P);
  form.LoadFromChart(&pseudo);
  ASSERT_TRUE(form.BitBtn4->isEnabled());
  form.PSLevNum->setValue(3);
  form.BitBtn4->click();
  EXPECT_EQ(pseudo.Levels, (arofdoubleM{1, 5, 9}));
  EXPECT_EQ(pseudo.LevelVisible, (arofboolM{true, false, true}));
  // The test never set this flag: levels taken from the editor become fixed by themselves.
  EXPECT_TRUE(pseudo.LevelsFixed);

  TModelSection section;
  form.LoadFromChart(&section);
  ASSERT_TRUE(form.BitBtn1->isEnabled());
  form.BitBtn1->click();
  // The model section's "Output settings" opens the picture settings.
  EXPECT_TRUE(ViewSectionHost().HasOutputSettings());
  ViewSectionHost().ShowOutputSettings(section);
  // The picture settings opened above also pass through this hook, so it is put back only now. It
  // has to be back before the test ends, as the replacement refers to the local list of names.
  RunSectionEditor = [](QDialog& d) { return d.exec(); };
  EXPECT_EQ(shown, (std::vector<std::string>{"Tcontsetfrm", "Tgradfrmsetup", "Tprntset"}));
}

TEST(ChartSetupDialog, ChartMenusOpenTheDialog) {
  CurvePlotRig rig;
  TSetupObjectsForm* seen = nullptr;
  // Notes which dialog was opened. seen is cleared before each further opening, so an earlier
  // dialog cannot pass for a new one.
  ChartSetupHook = [&](TSetupObjectsForm& f) { seen = &f; };
  // The setup entry has a different place in each menu: 4 for a curve plot, 3 for a station chart.
  rig.plots[0]->ChartMenuClick(4);
  ASSERT_NE(seen, nullptr);
  EXPECT_EQ(seen->Kind, 2);
  seen = nullptr;
  TModelChart station(rig.P);
  station.ChartMenuClick(3);
  ASSERT_NE(seen, nullptr);
  EXPECT_EQ(seen->Kind, 3);
  // The section charts' "Setup" reaches the dialog through their hosts.
  TModelSection section;
  TPseudoSection pseudo;
  // Unlike the charts above, sections are constructed without a project, so they get one here
  // before their hosts open the dialog.
  section.LineProject = &rig.P;
  pseudo.LineProject = &rig.P;
  struct Case {
    bool has;
    std::function<void()> open;
    int kind;
  } cases[] = {{ViewSectionHost().HasSetupDialog(), [&] { ViewSectionHost().ShowSetupDialog(section); }, 1},
               {ViewPseudoHost().HasSetupDialog(), [&] { ViewPseudoHost().ShowSetupDialog(pseudo); }, 0}};
  for (const Case& c : cases) {
    seen = nullptr;
    EXPECT_TRUE(c.has);
    c.open();
    ASSERT_NE(seen, nullptr);
    EXPECT_EQ(seen->Kind, c.kind);
  }
  // The hook refers to the local seen and must not outlive it.
  ChartSetupHook = nullptr;
}

}  // namespace

namespace {

// The look set in the settings dialog and on the axes holds across stations
// and layouts while "Hold settings" is on.
TEST(HoldSettings, AStationChartKeepsItsLookAcrossStationsAndLayouts) {
  ViewFixture fx(4);
  SizedHost host;
  // The host has to be installed before the layout is built, and it is a local, so the end of the
  // test takes it out again.
  SetLayoutHost(&host);
  BuildWindowLayout(fx.P, 0);
  ASSERT_NE(fx.P.ModelCharts[0], nullptr);
  TModelChart* chart = fx.P.ModelCharts[0];
  TSetupObjectsForm form(fx.P);
  form.LoadFromChart(chart);
  form.MCLabelStyle->setCurrentIndex(0);
  form.Apply();
  // These two are set on the chart directly, past the dialog, so closing the form must read the
  // chart's present state and not just the dialog's controls.
  chart->LeftAxis().DecadeShift = 9;
  chart->JoinedLegend = true;
  // Must be on before the form closes, because that is when the view texts are kept.
  HoldSettings = true;
  form.close();  // closing keeps the view texts
  EXPECT_EQ(ModelChartView, StationChartFrameToText(chart));
  ShowStation(fx.P, 2, false);
  BuildWindowLayout(fx.P, 1);
  BuildWindowLayout(fx.P, 0);
  // Building a layout can replace the charts, so the pointer is fetched again and the old one is
  // not used from here on.
  TModelChart* fresh = fx.P.ModelCharts[0];
  ASSERT_NE(fresh, nullptr);
  EXPECT_EQ(fresh->LabelStyle, 0);
  EXPECT_EQ(fresh->LeftAxis().DecadeShift, 9);
  EXPECT_TRUE(fresh->JoinedLegend);
  // The layout is cleared while its host is still installed and alive.
  ClearWindowLayout(fx.P);
  SetLayoutHost(nullptr);
}

}  // namespace

namespace {

TEST(BiLogScale, TheSwitchReachesOpenChartsAtOnce) {
  ViewFixture fx;
  TModelChart station(fx.P);
  TMultiCurvePlot plot(fx.P);
  fx.P.ModelCharts[0] = &station;
  // The plot stands in slot 1, so a loop that stopped after the first slot would miss it.
  fx.P.CurvePlots[1] = &plot;
  BiLogEqualScale = true;
  // The flag is just a global; this call carries it to the axes of the charts registered in the
  // project, and it is needed again after switching off.
  ApplyBiLogEqualScale(fx.P);
  EXPECT_TRUE(station.LeftAxis().EqualScale && station.TopAxis().EqualScale);
  EXPECT_TRUE(plot.LeftAxis().EqualScale && plot.BottomAxis().EqualScale);
  BiLogEqualScale = false;
  ApplyBiLogEqualScale(fx.P);
  EXPECT_FALSE(station.LeftAxis().EqualScale || plot.BottomAxis().EqualScale);
  fx.P.ModelCharts = {};
  fx.P.CurvePlots = {};
}

}  // namespace

namespace {

// What the palette editor shows while it is open.
struct PaletteEditorSeen {
  bool axisShown = false, logAxis = false;
  double axisMin = 0, axisMax = 0;
  arofintM histogram;
  QImage preview;
  int barLeft = 0, barRight = 0, plotLeft = 0, plotRight = 0;
};

// Copies everything while the editor is open: the histogram is a global that is emptied on
// closing, and the widget positions go with the dialog.
PaletteEditorSeen Inspect(Tgradfrmsetup& ed) {
  PaletteEditorSeen seen;
  // The replaced hook never shows the editor, so isVisible() would be false. isVisibleTo() tells
  // whether the chart would appear if the editor were shown.
  seen.axisShown = ed.Chart1->isVisibleTo(&ed);
  const ChartAxis& axis = ed.Chart1->BottomAxis();
  seen.logAxis = axis.Logarithmic();
  seen.axisMin = axis.Minimum;
  seen.axisMax = axis.Maximum;
  seen.histogram = PaletteValueHistogram;
  seen.preview = ed.DrawPreview();
  (void)ed.Chart1->ToImage(ed.Chart1->size());
  // The image rendered above is thrown away; the plot area is read after it. Each edge is offset
  // by its widget's x(), which makes the chart and the bar comparable.
  const QRect plot = ed.Chart1->PlotRect();
  seen.plotLeft = ed.Chart1->x() + plot.left();
  // Uses left plus width because QRect::right() lies one pixel further in.
  seen.plotRight = ed.Chart1->x() + plot.left() + plot.width();
  // The bar's colours begin 10 pixels inside each end of BarWidth, and the pixel test on the
  // preview adds the same 10.
  seen.barLeft = ed.Image1->x() + 10;
  seen.barRight = ed.Image1->x() + Tgradfrmsetup::BarWidth - 10;
  if (const char* file = std::getenv("QORV_PALETTE_SCREENSHOT")) {
    // A dialog that was never shown has not been laid out, so this is forced before the grab. It
    // comes after the measurements and cannot shift them.
    ed.layout()->activate();
    ed.resize(ed.sizeHint());
    ed.grab().save(file);
  }
  return seen;
}

}  // namespace

// The model section's palette editor shows the section's colour range under
// the bar and how the section's values spread over it; the level editor's
// palette editor shows the spread of the pseudo-section's point values.
TEST(ChartSetupDialog, PaletteEditorsShowTheValuesBeingColoured) {
  ViewFixture fx;  // three stations: resistivities 100, 10, 1000
  TModelSection m;
  m.LineProject = &fx.P;
  m.resize(600, 300);
  // Limits and scale are set before SetProfileData(), and the asserts after it make sure that the
  // section really colours from 10 to 1000 on a logarithmic scale. The bin numbers below rest on
  // that.
  m.UseUserLimits = true;
  m.LogScale = true;
  m.UserMin = 10;
  m.UserMax = 1000;
  m.SetProfileData(fx.P.Profile);
  ASSERT_TRUE(m.LogScale);
  ASSERT_DOUBLE_EQ(m.ColorMin, 10);
  ASSERT_DOUBLE_EQ(m.ColorMax, 1000);
  PaletteEditorSeen seen;
  RunSectionEditor = [&](QDialog& d) {
    if (auto* ed = dynamic_cast<Tgradfrmsetup*>(&d)) seen = Inspect(*ed);
    return int(QDialog::Accepted);
  };
  TSetupObjectsForm form(fx.P);
  form.LoadFromChart(&m);
  form.BitBtn1->click();
  RunSectionEditor = [](QDialog& d) { return d.exec(); };
  EXPECT_TRUE(seen.axisShown);
  EXPECT_TRUE(seen.logAxis);
  EXPECT_DOUBLE_EQ(seen.axisMin, 10);
  EXPECT_DOUBLE_EQ(seen.axisMax, 1000);
  // 50 bins in decades: 10 in the first, 100 in the middle, 1000 in the last, three each.
  ASSERT_EQ(seen.histogram.size(), 50u);
  arofintM expected(50, 0);
  // Two decades over 50 bins make 0.04 decade a bin. 10 falls in bin 0, 100 is one decade up and
  // falls in bin 25, and 1000 would give 50, so as the upper end it is counted in bin 49.
  expected[0] = expected[25] = expected[49] = 3;
  EXPECT_EQ(seen.histogram, expected);
  // The histogram's peak in the middle bin is drawn over the bar's lower half.
  const int x = static_cast<int>(std::nearbyint(400 * 25.5 / 50 + 10));
  EXPECT_EQ(seen.preview.pixelColor(x, 60 - 2 - 30), QColor(192, 192, 192));
  // The axis spans exactly the bar's colours.
  EXPECT_EQ(seen.plotLeft, seen.barLeft);
  EXPECT_EQ(seen.plotRight, seen.barRight);
  // Closed: no histogram is left for the next editor.
  EXPECT_TRUE(PaletteValueHistogram.empty());

  // "Edit levels" of a pseudo-section: the histogram of its point values around the levels.
  TPseudoSection pseudo;
  pseudo.NumLevels = 3;
  pseudo.Levels = {10, 20, 30};
  pseudo.FillColors = {1, 2, 3, 4};
  pseudo.IsoColors = {0, 0, 0};
  pseudo.LevelVisible = {true, true, true};
  // 5 and 33 lie outside the levels 10 to 30. They are counted only because the range is widened
  // by one interval on each side, to 0 to 40.
  const arofdoubleM values = {12, 14, 25, 25, 26, 33, 5};
  for (size_t i = 0; i < values.size(); ++i) pseudo.AddPoint(100.0 * i, 1.0, values[i], true);
  arofdoubleM handed;
  arofintM counts;
  RunSectionEditor = [&](QDialog& d) {
    if (auto* levels = dynamic_cast<Tcontsetfrm*>(&d)) {
      handed = ContourValues;
      // The level editor opens its palette editor through this second hook, so it is replaced
      // inside the first. The counts are copied here because the histogram lasts only while the
      // palette editor is open.
      SectionDialogExec = [&](QDialog& e) {
        if (dynamic_cast<Tgradfrmsetup*>(&e)) counts = PaletteValueHistogram;
        return int(QDialog::Accepted);
      };
      levels->EditPalette(false);
      SectionDialogExec = [](QDialog& e) { return e.exec(); };
    }
    return int(QDialog::Accepted);
  };
  form.LoadFromChart(&pseudo);
  form.BitBtn4->click();
  RunSectionEditor = [](QDialog& d) { return d.exec(); };
  EXPECT_EQ(handed, values);
  // Five bins per interval of the levels widened by one interval each side:
  // every value is counted once.
  EXPECT_EQ(counts, BuildLevelHistogram({10, 20, 30}, values, false));
  int total = 0;
  for (int c : counts) total += c;
  EXPECT_EQ(total, static_cast<int>(values.size()));
  // The values handed to the level editor are global too and must be gone once it has closed.
  EXPECT_TRUE(ContourValues.empty());
}

// Switching a pseudo-section's data kind from its menu keeps the colour
// scale of the kind being left; with "Hold settings" it comes back when the
// kind is shown again.
TEST(PseudoSectionMenu, EachDataKindKeepsItsLimitsAndLevels) {
  for (bool hold : {true, false}) {
    ViewFixture fx;
    HoldSettings = hold;
    TPseudoSection s;
    s.resize(500, 300);
    s.LineProject = &fx.P;
    s.Host = &ViewPseudoHost();
    fx.P.PseudoSections[0] = &s;
    PseudoSectionKinds = {0, -1};
    PseudoSectionEnabled = {true, true};
    s.DataIndex = 0;
    FillPseudoSection(fx.P, 0, 0, s.CurveMode);
    // The limits are set by hand after the filling, so they are what the section holds when its
    // kind is switched.
    s.UseUserLimits = true;
    s.UserMin = 60;
    s.UserMax = 90;
    s.NumLevels = 4;
    s.Levels = {60, 70, 80, 90};
    s.LevelsFixed = true;
    s.PreparePopup();
    // The kind entries start at FirstKindItem, so adding 1 picks data kind 1. trigger() runs the
    // entry without showing the menu, and the popup is prepared again before the next choice.
    s.PopupItems[s.FirstKindItem + 1]->trigger();
    ASSERT_EQ(s.DataIndex, 1);
    EXPECT_EQ(PseudoSectionKinds[0], 1);
    // The text of the kind being left is kept in both passes; "Hold settings" decides whether it
    // is used on the way back.
    EXPECT_FALSE(PseudoSectionViews[0].empty());
    // The other kind starts from its own scale, not the limits of kind 0.
    EXPECT_NE(s.UserMax, 90);
    s.PreparePopup();
    s.PopupItems[s.FirstKindItem]->trigger();
    ASSERT_EQ(s.DataIndex, 0);
    if (hold) {
      EXPECT_DOUBLE_EQ(s.UserMin, 60) << hold;
      EXPECT_DOUBLE_EQ(s.UserMax, 90) << hold;
      EXPECT_EQ(s.Levels, (arofdoubleM{60, 70, 80, 90}));
    } else {
      EXPECT_NE(s.UserMax, 90);
    }
    // s goes out of scope before fx at the end of each pass, so its slot is emptied first.
    fx.P.PseudoSections[0] = nullptr;
  }
  // The last pass switched the global off; later tests find it on.
  HoldSettings = true;
}
