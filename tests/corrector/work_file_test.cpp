#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "core/temp_folder.h"
#include "corrector/work_file.h"
#include "corrector_fixture.h"

using namespace corrector;

namespace {

arofdoubleM Reals(const std::string& bytes) {
  arofdoubleM v(bytes.size() / 8);
  std::memcpy(v.data(), bytes.data(), v.size() * 8);
  return v;
}

CorrectorState Sample() {
  corrector::stat a = SyntheticStation(2, 50, 0.02, 1);
  a.Name = "ab";
  a.Position = 12.5;
  a.X = 1000;
  a.Y = 2000;
  a.Z = 35;
  a.Pulse = 2.5e-3;
  a.Gates[3].Marks[4] = 1;
  a.Gates[4].Fitted[5] = 42;
  a.Gates[5].FileIndex = 1;
  corrector::stat b = SyntheticStation(1, 3, 0, 2);
  b.Name = "station b";
  b.PointType = 1;
  CorrectorState s = StateOf({a, b});
  s.ReferenceLevels = {0.5, 0.25, 1e-3};
  s.SignalMode = false;
  s.SignalDecades = 5;
  s.BFieldData = 1;
  s.CorrArrayType = 2;
  s.UtmZone = -33;
  s.CurrentStation = 1;
  s.ReferenceStation = 1;
  s.TimeWindowMin = 1e-5 / 1.01;
  s.TimeWindowMax = 1e-2 * 1.01;
  s.ExportMinText = "1e-5";
  s.ExportMaxText = "0.01";
  s.ExportCount = 20;
  s.Smoothness = 7;
  s.DisplayErrorBars = false;
  s.FileNames = {"first", "second"};
  return s;
}

}  // namespace

TEST(WorkFile, GoldenLayout) {
  const CorrectorState s = Sample();
  const arofdoubleM v = Reals(EncodeWorkFile(s));
  // Rows 1 to 7.
  const arofdoubleM head = {3, 0.5, 0.25, 1e-3, 0, 5, 1, 2, -33, 2};
  ASSERT_GT(v.size(), head.size());
  for (size_t i = 0; i < head.size(); ++i) EXPECT_EQ(v[i], head[i]) << i;
  // The first station: five reals, then its name "ab" as 2, 97, 98, then the
  // gate count and 212 reals per entry.
  const double station[] = {12.5, 1000, 2000, 35, 0, 2, 97, 98, 100};
  for (size_t i = 0; i < 9; ++i) EXPECT_EQ(v[10 + i], station[i]) << i;
  const size_t entry0 = 19;
  EXPECT_EQ(v[entry0], s.CorrStations[0].Gates[0].Time);
  EXPECT_EQ(v[entry0 + 2], 0);                                        // stack
  EXPECT_EQ(v[entry0 + 7], s.CorrStations[0].Gates[0].Values[0]);     // Values[0]
  EXPECT_EQ(v[entry0 + 7 + 5 * 4], s.CorrStations[0].Gates[0].Values[4]);
  EXPECT_EQ(v[entry0 + 7 + 5 * 4 + 2], 1);                            // Weights[4]
  // A station of 100 entries and a 20-point geometry: 5 + 3 + 1 + 21200 + 2 + 41 + 2 reals.
  const size_t after = 10 + 5 + 3 + 1 + 100 * 212;
  EXPECT_EQ(v[after], 0);      // PointType
  EXPECT_EQ(v[after + 1], 2);  // Stacks
  EXPECT_EQ(v[after + 2], 20);
  EXPECT_EQ(v[after + 2 + 41], 2500);    // Moment
  EXPECT_EQ(v[after + 2 + 41 + 1], 2.5e-3);  // Pulse of the station
  // The tail: file names "first" and "second".
  const arofdoubleM tail = {2, 5, 'f', 'i', 'r', 's', 't', 6, 's', 'e', 'c', 'o', 'n', 'd'};
  for (size_t i = 0; i < tail.size(); ++i) EXPECT_EQ(v[v.size() - tail.size() + i], tail[i]);
}

TEST(WorkFile, RoundTrip) {
  TempFolder dir;
  const CorrectorState s = Sample();
  ASSERT_TRUE(WriteWorkFile(dir.File("work.ttb"), s));
  CorrectorState back;
  std::string message;
  ASSERT_TRUE(ReadWorkFile(dir.File("work.ttb"), back, &message)) << message;
  EXPECT_EQ(back.CorrStations, s.CorrStations);
  EXPECT_EQ(back.ReferenceLevels, s.ReferenceLevels);
  EXPECT_EQ(back.SignalMode, s.SignalMode);
  EXPECT_EQ(back.SignalDecades, 5);
  EXPECT_EQ(back.BFieldData, 1);
  EXPECT_EQ(back.CorrArrayType, 2);
  EXPECT_EQ(back.UtmZone, -33);
  EXPECT_EQ(back.CurrentStation, 1);
  EXPECT_EQ(back.ReferenceStation, 1);
  EXPECT_EQ(back.TimeWindowMin, s.TimeWindowMin);
  EXPECT_EQ(back.ExportMinText, "1e-5");
  EXPECT_EQ(back.ExportMaxText, "0.01");
  EXPECT_EQ(back.ExportCount, 20);
  EXPECT_EQ(back.Smoothness, 7);
  EXPECT_FALSE(back.DisplayErrorBars);
  EXPECT_TRUE(back.SmoothErrorGates);
  EXPECT_EQ(back.FileNames, s.FileNames);
  EXPECT_EQ(EncodeWorkFile(back), EncodeWorkFile(s));
}

TEST(WorkFile, DamagedFilesAreRefusedAndNothingChanges) {
  TempFolder dir;
  const std::string good = EncodeWorkFile(Sample());
  CorrectorState target = StateOf({SyntheticStation(1, 4, 0, 3)});
  const std::string before = EncodeWorkFile(target);
  struct Case {
    const char* what;
    std::string bytes;
  };
  std::string hugeCount = good;
  const double huge = 1e9;
  std::memcpy(hugeCount.data() + 9 * 8, &huge, 8);  // the station count
  std::string badIndex = good;
  const double half = 0.5;
  std::memcpy(badIndex.data() + 9 * 8, &half, 8);
  const Case cases[] = {{"cut short", good.substr(0, good.size() / 2)},
                        {"odd size", good.substr(0, good.size() - 3)},
                        {"trailing values", good + std::string(8, '\0')},
                        {"huge count", hugeCount},
                        {"fractional count", badIndex},
                        {"empty", ""}};
  for (const Case& c : cases) {
    std::ofstream(dir.File("bad.ttb"), std::ios::binary) << c.bytes;
    std::string message;
    EXPECT_FALSE(ReadWorkFile(dir.File("bad.ttb"), target, &message)) << c.what;
    EXPECT_NE(message.find(dir.File("bad.ttb")), std::string::npos) << c.what;
    EXPECT_EQ(EncodeWorkFile(target), before) << c.what;
  }
}
