// A map's scale bar: the longest round length that fits its room.
#include <gtest/gtest.h>

#include "chartkit/chart.h"

TEST(ScaleBar, RoundLengthsThatFit) {
  struct Case {
    double unitsPerPixel;
    int pixels;
    double length;
  };
  const Case cases[] = {
      {1.0, 100, 100.0},    // exactly a round length
      {1.0, 99, 50.0},      // just short of it: the next round length down
      {3.0, 100, 200.0},    // 300 units of room
      {7.0, 150, 1000.0},   // 1050
      {0.013, 120, 1.0},    // 1.56
      {25.0, 40, 1000.0},   // 1000 exactly
      {0.5, 7, 2.0},        // 3.5
      {0.0, 100, 0.0},      // no scale
      {1.0, 0, 0.0},        // no room
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.unitsPerPixel) + " x " + std::to_string(c.pixels));
    EXPECT_DOUBLE_EQ(ScaleBarLength(c.unitsPerPixel, c.pixels), c.length);
  }
}
