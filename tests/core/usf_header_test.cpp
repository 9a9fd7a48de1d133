// The header lines of ".usf" files, as both the import and the corrector's
// raw reader read them: the unit table and the keys the two used to read
// each in their own way.
#include <gtest/gtest.h>

#include <string>

#include "core/usf_header.h"

namespace {

TEST(UsfHeaderLine, VoltageUnits) {
  struct Case {
    const char* line;
    double factor;
    bool byCurrent, byArea;
  };
  const Case cases[] = {
      // Per square metre: not yet per ampere.
      {"/VOLTAGE_UNITS: V/M2", 1e6, true, false},
      {"/VOLTAGE_UNITS: mV/m2", 1000, true, false},
      {"/VOLTAGE_UNITS: uV/m2", 1, true, false},
      {"/VOLTAGE_UNITS: nV/m2", 0.001, true, false},
      // Per ampere and square metre: as they are.
      {"/VOLTAGE_UNITS: V/AM2", 1e6, false, false},
      {"/VOLTAGE_UNITS: mV/Am2", 1000, false, false},
      {"/VOLTAGE_UNITS: uV/Am2", 1, false, false},
      {"/VOLTAGE_UNITS: nV/Am2", 0.001, false, false},
      // Per ampere: not yet per square metre of the receiver.
      {"/VOLTAGE_UNITS: V/A", 1e6, false, true},
      {"/VOLTAGE_UNITS: V/AMP", 1e6, false, true},
      {"/VOLTAGE_UNITS: mV/A", 1000, false, true},
      {"/VOLTAGE_UNITS: uV/A", 1, false, true},
      {"/VOLTAGE_UNITS: nV/A", 0.001, false, true},
      // A unit not in the table is volts, and nothing divides it.
      {"/VOLTAGE_UNITS: kV/m2", 1e6, false, false},
      {"/VOLTAGE_UNITS: furlongs", 1e6, false, false},
      {"/VOLTAGE_UNITS:", 1e6, false, false},
      // The unit is the word after the key, wherever the key stands.
      {"// VOLTAGE_UNITS (mV/m2)", 1000, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    const UsfHeaderLine u = ParseUsfHeaderLine(c.line, -999);
    EXPECT_TRUE(u.HasUnits);
    EXPECT_TRUE(u.Header);
    EXPECT_EQ(u.Units.ToMicrovolts, c.factor);
    EXPECT_EQ(u.Units.DivideByCurrent, c.byCurrent);
    EXPECT_EQ(u.Units.DivideByCoilArea, c.byArea);
  }
}

TEST(UsfHeaderLine, ValuesOfTheKeys) {
  const double M = MissingValue;
  struct Case {
    const char* line;
    double dummy;
    double UsfHeaderLine::*field;
    double expected;
    bool header;
  };
  const Case cases[] = {
      {"/LOOP_SIZE: 40, 20", -999, &UsfHeaderLine::LoopY, 20, true},
      {"/TX_ELECTRODE: 1 2 3 4", -999, &UsfHeaderLine::LoopX, 1, true},
      // One number is no loop.
      {"/LOOP_SIZE: 40", -999, &UsfHeaderLine::LoopX, M, false},
      // The dummy value states nothing, for sizes and positions too.
      {"/LOOP_SIZE: 99999, 20", 99999, &UsfHeaderLine::LoopX, M, true},
      {"/LOOP_SIZE: 99999, 20", 99999, &UsfHeaderLine::LoopY, 20, true},
      {"/COIL_SIZE: 99999", 99999, &UsfHeaderLine::CoilArea, M, true},
      {"/LOCATION: 99999, 99999, 45", 99999, &UsfHeaderLine::X, M, true},
      {"/LOCATION: 99999, 99999, 45", 99999, &UsfHeaderLine::Z, 45, true},
      {"/CURRENT: 99999", 99999, &UsfHeaderLine::Current, M, false},
      {"/CURRENT: 10.11", 99999, &UsfHeaderLine::Current, 10.11, true},
      // A dummy key applies to the rest of its own line.
      {"/DUMMY: 5 /CURRENT: 5", -999, &UsfHeaderLine::Current, M, true},
      {"/DUMMY: 5", -999, &UsfHeaderLine::Dummy, 5, true},
      // The station's location, and the coil's with its height.
      {"/LOCATION: 9.6844043, 55.7266860, 45.00", -999, &UsfHeaderLine::Y, 55.7266860, true},
      {"/LOCATION: 9.6844043, 55.7266860, 45.00", -999, &UsfHeaderLine::CoilX, M, true},
      {"/COIL_LOCATION: -13.00, 0.00, 2", -999, &UsfHeaderLine::CoilX, -13, true},
      {"/COIL_LOCATION: -13.00, 0.00, 2", -999, &UsfHeaderLine::CoilZ, 2, true},
      {"/COIL_LOCATION: -13.00, 0.00, 2", -999, &UsfHeaderLine::X, M, true},
      {"/COIL LOCATION: 1, 2", -999, &UsfHeaderLine::CoilX, M, false},
      // A frequency of 0 is none.
      {"/FREQUENCY: 0", -999, &UsfHeaderLine::Frequency, M, false},
      {"/FREQUENCY:  2109.70", -999, &UsfHeaderLine::Frequency, 2109.70, true},
      {"/RAMP_TIME:  4.000000e-06", 99999, &UsfHeaderLine::RampTime, 4e-6, true},
      {"/RAMP_TIME_ON: 7", 99999, &UsfHeaderLine::RampTime, M, false},
      {"/TIME_DELAY:  -3.000e-07", 99999, &UsfHeaderLine::TimeDelay, -3e-7, true},
      {"/FIELD_SHIFT_FACTOR:    0.9500", 99999, &UsfHeaderLine::FieldShift, 0.95, true},
      {"/POINTS: 22", 99999, &UsfHeaderLine::Points, 22, true},
      {"/AZIMUTH: 30", -999, &UsfHeaderLine::Azimuth, 30, true},
      {"/NO_TX_CORNER: 3", -999, &UsfHeaderLine::CornerCount, 3, true},
      {"/TX_CORNER: 2 10 0", -999, &UsfHeaderLine::CornerIndex, 2, true},
      {"/TX_CORNER: 2 10 0", -999, &UsfHeaderLine::CornerCount, M, true},
      // EPSG: the line's one number.
      {"//EPSG: 4326", -999, &UsfHeaderLine::Epsg, 4326, false},
      {"//EPSG: 4326, 3857", -999, &UsfHeaderLine::Epsg, M, false},
      {"/LENGTH_UNITS: M", -999, &UsfHeaderLine::Current, M, true},
      // A data row: its numbers, commas or not, and no header.
      {"1.09820e-05, 3.85493e-07, 1.2, 1", -999, &UsfHeaderLine::Current, M, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    const UsfHeaderLine u = ParseUsfHeaderLine(c.line, c.dummy);
    EXPECT_EQ(u.*c.field, c.expected);
    EXPECT_EQ(u.Header, c.header);
  }
  EXPECT_EQ(ParseUsfHeaderLine("1.09820e-05, 3.85493e-07, 1.2, 1", -999).Numbers,
            (arofdoubleM{1.09820e-05, 3.85493e-07, 1.2, 1}));
}

TEST(UsfHeaderLine, NamesAndLayouts) {
  struct Case {
    const char* line;
    bool sounding, group;
    arofstrM words;
    int kind;
    bool arrayLine;
  };
  const Case cases[] = {
      {"/SOUNDING_NAME: St 7", true, false, {"st", "7"}, -1, false},
      // Blanks after the name are no word of it.
      {"/SOUNDING_NAME: Line001_001  ", true, false, {"line001_001"}, -1, false},
      {"//SOUNDING_GROUP_NAME: Unknown", false, true, {"unknown"}, -1, false},
      {"/SOUNDING_NAME:", true, false, {}, -1, false},
      {"/ARRAY: FIXED LOOP TEM", false, false, {}, UsfFixedLoop, true},
      {"/ARRAY: CENTRAL LOOP", false, false, {}, UsfCentralLoop, true},
      {"/ARRAY: COINCIDENT", false, false, {}, UsfCoincidentLoop, false},
      {"/ARRAY: GROUNDED WIRE", false, false, {}, UsfGroundedWire, true},
      {"/ARRAY: SEGMENTED LOOP", false, false, {}, UsfSegmentedLoop, true},
      {"/ARRAY: LOOP", false, false, {}, -1, true},
      // Of several layouts the last in the order above counts.
      {"/ARRAY: CENTRAL LOOP, FIXED RECEIVER", false, false, {}, UsfCentralLoop, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    const UsfHeaderLine u = ParseUsfHeaderLine(c.line, -999);
    EXPECT_EQ(u.SoundingName, c.sounding);
    EXPECT_EQ(u.GroupName, c.group);
    EXPECT_EQ(u.NameWords, c.words);
    EXPECT_EQ(u.ArrayKind, c.kind);
    EXPECT_EQ(u.ArrayLine, c.arrayLine);
  }
}

TEST(UsfHeaderLine, TransmitterRamp) {
  // Twelve pairs: a negative pulse, a pause, a positive pulse switched off at
  // 4 us. The ramp is the positive pulse from the zero before it.
  const std::string twelve =
      "/TX_RAMP: -6e-4, 0, -5e-4, -1, -4.5e-4, -1, -4e-4, 0, -2e-4, 0, -1.5e-4, 0.5, -1e-4, 1, -5e-5, 1, "
      "0, 1, 1e-6, 0.5, 2e-6, 0.1, 4e-6, 0";
  struct Case {
    std::string line;
    size_t points;
    double frequency;
  };
  const Case cases[] = {
      {twelve, 8, 1 / (4 * 2e-4)},
      // Eleven pairs are no ramp.
      {"/TX_RAMP: -5e-4, -1, -4.5e-4, -1, -4e-4, 0, -2e-4, 0, -1.5e-4, 0.5, -1e-4, 1, -5e-5, 1, 0, 1, 1e-6, "
       "0.5, "
       "2e-6, 0.1, 4e-6, 0",
       0, MissingValue},
      // A pulse of fewer than five points is none either.
      {"/TX_RAMP: -6e-4, 0, -5e-4, -1, -4.5e-4, -1, -4e-4, 0, -2e-4, 0, -1.5e-4, 0.5, -1e-4, 1, -5e-5, 1, "
       "0, 1, 1e-6, 0.5, 2e-6, 0, 4e-6, 0",
       0, MissingValue},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    const UsfHeaderLine u = ParseUsfHeaderLine(c.line, 99999);
    EXPECT_TRUE(u.HasRamp);
    EXPECT_TRUE(u.Header);
    ASSERT_EQ(u.Ramp.size(), c.points);
    EXPECT_DOUBLE_EQ(u.RampFrequency, c.frequency);
    if (c.points == 0) continue;
    EXPECT_EQ(u.Ramp.front().Re, -2e-4);
    EXPECT_EQ(u.Ramp.back().Re, 4e-6);
    EXPECT_EQ(u.Ramp.back().Im, 0);
  }
}

}  // namespace
