#include "core/setup_point_tools.h"

#include <gtest/gtest.h>

namespace {

PointTableText Table(std::initializer_list<PointRowText> rows, size_t size) {
  PointTableText t(rows);
  t.resize(size);
  return t;
}

TEST(SetupPointToolsTest, SquareLoopFillsFourRowsAndClearsTheRest) {
  PointTableText t = Table({{"1", "2"}, {"3", "4"}, {"5", "6"}, {"7", "8"}, {"9", "10"}, {"11", "12"}}, 32);
  WriteSquareLoop(t, 50);
  const PointTableText expected =
      Table({{"-25", "-25"}, {"25", "-25"}, {"25", "25"}, {"-25", "25"}}, 32);
  EXPECT_EQ(t, expected);
  // A side out of range writes no corner: every row is cleared.
  WriteSquareLoop(t, 0.001);
  EXPECT_EQ(t, PointTableText(32));
  WriteSquareLoop(t, 200000);
  EXPECT_EQ(t, PointTableText(32));
  EXPECT_EQ(MakeSquareLoop(2), (arofcomplexM{{-1, -1}, {1, -1}, {1, 1}, {-1, 1}}));
}

// "Create square loop " proposes the side of a square as large as the loop
// in the table, so that OK alone keeps its size; "50" without a loop.
TEST(SetupPointToolsTest, SquareLoopProposesTheSideOfTheTablesLoop) {
  const struct {
    const char* what;
    PointTableText table;
    const char* side;
  } cases[] = {
      {"100 m square", Table({{"-50", "-50"}, {"50", "-50"}, {"50", "50"}, {"-50", "50"}}, 32), "100"},
      {"closed and off the origin", Table({{"0", "0"}, {"12.5", "0"}, {"12.5", "12.5"}, {"0", "12.5"}, {"0", "0"}}, 32),
       "12.5"},
      {"turned by 45 degrees", Table({{"0", "-50"}, {"50", "0"}, {"0", "50"}, {"-50", "0"}}, 32), "70.7107"},
      {"three points", Table({{"0", "0"}, {"10", "0"}, {"10", "10"}}, 32), "50"},
      {"empty", PointTableText(32), "50"},
      {"a corner missing a number", Table({{"-50", "-50"}, {"50", ""}, {"50", "50"}, {"-50", "50"}}, 32), "50"},
  };
  for (const auto& c : cases) EXPECT_EQ(SquareLoopSideText(c.table), c.side) << c.what;
}

TEST(SetupPointToolsTest, TurnOverByGeometry) {
  struct Case {
    const char* name;
    PointGeometry geometry;
    PointTableText before, after;
  } cases[] = {
      {"line A-B", PointGeometry::Line, Table({{"0", "0"}, {"100", "0"}}, 4),
       Table({{"100", "0"}, {"0", "0"}}, 4)},
      {"loop reversed", PointGeometry::Loop, Table({{"0", "0"}, {"10", "0"}, {"10", "10"}, {"0", "10"}}, 6),
       Table({{"0", "10"}, {"10", "10"}, {"10", "0"}, {"0", "0"}}, 6)},
      {"dipole mirrors its direction", PointGeometry::Dipole, Table({{"10", "20"}, {"0.6", "0.8"}}, 2),
       Table({{"10", "20"}, {"0.60", "-0.80"}}, 2)},
      {"dipole with a missing Y", PointGeometry::Dipole, Table({{"10", "20"}, {"0.6", ""}}, 2),
       Table({{"10", "20"}, {"0.60", "*"}}, 2)},
      {"loop of three points is left", PointGeometry::Loop, Table({{"0", "0"}, {"1", "0"}, {"1", "1"}}, 4),
       Table({{"0", "0"}, {"1", "0"}, {"1", "1"}}, 4)},
      {"single point is left", PointGeometry::Single, Table({{"5", "6"}, {"7", "8"}}, 2),
       Table({{"5", "6"}, {"7", "8"}}, 2)},
  };
  for (Case& c : cases) {
    TurnOverPoints(c.before, c.geometry);
    EXPECT_EQ(c.before, c.after) << c.name;
  }
}

TEST(SetupPointToolsTest, TurnedPointsReadBackAsTheReversedList) {
  PointTableText t = Table({{"0", "0"}, {"100", "0"}}, 2);
  TurnOverPoints(t, PointGeometry::Line);
  EXPECT_EQ(NumberRows(t), (arofcomplexM{{100, 0}, {0, 0}}));
  PointTableText d = Table({{"10", "20"}, {"0.6", "0.8"}}, 2);
  TurnOverPoints(d, PointGeometry::Dipole);
  EXPECT_EQ(NumberRows(d), (arofcomplexM{{10, 20}, {0.6, -0.8}}));
}

TEST(SetupPointToolsTest, SizeOfLoopsLinesAndDipoles) {
  struct Case {
    const char* name;
    PointGeometry geometry;
    PointTableText table;
    std::optional<std::string> size;
  } cases[] = {
      {"square 100 m", PointGeometry::Loop, Table({{"0", "0"}, {"100", "0"}, {"100", "100"}, {"0", "100"}}, 32),
       "10000"},
      {"L-shaped loop", PointGeometry::Loop,
       Table({{"0", "0"}, {"20", "0"}, {"20", "10"}, {"10", "10"}, {"10", "20"}, {"0", "20"}}, 32), "300"},
      {"line", PointGeometry::Line, Table({{"0", "0"}, {"30", "40"}}, 2), "50"},
      {"dipole", PointGeometry::Dipole, Table({{"0", "0"}, {"1", "0"}}, 2), "0"},
      {"single point", PointGeometry::Single, Table({{"0", "0"}}, 1), std::nullopt},
      {"loop of three", PointGeometry::Loop, Table({{"0", "0"}, {"1", "0"}, {"1", "1"}}, 32), std::nullopt},
      // Reading stops at the first empty row: corners below it do not count.
      {"gap ends the list", PointGeometry::Loop,
       Table({{"0", "0"}, {"100", "0"}, {"", ""}, {"100", "100"}, {"0", "100"}}, 32), std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(PointsSizeText(c.table, c.geometry), c.size) << c.name;
}

TEST(SetupPointToolsTest, GeometryOfTheTypes) {
  EXPECT_EQ(TransmitterGeometry(TxLoop), PointGeometry::Loop);
  EXPECT_EQ(TransmitterGeometry(TxLine), PointGeometry::Line);
  EXPECT_EQ(TransmitterGeometry(TxHED), PointGeometry::Dipole);
  EXPECT_EQ(TransmitterGeometry(TxHMD), PointGeometry::Dipole);
  EXPECT_EQ(TransmitterGeometry(TxVMD), PointGeometry::Single);
  EXPECT_EQ(ReceiverGeometry(RxLoopHz), PointGeometry::Loop);
  EXPECT_EQ(ReceiverGeometry(RxLineExy), PointGeometry::Line);
  EXPECT_EQ(ReceiverGeometry(RxExy), PointGeometry::Dipole);
  EXPECT_EQ(ReceiverGeometry(RxHxy), PointGeometry::Dipole);
  EXPECT_EQ(ReceiverGeometry(RxHz), PointGeometry::Single);
}

TEST(SetupPointToolsTest, WaveformPreviewOfTheThreeTypes) {
  tttk gates = {{10e-6, 0, 0, 0}, {100e-6, 0, 0, 0}, {50e-6, 0, 0, 1}};
  WaveformFields f;
  f.PulseType = PulseFinite;
  f.Pulse = 1000;
  f.Pause = 500;
  f.RampFront = 20;
  f.RampBack = 30;
  f.Pulses = 2;
  WaveformPreview w = BuildWaveformPreview(f, {}, gates, 0);
  EXPECT_EQ(w.Current, (arofcomplexM{{20, 0}, {0, 1}, {-970, 1}, {-1000, 0},
                                    {-1480, 0}, {-1500, -1}, {-2470, -1}, {-2500, 0}}));
  EXPECT_EQ(w.Gates, (arofcomplexM{{10, 0}, {100, 0}}));
  // A negative front ramp counts times from the ramp's end.
  f.RampFront = -20;
  f.Pulses = 1;
  w = BuildWaveformPreview(f, {}, gates, 0);
  EXPECT_EQ(w.Current, (arofcomplexM{{0, 0}, {-20, 1}, {-970, 1}, {-1000, 0}}));
  // Unipolar pulses keep their sign.
  f.Pulses = 2;
  f.Unipolar = true;
  w = BuildWaveformPreview(f, {}, gates, 1);
  EXPECT_EQ(w.Current[5].Im, 1);
  EXPECT_EQ(w.Gates, (arofcomplexM{{50, 0}}));

  f.PulseType = PulseUserDefined;
  f.Unipolar = false;
  w = BuildWaveformPreview(f, {{-0.0009765625, 1}, {0, 0}}, gates, 0);
  EXPECT_EQ(w.Current, (arofcomplexM{{0, 0}, {-976.5625, 1}, {-1500, 0}, {-2476.5625, -1}}));

  // A field that is no number leaves the preview empty, gate marks included.
  f.PulseType = PulseFinite;
  f.Pause = MissingValue;
  w = BuildWaveformPreview(f, {}, gates, 0);
  EXPECT_TRUE(w.Current.empty());
  EXPECT_TRUE(w.Gates.empty());

  f.PulseType = PulseStep;
  w = BuildWaveformPreview(f, {}, gates, 0);
  ASSERT_EQ(w.Current.size(), 4u);
  EXPECT_EQ(w.Current[1], (Complex{0, 1}));
  EXPECT_EQ(w.Current[2], (Complex{0, 0}));
}

TEST(SetupPointToolsTest, PulseShapeTableRules) {
  const PointTableText rows = {{"-50", "1"}, {"0", "1.2"}, {"10", "-1.1"}, {"x", "0"}, {"20000", "0"}, {"-1e8", "1.1"}};
  EXPECT_EQ(ShapeFromTable(rows), (arofcomplexM{{-5e-5, 1}, {10e-6, -1.1}, {-100, 1.1}}));
  EXPECT_EQ(ShapeToTable({{-5e-5, 1}, {0.0012345, 0.5}}),
            (PointTableText{{"-50", "1"}, {"1234.5000", "0.500"}}));
}

TEST(SetupPointToolsTest, IntermediateNodesOnlyInSlopedSegments) {
  // Microseconds in the table, seconds in the shape.
  const arofcomplexM shape = {{0, 0}, {10e-6, 1}, {10e-6, 0}};
  const arofcomplexM one = InsertIntermediateNodes(shape, 1);
  ASSERT_EQ(one.size(), 4u);
  EXPECT_DOUBLE_EQ(one[1].Re, 5e-6);
  EXPECT_DOUBLE_EQ(one[1].Im, 0.5);
  EXPECT_EQ(one[2], shape[1]);
  EXPECT_EQ(one[3], shape[2]);
  EXPECT_EQ(InsertIntermediateNodes(shape, 0), shape);
  EXPECT_EQ(InsertIntermediateNodes({{0, 1}, {1, 1}}, 3), (arofcomplexM{{0, 1}, {1, 1}}));
  EXPECT_TRUE(InsertIntermediateNodes({}, 5).empty());
  EXPECT_EQ(InsertIntermediateNodes({{0, 0}, {4, 1}}, 3).size(), 5u);
}

}  // namespace
