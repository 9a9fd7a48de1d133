// Marks that may not cover each other: which boxes stay, and what a chart
// with such marks draws (whole labels, none over another).
#include <gtest/gtest.h>

#include <QImage>
#include <QRect>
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

// A line of many stations with long names on a narrow chart: the labels that
// show are the whole names, no two of them cover each other, the current
// station's is among them, and they still spread over the whole line.
TEST(MarkThinning, AChartDrawsWholeLabelsThatDoNotOverlap) {
  for (int angle : {0, 90}) {
    SCOPED_TRACE(angle);
    Chart chart;
    chart.Legend.Visible = false;
    chart.BottomAxis().SetMinMax(0.0, 1150.0);
    chart.LeftAxis().SetMinMax(0.0, 10.0);
    ChartSeries* s = chart.AddSeries(SeriesKind::Point);
    s->Marks.Visible = true;
    s->Marks.Transparent = true;
    s->Marks.Angle = angle;
    s->Marks.Thin = true;
    s->Marks.FirstMark = 57;
    std::vector<QString> names;
    for (int i = 0; i < 115; ++i) {
      names.push_back(QString("P05-%1").arg(i, 3, 10, QChar('0')));
      s->AddXY(10.0 * i, 5.0, names.back());
    }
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
