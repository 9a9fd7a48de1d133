/*
 * Feeds small sample texts in the ERA, Podbor, Interpex and Emma formats to their readers and
 * checks the stations, channels, geometry and units that come out. A test writes the text into its
 * temporary folder and calls Read, which runs one reader over a list of files; the result lands in
 * P and the reason for a refusal in message. Damaged inputs are made by cutting or replacing
 * pieces of the samples, so the search strings must go on matching those texts. One Podbor test
 * runs the whole import instead, to see how two reads are merged.
 */
#include "import/loop_readers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "core/station_ops.h"
#include "reader_fixtures.h"

namespace {

class LoopReaderTest : public ReaderFixture {
 protected:
  bool Read(ReaderFunction reader, const arofstrM& files) { return ReadWith(reader, files); }
};

// ---- ERA ----


TEST_F(LoopReaderTest, EraBlocksStationByStation) {
  ASSERT_TRUE(Read(ImportEra, {dir.File("a.tqq", kEra)})) << message;
  const ProfileData& prof = P.Profile;
  ASSERT_EQ(prof.Stations.size(), 2u);
  EXPECT_TIMES(prof.Times, arofdoubleM{0.5e-3, 1e-3, 2e-3, 4e-3, 8e-3});
  const StationData& a = prof.Stations[0];
  EXPECT_EQ(a.Title, "ST12");
  EXPECT_EQ(a.X, 100.0);
  EXPECT_EQ(a.Position, 100.0);
  EXPECT_EQ(a.Y, 200.0);
  EXPECT_EQ(a.TopDepth, 50.0);
  // Outlines are closed: the first corner of the 50 by 40 loop comes again as the fifth point.
  EXPECT_EQ(a.Setup.TxGeometry, (arofcomplexM{{0, 0}, {50, 0}, {50, 40}, {0, 40}, {0, 0}}));
  // h = (Q + B) / 2 = 35, s = c - (P - Q) / 2 = 10.
  EXPECT_EQ(a.Setup.Receivers[0].RxGeometry, (arofcomplexM{{10, 0}, {30, 0}, {30, 35}, {10, 35}, {10, 0}}));
  EXPECT_EQ(a.Setup.Receivers[0].RxType, RxLoopHz);
  EXPECT_EQ(a.Setup.Receivers[0].Sweeps.size(), 1u);
  EXPECT_EQ(a.Setup.Receivers[0].Sweeps[0].PulseType, PulseStep);
  // Records outside F..L are missing; gain 10^(3-1), current 2.
  const arofdoubleM& d = a.Data[1][0];
  EXPECT_EQ(d[0], MissingValue);
  EXPECT_DOUBLE_EQ(d[1], 1000.0);
  EXPECT_DOUBLE_EQ(d[2], 1500.0);
  EXPECT_EQ(d[3], MissingValue);
  EXPECT_EQ(d[4], MissingValue);
  EXPECT_DOUBLE_EQ(a.Weights[1][0][1], 0.98);
  EXPECT_DOUBLE_EQ(a.Weights[1][0][2], 0.95);
  EXPECT_EQ(a.Weights[1][0][4], 1.0);
  const StationData& b = prof.Stations[1];
  // Both stations share the five channels, so the ones this block has no reading for are filled as
  // missing.
  EXPECT_EQ(b.Data[1][0], (arofdoubleM{7, MissingValue, MissingValue, MissingValue, 3}));
  EXPECT_TRUE(prof.Lines.empty());
  EXPECT_EQ(prof.FileName, dir.Path("a.tqq"));
}

TEST_F(LoopReaderTest, EraDamagedBlocksAreRefused) {
  const std::string cut = kEra.substr(0, kEra.find("2 8.0 3 0"));
  // Adding 2 steps over the line break, so just the digit is replaced and the count claims far
  // more lines than the file has.
  const std::string inflated = std::string(kEra).replace(kEra.find("\r\n4\r\n") + 2, 1, "400000");
  const std::string noCurrent = std::string(kEra).replace(kEra.rfind("\r\n1\r\n0\r\n") + 2, 1, "0");
  for (const std::string& text : {std::string("no block here\r\n"), cut, inflated, noCurrent, std::string()}) {
    P = po{};
    EXPECT_FALSE(Read(ImportEra, {dir.File("b.tqq", text)})) << text.size();
  }
  // The refusal names the file and the line where the block broke off: its
  // count of readings is more than the lines left.
  P = po{};
  ASSERT_FALSE(Read(ImportEra, {dir.File("b.tqq", cut)}));
  EXPECT_NE(message.find("Error in data file"), std::string::npos) << message;
  EXPECT_NE(message.find("b.tqq"), std::string::npos) << message;
  EXPECT_NE(message.find("line 31:"), std::string::npos) << message;
}

// ---- Podbor ----


TEST_F(LoopReaderTest, PodborFilesStationByStation) {
  ASSERT_TRUE(Read(ImportPodbor, {dir.File("first.pdb", kPodborA), dir.File("b.pdb", kPodborB),
                                  dir.File("junk.pdb", Crlf({"1", "2", "3", "4", "5 6"}))}))
      << message;
  const ProfileData& prof = P.Profile;
  ASSERT_EQ(prof.Stations.size(), 2u);
  // 0.01 ms and 0.010000001 ms are two channels.
  EXPECT_TIMES(prof.Times, arofdoubleM{1e-5, 1e-4, 1e-3, 0.010000001e-3});
  const StationData& a = prof.Stations[0];
  EXPECT_EQ(a.Title, "first.pdb");  // "Station One" is longer than ten characters
  EXPECT_EQ(a.TopDepth, 15.0);
  EXPECT_EQ(a.Position, 250.0);
  EXPECT_EQ(a.X, 250.0);
  EXPECT_EQ(a.Y, 300.0);
  // The receiver at distance 100, azimuth 90, is moved to the origin.
  const arofcomplexM& rx = a.Setup.Receivers[0].RxGeometry;
  EXPECT_NEAR(rx[0].Re, -10, 1e-9);
  EXPECT_NEAR(rx[0].Im, -10, 1e-9);
  EXPECT_NEAR(rx[2].Im, 10, 1e-9);
  const arofcomplexM& tx = a.Setup.TxGeometry;
  // Opposite corners 0 and 2 average to the loop's centre. Moving the receiver from 100 along
  // azimuth 90 to the origin takes the transmitter to (0, -100).
  EXPECT_NEAR((tx[0].Re + tx[2].Re) / 2, 0, 1e-9);
  EXPECT_NEAR((tx[0].Im + tx[2].Im) / 2, -100, 1e-9);
  EXPECT_NEAR(tx[2].Re - tx[0].Re, 100, 1e-9);
  EXPECT_EQ(a.Data[1][0], (arofdoubleM{2000, 1000, 500, MissingValue}));
  const StationData& b = prof.Stations[1];
  EXPECT_EQ(b.Title, "AB");
  // Corner 2 lies half a side from the centre at the origin in each direction: 40 / 2 and 60 / 2.
  EXPECT_EQ(b.Setup.TxGeometry[2], (Complex{20, 30}));  // the 40 x 60 rectangle of line 6
  EXPECT_EQ(b.Data[1][0], (arofdoubleM{MissingValue, MissingValue, MissingValue, 8000}));
}

TEST_F(LoopReaderTest, PodborWithNothingReadableFails) {
  // The same junk file is skipped beside good ones, but alone it leaves no station and the read
  // fails.
  EXPECT_FALSE(Read(ImportPodbor, {dir.File("junk.pdb", Crlf({"1", "2", "3", "4", "5 6"}))}));
  const std::string cut = kPodborA.substr(0, kPodborA.find("1 1"));
  const std::string noCurrent = std::string(kPodborA).replace(kPodborA.find("\r\n2\r\n") + 2, 1, "0");
  const std::string inflated = std::string(kPodborA).replace(kPodborA.find("\r\n3\r\n") + 2, 1, "3000");
  for (const std::string& text : {cut, noCurrent, inflated}) {
    P = po{};
    EXPECT_FALSE(Read(ImportPodbor, {dir.File("bad.pdb", text)}));
  }
}

TEST_F(LoopReaderTest, PodborAddsToAProjectThroughTheDispatcher) {
  ASSERT_TRUE(ImportFiles(5, {dir.File("first.pdb", kPodborA)}));
  ASSERT_EQ(P.Profile.AllStations.size(), 1u);
  prompt.answers = {true};  // "Add data in existing project": Yes
  ASSERT_TRUE(ImportFiles(5, {dir.File("b.pdb", kPodborB)}));
  ASSERT_EQ(P.Profile.AllStations.size(), 2u);
  // The old station keeps its readings and is missing at the new channel;
  // the new one is missing where only the old one has readings.
  const StationData* a = nullptr;
  const StationData* b = nullptr;
  // Picks the stations by title, so the test does not depend on the order the installation gives
  // them.
  for (const StationData& s : P.Profile.AllStations) (s.Title == "AB" ? b : a) = &s;
  ASSERT_TRUE(a && b);
  // Looked up by time, because installing may move a channel to another index.
  EXPECT_DOUBLE_EQ(SignalAt(P, *a, 1e-5), 2000);
  EXPECT_EQ(SignalAt(P, *a, 0.010000001e-3), MissingValue);
  EXPECT_EQ(SignalAt(P, *b, 1e-3), MissingValue);
  EXPECT_DOUBLE_EQ(SignalAt(P, *b, 0.010000001e-3), 8000);
  for (const StationData& s : P.Profile.AllStations) EXPECT_EQ(s.Data[1][0].size(), 4u);
}

// ---- Interpex ----


TEST_F(LoopReaderTest, InterpexFilesStationByStation) {
  ASSERT_TRUE(Read(ImportInterpex, {dir.File("s1.tem", kInterpex), dir.File("none.tem", "no kind\r\n"),
                                    dir.File("c.tem", kInterpexCoincident)}))
      << message;
  const ProfileData& prof = P.Profile;
  ASSERT_EQ(prof.Stations.size(), 2u);
  // The same time in two sweeps makes two channels, keyed by sweep number.
  EXPECT_TIMES(prof.Times, arofdoubleM{1e-4, 1e-3, 1e-4});
  // Holds the sweep number of a channel, counted from 1; it keeps the two channels at 0.1 ms
  // apart.
  EXPECT_EQ(prof.Currents, (arofdoubleM{1, 1, 2}));
  const StationData& a = prof.Stations[0];
  EXPECT_EQ(a.Title, "s1.tem");
  EXPECT_EQ(a.Position, 1.0);
  EXPECT_EQ(a.TopDepth, 12.5);
  EXPECT_EQ(a.X, 1000.0);
  EXPECT_EQ(a.Y, 2000.0);
  EXPECT_EQ(a.Setup.TxGeometry[2], (Complex{50, 40}));
  const ABCDMNOPrecords& rx = a.Setup.Receivers[0];
  EXPECT_EQ(rx.RxType, RxHz);
  EXPECT_EQ(rx.RxGeometry[0], (Complex{50, 0}));
  ASSERT_EQ(rx.Sweeps.size(), 2u);
  // A quarter period at 25 Hz: 1 / (4 * 25) = 0.01 s.
  EXPECT_DOUBLE_EQ(rx.Sweeps[0].Pulse, 0.01);
  EXPECT_DOUBLE_EQ(rx.Sweeps[0].RampFront, 10e-6);
  EXPECT_DOUBLE_EQ(rx.Sweeps[1].Pause, 1.0 / 300);
  ASSERT_EQ(rx.Gates.size(), 3u);
  // Gates count sweeps from 0, so sweep 1 here is the one keyed 2 in Currents.
  EXPECT_EQ(rx.Gates[2].Sweep, 1);
  EXPECT_DOUBLE_EQ(rx.Gates[2].Pulse, 1.0 / 300);
  // nV scaled to uV and divided by each sweep's current.
  EXPECT_DOUBLE_EQ(a.Data[1][0][0], 0.2);
  EXPECT_DOUBLE_EQ(a.Data[1][0][1], 0.02);
  EXPECT_DOUBLE_EQ(a.Data[1][0][2], 0.02);
  const StationData& c = prof.Stations[1];
  // Positions count the stations read, not the files: the skipped none.tem leaves no gap.
  EXPECT_EQ(c.Position, 2.0);
  const ABCDMNOPrecords& crx = c.Setup.Receivers[0];
  EXPECT_EQ(crx.RxType, RxLoopHz);
  EXPECT_EQ(crx.RxGeometry, c.Setup.TxGeometry);
  EXPECT_TRUE(crx.DfDt);  // its units ("uV/m2/A") give it as a voltage
  EXPECT_DOUBLE_EQ(c.Data[1][0][0], 7.0);  // per ampere already
}

// A coincident loop records the field B unless its units line states a
// voltage (dB/dt); the other arrays are dB/dt whatever the line says.
TEST_F(LoopReaderTest, InterpexCoincidentLoopsAreTheFieldUnlessTheUnitsStateAVoltage) {
  // The word "values" begins with a v but states no voltage, so that letter alone must not decide.
  const struct {
    const char* units;
    bool dfdt;
  } cases[] = {{"uV/m2/A", true}, {"nV/m^2", true}, {"mV/A", true}, {"Volts", true},
               {"nT", false},      {"pT/A", false},  {"values", false}, {"", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.units);
    P = po{};
    const std::string text = Crlf({"COHZ 0 0 0", "l2", "l3", "l4", "1 0 25", "40 0 0 40", c.units, "1 0.1 7"});
    ASSERT_TRUE(Read(ImportInterpex, {dir.File("c.tem", text)})) << message;
    const ABCDMNOPrecords& rx = P.Profile.Stations[0].Setup.Receivers[0];
    EXPECT_EQ(rx.RxType, RxLoopHz);
    EXPECT_EQ(rx.DfDt, c.dfdt);
  }
  P = po{};
  const std::string central = Crlf({"CLHZ 0 0 0", "l2", "l3", "l4", "1 0 25", "40 0 0 40", "nT", "1 0.1 7"});
  ASSERT_TRUE(Read(ImportInterpex, {dir.File("l.tem", central)})) << message;
  EXPECT_TRUE(P.Profile.Stations[0].Setup.Receivers[0].DfDt);
}

TEST_F(LoopReaderTest, InterpexWithoutStationOrWithDamageFails) {
  EXPECT_FALSE(Read(ImportInterpex, {dir.File("none.tem", "no kind\r\n")}));
  // The pulse length is derived from the frequency, so a zero here leaves none to work with.
  const std::string noFrequency = std::string(kInterpex).replace(kInterpex.find("2 10 25"), 7, "2 10 0");
  const std::string cut = kInterpex.substr(0, kInterpex.find("100 50"));
  for (const std::string& text : {noFrequency, cut}) {
    P = po{};
    EXPECT_FALSE(Read(ImportInterpex, {dir.File("bad.tem", text)}));
  }
}

// ---- Emma ----


TEST_F(LoopReaderTest, EmmaFileStationByStation) {
  ASSERT_TRUE(Read(ImportEmma, {dir.File("e1.tem", kEmma)})) << message;
  const ProfileData& prof = P.Profile;
  ASSERT_EQ(prof.Stations.size(), 1u);
  // Readings at 1 ms exist in both sweeps, so that time appears twice, told apart by the sweep
  // numbers 1 and 2 in Currents.
  EXPECT_TIMES(prof.Times, arofdoubleM{1e-3, 1e-3, 2e-3});
  EXPECT_EQ(prof.Currents, (arofdoubleM{1, 2, 1}));
  const StationData& s = prof.Stations[0];
  EXPECT_EQ(s.Title, "e1.tem");
  EXPECT_EQ(s.Position, 1.0);
  EXPECT_EQ(s.Setup.TxType, TxLine);
  EXPECT_EQ(s.Setup.TxGeometry, (arofcomplexM{{-100, 0}, {100, 0}}));
  EXPECT_EQ(s.Setup.TxElevation, 1.0);
  EXPECT_EQ(s.Setup.RxElevation, 2.0);
  const ABCDMNOPrecords& rx = s.Setup.Receivers[0];
  EXPECT_EQ(rx.RxType, RxHz);
  EXPECT_EQ(rx.RxGeometry, (arofcomplexM{{50, 0}, {50, 0}}));
  EXPECT_TRUE(rx.DfDt);
  ASSERT_EQ(rx.Sweeps.size(), 2u);
  // Pairs of time and current: up to 1 at 0.1 ms and back to 0 at 0.2 ms.
  EXPECT_EQ(rx.Sweeps[0].UserShape, (arofcomplexM{{0, 0}, {1e-4, 1}, {2e-4, 0}}));
  EXPECT_EQ(rx.Sweeps[1].UserShape, (arofcomplexM{{0, 1}, {1e-3, 0}}));
  ASSERT_EQ(rx.Gates.size(), 3u);
  EXPECT_EQ(rx.Gates[1].Sweep, 1);
  // For this format Pulse carries the sweep number counted from 1, unlike Sweep, which starts at
  // 0.
  EXPECT_EQ(rx.Gates[1].Pulse, 2.0);
  EXPECT_EQ(s.Data[1][0], (arofdoubleM{5, 6, 3}));
  // The weight is 1 - error / signal: 1 - 0.5 / 5 here and 1 - 0.6 / 6 for the next reading, both
  // 0.9.
  EXPECT_DOUBLE_EQ(s.Weights[1][0][0], 0.9);
  EXPECT_DOUBLE_EQ(s.Weights[1][0][1], 0.9);
}

TEST_F(LoopReaderTest, EmmaGeometriesAndApparentResistivity) {
  // A circle of radius 50 with its data as apparent resistivity, a
  // coincident rectangle, and an electric dipole receiver.
  const std::string circle = Crlf({"t", "12 3", "10 20 0 0 0 0", "50", "4", "0 1", "0", "0", "1e-3 100 1 1"});
  // The receiver position 9 9 has no effect, as a coincident receiver takes the outline of the
  // transmitter.
  const std::string coincident = Crlf({"t", "14 3", "0 0 0 9 9 0", "40 20", "1", "0 1", "0", "0", "1e-3 2 0 1"});
  const std::string dipole = Crlf({"t", "3 4", "0 0 0 30 0 0", "1", "0 1", "0", "0", "1e-3 2 0 1"});
  ASSERT_TRUE(Read(ImportEmma, {dir.File("c.tem", circle), dir.File("q.tem", coincident), dir.File("d.tem", dipole)}))
      << message;
  const auto& st = P.Profile.Stations;
  ASSERT_EQ(st.size(), 3u);
  EXPECT_EQ(st[0].Setup.TxType, TxLoop);
  // The circle becomes a polygon of ten sides, with the first corner repeated to close it.
  EXPECT_EQ(st[0].Setup.TxGeometry.size(), 11u);
  // Centre (10, 20) less the radius 50 along x.
  EXPECT_EQ(st[0].Setup.TxGeometry[0], (Complex{-40, 20}));
  constexpr double mu0 = 1.2566370614359173e-06;
  const double S = std::numbers::pi * 2500, t = 1e-3, rho = 100;
  // The given resistivity of 100 is turned back into a signal: pi * rho * t / mu0 is 250000, its
  // power 1.5 is 1.25e8, and the result is about 3.95e-3.
  EXPECT_NEAR(st[0].Data[1][0][0], 1e6 * S * mu0 / (20 * t * std::pow(std::numbers::pi * rho * t / mu0, 1.5)), 1e-12);
  EXPECT_EQ(st[1].Setup.Receivers[0].RxType, RxLoopHz);
  EXPECT_EQ(st[1].Setup.Receivers[0].RxGeometry, st[1].Setup.TxGeometry);
  EXPECT_EQ(st[1].Setup.TxGeometry[2], (Complex{20, 10}));
  EXPECT_EQ(st[2].Setup.TxType, TxVMD);
  EXPECT_EQ(st[2].Setup.Receivers[0].RxType, RxExy);
  // The first entry is the position from the file; the second is not that point again, as for the
  // Hz receiver, but (1, 0).
  EXPECT_EQ(st[2].Setup.Receivers[0].RxGeometry, (arofcomplexM{{30, 0}, {1, 0}}));
  EXPECT_FALSE(st[2].Setup.Receivers[0].DfDt);
}

TEST_F(LoopReaderTest, EmmaDamagedFilesAreRefused) {
  const std::string unknownCode = std::string(kEmma).replace(kEmma.find("8 3"), 3, "6 3");
  // Asks for sweep 3 where the file defines two. The sample has % between these fields, which the
  // reader accepts as a separator.
  const std::string noSweep = std::string(kEmma).replace(kEmma.find("1e-3%6%0.6%2"), 12, "1e-3 6 0.6 3");
  const std::string inflated = std::string(kEmma).replace(kEmma.find("0 2\r\n"), 3, "0 2000000");
  // This number is far below the smallest 32-bit int, about -2.1e9, so it must be caught before it
  // is narrowed to one.
  const std::string sweepBeyondInt = std::string(kEmma).replace(kEmma.find("1e-3 5 0.5 1"), 12, "1e-3 5 0.5 -6812564246");
  for (const std::string& text : {unknownCode, noSweep, inflated, sweepBeyondInt, std::string("t\r\n1\r\n")}) {
    P = po{};
    EXPECT_FALSE(Read(ImportEmma, {dir.File("bad.tem", text)}));
  }
}

}  // namespace
