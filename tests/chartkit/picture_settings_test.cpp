#include <gtest/gtest.h>
#include <QCheckBox>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QSpinBox>
#include <QTemporaryDir>
#include <cmath>
#include <cstdint>

#include "chartkit/chart.h"
#include "chartkit/picture_settings.h"

namespace {

std::uint32_t Le32(const QByteArray& b, int at) {
  return static_cast<std::uint8_t>(b[at]) | static_cast<std::uint8_t>(b[at + 1]) << 8 |
         static_cast<std::uint8_t>(b[at + 2]) << 16 | static_cast<std::uint32_t>(static_cast<std::uint8_t>(b[at + 3])) << 24;
}

// A section-like chart: bottom axis 0..1000 m, left axis 0..100 m.
struct ScaledChart : ::testing::Test {
  void SetUp() override {
    chart.resize(500, 300);
    chart.BottomAxis().SetMinMax(0, 1000);
    chart.LeftAxis().SetMinMax(0, 100);
    chart.BottomAxis().TitleCaption = "x,m";
    ChartSeries* s = chart.AddSeries(SeriesKind::Line);
    s->AddXY(0, 0);
    s->AddXY(1000, 100);
    s->Marks.Visible = true;
    QImage img(500, 300, QImage::Format_RGB32);
    QPainter p(&img);
    chart.Draw(p, img.rect());
    set.CheckBox1->setChecked(false);
    set.Edit1->setText("20");   // 100 m / 20 per cm = 5 cm
    set.Edit2->setText("50");   // 1000 m / 50 per cm = 20 cm
    set.Edit3->setText("100");  // dots per inch
  }
  double RunAt(QSize size, AxisSide side) {
    QImage img(size, QImage::Format_RGB32);
    QPainter p(&img);
    chart.Draw(p, img.rect());
    ChartAxis& a = chart.Axis(side);
    return std::fabs(a.ValueToPosition(a.Maximum) - a.ValueToPosition(a.Minimum));
  }
  Chart chart;
  Tprntset set;
  QTemporaryDir dir;
};

TEST_F(ScaledChart, AxisRunsTakeTheScaledLengthsAndTheHeaderTheResolution) {
  const QString path = dir.filePath("sect.bmp");
  ASSERT_TRUE(set.SaveChartPicture(path, chart));
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QByteArray b = f.readAll();
  ASSERT_GE(b.size(), 54);
  EXPECT_EQ(b[0], 'B');
  EXPECT_EQ(Le32(b, 38), 3937u);  // round(100 x 39.37007874) pixels per metre
  EXPECT_EQ(Le32(b, 42), 3937u);
  const QSize size(static_cast<int>(Le32(b, 18)), static_cast<int>(Le32(b, 22)));
  // 1000 / 50 x 100 / 2.54 = 787.4 pixels along the bottom axis, 196.9 along the left one.
  EXPECT_NEAR(RunAt(size, AxisSide::Bottom), 787.4, 1.0);
  EXPECT_NEAR(RunAt(size, AxisSide::Left), 196.85, 1.0);
  EXPECT_GT(size.width(), 787);
  EXPECT_GT(size.height(), 197);
}

TEST_F(ScaledChart, FirstEstimateKeepsThePresentMargins) {
  double w = 0, h = 0;
  ASSERT_TRUE(set.ScaledPictureSize(chart, w, h));
  const double lx = std::fabs(chart.BottomAxis().ValueToPosition(1000) - chart.BottomAxis().ValueToPosition(0));
  EXPECT_NEAR(w, 1000.0 / 50 * 100 / 2.54 + (500 - lx), 1e-6);
  set.Edit3->setText("abc");
  EXPECT_FALSE(set.ScaledPictureSize(chart, w, h));
  QString written;
  EXPECT_FALSE(set.SaveChartPicture(dir.filePath("bad.bmp"), chart, &written));
  EXPECT_FALSE(QFileInfo::exists(written));
}

TEST_F(ScaledChart, FontsAreBackAfterAnEnlargedExport) {
  set.SpinEdit1->setValue(3);
  const int label = chart.LeftAxis().LabelsFont.Size, title = chart.BottomAxis().TitleFont.Size;
  const int marks = chart.Series(0)->Marks.Font.Size, legend = chart.Legend.Font.Size;
  ASSERT_TRUE(set.SaveChartPicture(dir.filePath("big.png"), chart));
  EXPECT_EQ(chart.LeftAxis().LabelsFont.Size, label);
  EXPECT_EQ(chart.BottomAxis().TitleFont.Size, title);
  EXPECT_EQ(chart.Series(0)->Marks.Font.Size, marks);
  EXPECT_EQ(chart.Legend.Font.Size, legend);
  QImage png;
  ASSERT_TRUE(png.load(dir.filePath("big.png"), "PNG"));  // PNG data under the PNG name
  EXPECT_GT(png.width(), 787);
}

TEST_F(ScaledChart, OtherExtensionsAreSavedAsBitmapsAutomaticAsShown) {
  set.CheckBox1->setChecked(true);
  QString written;
  ASSERT_TRUE(set.SaveChartPicture(dir.filePath("pic.jpg"), chart, &written));
  EXPECT_TRUE(written.endsWith("pic.bmp"));
  QImage img;
  ASSERT_TRUE(img.load(written, "BMP"));
  EXPECT_EQ(img.size(), QSize(500, 300));
}

}  // namespace
