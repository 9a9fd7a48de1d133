#include <QApplication>
#include <cstdlib>

#include <gtest/gtest.h>

#include "support/scratch_home.h"

// OpenGL widgets need a real window system: with an X display the tests use
// it (the test command runs under xvfb-run); without one they run offscreen
// and the OpenGL cases skip themselves.
int main(int argc, char** argv) {
  UseScratchHome();
  const char* display = std::getenv("DISPLAY");
  if (display != nullptr && *display != '\0')
    setenv("QT_QPA_PLATFORM", "xcb", 1);
  else if (std::getenv("QT_QPA_PLATFORM") == nullptr)
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
