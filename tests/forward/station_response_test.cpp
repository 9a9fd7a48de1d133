/*
 * Checks how raw receiver responses become the values stored in a station, in the time and the
 * frequency domain. A fake modeller hands back the globals Earth or Air, so the expected numbers
 * can be worked out by hand. The station tests fill these globals, build a station with
 * MakeStation, run StationForwardResponse and read Calc: Calc[1] holds the time signal or the
 * phase, Calc[0] the modulus in the frequency domain. The fixture clears the shared globals before
 * each test.
 */
#include "forward/station_response.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "core/complex_math.h"
#include "core/globals.h"
#include "core/services.h"
#include "forward/ves_model.h"
#include "station_state_fixture.h"

namespace {

// A modeller that returns fixed receiver responses: `Earth` for the station's
// model and `Air` for the free-space pass (1e12 Ohm m), masked like the real one.
ararofcomplexM Earth, Air;
// Lets a test tell whether a free-space pass was run or a stored response was used instead.
int Calls = 0;

// The pass is recognised by a first resistivity of exactly 1e12, so a test station must not use
// that value for its own model.
void FakeModeller(StationData& s, const ararofdoubleM& mask, const ProfileData&, ararofcomplexM& R) {
  ++Calls;
  R = s.Params[0][0] == 1e12 ? Air : Earth;
  // A channel is blanked when its mask row is too short or holds MissingValue. Rows beyond the
  // mask stay as they are, which the mode 5 test needs: it has one observed receiver but two
  // response rows.
  for (size_t k = 0; k < R.size(); ++k)
    for (size_t j = 0; j < R[k].size(); ++j)
      if (k < mask.size() && (j >= mask[k].size() || mask[k][j] == MissingValue))
        R[k][j] = {MissingValue, MissingValue};
  // The coil direction test depends on this flag, because a second calculation must find the
  // set-up prepared and leave the factor alone.
  s.Setup.Prepared = true;
  for (ABCDMNOPrecords& rx : s.Setup.Receivers) rx.Work->SegmentEnds = {{0, 0}};
}

class StationResponse : public StationStateTest {
 protected:
  void SetUp() override {
    // The base class has to go first: its reset installs the null modeller, which would otherwise
    // replace the fake one.
    StationStateTest::SetUp();
    Earth.clear();
    Air.clear();
    Calls = 0;
    InstallStationModeller(&FakeModeller);
  }
};

// A station with `receivers` receivers and `channels` observed channels per receiver.
StationData MakeStation(int mode, size_t receivers, size_t channels) {
  StationData s;
  s.Params[0] = {100.0};
  for (int k = 1; k < 5; ++k) s.Params[k] = {0.0};
  s.Setup.Mode = mode;
  s.Setup.Receivers.resize(receivers);
  for (ABCDMNOPrecords& rx : s.Setup.Receivers) rx.Sweeps.resize(1);
  for (int c = 0; c < 2; ++c) {
    s.Data[c].assign(receivers, arofdoubleM(channels, 1.0));
    // Starting from MissingValue lets a test tell a channel that was never calculated from one
    // with a result.
    s.Calc[c].assign(receivers, arofdoubleM(channels, MissingValue));
  }
  // The times belong to the global Project, not to the station, so the station made last decides
  // them: 1 ms, 2 ms and so on.
  Project.Profile.Times.clear();
  for (size_t j = 0; j < channels; ++j) Project.Profile.Times.push_back(1e-3 * (j + 1));
  return s;
}

// Mode 1 is the root of the summed squares, sqrt(1 + 4). Mode 3 gives difference over sum, (1 - 2)
// / 3, and then the sum, 3. Mode 4 divides each signal by its own primary field, and mode 6 by the
// root of all squared primary fields. Mode 65 divides by the summed primary fields, 42: first the
// sum 21, then the first three signals less the last three, 6 - 15.
TEST_F(StationResponse, TimeDomainDataModes) {
  // One channel; receiver signals s_i = i + 1 (s0 = 1 ... s5 = 6), primary fields P_i = 2 (i + 1).
  struct Case {
    int mode;
    size_t receivers;
    arofdoubleM row0, row1;  // expected Calc[1] rows (before the 1e6 factor)
    double primaryCombined;
  } cases[] = {
      {0, 2, {1}, {2}, 0},
      {1, 2, {std::sqrt(5.0)}, {}, std::sqrt(4.0 + 16.0)},
      {2, 2, {1 / (2 + 1e-15)}, {}, 0.5},
      {3, 2, {-1.0 / 3}, {3}, 0},
      {4, 2, {0.5}, {0.5}, 0},
      {6, 3, {1 / std::sqrt(4.0 + 16 + 36)}, {2 / std::sqrt(4.0 + 16 + 36)}, 0},
      {65, 6, {21.0 / 42}, {(6.0 - 15) / 42}, 0},
  };
  for (const Case& c : cases) {
    StationData s = MakeStation(c.mode, c.receivers, 1);
    Earth.clear();
    for (size_t k = 0; k < c.receivers; ++k) {
      // The imaginary part 0.5 must leave no trace, since time signals use the real part alone.
      Earth.push_back({{double(k + 1), 0.5}});
      s.Setup.Receivers[k].PrimaryField = 2.0 * (k + 1);
    }
    StationForwardResponse(s, false, false, true);
    EXPECT_NEAR(s.Calc[1][0][0], c.row0[0] * 1e6, 1e-9 * 1e6) << "mode " << c.mode;
    if (!c.row1.empty()) {
      EXPECT_NEAR(s.Calc[1][1][0], c.row1[0] * 1e6, 1e-9 * 1e6) << "mode " << c.mode;
    }
    // Zero marks the modes whose combined primary field is not checked.
    if (c.primaryCombined != 0) {
      EXPECT_NEAR(s.Setup.PrimaryCombined, c.primaryCombined, 1e-12) << "mode " << c.mode;
    }
  }
}

// The phase is that of the negated value: 0.5 - 0.5i gives atan2(0.5, -0.5) = 135 degrees, and a
// positive real 0.5 gives 180. Mode 98 is the exception in the table, where a real part of zero
// yields phase 0.
TEST_F(StationResponse, FrequencyDomainDataModes) {
  TimeDomain = false;
  // One frequency; receiver 0 (and 1) responses over the earth and over air.
  struct Case {
    // Normalisation 2 of mode 5 works on the difference of the two receivers. It is 2 - 5 = -3
    // over the earth and 1 - 3 = -2 over air, so the result is (-3 + 2) / -2 = 0.5.
    int mode, normalization;
    ararofcomplexM air, earth;
    double modulus, phase;  // of row 0
  } cases[] = {
      {0, 2, {}, {{{-1, -1}}}, std::sqrt(2.0), 45},                // as is: phase of -R
      {9, 2, {}, {{{3, 4}}, {{0, 1}}}, 5, MissingValue},           // modulus ratio only
      {7, 2, {{{2, 0}}}, {{{1, 1}}}, std::sqrt(0.5), 135},         // 1 - R/FC0 = 0.5 - 0.5i
      {98, 2, {{{4, 3}}}, {{{2, 2}}}, 0.5, 0},                     // Im of 1 - R/Re(FC): real part 0, phase 0
      {99, 2, {{{4, 2}}}, {{{2, 1}}}, 0.5, 180},                   // 1 - R/FC (no dipole field)
      {5, 1, {{{9, 9}}, {{1, 0}}}, {{{9, 9}}, {{3, 0}}}, 2, 180},  // (p - FC1)/FC1, p = -2 R1
      {5, 2, {{{1, 0}}, {{3, 0}}}, {{{2, 0}}, {{5, 0}}}, 0.5, MissingValue},  // ((d - p) - D)/D
  };
  for (const Case& c : cases) {
    // Free-space responses are kept in a global, so a case must not inherit those of the case
    // before it. The reset also touches the domain switch, which is therefore set again.
    ResetGlobalsToDefaults();
    TimeDomain = false;
    FemNormalizationMode = c.normalization;
    StationData s = MakeStation(c.mode, c.earth.size(), 1);
    Air = c.air;
    Earth = c.earth;
    StationForwardResponse(s, false, false, true);
    EXPECT_NEAR(s.Calc[0][0][0], c.modulus, 1e-12) << "mode " << c.mode;
    if (c.phase != MissingValue) {
      EXPECT_NEAR(s.Calc[1][0][0], c.phase, 1e-9) << "mode " << c.mode;
    }
  }
}

TEST_F(StationResponse, ModeZeroMasksUnobservedChannelsAndModeTwoGuardsZero) {
  StationData s = MakeStation(0, 1, 3);
  // The missing value in Data[1] alone is enough to mask the channel, although Data[0] still has a
  // number there.
  s.Data[1][0][1] = MissingValue;
  Earth = {{{2e-6, 0}, {3e-6, 0}, {4e-6, 0}}};
  StationForwardResponse(s, false, false, true);
  EXPECT_EQ(s.Calc[1][0], (arofdoubleM{2, MissingValue, 4}));

  StationData r = MakeStation(2, 2, 1);
  Earth = {{{3.0, 0}}, {{0.0, 0}}};
  StationForwardResponse(r, false, false, true);
  // The 1e-15 added to the second receiver's signal keeps the ratio finite when that signal is
  // zero.
  EXPECT_DOUBLE_EQ(r.Calc[1][0][0], 3.0 / 1e-15 * 1e6);
}

TEST_F(StationResponse, StationWithoutLayersIsUntouched) {
  StationData s = MakeStation(0, 1, 2);
  s.Params[0].clear();
  Earth = {{{1, 0}, {1, 0}}};
  // An empty Params[0] ends the calculation before the modeller is called, even with the dependent
  // values requested.
  StationForwardResponse(s, true, true, false);
  EXPECT_EQ(Calls, 0);
  EXPECT_FALSE(s.ResponseValid);
  EXPECT_EQ(s.Calc[1][0][0], MissingValue);
}

// Gives a response of modulus 1 whose negative has the wanted phase, because the calculation takes
// the phase of -R.
Complex PhaseOfMinus(double degrees) {
  const double a = degrees * std::numbers::pi / 180;
  return {-std::cos(a), -std::sin(a)};
}

// An earlier phase is compared with the next one and moved by 180 degrees when they differ by more
// than 140. For -170 and 175 the difference is -345, so the first becomes 10. The limit itself
// does not count, the last phase is the reference and stays, and mode 99 is not unwrapped at all.
TEST_F(StationResponse, FrequencyDomainPhaseUnwrapping) {
  TimeDomain = false;
  struct Case {
    int mode;
    double first, second;
    double wantFirst;
  } cases[] = {
      {0, -170, 175, 10},   // -345 < -140: +180
      {0, 170, -175, -10},  // 345 > 140: -180
      {0, -40, 100, -40},   // exactly -140 stays
      {0, 100, -40, 100},   // exactly 140 stays
      {99, -170, 175, -170},
  };
  for (const Case& c : cases) {
    StationData s = MakeStation(c.mode, 1, 2);
    Earth = {{PhaseOfMinus(c.first), PhaseOfMinus(c.second)}};
    FemCorrections.assign(11, {});
    FemCorrections[0] = {{-1, 0}, {-1, 0}};  // stored: no free-space pass; 1 - R/(-1) = 1 + R
    if (c.mode == 99)
      Earth = {{ComplexSub(PhaseOfMinus(c.first), {1, 0}), ComplexSub(PhaseOfMinus(c.second), {1, 0})}};
    StationForwardResponse(s, false, false, true);
    EXPECT_NEAR(s.Calc[1][0][0], c.wantFirst, 1e-9) << c.mode << " " << c.first << " " << c.second;
    EXPECT_NEAR(s.Calc[1][0][1], c.second, 1e-9);
    EXPECT_NEAR(s.Calc[0][0][0], 1.0, 1e-12);
  }
}

TEST_F(StationResponse, NegatePhaseGivesAbsoluteArcTangent) {
  TimeDomain = false;
  // Without the switch, 1 - i would give the phase of -1 + i, which is 135 degrees instead of 45.
  NegatePhase = true;
  StationData s = MakeStation(0, 1, 1);
  Earth = {{{1.0, -1.0}}};
  StationForwardResponse(s, false, false, true);
  EXPECT_NEAR(s.Calc[1][0][0], 45.0, 1e-12);
}

TEST_F(StationResponse, ModeSevenStoresFreeSpaceResponseOnce) {
  TimeDomain = false;
  StationData s = MakeStation(7, 1, 2);
  Air = {{{2, 0}, {0, 4}}};
  Earth = {{{1, 1}, {0, 2}}};
  StationForwardResponse(s, false, false, true);
  // One run for free space and one for the earth. The second calculation adds a single run,
  // because the stored free-space response is used again.
  EXPECT_EQ(Calls, 2);
  ASSERT_EQ(FemCorrections[0].size(), 2u);
  EXPECT_EQ(FemCorrections[0][1], (Complex{0, 4}));
  // 1 - (1 + i)/2 = 0.5 - 0.5i; 1 - 2i/4i = 0.5
  EXPECT_NEAR(s.Calc[0][0][0], std::sqrt(0.5), 1e-12);
  EXPECT_NEAR(s.Calc[0][0][1], 0.5, 1e-12);
  EXPECT_EQ(s.Data[0][0], (arofdoubleM{1.0, 1.0}));  // observed values restored
  // The pass swaps in the 1e12 model, so the station's own resistivity has to come back
  // afterwards.
  EXPECT_EQ(s.Params[0][0], 100.0);
  StationForwardResponse(s, false, false, true);
  EXPECT_EQ(Calls, 3);
}

TEST_F(StationResponse, ModesNinetyEightAndNinetyNine) {
  TimeDomain = false;
  // 99: no prepared node vectors, so the dipole field is 0 and the stored response is used.
  StationData s = MakeStation(99, 2, 1);
  Air = {{{4, 2}}, {{2, 0}}};
  Earth = {{{2, 1}}, {{1, 1}}};
  StationForwardResponse(s, false, false, true);
  EXPECT_EQ(Calls, 2);
  EXPECT_TRUE(s.ResponseValid);                         // the free-space pass ends with the complete steps
  EXPECT_NEAR(s.Calc[0][0][0], 0.5, 1e-12);             // 1 - (2+i)/(4+2i)
  EXPECT_NEAR(s.Calc[0][1][0], std::sqrt(0.5), 1e-12);  // 1 - (1+i)/2 = 0.5 - 0.5i
  // 98: imaginary part of 1 - R / Re(free space).
  FemCorrections.assign(11, {});
  StationData t = MakeStation(98, 1, 1);
  Air = {{{4, 3}}};
  Earth = {{{2, 2}}};
  StationForwardResponse(t, false, false, true);
  // Mode 98 stores only the real part of the free-space response, so 4 + 3i becomes 4.
  EXPECT_EQ(FemCorrections[0][0], (Complex{4, 0}));
  EXPECT_NEAR(t.Calc[0][0][0], 0.5, 1e-12);  // 1 - (2 + 2i)/4 = 0.5 - 0.5i -> (0, -0.5)
}

TEST_F(StationResponse, ModeFiveNormalisation) {
  TimeDomain = false;
  FemNormalizationMode = 1;
  StationData s = MakeStation(5, 1, 1);
  // The first receiver is 9 + 9i in both passes, so any use of it under normalisation 1 would
  // spoil the expected 2.
  Air = {{{9, 9}}, {{1, 0}}};
  Earth = {{{9, 9}}, {{3, 0}}};
  StationForwardResponse(s, false, false, true);
  // FC[1] = -2; p = -6; (p - FC1)/FC1 = (-6 + 2)/(-2) = 2
  EXPECT_NEAR(s.Calc[0][0][0], 2.0, 1e-12);
}

TEST_F(StationResponse, CoilDirectionsAreCorrectedOnceOnLoopStations) {
  MenuChecks.CorrectCoilDirections = true;
  StationData s = MakeStation(0, 1, 4);
  s.Setup.TxType = TxLoop;
  s.Setup.Receivers[0].RxType = RxLoopHz;
  // Three of the four observed signs oppose the positive response, so Factor turns to -1 and the
  // calculated row changes sign with it.
  s.Data[1][0] = {-1, -1, -1, 1};
  Earth = {{{1e-6, 0}, {1e-6, 0}, {1e-6, 0}, {1e-6, 0}}};
  StationForwardResponse(s, false, false, true);
  EXPECT_EQ(s.Setup.Receivers[0].Factor, -1.0);
  EXPECT_EQ(s.Calc[1][0], (arofdoubleM{-1, -1, -1, -1}));
  // The set-up is now prepared: no second flip.
  StationForwardResponse(s, false, false, true);
  EXPECT_EQ(s.Setup.Receivers[0].Factor, -1.0);
  EXPECT_EQ(s.Calc[1][0], (arofdoubleM{1, 1, 1, 1}));  // the fake modeller ignores the factor
  // An electric receiver is never flipped.
  StationData e = MakeStation(0, 1, 4);
  e.Setup.TxType = TxLoop;
  // All four signs disagree here, yet Factor keeps its 1.
  e.Data[1][0] = {-1, -1, -1, -1};
  StationForwardResponse(e, false, false, true);
  EXPECT_EQ(e.Setup.Receivers[0].Factor, 1.0);
}

TEST_F(StationResponse, RawOnlyAndDependentValues) {
  StationData s = MakeStation(0, 1, 2);
  s.Setup.Receivers[0].RxType = RxLoopHz;
  s.Setup.Receivers[0].RxSize = 1;
  s.Setup.Receivers[0].TxSize = 100;
  s.Setup.TxType = TxLoop;
  Earth = {{{1e-6, 0}, {2e-7, 0}}};
  VesRecord v;
  v.PosA = -10;
  v.PosB = 10;
  v.PosM = -1;
  v.PosN = 1;
  s.Ves = {v};
  PrepareVesRecords(s.Ves);
  MtRecord m;
  m.Period = 1;
  s.Mt = {m};
  // With the last argument true the work stops after the signals, so resistivities stay missing
  // and the response is not marked valid, whatever the other two flags request.
  StationForwardResponse(s, true, true, true);
  EXPECT_FALSE(s.ResponseValid);
  EXPECT_EQ(s.Calc[0][0][0], MissingValue);
  EXPECT_EQ(s.Ves[0].RhoCalc, MissingValue);
  StationForwardResponse(s, true, true, false);
  EXPECT_TRUE(s.ResponseValid);
  EXPECT_NE(s.Calc[0][0][0], MissingValue);  // late-time apparent resistivity
  // Over a uniform half-space the apparent resistivity equals the true one, here 100, for both the
  // direct-current and the magnetotelluric record.
  EXPECT_NEAR(s.Ves[0].RhoCalc, 100.0, 1e-6);
  EXPECT_NEAR(s.Mt[0].RhoCalc, 100.0, 1e-9);
}

// Without node vectors the field is 0. Otherwise it is (3 z² / r² - 1) / (4 pi r³): the offset (3,
// 4) gives r = 5 and, at z = 0, -1 / (4 pi 125). Raising the receiver by 5 makes r² = 50.
TEST_F(StationResponse, DipolePrimaryField) {
  multireceiver setup;
  setup.Receivers.resize(1);
  EXPECT_EQ(DipolePrimaryField(setup, 0), 0.0);
  setup.Receivers[0].Work->NodeVectors = {{{3, 4}}};
  EXPECT_NEAR(DipolePrimaryField(setup, 0), -1 / (4 * std::numbers::pi * 125), 1e-15);
  setup.RxElevation = 5;
  const double r = std::sqrt(50.0);
  EXPECT_NEAR(DipolePrimaryField(setup, 0), (3 * 25 / 50.0 - 1) / (4 * std::numbers::pi * r * r * r), 1e-15);
}

}  // namespace
