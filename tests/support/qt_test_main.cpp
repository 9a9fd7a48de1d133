#include <QApplication>
#include <cstdlib>

#include <gtest/gtest.h>

#include "scratch_home.h"

int main(int argc, char** argv) {
  UseScratchHome();
  // Test discovery runs the binary at build time, often without a display.
  if (std::getenv("QT_QPA_PLATFORM") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
