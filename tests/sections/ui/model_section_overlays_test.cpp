// What the model section draws over its cells: the outline of the cell
// under the mouse (also through a boundary drag and a typed value), the
// a-priori boundary lines in their own styles, and the boreholes (logging
// curves beside their axis, lithology columns with their layer hints) on
// the surface of the line.

#include <gtest/gtest.h>

#include <QImage>
#include <functional>

#include "chartkit/chart_text.h"
#include "core/borehole_records.h"
#include "core/globals.h"
#include "core/project_state.h"
#include "core/scripted_prompt.h"
#include "core/services.h"
#include "core/station_data.h"
#include "sections/ui/layered_station.h"
#include "sections/ui/model_section.h"

namespace {

// Answers input boxes like QueuedPrompt, running a check while the box is open.
struct WatchingPrompt : QueuedPrompt {
  std::function<void()> whileOpen;
  std::optional<std::string> InputText(const std::string& c, const std::string& l,
                                       const std::string& d) override {
    if (whileOpen) whileOpen();
    return QueuedPrompt::InputText(c, l, d);
  }
};

class SectionOverlayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SectionLines.clear();
    Boreholes.clear();
    InstallViews(&views);
    for (int i = 0; i < 4; ++i)
      project.Profile.Stations.push_back(
          LayeredStation(100.0 * i, {0.0, 10.0 + 5 * i, 40.0}, {10.0 * (i + 1), 300.0 / (i + 1), 1000.0}));
    section.LineProject = &project;
    section.resize(800, 400);
    section.MaxDepth = MissingValue;
    section.DrawStyle = 0;
    section.SetProfileData(project.Profile);
    (void)Shown();
  }
  void TearDown() override {
    InstallViews(nullptr);
    SectionLines.clear();
    Boreholes.clear();
    BoundaryEditMode = false;
    BoundaryDrawing = BoundaryDrawingState{};
  }
  QImage Shown() { return section.ToImage(section.size()); }
  // The picture without the hover outline, everything else the same.
  QImage ShownPlain() {
    const int s = section.HighlightedStation, k = section.HighlightedLayer;
    section.HighlightedStation = section.HighlightedLayer = -1;
    QImage plain = Shown();
    section.HighlightedStation = s;
    section.HighlightedLayer = k;
    return plain;
  }
  QPoint PixelAt(double x, double depth) {
    return {section.BottomAxis().CalcPosValue(x), section.LeftAxis().CalcPosValue(depth)};
  }
  // The pixel of the highlighted cell's left edge at a depth.
  QPoint LeftEdgeAt(double depth) {
    const Complex col = section.ColumnExtents[section.HighlightedStation];
    return {section.BottomAxis().CalcPosValue(col.Re), section.LeftAxis().CalcPosValue(depth)};
  }
  static bool Inverted(const QColor& a, const QColor& b) {
    return a.red() + b.red() == 255 && a.green() + b.green() == 255 && a.blue() + b.blue() == 255;
  }
  // Rows from y0 to y1 (inclusive) in column x whose pixel is inverted between the two pictures.
  static int InvertedRows(const QImage& with, const QImage& without, int x, int y0, int y1) {
    int n = 0;
    for (int y = std::max(0, std::min(y0, y1)); y <= std::min(with.height() - 1, std::max(y0, y1)); ++y)
      n += Inverted(with.pixelColor(x, y), without.pixelColor(x, y));
    return n;
  }
  po project;
  ViewServices views;
  TModelSection section;
};

}  // namespace

TEST_F(SectionOverlayTest, TheCellUnderTheMouseIsOutlinedByInvertedPixels) {
  // Station 1: layers 0 .. 15, 15 .. 40, 40 .. bottom.
  section.MouseMove(PixelAt(100.0, 25.0), Qt::NoButton, Qt::NoModifier);
  ASSERT_EQ(section.HighlightedStation, 1);
  ASSERT_EQ(section.HighlightedLayer, 1);
  const QImage with = Shown(), without = ShownPlain();
  const QPoint top = LeftEdgeAt(15.0), bottom = LeftEdgeAt(40.0);
  // The left edge between the layer's boundaries is inverted, the cell's
  // inside and the cell below are not.
  EXPECT_GE(InvertedRows(with, without, top.x(), top.y() + 2, bottom.y() - 2), bottom.y() - top.y() - 4);
  const QPoint inside = PixelAt(100.0, 25.0);
  EXPECT_EQ(with.pixelColor(inside), without.pixelColor(inside));
  EXPECT_EQ(InvertedRows(with, without, top.x(), bottom.y() + 3, LeftEdgeAt(60.0).y()), 0);
  // Another cell hovered: the outline moves with it.
  section.MouseMove(PixelAt(300.0, 5.0), Qt::NoButton, Qt::NoModifier);
  EXPECT_EQ(section.HighlightedStation, 3);
  const QImage moved = Shown();
  EXPECT_EQ(InvertedRows(moved, without, top.x(), top.y() + 2, bottom.y() - 2), 0);
  // The smooth styles draw no cells and no outline.
  section.DrawStyle = 3;
  section.RedrawImage();
  EXPECT_EQ(Shown(), ShownPlain());
}

TEST_F(SectionOverlayTest, TheOutlineFollowsADraggedBoundaryAndStaysWhileAValueIsTyped) {
  const StationData& st = project.Profile.Stations[1];
  // Pressed on the boundary at 15: the layer above it is highlighted and dragged down.
  section.MouseMove(PixelAt(100.0, 15.0), Qt::NoButton, Qt::NoModifier);
  ASSERT_EQ(section.HoverBoundary, 1);
  ASSERT_EQ(section.HighlightedLayer, 0);
  section.MousePress(PixelAt(100.0, 15.0), Qt::LeftButton, Qt::NoModifier);
  section.MouseMove(PixelAt(100.0, 28.0), Qt::LeftButton, Qt::NoModifier);
  ASSERT_NEAR(st.Depth[1], 28.0, 0.5);
  EXPECT_EQ(section.HighlightedLayer, 0);
  const QImage dragging = Shown(), plain = ShownPlain();
  const QPoint a = LeftEdgeAt(st.Depth[0]), b = LeftEdgeAt(st.Depth[1]);
  EXPECT_GE(InvertedRows(dragging, plain, a.x(), a.y() + 2, b.y() - 2), b.y() - a.y() - 4);
  section.MouseRelease(PixelAt(100.0, 28.0), Qt::LeftButton, Qt::NoModifier);

  // A double click asks for the value: the cell stays outlined while the box is open.
  WatchingPrompt prompt;
  section.MouseMove(PixelAt(200.0, 30.0), Qt::NoButton, Qt::NoModifier);
  section.MousePress(PixelAt(200.0, 30.0), Qt::LeftButton, Qt::NoModifier);
  section.MouseRelease(PixelAt(200.0, 30.0), Qt::LeftButton, Qt::NoModifier);
  const QImage before = ShownPlain();
  int outlined = -1;
  prompt.whileOpen = [&] {
    const QImage open = Shown();
    const QPoint t = LeftEdgeAt(20.0), u = LeftEdgeAt(40.0);
    outlined = InvertedRows(open, before, t.x(), t.y() + 2, u.y() - 2) >= u.y() - t.y() - 4;
  };
  prompt.inputs = {"77"};
  section.SectionDblClick();
  EXPECT_EQ(outlined, 1);
  EXPECT_EQ(project.Profile.Stations[2].Params[0][1], 77.0);
}

TEST_F(SectionOverlayTest, BoundaryLinesKeepTheirStylesAndMoveToTheNextSection) {
  std::vector<arofcomplexM> lines = {{{50.0, 20.0}, {250.0, 20.0}}, {{50.0, 35.0}, {250.0, 35.0}}};
  // The second line comes with a style of its own: green, 3 pixels wide.
  ChartSeries* model = section.AddSeries(SeriesKind::Line);
  model->SeriesColor = model->Pen.Color = ChartRgb(0, 160, 0);
  model->Pen.Width = 3;
  const std::string green = SeriesStyleToText(*model);
  section.RemoveSeries(model);
  BoundaryDrawing.Lines = &lines;
  BoundaryDrawing.Styles = {"", green};
  BoundaryDrawing.Section = &section;
  BoundaryEditMode = true;
  section.AttachBoundaries();
  ASSERT_EQ(section.BoundarySeriesCount(), 2);
  // The first has the look of a new boundary, and that look is its style text now.
  const ChartSeries& first = *section.BoundarySeries(0);
  EXPECT_EQ(first.SeriesColor, kColorBlack);
  EXPECT_TRUE(first.Pointer.Visible);
  EXPECT_EQ(first.Pointer.HorizSize, 1);
  EXPECT_EQ(BoundaryDrawing.Styles[0], SeriesStyleToText(first));
  EXPECT_EQ(section.BoundarySeries(1)->Pen.Width, 3);
  QImage img = Shown();
  EXPECT_EQ(img.pixelColor(PixelAt(150.0, 35.0)), QColor(0, 160, 0));
  int black = 0;
  for (int dy = -1; dy <= 1; ++dy)
    black += img.pixelColor(PixelAt(150.0, 20.0) + QPoint(0, dy)) == QColor(Qt::black);
  EXPECT_GE(black, 1);

  // A look changed on the chart goes into the styles (and so into a saved file).
  section.BoundarySeries(0)->SeriesColor = section.BoundarySeries(0)->Pen.Color = ChartRgb(0, 0, 255);
  section.StoreBoundaryStyles();
  const std::string blue = BoundaryDrawing.Styles[0];
  EXPECT_NE(blue.find(std::to_string(ChartRgb(0, 0, 255))), std::string::npos);

  // Boundary mode off hides the lines; on shows them again.
  BoundaryEditMode = false;
  section.AttachBoundaries();
  EXPECT_FALSE(section.BoundarySeries(0)->Active());
  EXPECT_NE(Shown().pixelColor(PixelAt(150.0, 35.0)), QColor(0, 160, 0));
  BoundaryEditMode = true;

  // The section goes (a new window layout); the next one shows the lines in their looks.
  {
    auto gone = std::make_unique<TModelSection>();
    gone->LineProject = &project;
    BoundaryDrawing.Section = gone.get();
    gone->AttachBoundaries();
    gone->BoundarySeries(0)->Pen.Width = 4;
  }
  EXPECT_EQ(BoundaryDrawing.Section, nullptr);
  BoundaryDrawing.Section = &section;
  section.AttachBoundaries();
  EXPECT_EQ(section.BoundarySeries(0)->Pen.Width, 4);
  EXPECT_EQ(section.BoundarySeries(0)->SeriesColor, ChartRgb(0, 0, 255));
  EXPECT_EQ(section.BoundarySeries(1)->Pen.Width, 3);
  // A style text of another series type is refused: the line gets the new look.
  BoundaryDrawing.Styles[1] = "Point~damaged";
  section.AttachBoundaries();
  EXPECT_EQ(section.BoundarySeries(1)->Pen.Width, 2);
  EXPECT_EQ(section.BoundarySeries(1)->SeriesColor, kColorBlack);
}

namespace {

carotagedata LoggingCurve(double position, int color) {
  carotagedata b;
  b.Kind = 0;
  b.LineIndex = -1;
  b.Position = position;
  b.GraphWidth = 5;
  b.CurveColor = color;
  b.LogPoints = {{0.0, 1.0}, {10.0, 3.0}, {20.0, 5.0}, {30.0, 3.0}};
  return b;
}

// Section form: layers 0 .. 10 sand, 10 .. 25 clay.
carotagedata Lithology(double position) {
  carotagedata b;
  b.Kind = 2;
  b.LineIndex = -1;
  b.Position = position;
  b.GraphWidth = 3;
  b.LogPoints = {{0.0, 0.0}, {10.0, 0.0}, {10.0, 0.0}, {25.0, 0.0}};
  b.LayerColor = {ChartRgb(255, 255, 0), ChartRgb(255, 255, 0), ChartRgb(0, 0, 255), ChartRgb(0, 0, 255)};
  b.LayerPattern = {0, 0, 0, 0};
  b.LayerText = {"sand", "sand", "clay", "clay"};
  return b;
}

}  // namespace

TEST_F(SectionOverlayTest, LoggingCurvesRunBesideTheirAxisOnTheirOwnOrACommonScale) {
  // Colours no cell of the section has.
  const QColor first(250, 5, 130), second(5, 130, 250);
  auto near = [](const QImage& img, QPoint p, const QColor& c) {
    int n = 0;
    for (int dx = -1; dx <= 1; ++dx)
      for (int dy = -1; dy <= 1; ++dy) n += img.pixelColor(p + QPoint(dx, dy)) == c;
    return n > 0;
  };
  // Norming 2: each curve on its own range; 0 and 1: the curves of one data
  // kind share one range. The second curve's values are half the first's.
  for (int norming : {2, 0}) {
    Boreholes = {LoggingCurve(50.0, FromQColor(first)), LoggingCurve(250.0, FromQColor(second))};
    for (carotagedata& b : Boreholes) b.Norming = norming;
    for (Complex& p : Boreholes[1].LogPoints) p.Im *= 0.5;
    PrepareLoggingCurves(Boreholes);
    section.PlaceBoreholes();
    const QImage img = Shown();
    const carotagedata& a = Boreholes[0];
    const carotagedata& b = Boreholes[1];
    const double w = std::fabs(section.SectionRight - section.SectionLeft) * 0.05;
    EXPECT_DOUBLE_EQ(b.GraphLeft, b.Position - w);
    // The largest value (depth 20) on its own range ends at the graph's right
    // edge; on the common range it stays left of it.
    const double own = b.Position + w;
    const double common =
        b.GraphLeft + 2 * w * (b.ValueMax - std::min(a.ValueMin, b.ValueMin)) /
                          (std::max(a.ValueMax, b.ValueMax) - std::min(a.ValueMin, b.ValueMin));
    ASSERT_GT(PixelAt(own, 0).x() - PixelAt(common, 0).x(), 10);
    const double shown = norming == 2 ? own : common, other = norming == 2 ? common : own;
    EXPECT_TRUE(near(img, PixelAt(shown, 20.0), second)) << norming;
    EXPECT_FALSE(near(img, PixelAt(other, 20.0), second)) << norming;
    // The first curve holds the largest value of both: its graph's right edge either way.
    EXPECT_TRUE(near(img, PixelAt(a.Position + w, 20.0), first)) << norming;
  }
  // A curve of another line is not drawn.
  Boreholes = {LoggingCurve(50.0, FromQColor(first))};
  Boreholes[0].LineIndex = 5;
  PrepareLoggingCurves(Boreholes);
  const QImage none = Shown();
  for (int y = PixelAt(0, 1.0).y(); y < PixelAt(0, 29.0).y(); ++y)
    for (int x = PixelAt(40.0, 0).x(); x <= PixelAt(60.0, 0).x(); ++x)
      ASSERT_NE(none.pixelColor(x, y), first);
}

TEST_F(SectionOverlayTest, BoreholesStandOnTheLinesTopographyAndLithologyLayersShowTheirHints) {
  // A line surface 5 below the stations' tops at position 200 (15 at 300).
  SectionLines = {{0.0, 0.0}, {200.0, 5.0}, {300.0, 15.0}};
  Boreholes = {Lithology(250.0)};
  section.DrawStyle = 1;
  section.SetProfileData(project.Profile);
  section.PlaceBoreholes();
  EXPECT_DOUBLE_EQ(Boreholes[0].SurfaceDepth, 10.0);
  // Without a topography of the line, the stations' tops (all 0 here).
  SectionLines.clear();
  section.SetProfileData(project.Profile);
  section.PlaceBoreholes();
  EXPECT_DOUBLE_EQ(Boreholes[0].SurfaceDepth, 0.0);
  SectionLines = {{0.0, 0.0}, {200.0, 5.0}, {300.0, 15.0}};
  section.SetProfileData(project.Profile);
  section.PlaceBoreholes();

  // The column's layers start at the surface: sand (yellow) 10 .. 20, clay (blue) 20 .. 35.
  const QImage img = Shown();
  EXPECT_EQ(img.pixelColor(PixelAt(250.0, 15.0)), QColor(255, 255, 0));
  EXPECT_EQ(img.pixelColor(PixelAt(250.0, 30.0)), QColor(0, 0, 255));

  // The hint names the layer under the pointer and its thickness.
  struct Case {
    double x, depth;
    QString hint;
  } cases[] = {
      {250.0, 14.0, "sand H = 10"}, {250.0, 30.0, "clay H = 15"}, {250.0, 38.0, ""}, {150.0, 14.0, ""}};
  for (const Case& c : cases) {
    const QPoint p = PixelAt(c.x, c.depth);
    section.MouseMove(p, Qt::NoButton, Qt::NoModifier);
    EXPECT_EQ(section.LayerHintText(), c.hint) << c.x << " " << c.depth;
  }
  // A logging curve has no layer hint.
  Boreholes[0].Kind = 0;
  section.MouseMove(PixelAt(250.0, 14.0), Qt::NoButton, Qt::NoModifier);
  EXPECT_EQ(section.LayerHintText(), "");
}
