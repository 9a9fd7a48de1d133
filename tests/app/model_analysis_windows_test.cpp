// The model table window's analysis windows, its "Limits" page and table
// files, and the main window's model exchange commands, on the example line
// after an inversion.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QSpinBox>
#include <QToolButton>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <new>
#include <set>

#include "app/setup_window.h"
#include "app_fixture.h"
#include "chartkit/chart_series.h"
#include "charts/analysis_windows.h"
#include "charts/data_table.h"
#include "charts/model_chart.h"
#include "charts/model_commands.h"
#include "charts/model_table_window.h"
#include "charts/window_layout.h"
#include "core/layer_primitives.h"
#include "core/mod1d_file.h"
#include "core/number_text.h"
#include "core/progress_observer.h"
#include "core/prompt.h"
#include "inversion/view_inputs.h"
#include "sections/ui/pseudo_section.h"

namespace {

class YesPrompt : public Prompt {
 public:
  std::vector<std::string> Questions;
  bool AskYesNo(const std::string& q, bool) override {
    Questions.push_back(q);
    return true;
  }
  void ShowMessage(const std::string&) override {}
  std::optional<std::string> InputText(const std::string&, const std::string&, const std::string&) override {
    return std::string("0");
  }
};

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Screenshots for the documentation, written when QORV_SCREENSHOTS is set.
void Screenshot(QWidget& w, const char* name) {
  if (!std::getenv("QORV_SCREENSHOTS")) return;
  w.grab().save(QString::fromStdString(kDocs + name));
}

// Distinct colours in an image: an empty or blank pane has one or two.
int Colours(const QImage& img) {
  std::set<QRgb> seen;
  for (int y = 0; y < img.height(); y += 3)
    for (int x = 0; x < img.width(); x += 3) seen.insert(img.pixel(x, y));
  return static_cast<int>(seen.size());
}

class ModelAnalysisWindowsTest : public ExampleLineTest {
 protected:
  // The example opened and its current station inverted.
  TMainForm& OpenAndInvert() {
    TMainForm& w = OpenExampleWith(prompt_);
    w.Action("abcToolbarButton4")->trigger();
    QApplication::processEvents();
    return w;
  }
  StationData& Current() { return Project.Profile.Stations[Project.CurrentStation]; }
  YesPrompt prompt_;
};

TEST_F(ModelAnalysisWindowsTest, CorrelationWindowMarksAParameterTheDataDoNotSee) {
  // rho1, rho2, h1: the second resistivity is unresolved.
  CorrelationFlags flags;
  flags[0] = {true, true};
  flags[5] = {true};
  const ararofdoubleM result = {{1, 0, -0.62}, {0, 1, 0}, {-0.62, 0, 1}, {100, 5, 20},
                                {90, MissingValue, 18}, {110, MissingValue, 22}};
  TCorrForm form(Project);
  form.ShowMatrix(result, flags, {false, true, false});
  form.resize(520, 300);
  form.show();
  QApplication::processEvents();
  QTableWidget& grid = *form.StringGrid1;
  EXPECT_EQ(grid.item(2, 2)->text(), "unresolved");
  for (int k : {1, 3}) {
    EXPECT_EQ(grid.item(2, k)->text(), "");
    EXPECT_EQ(grid.item(k, 2)->text(), "");
  }
  EXPECT_EQ(grid.item(1, 3)->text(), grid.item(3, 1)->text());
  EXPECT_EQ(grid.item(1, 1)->text(), "1");
  Screenshot(form, "correlation-matrix-unresolved.png");
}

TEST_F(ModelAnalysisWindowsTest, AnInversionThatEndsAtALimitSaysSoInTheStatusBar) {
  TMainForm& w = OpenExampleWith(prompt_);
  // The top layer may not leave 1 to 1.5 Ohm m, far below what the data ask.
  Current().ParamLimits[0][0] = {1, 1.5};
  Current().Params[0][0] = 1.2;
  w.Action("abcToolbarButton4")->trigger();
  QApplication::processEvents();
  EXPECT_EQ(Current().Params[0][0], 1.5);
  // The run's closing line: how it ended, then its note on the limit.
  const QString line = w.StatusPanel(5)->text();
  EXPECT_TRUE(line.startsWith("Inversion done: misfit ")) << line.toStdString();
  EXPECT_TRUE(line.contains(". At a parameter limit: Resistivity 1 = 1.5")) << line.toStdString();
  // One closing line, not the run's own note wrapped in a second one.
  EXPECT_EQ(line.count("Inversion done"), 1) << line.toStdString();
}

TEST_F(ModelAnalysisWindowsTest, EachAnalysisWindowOpensFromTheTableMenuAndDrawsItsChart) {
  ASSERT_TRUE(std::ifstream(ExamplePath()).good()) << ExamplePath();
  OpenAndInvert();
  ASSERT_NE(ModelTableForm, nullptr);
  TTableForm& table = *ModelTableForm;
  ASSERT_GE(Project.CurrentStation, 0);
  const int layers = static_cast<int>(Current().Params[0].size());
  ASSERT_GE(layers, 2);

  // The window menu's precision item shows the grid's precision.
  table.DataTable1->Precision = 2;
  table.PrepareWindowMenu();
  EXPECT_EQ(table.WindowMenu->actions().first()->text(), "Significant digits 2");

  // Correlation matrix: unit diagonal, symmetric; a double-click opens the map.
  QDialog* shown = nullptr;
  table.ModalHook = [&](QDialog& d) {
    shown = &d;
    d.resize(700, 520);
    d.show();
    QApplication::processEvents();
  };
  table.MenuItem("Correlation matrix")->trigger();
  ASSERT_NE(table.CorrForm, nullptr);
  ASSERT_EQ(shown, table.CorrForm);
  QTableWidget& grid = *table.CorrForm->StringGrid1;
  const int p = grid.columnCount() - 1;
  ASSERT_GE(p, 2);
  EXPECT_EQ(grid.rowCount(), p + 4);
  for (int i = 1; i <= p; ++i) {
    EXPECT_EQ(grid.item(i, i)->text(), "1") << i;
    for (int j = 1; j <= p; ++j) EXPECT_EQ(grid.item(i, j)->text(), grid.item(j, i)->text());
  }
  EXPECT_EQ(grid.item(p + 1, 0)->text(), "par");
  EXPECT_EQ(grid.item(0, 1)->text(), grid.item(1, 0)->text());
  Screenshot(*table.CorrForm, "correlation-matrix.png");
  TCorPlot* plot = nullptr;
  table.CorrForm->PlotHook = [&](TCorPlot& d) {
    plot = &d;
    d.resize(640, 520);
    d.show();
    QApplication::processEvents();
  };
  const StationData before = Current();
  ASSERT_TRUE(table.CorrForm->OpenPairPlot(1, 2));
  ASSERT_NE(plot, nullptr);
  EXPECT_TRUE(plot->HasMap());
  EXPECT_EQ(plot->CPseudoSection->PointCount, 82);
  EXPECT_GT(Colours(plot->CPseudoSection->grab().toImage()), 20);
  EXPECT_EQ(Current().Params, before.Params);
  EXPECT_EQ(Current().Data, before.Data);
  Screenshot(*plot, "correlation-contour-plot.png");
  table.CorrForm->hide();
  plot->hide();

  // The correlation plot of the menu starts without a map at layers 1 and 2.
  table.MenuItem("Correlation plot")->trigger();
  ASSERT_NE(table.CorPlot, nullptr);
  EXPECT_FALSE(table.CorPlot->HasMap());
  EXPECT_EQ(table.CorPlot->SpinEdit1->value(), 1);
  EXPECT_EQ(table.CorPlot->SpinEdit2->value(), 2);
  table.CorPlot->hide();

  // Equivalence: the error field holds the station's misfit; one free value
  // keeps the run short.
  StationData& st = Current();
  for (int i = 0; i < layers; ++i) st.ParamFixed[0][i] = i != 1;
  for (size_t i = 0; i < st.ThicknessFixed.size(); ++i) st.ThicknessFixed[i] = true;
  table.MenuItem("Equivalence plot")->trigger();
  ASSERT_NE(table.EquivalenceForm, nullptr);
  TEquivalenceForm& eq = *table.EquivalenceForm;
  EXPECT_EQ(eq.Edit1->text().toStdString(), FloatToStrFixed(st.Misfit, 0, true));
  eq.Edit1->setText(QString::number(st.Misfit * 1.5 + 1));
  eq.SpeedButton1->click();
  ASSERT_FALSE(eq.Models.empty());
  EXPECT_EQ(eq.Chart1->SeriesCount(), static_cast<int>(eq.Models.size()));
  EXPECT_TRUE(eq.Chart1->Title.Text.startsWith("Models of Resistivity"));
  QApplication::processEvents();
  EXPECT_GT(Colours(eq.Chart1->grab().toImage()), 3);
  Screenshot(eq, "equivalence-plot.png");
  // During a calculation the button stops it, and so does closing the window.
  struct ClickOnProgress : ProgressObserver {
    std::function<void()> Click;
    int Reports = 0;
    void Progress(int, const std::string&) override {
      if (Reports++ == 0) Click();
    }
  };
  for (bool close : {false, true}) {
    ClickOnProgress stopper;
    stopper.Click = [&] {
      EXPECT_TRUE(eq.Busy());
      EXPECT_EQ(eq.SpeedButton1->text(), "Stop");
      if (close)
        eq.reject();
      else
        eq.SpeedButton1->click();
    };
    InstallProgress(&stopper);
    eq.SpeedButton1->click();
    InstallProgress(nullptr);
    EXPECT_GE(stopper.Reports, 1);
    EXPECT_FALSE(eq.Busy());
    EXPECT_EQ(eq.SpeedButton1->text(), "Calculate");
    EXPECT_LE(eq.Models.size(), 2u) << close;
    EXPECT_TRUE(eq.isVisible()) << close;
  }
  eq.hide();

  // Summarization over the station chart; closing takes the overlay away.
  table.MenuItem("Layers summarization")->trigger();
  ASSERT_NE(table.RefocForm, nullptr);
  TRefocForm& refoc = *table.RefocForm;
  EXPECT_EQ(refoc.Threshold->value(), 20.0);
  EXPECT_EQ(refoc.Chart1->SeriesCount(), 2);
  EXPECT_EQ(refoc.ApplyButton->isEnabled(), refoc.Result.Units() >= 2);
  Screenshot(refoc, "layers-summarization.png");
  const int chartSeries = Project.ModelCharts[0] ? Project.ModelCharts[0]->SeriesCount() : 0;
  refoc.reject();
  if (Project.ModelCharts[0]) {
    EXPECT_LE(Project.ModelCharts[0]->SeriesCount(), chartSeries);
  }
}

TEST_F(ModelAnalysisWindowsTest, LimitsPageAndTableFiles) {
  OpenAndInvert();
  ASSERT_NE(ModelTableForm, nullptr);
  TTableForm& table = *ModelTableForm;
  table.resize(700, 420);
  table.Pages->setCurrentIndex(1);
  EXPECT_EQ(table.windowTitle(), "Limits");
  TLimitsPage& limits = *table.Limits;
  StationData& st = Current();
  const int layers = static_cast<int>(st.Params[0].size());
  EXPECT_EQ(limits.Grid->rowCount(), layers + 1);
  EXPECT_EQ(limits.Grid->item(1, 2)->text(), "*");
  // Auto: every layer's range is the value divided and multiplied by 1.05.
  limits.PercentEdit->setText("5");
  ASSERT_TRUE(limits.AutoLimits());
  for (int i = 0; i < layers; ++i) {
    EXPECT_NEAR(st.ParamRange[0][i].Re, st.Params[0][i] / 1.05, 1e-9 * st.Params[0][i]);
    EXPECT_NEAR(st.ParamRange[0][i].Im, st.Params[0][i] * 1.05, 1e-9 * st.Params[0][i]);
  }
  EXPECT_NE(limits.Grid->item(1, 2)->text(), "*");
  limits.PercentEdit->setText("0.5");
  EXPECT_FALSE(limits.AutoLimits());
  // Locking from the grid and a minimum above the value refused.
  ASSERT_TRUE(limits.SetLock(1, true));
  EXPECT_TRUE(st.ParamFixed[0][0]);
  ASSERT_TRUE(limits.SetLock(1, false));
  EXPECT_FALSE(st.ParamFixed[0][0]);
  const Complex range = st.ParamRange[0][0];
  EXPECT_FALSE(limits.EditLimitCell(1, 2, QString::number(st.Params[0][0] * 2)));
  EXPECT_EQ(st.ParamRange[0][0].Re, range.Re);
  // Dragging the maximum line keeps the remembered minimum.
  ASSERT_TRUE(limits.DragLimit(0, 1, st.Params[0][0] * 1.5));
  EXPECT_NEAR(st.ParamRange[0][0].Im, st.Params[0][0] * 1.5, 1e-9 * st.Params[0][0]);
  EXPECT_EQ(st.ParamRange[0][0].Re, range.Re);
  QApplication::processEvents();
  EXPECT_EQ(limits.LimitsChart->Series(2)->Count(), 2 * layers);
  Screenshot(table, "model-table-limits.png");
  table.Pages->setCurrentIndex(0);
  EXPECT_EQ(table.windowTitle(), "Model table");

  // Precision: 0..5 rounded half to even.
  struct Case {
    const char* text;
    bool ok;
    int precision;
  } cases[] = {{"3.6", true, 4}, {"2.5", true, 2}, {"-1", false, 2}, {"6", false, 2}, {"x", false, 2}};
  for (const Case& c : cases) {
    EXPECT_EQ(table.SetPrecisionText(c.text), c.ok) << c.text;
    EXPECT_EQ(table.DataTable1->Precision, c.precision) << c.text;
  }

  // Table file round trip through the menu items; a foreign file changes nothing.
  table.DataTable1->Precision = 4;
  const StationData saved = st;
  table.FileHook = [&](bool) { return QString::fromStdString(dir_.File("station.mdl")); };
  table.MenuItem("Save table")->trigger();
  ASSERT_TRUE(std::filesystem::exists(dir_.File("station.mdl")));
  SetLayerCount(st, 2);
  table.MenuItem("Open table")->trigger();
  ASSERT_EQ(st.Params[0].size(), saved.Params[0].size());
  for (size_t i = 0; i < saved.Params[0].size(); ++i)
    EXPECT_NEAR(st.Params[0][i] / saved.Params[0][i], 1, 1e-3) << i;
  for (size_t i = 0; i < saved.Thickness.size(); ++i)
    EXPECT_NEAR(st.Thickness[i] / saved.Thickness[i], 1, 1e-3) << i;
  dir_.Write("bad.mdl", "units m\r\n1 2 3 4 5 6 7\r\n");
  const StationData kept = st;
  EXPECT_FALSE(table.OpenTableFrom(QString::fromStdString(dir_.File("bad.mdl"))));
  EXPECT_EQ(st.Params, kept.Params);
}

TEST_F(ModelAnalysisWindowsTest, ExchangeCommandsExportAndReimportTheModels) {
  TMainForm& w = OpenAndInvert();
  auto& stations = Project.Profile.Stations;
  ASSERT_GE(stations.size(), 2u);
  if (Project.Profile.Lines.empty()) {
    // A line of all stations, as the survey-line set-up makes one.
    linedata line;
    for (size_t i = 0; i < stations.size(); ++i) {
      line.StationIndices.push_back(static_cast<int>(i));
      line.Positions.push_back(stations[i].Position);
    }
    Project.Profile.Lines.push_back(line);
  }
  for (const char* name : {"N1Dmodels1", "LoadMOD1D2D1", "Geosoftmodel1", "Smoothmodel1"})
    EXPECT_TRUE(w.Action(name)->isEnabled()) << name;
  // Give every station its own model so that a mix-up shows.
  for (size_t i = 0; i < stations.size(); ++i) stations[i].Params[0][0] *= 1.0 + 0.1 * i;
  std::vector<LayerModel> models;
  for (const StationData& s : stations) models.push_back(s);

  ASSERT_TRUE(w.ExportMod1DChosen(QString::fromStdString(dir_.File("models.txt"))));
  ASSERT_TRUE(std::filesystem::exists(dir_.File("models.mod1d")));
  for (StationData& s : stations) {
    SetLayerCount(s, 2);
    s.Thickness = {1};
    s.Params[0] = {1, 1};
  }
  w.BuildInModelChosen(QString::fromStdString(dir_.File("models.mod1d")));
  for (size_t i = 0; i < stations.size(); ++i) {
    ASSERT_EQ(stations[i].Params[0].size(), models[i].Params[0].size()) << i;
    for (size_t l = 0; l < models[i].Params[0].size(); ++l)
      EXPECT_NEAR(stations[i].Params[0][l] / models[i].Params[0][l], 1, 1e-2) << i << " " << l;
    for (size_t l = 0; l < models[i].Thickness.size(); ++l)
      EXPECT_NEAR(stations[i].Thickness[l] / models[i].Thickness[l], 1, 1e-2) << i << " " << l;
  }
  // A damaged file changes nothing.
  dir_.Write("broken.mod1d", "format: qorv1d_models\nsounding_number: 3\nsounding_1_title: x\npar_rho: 1 2\n");
  const std::vector<StationData> kept(stations.begin(), stations.end());
  w.BuildInModelChosen(QString::fromStdString(dir_.File("broken.mod1d")));
  for (size_t i = 0; i < stations.size(); ++i) EXPECT_EQ(stations[i].Params, kept[i].Params) << i;

  // Geosoft: one line per station and the layer values as written.
  ASSERT_TRUE(w.ExportGeosoftChosen(QString::fromStdString(dir_.File("models"))));
  const std::string text = ReadFile(dir_.File("models.dat"));
  size_t lines = 0;
  for (char c : text) lines += c == '\n';
  EXPECT_EQ(lines, stations.size() + 1);
  EXPECT_NE(text.find(FloatToStr23(stations[0].Params[0][0])), std::string::npos);

  // Smoothing brings neighbouring first-layer values together.
  const double spreadBefore = std::fabs(stations[1].Params[0][0] - stations[0].Params[0][0]);
  w.Action("Smoothmodel1")->trigger();
  EXPECT_LT(std::fabs(stations[1].Params[0][0] - stations[0].Params[0][0]), spreadBefore);
}

TEST_F(ModelAnalysisWindowsTest, InversionSwitchesHaveTheirControls) {
  TMainForm& w = StartWindow();
  // "Invert&&apriori": re/im only for frequency-domain data; the phase item
  // names the norm it sets.
  TimeDomain = true;
  w.UpdateInverseSettingsMenu();
  EXPECT_FALSE(w.Action("Invertreim1")->isVisible());
  EXPECT_EQ(w.Action("Linearphase1")->text(), "Use linear phase");
  TimeDomain = false;
  MenuChecks.InvertReIm = true;
  w.UpdateInverseSettingsMenu();
  EXPECT_TRUE(w.Action("Invertreim1")->isVisible());
  EXPECT_EQ(w.Action("Linearphase1")->text(), "Use linear norm");
  MenuChecks.InvertReIm = false;
  TimeDomain = true;

  // "Focused" sets the reference model to the median model.
  TSetupWindow& setup = *w.SetupWindow();
  setup.ComboBox4->setCurrentIndex(2);
  setup.ComboBox1->setCurrentIndex(2);
  emit setup.ComboBox1->activated(2);
  EXPECT_EQ(setup.ComboBox4->currentIndex(), 0);
  // The layer-minimising box drives the merge switch. Ticked, it chooses the
  // focused inversion against the median model at once (the merge follows
  // only those); unticked, it changes nothing else.
  setup.ComboBox1->setCurrentIndex(0);
  setup.ComboBox4->setCurrentIndex(1);
  InversionStyle = 0;
  ReferenceModelKind = 1;
  setup.CheckBox4->click();
  EXPECT_TRUE(MenuChecks.MinimizeLayers);
  EXPECT_EQ(setup.ComboBox1->currentText(), "Focused");
  EXPECT_EQ(setup.ComboBox4->currentText(), "Median model");
  EXPECT_EQ(InversionStyle, 2);
  EXPECT_EQ(ReferenceModelKind, 0);
  setup.ComboBox1->setCurrentIndex(1);
  setup.CheckBox4->click();
  EXPECT_FALSE(MenuChecks.MinimizeLayers);
  EXPECT_EQ(setup.ComboBox1->currentIndex(), 1);
  setup.CheckBox4->click();
  EXPECT_EQ(setup.ComboBox1->currentIndex(), 2);
  EXPECT_TRUE(setup.CheckBox4->toolTip().contains("minimization of layers number"));

  // The 1.5D dialog: the CC factor is shown only with the criteria box.
  for (bool checked : {true, false, true}) {
    Show15DOptions(&w, [&](QDialog& d) {
      auto* box = d.findChild<QCheckBox*>("CheckBox3");
      auto* factor = d.findChild<QLineEdit*>("Edit2");
      ASSERT_NE(box, nullptr);
      ASSERT_NE(factor, nullptr);
      d.show();
      EXPECT_EQ(factor->isVisible(), box->isChecked());
      if (box->isChecked() != checked) box->click();
      EXPECT_EQ(factor->isVisible(), checked);
      if (checked) factor->setText("25");
      d.accept();
    });
    EXPECT_EQ(WindowInputs.CorrelationCriteria, checked);
  }
  EXPECT_EQ(WindowInputs.CorrelationFactorText, "25");
  // "Cancel" leaves every setting as it was.
  const int window = Inversion15DWindowSize, layers = Inversion15DLayers;
  const bool enabled = Inversion15DEnabled, thick = Inversion15DThicknesses, shift = Inversion15DShiftReduce;
  const double power = Inversion15DWeightPower;
  Show15DOptions(&w, [&](QDialog& d) {
    for (QSpinBox* spin : d.findChildren<QSpinBox*>()) spin->setValue(spin->value() == 1 ? 2 : 1);
    for (QCheckBox* box : d.findChildren<QCheckBox*>()) box->click();
    for (QLineEdit* edit : d.findChildren<QLineEdit*>()) edit->setText("3");
    d.reject();
  });
  EXPECT_EQ(Inversion15DWindowSize, window);
  EXPECT_EQ(Inversion15DLayers, layers);
  EXPECT_EQ(Inversion15DEnabled, enabled);
  EXPECT_EQ(Inversion15DThicknesses, thick);
  EXPECT_EQ(Inversion15DShiftReduce, shift);
  EXPECT_EQ(Inversion15DWeightPower, power);
  EXPECT_TRUE(WindowInputs.CorrelationCriteria);
  EXPECT_EQ(WindowInputs.CorrelationFactorText, "25");
  WindowInputs = {};
}

// Runs out of memory at the given progress report of the running
// calculation (0: never), as an allocation that fails inside it would; the
// reports come from every re-fit and from every iteration of its inversions.
class AnalysisOutOfMemoryAt : public ProgressObserver {
 public:
  explicit AnalysisOutOfMemoryAt(int Report) : report_(Report) {}
  void Progress(int, const std::string&) override {
    if (++Reports == report_) throw std::bad_alloc();
  }
  bool StopPolled() override { return StopRequested.load(); }
  int Reports = 0;

 private:
  int report_;
};

// The equivalence plot of the model table runs out of memory at one report
// after another, on the observed curves and with "Calc": the station keeps
// its curves, model and flags, the window is free again, Esc closes it and
// the project saves and saves itself.
TEST_F(ModelAnalysisWindowsTest, EquivalencePlotOutOfMemoryLeavesTheStationAndAWindowThatCloses) {
  TMainForm& w = OpenAndInvert();
  AutosaveEnabled = true;
  ASSERT_NE(ModelTableForm, nullptr);
  TTableForm& table = *ModelTableForm;
  StationData& st = Current();
  // One free value keeps the runs short.
  const int layers = static_cast<int>(st.Params[0].size());
  for (int i = 0; i < layers; ++i) st.ParamFixed[0][i] = i != 1;
  for (size_t i = 0; i < st.ThicknessFixed.size(); ++i) st.ThicknessFixed[i] = true;
  table.ModalHook = [](QDialog& d) {
    d.show();
    QApplication::processEvents();
  };
  table.MenuItem("Equivalence plot")->trigger();
  ASSERT_NE(table.EquivalenceForm, nullptr);
  TEquivalenceForm& eq = *table.EquivalenceForm;
  eq.Edit1->setText(QString::number(st.Misfit * 1.5 + 1));
  const StationData before = Current();
  for (bool calc : {false, true}) {
    SCOPED_TRACE(calc ? "Calc" : "observed curves");
    eq.CheckBox1->setChecked(calc);
    AnalysisOutOfMemoryAt counting(0);
    InstallProgress(&counting);
    QTest::mouseClick(eq.SpeedButton1, Qt::LeftButton);
    InstallProgress(nullptr);
    const int reports = counting.Reports;
    ASSERT_GE(reports, 4);
    std::set<int> at = {1, 2, 3, reports};
    for (int k = 1; k < 8; ++k) at.insert(k * reports / 8);
    for (int n : at) {
      SCOPED_TRACE(n);
      AnalysisOutOfMemoryAt failing(n);
      InstallProgress(&failing);
      bool escaped = false;
      try {
        QTest::mouseClick(eq.SpeedButton1, Qt::LeftButton);
      } catch (const std::bad_alloc&) {
        // Where the program's application object would catch it.
        escaped = true;
      }
      InstallProgress(nullptr);
      EXPECT_TRUE(escaped);
      EXPECT_FALSE(eq.Busy());
      EXPECT_EQ(eq.SpeedButton1->text(), "Calculate");
      EXPECT_FALSE(StopRequested);
      const StationData& now = Current();
      EXPECT_EQ(now.Data, before.Data);
      EXPECT_EQ(now.Calc, before.Calc);
      EXPECT_EQ(now.Params, before.Params);
      EXPECT_EQ(now.Thickness, before.Thickness);
      EXPECT_EQ(now.ParamFixed, before.ParamFixed);
      EXPECT_EQ(now.ThicknessFixed, before.ThicknessFixed);
      EXPECT_EQ(now.Misfit, before.Misfit);
    }
  }
  QTest::keyClick(&eq, Qt::Key_Escape);
  EXPECT_FALSE(eq.isVisible());
  EXPECT_TRUE(w.SaveChosen(QString::fromStdString(dir_.File("after")), 1));
  EXPECT_TRUE(w.AutosaveNow());
}

}  // namespace
