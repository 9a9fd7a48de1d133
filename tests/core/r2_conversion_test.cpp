/*
 * Converts a short three-sounding text into a field data file, checks the written text and its
 * location, then reads the file back with ReadTdfFiles, so the converter's output is held to what
 * the reader accepts. A path that cannot be opened has to fail with a message.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <filesystem>

#include "core/field_data_file.h"
#include "core/r2_conversion.h"
#include "core/temp_folder.h"

namespace {

// Three times are given, but Sounding 2 has no Es line and is dropped, while Sounding 3 has just
// two E(t) values and stays.
const char* kR2 =
    "0.5 pulse\n"
    "0 0 1000 0 100 50 200 50 300 50\n"
    "0.01 0.02 0.04\n"
    "{\n"
    "Sounding 1\n"
    "1.5 120\n"
    "E(t) 1e-3 5e-4 2e-4\n"
    "Es 3e-3 2e-3 1e-3\n"
    "}\n"
    "{\n"
    "Sounding 2 without the second receiver\n"
    "2.0 121\n"
    "E(t) 1e-3 5e-4 2e-4\n"
    "}\n"
    "{\n"
    "Sounding 3\n"
    "2.5 122\n"
    "E(t) 4e-3 3e-3\n"
    "Es 6e-3 5e-3 4e-3\n"
    "}";

TEST(R2Conversion, WritesAFieldDataFileWithBothReceivers) {
  TempFolder tmp;
  tmp.Write("s.r2", kR2);
  std::string tdf, message;
  ASSERT_TRUE(ConvertR2ToTdf(tmp.File("s.r2"), tdf, &message)) << message;
  // A private per-user folder, a unique name.
  const std::string folder = std::filesystem::path(tdf).parent_path().string();
  EXPECT_EQ(folder, UserTempFolder());
  struct stat st {};
  ASSERT_EQ(stat(folder.c_str(), &st), 0);
  // The mask picks the group and other permission bits; none may be set.
  EXPECT_EQ(st.st_mode & 077, 0u);
  std::string second;
  ASSERT_TRUE(ConvertR2ToTdf(tmp.File("s.r2"), second, &message));
  EXPECT_NE(second, tdf);
  // Outputs go to the user's temp folder, not to tmp, so the test removes both itself.
  std::filesystem::remove(second);

  std::ifstream in(tdf);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Searching backwards from position 0 can match just at the start of the text.
  EXPECT_EQ(text.rfind("qorvtem3.0\n2\ntitle: Sounding 1\n", 0), 0u) << text;
  // The position 1.5 is written as 1500, while the 120 beside it keeps its value.
  EXPECT_NE(text.find(" 1.50000000000000E+0003 0  1.20000000000000E+0002 !XYZ\n"), std::string::npos);
  EXPECT_NE(text.find("2 3\n"), std::string::npos);
  EXPECT_EQ(text.find("Sounding 2"), std::string::npos);
  EXPECT_NE(text.find("title: Sounding 3"), std::string::npos);

  po P;
  ASSERT_TRUE(ReadTdfFiles(tdf, P, &message)) << message;
  std::filesystem::remove(tdf);
  ASSERT_EQ(P.Profile.Stations.size(), 2u);
  for (const auto& s : P.Profile.Stations) {
    ASSERT_EQ(s.Setup.Receivers.size(), 2u) << s.Title;
    EXPECT_EQ(s.Setup.TxType, 2);
  }
  EXPECT_EQ(P.Profile.Stations[0].Position, 1500.0);
  EXPECT_EQ(P.Profile.Stations[0].Setup.Receivers[1].Gates.size(), 3u);
  // Sounding 3's first receiver has two values for three gates.
  EXPECT_EQ(P.Profile.Stations[1].Setup.Receivers[0].Gates.size(), 2u);
}

TEST(R2Conversion, MissingFileIsReported) {
  std::string tdf, message;
  EXPECT_FALSE(ConvertR2ToTdf("/no/such/file.r2", tdf, &message));
  EXPECT_FALSE(message.empty());
}

}  // namespace
