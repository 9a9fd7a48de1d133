// The correlation matrix and equivalence windows on soundings made by the
// program's own forward engine: what they mark and what their text says.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>
#include <cstdlib>
#include <random>

#include "charts/analysis_windows.h"
#include "core/number_text.h"
#include "core/progress_observer.h"
#include "core/station_ops.h"
#include "inversion/correlation_analysis.h"
#include "inversion/inversion_drivers.h"
#include "inversion/inversion_fixture.h"
#include "sections/ui/pseudo_section.h"

namespace {

void Shot(QWidget& w, const char* name) {
  if (const char* dir = std::getenv("QORV_SHOTS_DIR")) w.grab().save(QString(dir) + "/" + name);
}

// A strongly chargeable top layer, a faintly chargeable second and an
// uncharged base; errors of 3 %.
StationData ChargeableSounding() {
  StationData s = MakeSounding({{50, 200, 100}, {30, 40}}, true);
  for (int k = 1; k <= 3; ++k) s.ParamActive[k] = true;
  s.Params[1] = {30, 2, 0};
  s.Params[2] = {1e-3, 1e-3, 1e-3};
  s.Params[3] = {0.5, 0.5, 0.5};
  StationForwardResponse(s, false, false, false);
  s.Data = s.Calc;
  for (size_t k = 0; k < s.Data[1][0].size(); ++k) s.Weights[1][0][k] = ErrorToWeight(false, 3.0, s.Data[1][0][k]);
  // Free: the resistivities, thicknesses, both chargeabilities of the
  // charged layers and the base's time constant and exponent.
  for (int k : {2, 3}) s.ParamFixed[k] = {true, true, false};
  s.ParamFixed[1] = {false, false, true};
  return s;
}

// The correlation matrix of the station in the window, as the model table
// shows it.
struct ShownMatrix {
  CorrelationFlags flags;
  ararofdoubleM result;
  arofboolM unresolved;
  LinearisedAppraisal appraisal;
};
ShownMatrix ShowCorrelation(TCorrForm& form, StationData& st) {
  StationForwardResponse(st, false, true, false);
  ShownMatrix m;
  ComputeCorrelationMatrix(st, m.flags, m.result, Project, &m.unresolved, &m.appraisal);
  form.ShowMatrix(m.result, m.flags, m.unresolved, &m.appraisal);
  return m;
}

class AppraisalWindowsTest : public InversionTest {
 protected:
  void SetUp() override {
    InversionTest::SetUp();
    TimeDomain = true;
    MakeGrid(true);
  }
};

TEST_F(AppraisalWindowsTest, CorrelationWindowMarksPoorlyResolvedParametersAndSaysWhatItShows) {
  for (int k = 0; k <= 3; ++k) DefaultInvert[k] = true;
  StationData& st = Install(ChargeableSounding());
  TCorrForm form(Project);
  const ShownMatrix m = ShowCorrelation(form, st);
  // rho1..3, m1, m2, tau3, c3, h1, h2
  const int p = 9;
  ASSERT_EQ(m.result.size(), static_cast<size_t>(p + 3));
  form.resize(760, 420);
  form.show();
  QApplication::processEvents();
  QTableWidget& grid = *form.StringGrid1;
  ASSERT_EQ(grid.rowCount(), p + 4);
  const QColor amber(0xFF, 0xD8, 0x8C);
  struct Cell {
    const char* name;
    int column;  // 1-based column of the parameter
    bool amber;
  } cells[] = {
      {"rho1", 1, false},
      {"m1", 4, false},
      {"m2", 5, true},
      {"h1", 8, false},
  };
  for (const Cell& c : cells) {
    for (int row : {0, p + 1, p + 2, p + 3})
      EXPECT_EQ(grid.item(row, c.column)->background().color() == amber, c.amber) << c.name << " row " << row;
    EXPECT_EQ(grid.item(c.column, 0)->background().color() == amber, c.amber) << c.name;
  }
  // The uncharged base's exponent and time constant: not seen at all.
  EXPECT_EQ(grid.item(6, 6)->text(), "unresolved");
  EXPECT_EQ(grid.item(7, 7)->text(), "unresolved");
  // The faint chargeability's interval reaches zero.
  EXPECT_EQ(grid.item(p + 2, 5)->text(), "0");
  const QString note = form.Note->text();
  EXPECT_TRUE(note.contains("linearised problem without damping")) << note.toStdString();
  EXPECT_TRUE(note.contains("one standard deviation")) << note.toStdString();
  EXPECT_TRUE(note.contains(", 0.1 % where a point carries no error"))
      << note.toStdString();
  EXPECT_TRUE(form.Note->isVisible());
  Shot(form, "correlation-matrix-ip.png");
}

// The note under the matrix names the error the figures rest on: the
// file's errors of the points where the fit reaches them, the station's
// misfit where the file's errors are smaller than the fit or missing.
TEST_F(AppraisalWindowsTest, CorrelationWindowSaysWhichErrorItUsed) {
  struct Case {
    const char* name;
    double filePercent;  // the points' error in the file (0: none)
    double scale;        // the observed curve off the model's by this factor
    const char* says;
    const char* why;
  } cases[] = {
      {"file errors 3 %, exact fit", 3.0, 1.0, "Errors used: the file's errors of the points (median 3 %).", ""},
      {"file errors 0.5 %, fit to 3 %", 0.5, 1.03, "Errors used: the station's misfit, 2.9 %, at every point",
       ": the file's errors there are smaller (median 0.5 %) than the fit reaches."},
      {"no errors in the file, fit to 2 %", 0.0, 1.02, "Errors used: the station's misfit, 1.96 %, at every point",
       ": the file gives the points no error."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Project = po{};
    MakeGrid(true);
    StationData s = MakeSounding({{100, 10, 300}, {30, 50}}, true);
    for (size_t k = 0; k < s.Data[1][0].size(); ++k) {
      s.Weights[1][0][k] = c.filePercent > 0 ? ErrorToWeight(false, c.filePercent, s.Data[1][0][k]) : 1.0;
      s.Data[1][0][k] *= c.scale;
    }
    StationData& st = Install(s);
    TCorrForm form(Project);
    ShowCorrelation(form, st);
    const std::string note = form.Note->text().toStdString();
    EXPECT_NE(note.find(std::string(c.says) + c.why), std::string::npos) << note;
  }
}

TEST_F(AppraisalWindowsTest, EquivalenceWindowCountsItsModelsAndRefusesAnErrorThatIsNoNumber) {
  StationData s = MakeSounding({{100, 2, 100}, {100, 5}}, true);
  // 1 % of seeded noise: the error the window fills in, the station's own
  // misfit, is that of its noise rather than of where the run stopped on
  // exact data.
  std::mt19937_64 rng(7);
  std::normal_distribution<double> gauss(0.0, 0.01);
  for (double& v : s.Data[1][0]) v *= 1.0 + gauss(rng);
  SetModel(s, {{50, 50, 50}, {60, 20}});
  StationData& st = Install(s);
  InvertOneStation(st, st);
  for (int i = 0; i < 3; ++i) st.ParamFixed[0][i] = i != 1;
  TEquivalenceForm form(Project);
  form.resize(700, 520);
  form.show();
  form.Prepare();
  form.Edit1->setText("abc");
  form.SpeedButton1->click();
  EXPECT_TRUE(form.Models.empty());
  EXPECT_TRUE(form.Note->text().contains("not a number")) << form.Note->text().toStdString();
  EXPECT_FALSE(form.Busy());

  form.Prepare();
  const double error = StrToFloatOrMissing(form.Edit1->text().toStdString(), false, 0, 0);
  ASSERT_NE(error, MissingValue);
  form.SpeedButton1->click();
  QApplication::processEvents();
  ASSERT_GE(form.Models.size(), 2u);
  const QString note = form.Note->text();
  EXPECT_TRUE(note.startsWith(QString("%1 models within %2 %")
                                  .arg(form.Models.size() - 1)
                                  .arg(error, 0, 'g', 3)))
      << note.toStdString();
  EXPECT_TRUE(note.contains("re-fit")) << note.toStdString();
  // The cost of the calculation against its budget.
  EXPECT_TRUE(note.contains(" s (time budget 120 s).")) << note.toStdString();
  Shot(form, "equivalence-plot-thin-conductor.png");
}

// A Stop clicked during the calculation: the note under the chart says the
// models are what the calculation reached before it was stopped.
TEST_F(AppraisalWindowsTest, EquivalenceWindowSaysWhenItWasStopped) {
  StationData& st = Install(MakeSounding({{100, 2, 100}, {100, 5}}, true));
  StationForwardResponse(st, false, true, false);
  TEquivalenceForm form(Project);
  form.Edit1->setText("3");
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  struct ClickStop : ProgressObserver {
    QToolButton* Button = nullptr;
    int Reports = 0;
    void Progress(int, const std::string&) override {
      if (++Reports == 2) QTest::mouseClick(Button, Qt::LeftButton);
    }
  } stop;
  stop.Button = form.SpeedButton1;
  InstallProgress(&stop);
  QTest::mouseClick(form.SpeedButton1, Qt::LeftButton);
  InstallProgress(nullptr);
  ASSERT_GE(stop.Reports, 2);
  EXPECT_FALSE(form.Busy());
  const QString note = form.Note->text();
  EXPECT_TRUE(note.startsWith("Stopped after ")) << note.toStdString();
  EXPECT_FALSE(note.contains("time budget")) << note.toStdString();
  Shot(form, "equivalence-plot-stopped.png");
}

// The contour plot's second parameter grows upwards like the first grows to
// the right, and a mark shows where the current model lies on the map.
TEST_F(AppraisalWindowsTest, ContourPlotAxesGrowUpAndRightAndMarkTheCurrentModel) {
  StationData& st = Install(MakeSounding({{100, 2, 100}, {100, 5}}, true));
  StationForwardResponse(st, false, true, false);
  const struct {
    const char* name;
    int kind1, layer1, kind2, layer2;
  } pairs[] = {{"rho2 against h2", 0, 1, 5, 1}, {"h1 against rho1", 5, 0, 0, 0}};
  for (const auto& p : pairs) {
    SCOPED_TRACE(p.name);
    TCorPlot plot(Project);
    plot.resize(600, 480);
    plot.SetPair(p.kind1, p.layer1, p.kind2, p.layer2);
    plot.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&plot));
    QTest::mouseClick(plot.SpeedButton1, Qt::LeftButton);
    ASSERT_TRUE(plot.HasMap());
    QApplication::processEvents();
    TPseudoSection& section = *plot.CPseudoSection;
    const QImage image = section.grab().toImage();
    const CorrelationMap& map = plot.Map();
    ChartAxis& left = section.LeftAxis();
    ChartAxis& bottom = section.BottomAxis();
    EXPECT_LT(left.CalcPosValue(map.Values2.back()), left.CalcPosValue(map.Values2.front()));
    EXPECT_LT(bottom.CalcPosValue(map.Values1.front()), bottom.CalcPosValue(map.Values1.back()));
    // The current model: the values the station has now, dark on the map.
    const double v1 = p.kind1 == 5 ? st.Thickness[p.layer1] : st.Params[p.kind1][p.layer1];
    const double v2 = p.kind2 == 5 ? st.Thickness[p.layer2] : st.Params[p.kind2][p.layer2];
    const QPoint at(bottom.CalcPosValue(v1), left.CalcPosValue(v2));
    const QColor mark = image.pixelColor(at);
    EXPECT_LT(mark.red() + mark.green() + mark.blue(), 150) << mark.name().toStdString();
    // Beside the mark the map's own colours.
    const QColor map10 = image.pixelColor(at + QPoint(12, 12));
    EXPECT_GT(map10.red() + map10.green() + map10.blue(), 150) << map10.name().toStdString();
    Shot(plot, p.kind1 == 0 ? "correlation-contour-rho2-h2.png" : "correlation-contour-h1-rho1.png");
  }
}

// On noisy data fitted by its true model the contour plot reads the
// station's own misfit at the current model, and its colour scale starts
// there: no cell of the map fits better than the model does.
TEST_F(AppraisalWindowsTest, ContourPlotScaleStartsAtTheStationsMisfit) {
  StationData s = MakeSounding({{100, 2, 100}, {100, 5}}, true);
  std::mt19937_64 rng(5);
  std::normal_distribution<double> gauss(0.0, 0.02);
  for (double& v : s.Data[1][0]) v *= 1.0 + gauss(rng);
  StationData& st = Install(s);
  StationForwardResponse(st, false, true, false);
  ASSERT_GT(st.Misfit, 1.0);
  TCorPlot plot(Project);
  plot.SetPair(0, 1, 5, 1);
  plot.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&plot));
  QTest::mouseClick(plot.SpeedButton1, Qt::LeftButton);
  ASSERT_TRUE(plot.HasMap());
  EXPECT_NEAR(plot.Map().Map[4][4], st.Misfit, 1e-9 * st.Misfit);
  EXPECT_NEAR(plot.CPseudoSection->ColorMin, st.Misfit, 1e-9 * st.Misfit);
  double largest = 0;
  for (const arofdoubleM& row : plot.Map().Map)
    for (double m : row) largest = std::max(largest, m);
  EXPECT_NEAR(plot.CPseudoSection->ColorMax, largest, 1e-9 * largest);
  Shot(plot, "correlation-contour-noisy.png");
}

}  // namespace
