// The Nemfis database and converter: header and values of the database,
// the model at depths, the complex values, the conversion of ppm tables,
// and the converted inversion file read back by the program's Nemfis reader.
#include <cmath>

#include "core/globals.h"
#include "core/missing_value.h"
#include "core/number_text.h"
#include "core/project_state.h"
#include "exchange/nemfis_export.h"
#include "exchange_fixture.h"
#include "import/frequency_readers.h"
#include "import/import_reader.h"

namespace {

TEST(NemfisExport, HeaderAndStationLines) {
  ProfileData prof;
  prof.Times = {1e-3, 1.0 / 333.3};
  StationData s = LayeredStation(5, {0, 10, 30}, {100, 200, 300});
  s.Title = "st";
  s.AppResData = {{55.55, 66.66}};
  s.Data[0] = {{2, 3}};
  s.Data[1] = {{30, MissingValue}};
  prof.AllStations.push_back(s);
  NemfisExportOptions o;
  o.Channels = {0, 1};
  o.Depths = {10};
  const std::string text = NemfisDatabaseText(prof, o);
  const std::string header = text.substr(0, text.find('\n'));
  EXPECT_EQ(header, "name x,m  y,m z,m linepos app.res_1000 app.res_333.3 phs_1000 phs_333.3 " +
                        std::string(ParamNames[0]) + "_10 ");
  const std::string line = text.substr(header.size() + 1);
  EXPECT_EQ(line, "st " + FloatToStr23(1005) + " " + FloatToStr23(1995) + " " + FloatToStr23(0) + " " +
                      FloatToStr23(5) + " 55.55 66.66 30 * 200 \n");
  o.AppRes = o.Phase = false;
  o.Re = o.Im = true;
  o.Depths.clear();
  const std::string reim = NemfisDatabaseText(prof, o);
  EXPECT_NE(reim.find("Re_1000 Re_333.3 Im_1000 Im_333.3 \n"), std::string::npos) << reim;
  EXPECT_NE(reim.find(" 1.73 * -1.00 * \n"), std::string::npos) << reim;
}

TEST(NemfisExport, ModelAtDepthsAndComplexValues) {
  const StationData s = LayeredStation(0, {0, 10, 30}, {1, 2, 3}, 7);
  const struct {
    double depth, value;
  } table[] = {{-5, 1}, {0, 1}, {5, 1}, {10, 2}, {20, 2}, {30, 2}, {31, 3}};
  for (const auto& t : table) EXPECT_EQ(ParamAtDepth(0, s, t.depth), t.value) << t.depth;
  EXPECT_EQ(ParamAtDepth(0, StationData{}, 5), MissingValue);
  const Complex z = AmplitudePhaseToComplex(30, 2);
  EXPECT_NEAR(z.Re, std::sqrt(3.0), 1e-12);
  EXPECT_NEAR(z.Im, -1, 1e-12);
  EXPECT_EQ(AmplitudePhaseToComplex(MissingValue, 2).Re, MissingValue);
}

std::string Table(size_t rows, size_t columns, double base) {
  std::string t = "header line\n";
  for (size_t r = 0; r < rows; ++r) {
    for (size_t c = 0; c < columns; ++c) t += FloatToStrFixed(base + r * 100 + c, 0, true) + " ";
    t += "\n";
  }
  return t + "a short line 1 2\n";
}

TEST(NemfisExport, ConversionOfPpmTables) {
  NemfisConversion o;
  std::string m;
  ararofdoubleM P = ReadPpmTable(Table(14, 21, 1)), Q = ReadPpmTable(Table(14, 21, 2));
  ASSERT_TRUE(ConvertPpmTables(P, Q, o, m)) << m;
  ASSERT_EQ(P.size(), 14u);
  EXPECT_EQ(P[0].size(), 20u);
  P = ReadPpmTable(Table(30, 14, 1));
  Q = ReadPpmTable(Table(30, 14, 2));
  o.AbsType = 1;
  ASSERT_TRUE(ConvertPpmTables(P, Q, o, m));
  ASSERT_EQ(P.size(), 13u);
  ASSERT_EQ(P[0].size(), 30u);
  // The first row comes from the last column: in-phase 14 ppm of reading 1.
  EXPECT_NEAR(P[0][0], 14e-6, 1e-18);
  EXPECT_NEAR(P[0][29], (2900 + 14) * 1e-6, 1e-15);
  EXPECT_NEAR(Q[0][0], 0, 1e-12);  // "In-Phase" leaves no quadrature
  // "Full": 3 and 4 ppm give 5e-6 at 53.13 degrees.
  P = {{0, 3}};
  Q = {{0, 4}};
  P = ararofdoubleM(14, arofdoubleM{0, 3});
  Q = ararofdoubleM(14, arofdoubleM{0, 4});
  o.AbsType = 0;
  ASSERT_TRUE(ConvertPpmTables(P, Q, o, m));
  EXPECT_NEAR(P[0][0], 5e-6, 1e-18);
  EXPECT_NEAR(Q[0][0], 53.130102, 1e-6);
  // "Correct Q" takes the smallest quadrature away; a response part other than 0 drops the phases.
  P = ararofdoubleM(14, arofdoubleM{0, 3, 3});
  Q = ararofdoubleM(14, arofdoubleM{0, 4, 5});
  o.AbsType = 2;
  o.CorrectQ = true;
  o.ResponsePart = 1;
  ASSERT_TRUE(ConvertPpmTables(P, Q, o, m));
  EXPECT_NEAR(P[0][0], 0, 1e-18);
  EXPECT_NEAR(P[0][1], 1e-6, 1e-18);
  EXPECT_EQ(Q[0][1], MissingValue);
  P = {{1, 2}};
  Q = {{1, 2}, {3, 4}};
  EXPECT_FALSE(ConvertPpmTables(P, Q, o, m));
}

// A source inversion file of three frequencies and three stations.
const char* const kSource =
    "Nemfis inversion\n7\n50\n100\n3 1 1\n3\n1000 1 1\n300 1 1\n100 1 1\n0 25 50\n9 9 9\n9 9 9\n9 9 9\n";

TEST(NemfisExport, ConvertedFileIsReadBackByTheNemfisReader) {
  TempFolder dir;
  dir.Write("src.nempr", kSource);
  // One row per reading after a label column: the columns become the frequency rows.
  dir.Write("ip.dat", "ip\n0 1 2 3\n0 4 5 6\n0 7 8 9\n0 1 1 1\nshort 1\n");
  dir.Write("q.dat", "q\n0 3 4 5\n0 6 7 8\n0 9 10 11\n0 1 1 1\n");
  NemfisConversion o;
  o.AbsType = 0;
  o.WithPhases = true;
  std::string written, message;
  // Four readings but three stations: the tables do not fit.
  EXPECT_FALSE(ConvertNemfisFiles(dir.File("src.nempr"), dir.File("ip.dat"), dir.File("q.dat"), o,
                                  dir.File("out.txt"), written, message));
  EXPECT_NE(message.find("stations"), std::string::npos) << message;
  dir.Write("ip.dat", "ip\n0 1 2 3\n0 4 5 6\n0 7 8 9\n");
  dir.Write("q.dat", "q\n0 3 4 5\n0 6 7 8\n0 9 10 11\n");
  ASSERT_TRUE(ConvertNemfisFiles(dir.File("src.nempr"), dir.File("ip.dat"), dir.File("q.dat"), o,
                                 dir.File("out.txt"), written, message))
      << message;
  EXPECT_EQ(written, dir.File("out.nempr"));
  const std::string text = dir.Read("out.nempr");
  EXPECT_EQ(text.substr(0, text.find("0 25 50")),
            "Nemfis inversion\n7\n50\n100\n0 0 2\n3\n1000 1 1\n300 1 1\n100 1 1\n");

  po P;
  ImportRequest q;
  q.FileName = written;
  q.Files = {written};
  q.TempFolder = dir.Path();
  std::string m;
  ResetGlobalsToDefaults();
  ASSERT_TRUE(ImportNemfis(q, P, m)) << m;
  const arStationData& st = P.Profile.Stations.vec();
  ASSERT_EQ(st.size(), 3u);
  EXPECT_EQ(st[1].X, 25);
  // Row i of the amplitudes is the table's column 3 - i: station j, channel k.
  const double ip[3][3] = {{3, 2, 1}, {6, 5, 4}, {9, 8, 7}}, qu[3][3] = {{5, 4, 3}, {8, 7, 6}, {11, 10, 9}};
  for (size_t j = 0; j < 3; ++j)
    for (size_t k = 0; k < 3; ++k) {
      const double a = ip[j][k] * 1e-6, b = qu[j][k] * 1e-6;
      // The file keeps about four significant digits.
      EXPECT_NEAR(st[j].Data[0][0][k], std::hypot(a, b), 1e-3 * std::hypot(a, b)) << j << k;
      EXPECT_NEAR(st[j].Data[1][0][k], std::atan(b / a) * 180 / M_PI, 0.01) << j << k;
    }
  EXPECT_EQ(FemNormalizationMode, 2);
  ResetGlobalsToDefaults();
}

}  // namespace
