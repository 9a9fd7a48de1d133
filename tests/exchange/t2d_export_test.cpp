// The export to the 2D program: set-up recognition, the window's labels,
// and the ".t2d" lines for the frequency domain, loops at the centre and
// receivers moving inside a fixed loop.
#include <cmath>
#include <sstream>

#include "core/missing_value.h"
#include "core/number_text.h"
#include "exchange/t2d_export.h"
#include "exchange_fixture.h"

namespace {

arofstrM Lines(const std::string& text) {
  arofstrM out;
  std::istringstream in(text);
  std::string l;
  while (std::getline(in, l)) out.push_back(l);
  return out;
}

StationData Station(double position, int tx, const arofcomplexM& txNodes, int rx, const arofcomplexM& rxNodes,
                    double txSize, double rxSize, size_t channels) {
  StationData s;
  s.Title = std::to_string(static_cast<int>(position));
  s.Position = position;
  s.Z = 100 + position / 10;
  s.Setup.TxType = tx;
  s.Setup.TxGeometry = txNodes;
  ABCDMNOPrecords r;
  r.RxType = rx;
  r.RxGeometry = rxNodes;
  r.TxSize = txSize;
  r.RxSize = rxSize;
  r.DfDt = true;
  r.Sweeps.resize(1);
  r.Sweeps[0].Pulse = 0.0125;
  r.Sweeps[0].RampFront = 2e-5;
  s.Setup.Receivers.push_back(r);
  for (int c = 0; c < 2; ++c) {
    s.Data[c].assign(1, arofdoubleM(channels, 0.0));
    s.Weights[c].assign(1, arofdoubleM(channels, 1.0));
    for (size_t j = 0; j < channels; ++j) s.Data[c][0][j] = (c + 1) * (j + 1);
  }
  return s;
}

const arofcomplexM kSquare100 = {{-50, -50}, {50, -50}, {50, 50}, {-50, 50}};

TEST(T2dExport, FrequencyDomainDipoles) {
  ProfileData prof;
  prof.Times = {1e-3, 1e-4};
  StationData s = Station(0, TxVMD, {{0, 0}}, RxHz, {{100, 0}}, 1, 1, 2);
  s.Setup.TxElevation = s.Setup.RxElevation = 30;
  prof.Stations.push_back(s);
  prof.Stations.push_back(Station(10, TxVMD, {{0, 0}}, RxHz, {{100, 0}}, 1, 1, 2));
  T2dForm f;
  ASSERT_TRUE(DetectT2dSetup(prof.Stations.vec(), false, f));
  EXPECT_EQ(f.SetupType, T2dVmdAlongX);
  EXPECT_EQ(f.Edit1, "30");
  EXPECT_EQ(f.Edit2, "100");
  EXPECT_FALSE(f.PulseShown);
  EXPECT_EQ(f.Label3, "Spacing,m");
  const arofstrM l = Lines(T2dText(prof, false, f));
  ASSERT_GE(l.size(), 10u);
  EXPECT_EQ(l[0], "0");
  EXPECT_EQ(l[1], "100");
  EXPECT_EQ(l[2], "30");
  EXPECT_EQ(l[3], FloatToStr23(1000) + " " + FloatToStr23(10000) + " ");
  EXPECT_EQ(l[4], "pos " + FloatToStr23(0) + " " + FloatToStr23(100));
  EXPECT_EQ(l[5], "mod 1 2");
  EXPECT_EQ(l[6], "pha 2 4");
  // A loop transmitter is no frequency-domain set-up here.
  prof.Stations[0].Setup.TxType = TxLoop;
  EXPECT_FALSE(DetectT2dSetup(prof.Stations.vec(), false, f));
}

TEST(T2dExport, LoopsAtTheCentre) {
  ProfileData prof;
  prof.Times = {1e-5, 1e-4, 1e-3, 2e-5};
  prof.HasCurrents = true;
  prof.Currents = {1, 1, 1, 2};  // the last channel belongs to a second sweep
  prof.Stations.push_back(Station(0, TxLoop, kSquare100, RxHz, {{0, 0}}, 10000, 10000, 4));
  prof.Stations.push_back(Station(50, TxLoop, kSquare100, RxHz, {{0, 0}}, 10000, 10000, 4));
  T2dForm f;
  ASSERT_TRUE(DetectT2dSetup(prof.Stations.vec(), true, f));
  EXPECT_EQ(f.SetupType, T2dCoincidentLoops);
  EXPECT_FALSE(f.HeightShown);
  EXPECT_EQ(f.Edit2, "56.42");  // sqrt(10000 / pi) = 56.419
  EXPECT_EQ(f.Edit3, "0.01250");  // 3 decimals after the leading zeros
  arofstrM l = Lines(T2dText(prof, true, f));
  EXPECT_EQ(l[0], "4");
  EXPECT_EQ(l[1], "112.840");
  // No height line: the times of the first sweep come next.
  EXPECT_EQ(l[2], FloatToStr23(1e-5) + " " + FloatToStr23(1e-4) + " " + FloatToStr23(1e-3) + " ");
  EXPECT_EQ(l[3], "0.01250 " + FloatToStr23(2e-5));
  EXPECT_EQ(l[4], "pos " + FloatToStr23(0) + " " + FloatToStr23(100));
  const double F = std::pow(M_PI * 56.42 * 56.42, 2) / (10000.0 * 10000.0);
  EXPECT_EQ(l[5], "dbdt " + FloatToStr23(2 * F) + " " + FloatToStr23(4 * F) + " " + FloatToStr23(6 * F) + " ");
  EXPECT_EQ(l[6], "dbdt_w 1 1 1 1");
  // A small receiver coil at the centre of the loop is a central loop.
  for (StationData& s : prof.Stations.vec()) s.Setup.Receivers[0].RxSize = 100;
  prof.Stations[0].Setup.TxElevation = 2;
  prof.Stations[0].Setup.Receivers[0].DfDt = false;
  prof.Stations[1].Data[1][0][1] = MissingValue;
  ASSERT_TRUE(DetectT2dSetup(prof.Stations.vec(), true, f));
  EXPECT_EQ(f.SetupType, T2dCentralLoop);
  EXPECT_TRUE(f.HeightShown);
  EXPECT_EQ(f.Label3, "Eff.radius,m");
  EXPECT_EQ(f.Edit1, "1");
  l = Lines(T2dText(prof, true, f));
  EXPECT_EQ(l[0], "5");
  EXPECT_EQ(l[2], "1");
  EXPECT_EQ(l[4], "0.01250 " + FloatToStr23(2e-5) + "  bfield");
  EXPECT_EQ(l[9].rfind("dbdt " + FloatToStr23(2 * M_PI * 56.42 * 56.42 / 1e6) + " * ", 0), 0u) << l[9];
}

TEST(T2dExport, ReceiversMovingInsideAFixedLoop) {
  ProfileData prof;
  prof.Times = {1e-4};
  const arofcomplexM loop = {{0, 0}, {200, 0}, {200, 400}, {0, 400}};
  for (int k = 0; k < 5; ++k)
    prof.Stations.push_back(Station(k, TxLoop, loop, RxHz, {{100 + (k % 2), 50.0 + 60 * k}}, 80000, 100, 1));
  // A station whose loop starts elsewhere is left out.
  prof.Stations.push_back(Station(9, TxLoop, {{10, 0}, {200, 0}, {200, 400}, {0, 400}}, RxHz, {{100, 20}}, 80000, 100, 1));
  T2dForm f;
  ASSERT_TRUE(DetectT2dSetup(prof.Stations.vec(), true, f));
  EXPECT_EQ(f.SetupType, T2dInLoopBC);
  EXPECT_EQ(f.Label2, "AB side,m");
  EXPECT_EQ(f.Edit1, "200");
  EXPECT_EQ(f.Edit2, "400");
  double abscissa = 0, size = 0;
  InLoopOffset(prof.Stations.vec(), 1, f.SetupType, abscissa, size);
  EXPECT_EQ(abscissa, 110 - 200);  // y offset from the loop centre (100, 200)
  EXPECT_EQ(size, 100);
  InLoopOffset(prof.Stations.vec(), 5, f.SetupType, abscissa, size);
  EXPECT_EQ(abscissa, MissingValue);
  // x offsets 0, 1, 0, 1, 0 from the centre: the median is 0, taken in x.
  EXPECT_EQ(T2dMedianOffset(prof.Stations.vec(), f.SetupType), 0);
  const arofstrM l = Lines(T2dText(prof, true, f));
  EXPECT_EQ(l[0], "6");
  EXPECT_EQ(l[1], "400 200 " + FloatToStr23(0));
  int stations = 0;
  for (const std::string& s : l) stations += s.rfind("pos ", 0) == 0 ? 1 : 0;
  EXPECT_EQ(stations, 5);
  EXPECT_EQ(l[4], "pos " + FloatToStr23(-150) + " " + FloatToStr23(100));
  EXPECT_EQ(l[5], "dbdt " + FloatToStr23(2.0 / 100) + " ");
}

TEST(T2dExport, SetupListFollowsTheDomain) {
  T2dForm f;
  f.SetupType = T2dVmdAlongY;
  T2dSetupChanged(f, true);
  EXPECT_EQ(f.SetupType, T2dCoincidentLoops);
  f.SetupType = T2dInLoopAB;
  T2dSetupChanged(f, false);
  EXPECT_EQ(f.SetupType, T2dVmdAlongX);
  EXPECT_FALSE(f.PulseShown);
}

}  // namespace
