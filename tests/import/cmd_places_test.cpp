// The conductivity-meter XYZ reader makes one station per place and passes
// over every later row at a place it has read: with thousands of places, with
// places written in other ways ("-0", "0.0", "5e2"), and with coordinates
// apart only in their last digits. The expected stations come from a plain
// ordered set of the coordinates as numbers, walked in file order.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/number_text.h"
#include "core/project_state.h"
#include "import/frequency_readers.h"
#include "reader_test_support.h"

namespace {

class CmdPlacesTest : public ReaderFixture {};

TEST_F(CmdPlacesTest, OneStationPerPlaceInFileOrder) {
  // North and east texts; several spell the same number.
  const std::vector<std::string> norths = {"0", "-0", "0.0", "500", "5e2", "500.0000000001", "-7.25", "-7,25"};
  std::string text =
      "/ CMD survey\r\n/ Spacings:0.32 0.71 1.18\r\n/ Frequency 30000 30000 10000\r\n"
      "North East Elev Cond.1 Cond.2 Cond.3 Cond.4 Cond.5 Cond.6\r\n";
  std::set<std::pair<double, double>> seen;  // (east, north)
  std::vector<std::pair<double, double>> expected;
  const auto number = [](const std::string& s) {
    std::string pointed = s;
    for (char& c : pointed)
      if (c == ',') c = '.';
    double v = 0;
    EXPECT_TRUE(ParseNumber(pointed, v)) << s;
    return v;
  };
  // 3000 places visited twice over, the second time in another order and
  // with other spellings of the same north.
  for (int pass = 0; pass < 2; ++pass)
    for (int i = 0; i < 3000; ++i) {
      const int k = pass == 0 ? i : (i * 7919) % 3000;
      const std::string north = norths[static_cast<size_t>((k + pass) % static_cast<int>(norths.size()))];
      const std::string east = std::to_string(1000 + k / 8) + (k % 3 == 0 ? ".5" : "");
      text += north + " " + east + " 5 10 20 30 40 50 60\r\n";
      if (seen.insert({number(east), number(north)}).second) expected.push_back({number(east), number(north)});
    }
  ASSERT_TRUE(ReadWith(ImportCmdXyz, {dir.File("places.xyz", text)})) << message;
  const arStationData& st = P.Profile.Stations.vec();
  ASSERT_EQ(st.size(), expected.size());
  for (size_t i = 0; i < st.size(); ++i) {
    ASSERT_EQ(st[i].X, expected[i].first) << i;
    ASSERT_EQ(st[i].Y, expected[i].second) << i;
  }
}

}  // namespace
