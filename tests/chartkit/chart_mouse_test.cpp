#include <gtest/gtest.h>

#include <cmath>

#include "core/number_text.h"
#include <QFile>
#include <QTemporaryDir>

#include "chartkit/chart.h"
#include "chartkit/chart_settings_store.h"
#include "chartkit/chart_text.h"
#include "chartkit/series_text_file.h"

namespace {

class ChartMouseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    chart.resize(400, 300);
    chart.Legend.Visible = false;
    a = chart.AddSeries(SeriesKind::Line);
    b = chart.AddSeries(SeriesKind::Line);
    for (int i = 0; i <= 10; ++i) {
      a->AddXY(i, 2);
      b->AddXY(i, i == 3 ? 8 : 6, QString(), i == 6 ? kColorNone : kColorDefault);
    }
    chart.LeftAxis().SetMinMax(0, 10);
    chart.ToImage(QSize(400, 300));  // lays the chart out
  }
  QPoint At(double x, double y) {
    return QPoint(chart.BottomAxis().CalcPosValue(x), chart.LeftAxis().CalcPosValue(y));
  }
  Chart chart;
  ChartSeries* a = nullptr;
  ChartSeries* b = nullptr;
};

TEST_F(ChartMouseTest, HitTestFindsSeriesPointAndSegment) {
  struct Case {
    double x, y;
    ChartPart::Kind kind;
    int series;  // 0 a, 1 b, -1 none
    int index;
    bool segment;
  } cases[] = {
      {4, 2, ChartPart::Series, 0, 4, false},   // on a point of a
      {4.3, 2, ChartPart::Series, 0, 4, true},  // on a's line, nearer to point 4
      {4.8, 2, ChartPart::Series, 0, 5, true},  // nearer to point 5
      {3, 8, ChartPart::Series, 1, 3, false},   // b's raised point
      {7.5, 6, ChartPart::Series, 1, 7, true},
      {6.5, 6, ChartPart::Background, -1, -1, false},  // b's gap after point 6
      {5, 4, ChartPart::Background, -1, -1, false},
  };
  for (const auto& c : cases) {
    const ChartPart part = chart.PartAt(At(c.x, c.y));
    EXPECT_EQ(part.kind, c.kind) << c.x << "," << c.y;
    EXPECT_EQ(part.series, c.series < 0 ? nullptr : chart.Series(c.series)) << c.x << "," << c.y;
    if (c.series >= 0) {
      EXPECT_EQ(part.index, c.index) << c.x << "," << c.y;
      EXPECT_EQ(chart.SegmentClicked, c.segment) << c.x << "," << c.y;
    }
  }
  // Where both lie on one another, the series drawn last wins.
  b->SetYValue(4, 2);
  chart.ToImage(QSize(400, 300));
  EXPECT_EQ(chart.PartAt(At(4, 2)).series, b);
  b->SetActive(false);
  EXPECT_EQ(chart.PartAt(At(4, 2)).series, a);
}

TEST_F(ChartMouseTest, PressGoesToIndexClickAndInsidePolygons) {
  ChartSeries* hit = nullptr;
  int index = -5;
  chart.OnSeriesIndexClick = [&](Chart&, ChartSeries& s, int i, Qt::MouseButton, Qt::KeyboardModifiers, int,
                                 int) {
    hit = &s;
    index = i;
  };
  chart.MousePress(At(3, 8), Qt::LeftButton, Qt::NoModifier);
  EXPECT_EQ(hit, b);
  EXPECT_EQ(index, 3);
  EXPECT_FALSE(chart.Zoomed());
  // A closed polygon clickable inside: a press within it finds the series.
  ChartSeries* poly = chart.AddSeries(SeriesKind::Line);
  poly->ClickableInside = true;
  for (auto [x, y] : {std::pair{1.0, 3.0}, {3.0, 3.0}, {3.0, 5.0}, {1.0, 5.0}}) poly->AddXY(x, y);
  chart.SeriesHitTest = true;
  chart.ToImage(QSize(400, 300));
  chart.MousePress(At(2, 4), Qt::LeftButton, Qt::NoModifier);
  EXPECT_EQ(hit, poly);
  EXPECT_EQ(index, -999);
  poly->NotClickable = true;
  hit = nullptr;
  chart.MousePress(At(2, 4), Qt::LeftButton, Qt::NoModifier);
  EXPECT_EQ(hit, nullptr);
}

TEST_F(ChartMouseTest, LegendCheckBoxesToggleLinkedSeries) {
  chart.Legend.Visible = true;
  chart.Legend.CheckBoxes = true;
  a->Title = "a";
  b->Title = "b";
  b->ShowInLegend = false;
  a->LinkedSeries = b;
  int toggles = 0;
  chart.OnLegendToggle = [&](Chart&) { ++toggles; };
  chart.ToImage(QSize(400, 300));
  ASSERT_EQ(chart.LegendRows().size(), 1u);
  const QPoint box = chart.LegendRows()[0].check.center();
  EXPECT_EQ(chart.PartAt(box).kind, ChartPart::Legend);
  chart.MousePress(box, Qt::LeftButton, Qt::NoModifier);
  EXPECT_FALSE(a->Active());
  EXPECT_FALSE(b->Active());
  EXPECT_EQ(toggles, 1);
  // Shift with the right button (the settings gesture) does nothing here.
  chart.MousePress(box, Qt::RightButton, Qt::ShiftModifier);
  EXPECT_FALSE(a->Active());
  // Shift with the left button swaps every legend series at once.
  b->ShowInLegend = true;
  b->LinkedSeries = nullptr;
  a->LinkedSeries = nullptr;
  b->SetActive(true);
  chart.ToImage(QSize(400, 300));
  chart.MousePress(chart.LegendRows()[0].rect.center(), Qt::LeftButton, Qt::ShiftModifier);
  EXPECT_TRUE(a->Active());
  EXPECT_FALSE(b->Active());
}

TEST_F(ChartMouseTest, ZoomPanAndUndo) {
  chart.BottomAxis().SetMinMax(0, 10);
  chart.ToImage(QSize(400, 300));
  chart.MousePress(At(2, 8), Qt::LeftButton, Qt::NoModifier);
  chart.MouseMove(At(4, 4), Qt::LeftButton, Qt::NoModifier);
  chart.MouseRelease(At(4, 4), Qt::LeftButton, Qt::NoModifier);
  ASSERT_TRUE(chart.Zoomed());
  EXPECT_NEAR(chart.BottomAxis().Minimum, 2, 0.1);
  EXPECT_NEAR(chart.BottomAxis().Maximum, 4, 0.1);
  EXPECT_NEAR(chart.LeftAxis().Minimum, 4, 0.1);
  chart.ToImage(QSize(400, 300));  // zoomed limits survive a redraw
  EXPECT_NEAR(chart.BottomAxis().Maximum, 4, 0.1);
  chart.UndoZoom();
  EXPECT_EQ(chart.BottomAxis().Maximum, 10);
  // Panning on a logarithmic axis shifts both limits by the same factor.
  chart.BottomAxis().SetMinMax(1, 100);
  chart.BottomAxis().SetLogarithmic(true);
  chart.ToImage(QSize(400, 300));
  const double px = chart.BottomAxis().Mapping().end - chart.BottomAxis().Mapping().start;
  chart.Pan(static_cast<int>(px / 2), 0);
  EXPECT_NEAR(chart.BottomAxis().Minimum, 0.1, 0.01);
  EXPECT_NEAR(chart.BottomAxis().Maximum, 10, 1);
}

TEST_F(ChartMouseTest, SettingsGestureMenusAndAxisHint) {
  const QPoint onAxis(chart.LeftAxis().PosAxis() - 5, At(0, 5).y());
  ASSERT_EQ(chart.PartAt(onAxis).kind, ChartPart::Axis);
  chart.LeftAxis().Automatic = true;
  chart.LeftAxis().DecadeShift = 4;
  chart.RememberAxes();
  chart.MousePress(onAxis, Qt::RightButton, Qt::ShiftModifier);
  EXPECT_TRUE(chart.SettingsGesture());
  ASSERT_EQ(chart.ClickedAxis(), &chart.LeftAxis());
  int axisActions = 0;
  chart.OnAxisMenuAction = [&](ChartAxis&) { ++axisActions; };
  chart.AxisMenuAction(2);  // "Fix range"
  EXPECT_FALSE(chart.LeftAxis().Automatic);
  chart.LeftAxis().DecadeShift = 9;
  chart.AxisMenuAction(1);  // "Default"
  EXPECT_EQ(chart.LeftAxis().DecadeShift, 4);
  EXPECT_TRUE(chart.LeftAxis().Automatic);
  EXPECT_EQ(axisActions, 2);

  a->RememberStyle();
  a->Pen.Width = 7;
  chart.MousePress(At(4, 2), Qt::RightButton, Qt::ShiftModifier);
  ASSERT_EQ(chart.ClickedSeries(), a);
  chart.SeriesMenuAction(1);  // "Default"
  EXPECT_EQ(a->Pen.Width, 1);

  // The axis hint is set at most ten times.
  const QPoint away = At(5, 4);
  for (int k = 0; k < 15; ++k) {
    chart.MouseMove(onAxis, Qt::NoButton, Qt::NoModifier);
    if (k < 10) {
      EXPECT_FALSE(chart.HintText().isEmpty()) << k;
    }
    chart.MouseMove(away, Qt::NoButton, Qt::NoModifier);
    EXPECT_TRUE(chart.HintText().isEmpty());
  }
  chart.MouseMove(onAxis, Qt::NoButton, Qt::NoModifier);
  EXPECT_TRUE(chart.HintText().isEmpty());
  EXPECT_EQ(chart.AxisHintCount(), 10);
}

TEST_F(ChartMouseTest, MeasuringLineShowsTheDistance) {
  chart.AllowMeasureLine = true;
  chart.BottomAxis().SetMinMax(0, 10);
  chart.ToImage(QSize(400, 300));
  chart.MousePress(At(1, 4), Qt::LeftButton, Qt::ControlModifier);
  chart.MouseMove(At(4, 8), Qt::LeftButton, Qt::ControlModifier);
  ASSERT_NE(chart.MeasureSeries(), nullptr);
  ASSERT_EQ(chart.MeasureSeries()->Count(), 2);
  EXPECT_NEAR(chart.MeasureSeries()->Label(1).toDouble(), 5, 0.1);
  chart.MousePress(At(5, 4), Qt::RightButton, Qt::NoModifier);  // any other press clears it
  EXPECT_EQ(chart.MeasureSeries()->Count(), 0);
}

TEST_F(ChartMouseTest, NearestPointMarkerFollowsTheMouse) {
  chart.NearestPoint.Active = true;
  chart.BottomAxis().SetMinMax(0, 10);
  const QSize size(400, 300);
  const QImage plain = chart.ToImage(size);
  struct Case {
    double x, y;       // mouse
    ChartSeries* only;  // NearestPoint.Series
    ChartSeries* series;
    int index;
  } cases[] = {
      {4.2, 2.6, nullptr, a, 4},
      {3.1, 7.2, nullptr, b, 3},  // b's raised point is nearer than its neighbours
      {5.4, 5.5, nullptr, b, 5},
      {3.1, 7.2, a, a, 3},  // restricted to a: its point below the mouse
  };
  for (const Case& c : cases) {
    chart.NearestPoint.Series = c.only;
    chart.MouseMove(At(c.x, c.y), Qt::NoButton, Qt::NoModifier);
    EXPECT_EQ(chart.NearestSeries(), c.series) << c.x << "," << c.y;
    EXPECT_EQ(chart.NearestIndex(), c.index) << c.x << "," << c.y;
  }
  // The marker is drawn around the point and on the line to the mouse only.
  chart.NearestPoint.Series = nullptr;
  const QPoint mouse = At(4.2, 2.6), point = At(4, 2);
  chart.MouseMove(mouse, Qt::NoButton, Qt::NoModifier);
  const QImage marked = chart.ToImage(size);
  const int ring =
      chart.NearestPoint.Size + (a->Pointer.Visible ? std::max(a->Pointer.HorizSize, a->Pointer.VertSize) : 0) + 2;
  int changed = 0;
  for (int y = 0; y < size.height(); ++y)
    for (int x = 0; x < size.width(); ++x) {
      if (plain.pixel(x, y) == marked.pixel(x, y)) continue;
      ++changed;
      const double toPoint = std::hypot(x - point.x(), y - point.y());
      const double span = std::hypot(mouse.x() - point.x(), mouse.y() - point.y());
      EXPECT_LE(std::min(toPoint, std::hypot(x - mouse.x(), y - mouse.y())), span + ring)
          << x << "," << y;
    }
  EXPECT_GT(changed, 4);
  // Hidden series are passed over; outside the plot there is no marker.
  a->SetActive(false);
  chart.MouseMove(At(4.2, 2.6), Qt::NoButton, Qt::NoModifier);
  EXPECT_EQ(chart.NearestSeries(), b);
  chart.MouseMove(QPoint(2, 2), Qt::NoButton, Qt::NoModifier);
  EXPECT_EQ(chart.NearestSeries(), nullptr);
  EXPECT_EQ(chart.NearestIndex(), -1);
  // A removed series takes the marker with it.
  chart.MouseMove(At(3, 7.5), Qt::NoButton, Qt::NoModifier);
  ASSERT_EQ(chart.NearestSeries(), b);
  chart.RemoveSeries(b);
  EXPECT_EQ(chart.NearestSeries(), nullptr);
  chart.ToImage(size);
}

TEST(ChartLegendScroll, LongLegendScrollsByPageAndThumb) {
  Chart chart;
  chart.Legend.CheckBoxes = true;
  const int n = 60;
  for (int i = 0; i < n; ++i) {
    ChartSeries* s = chart.AddSeries(SeriesKind::Line);
    s->Title = QString("curve %1").arg(i);
    s->AddXY(0, i);
    s->AddXY(1, i + 1);
  }
  const QSize size(500, 300);
  chart.ToImage(size);
  EXPECT_TRUE(chart.LegendScrollTrack().isNull());  // off unless asked for
  chart.Legend.ScrollBar.Visible = true;
  chart.ToImage(size);
  const int shown = chart.LegendRowsShown();
  ASSERT_GT(shown, 2);
  ASSERT_LT(2 * shown, n);
  const QRect track = chart.LegendScrollTrack();
  ASSERT_FALSE(track.isNull());
  EXPECT_TRUE(chart.LegendRect().contains(track));
  for (const Chart::LegendRow& row : chart.LegendRows()) EXPECT_LT(row.rect.right(), track.left());
  EXPECT_EQ(chart.LegendScrollThumb().top(), track.top());
  const auto firstShown = [&] { return chart.LegendRows().front().series; };
  const auto lastShown = [&] { return chart.LegendRows().back().series; };
  EXPECT_EQ(firstShown(), 0);
  // A press below the thumb pages down; the series stay as they were.
  int toggles = 0;
  chart.OnLegendToggle = [&](Chart&) { ++toggles; };
  chart.MousePress(QPoint(track.center().x(), track.bottom() - 1), Qt::LeftButton, Qt::NoModifier);
  chart.MouseRelease(QPoint(track.center().x(), track.bottom() - 1), Qt::LeftButton, Qt::NoModifier);
  chart.ToImage(size);
  EXPECT_EQ(firstShown(), shown);
  EXPECT_GT(chart.LegendScrollThumb().top(), track.top());
  EXPECT_EQ(toggles, 0);
  for (int i = 0; i < n; ++i) EXPECT_TRUE(chart.Series(i)->Active());
  // Dragging the thumb to the bottom shows the last curve; above it pages up.
  const QPoint grab = chart.LegendScrollThumb().center();
  chart.MousePress(grab, Qt::LeftButton, Qt::NoModifier);
  chart.MouseMove(QPoint(grab.x(), track.bottom() + 50), Qt::LeftButton, Qt::NoModifier);
  chart.MouseRelease(QPoint(grab.x(), track.bottom() + 50), Qt::LeftButton, Qt::NoModifier);
  chart.ToImage(size);
  EXPECT_EQ(lastShown(), n - 1);
  EXPECT_EQ(firstShown(), n - shown);
  EXPECT_EQ(chart.LegendScrollThumb().bottom(), track.bottom());
  chart.MousePress(QPoint(track.center().x(), track.top() + 1), Qt::LeftButton, Qt::NoModifier);
  chart.ToImage(size);
  EXPECT_EQ(firstShown(), n - 2 * shown);
  // The wheel over the legend moves by one row.
  chart.MouseWheel(chart.LegendRect().center(), -120, Qt::NoModifier);
  chart.ToImage(size);
  EXPECT_EQ(firstShown(), n - 2 * shown + 1);
  // A legend that fits has no scroll bar.
  while (chart.SeriesCount() > 3) chart.RemoveSeries(chart.Series(chart.SeriesCount() - 1));
  chart.ToImage(size);
  EXPECT_TRUE(chart.LegendScrollTrack().isNull());
  EXPECT_EQ(chart.LegendRowsShown(), 3);
}

TEST(ChartStoredSettings, AxesAndSeriesStylesThroughTheStore) {
  MemorySettingsStore store;
  Chart a;
  a.LeftAxis().DecadeShift = 7;
  a.LeftAxis().SetMinMax(1, 2);  // not automatic
  ChartSeries* s1 = a.AddSeries(SeriesKind::Line);
  ChartSeries* s2 = a.AddSeries(SeriesKind::Line);
  s1->Pen.Width = 4;
  s2->Pen.Width = 5;
  a.SaveAxesSettings(store, "MCoptions0");
  a.SaveAllSeriesStyles(store, "MCoptions0");
  a.SaveSeriesStyle(store, "MC_os0_", s1);
  a.SaveSeriesStyle(store, "MC_os0_", s2);  // same key: the second overwrites the first
  EXPECT_EQ(store.values.count({"MCoptions0_axes", "left"}), 1u);
  EXPECT_EQ(store.values.count({"MCoptions0_series", "ser_0_Line"}), 1u);
  EXPECT_EQ(store.values.count({"MCoptions0_series", "ser_1_Line"}), 1u);
  EXPECT_EQ(store.values.count({"MC_os0__serie", "ser_Line"}), 1u);

  Chart b;
  ChartSeries* t1 = b.AddSeries(SeriesKind::Line);
  ChartSeries* t2 = b.AddSeries(SeriesKind::Line);
  store.ignore = true;
  b.LoadAxesSettings(store, "MCoptions0");
  b.LoadAllSeriesStyles(store, "MCoptions0");
  EXPECT_EQ(b.LeftAxis().DecadeShift, 3);
  EXPECT_EQ(t1->Pen.Width, 1);
  store.ignore = false;
  b.LoadAxesSettings(store, "MCoptions0");
  b.LoadAllSeriesStyles(store, "MCoptions0");
  EXPECT_EQ(b.LeftAxis().DecadeShift, 7);
  EXPECT_TRUE(b.LeftAxis().Automatic);  // automatic whatever the text said
  EXPECT_EQ(t1->Pen.Width, 4);
  EXPECT_EQ(t2->Pen.Width, 5);
  b.LoadSeriesStyle(store, "MC_os0_", t1);
  EXPECT_EQ(t1->Pen.Width, 5);
  // A missing key or a damaged text changes nothing.
  store.values[{"X_axes", "left"}] = "1~2~x";
  b.LoadAxesSettings(store, "X");
  EXPECT_EQ(b.LeftAxis().DecadeShift, 7);
}

TEST(SeriesTextFile, DisplayedValuesIn23CharacterForm) {
  EXPECT_EQ(FloatToStr23(1), " 1.00000000000000E+0000");
  EXPECT_EQ(FloatToStr23(-2.5e-7), "-2.50000000000000E-0007");
  EXPECT_EQ(FloatToStr23(1).size(), 23u);
  Chart chart;
  ChartSeries* s = chart.AddSeries(SeriesKind::Line);
  QTemporaryDir dir;
  const QString path = dir.filePath("s.txt");
  ASSERT_TRUE(chart.SaveSeriesToFile(*s, path));
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), QByteArray("X\tY\r\n"));
  f.close();
  chart.BottomAxis().LabelOffset = 100;
  chart.LeftAxis().LabelFactor = -2;
  s->AddXY(1, 3);
  ASSERT_TRUE(chart.SaveSeriesToFile(*s, path));
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), QByteArray("X\tY\r\n 1.01000000000000E+0002\t-6.00000000000000E+0000\r\n"));
  EXPECT_EQ(chart.SeriesPairsText(*s), "101\t-6\r\n");
}

}  // namespace
