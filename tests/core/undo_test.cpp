#include "core/undo.h"

#include <gtest/gtest.h>

#include "core/globals.h"
#include "core/project_state.h"
#include "core/services.h"

namespace {

class RecordingMainWindow : public MainWindowServices {
 public:
  std::string status, caption;
  void SetStatusText(int panel, const std::string& text) override {
    if (panel == 3) status = text;
  }
  void SetModelTableCaption(const std::string& text) override { caption = text; }
};

class UndoRing : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetGlobalsToDefaults();
    p.Profile.Stations = arStationData(2);
    for (StationData& s : p.Profile.Stations.vec()) {
      s.ComponentUsed = {true, true};
      s.Params[0] = {0};
      s.Data[1] = {{2.0, 4.0}};
      s.Calc[1] = {{1.0, 4.0}};
      s.Weights[1] = {{1.0, 1.0}};
    }
    p.CurrentStation = 0;
    UndoInit(p.Undo);
  }
  // Every push saves the current station with resistivity `v`.
  void PushValue(double v) {
    p.Profile.Stations[p.CurrentStation].Params[0] = {v};
    UndoPush(p);
  }
  double Value() const { return p.Profile.Stations[p.CurrentStation].Params[0][0]; }
  po p;
};

}  // namespace

TEST_F(UndoRing, FirstPushAndUndoAtTheStart) {
  PushValue(1);
  EXPECT_EQ(p.Undo.Serial[0], 0);
  EXPECT_EQ(p.Undo.Position, 0);
  EXPECT_TRUE(p.Undo.Changed);
  PushValue(2);  // the station is edited again but state 1 is on screen
  p.Undo.Position = 0;
  UndoStep(p, -1);  // asks for -1: nothing
  EXPECT_EQ(p.Undo.Position, 0);
  EXPECT_EQ(Value(), 2);
}

TEST_F(UndoRing, ThirtyOneStepsWrapAround) {
  for (int i = 0; i < 31; ++i) PushValue(i);
  EXPECT_EQ(p.Undo.Serial[0], 30);
  EXPECT_EQ(p.Undo.Serial[1], 1);
  // Undo walks back 29 steps to the oldest kept state, then stops.
  for (int i = 0; i < 29; ++i) UndoStep(p, -1);
  EXPECT_EQ(p.Undo.Position, 1);
  EXPECT_EQ(Value(), 1);
  UndoStep(p, -1);  // state 0 was overwritten
  EXPECT_EQ(p.Undo.Position, 1);
  EXPECT_EQ(Value(), 1);
  // Redo to the newest, then the end of the ring.
  for (int i = 0; i < 29; ++i) UndoStep(p, +1);
  EXPECT_EQ(Value(), 30);
  UndoStep(p, +1);
  EXPECT_EQ(p.Undo.Position, 30);
  EXPECT_EQ(Value(), 30);
}

TEST_F(UndoRing, PushAfterUndoKeepsTheUndoneState) {
  PushValue(10);
  PushValue(11);
  UndoStep(p, -1);
  EXPECT_EQ(Value(), 10);
  PushValue(12);
  EXPECT_EQ(p.Undo.Position, 2);
  UndoStep(p, -1);
  EXPECT_EQ(p.Undo.Position, 1);
  EXPECT_EQ(Value(), 11);  // the state undone before, not state 0
}

TEST_F(UndoRing, OtherStationsStateMovesPositionOnly) {
  PushValue(5);
  p.CurrentStation = 1;
  PushValue(6);
  p.CurrentStation = 0;
  p.Profile.Stations[0].Params[0] = {7};
  UndoStep(p, -1);
  EXPECT_EQ(p.Undo.Position, 0);
  EXPECT_EQ(Value(), 5);
  UndoStep(p, +1);  // state 1 belongs to station 1
  EXPECT_EQ(p.Undo.Position, 1);
  EXPECT_EQ(Value(), 5);
  EXPECT_EQ(p.Profile.Stations[1].Params[0][0], 6);
}

TEST_F(UndoRing, RestoreRecomputesMisfitAndShrunkDataIsSafe) {
  RecordingMainWindow win;
  InstallMainWindow(&win);
  PushValue(1);
  StationData& s = p.Profile.Stations[0];
  s.Data[1] = {{9.0, 9.0, 9.0}};  // a channel more than the slot knows
  s.Calc[1] = {{9.0, 9.0, 9.0}};
  PushValue(2);
  UndoStep(p, -1);
  InstallMainWindow(nullptr);
  EXPECT_EQ(s.Data[1][0], (arofdoubleM{2.0, 4.0, 9.0}));  // the slot's values where it has them
  EXPECT_EQ(s.Calc[1][0], (arofdoubleM{1.0, 4.0}));
  EXPECT_NEAR(s.Misfit, 100.0 * (0.5 + 0 + 1.0) / 3, 1e-4);  // the missing calculated value counts ~1
  EXPECT_EQ(win.status, "Misfit 50.0%");
  EXPECT_EQ(win.caption, "Model table Err=50%" + CaptionPadding);
}

TEST_F(UndoRing, SlotsAreIndependentCopies) {
  PushValue(1);
  p.Profile.Stations[0].Data[1][0][0] = 100;
  EXPECT_EQ(p.Undo.Slots[0].Data[1][0][0], 2.0);
  UndoInit(p.Undo);
  EXPECT_EQ(p.Undo.Position, -1);
  EXPECT_FALSE(p.Undo.Changed);
}
