// Stations that no model can fit: a calculated response of exactly zero at
// every observed reading is named before an inversion.
#include "import/response_check.h"

#include <gtest/gtest.h>

#include "core/missing_value.h"

namespace {

StationData Station(const std::string& title, arofdoubleM data, arofdoubleM calc) {
  StationData s;
  s.Title = title;
  s.Data[1] = {std::move(data)};
  s.Calc[1] = {std::move(calc)};
  return s;
}

TEST(ZeroResponse, OnlyStationsWithZerosWhereverTheyHaveDataAreNamed) {
  const double M = MissingValue;
  ProfileData prof;
  prof.Stations.push_back(Station("zero", {1, 2, 3}, {0, 0, 0}));
  prof.Stations.push_back(Station("fitted", {1, 2, 3}, {0, 0, 1e-30}));          // one value is enough
  prof.Stations.push_back(Station("not computed", {1, 2, 3}, {M, M, M}));        // nothing to judge
  prof.Stations.push_back(Station("zero where observed", {M, 2, 3}, {5, 0, 0}));  // 5 is at no reading
  prof.Stations.push_back(Station("no data", {M, M, M}, {0, 0, 0}));
  prof.Stations.push_back(Station("negative", {1, 2, 3}, {-1, 0, 0}));
  EXPECT_EQ(StationsWithZeroResponse(prof, 0, 5), (std::vector<size_t>{0, 3}));
  // The range is the inverted stations', either way round, cut to the profile.
  EXPECT_EQ(StationsWithZeroResponse(prof, 1, 3), (std::vector<size_t>{3}));
  EXPECT_EQ(StationsWithZeroResponse(prof, 3, 1), (std::vector<size_t>{3}));
  EXPECT_EQ(StationsWithZeroResponse(prof, 4, 99), (std::vector<size_t>{}));
  const std::string notice = ZeroResponseNotice(prof, 0, 5);
  EXPECT_NE(notice.find("stations zero, zero where observed:"), std::string::npos) << notice;
  EXPECT_EQ(ZeroResponseNotice(prof, 1, 2), "");
  EXPECT_EQ(ZeroResponseNotice(ProfileData{}, 0, 0), "");
}

TEST(ZeroResponse, ALongListIsCutShort) {
  ProfileData prof;
  for (int i = 0; i < 14; ++i) prof.Stations.push_back(Station("s" + std::to_string(i), {1}, {0}));
  const std::string notice = ZeroResponseNotice(prof, 0, 13);
  EXPECT_NE(notice.find("s9 and 4 more"), std::string::npos) << notice;
  EXPECT_EQ(notice.find("s10"), std::string::npos) << notice;
}

}  // namespace
