// A-priori boundaries end to end: drawn with the mouse on the model section
// of the example line through the boundaries tool window, saved and loaded
// as a ".bnd" file, turned into start models and used by a line inversion
// that the section follows.
#include <QApplication>
#include <QImage>
#include <QMenu>
#include <QToolBar>
#include <cmath>
#include <cstdlib>
#include <fstream>

#include "app_fixture.h"
#include "chartkit/chart_text.h"
#include "charts/model_commands.h"
#include "charts/view_refresh.h"
#include "charts/view_state.h"
#include "charts/window_layout.h"
#include "core/interpolation.h"
#include "core/missing_value.h"
#include "core/text_lines.h"
#include "inversion/view_inputs.h"
#include "sections/ui/model_section.h"

namespace {

class QuietPrompt : public Prompt {
 public:
  std::vector<std::string> Messages;
  void ShowMessage(const std::string& text) override { Messages.push_back(text); }
  bool AskYesNo(const std::string&, bool) override { return true; }
};

class BoundariesTest : public ExampleLineTest {
 protected:
  void TearDown() override {
    BoundaryEditMode = false;
    WindowInputs.Boundaries.clear();
    BoundaryDrawing = BoundaryDrawingState{};
    ExampleLineTest::TearDown();
  }
  static QAction* Button(TMainForm& w, const char* name) {
    QAction* a = w.findChild<QAction*>(name);
    EXPECT_NE(a, nullptr) << name;
    return a;
  }
  static QPoint At(TModelSection& s, double x, double depth) {
    return {s.BottomAxis().CalcPosValue(x), s.LeftAxis().CalcPosValue(depth)};
  }
  // Draws a boundary from the first to the last station at a depth below
  // the line's top, with nodes at both ends and in the middle.
  static void DrawBoundary(TMainForm& w, TModelSection& s, double depth) {
    Button(w, "abcToolbarButton7")->trigger();
    ASSERT_TRUE(BoundaryDrawing.Adding);
    const StationArray& st = Project.Profile.Stations;
    const double a = st[0].Position, b = st[st.size() - 1].Position;
    s.MousePress(At(s, a, depth), Qt::LeftButton, Qt::NoModifier);
    s.MouseRelease(At(s, a, depth), Qt::LeftButton, Qt::NoModifier);
    s.MouseMove(At(s, (a + b) / 2, depth * 1.2), Qt::NoButton, Qt::NoModifier);
    s.MousePress(At(s, (a + b) / 2, depth * 1.2), Qt::LeftButton, Qt::NoModifier);
    s.MouseRelease(At(s, (a + b) / 2, depth * 1.2), Qt::LeftButton, Qt::NoModifier);
    s.MousePress(At(s, b, depth), Qt::RightButton, Qt::NoModifier);
    s.MouseRelease(At(s, b, depth), Qt::RightButton, Qt::NoModifier);
    EXPECT_FALSE(BoundaryDrawing.Adding);
    EXPECT_FALSE(Button(w, "abcToolbarButton7")->isChecked());
  }
  static void Shot(QWidget& w, const char* name) {
    if (const char* folder = std::getenv("QORV_BOUNDARY_SCREENSHOTS")) w.grab().save(QString(folder) + "/" + name);
  }
  QuietPrompt prompt_;
};

// The station's layer boundary nearest a depth below its top.
double NearestBoundary(const StationData& st, double depth) {
  double best = MissingValue;
  for (size_t k = 1; k < st.Depth.size(); ++k)
    if (best == MissingValue || std::fabs(st.Depth[k] - depth) < std::fabs(best - depth)) best = st.Depth[k];
  return best;
}

}  // namespace

TEST_F(BoundariesTest, DrawnBoundariesMakeTheStartModelsAndGuideTheLineInversion) {
  TMainForm& w = OpenExampleWith(prompt_);
  TModelSection* s = Project.ModelSection;
  ASSERT_NE(s, nullptr);
  ASSERT_TRUE(s->Ready);
  w.Action("Setboundaries1")->trigger();
  EXPECT_TRUE(w.BoundariesToolWindow()->isVisibleTo(&w));
  // Outside the boundary mode the buttons do nothing.
  Button(w, "abcToolbarButton7")->trigger();
  EXPECT_FALSE(BoundaryDrawing.Adding);
  Button(w, "abcToolbarButton6")->trigger();
  ASSERT_TRUE(BoundaryEditMode);

  const double top = Project.Profile.Stations[0].TopDepth;
  const double d1 = top + 30.0, d2 = top + 80.0;
  DrawBoundary(w, *s, d1);
  DrawBoundary(w, *s, d2);
  ASSERT_EQ(WindowInputs.Boundaries.size(), 2u);
  EXPECT_EQ(WindowInputs.Boundaries[0].size(), 3u);
  EXPECT_EQ(BoundaryDrawing.Section, s);
  // The boundaries show on the section as black lines.
  QImage img = s->ToImage(s->size());
  const QPoint mid = At(*s, Project.Profile.Stations[0].Position, d1);
  int black = 0;
  for (int dx = 2; dx < 12; ++dx) black += img.pixelColor(mid + QPoint(dx, 0)).value() < 60;
  EXPECT_GT(black, 5);
  Shot(w, "model-section-boundaries-drawn.png");

  // Saved and loaded as a boundary file: the same polylines.
  const std::vector<arofcomplexM> drawn = WindowInputs.Boundaries;
  ASSERT_TRUE(w.SaveBoundariesTo(QString::fromStdString(dir_.File("two"))));
  Button(w, "abcToolbarButton12")->trigger();
  EXPECT_TRUE(WindowInputs.Boundaries.empty());
  ASSERT_TRUE(w.LoadBoundariesFrom(QString::fromStdString(dir_.File("two.bnd"))));
  ASSERT_EQ(WindowInputs.Boundaries.size(), 2u);
  for (size_t i = 0; i < 2; ++i)
    for (size_t k = 0; k < drawn[i].size(); ++k) {
      EXPECT_NEAR(WindowInputs.Boundaries[i][k].Re, drawn[i][k].Re, 1e-9);
      EXPECT_NEAR(WindowInputs.Boundaries[i][k].Im, drawn[i][k].Im, 1e-9);
    }

  // The start models of the boundaries' geometry put layer boundaries on them.
  ASSERT_TRUE(w.StartModelFromBoundaries(0));
  RefreshSections(Project);
  for (const StationData& st : Project.Profile.Stations) {
    const double at1 = InterpolatePoints(WindowInputs.Boundaries[0], st.Position);
    const double at2 = InterpolatePoints(WindowInputs.Boundaries[1], st.Position);
    EXPECT_NEAR(NearestBoundary(st, at1), at1, 0.5) << st.Title;
    EXPECT_NEAR(NearestBoundary(st, at2), at2, 0.5) << st.Title;
  }
  const QImage before = s->ToImage(s->size());
  Shot(w, "model-section-boundaries-start-model.png");

  // The line inverted with the boundaries: the section shows the new models.
  MaxIterations = 1;
  w.Commands()->RunToEnd->trigger();
  Project.CurrentStation = 0;
  w.Action("abcToolbarButton4")->trigger();
  QApplication::processEvents();
  w.Commands()->RunCurrent->trigger();
  const QImage after = s->ToImage(s->size());
  EXPECT_NE(after, before);
  for (size_t i = 0; i < Project.Profile.Stations.size(); ++i) {
    const StationData& st = Project.Profile.Stations[i];
    const Complex c = s->ColumnExtents[i];
    const double x = st.Position - c.Re > c.Im - st.Position ? (c.Re + st.Position) / 2.0 : (c.Im + st.Position) / 2.0;
    const double a = st.Depth[0], b = st.Depth[1];
    if (std::abs(s->LeftAxis().CalcPosValue(a) - s->LeftAxis().CalcPosValue(b)) < 6) continue;
    EXPECT_EQ(after.pixelColor(At(*s, x, (a + b) / 2)), ToQColor(s->ValueToColor(st.Params[0][0]))) << i;
  }
  Shot(w, "model-section-boundaries-inverted.png");
  EXPECT_TRUE(prompt_.Messages.empty());
}

// Each boundary line keeps its look: written as the style line of the
// ".bnd" file, taken from it when loaded, and kept with the lines through a
// new window layout, whose model section shows them.
TEST_F(BoundariesTest, BoundaryLooksGoIntoTheFileAndSurviveANewLayout) {
  TMainForm& w = OpenExampleWith(prompt_);
  TModelSection* s = Project.ModelSection;
  ASSERT_NE(s, nullptr);
  w.Action("Setboundaries1")->trigger();
  Button(w, "abcToolbarButton6")->trigger();
  ASSERT_TRUE(BoundaryEditMode);
  const double top = Project.Profile.Stations[0].TopDepth;
  DrawBoundary(w, *s, top + 30.0);
  DrawBoundary(w, *s, top + 80.0);
  ASSERT_EQ(s->BoundarySeriesCount(), 2);
  // The second line recoloured on the chart (its series editor).
  s->BoundarySeries(1)->SeriesColor = s->BoundarySeries(1)->Pen.Color = ChartRgb(200, 0, 0);
  ASSERT_TRUE(w.SaveBoundariesTo(QString::fromStdString(dir_.File("looks"))));
  const arofstrM lines = SplitTextLines(dir_.Read("looks.bnd"));
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[1], SeriesStyleToText(*s->BoundarySeries(0)));
  EXPECT_EQ(lines[3], SeriesStyleToText(*s->BoundarySeries(1)));
  EXPECT_NE(lines[1], lines[3]);

  // Loaded: the red look comes back with the line.
  Button(w, "abcToolbarButton12")->trigger();
  EXPECT_EQ(s->BoundarySeriesCount(), 0);
  ASSERT_TRUE(w.LoadBoundariesFrom(QString::fromStdString(dir_.File("looks.bnd"))));
  ASSERT_EQ(s->BoundarySeriesCount(), 2);
  EXPECT_EQ(s->BoundarySeries(1)->SeriesColor, ChartRgb(200, 0, 0));
  EXPECT_EQ(s->BoundarySeries(0)->SeriesColor, kColorBlack);

  // A new window layout: the lines stay and the new section shows them in their looks.
  const std::vector<arofcomplexM> before = WindowInputs.Boundaries;
  BuildWindowLayout(Project, ProgramStyle);
  TModelSection* next = Project.ModelSection;
  ASSERT_NE(next, nullptr);
  ASSERT_EQ(WindowInputs.Boundaries.size(), before.size());
  for (size_t i = 0; i < before.size(); ++i) {
    ASSERT_EQ(WindowInputs.Boundaries[i].size(), before[i].size());
    EXPECT_EQ(WindowInputs.Boundaries[i].back().Re, before[i].back().Re);
    EXPECT_EQ(WindowInputs.Boundaries[i].back().Im, before[i].back().Im);
  }
  EXPECT_EQ(BoundaryDrawing.Section, next);
  ASSERT_EQ(next->BoundarySeriesCount(), 2);
  EXPECT_EQ(next->BoundarySeries(1)->SeriesColor, ChartRgb(200, 0, 0));
  EXPECT_TRUE(next->BoundarySeries(0)->Active());
  EXPECT_TRUE(prompt_.Messages.empty());
}
