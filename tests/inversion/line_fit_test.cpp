// Line inversions against station by station on lines made by the program's
// own forward: on a clean line the 1.5D and quasi-2D runs fit about as well
// as the stations alone, and one sounding no layered model can fit does not
// spoil the fit of its neighbours.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "core/transform_weights.h"
#include "forward/forward_engine.h"
#include "inversion/inversion_drivers.h"
#include "inversion/quasi2d_inversion.h"
#include "inversion_fixture.h"

namespace {

constexpr int kStations = 6;
constexpr int kOdd = 3;  // the corrupted sounding of the second line

class LineFitTest : public InversionTest {
 protected:
  void SetUp() override {
    InversionTest::SetUp();
    StartTimeDomainLine();
  }
  // A conductor whose resistivity grows smoothly along the line, with 2 %
  // seeded noise; every station starts from the same uniform model on the
  // true layer grid (the quasi-2D run keeps the thicknesses). With
  // `odd` the late half of one sounding's gates swing from one sign to the
  // other, which no layered earth gives.
  void MakeLine(bool odd) {
    MakeGrid(true);
    std::mt19937_64 rng(7);
    std::normal_distribution<double> noise(0.0, 0.02);
    for (int i = 0; i < kStations; ++i) {
      const LayeredModel truth{{200, 10 + 4.0 * i, 300}, {20, 40}};
      StationData s = MakeSounding(truth, true);
      for (auto& row : s.Data[1])
        for (double& v : row) v *= 1.0 + noise(rng);
      if (odd && i == kOdd) {
        auto& row = s.Data[1][0];
        for (size_t k = row.size() / 2; k < row.size(); ++k)
          if (k % 2) row[k] = -row[k];
      }
      SetModel(s, {{100, 100, 100}, {20, 40}});
      s.Position = 50.0 * i;
      Project.Profile.Stations.push_back(s);
    }
    Project.CurrentStation = 0;
  }
  // Each station's misfit after a run of a line of the given models (noise
  // free, 50 m apart), station by station or with the 1.5D window, every
  // station starting from the kind of start model the program makes: ten
  // layers of one resistivity on a grid of thin layers thickening with depth.
  std::vector<double> TenLayerStartMisfits(const std::vector<LayeredModel>& truths, bool window) {
    Project = po{};
    ClearForwardModelCache();
    MakeGrid(true);
    for (size_t i = 0; i < truths.size(); ++i) {
      StationData s = MakeSounding(truths[i], true);
      LayeredModel start;
      double h = 2.54;
      for (int k = 0; k < 10; ++k) {
        start.rho.push_back(20);
        if (k < 9) start.h.push_back(h);
        h *= 1.19;
      }
      SetModel(s, start);
      s.Position = 50.0 * i;
      Project.Profile.Stations.push_back(s);
    }
    Project.CurrentStation = 0;
    Inversion15DEnabled = window;
    InvertStationRange(0, static_cast<int>(truths.size()) - 1, true);
    Inversion15DEnabled = false;
    std::vector<double> m;
    for (const StationData& s : Project.Profile.Stations) m.push_back(s.Misfit);
    return m;
  }
  enum class Run { StationByStation, OneAndHalfD, Quasi2D };
  using LayeredModel = ::LayeredModel;
  // Each station's misfit (percent) after a run of the whole line.
  std::vector<double> Misfits(bool odd, Run run) {
    Project = po{};
    ClearForwardModelCache();
    MakeLine(odd);
    Inversion15DEnabled = run == Run::OneAndHalfD;
    if (run == Run::Quasi2D)
      InvertPseudo2D();
    else
      InvertStationRange(0, kStations - 1, true);
    Inversion15DEnabled = false;
    std::vector<double> m;
    for (const StationData& s : Project.Profile.Stations) m.push_back(s.Misfit);
    return m;
  }
};

// Lines of given layered earths (2 % seeded noise, every station from the
// same uniform start on the true layer grid), optionally with the late gates
// of one sounding swinging from one sign to the other.
class LineOfModelsTest : public LineFitTest {
 protected:
  std::vector<double> Misfits(const std::vector<LayeredModel>& truths, int swinging, Run run) {
    Project = po{};
    ClearForwardModelCache();
    MakeGrid(true);
    std::mt19937_64 rng(11);
    std::normal_distribution<double> noise(0.0, 0.02);
    for (size_t i = 0; i < truths.size(); ++i) {
      StationData s = MakeSounding(truths[i], true);
      for (auto& row : s.Data[1])
        for (double& v : row) v *= 1.0 + noise(rng);
      if (static_cast<int>(i) == swinging) {
        auto& row = s.Data[1][0];
        for (size_t k = row.size() / 2; k < row.size(); ++k)
          if (k % 2) row[k] = -row[k];
      }
      SetModel(s, {arofdoubleM(truths[i].rho.size(), 100.0), truths[i].h});
      s.Position = 50.0 * static_cast<double>(i);
      Project.Profile.Stations.push_back(s);
    }
    Project.CurrentStation = 0;
    if (run == Run::Quasi2D)
      InvertPseudo2D();
    else
      InvertStationRange(0, static_cast<int>(truths.size()) - 1, true);
    std::vector<double> m;
    for (const StationData& s : Project.Profile.Stations) m.push_back(s.Misfit);
    return m;
  }
};

std::string Text(const std::vector<double>& v) {
  std::string t;
  for (double x : v) t += std::to_string(x) + " ";
  return t;
}

// Each station of a line run fits within a factor 2 of its fit alone (the
// lateral ties trade a little fit for consistency, most at the ends of the
// line, where a station has one neighbour), also next to a sounding the
// model cannot fit; the odd sounding itself is left out of the comparison.
TEST_F(LineFitTest, LineRunsFitEachStationAboutAsWellAsItsOwnInversion) {
  struct Case {
    const char* name;
    bool odd;
    Run run;
  } cases[] = {
      {"clean line, 1.5D", false, Run::OneAndHalfD},
      {"clean line, quasi-2D", false, Run::Quasi2D},
      {"one odd sounding, 1.5D", true, Run::OneAndHalfD},
      {"one odd sounding, quasi-2D", true, Run::Quasi2D},
  };
  const std::vector<double> alone = Misfits(false, Run::StationByStation);
  // The stations alone reach the noise (2 % Gaussian noise is about 1.6 %
  // mean relative deviation).
  for (double m : alone) EXPECT_LT(m, 2.5) << Text(alone);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<double> line = Misfits(c.odd, c.run);
    for (int s = 0; s < kStations; ++s) {
      if (c.odd && s == kOdd) continue;
      EXPECT_LT(line[s], 2.0 * alone[s])
          << "station " << s << ": " << Text(line) << " alone: " << Text(alone);
    }
  }
}

// A sounding whose conductive cover is much thinner than its neighbours'
// (noise-free data): its 1.5D run moves its own cover thickness far in one
// step, so that the neighbours' cover thicknesses, which must stay within a
// factor 3 of it, fall outside their new range. The run must go on from the
// model put back into range rather than end with the misfit of an early
// iteration.
TEST_F(LineFitTest, WindowRunGoesOnWhenNeighbourThicknessLeavesItsRange) {
  struct Case {
    const char* name;
    double ratio;  // neighbours' cover thickness over the middle sounding's
  } cases[] = {{"cover 10 times thinner", 10.0}, {"cover 30 times thinner", 30.0}};
  constexpr int kLine = 5, kMiddle = 2;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Project = po{};
    ClearForwardModelCache();
    MakeGrid(true);
    for (int i = 0; i < kLine; ++i) {
      const double cover = i == kMiddle ? 30.0 / c.ratio : 30.0;
      StationData s = MakeSounding({{50, 5, 300}, {cover, 40}}, true);
      SetModel(s, {{100, 100, 100}, {10, 40}});
      s.Position = 50.0 * i;
      Project.Profile.Stations.push_back(s);
    }
    Project.CurrentStation = 0;
    Inversion15DEnabled = true;
    InvertStationRange(0, kLine - 1, true);
    Inversion15DEnabled = false;
    // Alone the middle sounding fits to below 0.1 %.
    EXPECT_LT(Project.Profile.Stations[kMiddle].Misfit, 0.5);
  }
}

// Each station of a quasi-2D run fits about as well as in its own inversion
// (within a factor 2, or to the noise), also where that takes a value outside
// the default inversion range, and for a sounding whose late gates swing in
// sign (fitted as far as its own inversion fits it). One sounding thirty
// times more conductive than its neighbours is fitted too, though the
// lateral ties smooth its contrast a little (factor 3): it is neither held to
// its start model nor taken for an outlier because it is far from its fit
// when the run begins, also when robust weights judge each point against the
// residuals.
TEST_F(LineOfModelsTest, QuasiTwoDRunFitsEachStationAboutAsWellAsItsOwnInversion) {
  const auto line = [](const std::function<LayeredModel(int)>& Model) {
    std::vector<LayeredModel> t;
    for (int i = 0; i < 5; ++i) t.push_back(Model(i));
    return t;
  };
  struct Case {
    const char* name;
    std::vector<LayeredModel> truths;
    int swinging;
    double factor;
    bool robust = false;  // robust weights, for the station runs as well
  } cases[] = {
      {"conductor below 1 ohm-m under the line",
       line([](int i) { return LayeredModel{{100, 30, 0.2 + 0.05 * i}, {15, 30}}; }), -1, 2.0},
      {"one sounding far more conductive than its neighbours",
       line([](int i) { return LayeredModel{{200, i == 2 ? 2.0 : 60.0, 300}, {20, 40}}; }), -1, 3.0},
      {"late gates of one sounding swing in sign",
       line([](int i) { return LayeredModel{{200, 10 + 4.0 * i, 300}, {20, 40}}; }), 2, 2.0},
      {"one sounding far more conductive than its neighbours, robust weights",
       line([](int i) { return LayeredModel{{200, i == 2 ? 2.0 : 60.0, 300}, {20, 40}}; }), -1, 3.0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RobustWeights = c.robust;
    const std::vector<double> alone = Misfits(c.truths, c.swinging, Run::StationByStation);
    const std::vector<double> q2d = Misfits(c.truths, c.swinging, Run::Quasi2D);
    for (size_t s = 0; s < q2d.size(); ++s)
      EXPECT_LT(q2d[s], std::max(c.factor * alone[s], 3.0))
          << "station " << s << ": " << Text(q2d) << " alone: " << Text(alone);
  }
}

// A line whose middle sounding's cover differs several times from its
// neighbours' (noise-free data, the ten-layer start grid). The 1.5D run gives
// each sounding the two upper layers of its own, held within a factor 3 of
// the inverted sounding's thicknesses, and shares the layers below: the
// neighbours, which cannot then fit their data, must not pull the shared
// model, and with it the sounding next to them, away from its own fit.
TEST_F(LineFitTest, WindowRunFitsNextToALateralChangeOfCover) {
  struct Case {
    const char* name;
    double middle;  // the middle sounding's cover thickness, m (the others: 30 m)
  } cases[] = {{"cover 10 times thinner", 3.0}, {"cover 3.3 times thicker", 100.0}};
  constexpr int kLine = 5;
  auto truths = [](double middle) {
    std::vector<LayeredModel> t(kLine, LayeredModel{{50, 5, 300}, {30, 40}});
    t[kLine / 2].h[0] = middle;
    return t;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<double> alone = TenLayerStartMisfits(truths(c.middle), false);
    const std::vector<double> line = TenLayerStartMisfits(truths(c.middle), true);
    // Alone the soundings fit to about a tenth of a percent (a thick cover
    // from this start may stall far worse); the floor keeps the comparison
    // clear of the last digits of such fits.
    for (int s = 0; s < kLine; ++s)
      EXPECT_LT(line[s], std::max(2.0 * alone[s], 0.5))
          << "station " << s << ": " << Text(line) << " alone: " << Text(alone);
  }
}

// A line whose middle sounding lies over a lower section very different from
// its neighbours' (noise-free data, the ten-layer start grid): the shared
// lower model of a window cannot fit both, and the neighbours, which the
// middle sounding's window cannot fit, must not pull its model away from its
// own fit, nor the middle sounding theirs.
TEST_F(LineFitTest, WindowRunFitsNextToADifferentLowerSection) {
  struct Case {
    const char* name;
    double basement;  // the middle sounding's basement resistivity, Ohm m (the others: 300)
  } cases[] = {{"conductive basement", 1.0}, {"resistive basement", 30000.0}};
  constexpr int kLine = 5;
  auto truths = [](double basement) {
    std::vector<LayeredModel> t(kLine, LayeredModel{{50, 5, 300}, {30, 40}});
    t[kLine / 2].rho[2] = basement;
    return t;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<double> alone = TenLayerStartMisfits(truths(c.basement), false);
    const std::vector<double> line = TenLayerStartMisfits(truths(c.basement), true);
    for (int s = 0; s < kLine; ++s)
      EXPECT_LT(line[s], std::max(2.0 * alone[s], 0.5))
          << "station " << s << ": " << Text(line) << " alone: " << Text(alone);
  }
}

}  // namespace
