#include <gtest/gtest.h>
#include <QFile>
#include <QFontDatabase>
#include <QFontInfo>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <cmath>
#include <functional>
#include <limits>

#include "chartkit/chart.h"

namespace {

const QColor kRed(255, 0, 0);

// True when a pixel within radius r of (x, y) has the colour.
bool InkNear(const QImage& img, double x, double y, const QColor& c, int r = 1) {
  const int cx = static_cast<int>(std::lround(x)), cy = static_cast<int>(std::lround(y));
  for (int dy = -r; dy <= r; ++dy)
    for (int dx = -r; dx <= r; ++dx) {
      const int px = cx + dx, py = cy + dy;
      if (px < 0 || py < 0 || px >= img.width() || py >= img.height()) continue;
      if (img.pixelColor(px, py).rgb() == c.rgb()) return true;
    }
  return false;
}

class ChartRenderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    chart.Legend.Visible = false;
    chart.LeftAxis().Grid.Visible = false;
    chart.BottomAxis().Grid.Visible = false;
    line = chart.AddSeries(SeriesKind::Line);
    line->SeriesColor = ChartRgb(255, 0, 0);
    line->Pen.Width = 2;
  }
  // Pixel of a value pair on the series' axes (after a layout).
  QPointF At(double x, double y) {
    return QPointF(chart.BottomAxis().ValueToPosition(x), chart.LeftAxis().ValueToPosition(y));
  }
  Chart chart;
  ChartSeries* line = nullptr;
};

TEST_F(ChartRenderTest, CurvePixelsLieWhereTheAxesSay) {
  for (int i = 0; i <= 10; ++i) line->AddXY(i, i * i);
  const QImage img = chart.ToImage(QSize(400, 300));
  for (double x : {2.5, 6.5, 9.5}) {
    const double y = (std::floor(x) * std::floor(x) + std::ceil(x) * std::ceil(x)) / 2;  // on the chord
    EXPECT_TRUE(InkNear(img, At(x, y).x(), At(x, y).y(), kRed)) << x;
  }
  // Well off the curve there is no red.
  EXPECT_FALSE(InkNear(img, At(8, 10).x(), At(8, 10).y(), kRed, 2));
  // A larger image gets its own layout: the point moves with the axes.
  const QImage big = chart.ToImage(QSize(800, 600));
  EXPECT_EQ(chart.PlotRect().right() > 600, true);
  EXPECT_TRUE(InkNear(big, At(6.5, 42.5).x(), At(6.5, 42.5).y(), kRed));
}

TEST_F(ChartRenderTest, NullColourLeavesAGapAfterThePoint) {
  for (int i = 0; i <= 10; ++i) line->AddXY(i, 5, QString(), i == 5 ? kColorNone : kColorDefault);
  chart.LeftAxis().SetMinMax(0, 10);
  const QImage img = chart.ToImage(QSize(400, 300));
  EXPECT_TRUE(InkNear(img, At(4.5, 5).x(), At(4.5, 5).y(), kRed));   // into the point
  EXPECT_FALSE(InkNear(img, At(5.5, 5).x(), At(5.5, 5).y(), kRed));  // the gap after it
  EXPECT_TRUE(InkNear(img, At(6.5, 5).x(), At(6.5, 5).y(), kRed));   // the line goes on
}

TEST_F(ChartRenderTest, ValuesThatAreNoNumbersBreakTheLine) {
  for (int i = 0; i <= 10; ++i) line->AddXY(i, i == 5 ? std::nan("") : 5);
  line->AddXY(std::numeric_limits<double>::infinity(), 5);
  chart.LeftAxis().SetMinMax(0, 10);
  chart.BottomAxis().SetMinMax(0, 10);
  const QImage img = chart.ToImage(QSize(400, 300));
  EXPECT_TRUE(InkNear(img, At(3.5, 5).x(), At(3.5, 5).y(), kRed));
  EXPECT_FALSE(InkNear(img, At(4.5, 5).x(), At(4.5, 5).y(), kRed));
  EXPECT_FALSE(InkNear(img, At(5.5, 5).x(), At(5.5, 5).y(), kRed));
  EXPECT_TRUE(InkNear(img, At(6.5, 5).x(), At(6.5, 5).y(), kRed));
  EXPECT_EQ(chart.PartAt(QPoint(0, 0)).series, nullptr);
}

TEST_F(ChartRenderTest, StairsHoldTheValueUntilTheNextPoint) {
  line->Stairs = true;
  line->AddXY(0, 1);
  line->AddXY(5, 3);
  line->AddXY(10, 2);
  const QImage img = chart.ToImage(QSize(400, 300));
  EXPECT_TRUE(InkNear(img, At(2.5, 1).x(), At(2.5, 1).y(), kRed));   // level of the first point
  EXPECT_TRUE(InkNear(img, At(5, 2).x(), At(5, 2).y(), kRed));       // the step at x = 5
  EXPECT_FALSE(InkNear(img, At(2.5, 2).x(), At(2.5, 2).y(), kRed));  // no diagonal
  EXPECT_TRUE(InkNear(img, At(7.5, 3).x(), At(7.5, 3).y(), kRed));
}

TEST_F(ChartRenderTest, SignedLogAxisPlacesValuesOfBothSigns) {
  chart.LeftAxis().SetLogarithmic(true);
  chart.LeftAxis().RoundedLimits = true;
  line->Pen.Visible = false;
  line->Pointer.Visible = true;
  line->Pointer.Style = psRectangle;
  line->Pointer.Color = ChartRgb(255, 0, 0);
  line->Pointer.Pen.Visible = false;
  const double ys[] = {-3e-4, -1e-5, 0, 2e-6, 5e-3, 2e-2};
  for (int i = 0; i < 6; ++i) line->AddXY(i, ys[i]);
  const QImage img = chart.ToImage(QSize(400, 300));
  const ChartAxis& left = chart.LeftAxis();
  EXPECT_TRUE(left.SignedLogActive);
  EXPECT_DOUBLE_EQ(left.Minimum, -1e-3);
  EXPECT_DOUBLE_EQ(left.Maximum, 1e-1);
  for (int i = 0; i < 6; ++i) EXPECT_TRUE(InkNear(img, At(i, ys[i]).x(), At(i, ys[i]).y(), kRed)) << i;
  // The transform is odd: -x and x lie symmetric about zero.
  EXPECT_NEAR(left.ValueToPosition(-1e-4) + left.ValueToPosition(1e-4), 2 * left.ValueToPosition(0), 1e-9);
}

TEST_F(ChartRenderTest, SvgExportContainsTheCurve) {
  for (int i = 0; i <= 10; ++i) line->AddXY(i, i);
  QTemporaryDir dir;
  const QString path = dir.filePath("chart.svg");
  ASSERT_TRUE(chart.SaveToSvg(path, QSize(400, 300)));
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QString svg = QString::fromUtf8(f.readAll());
  EXPECT_TRUE(svg.contains("#ff0000"));
  EXPECT_TRUE(svg.contains("<polyline"));
  ASSERT_TRUE(chart.SaveToPng(dir.filePath("chart.png"), QSize(200, 100)));
  QImage back(dir.filePath("chart.png"));
  EXPECT_EQ(back.size(), QSize(200, 100));
}

TEST(ChartFonts, ARealFontIsPresent) {
  // Without a real font every glyph is an empty box and pixel tests would
  // pass on charts whose texts are unreadable.
  EXPECT_TRUE(QFontDatabase::families().contains("DejaVu Sans"));
  const QFont f = ChartFont().ToQFont();
  EXPECT_TRUE(QFontInfo(f).family().startsWith("DejaVu"));
  const QFontMetrics fm(f);
  EXPECT_GT(fm.horizontalAdvance("WWWW"), fm.horizontalAdvance("iiii"));
  QImage a(40, 20, QImage::Format_RGB32), b(40, 20, QImage::Format_RGB32);
  a.fill(Qt::white);
  b.fill(Qt::white);
  for (auto [img, text] : {std::pair{&a, "8"}, std::pair{&b, "0"}}) {
    QPainter p(img);
    p.setFont(f);
    p.setPen(Qt::black);
    p.drawText(5, 15, text);
  }
  EXPECT_NE(a, b);
}

}  // namespace

namespace {

// A visible pointer with inflated margins keeps its markers inside the plot:
// the first and last points sit the pointer size plus one pixel in from the
// edges; without inflation they sit on the edges.
TEST_F(ChartRenderTest, InflatedPointerMarginsKeepTheEndPointsOffTheEdges) {
  struct Case {
    bool inflate;
    int dx, dy;
  } cases[] = {{true, 6, 4}, {false, 0, 0}};
  line->AddXY(0, 0);
  line->AddXY(10, 5);
  line->Pointer.Visible = true;
  line->Pointer.HorizSize = 5;
  line->Pointer.VertSize = 3;
  for (const Case& c : cases) {
    line->Pointer.InflateMargins = c.inflate;
    chart.ToImage(QSize(400, 300));
    const QRect p = chart.PlotRect();
    const QPointF first = At(0, 0), last = At(10, 5);
    EXPECT_NEAR(first.x(), p.left() + c.dx, 1.0) << c.inflate;
    EXPECT_NEAR(last.x(), p.right() - c.dx, 1.0) << c.inflate;
    EXPECT_NEAR(first.y(), p.bottom() - c.dy, 1.0) << c.inflate;
    EXPECT_NEAR(last.y(), p.top() + c.dy, 1.0) << c.inflate;
  }
}

}  // namespace

namespace {

// A chart of 0..10 on both axes with one point whose label is drawn in red.
struct MarkedPoint {
  MarkedPoint(double x, double y, const QString& label, int fontSize) {
    chart.Legend.Visible = false;
    chart.LeftAxis().SetMinMax(0, 10);
    chart.BottomAxis().SetMinMax(0, 10);
    s = chart.AddSeries(SeriesKind::Point);
    s->Marks.Visible = true;
    s->Marks.Transparent = true;
    s->Marks.Font.Color = ChartRgb(255, 0, 0);
    s->Marks.Font.Size = fontSize;
    s->AddXY(x, y, label);
  }
  Chart chart;
  ChartSeries* s;
};

// A label centred on a point at the plot's left edge reaches beyond the
// plot; it is cut there only when the marks are clipped.
TEST(ChartMarks, LabelsReachBeyondThePlotUnlessClipped) {
  MarkedPoint m(0, 5, "WWWWWW", 14);
  auto redLeftOfPlot = [&] {
    const QImage img = m.chart.ToImage(QSize(500, 300));
    const QRect plot = m.chart.PlotRect();
    int red = 0;
    for (int y = 0; y < img.height(); ++y)
      for (int x = 0; x < plot.left() - 2; ++x) red += img.pixelColor(x, y) == QColor(255, 0, 0);
    return red;
  };
  EXPECT_GT(redLeftOfPlot(), 10);
  m.s->Marks.Clip = true;
  EXPECT_EQ(redLeftOfPlot(), 0);
}

// A mark turned by 90 degrees stands upright above its point: its ink is a
// narrow column centred on the point, taller than wide.
TEST(ChartMarks, ATurnedLabelStandsAboveItsPoint) {
  MarkedPoint m(5, 3, "PK1000", 12);
  m.s->Pointer.Visible = false;
  m.s->Marks.ArrowLength = 8;
  for (int angle : {0, 90}) {
    SCOPED_TRACE(angle);
    m.s->Marks.Angle = angle;
    const QImage img = m.chart.ToImage(QSize(400, 400));
    const QPointF p(m.chart.BottomAxis().ValueToPosition(5), m.chart.LeftAxis().ValueToPosition(3));
    QRect ink;
    for (int y = 0; y < img.height(); ++y)
      for (int x = 0; x < img.width(); ++x)
        if (img.pixelColor(x, y) == QColor(255, 0, 0)) ink |= QRect(x, y, 1, 1);
    ASSERT_FALSE(ink.isEmpty());
    EXPECT_LE(ink.bottom(), p.y() - 8);
    EXPECT_NEAR(ink.center().x(), p.x(), 3);
    if (angle == 90)
      EXPECT_GT(ink.height(), 2 * ink.width());
    else
      EXPECT_GT(ink.width(), 2 * ink.height());
  }
}

}  // namespace

namespace {

// A point series of more points than the plot has pixel columns, with its
// axes fixed so that the layout is the same in every picture.
struct CrowdedMarkers {
  Chart chart;
  ChartSeries* points = nullptr;
  CrowdedMarkers() {
    chart.Legend.Visible = false;
    chart.LeftAxis().Grid.Visible = false;
    chart.BottomAxis().Grid.Visible = false;
    chart.BottomAxis().SetMinMax(0.0, 100.0);
    chart.LeftAxis().SetMinMax(0.0, 100.0);
    points = chart.AddSeries(SeriesKind::Point);
    points->Pointer.HorizSize = points->Pointer.VertSize = 2;
    points->ColorEachPoint = true;
    points->AddXY(-50.0, -50.0);     // off the plot's area, never drawn
    chart.ToImage(QSize(400, 300));  // the layout the values are placed by
  }
  // The value whose pixel lies `fraction` of the way across pixel column or row p.
  double X(int p, double fraction) { return chart.BottomAxis().CalcPosPoint(p) + fraction * Step(chart.BottomAxis(), p); }
  double Y(int p, double fraction) { return chart.LeftAxis().CalcPosPoint(p) + fraction * Step(chart.LeftAxis(), p); }
  static double Step(const ChartAxis& a, int p) { return a.CalcPosPoint(p + 1) - a.CalcPosPoint(p); }
};

// Of the markers on one pixel only the last is drawn, and every pixel with
// a point shows a marker: the picture is exactly that of the last point of
// each pixel alone.
TEST(ChartMarkers, CrowdedPointsOnOnePixelDrawTheLastMarkerOnly) {
  CrowdedMarkers crowded, last;
  const ChartColor colours[] = {ChartRgb(255, 0, 0), ChartRgb(0, 160, 0), ChartRgb(0, 0, 255)};
  const QRect plot = crowded.chart.PlotRect();
  int placed = 0;
  for (int i = 0; i < 120; ++i) {
    const int px = plot.left() + 5 + (i * 7) % (plot.width() - 10), py = plot.top() + 5 + (i * 13) % (plot.height() - 10);
    // Three points on the pixel, at different places within it.
    for (int k = 0; k < 3; ++k) {
      const double fx = 0.05 + 0.15 * k, fy = 0.4 - 0.15 * k;
      crowded.points->AddXY(crowded.X(px, fx), crowded.Y(py, fy), QString(), colours[(i + k) % 3]);
      ++placed;
      if (k == 2) last.points->AddXY(last.X(px, fx), last.Y(py, fy), QString(), colours[(i + k) % 3]);
    }
  }
  // Filled up past the plot's width with points off the plot's area (never drawn).
  while (placed <= 4 * plot.width()) {
    crowded.points->AddXY(-50.0, -50.0, QString(), colours[0]);
    ++placed;
  }
  ASSERT_GT(crowded.points->Count(), plot.width());
  ASSERT_LT(last.points->Count(), plot.width());
  const QImage a = crowded.chart.ToImage(QSize(400, 300)), b = last.chart.ToImage(QSize(400, 300));
  ASSERT_EQ(crowded.chart.PlotRect(), plot);
  ASSERT_EQ(last.chart.PlotRect(), plot);
  EXPECT_EQ(a, b);
}

}  // namespace

namespace {

// The room a series' upright or turned labels reserve above the plot must
// follow the labels and the font after the room was measured once.
struct RoomCase {
  const char* name;
  std::function<void(ChartSeries&)> change;
};

TEST(ChartMarks, ReservedRoomFollowsTheLabelsAndTheFont) {
  const RoomCase cases[] = {
      {"a longer label", [](ChartSeries& s) { s.SetLabel(1, "WWWWWWWWWW"); }},
      {"a label added", [](ChartSeries& s) { s.AddXY(3.0, 1.0, "WWWWWWWWWW"); }},
      {"the widest label deleted", [](ChartSeries& s) { s.Delete(0); }},
      {"the labels cleared", [](ChartSeries& s) { s.Clear(); }},
      {"a larger font", [](ChartSeries& s) { s.Marks.Font.Size = 20; }},
      {"the labels turned upright", [](ChartSeries& s) { s.Marks.Angle = 90; }},
  };
  // The room as a chart that never measured these labels gives it.
  auto build = [](Chart& chart) {
    ChartSeries* s = chart.AddSeries(SeriesKind::Point);
    s->Marks.Visible = true;
    s->Marks.ReserveRoom = true;
    s->Marks.Font.Size = 8;
    s->AddXY(0.0, 1.0, "WWWWW");
    s->AddXY(1.0, 1.0, "i");
    s->AddXY(2.0, 1.0, "i");
    return s;
  };
  for (const RoomCase& c : cases) {
    SCOPED_TRACE(c.name);
    Chart measured;
    ChartSeries* s = build(measured);
    const int before = measured.MarkRoomAbove();
    EXPECT_GT(before, 0);
    c.change(*s);
    Chart fresh;
    c.change(*build(fresh));
    EXPECT_EQ(measured.MarkRoomAbove(), fresh.MarkRoomAbove());
  }
}

}  // namespace

namespace {

// A crowded series painted, changed and painted again must draw what a chart
// that never painted it draws: nothing of the first paint's pixel table may
// keep a marker out or let a covered one in.
TEST(ChartMarkers, CrowdedPointsPaintedAgainAfterAChangeDrawWhatAFreshChartDraws) {
  const ChartColor colours[] = {ChartRgb(255, 0, 0), ChartRgb(0, 160, 0), ChartRgb(0, 0, 255)};
  // Three points on each of 150 pixels of the plot as `place` lays it out,
  // then points off the plot up to past its width.
  const auto fill = [&](CrowdedMarkers& m, CrowdedMarkers& place, int shift, int colourShift, int pixels) {
    const QRect plot = place.chart.PlotRect();
    for (int i = 0; i < pixels; ++i) {
      const int px = plot.left() + 5 + (i * 7 + shift) % (plot.width() - 10);
      const int py = plot.top() + 5 + (i * 13 + shift) % (plot.height() - 10);
      for (int k = 0; k < 3; ++k)
        m.points->AddXY(place.X(px, 0.1 + 0.3 * k), place.Y(py, 0.2), QString(), colours[(i + k + colourShift) % 3]);
    }
    while (m.points->Count() <= 2 * plot.width()) m.points->AddXY(-50.0, -50.0, QString(), colours[0]);
  };
  struct Case {
    const char* name;
    int shift, colourShift, pixels;
    QSize between;  // the size of a paint between the two (empty: none)
  };
  const Case cases[] = {
      {"the same points again", 0, 0, 150, {}},
      {"the points moved", 3, 0, 150, {}},
      {"the colours changed", 0, 1, 150, {}},
      {"fewer points", 0, 0, 60, {}},
      {"a paint at another size between", 0, 0, 150, QSize(300, 200)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CrowdedMarkers painted, fresh;
    fill(painted, fresh, 0, 0, 150);
    painted.chart.ToImage(QSize(400, 300));
    if (!c.between.isEmpty()) painted.chart.ToImage(c.between);
    painted.points->Clear();
    painted.points->AddXY(-50.0, -50.0);
    fill(painted, fresh, c.shift, c.colourShift, c.pixels);
    fill(fresh, fresh, c.shift, c.colourShift, c.pixels);
    const QImage a = painted.chart.ToImage(QSize(400, 300)), b = fresh.chart.ToImage(QSize(400, 300));
    ASSERT_EQ(painted.chart.PlotRect(), fresh.chart.PlotRect());
    EXPECT_EQ(a, b);
  }
}

// Points of one colour in a row share the pen and brush of the first; each
// marker still shows its own point's colour where the colour changes.
TEST(ChartMarkers, EachMarkerShowsItsPointsColourAcrossRunsOfOneColour) {
  const ChartColor r = ChartRgb(255, 0, 0), g = ChartRgb(0, 160, 0), b = ChartRgb(0, 0, 255);
  const ChartColor colours[] = {r, r, g, g, g, b, r, b, b, g};
  for (const bool crowded : {false, true}) {
    SCOPED_TRACE(crowded ? "crowded" : "sparse");
    CrowdedMarkers m;
    m.points->Pointer.HorizSize = m.points->Pointer.VertSize = 3;
    const QRect plot = m.chart.PlotRect();
    for (int i = 0; i < 10; ++i) m.points->AddXY(m.X(plot.left() + 20 + 30 * i, 0.2), m.Y(plot.center().y(), 0.2), QString(), colours[i]);
    if (crowded)
      while (m.points->Count() <= 2 * plot.width()) m.points->AddXY(-50.0, -50.0, QString(), b);
    const QImage img = m.chart.ToImage(QSize(400, 300));
    for (int i = 0; i < 10; ++i)
      EXPECT_EQ(img.pixel(plot.left() + 20 + 30 * i, plot.center().y()), ToQColor(colours[i]).rgb()) << i;
  }
}

// A label without tags is drawn without the tagged-text reader; it must look
// as the reader draws it. A pair of tags that changes nothing ("<B></B>")
// sends the same label through the reader.
TEST(ChartMarks, PlainLabelsLookAsTheTaggedTextReaderDrawsThem) {
  struct Case {
    const char* name;
    std::function<void(SeriesMarks&)> style;
  };
  const Case cases[] = {
      {"transparent", [](SeriesMarks& m) { m.Transparent = true; }},
      {"framed", [](SeriesMarks& m) { m.Transparent = false; }},
      {"turned upright", [](SeriesMarks& m) { m.Angle = 90; }},
      {"larger coloured font",
       [](SeriesMarks& m) {
         m.Font.Size = 14;
         m.Font.Color = ChartRgb(0, 120, 200);
       }},
  };
  const QString labels[] = {"L0-1001", "12", "a b c", QString::fromUtf8("Ärö"), " lead", "W"};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QImage pictures[2];
    for (int tagged = 0; tagged < 2; ++tagged) {
      Chart chart;
      chart.Legend.Visible = false;
      chart.BottomAxis().SetMinMax(0.0, 10.0);
      chart.LeftAxis().SetMinMax(0.0, 10.0);
      ChartSeries* s = chart.AddSeries(SeriesKind::Point);
      s->Marks.Visible = true;
      c.style(s->Marks);
      for (int i = 0; i < 6; ++i) s->AddXY(1.0 + 1.5 * i, 2.0 + i, tagged ? labels[i] + "<B></B>" : labels[i]);
      pictures[tagged] = chart.ToImage(QSize(500, 400));
    }
    EXPECT_EQ(pictures[0], pictures[1]);
  }
}

}  // namespace

// The marks of one series are drawn one after another on one painter: each
// must look as it does drawn alone (a series of its own), whatever the mark
// before it left on the painter (its frame pen, its turn).
TEST(ChartMarks, EachMarkLooksAsItDoesDrawnAlone) {
  struct Case {
    const char* name;
    std::function<void(SeriesMarks&)> style;
  };
  const Case cases[] = {
      {"framed", [](SeriesMarks& m) { m.Transparent = false; }},
      {"framed and turned upright",
       [](SeriesMarks& m) {
         m.Transparent = false;
         m.Angle = 90;
       }},
      {"transparent and turned upright",
       [](SeriesMarks& m) {
         m.Transparent = true;
         m.Angle = 90;
       }},
      {"framed and turned a little",
       [](SeriesMarks& m) {
         m.Transparent = false;
         m.Angle = 30;
       }},
  };
  const QString labels[] = {"L0-1001", "1<B>2</B>", "a b c", "W"};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto style = [&](ChartSeries& s) {
      s.Pointer.Visible = false;
      s.Marks.Visible = true;
      s.Marks.Frame.Color = ChartRgb(220, 0, 0);
      s.Marks.Brush.Color = ChartRgb(255, 255, 160);
      s.Marks.Font.Color = ChartRgb(0, 90, 220);
      c.style(s.Marks);
    };
    QImage pictures[2];
    for (int alone = 0; alone < 2; ++alone) {
      Chart chart;
      chart.Legend.Visible = false;
      chart.BottomAxis().SetMinMax(0.0, 10.0);
      chart.LeftAxis().SetMinMax(0.0, 10.0);
      ChartSeries* shared = nullptr;
      for (int i = 0; i < 4; ++i) {
        ChartSeries* s = shared;
        if (!s || alone) {
          s = chart.AddSeries(SeriesKind::Point);
          style(*s);
          shared = s;
        }
        s->AddXY(1.5 + 2.3 * i, 2.0 + 1.5 * i, labels[i]);
      }
      pictures[alone] = chart.ToImage(QSize(500, 400));
    }
    EXPECT_EQ(pictures[0], pictures[1]);
  }
}
