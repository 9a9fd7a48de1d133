#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "core/number_text.h"
#include "core/temp_folder.h"
#include "forward/aux_soundings.h"
#include "forward/mt_model.h"
#include "inversion/inversion_drivers.h"
#include "inversion_fixture.h"

// A DC sounding and an MT sounding written as the files users load, read by
// the program's readers, attached to a station and inverted alone and
// together. The short DC spreads (AB/2 up to 60 m) see the top of the section
// but not the basement below 130 m; the long MT periods (0.1 s and more) see
// the conductor and the basement but not the resistive top layer. Only
// together do they fix every layer.

namespace {

const LayeredModel Truth{{300, 20, 1000}, {30, 100}};
const LayeredModel Start{{100, 100, 100}, {15, 60}};

std::string Numbers(const char* key, const arofdoubleM& values) {
  std::string line = key;
  for (double v : values) {
    line += ' ';
    line += FloatToStrGeneral(v, 10);
  }
  line += '\n';
  return line;
}

// "pos", "AB/2", "MN" and "App.Res" lines of a Schlumberger sounding over the truth.
std::string VesFile() {
  arofdoubleM half, mn, rho;
  for (const VesRecord& r : SchlumbergerSounding(Truth, 1, 60, 16)) {
    half.push_back(r.HalfAB);
    mn.push_back(r.PosN - r.PosM);
    rho.push_back(r.RhoObserved);
  }
  std::string text = "pos 0\n";
  text += Numbers("AB/2", half);
  text += Numbers("MN", mn);
  text += Numbers("App.Res", rho);
  return text;
}

// "pos" (km), "Period", "App.Res" and "Phase" lines of an MT sounding over the truth.
std::string MtFile() {
  mtdata recs;
  arofdoubleM periods;
  for (int i = 0; i < 16; ++i) {
    MtRecord r;
    r.Period = 0.1 * std::pow(1e4, i / 15.0);
    periods.push_back(r.Period);
    recs.push_back(r);
  }
  arofdoubleM work;
  MtForwardResponse(Truth.rho, Truth.h, recs, work);
  arofdoubleM rho, phase;
  for (const MtRecord& r : recs) {
    rho.push_back(r.RhoCalc);
    phase.push_back(r.PhaseCalc);
  }
  std::string text = "pos 0.0\n";
  text += Numbers("Period", periods);
  text += Numbers("App.Res", rho);
  text += Numbers("Phase", phase);
  return text;
}

// The largest error of the model's resistivities and thicknesses, as |ln(found / true)|.
double ModelError(const StationData& s) {
  double worst = 0;
  for (size_t i = 0; i < Truth.rho.size(); ++i) worst = std::max(worst, std::abs(std::log(s.Params[0][i] / Truth.rho[i])));
  for (size_t i = 0; i < Truth.h.size(); ++i) worst = std::max(worst, std::abs(std::log(s.Thickness[i] / Truth.h[i])));
  return worst;
}

class AuxJointInversionTest : public InversionTest {
 protected:
  // The station with the loop curve switched off, the files loaded as the
  // commands load them, then one inversion with the chosen data sets.
  double InvertWith(bool ves, bool mt) {
    TearDown();
    SetUp();
    TimeDomain = true;
    MaxIterations = 30;
    MakeGrid(true);
    StationData s = MakeSounding(Truth, true);
    for (auto& row : s.Data[1]) row.assign(row.size(), MissingValue);
    SetModel(s, Start);
    Install(s);
    std::string message;
    SoundingList list;
    dir_.Write("dc.txt", VesFile());
    dir_.Write("mt.txt", MtFile());
    EXPECT_TRUE(ReadVesSoundings(dir_.File("dc.txt"), list, message)) << message;
    EXPECT_EQ(AssignVesSoundings(Project, list), 1);
    EXPECT_TRUE(ReadMtSoundings(dir_.File("mt.txt"), list, message)) << message;
    EXPECT_EQ(AssignMtSoundings(Project, list), 1);
    EXPECT_EQ(Project.Profile.Stations[0].Ves.size(), 16u);
    EXPECT_EQ(Project.Profile.Stations[0].Mt.size(), 16u);
    JointInversionVES = ves;
    JointInversionMT = mt;
    StationData& st = Project.Profile.Stations[0];
    InvertOneStation(st, st);
    EXPECT_TRUE(Finite(st));
    return ModelError(st);
  }
  TempFolder dir_;
};

TEST_F(AuxJointInversionTest, LoadedDcAndMtCurvesTogetherRecoverTheModel) {
  const double dcAlone = InvertWith(true, false);
  const double mtAlone = InvertWith(false, true);
  const double joint = InvertWith(true, true);
  // Every resistivity and thickness within 10 % with both curves; each curve
  // alone misses one of them by more than half.
  EXPECT_LT(joint, std::log(1.1));
  EXPECT_GT(dcAlone, std::log(1.5));
  EXPECT_GT(mtAlone, std::log(1.5));
}

}  // namespace
