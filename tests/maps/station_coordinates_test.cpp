/*
 * Checks how station coordinates are read from text, converted to UTM and filled down, first on
 * plain point lists and then through the table and zone dialogs. The point lists come from one
 * helper whose values follow from the row number, so a test can tell an untouched point from a
 * changed one. The conversions work in place and leave the zone they used in the global UtmZone,
 * negative for the south. The dialog tests drive real widgets, and the paste test also goes
 * through the application's clipboard.
 */
#include "maps/station_coordinates.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QTest>
#include <QPixmap>
#include <array>
#include <cstdlib>
#include <QSpinBox>
#include <QTableWidget>

#include "chartkit/chart.h"
#include "core/number_text.h"
#include "core/project_image.h"
#include "maps/ui/coordinates_dialog.h"
#include "maps/ui/utm_zone_dialog.h"
#include "core/utm.h"

namespace {

// Point i gets X = i and Y = 10 * i, so the third of three names stands at (2, 20). Expectations
// below such as X = 3.0 or Y = 30.0 mean that the point kept these starting values.
ar3 Named(std::initializer_list<const char*> names) {
  ar3 pts;
  double x = 0;
  for (const char* n : names) {
    p3 p;
    p.Name = n;
    p.X = x;
    p.Y = 10 * x;
    x += 1;
    pts.push_back(p);
  }
  return pts;
}

TEST(StationCoordinates, FileLinesGoToTheFirstStationNamedInThem) {
  ar3 pts = Named({"ST12", "st2", "st1", "empty"});
  pts[3].Name.clear();  // a point without a name takes no line
  const std::string text =
      "ST12 1000.5 2000.25 35\r\n"
      "st2\t7 8\n"
      "st1 only-one 5\n"       // one number: skipped
      "comment without names\n"
      "st1 3,5 4,5\n";        // a comma stands for the point
  // The result counts the lines that gave a point its coordinates: ST12, st2 and the last st1
  // line. Both CR LF and LF endings, and tabs as well as spaces, occur in the text.
  EXPECT_EQ(ReadCoordinatesText(text, pts), 3);
  EXPECT_EQ(pts[0].X, 1000.5);
  EXPECT_EQ(pts[0].Y, 2000.25);
  EXPECT_EQ(pts[0].Z, 35.0);
  EXPECT_EQ(pts[1].X, 7.0);
  EXPECT_EQ(pts[1].Y, 8.0);
  // "st1" occurs in the line of st12 too, but st12 comes first in point order.
  EXPECT_EQ(pts[2].X, 3.5);
  EXPECT_EQ(pts[2].Y, 4.5);
  EXPECT_EQ(pts[3].X, 3.0);
}

TEST(StationCoordinates, AStationListedBeforeALongerNameTakesItsLine) {
  ar3 pts = Named({"st1", "st12"});
  // Point order decides, not the longest match: "st1" is found inside "st12" and takes the line,
  // so the point st12 keeps its starting X of 1.
  ReadCoordinatesText("st12 1000.5 2000.25 35\n", pts);
  EXPECT_EQ(pts[0].X, 1000.5);
  EXPECT_EQ(pts[1].X, 1.0);
}

TEST(StationCoordinates, GeographicToUtmAndShiftIntoUtm) {
  ar3 pts = Named({"a", "b"});
  pts[0].X = 39.5;  // longitude
  pts[0].Y = 55.1;  // latitude
  pts[1].X = 18.4;
  pts[1].Y = -33.9;
  LonLatToUtmPoints(pts);
  EXPECT_NEAR(pts[0].X, 531904.53, 0.005);
  EXPECT_NEAR(pts[0].Y, 6106033.59, 0.005);
  // Longitude 18.4 gives (18.4 + 180) / 6 = 33.07, hence zone 34, with a minus sign for the
  // southern latitude.
  EXPECT_EQ(UtmZone, -34);  // the last point's zone

  ar3 local = Named({"a", "b", "c"});
  // Latitude comes first here, while ShiftToUtm takes longitude first.
  const UtmPoint u = LatLonToUtmZone(55.1, 39.5);
  ASSERT_TRUE(ShiftToUtm(local, 1, 39.5, 55.1, false));
  EXPECT_EQ(UtmZone, 37);
  EXPECT_NEAR(local[1].X, u.Easting, 0.005);
  EXPECT_NEAR(local[1].Y, u.Northing, 0.005);
  // The whole list moves with point 1, so neighbours keep their distances. The tolerance admits
  // coordinates rounded to hundredths: two errors of 0.005 add up to 0.01.
  EXPECT_NEAR(local[2].X - local[1].X, 1.0, 0.011);
  EXPECT_NEAR(local[0].Y - local[1].Y, -10.0, 0.011);
  ar3 km = Named({"a"});
  ShiftToUtm(km, 0, 39.5, 55.1, true);
  EXPECT_NEAR(km[0].X, u.Easting / 1000, 0.005);
  // Index 3 lies beyond the single point, so the shift is refused.
  EXPECT_FALSE(ShiftToUtm(km, 3, 39.5, 55.1, true));
  // The zone is global and would otherwise carry over into later tests in the same process.
  UtmZone = 0;
}

TEST(StationCoordinates, IncrementFillsTheRowsBelow) {
  ar3 pts = Named({"a", "b", "c", "d"});
  // The starting row keeps its value and each row below adds 25 to the one above: 1, 26, 51. Y is
  // not touched.
  FillIncrement(pts, 1, 1, 25);
  EXPECT_EQ(pts[0].X, 0.0);
  EXPECT_EQ(pts[1].X, 1.0);
  EXPECT_EQ(pts[2].X, 26.0);
  EXPECT_EQ(pts[3].X, 51.0);
  EXPECT_EQ(pts[3].Y, 30.0);
  EXPECT_EQ(DuplicatePositions(pts), (std::vector<bool>{false, false, false, false}));
  // Once X and Y both agree, both points of the pair are flagged, not just the later one.
  pts[3].X = pts[2].X;
  pts[3].Y = pts[2].Y;
  EXPECT_EQ(DuplicatePositions(pts), (std::vector<bool>{false, false, true, true}));
}

TEST(CoordinateDialogs, TableEditsAndZoneChoices) {
  Tcrdfrm dlg;
  dlg.SetPoints(Named({"a", "b"}));
  ASSERT_EQ(dlg.AdvStringGrid1->rowCount(), 2);
  dlg.AdvStringGrid1->item(1, 1)->setText("12.5");
  dlg.AdvStringGrid1->item(1, 2)->setText("not a number");  // changes nothing
  dlg.AdvStringGrid1->item(0, 4)->setCheckState(Qt::Unchecked);
  EXPECT_EQ(dlg.Points()[1].X, 12.5);
  EXPECT_EQ(dlg.Points()[1].Y, 10.0);
  EXPECT_FALSE(dlg.Points()[0].Selected);

  Tutmfrm z;
  z.PickZone(37.4, -12);
  // The latitude only gives the sign, and a position past the last zone, such as 75 below, ends at
  // 60.
  EXPECT_EQ(z.SpinEdit1->value(), -37);
  z.PickZone(75, 10);
  EXPECT_EQ(z.SpinEdit1->value(), 60);
  EXPECT_EQ(CountryCount(), 170);
  EXPECT_EQ(z.ComboBox1->count(), 171);
  z.ComboBox1->setCurrentIndex(z.ComboBox1->findText("New Zealand"));
  EXPECT_EQ(z.SpinEdit1->value(), -60);
  z.ComboBox1->setCurrentIndex(z.ComboBox1->findText("Norway"));
  EXPECT_EQ(z.SpinEdit1->value(), 32);
}

// Coordinates pasted from a spreadsheet (tab-separated rows, CR LF) with
// Ctrl+V from the current cell on; Ctrl+C gives back every row.
TEST(CoordinateDialogs, CtrlVPastesSpreadsheetRowsAndCtrlCCopiesThem) {
  Tcrdfrm dlg;
  dlg.SetPoints(Named({"a", "b", "c"}));
  dlg.show();
  dlg.AdvStringGrid1->setFocus();
  const struct {
    const char* name;
    int row, column;
    QString clipboard;
    std::vector<std::array<double, 3>> xyz;
    const char* firstName;
  } cases[] = {
      // X and Y (and Z) of rows 1 and 2; the third line falls off the table.
      {"columns X Y Z", 1, 1, "100.5\t200\t7\r\n101\t201\t8\r\n102\t202\t9\r\n",
       {{0, 0, 0}, {100.5, 200, 7}, {101, 201, 8}}, "a"},
      // Names and coordinates under a header line, which is not a row.
      {"names with a header", 0, 0, "name\tX\tY\nP1\t5\t6\nP2\t7,5\tx\n",
       {{5, 6, 0}, {7.5, MissingValue, 0}, {2, 20, 0}}, "P1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Refilled for each case, so rows the paste does not reach show their starting values again.
    dlg.SetPoints(Named({"a", "b", "c"}));
    dlg.AdvStringGrid1->setCurrentCell(c.row, c.column);
    QApplication::clipboard()->setText(c.clipboard);
    QTest::keyClick(dlg.AdvStringGrid1, Qt::Key_V, Qt::ControlModifier);
    ASSERT_EQ(dlg.AdvStringGrid1->rowCount(), 3);  // never grows
    for (int r = 0; r < 3; ++r) {
      EXPECT_EQ(dlg.Points()[r].X, c.xyz[r][0]) << r;
      // Pasted text that is no number becomes MissingValue, unlike a typed cell, which keeps the
      // old number.
      EXPECT_EQ(dlg.Points()[r].Y, c.xyz[r][1]) << r;
      EXPECT_EQ(dlg.Points()[r].Z, c.xyz[r][2]) << r;
    }
    EXPECT_EQ(dlg.Points()[0].Name, c.firstName);
    EXPECT_EQ(dlg.AdvStringGrid1->item(0, 4)->text(), QString());  // the use column keeps no text
  }
  // Emptied first, so the text compared below can only come from Ctrl+C. The table still holds the
  // rows of the last case.
  QApplication::clipboard()->clear();
  QTest::keyClick(dlg.AdvStringGrid1, Qt::Key_C, Qt::ControlModifier);
  const auto cell = [](double v) { return FloatToStrFixed(v, 2, true); };
  // A missing value is copied as "*", the use column is left out and no line break follows the
  // last row.
  const std::string copied = "P1\t" + cell(5) + "\t" + cell(6) + "\t" + cell(0) + "\nP2\t" + cell(7.5) + "\t*\t" +
                             cell(0) + "\nc\t" + cell(2) + "\t" + cell(20) + "\t" + cell(0);
  EXPECT_EQ(QApplication::clipboard()->text().toStdString(), copied);
}

// The world picture marks the chosen zone in its hemisphere.
TEST(UtmZoneDialog, TheWorldPictureShowsTheChosenZone) {
  Tutmfrm z;
  z.SpinEdit1->setValue(-37);
  if (std::getenv("QORV_SCREENSHOTS")) {
    z.resize(z.sizeHint());
    z.grab().save(QString(QORV_TEST_DATA_DIR) + "/../../docs/utm-zone-dialog.png");
  }
  // Drawing also lays out the chart, and the axis positions used below belong to this picture
  // size.
  const QImage img = z.Chart1->ToImage(QSize(680, 380));
  auto at = [&](double zone, double lat) {
    return img.pixel(static_cast<int>(z.Chart1->BottomAxis().ValueToPosition(zone)),
                     static_cast<int>(z.Chart1->LeftAxis().ValueToPosition(lat)));
  };
  const QRgb chosen = qRgb(255, 200, 60);
  EXPECT_EQ(at(37, -45), chosen);
  EXPECT_NE(at(37, 45), chosen);
  EXPECT_NE(at(36, -45), chosen);
  EXPECT_NE(at(36, -45), at(35, -45));  // the zones alternate in shade
  EXPECT_NE(at(20, 87), at(20, 45));    // no zones beyond 84 north
  z.SpinEdit1->setValue(5);
  // A new picture is needed after the zone changes, and its pixels are read directly because the
  // helper above still looks at the first one.
  const QImage north = z.Chart1->ToImage(QSize(680, 380));
  EXPECT_EQ(north.pixel(static_cast<int>(z.Chart1->BottomAxis().ValueToPosition(5)),
                        static_cast<int>(z.Chart1->LeftAxis().ValueToPosition(30))),
            chosen);
}

}  // namespace
