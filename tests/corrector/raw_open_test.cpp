#include <gtest/gtest.h>

#include <cmath>

#include "core/field_data_file.h"
#include "core/project_state.h"
#include "core/temp_folder.h"
#include "corrector/corrector_data.h"
#include "corrector/corrector_edits.h"
#include "corrector/decay_fit.h"
#include "corrector/field_data_export.h"
#include "corrector_fixture.h"

using namespace corrector;

namespace {

datarec Record(int station, int component, double pulse, const std::string& file, int gates = 12, double t0 = 1e-5) {
  datarec r;
  r.Station = station;
  r.Component = component;
  r.Pulse = pulse;
  r.FileName = file;
  r.Name = "rec" + std::to_string(station);
  r.X = 100.0 * station;
  r.Y = 5.0 * station;
  r.Current = 10;
  r.Active = true;
  r.Geometry = LoopGeometry(50, 50, 3.0);
  for (int g = 0; g < gates; ++g) {
    const double t = t0 * std::pow(10.0, 2.0 * g / (gates - 1));
    r.Samples.push_back({t, (component + 1) * 1e-6 * std::pow(t, -2.5)});
  }
  return r;
}

}  // namespace

TEST(RawOpen, ComponentsOfOneStackShareEntries) {
  CorrectorState s;
  ASSERT_TRUE(OpenRawRecords(s, {Record(0, CompZ, 1e-3, "a"), Record(0, CompX, 1e-3, "a"), Record(0, CompY, 1e-3, "a")},
                             ArrayCentral, 0));
  ASSERT_EQ(s.CorrStations.size(), 1u);
  const corrector::stat& st = s.CorrStations[0];
  EXPECT_EQ(st.Stacks, 1);
  ASSERT_EQ(st.Gates.size(), 12u);
  for (const avsentry& e : st.Gates)
    for (int slot = 0; slot < 6; ++slot) EXPECT_NE(e.Values[slot], MissingValue) << slot;
  EXPECT_EQ(st.Moment, 2500);
  EXPECT_NEAR(st.Gates[0].Values[5], ApparentResistivity(true, st.Gates[0].Values[4], st.Gates[0].Time, 2500, 1e-3),
              1e-12);
  EXPECT_EQ(s.ComponentCount, 6);
  EXPECT_EQ(s.CurrentStation, 0);
  EXPECT_EQ(s.CurrentComponent, 2);
  EXPECT_EQ(s.ExportCount, 12);
}

TEST(RawOpen, StacksFilesInactiveRecordsAndMissingComponents) {
  datarec z2 = Record(0, CompZ, 1e-3, "b", 10, 2e-5);  // other gate times: a stack of its own
  datarec off = Record(0, CompZ, 1e-3, "a");
  off.Active = false;
  CorrectorState s;
  ASSERT_TRUE(OpenRawRecords(s, {Record(0, CompX, 1e-3, "a"), z2, off, Record(1, CompX, 5e-4, "a")}, ArrayCentral, 0));
  ASSERT_EQ(s.CorrStations.size(), 2u);
  const corrector::stat& st = s.CorrStations[0];
  EXPECT_EQ(st.Stacks, 2);
  EXPECT_EQ(st.Gates.size(), 22u);
  for (const avsentry& e : st.Gates) {
    // Each stack has entries for its own component only.
    if (e.Stack == 0)
      EXPECT_EQ(e.Values[4], MissingValue);
    else
      EXPECT_EQ(e.Values[0], MissingValue);
  }
  EXPECT_EQ(st.Name, "a b ");  // stacks of two files
  EXPECT_EQ(s.FileNames, (arofstrM{"a", "b"}));
  EXPECT_FALSE(s.ComponentEnabled[1]);
  EXPECT_EQ(s.ReferenceLevels[1], 0);
  EXPECT_GT(s.ReferenceLevels[2], 0);
  // Nothing active: no stations, state kept.
  CorrectorState kept = s;
  datarec dead = Record(3, CompZ, 1e-3, "c");
  dead.Active = false;
  EXPECT_FALSE(OpenRawRecords(kept, {dead}, ArrayCentral, 0));
  EXPECT_EQ(kept.CorrStations, s.CorrStations);
}

TEST(RawOpen, PulsesAreNormalisedToTheLongest) {
  CorrectorState s;
  ASSERT_TRUE(OpenRawRecords(s, {Record(0, CompZ, 1e-3, "a"), Record(0, CompZ, 4e-3, "a")}, ArrayCentral, 0));
  const corrector::stat& st = s.CorrStations[0];
  EXPECT_EQ(st.Pulse, 4e-3);
  const avsentry& shortPulse = st.Gates[0];
  EXPECT_EQ(shortPulse.Pulse, 1e-3);
  EXPECT_NEAR(ApparentResistivity(true, shortPulse.Values[4], shortPulse.Time, st.Moment, 4e-3), shortPulse.Values[5],
              1e-6 * shortPulse.Values[5]);
}

TEST(RawOpen, PositionsAlongANorthSouthLine) {
  arofstat st(4);
  const double ys[] = {300, 0, 200, 100};
  for (int i = 0; i < 4; ++i) {
    st[i].X = 1000 + 0.1 * ys[i];
    st[i].Y = ys[i];
  }
  ComputeStationPositions(st);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(st[i].Y, 100.0 * i);
    EXPECT_NEAR(st[i].Position, 100.0 * i * std::sqrt(1.01), 1e-6);
  }
  arofstat two(2);
  two[1].X = 3;
  two[1].Y = 4;
  ComputeStationPositions(two);
  EXPECT_EQ(two[1].Position, 5);
}

TEST(CorrectorEdits, StackSelectionDragAndBuffers) {
  CorrectorState s = StateOf({SyntheticStation(2, 10, 0.02, 1)});
  corrector::stat& st = s.CorrStations[0];
  st.Gates[12].Values[5] = MissingValue;
  SelectStack(s, 11, 0, true);  // a signal point of stack 1
  for (const avsentry& e : st.Gates) {
    EXPECT_EQ(e.Marks[4], e.Stack == 1 ? 1 : 0);
    EXPECT_EQ(e.Marks[0], 0);
  }
  SelectStack(s, 11, 1, false);  // resistivity chart: entries with a resistivity only
  EXPECT_EQ(st.Gates[12].Marks[4], 1);
  EXPECT_EQ(st.Gates[13].Marks[4], 0);
  // Drag with "S": only the grabbed stack moves; signals follow.
  const avsentry before0 = st.Gates[0], before1 = st.Gates[11];
  ShiftResistivity(s, 11, false, st.Gates[11].Values[5] * 2, true, false);
  EXPECT_EQ(st.Gates[0].Values[5], before0.Values[5]);
  EXPECT_NEAR(st.Gates[11].Values[5], 2 * before1.Values[5], 1e-9 * before1.Values[5]);
  EXPECT_NEAR(ApparentResistivity(true, st.Gates[11].Values[4], st.Gates[11].Time, st.Moment, 0), st.Gates[11].Values[5],
              1e-9 * st.Gates[11].Values[5]);
  // Buffers: store 2, change, restore the current component only.
  ASSERT_TRUE(ProcessStation(s, 0, true, 1.0));
  EXPECT_FALSE(BufferInUse(s, 2));
  st.Gates[0].Fitted[0] = 7;
  StoreBuffer(s, 2);
  EXPECT_TRUE(BufferInUse(s, 2));
  const double fitted = st.Gates[0].Fitted[4];
  st.Gates[0].Fitted[4] = 1;
  st.Gates[0].Fitted[0] = 8;
  RestoreBuffer(s, 2, false, true);
  EXPECT_EQ(st.Gates[0].Fitted[4], fitted);
  EXPECT_EQ(st.Gates[0].Fitted[0], 8);
  EXPECT_EQ(ProcessingStatistic(s, 0), "100%");
  RemoveSpline(s);
  EXPECT_EQ(ProcessingStatistic(s, 0), "Z,0%");
  int r = 255, g = 64, b = 0;
  StackShade(r, g, b, 1, 5);
  EXPECT_EQ(r, 204);
  EXPECT_EQ(g, 115);
  EXPECT_EQ(b, 51);
}

TEST(FieldDataExport, CentralLoopReceiversInOrderZXY) {
  CorrectorState s;
  ASSERT_TRUE(OpenRawRecords(s, {Record(0, CompZ, 1e-3, "a"), Record(0, CompX, 1e-3, "a"), Record(0, CompY, 1e-3, "a"),
                                 Record(1, CompZ, 1e-3, "a")},
                             ArrayCentral, 0));
  // Unprocessed: nothing to write.
  SetTimeWindowFromEdits(s);
  EXPECT_TRUE(FieldDataText(s).empty());
  for (int c = 0; c < 3; ++c) {
    s.CurrentComponent = c;
    ASSERT_TRUE(ProcessStation(s, 0, true, 1.0));
  }
  int exported = 0;
  const std::string text = FieldDataText(s, &exported);
  EXPECT_EQ(exported, 1);  // the second station was not processed
  EXPECT_EQ(text.rfind("qorvtem3.0\n1 !number of sounging\n title: rec0\n", 0), 0u) << text.substr(0, 80);
  EXPECT_NE(text.find("3 0 !numer of receivers\n3 !type of receiver/Loop\n0 0 0 !center of receiver, XYZ\n0 0 !XY"),
            std::string::npos);
  const size_t z = text.find("3 !type of receiver"), x = text.find("4 !type of receiver"),
               y = text.find("0 0 0 1 !XY nodes");
  EXPECT_LT(z, x);
  EXPECT_LT(x, y);
  EXPECT_NE(text.find("0 0 1 0 !XY nodes"), std::string::npos);
  EXPECT_NE(text.find("12 !number of points\n#  t(sec) sweep  U(uV) weight\n1  1.00000000000000E-0005 1 "),
            std::string::npos);
}

TEST(FieldDataExport, WindowInterpolationAndCoincidentLoop) {
  CorrectorState s;
  ASSERT_TRUE(OpenRawRecords(s, {Record(0, CompZ, 1e-3, "a", 30)}, ArrayCoincident, 1));
  ASSERT_TRUE(ProcessStation(s, 0, true, 1.0));
  s.ExportMinText = "1e-4";
  s.ExportMaxText = "1e-3";
  SetTimeWindowFromEdits(s);
  EXPECT_DOUBLE_EQ(s.TimeWindowMin, 1e-4 / 1.01);
  arofdoubleM t, v, w;
  ASSERT_TRUE(ChooseExportGates(s, 0, 4, t, v, w));
  for (double time : t) {
    EXPECT_GE(time, 1e-4 / 1.01);
    EXPECT_LE(time, 1e-3 * 1.01);
  }
  const std::string text = FieldDataText(s);
  EXPECT_EQ(text.rfind("qorvtem3.0 bfield\n", 0), 0u);
  EXPECT_NE(text.find("1 0 !numer of receivers\n2 !type of receiver/Loop\n0 0 0 !center of receiver, XYZ\n"
                      "-2.50000000000000E+0001 -2.50000000000000E+0001  2.50000000000000E+0001"),
            std::string::npos);
  // Interpolated: at most 20 log-spaced times inside the station's range.
  s.InterpolateExport = true;
  s.ExportCount = 20;
  s.ExportMinText = "1e-6";
  s.ExportMaxText = "1";
  SetTimeWindowFromEdits(s);
  ASSERT_TRUE(ComputeOutputTimes(s));
  ASSERT_TRUE(ChooseExportGates(s, 0, 4, t, v, w));
  EXPECT_LT(t.size(), 20u);
  EXPECT_GT(t.size(), 5u);
  for (size_t i = 0; i < t.size(); ++i) EXPECT_NEAR(v[i] / SyntheticTruth(t[i], 3e-6), 1, 0.05);
  s.ExportCount = 1;
  TempFolder dir;
  std::string message;
  EXPECT_FALSE(ExportFieldData(dir.File("none.tdf"), s, &message));
  EXPECT_FALSE(message.empty());
}

TEST(FieldDataExport, ExportedFileReadsAsFieldData) {
  CorrectorState s;
  ASSERT_TRUE(OpenRawRecords(s, {Record(0, CompZ, 1e-3, "a"), Record(0, CompX, 1e-3, "a"), Record(1, CompZ, 1e-3, "a"),
                                 Record(1, CompX, 1e-3, "a")},
                             ArrayFixed, 0));
  s.CorrStations[0].Geometry[10] = {-13, 2};
  for (int st = 0; st < 2; ++st)
    for (int c : {0, 2}) {
      s.CurrentComponent = c;
      ASSERT_TRUE(ProcessStation(s, st, true, 1.0));
    }
  SetTimeWindowFromEdits(s);
  TempFolder dir;
  std::string message;
  ASSERT_TRUE(ExportFieldData(dir.File("out.tdf"), s, &message)) << message;
  po P;
  ASSERT_TRUE(ReadTdfFiles(dir.File("out.tdf"), P, &message)) << message;
  ASSERT_EQ(P.Profile.AllStations.size(), 2u);
  const StationData& d = P.Profile.AllStations[0];
  ASSERT_EQ(d.Setup.Receivers.size(), 2u);
  EXPECT_EQ(d.Setup.Receivers[0].RxType, RxHz);
}
