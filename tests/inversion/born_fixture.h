#pragma once

// A short time-domain line for the Born inversion: a few gates, the shortest
// Hankel filter, and soundings of one loop set-up made by the forward engine.

#include <cmath>

#include "inversion/born_inversion.h"
#include "inversion/born_line.h"
#include "inversion_fixture.h"

class BornTest : public InversionTest {
 protected:
  void SetUp() override {
    InversionTest::SetUp();
    // 12 gates from 20 us to 5 ms.
    arofdoubleM& t = Project.Profile.Times;
    t.clear();
    for (int i = 0; i < 12; ++i) t.push_back(2e-5 * std::pow(250.0, i / 11.0));
    BornMinDepth = 5.0;
    BornMaxDepth = 300.0;
    BornLayerCount = 20;
    BornUseSmoothedData = true;
    BornControlledFlatness = true;
    BornSmoothnessPosition = 5;
    BornStationModels.clear();
    BornStationPoints.clear();
    BornAcceptedPositions.clear();
    BornAcceptedModels.clear();
    BornBusy = false;
    InstallBornDecaySmoother(nullptr);
  }
  void TearDown() override {
    ClearBornKernels(Project);
    BornBoundaries.clear();
    InstallBornDecaySmoother(nullptr);
    InversionTest::TearDown();
  }
  // Installs the soundings as the line at positions 0, 100, ... and resets the module.
  void InstallLine(const std::vector<StationData>& soundings) {
    for (size_t i = 0; i < soundings.size(); ++i) {
      Project.Profile.Stations.push_back(soundings[i]);
      Project.Profile.Stations.back().Position = 100.0 * static_cast<double>(i);
    }
    Project.CurrentStation = 0;
    ResetBornModule(Project);
  }
};
