// Marks that may not cover each other: which boxes stay, and what a chart
// with such marks draws (whole labels, none over another).
#include <gtest/gtest.h>

#include <QImage>
#include <QRect>
#include <functional>
#include <string>
#include <vector>

#include "chartkit/chart.h"

namespace {

struct ThinCase {
  const char* name;
  std::vector<QRect> boxes;
  int first;
  int gap;
  std::vector<bool> kept;
};

// Boxes 10 pixels wide in a row.
QRect At(int left) { return QRect(left, 0, 10, 20); }

}  // namespace

TEST(MarkThinning, KeptBoxesTable) {
  const ThinCase cases[] = {
      {"apart: all stay", {At(0), At(20), At(40)}, -1, 2, {true, true, true}},
      // 8 pixels apart: each covers the next, so every second one stays.
      {"crowded row", {At(0), At(8), At(16), At(24), At(32)}, -1, 0, {true, false, true, false, true}},
      // Touching is not covering, but the gap asks for clear pixels between.
      {"gap", {At(0), At(10), At(20)}, -1, 0, {true, true, true}},
      {"gap 2", {At(0), At(10), At(20)}, -1, 2, {true, false, true}},
      // Stations at one place: one label, not two printed over each other.
      {"one place", {At(50), At(50), At(50)}, -1, 2, {true, false, false}},
      // The row's order is by place, not by index.
      {"unsorted", {At(16), At(0), At(8)}, -1, 0, {true, true, false}},
      // The first box wins over its neighbours whatever the order.
      {"first", {At(0), At(8), At(16), At(24)}, 1, 0, {false, true, false, true}},
      {"first at one place", {At(50), At(50)}, 1, 2, {false, true}},
      {"empty boxes never stay", {QRect(), At(0), QRect(0, 0, 0, 5)}, 0, 2, {false, true, false}},
      {"first out of range", {At(0), At(8)}, 7, 0, {true, false}},
      {"none", {}, -1, 2, {}},
  };
  for (const ThinCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ThinMarkBoxes(c.boxes, c.first, c.gap), c.kept);
  }
}

namespace {

// A section's station marks: upright or level names, thinned, the current
// station's first.
void MarkStations(Chart& chart, int angle, const std::vector<QString>& names, int first = 7) {
  chart.Legend.Visible = false;
  chart.BottomAxis().SetMinMax(0.0, 10.0 * static_cast<double>(names.size()));
  chart.LeftAxis().SetMinMax(0.0, 10.0);
  ChartSeries* s = chart.AddSeries(SeriesKind::Point);
  s->Marks.Visible = true;
  s->Marks.Transparent = true;
  s->Marks.Angle = angle;
  s->Marks.Thin = true;
  s->Marks.FirstMark = first;
  for (size_t i = 0; i < names.size(); ++i) s->AddXY(10.0 * static_cast<double>(i), 5.0, names[i]);
}

std::vector<QString> Names(const QString& prefix, int n) {
  std::vector<QString> names;
  for (int i = 0; i < n; ++i) names.push_back(prefix + QString::number(i));
  return names;
}

}  // namespace

// A line of many stations with long names on a narrow chart: the labels that
// show are the whole names, no two of them cover each other, the current
// station's is among them, and they still spread over the whole line.
TEST(MarkThinning, AChartDrawsWholeLabelsThatDoNotOverlap) {
  for (int angle : {0, 90}) {
    SCOPED_TRACE(angle);
    std::vector<QString> names;
    for (int i = 0; i < 115; ++i) names.push_back(QString("P05-%1").arg(i, 3, 10, QChar('0')));
    Chart chart;
    MarkStations(chart, angle, names, 57);
    ChartSeries* s = chart.Series(0);
    chart.ToImage(QSize(600, 300));
    std::vector<QRect> drawn;
    double leftmost = 1e9, rightmost = -1e9;
    for (int i = 0; i < 115; ++i) {
      const QRect r = chart.MarkRect(s, i);
      if (r.isNull()) continue;
      for (const QRect& o : drawn) EXPECT_FALSE(o.intersects(r)) << "mark " << i;
      drawn.push_back(r);
      leftmost = std::min(leftmost, 10.0 * i);
      rightmost = std::max(rightmost, 10.0 * i);
      // The mark is as long as the whole name needs.
      const QFontMetrics fm(s->Marks.Font.ToQFont());
      EXPECT_GE(std::max(r.width(), r.height()), fm.horizontalAdvance(names[i])) << "mark " << i;
    }
    EXPECT_FALSE(chart.MarkRect(s, 57).isNull());
    EXPECT_GE(drawn.size(), 5u);
    EXPECT_LT(drawn.size(), 115u);
    EXPECT_LE(leftmost, 100.0);
    EXPECT_GE(rightmost, 1050.0);
  }
}


// The labels' sizes are kept between redraws: a chart redrawn after its
// labels, their font or its points changed draws what a chart made afresh
// with them draws, pixel for pixel, and so does a chart showing the labels
// another chart measured in another font.
TEST(MarkThinning, ARedrawAfterAChangeDrawsWhatAFreshChartDraws) {
  const QSize size(500, 240);
  struct Change {
    const char* what;
    std::function<void(ChartSeries&)> apply;
  };
  const Change changes[] = {
      {"narrow names made wide", [](ChartSeries& s) { for (int i = 0; i < s.Count(); ++i) s.SetLabel(i, "WWWWWW" + QString::number(i)); }},
      {"one name longer", [](ChartSeries& s) { s.SetLabel(8, "a much longer station name"); }},
      {"a tagged name", [](ChartSeries& s) { s.SetLabel(9, "x<sub>9</sub>"); }},
      {"larger font", [](ChartSeries& s) { s.Marks.Font.Height = -17; s.Marks.Font.Size = 13; }},
      {"bold font", [](ChartSeries& s) { s.Marks.Font.Bold = true; }},
      // Another chart has just measured the new names in another font.
      {"names another chart measured in bold", [&size](ChartSeries& s) {
         const std::vector<QString> names = Names("WWW", s.Count());
         Chart other;
         MarkStations(other, 0, names);
         other.Series(0)->Marks.Font.Bold = true;
         other.ToImage(size);
         for (int i = 0; i < s.Count(); ++i) s.SetLabel(i, names[static_cast<size_t>(i)]);
       }},
      {"points deleted", [](ChartSeries& s) { s.Delete(0); s.Delete(3); }},
      {"points added", [](ChartSeries& s) { s.AddXY(55.0, 5.0, "inserted"); s.AddXY(5.0, 5.0, "WWWWWWWWWW"); }},
  };
  for (int angle : {0, 90}) {
    for (const Change& c : changes) {
      SCOPED_TRACE(std::string(c.what) + (angle ? " upright" : " level"));
      Chart redrawn;
      MarkStations(redrawn, angle, Names("i", 40));
      redrawn.ToImage(size);
      c.apply(*redrawn.Series(0));
      const QImage again = redrawn.ToImage(size);

      Chart fresh;
      MarkStations(fresh, angle, {});
      ChartSeries& s = *fresh.Series(0);
      const ChartSeries& r = *redrawn.Series(0);
      s.Marks.Font = r.Marks.Font;
      for (int i = 0; i < r.Count(); ++i) s.AddXY(r.XValue(i), r.YValue(i), r.Label(i));
      fresh.BottomAxis().SetMinMax(0.0, 400.0);
      redrawn.BottomAxis().SetMinMax(0.0, 400.0);
      EXPECT_TRUE(redrawn.ToImage(size) == fresh.ToImage(size));
    }
  }
}
