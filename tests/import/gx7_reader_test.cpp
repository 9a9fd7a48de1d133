// The curve selector's result curve and the Geonics gx7 reader with its
// options and the merging of repeated records.
#include <cmath>

#include "core/interpolation.h"
#include "core/station_ops.h"
#include "import/curve_selection.h"
#include "import/gx7_reader.h"
#include "import/reader_kit.h"
#include "reader_fixtures.h"

namespace {

CurveSelection Selection(std::initializer_list<arofdoubleM> curves) {
  CurveSelection s;
  for (const arofdoubleM& y : curves) {
    SelectorCurve c;
    c.Title = "c" + std::to_string(s.Curves.size() + 1);
    for (size_t p = 0; p < y.size(); ++p) c.X.push_back(1e-4 * static_cast<double>(p + 1));
    c.Y = y;
    c.Used.assign(y.size(), 1.0);
    s.Curves.push_back(c);
  }
  return s;
}

TEST(CurveSelection, ResultIsTheMedianOfTheShownCurves) {
  CurveSelection s = Selection({{10, 5, 2}, {12, 4, 1}, {100, 6, 3}});
  RebuildResultCurve(s);
  ASSERT_EQ(s.ResultY.size(), 3u);
  for (size_t p = 0; p < 3; ++p) EXPECT_NEAR(s.ResultY[p], (arofdoubleM{12, 5, 2})[p], 1e-12);
  EXPECT_EQ(s.ResultX, s.Curves[0].X);
  // One curve hidden: the median of the other two, taken in signed-log form.
  s.Curves[2].Shown = false;
  RebuildResultCurve(s);
  const double scale = SelectionLogScale(s);
  EXPECT_EQ(scale, 1.0);  // the smallest magnitude shown
  EXPECT_NEAR(s.ResultY[0], SignedLogInverse((SignedLog(10, 1) + SignedLog(12, 1)) / 2, 1), 1e-12);
  // Every curve hidden: zeros.
  for (SelectorCurve& c : s.Curves) c.Shown = false;
  RebuildResultCurve(s);
  EXPECT_EQ(s.ResultY, (arofdoubleM{0, 0, 0}));
  EXPECT_EQ(SelectionLogScale(s), 1e-7);
}

TEST(CurveSelection, ScaleFromTheMedianDeviationsAndSmoothing) {
  CurveSelection s = Selection({{10, 5, 2, 1}, {12, 4, 1, 2}, {14, 6, 3, 3}});
  // Three curves and the result: the deviations decide. Point 0: median 12,
  // deviation 2; point 1: 5, 1; point 2: 2, 1; point 3: 2, 1.
  EXPECT_NEAR(SelectionLogScale(s), (12 / 2.0 + 5 + 2 + 2) / (1 / 2.0 + 3), 1e-12);
  s.Smooth = true;
  RebuildResultCurve(s);
  const double k = SelectionLogScale(s);
  const arofdoubleM logs = {SignedLog(12, k), SignedLog(5, k), SignedLog(2, k), SignedLog(2, k)};
  const arofdoubleM smooth = SmoothThreePoint(logs, 1);
  EXPECT_NEAR(s.ResultY[0], 12, 1e-12);  // the first point keeps its value
  EXPECT_NEAR(s.ResultY[1], SignedLogInverse(smooth[1], k), 1e-12);
  // The smoothing button: one smooth decay through the points.
  SmoothSelectedCurves(s);
  EXPECT_EQ(s.ResultX.size(), 4u);
  for (double v : s.ResultY) EXPECT_GT(v, 0);
}

class ScriptedSelector : public CurveSelectorAsker {
 public:
  bool answer = true;
  bool hideSecond = false, skip = false;
  std::vector<CurveSelection> shown;
  bool Ask(CurveSelection& s) override {
    shown.push_back(s);
    if (hideSecond && s.Curves.size() > 1) {
      s.Curves[1].Shown = false;
      RebuildResultCurve(s);
    }
    s.Skip = skip;
    return answer;
  }
};

class Gx7Test : public ReaderFixture {
 protected:
  void SetUp() override {
    ReaderFixture::SetUp();
    ResetGeonicsSurvey();
    InstallCurveSelectorAsker(&selector);
  }
  void TearDown() override {
    InstallCurveSelectorAsker(nullptr);
    ResetGeonicsSurvey();
    ReaderFixture::TearDown();
  }
  // The reading of gate g of a record of kFixture's first place.
  static double Converted(double base, int g, double D, int G) {
    return std::round(base / std::pow(g + 1, 1.5) * 1e6) / 1e6 / D / 2 / (52.1 * std::pow(2, G)) * 1000;
  }
  ScriptedSelector selector;
};

TEST_F(Gx7Test, StationsReceiversAndMergedRecords) {
  GeonicsSurvey().CheckBox6 = false;  // components kept apart
  selector.hideSecond = true;
  ASSERT_TRUE(ReadWith(ImportGx7, {dir.File("a.gx7", kGx7)})) << message;
  // The repeated vertical record was shown once, both curves named.
  ASSERT_EQ(selector.shown.size(), 1u);
  const CurveSelection& shown = selector.shown[0];
  EXPECT_EQ(shown.Title, "Station XY:100 200, mode: H, Z");
  ASSERT_EQ(shown.Curves.size(), 2u);
  EXPECT_EQ(shown.Curves[1].Title, "c2");
  EXPECT_EQ(shown.Edit4, "TEM1");

  const ProfileData& p = P.Profile;
  ASSERT_EQ(p.Stations.size(), 2u);
  const StationData& a = p.Stations[0];
  EXPECT_EQ(a.Title, "TEM1");
  EXPECT_EQ(a.X, 100);
  EXPECT_EQ(a.Y, 200);
  EXPECT_EQ(a.Setup.TxGeometry, CentredRectangle(0, 0, 40, 60));
  ASSERT_EQ(a.Setup.Receivers.size(), 2u);  // Z, then X
  EXPECT_EQ(a.Setup.Receivers[0].RxType, RxHz);
  EXPECT_EQ(a.Setup.Receivers[1].RxType, RxHxy);
  EXPECT_EQ(a.Setup.Receivers[1].RxGeometry, (arofcomplexM{{0, 0}, {1, 0}}));
  const timerecord& w = a.Setup.Receivers[0].Sweeps.at(0);
  EXPECT_DOUBLE_EQ(w.Pulse, 1 / 25.0 / 4);  // "H" at 50 Hz
  EXPECT_DOUBLE_EQ(w.RampFront, 1e-5);
  struct {
    ararofdoubleM t20, t30;
  } t;
  BuildGx7TimeTables(t.t20, t.t30);
  // Gate times: the table's row of the time base plus the ramp; the second
  // curve hidden, the first record's readings stay.
  for (int g : {0, 7, 19}) {
    SCOPED_TRACE(g);
    const double time = t.t20[2][static_cast<size_t>(g)] + 1e-5;
    EXPECT_NEAR(SignalAt(P, a, time, 0), Converted(1000, g, 4, 3), 1e-12 * Converted(1000, g, 4, 3));
    EXPECT_NEAR(SignalAt(P, a, time, 1), Converted(300, g, 4, 3), 1e-12 * Converted(300, g, 4, 3));
  }
  const StationData& b = p.Stations[1];
  EXPECT_EQ(b.Title, "TEM2");
  EXPECT_DOUBLE_EQ(b.Setup.Receivers[0].Sweeps[0].Pulse, 1 / 62.5 / 4);
  EXPECT_NEAR(SignalAt(P, b, t.t20[1][0]), Converted(500, 0, 2, 2), 1e-15);
  EXPECT_EQ(p.ProjectInfo[6], "Geonics");
}

TEST_F(Gx7Test, OptionsOfTheSurveyWindow) {
  struct Case {
    const char* what;
    std::function<void(Tgeonfrm&)> set;
    std::function<void(const po&)> check;
  };
  const Case cases[] = {
      {"module of the components",
       [](Tgeonfrm&) {},
       [](const po& p) {
         const StationData& a = p.Profile.Stations[0];
         EXPECT_EQ(a.Setup.Mode, 1);
         ASSERT_EQ(a.Data[1].size(), 1u);
         const double z = Converted(1000, 0, 4, 3), x = Converted(300, 0, 4, 3);
         EXPECT_NEAR(a.Data[1][0][0], std::hypot(z, x), 1e-9 * z);
       }},
      {"no vertical coil",
       [](Tgeonfrm& o) {
         o.CheckBox3 = false;
         o.CheckBox6 = false;
       },
       [](const po& p) {
         // The second place had only a vertical record: no station.
         ASSERT_EQ(p.Profile.Stations.size(), 1u);
         EXPECT_EQ(p.Profile.Stations[0].Setup.Receivers.size(), 1u);
         EXPECT_EQ(p.Profile.Stations[0].Setup.Receivers[0].RxType, RxHxy);
       }},
      {"one file one sounding, 60 Hz, loop corners, coil positions",
       [](Tgeonfrm& o) {
         o.CheckBox7 = true;
         o.ComboBox1 = 1;
         o.CheckBox4 = true;
         o.Edit1 = "10";
         o.Edit2 = "20";
         o.Edit3 = "100";
         o.Edit4 = "50";
         o.CheckBox5 = true;
         o.CheckBox6 = false;
       },
       [](const po& p) {
         ASSERT_EQ(p.Profile.Stations.size(), 1u);
         const StationData& a = p.Profile.Stations[0];
         EXPECT_EQ(a.Setup.TxGeometry, (arofcomplexM{{10, 20}, {110, 20}, {110, 70}, {10, 70}, {10, 20}}));
         EXPECT_EQ(a.Setup.Receivers[0].RxGeometry, (arofcomplexM{{100, 200}, {100, 200}}));
         // The vertical records of "H" and "v": two sweeps of one receiver.
         ASSERT_EQ(a.Setup.Receivers[0].Sweeps.size(), 2u);
         EXPECT_DOUBLE_EQ(a.Setup.Receivers[0].Sweeps[0].Pulse, 1 / 30.0 / 4);
         EXPECT_DOUBLE_EQ(a.Setup.Receivers[0].Sweeps[1].Pulse, 1 / 75.0 / 4);
       }},
  };
  selector.hideSecond = true;  // the first record's readings stand
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ResetGeonicsSurvey();
    c.set(GeonicsSurvey());
    P = po{};
    ASSERT_TRUE(ReadWith(ImportGx7, {dir.File("a.gx7", kGx7)})) << message;
    c.check(P);
  }
}

TEST_F(Gx7Test, AverageAllStopsTheQuestionsAndSkipDropsTheCurve) {
  // Two files, each with a repeated record: "Average all" at the first
  // stops the questions; the second group is merged without asking.
  selector.answer = false;
  selector.skip = true;
  ASSERT_TRUE(ReadWith(ImportGx7, {dir.File("a.gx7", kGx7), dir.File("b.gx7", kGx7)})) << message;
  EXPECT_EQ(selector.shown.size(), 1u);
  ASSERT_EQ(P.Profile.Stations.size(), 4u);
  // The skipped group lost its readings (and with them the modulus); the
  // group merged without asking kept them.
  EXPECT_EQ(P.Profile.Stations[0].Data[1][0][0], MissingValue);
  EXPECT_NE(P.Profile.Stations[2].Data[1][0][0], MissingValue);
}

TEST_F(Gx7Test, FilesWithoutRecordsAreRefused) {
  for (const std::string& bad : {std::string(""), std::string("HDR RXA\n"), std::string("OPR1 1 2 a b Q 3 c\nA 1 2\n"),
                                 std::string("OPR1 1 2 a b H x c\nA 1 2 3\n")}) {
    P = po{};
    EXPECT_FALSE(ReadWith(ImportGx7, {dir.File("bad.gx7", bad)})) << bad;
  }
}

}  // namespace
