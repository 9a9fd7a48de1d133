/*
 * Checks how time records are reset and copied, and how transmitter and receiver sizes are derived
 * from their geometry. The size tests build a station, run ComputeSourceReceiverSizes on it and
 * read the results from its receivers. A loop's size is its area, a line's the length of its first
 * segment, and the dipoles tested here count as 1.
 */
#include "core/acquisition.h"

#include <gtest/gtest.h>

TEST(TimeRecord, InitLeavesOnePulse) {
  timerecord r;
  r.Pulses = 7;
  r.Pulse = 1e-3;
  r.UserShape = {{1, 2}};
  InitTimeRecord(r);
  EXPECT_EQ(r.Pulses, 1);
  EXPECT_EQ(r.Pulse, 0.0);
  EXPECT_TRUE(r.UserShape.empty());
}

TEST(TimeRecord, CopyIsIndependentAndKeepsDestCurrent) {
  timerecord src;
  src.PulseType = 2;
  src.Pulse = 2e-3;
  src.Pause = 3e-3;
  src.Pulses = 2;
  src.Unipolar = true;
  src.RampBack = 1e-5;
  src.RampFront = -2e-5;
  src.UserShape = {{0, 0}, {1e-3, 1}};
  src.Current = {{9, 9}};
  timerecord dst;
  dst.Current = {{5, 5}};
  CopyTimeRecord(src, dst);
  // Changing the source after the copy shows that the destination has its own points and does not
  // share them.
  src.UserShape[1].Im = 42;
  EXPECT_EQ(dst.UserShape[1].Im, 1.0);
  // Current is left out of the copy: the destination keeps its own {5, 5}.
  ASSERT_EQ(dst.Current.size(), 1u);
  EXPECT_EQ(dst.Current[0].Re, 5.0);
  EXPECT_EQ(dst.PulseType, 2);
  EXPECT_EQ(dst.Pulses, 2);
  EXPECT_TRUE(dst.Unipolar);
  EXPECT_EQ(dst.RampFront, -2e-5);
}

struct SizeCase {
  const char* name;
  int txType;
  arofcomplexM tx;
  int rxType;
  arofcomplexM rx;
  double txSize, rxSize;
};

TEST(SourceReceiverSizes, Table) {
  // A loop of 10 by 20 has area 200, whether or not the first corner is repeated at the end.
  const arofcomplexM square = {{0, 0}, {10, 0}, {10, 20}, {0, 20}};
  arofcomplexM closed = square;
  closed.push_back(square[0]);
  const SizeCase cases[] = {
      {"closed loop / loop rx", TxLoop, closed, RxLoopHz, square, 200, 200},
      {"open loop corners", TxLoop, square, RxHz, {{1, 1}}, 200, 1},
      {"loop < 4 points", TxLoop, {{0, 0}, {1, 0}, {1, 1}}, RxExy, {{0, 0}, {1, 0}}, 0, 1},
      {"line first segment only", TxLine, {{0, 0}, {3, 4}, {100, 100}}, RxLineExy, {{0, 0}, {0, 7}}, 5, 7},
      {"dipoles", TxVMD, {{0, 0}, {1, 0}}, RxHxy, {{0, 0}, {1, 0}}, 1, 1},
      {"HED", TxHED, {{0, 0}, {0, 3}}, RxHz, {{5, 5}}, 1, 1},
  };
  for (const SizeCase& c : cases) {
    multireceiver s;
    s.TxType = c.txType;
    s.TxGeometry = c.tx;
    ABCDMNOPrecords r;
    r.RxType = c.rxType;
    r.RxGeometry = c.rx;
    s.Receivers.push_back(r);
    ComputeSourceReceiverSizes(s);
    EXPECT_DOUBLE_EQ(s.Receivers[0].TxSize, c.txSize) << c.name;
    EXPECT_DOUBLE_EQ(s.Receivers[0].RxSize, c.rxSize) << c.name;
  }
}

TEST(SourceReceiverSizes, OwnTransmitterWins) {
  multireceiver s;
  s.TxType = TxLoop;
  s.TxGeometry = {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}};
  ABCDMNOPrecords own;
  own.RxType = RxHz;
  own.RxGeometry = {{0, 0}};
  own.TxType = TxLine;
  own.TxGeometry = {{0, 0}, {0, 50}};
  // Same line type but no points, so this receiver falls back to the station's 10 by 10 loop and
  // gets 100 instead of 50.
  ABCDMNOPrecords plain = own;
  plain.TxGeometry.clear();
  s.Receivers = {own, plain};
  ComputeSourceReceiverSizes(s);
  EXPECT_DOUBLE_EQ(s.Receivers[0].TxSize, 50);
  EXPECT_DOUBLE_EQ(s.Receivers[1].TxSize, 100);
  EXPECT_EQ(s.TxGeometry.size(), 5u);  // station transmitter untouched
}
