/*
 * Runs the linked tests in a scratch home.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "scratch_home.h"

int main(int argc, char** argv) {
  UseScratchHome();
  ::testing::InitGoogleMock(&argc, argv);
  // Returning from main triggers the scratch folder's atexit removal.
  return RUN_ALL_TESTS();
}
