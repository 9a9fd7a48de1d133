#include "app/born_window.h"

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QProgressBar>
#include <QSlider>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include "app_fixture.h"
#include "core/temp_folder.h"
#include "inversion/born_inversion.h"
#include "inversion/born_line.h"
#include "inversion/inversion_fixture.h"
#include "sections/ui/pseudo_section.h"

namespace {

class InputPrompt : public Prompt {
 public:
  std::optional<std::string> Answer;
  std::optional<std::string> InputText(const std::string&, const std::string&, const std::string&) override {
    return Answer;
  }
};

// A line of three soundings of one loop set-up over a two-layer earth, with
// few gates, the shortest filter and a coarse layer grid.
class BornWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetGlobalsToDefaults();
    ResetSettingsToDefaults();
    Project = po{};
    FilterLength = 100;
    InstallStationModeller(&EngineModeller);
    arofdoubleM& t = Project.Profile.Times;
    for (int i = 0; i < 10; ++i) t.push_back(2e-5 * std::pow(250.0, i / 9.0));
    const StationData s = MakeSounding({{200, 20}, {70}}, true);
    for (int i = 0; i < 3; ++i) {
      Project.Profile.Stations.push_back(s);
      Project.Profile.Stations.back().Position = 50.0 * i;
      Project.Profile.Stations.back().Z = 100.0 - i;
    }
    Project.CurrentStation = 0;
    BornLayerCount = 8;
    BornMinDepth = 5;
    BornMaxDepth = 300;
    BornControlledFlatness = true;
  }
  void TearDown() override {
    InstallPrompt(nullptr);
    InstallStationModeller(nullptr);
    ClearBornKernels(Project);
    BornBoundaries.clear();
    BornLayerCount = 20;
    Project = po{};
    ResetGlobalsToDefaults();
  }
  TempFolder dir_;
};

TEST_F(BornWindowTest, RunFillsBothSectionsAndExportsEveryFormat) {
  Tbrnappr w;
  w.show();
  EXPECT_EQ(w.PseudoSection1->PointCount - 1, 0);
  // The bar moves while the first station builds its kernel table, never
  // goes back, and reaches 100 %, where it stays after the run (a short run
  // would otherwise show nothing but 0 %).
  std::vector<int> shown;
  QObject::connect(w.Gauge, &QProgressBar::valueChanged, [&](int v) { shown.push_back(v); });
  w.Run();
  ASSERT_GE(shown.size(), 5u);
  EXPECT_GT(shown[0], 0);
  EXPECT_LT(shown[0], 100 / 3);
  EXPECT_TRUE(std::is_sorted(shown.begin(), shown.end()));
  EXPECT_EQ(shown.back(), 100);
  EXPECT_EQ(w.PseudoSection1->PointCount - 1, 3 * 10);
  EXPECT_EQ(w.PseudoSection2->PointCount - 1, 3 * (2 * 8 + 2));
  EXPECT_EQ(w.Gauge->value(), 100);
  // What the user sees: the bar's chunk, in the highlight colour, fills it
  // from end to end.
  const QImage bar = w.Gauge->grab().toImage();
  const QColor chunk = w.Gauge->palette().color(QPalette::Highlight);
  for (int x : {bar.width() / 8, bar.width() * 7 / 8}) {
    const QColor c = bar.pixelColor(x, bar.height() / 2);
    EXPECT_LT(std::abs(c.red() - chunk.red()) + std::abs(c.green() - chunk.green()) + std::abs(c.blue() - chunk.blue()),
              90)
        << "at x " << x << ": " << c.name().toStdString() << " for " << chunk.name().toStdString();
  }
  // The next run starts again from the beginning.
  shown.clear();
  w.Run();
  ASSERT_FALSE(shown.empty());
  EXPECT_EQ(shown[0], 0);
  EXPECT_EQ(shown.back(), 100);
  struct Case {
    int filter;
    const char* written;
    const char* firstLine;
    int lines;
  };
  const Case cases[] = {{1, "out.mod1d", "format: qorv1d_models", 4 + 3 * 8},
                        {2, "out.dat", "X Y  Z", 1 + 3 * 18},
                        {3, "out.dat", "X Y  Z", 1 + 3 * 10}};
  std::vector<std::string> texts;
  for (const Case& c : cases) {
    const QString name = w.ExportTo(QString::fromStdString(dir_.File("out.txt")), c.filter);
    EXPECT_EQ(name.toStdString(), dir_.File(c.written));
    texts.push_back(dir_.Read(c.written));
    const std::string& text = texts.back();
    EXPECT_EQ(text.substr(0, text.find_first_of("\r\n")), c.firstLine) << c.filter;
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), c.lines) << c.filter;
  }
  // The resistivity file shows elevations: the deepest point of the first
  // station lies BornMaxDepth below its elevation of 100 m.
  EXPECT_NE(texts[1].find(" 0.00000000000000E+0000 -2.00000000000000E+0002 "), std::string::npos);
  // The status shows the position under the mouse, the depth as elevation.
  TPseudoSection& depth = *w.PseudoSection2;
  const int px = depth.BottomAxis().CalcPosValue(50.0), py = depth.LeftAxis().CalcPosValue(150.0);
  QTest::mouseMove(&depth, QPoint(px, py));
  const QStringList status = w.StatusText->text().split(' ');
  ASSERT_EQ(status.size(), 2);
  EXPECT_NEAR(status[0].toDouble(), 50.0, 2.0);
  EXPECT_NEAR(status[1].toDouble(), -150.0, 3.0);
  w.BuildIn();
  EXPECT_EQ(Project.Profile.Stations[2].Params[0].size(), 8u);
  EXPECT_FALSE(Project.Profile.Stations[2].ResponseValid);
  w.hide();
  EXPECT_TRUE(BornKernels.empty());
  EXPECT_EQ(Project.Profile.Stations[0].BornKernelIndex, -1);
}

TEST_F(BornWindowTest, DepthCoefficientSearchRepeatsWithTheSeedSetting) {
  // The search draws its synthetic models from the generator seeded with
  // RandomSeed at every run: two runs from the same state agree, and they
  // agree with the search run directly on that seed.
  Tbrnappr w;
  const double start = BornDepthCoefficient;
  const po before = Project;
  w.OptimizeCoefficient();
  const double first = BornDepthCoefficient;
  BornDepthCoefficient = start;
  Project = before;
  w.OptimizeCoefficient();
  EXPECT_EQ(BornDepthCoefficient, first);
  BornDepthCoefficient = start;
  Project = before;
  std::mt19937_64 rng(RandomSeed);
  OptimizeDepthCoefficient(0, 0.8, 2.0, rng, Project);
  EXPECT_EQ(BornDepthCoefficient, first);
}

TEST_F(BornWindowTest, RightButtonOpensTheOptionsAndNeverRuns) {
  Tbrnappr w;
  w.show();
  QTest::mousePress(w.SpeedButton1, Qt::RightButton);
  EXPECT_TRUE(w.PopupMenu1->isVisible());
  EXPECT_TRUE(w.Controlledflatness1->isChecked());
  w.PopupMenu1->close();
  EXPECT_TRUE(BornStationModels.empty() || BornBoundaries.empty());
  EXPECT_EQ(w.PseudoSection2->PointCount - 1, 0);
  // Flatness off hides the smoothness bar.
  w.Controlledflatness1->trigger();
  EXPECT_FALSE(BornControlledFlatness);
  EXPECT_FALSE(w.TrackBar1->isVisible());
  w.Controlledflatness1->trigger();
  EXPECT_TRUE(w.TrackBar1->isVisible());
}

TEST_F(BornWindowTest, DialogsTakeOnlyValidValues) {
  Tbrnappr w;
  struct Layers {
    const char *lo, *hi;
    int n;
    double expectLo, expectHi;
  };
  const Layers layers[] = {{"2", "150", 12, 2, 150},
                           {"0,4", "150", 9, 2, 150},    // below 0.5
                           {"100", "50", 7, 2, 150},     // max not above min
                           {"3", "2000", 35, 3, 2000}};  // bounds included
  for (const Layers& c : layers) {
    w.frmlset->Edit1->setText(c.lo);
    w.frmlset->Edit2->setText(c.hi);
    w.frmlset->SpinEdit2->setValue(c.n);
    w.ApplyLayerSettings();
    EXPECT_EQ(BornMinDepth, c.expectLo) << c.lo;
    EXPECT_EQ(BornMaxDepth, c.expectHi) << c.hi;
    EXPECT_EQ(BornLayerCount, c.n);  // always taken
  }
  InputPrompt prompt;
  InstallPrompt(&prompt);
  struct Coefficient {
    std::optional<std::string> answer;
    double expect;
  };
  BornDepthCoefficient = 1.3;
  const Coefficient coefficients[] = {
      {"1.7", 1.7}, {"12", 1.7}, {"abc", 1.7}, {std::nullopt, 1.7}, {"0,1", 0.1}};
  for (const Coefficient& c : coefficients) {
    prompt.Answer = c.answer;
    w.SetUserCoefficient();
    EXPECT_EQ(BornDepthCoefficient, c.expect) << c.answer.value_or("(cancel)");
  }
}

TEST_F(BornWindowTest, PrintedPageHoldsBothSections) {
  Tbrnappr w;
  w.show();
  w.Run();
  QImage page(800, 600, QImage::Format_RGB32);
  page.fill(Qt::white);
  QPainter painter(&page);
  w.PaintSections(painter, page.rect());
  painter.end();
  // Inside both page items something other than white is drawn.
  auto drawn = [&](int top, int bottom) {
    for (int y = top; y < bottom; ++y)
      for (int x = 40; x < 760; ++x)
        if (page.pixel(x, y) != qRgb(255, 255, 255)) return true;
    return false;
  };
  EXPECT_TRUE(drawn(30, 270));
  EXPECT_TRUE(drawn(282, 522));
  EXPECT_FALSE(drawn(1, 29));
}

TEST_F(BornWindowTest, MainWindowCommandOpensTheWindowModally) {
  TempFolder cfg;
  SetSettingsFolder(cfg.File("config"));
  SetUserDataFolder(cfg.File("data"));
  {
    TMainForm main({"qorvtem1d"});
    QAction* born = main.Action("Borninversion1");
    ASSERT_NE(born, nullptr);
    main.UpdateMenu("Options1");
    EXPECT_TRUE(born->isVisible());
    EXPECT_TRUE(born->isEnabled());
    QString caption;
    QTimer::singleShot(0, [&caption] {
      if (QWidget* modal = QApplication::activeModalWidget()) {
        caption = modal->windowTitle();
        modal->close();
      }
    });
    born->trigger();
    EXPECT_EQ(caption, "Born inversion module");
    EXPECT_TRUE(BornKernels.empty());
  }
  SetSettingsFolder("");
  SetUserDataFolder("");
}

}  // namespace
