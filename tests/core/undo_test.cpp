/*
 * Runs the undo store through user-like sequences of edits, undos and redos and checks the model
 * values and the Position that result. A fixture builds a small line of stations and pushes its
 * starting state as position 0; operations then change values directly in that project, and
 * pushing or stepping the store records or restores them. Further tests cover the limit on kept
 * steps, grouped commands, the redraw and misfit that follow a restore, and emptying the store.
 * The last part compares whole layer models by their bytes, because ordinary equality misses some
 * of the changes an undo must give back.
 */
#include "core/undo.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "core/globals.h"
#include "core/project_state.h"
#include "core/services.h"

namespace {

// Keeps the last texts sent to the main window. Only panel 3 is stored, since that is where the
// misfit text is expected; text for another panel must not overwrite it.
class RecordingMainWindow : public MainWindowServices {
 public:
  std::string status, caption;
  void SetStatusText(int panel, const std::string& text) override {
    if (panel == 3) status = text;
  }
  void SetModelTableCaption(const std::string& text) override { caption = text; }
};

// Counts and lists redraw requests without computing anything, so a test can tell which stations a
// restore asked for and how often.
class RecordingViews : public ViewServices {
 public:
  int sections = 0;
  std::vector<int> recalculated;
  void RefreshSections(po&) override { ++sections; }
  void RecalcStation(po&, int Station, bool, bool, bool, bool) override { recalculated.push_back(Station); }
};

// The working-set test shrinks the line to 2 stations, so there must be more than that here; the
// cases address layers up to index 6, so kLayers must stay at 7 or more.
constexpr int kStations = 3;
constexpr int kLayers = 8;

struct UndoFixture {
  UndoFixture() {
    ResetGlobalsToDefaults();
    p.Profile.Stations = arStationData(kStations);
    for (StationData& s : p.Profile.Stations.vec()) {
      s.ComponentUsed = {true, true};
      s.Params[0].assign(kLayers, 1.0);
      // Component 1 gets one curve of two channels: measured 2 and 4 against calculated 1 and 4.
      // The misfit test relies on these numbers, where the first channel is off by half and the
      // second fits exactly.
      s.Data[1] = {{2.0, 4.0}};
      s.Calc[1] = {{1.0, 4.0}};
      s.Weights[1] = {{1.0, 1.0}};
    }
    p.CurrentStation = 0;
    // The store is emptied before the first push, which takes Position from -1 to 0. The expected
    // positions in the tests count from there.
    UndoInit(p.Undo);
    UndoPush(p);  // the starting state, as after opening data
  }
  double& Rho(int station, int layer) { return p.Profile.Stations[station].Params[0][layer]; }
  po p;
};

// One user action: an edit of one value followed by its push, UnDo, ReDo, a
// command over every station of the line, or an edit nobody pushed.
struct Op {
  enum Kind { Edit, Undo, Redo, Line, Unpushed } kind;
  int station = 0, layer = 0;
  double value = 0;
};
Op Set(int station, int layer, double v) { return {Op::Edit, station, layer, v}; }
Op SetQuietly(int station, int layer, double v) { return {Op::Unpushed, station, layer, v}; }
Op LineTimes(double v) { return {Op::Line, 0, 0, v}; }
const Op U{Op::Undo}, R{Op::Redo};

void Apply(UndoFixture& f, const std::vector<Op>& ops) {
  for (const Op& op : ops) switch (op.kind) {
      case Op::Edit:
        f.Rho(op.station, op.layer) = op.value;
        UndoPush(f.p);
        break;
      case Op::Unpushed:
        f.Rho(op.station, op.layer) = op.value;
        break;
      case Op::Undo:
        UndoStep(f.p, -1);
        break;
      case Op::Redo:
        UndoStep(f.p, +1);
        break;
      case Op::Line: {
        // Like a line command: pushes of its own on the way, one step in all.
        UndoGroup step(f.p);
        // The store is pushed once per station while the group is open, yet the command must add a
        // single position. The group ends when step leaves this block, so the braces around the
        // case matter.
        for (int s = 0; s < kStations; ++s) {
          for (double& v : f.p.Profile.Stations[s].Params[0]) v *= op.value;
          UndoPush(f.p);
        }
        break;
      }
    }
}

struct Expect {
  int station, layer;  // layer -1: every layer
  double value;
};

// The expected position tells apart sequences that end with the same values, such as an edit that
// was undone and one that was never recorded.
struct UndoCase {
  const char* name;
  std::vector<Op> ops;
  std::vector<Expect> expected;  // every other value is still 1
  int position;
};

}  // namespace

TEST(UndoSequences, EachEndsInTheStateAUserExpects) {
  // Two cases leave an unpushed edit for the step to find. With an undo, the stray edit counts as
  // step 2 and is taken back, so Position ends at 1 with the pushed edit intact. With a redo after
  // an undo, it becomes the new step 1, and the old step 1 can no longer be reached.
  const std::vector<UndoCase> cases = {
      {"undo at the start does nothing", {U, U}, {}, 0},
      {"undo then redo", {Set(0, 5, 9), U, R}, {{0, 5, 9}}, 1},
      // A new edit after an undo drops the undone one: it never comes back.
      {"new edit drops the redo branch", {Set(0, 5, 9), U, Set(0, 6, 8), U}, {}, 0},
      {"redo after the new edit's undo", {Set(0, 5, 9), U, Set(0, 6, 8), U, R, R}, {{0, 6, 8}}, 1},
      {"redo past the newest does nothing", {Set(0, 1, 2), R, R}, {{0, 1, 2}}, 1},
      {"two undos, two redos", {Set(0, 1, 2), Set(0, 2, 3), U, U, R, R}, {{0, 1, 2}, {0, 2, 3}}, 2},
      {"an edit that changes nothing is no step", {Set(0, 1, 2), Set(0, 1, 2), U}, {}, 0},
      {"a push of nothing keeps the redo", {Set(0, 1, 2), U, Set(0, 3, 1), R}, {{0, 1, 2}}, 1},
      {"an edit nobody pushed is undone first", {Set(0, 1, 2), SetQuietly(0, 2, 5), U}, {{0, 1, 2}}, 1},
      {"an edit nobody pushed ends the redo", {Set(0, 1, 2), U, SetQuietly(0, 2, 5), R}, {{0, 2, 5}}, 1},
      {"another station's edit is undone too", {Set(1, 3, 7), Set(0, 3, 6), U, U}, {}, 0},
      {"a line command is one step",
       {Set(0, 0, 3), LineTimes(2), U},
       {{0, 0, 3}},
       1},
      {"a line command redone",
       {LineTimes(2), U, R},
       {{0, -1, 2}, {1, -1, 2}, {2, -1, 2}},
       1},
  };
  for (const UndoCase& c : cases) {
    UndoFixture f;
    Apply(f, c.ops);
    for (int s = 0; s < kStations; ++s)
      for (int l = 0; l < kLayers; ++l) {
        // A value not listed must be 1, so a change that leaks into another station or layer fails
        // too. If entries overlap, the last one wins.
        double want = 1;
        for (const Expect& e : c.expected)
          if (e.station == s && (e.layer == l || e.layer < 0)) want = e.value;
        EXPECT_EQ(f.Rho(s, l), want) << c.name << ": station " << s << " layer " << l;
      }
    EXPECT_EQ(f.p.Undo.Position, c.position) << c.name;
  }
}

TEST(UndoRing, ThirtyStepsAreKept) {
  UndoFixture f;
  // Edit i writes 1 + i, so the values run from 2 to 32 and the last push lands on position 31.
  for (int i = 1; i <= 31; ++i) Apply(f, {Set(0, 0, 1 + i)});
  // Forty calls are more than the store can go back; the surplus ones must leave the oldest kept
  // state in place. Position keeps its count from the first push, so it stops at 1 and the
  // starting value 1 is out of reach.
  for (int i = 0; i < 40; ++i) UndoStep(f.p, -1);
  EXPECT_EQ(f.Rho(0, 0), 2);  // 30 steps back from 31: the state after edit 1
  EXPECT_EQ(f.p.Undo.Position, 1);
  for (int i = 0; i < 40; ++i) UndoStep(f.p, +1);
  EXPECT_EQ(f.Rho(0, 0), 32);
  EXPECT_EQ(f.p.Undo.Position, 31);
}

TEST(UndoRing, NoUndoWhileACommandRuns) {
  UndoFixture f;
  Apply(f, {Set(0, 1, 5)});
  {
    UndoGroup step(f.p);
    // This edit is not pushed here. Closing the group records it, which is why Position is 2 after
    // the block.
    f.Rho(0, 2) = 6;
    UndoStep(f.p, -1);
    EXPECT_EQ(f.Rho(0, 1), 5);
    EXPECT_FALSE(UndoAvailable(f.p, -1));
  }
  EXPECT_EQ(f.p.Undo.Position, 2);
  EXPECT_TRUE(UndoAvailable(f.p, -1));
  EXPECT_FALSE(UndoAvailable(f.p, +1));
}

TEST(UndoRing, ALineStepRedrawsTheSectionsAndTheCurrentStation) {
  UndoFixture f;
  RecordingViews views;
  InstallViews(&views);
  Apply(f, {LineTimes(3), U});
  // The recorder is a local object, so it is uninstalled before it goes out of scope; otherwise a
  // later redraw would call a destroyed object.
  InstallViews(nullptr);
  EXPECT_EQ(views.sections, 1);
  // Station 0 is the current one. The command changed three stations, but only the one on display
  // is recalculated.
  EXPECT_EQ(views.recalculated, std::vector<int>{0});
  // The recomputation while restoring is no new step.
  EXPECT_EQ(f.p.Undo.Position, 0);
  EXPECT_TRUE(UndoAvailable(f.p, +1));
}

TEST(UndoRing, ANewWorkingSetStartsAfresh) {
  UndoFixture f;
  Apply(f, {Set(0, 1, 5)});
  // With a different number of stations the older states no longer fit. The next push must start
  // again at position 0, and the undo after it must leave the 5 alone.
  f.p.Profile.Stations.resize(2);  // replaced without anyone emptying the store
  UndoPush(f.p);
  EXPECT_EQ(f.p.Undo.Position, 0);
  UndoStep(f.p, -1);
  EXPECT_EQ(f.Rho(0, 1), 5);
}

TEST(UndoRing, RestoreRecomputesMisfitAndShrunkDataIsSafe) {
  UndoFixture f;
  RecordingMainWindow win;
  InstallMainWindow(&win);
  StationData& s = f.p.Profile.Stations[0];
  s.Data[1] = {{9.0, 9.0, 9.0}};  // a channel more than the saved state knows
  s.Calc[1] = {{9.0, 9.0, 9.0}};
  s.Params[0][0] = 2;
  UndoPush(f.p);
  UndoStep(f.p, -1);
  InstallMainWindow(nullptr);
  EXPECT_EQ(s.Data[1][0], (arofdoubleM{2.0, 4.0, 9.0}));  // the saved values where they exist
  // Data keeps its third channel, but the calculated curve comes back whole with two values, so it
  // is now shorter than Data and the misfit has to cope with that.
  EXPECT_EQ(s.Calc[1][0], (arofdoubleM{1.0, 4.0}));
  // Per channel the relative errors are |2 - 1| / 2 = 0.5, |4 - 4| / 4 = 0 and about 1 for the
  // missing value; their mean is 0.5, shown as 50.0%.
  EXPECT_NEAR(s.Misfit, 100.0 * (0.5 + 0 + 1.0) / 3, 1e-4);  // the missing calculated value counts ~1
  EXPECT_EQ(win.status, "Misfit 50.0%");
  // The caption writes the misfit as the status bar does.
  EXPECT_EQ(win.caption, "Model table Err=50.0%" + CaptionPadding);
}

TEST(UndoRing, InitEmptiesTheStore) {
  UndoFixture f;
  Apply(f, {Set(0, 1, 5)});
  EXPECT_TRUE(f.p.Undo.Changed);
  UndoInit(f.p.Undo);
  EXPECT_EQ(f.p.Undo.Position, -1);
  EXPECT_FALSE(f.p.Undo.Changed);
  // With Position at -1 there is nothing to return to, so the step must leave the edited 5 in
  // place.
  UndoStep(f.p, -1);
  EXPECT_EQ(f.Rho(0, 1), 5);
}

namespace {

// Compares bytes because == calls 0.0 and -0.0 equal and a NaN unequal to itself. Sizes are
// checked first so memcmp stays within both buffers, and empty vectors skip it because their data
// pointer may be null.
template <typename T>
bool Bitwise(const std::vector<T>& a, const std::vector<T>& b) {
  return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(T)) == 0);
}
template <typename T, size_t N>
bool Bitwise(const std::array<std::vector<T>, N>& a, const std::array<std::vector<T>, N>& b) {
  for (size_t i = 0; i < N; ++i)
    if (!Bitwise(a[i], b[i])) return false;
  return true;
}
// Names the arrays one by one, so an array added to LayerModel must be added here too, or a loss
// in it goes unnoticed.
bool BitwiseSameModel(const LayerModel& a, const LayerModel& b) {
  return Bitwise(a.Params, b.Params) && Bitwise(a.Thickness, b.Thickness) && Bitwise(a.Depth, b.Depth) &&
         Bitwise(a.ParamLimits, b.ParamLimits) && Bitwise(a.ThicknessLimits, b.ThicknessLimits) &&
         Bitwise(a.DepthLimits, b.DepthLimits) && Bitwise(a.ParamFixed, b.ParamFixed) &&
         Bitwise(a.ThicknessFixed, b.ThicknessFixed) && Bitwise(a.DepthFixed, b.DepthFixed) &&
         Bitwise(a.ParamRange, b.ParamRange) && Bitwise(a.ThicknessRange, b.ThicknessRange) &&
         Bitwise(a.DepthRange, b.DepthRange);
}

// A model with something in every kind of array: values, arrays of zeros
// only, a minus zero, a value that is not a number, and empty arrays.
LayerModel RichModel() {
  LayerModel m;
  for (int k = 0; k < ParamKindCount; ++k) {
    m.Params[k] = {1.0 + k, 2.0, 3.0};
    m.ParamLimits[k].assign(3, Complex{});
    m.ParamFixed[k].assign(3, 0);
    m.ParamRange[k].assign(3, Complex{});
  }
  m.Params[2][1] = -0.0;
  m.Params[3][2] = std::numeric_limits<double>::quiet_NaN();
  m.ParamLimits[0] = {{0.5, 5.0}, {0.0, 0.0}, {1.0, 10.0}};
  m.ParamFixed[1] = {0, 1, 0};
  m.Thickness = {10.0, 20.0};
  m.Depth = {0.0, 10.0, 30.0};
  m.ThicknessLimits.assign(2, Complex{});
  m.ThicknessFixed = {1, 0};
  m.DepthFixed.assign(3, 0);
  m.ThicknessRange = {{1.0, 50.0}, {0.0, 0.0}};
  m.DepthRange.assign(3, Complex{});
  return m;  // DepthLimits stays empty
}

}  // namespace

// The undo store keeps the starting state of every station in a compact
// form; an edit of any model array must be seen as an edit, and an undo must
// give every array back exactly as it was (a redo the edited one).
TEST(UndoRing, EveryModelArrayComesBackBitForBit) {
  struct EditCase {
    const char* name;
    void (*edit)(LayerModel&);
  };
  // Several edits are chosen because a compact form could miss them: three zeros in place of an
  // empty array, an array of zeros emptied, or three zeros grown to four. In each of these only
  // the length differs.
  const EditCase cases[] = {
      {"a value", [](LayerModel& m) { m.Params[0][2] = 5.0; }},
      {"a value that was not a number", [](LayerModel& m) { m.Params[3][2] = 1.0; }},
      {"zero to minus zero", [](LayerModel& m) { m.ParamRange[3][0].Re = -0.0; }},
      {"minus zero to zero", [](LayerModel& m) { m.Params[2][1] = 0.0; }},
      {"limits where there were none", [](LayerModel& m) { m.ParamLimits[1][0] = {1.0, 2.0}; }},
      {"limits taken away", [](LayerModel& m) { m.ParamLimits[0] = {{}, {}, {}}; }},
      {"a fixed flag set", [](LayerModel& m) { m.ParamFixed[4][2] = 1; }},
      {"a fixed flag cleared", [](LayerModel& m) { m.ThicknessFixed[0] = 0; }},
      {"a thickness range", [](LayerModel& m) { m.ThicknessRange[1] = {2.0, 3.0}; }},
      {"a depth range", [](LayerModel& m) { m.DepthRange[2] = {3.0, 4.0}; }},
      {"an empty array filled", [](LayerModel& m) { m.DepthLimits = {{}, {}, {}}; }},
      {"an array emptied", [](LayerModel& m) { m.ThicknessLimits.clear(); }},
      {"a zero array grown by a zero", [](LayerModel& m) { m.DepthFixed.push_back(0); }},
      {"a layer more",
       [](LayerModel& m) {
         m.Thickness.push_back(40.0);
         m.Depth.push_back(70.0);
       }},
  };
  for (const EditCase& c : cases) {
    UndoFixture f;
    StationData& s = f.p.Profile.Stations[1];
    // Assigns only the LayerModel part of the station, leaving its measured and calculated data as
    // the fixture made them.
    static_cast<LayerModel&>(s) = RichModel();
    // Drops the fixture's plain state, so the rich model becomes the starting state at position 0
    // and the edit must land on position 1.
    UndoInit(f.p.Undo);
    UndoPush(f.p);
    const LayerModel before = s;
    c.edit(s);
    const LayerModel edited = s;
    UndoPush(f.p);
    EXPECT_EQ(f.p.Undo.Position, 1) << c.name << ": the edit was not seen";
    UndoStep(f.p, -1);
    EXPECT_TRUE(BitwiseSameModel(s, before)) << c.name << ": undo";
    UndoStep(f.p, +1);
    EXPECT_TRUE(BitwiseSameModel(s, edited)) << c.name << ": redo";
    // A second undo shows that neither the first undo nor the redo altered the stored starting
    // state.
    UndoStep(f.p, -1);
    EXPECT_TRUE(BitwiseSameModel(s, before)) << c.name << ": undo after redo";
  }
}
