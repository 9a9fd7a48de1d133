#pragma once
// The fence window opened on two small survey lines, shown with its 3D view.

#include <gtest/gtest.h>

#include <QApplication>
#include <QTabWidget>
#include <cmath>
#include <cstdlib>
#include <memory>

#include "core/project_state.h"
#include "fence/ui/sect3d_window.h"

// Two east-west lines of six stations 100 m apart, 50 m between the lines;
// three layers, the middle one conductive and thickening eastward.
inline po TwoLineProject() {
  po p;
  arStationData all;
  for (int line = 0; line < 2; ++line) {
    linedata L;
    for (int i = 0; i < 6; ++i) {
      StationData s;
      s.X = 1000.0 + 100.0 * i;
      s.Y = 5000.0 + 50.0 * line;
      s.Z = 200.0 - 2.0 * i;
      s.Depth = {0.0, 20.0, 40.0 + 10.0 * i};
      s.Params[0] = {300.0, 10.0, 1000.0};
      s.ParamActive[0] = true;
      L.StationIndices.push_back(static_cast<int>(all.size()));
      L.Positions.push_back(100.0 * i);
      all.push_back(s);
    }
    L.Trace = {{1000.0, 5000.0 + 50.0 * line}, {1500.0, 5000.0 + 50.0 * line}};
    L.Name = line == 0 ? "North" : "South";
    p.Profile.Lines.push_back(L);
  }
  p.Profile.AllStations = all;
  return p;
}

inline int Distance(QRgb a, QRgb b) {
  return std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b));
}

// The window on TwoLineProject, 1000 x 700, its 3D view page shown.
class FenceWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (QGuiApplication::platformName() == "offscreen") GTEST_SKIP() << "OpenGL views need an X display";
    project_ = TwoLineProject();
    window_ = std::make_unique<Tsect3dfrm>();
    window_->resize(1000, 700);
    ASSERT_TRUE(window_->OpenFromProject(project_));
    window_->show();
    window_->Pages()->setCurrentIndex(1);
    QApplication::processEvents();
  }
  po project_;
  std::unique_ptr<Tsect3dfrm> window_;
};

