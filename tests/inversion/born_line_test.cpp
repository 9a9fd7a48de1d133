#include "inversion/born_line.h"

#include <gtest/gtest.h>

#include "core/undo.h"

#include <filesystem>
#include <sstream>

#include "born_fixture.h"
#include "core/export_progress.h"
#include "core/globals.h"
#include "core/mod1d_file.h"
#include "core/progress_observer.h"
#include "core/number_text.h"
#include "core/temp_folder.h"
#include "support/stop_at_poll.h"

namespace {

class BornLineTest : public BornTest {
 protected:
  // Three soundings of one set-up; the third stands where the second does.
  void InstallThree() {
    const StationData s = MakeSounding({{300, 30}, {80}}, true);
    InstallLine({s, s, s});
    StationArray& st = Project.Profile.Stations;
    const char* titles[] = {"S1", "S2", "S3"};
    for (int i = 0; i < 3; ++i) {
      st[i].Title = titles[i];
      st[i].X = 1000.0 + i;
      st[i].Y = -5.0;
      st[i].Z = 200.0 + 10.0 * i;
    }
    st[2].Position = 100.0;
  }
  TempFolder dir_;
};

TEST_F(BornLineTest, RunAcceptsRisingPositionsAndFillsBothSections) {
  BornLayerCount = 8;
  InstallThree();
  int calls = 0;
  ASSERT_TRUE(RunBornLine([&](int done, int count) {
    ++calls;
    EXPECT_EQ(count, 3);
    EXPECT_EQ(done, calls);
  }));
  EXPECT_EQ(calls, 3);
  EXPECT_FALSE(BornBusy);
  ASSERT_EQ(BornAcceptedPositions.size(), 2u);
  EXPECT_EQ(BornStationModels[1].size(), 8u);
  EXPECT_TRUE(BornStationModels[2].empty());
  EXPECT_TRUE(BornStationPoints[2].empty());
  const auto section = BornResistivitySectionPoints();
  ASSERT_EQ(BornResistivityColumnSize(), 18);
  ASSERT_EQ(section.size(), 2u * 18u);
  // The deepest point of a column lies BornMaxDepth below its station.
  EXPECT_EQ(section[17].Y, 300.0 - 200.0);
  EXPECT_EQ(section[35].Y, 300.0 - 210.0);
  EXPECT_EQ(section[18].X, 100.0);
  EXPECT_EQ(section[0].Value, BornAcceptedModels[0][0]);
  // One receiver: every point of both accepted stations at positive values.
  const auto appRes = BornAppResSectionPoints();
  EXPECT_EQ(appRes.size(), 2 * Project.Profile.Times.size());
  for (const BornSectionPoint& p : appRes) EXPECT_TRUE(std::isfinite(p.Value) && p.Value > 0) << p.Y;
  // A run started from inside a run does nothing.
  BornBusy = true;
  EXPECT_FALSE(RunBornLine(nullptr));
  BornBusy = false;
}

TEST_F(BornLineTest, BuildInCopiesTheModelsOfAcceptedStationsAndPushesOneUndoStep) {
  BornLayerCount = 8;
  InstallThree();
  const StationData third = Project.Profile.Stations[2];
  EXPECT_FALSE(BuildInBornModels());  // no run yet
  ASSERT_TRUE(RunBornLine(nullptr));
  for (StationData& s : Project.Profile.Stations) s.ResponseValid = true;
  // A changed layer count after the run does not change the run's grid.
  BornLayerCount = 12;
  // The starting state, as the import records it.
  UndoInit(Project.Undo);
  UndoPush(Project);
  const std::vector<arofdoubleM> before = {Project.Profile.Stations[0].Params[0], Project.Profile.Stations[1].Params[0]};
  const int position = Project.Undo.Position;
  ASSERT_TRUE(BuildInBornModels());
  EXPECT_EQ(Project.Undo.Position, position + 1);
  for (int i = 0; i < 2; ++i) {
    const StationData& s = Project.Profile.Stations[i];
    ASSERT_EQ(s.Params[0].size(), 8u);
    EXPECT_EQ(s.Params[0], BornStationModels[i]);
    EXPECT_EQ(s.Params[1], arofdoubleM(8, 0.0));
    ASSERT_EQ(s.Thickness.size(), 7u);
    EXPECT_DOUBLE_EQ(s.Thickness[3], BornBoundaries[4] - BornBoundaries[3]);
    EXPECT_DOUBLE_EQ(s.Depth[7], s.TopDepth + BornBoundaries[7]);
    EXPECT_FALSE(s.ResponseValid);
  }
  EXPECT_EQ(Project.Profile.Stations[2].Params, third.Params);
  // One undo takes back the models of every station, one redo brings them again.
  UndoStep(Project, -1);
  EXPECT_EQ(Project.Profile.Stations[0].Params[0], before[0]);
  EXPECT_EQ(Project.Profile.Stations[1].Params[0], before[1]);
  UndoStep(Project, +1);
  EXPECT_EQ(Project.Profile.Stations[1].Params[0], BornStationModels[1]);
  // After a coefficient optimisation results are gone.
  std::mt19937_64 rng(1);
  OptimizeDepthCoefficient(0, 0.8, 2.0, rng);
  EXPECT_FALSE(BuildInBornModels());
  EXPECT_FALSE(ExportBornMod1D(dir_.File("x.mod1d"), "qorvtem1d"));
}

// The MOD1D file of a line of 8,000 stations: stopped while the blocks are
// made or while they are written, it leaves the file before as it was, with
// no temporary beside it, and says it was stopped.
TEST_F(BornLineTest, StoppedMod1DExportOfALongLineWritesNothing) {
  BornLayerCount = 6;
  InstallThree();
  ASSERT_TRUE(RunBornLine(nullptr));
  StationArray& st = Project.Profile.Stations;
  const StationData first = st[0];
  while (st.size() < 8000) st.push_back(first);
  const std::string file = dir_.File("born.mod1d");
  long polls = 0;
  for (long stopAt : {-1L, 1L, 2L, 0L}) {
    if (stopAt == 2) stopAt = polls / 2;
    if (stopAt == 0) stopAt = polls;
    SCOPED_TRACE("stop at poll " + std::to_string(stopAt) + " of " + std::to_string(polls));
    dir_.Write("born.mod1d", "before");
    StopAtPoll observer(stopAt < 0 ? 1L << 40 : stopAt);
    InstallProgress(&observer);
    std::string message;
    bool ok = false;
    {
      ExportProgress progress(file);
      ok = ExportBornMod1D(file, "qorvtem1d", Project, &message, &progress);
    }
    InstallProgress(nullptr);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_.Path()), std::filesystem::directory_iterator()),
              1)
        << "a temporary file was left";
    EXPECT_FALSE(StopRequested.load());
    if (stopAt < 0) {
      ASSERT_TRUE(ok) << message;
      polls = observer.polls;
      EXPECT_GT(polls, 8) << "too few polls for a prompt stop";
      EXPECT_GT(dir_.Read("born.mod1d").size(), 1000000u);
    } else {
      EXPECT_FALSE(ok);
      EXPECT_EQ(message, ExportStoppedText(file));
      EXPECT_EQ(dir_.Read("born.mod1d"), "before");
    }
  }
}

TEST_F(BornLineTest, Mod1DExportWritesEveryStationAndReadsBack) {
  BornLayerCount = 6;
  InstallThree();
  ASSERT_TRUE(RunBornLine(nullptr));
  struct Case {
    const char* program;
    bool kilometres;
    const char* units;
  };
  // The units line follows the units setting, whatever the program is called.
  const Case cases[] = {{"/usr/bin/qorvtem1d", false, "units: m"},
                        {"/opt/QorvMT/qorvmt1d", false, "units: m"},
                        {"/usr/bin/qorvtem1d", true, "units: km"}};
  for (const Case& c : cases) {
    UnitsKilometres = c.kilometres;
    const std::string file = dir_.File("born.mod1d");
    ASSERT_TRUE(ExportBornMod1D(file, c.program));
    const std::string text = dir_.Read("born.mod1d");
    std::istringstream lines(text);
    std::string l;
    std::vector<std::string> all;
    while (std::getline(lines, l)) all.push_back(l);
    ASSERT_EQ(all.size(), 4u + 3u * 8u);
    EXPECT_EQ(all[0], "format: qorv1d_models");
    EXPECT_EQ(all[1], "software: " + std::filesystem::path(c.program).filename().string());
    EXPECT_EQ(all[2], c.units);
    EXPECT_EQ(all[3], "sounding_number: 3");
    EXPECT_EQ(all[4], "sounding_1_title: S1");
    EXPECT_EQ(all[5],
              "sounding_1_XYZ:  1.00000000000000E+0003 -5.00000000000000E+0000  2.00000000000000E+0002");
    EXPECT_EQ(all[6], "sounding_1_line_pos:  0.00000000000000E+0000");
    EXPECT_EQ(all[7], "numb_of_layers: 6");
    EXPECT_EQ(all[8], "pars_names: rho");
    EXPECT_EQ(all[9], "is_log_pars: true");
    EXPECT_EQ(all[10], "par_rho: " + FloatArrayToStr(BornStationModels[0], "", 2, true));
    EXPECT_EQ(StrToFloatArray(all[11], 1).size(), 5u);
    // The station left out has empty lists.
    EXPECT_EQ(all[26], "par_rho: ");
    EXPECT_EQ(all[27], "par_thick: ");
  }
  UnitsKilometres = false;
  // The program's own reader takes the two models with their layer tops.
  ASSERT_TRUE(ExportBornMod1D(dir_.File("born.mod1d"), "qorvtem1d"));
  std::vector<Mod1DModel> models;
  ASSERT_TRUE(ReadMod1DModels(dir_.File("born.mod1d"), models));
  ASSERT_EQ(models.size(), 2u);
  ASSERT_EQ(models[1].Rho.size(), 6u);
  EXPECT_NEAR(models[1].Rho[5], BornStationModels[1][5], 0.01 * BornStationModels[1][5]);
  EXPECT_NEAR(models[1].Tops[1], BornBoundaries[1], 0.01);
  EXPECT_EQ(models[1].Position, 100.0);
}

TEST_F(BornLineTest, AppResSectionDropsTheFirstPointOfLaterReceivers) {
  BornBoundaries = {0, 5, 1e30};
  StationData s;
  s.Position = 40.0;
  s.Data[1].assign(2, arofdoubleM(3, 1.0));
  Project.Profile.Stations.push_back(s);
  s.Data[1].assign(1, arofdoubleM(6, 1.0));
  s.Position = 80.0;
  Project.Profile.Stations.push_back(s);
  BornStationPoints.assign(2, {});
  for (int r = 0; r < 2; ++r)
    for (double t : {1e-4, 1e-3, 1e-2}) {
      BornPoint p;
      p.Time = t;
      p.Receiver = r;
      p.Conductivity = 0.01 * (r + 1);
      BornStationPoints[0].push_back(p);
    }
  // One receiver with two sweeps at equal times: the spline takes each time once.
  for (double t : {1e-4, 3e-4, 1e-3, 1e-4, 3e-3, 1e-2}) {
    BornPoint p;
    p.Time = t;
    p.Conductivity = 0.02;
    BornStationPoints[1].push_back(p);
  }
  const auto pts = BornAppResSectionPoints();
  ASSERT_EQ(pts.size(), 5u + 5u);
  EXPECT_EQ(pts[3].Y, 1e-3);  // the second receiver's first point is left out
  EXPECT_DOUBLE_EQ(pts[3].Value, 50.0);
  EXPECT_EQ(pts[5].X, 80.0);
  for (size_t i = 5; i < pts.size(); ++i) EXPECT_NEAR(pts[i].Value, 50.0, 1e-9);  // flat: slope 0
  BornBoundaries.clear();
}

}  // namespace
