// A noise-free three-layer sounding (a good conductor between two resistive
// layers) made by the program's own forward, inverted alone from a uniform
// 100 Ohm m start with resistivities and thicknesses free: from any start
// whose layers do not squeeze the conductor out of the section the run must
// reach the noise and give back the model the data resolve. (From a start
// with both upper layers a few metres thin, a plain Levenberg-Marquardt in
// the logarithms ends in the same valley as this run, a thin conductive
// sheet over a resistor: that start is not in this table. Nor is a start
// whose upper layers are 200 and 300 m thick: the whole conductor then lies
// in the first layer, and the run, like a plain Levenberg-Marquardt in the
// logarithms, ends on a 17 Ohm m layer 200 m thick over an insulator, about
// 40 % off the data, where no step lowers the misfit; with a thickness
// bound of 5000 m, or a damping not scaled to the parameter ranges, the run
// ends there as well.)
#include <gtest/gtest.h>

#include <cmath>

#include "core/transform_weights.h"
#include "forward/forward_engine.h"
#include "inversion/inversion_drivers.h"
#include "inversion_fixture.h"

namespace {

class ThreeLayerFitTest : public InversionTest {};

TEST_F(ThreeLayerFitTest, ConductorBetweenResistorsFitsFromUniformStart) {
  struct Case {
    const char* name;
    double h1, h2;  // start thicknesses, m
  } cases[] = {
      {"true layer grid", 30, 40},
      {"both layers thicker", 50, 50},
      {"both layers much thicker", 100, 100},
      {"thin cover, thick second layer", 10, 100},
      {"thick cover, thin second layer", 60, 20},
  };
  const LayeredModel truth{{50, 5, 300}, {30, 40}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Project = po{};
    StartTimeDomainLine();
    StationData s = MakeSounding(truth, true);
    SetModel(s, {{100, 100, 100}, {c.h1, c.h2}});
    Install(s);
    InvertStationRange(0, 0, true);
    const StationData& r = Project.Profile.Stations[0];
    ASSERT_TRUE(Finite(r));
    EXPECT_LT(r.Misfit, 1.0);
    // The cover and the conductor's conductance are well resolved; the
    // basement below a 8 S conductor less so.
    EXPECT_NEAR(r.Params[0][0], 50, 2.5);
    EXPECT_NEAR(r.Thickness[0], 30, 1.5);
    EXPECT_NEAR(r.Thickness[1] / r.Params[0][1], 40.0 / 5.0, 0.4);
    EXPECT_NEAR(r.Params[0][1], 5, 0.5);
    EXPECT_NEAR(r.Params[0][2], 300, 30);
  }
}

}  // namespace
