#include "editors/logging_import.h"

#include <gtest/gtest.h>

#include "core/missing_value.h"

namespace {

// A LAS 2.0 file laid out as the standard describes: version, well (with the
// null value), curve and parameter sections, then the data last. Depths are
// written negative in one row.
const char* kLas =
    "~VERSION INFORMATION\r\n"
    " VERS.                  2.0 :   CWLS LOG ASCII STANDARD -VERSION 2.0\r\n"
    " WRAP.                  NO  :   ONE LINE PER DEPTH STEP\r\n"
    "~WELL INFORMATION\r\n"
    "#MNEM.UNIT       DATA                   DESCRIPTION\r\n"
    " STRT.M          10.0000               :START DEPTH\r\n"
    " STOP.M          10.5000               :STOP DEPTH\r\n"
    " STEP.M           0.1000               :STEP\r\n"
    " NULL.          -999.25                :NULL VALUE\r\n"
    " COMP.          SURVEY CO              :COMPANY\r\n"
    " WELL.          BH 1                   :WELL\r\n"
    "~CURVE INFORMATION\r\n"
    " DEPT.M                                :  1  DEPTH\r\n"
    " RES .OHMM                             :  2  RESISTIVITY\r\n"
    " GR  .GAPI                             :  3  GAMMA RAY\r\n"
    "~PARAMETER INFORMATION\r\n"
    " BHT .DEGC      35.5                   :BOTTOM HOLE TEMPERATURE\r\n"
    "~A  DEPTH     RES      GR\r\n"
    "10.0000   12.5   80.0\r\n"
    "10.1000  -999.25 81.0\r\n"
    "10.2000   14.0   -9999\r\n"
    "-10.3000  15.5   83.0\r\n"
    "10.4000  -999.2500 84.0\r\n"
    "10.5000   17.0   85.0\r\n";

TEST(LoggingImport, LasNullValueComesFromTheWellSection) {
  EXPECT_DOUBLE_EQ(ReadLasNullValue(kLas), -999.25);
  EXPECT_EQ(ReadLasNullValue("~A\r\n1 2\r\nNULL. -5 :\r\n"), MissingValue);
}

TEST(LoggingImport, LasColumnsBecomeCurvesWithoutNullValues) {
  LoggingGrid g;
  LoadLoggingGrid(g, kLas);
  EXPECT_EQ(g.Cells[g.StartRow - 1][1], "~A");
  EXPECT_EQ(g.Cells[g.StartRow][1], "10.0000");
  EXPECT_EQ(g.EndRow, g.Rows() - 1);
  SetColumnHeader(g, 1, "Z");
  SetColumnHeader(g, 2, "par1");
  SetColumnHeader(g, 3, "par3");
  g.Cells[1][3] = "log";
  const auto curves = CollectCurves(g, ReadLasNullValue(kLas));
  ASSERT_EQ(curves.size(), 2u);
  EXPECT_FALSE(curves[0].Log);
  EXPECT_TRUE(curves[1].Log);
  EXPECT_EQ(curves[0].Points, (arofcomplexM{{10.0, 12.5}, {10.2, 14.0}, {10.3, 15.5}, {10.5, 17.0}}));
  // -9999 is dropped; the negative depth reads positive.
  ASSERT_EQ(curves[1].Points.size(), 5u);
  EXPECT_DOUBLE_EQ(curves[1].Points[2].Re, 10.3);
  // Feet.
  g.Cells[1][1] = "ft";
  EXPECT_NEAR(CollectCurves(g, -999.25)[0].Points[0].Re, 3.048, 1e-12);
}

TEST(LoggingImport, NothingWithoutADepthOrAParameterColumn) {
  LoggingGrid g;
  LoadLoggingGrid(g, kLas);
  SetColumnHeader(g, 2, "par1");
  EXPECT_TRUE(CollectCurves(g, -999.25).empty());
  SetColumnHeader(g, 2, "None");
  SetColumnHeader(g, 1, "Z");
  EXPECT_TRUE(CollectCurves(g, -999.25).empty());
  LoggingGrid empty;
  LoadLoggingGrid(empty, "\r\n  \r\n");
  EXPECT_EQ(empty.Rows(), 2);
  EXPECT_EQ(empty.Columns(), 3);
}

TEST(LoggingImport, TextColumnsNeedFourPoints) {
  carotagedata b;
  b.Kind = 2;
  const arofcomplexM three = ReadTextLoggingPoints("1 10\n2 20\nx\n-3 30 7\n", 1.0);
  EXPECT_EQ(three, (arofcomplexM{{1, 10}, {2, 20}, {-3, 30}}));  // text depths keep their sign
  EXPECT_FALSE(SetLoggingCurve(b, three, "a"));
  EXPECT_EQ(b.Kind, 2);
  const arofcomplexM four = ReadTextLoggingPoints("1 10\n2 20\n3 30\n4 40\n", 0.3048);
  ASSERT_TRUE(SetLoggingCurve(b, four, "a"));
  EXPECT_EQ(b.Kind, 0);
  EXPECT_NEAR(b.LogPoints[3].Re, 1.2192, 1e-12);
}

}  // namespace
