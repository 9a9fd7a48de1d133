/*
 * Exercises the ways a background gets behind the map: parsing DXF text into polylines, loading a
 * section file, picture or drawing into a MapBackground with its placement rectangle, and drawing
 * a picture from station elevations. The loading tests write small files into a temporary folder
 * and pass a callback that answers the question about the rectangle. Bad input is expected to fail
 * with a message, except for an incomplete section file, which fails silently.
 */
#include "maps/ui/map_backgrounds.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QTemporaryDir>
#include <fstream>

#include "chartkit/chart.h"
#include "maps/dxf_drawing.h"

namespace {

// Supplies the section frame around the entities, so a case spells out just what it tests. The
// argument must end with a line break, since the next group code is appended directly.
std::string Dxf(const std::string& entities) {
  return "0\nSECTION\n2\nHEADER\n0\nENDSEC\n0\nSECTION\n2\nENTITIES\n" + entities + "0\nENDSEC\n0\nEOF\n";
}

TEST(DxfDrawing, ReadsTheEntitiesItKnowsAndCountsTheOthers) {
  const std::string text = Dxf(
      "0\nLINE\n8\n0\n10\n0.0\n20\n0.0\n11\n100.0\n21\n50.0\n"
      "0\nLWPOLYLINE\n90\n3\n70\n1\n10\n10\n20\n10\n10\n20\n20\n10\n10\n30\n20\n40\n"
      "0\nTEXT\n10\n5\n20\n5\n1\nhello\n"
      "0\nPOLYLINE\n70\n0\n0\nVERTEX\n10\n-5\n20\n-5\n0\nVERTEX\n10\n-6\n20\n-7\n0\nSEQEND\n"
      "0\nCIRCLE\n10\n200\n20\n0\n40\n10\n");
  DxfDrawing d;
  std::string error;
  ASSERT_TRUE(ReadDxfDrawing(text, d, error)) << error;
  // The line, the closed and the open polyline and the circle give one polyline each; the text is
  // the one entity counted in Skipped.
  ASSERT_EQ(d.Polylines.size(), 4u);
  EXPECT_EQ(d.Polylines[0], (arofcomplexM{{0, 0}, {100, 50}}));
  EXPECT_EQ(d.Polylines[1].size(), 4u);  // closed: the first node again
  EXPECT_EQ(d.Polylines[1].back(), (Complex{10, 10}));
  EXPECT_EQ(d.Polylines[2], (arofcomplexM{{-5, -5}, {-6, -7}}));
  EXPECT_EQ(d.Skipped, 1);
  // The extents come from different entities: -6 from the last vertex of the open polyline, 210
  // and -10 from the circle of radius 10 around (200, 0), and 50 from the end of the line.
  EXPECT_DOUBLE_EQ(d.Left, -6);
  EXPECT_DOUBLE_EQ(d.Right, 210);
  EXPECT_DOUBLE_EQ(d.Bottom, -10);
  EXPECT_DOUBLE_EQ(d.Top, 50);
}

TEST(DxfDrawing, RefusesWhatItCannotRead) {
  // The third case is well formed but holds text alone: a drawing with nothing to draw is refused
  // like a damaged one.
  const std::string cases[] = {
      "AutoCAD Binary DXF\r\n\x1a", "this is not a drawing\nat all\n", Dxf("0\nTEXT\n10\n1\n20\n2\n"),
      Dxf("0\nLINE\n10\nabc\n20\n0\n11\n1\n21\n1\n"), ""};
  for (const std::string& t : cases) {
    DxfDrawing d;
    std::string error;
    EXPECT_FALSE(ReadDxfDrawing(t, d, error)) << t;
    EXPECT_FALSE(error.empty()) << t;
  }
}

TEST(DxfDrawing, OddValuesAreRefusedOrBounded) {
  // A valid entity to set beside a bad arc: the arc is dropped and the line, with its 2 points,
  // still loads.
  const std::string line = "0\nLINE\n10\n0\n20\n0\n11\n1\n21\n1\n";
  const struct {
    const char* what;
    std::string text;
    bool readable;
    size_t maxPoints;  // of the largest polyline read
  } cases[] = {
      {"group code beyond int", "2147483648\nX\n", false, 0},
      {"group code below int", "-2147483649\nX\n", false, 0},
      {"arc end angle not a number", Dxf("0\nARC\n10\n0\n20\n0\n40\n1\n50\n0\n51\nx\n"), false, 0},
      {"arc beside a line, radius not a number", Dxf(line + "0\nARC\n10\n0\n20\n0\n40\nr\n50\n0\n51\n90\n"),
       true, 2},
      {"arc angle 1e9", Dxf("0\nARC\n10\n0\n20\n0\n40\n1\n50\n0\n51\n1e9\n"), true, 73},
      {"arc angle -1e300", Dxf("0\nARC\n10\n0\n20\n0\n40\n1\n50\n-1e300\n51\n0\n"), true, 73},
      {"polyline flags 1e38", Dxf("0\nLWPOLYLINE\n70\n1e38\n10\n0\n20\n0\n10\n1\n20\n1\n"), true, 2},
  };
  for (const auto& c : cases) {
    DxfDrawing d;
    std::string error;
    EXPECT_EQ(ReadDxfDrawing(c.text, d, error), c.readable) << c.what;
    if (!c.readable) {
      EXPECT_FALSE(error.empty()) << c.what;
      continue;
    }
    size_t most = 0;
    for (const arofcomplexM& pl : d.Polylines) most = std::max(most, pl.size());
    // A full circle in steps of 5 degrees has 72 segments and 73 nodes; a huge arc angle must not
    // yield more than that.
    EXPECT_LE(most, c.maxPoints) << c.what;
    EXPECT_GT(most, 1u) << c.what;
  }
}

class BackgroundTest : public ::testing::Test {
 protected:
  void SetUp() override {
    chart.resize(400, 300);
    chart.BottomAxis().SetMinMax(0, 100);
    chart.LeftAxis().SetMinMax(0, 100);
  }
  std::string Write(const QString& name, const std::string& text) {
    const QString path = dir.filePath(name);
    // The temporary stream is closed at the end of the statement, so the file is complete before
    // the caller loads it. Binary mode keeps the line ends as written.
    std::ofstream(path.toStdString(), std::ios::binary) << text;
    return path.toStdString();
  }
  QTemporaryDir dir;
  Chart chart;
  MapBackground bg;
  std::string error;
};

TEST_F(BackgroundTest, ASectionFileMovedWithItsPictureStillLoads) {
  QImage(20, 10, QImage::Format_RGB32).save(dir.filePath("pic.png"));
  // The section file names the picture where it used to be.
  Write("map.sec", "/nowhere/old/folder/pic.png\n10 90 60 40\nrest is not read\n");
  ASSERT_TRUE(LoadBackgroundFile(nullptr, chart, bg, dir.filePath("map.sec"), error)) << error;
  EXPECT_TRUE(bg.Active);
  EXPECT_EQ(bg.Picture.width(), 20);
  EXPECT_EQ(bg.X1, 10);
  EXPECT_EQ(bg.Y1, 90);
  EXPECT_EQ(bg.X2, 60);
  EXPECT_EQ(bg.Y2, 40);
  // Three numbers on the second line: nothing placed, no message.
  MapBackground other;
  // The picture named here exists, so the refusal comes from the missing fourth number.
  Write("bad.sec", dir.filePath("pic.png").toStdString() + "\n10 90 60\n");
  EXPECT_FALSE(LoadBackgroundFile(nullptr, chart, other, dir.filePath("bad.sec"), error));
  EXPECT_TRUE(error.empty());
  EXPECT_FALSE(other.Active);
}

TEST_F(BackgroundTest, PicturesAndDrawingsTakeTheRectangleGiven) {
  QImage(30, 30, QImage::Format_RGB32).save(dir.filePath("pic.png"));
  double offered[4] = {};
  // Plays the user's part: it records the rectangle offered and replaces it with fixed numbers, so
  // both directions of the exchange can be checked.
  const RectangleQuestion ask = [&](double& x1, double& y1, double& x2, double& y2) {
    offered[0] = x1;
    offered[1] = y1;
    offered[2] = x2;
    offered[3] = y2;
    x1 = 5;
    y1 = 6;
    x2 = 7;
    y2 = 8;
  };
  ASSERT_TRUE(LoadBackgroundFile(nullptr, chart, bg, dir.filePath("pic.png"), error, ask));
  EXPECT_EQ(offered[0], 0);  // the chart's extent is offered
  EXPECT_EQ(offered[2], 100);
  EXPECT_EQ(bg.X1, 5);
  EXPECT_EQ(bg.Y2, 8);
  Write("d.dxf", Dxf("0\nLINE\n10\n1000\n20\n2000\n11\n1500\n21\n2300\n"));
  ASSERT_TRUE(LoadBackgroundFile(nullptr, chart, bg, dir.filePath("d.dxf"), error, ask)) << error;
  // The drawing's own extents are offered: left, top, right, bottom.
  EXPECT_EQ(offered[0], 1000);
  EXPECT_EQ(offered[1], 2300);
  EXPECT_EQ(offered[2], 1500);
  EXPECT_EQ(offered[3], 2000);
  EXPECT_FALSE(bg.Picture.isNull());
  Write("e.emf", "x");
  EXPECT_FALSE(LoadBackgroundFile(nullptr, chart, bg, dir.filePath("e.emf"), error, ask));
  EXPECT_FALSE(error.empty());
  Write("broken.png", "not a picture");
  EXPECT_FALSE(LoadBackgroundFile(nullptr, chart, bg, dir.filePath("broken.png"), error, ask));
  EXPECT_FALSE(error.empty());
}

TEST(ElevationPicture, StationsTooCloseCountOnce) {
  ar3 pts(3);
  pts[0].X = 0;
  pts[1].X = 100;
  pts[2].X = 100.0005;  // the same place as the second: two stations remain
  pts[2].Y = 0.0005;
  MapBackground bg;
  EXPECT_FALSE(DrawElevationPicture(pts, bg));
  p3 fourth;
  fourth.X = 50;
  fourth.Y = 80;
  fourth.Z = 10;
  // Three distinct places now remain and span a triangle about 100 wide and 80 high, so there is
  // an area to draw.
  pts.push_back(fourth);
  ASSERT_TRUE(DrawElevationPicture(pts, bg));
  EXPECT_TRUE(bg.Active);
  // The image's corners: its origin and the opposite corner.
  EXPECT_NEAR(bg.X1, 0, 1e-9);
  EXPECT_NEAR(bg.Y1, 0, 1e-9);
  EXPECT_NEAR(bg.X2, 100, 1e-9);
  EXPECT_NEAR(bg.Y2, 80, 1e-9);
  // Bands from grey at the lowest station to white at the highest; clear outside.
  const QImage& img = bg.Picture;
  // The extremes start reversed so that the first opaque pixel replaces both. Red alone is enough,
  // because the bands are shades of grey. Clear pixels are counted apart, since their colour would
  // distort the minimum.
  int lo = 255, hi = 0, clear = 0;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) {
      const QRgb c = img.pixel(x, y);
      if (qAlpha(c) == 0) {
        ++clear;
        continue;
      }
      lo = std::min(lo, qRed(c));
      hi = std::max(hi, qRed(c));
    }
  EXPECT_EQ(lo, 128);
  EXPECT_GE(hi, 250);
  EXPECT_GT(clear, 0);  // the corners beside the triangle
}

}  // namespace
