#include "fence/avi_writer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/file_size_limit.h"

namespace fs = std::filesystem;

namespace {

std::string ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::vector<std::string> FolderNames(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  return names;
}

std::uint32_t Le32(const std::string& b, size_t at) {
  return static_cast<std::uint32_t>(static_cast<unsigned char>(b[at])) |
         static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 1])) << 8 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 2])) << 16 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 3])) << 24;
}

class AviWriterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / "qorv_avi_writer";
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    film_ = dir_ / "Movie.avi";
    std::ofstream(film_, std::ios::binary) << kOldFilm;
  }
  void TearDown() override { fs::remove_all(dir_); }

  static constexpr const char* kOldFilm = "the film recorded before";
  fs::path dir_, film_;
  // Any bytes do for a frame: the writer does not look into the pictures.
  const std::string frame_ = std::string(9999, 'j');  // odd: a padded chunk
};

}  // namespace

// However a recording ends, the film under the name is either the earlier
// one, untouched, or the complete new one; nothing else is left in the
// folder.
TEST_F(AviWriterTest, TheEarlierFilmStaysUntilTheNewOneIsComplete) {
  enum class End { Close, Abandon, Destroyed };
  for (End end : {End::Close, End::Abandon, End::Destroyed}) {
    std::ofstream(film_, std::ios::binary | std::ios::trunc) << kOldFilm;
    {
      AviWriter w;
      std::string message;
      ASSERT_TRUE(w.Open(film_.string(), 33, 21, 67000, message)) << message;
      for (int i = 0; i < 3; ++i) ASSERT_TRUE(w.AddFrame(frame_));
      EXPECT_EQ(ReadAll(film_), kOldFilm) << "the earlier film is kept while the new one is made";
      if (end == End::Close) {
        EXPECT_TRUE(w.Close()) << w.Error();
      } else if (end == End::Abandon) {
        w.Abandon();
      }
    }
    EXPECT_EQ(FolderNames(dir_), std::vector<std::string>{"Movie.avi"});
    const std::string film = ReadAll(film_);
    if (end == End::Abandon) {
      EXPECT_EQ(film, kOldFilm);
      continue;
    }
    // A complete film: the RIFF size, the frame counts of the main and the
    // stream header, and an index entry per frame.
    ASSERT_GT(film.size(), 300u);
    EXPECT_EQ(film.substr(0, 4), "RIFF");
    EXPECT_EQ(Le32(film, 4), film.size() - 8);
    EXPECT_EQ(Le32(film, 48), 3u);   // avih total frames
    EXPECT_EQ(Le32(film, 140), 3u);  // strh length
    const size_t idx = film.rfind("idx1");
    ASSERT_NE(idx, std::string::npos);
    EXPECT_EQ(Le32(film, idx + 4), 3u * 16u);
    EXPECT_EQ(film.size(), idx + 8 + 3 * 16);
  }
}

// A full disk: the process may write no more than 64 KiB into a file. The
// write that does not fit fails with the reason, the film is not finished and
// the earlier one stays.
TEST_F(AviWriterTest, AFullDiskStopsTheFilmAndKeepsTheEarlierOne) {
  AviWriter w;
  std::string message;
  ASSERT_TRUE(w.Open(film_.string(), 640, 480, 67000, message)) << message;
  {
    const FileSizeLimit limit(64 * 1024);
    bool failed = false;
    for (int i = 0; i < 20 && !failed; ++i) failed = !w.AddFrame(frame_);
    EXPECT_TRUE(failed) << "a frame beyond the limit was taken as written";
    EXPECT_FALSE(w.AddFrame(frame_)) << "nothing is written after a failure";
    EXPECT_NE(w.Error().find("File too large"), std::string::npos) << w.Error();
    EXPECT_NE(w.Error().find("Movie.avi"), std::string::npos) << w.Error();
    EXPECT_FALSE(w.Close());
  }
  EXPECT_FALSE(w.IsOpen());
  EXPECT_EQ(ReadAll(film_), kOldFilm);
  EXPECT_EQ(FolderNames(dir_), std::vector<std::string>{"Movie.avi"});

  // The same writer makes the next film once there is room again.
  ASSERT_TRUE(w.Open(film_.string(), 640, 480, 67000, message)) << message;
  EXPECT_TRUE(w.AddFrame(frame_));
  EXPECT_TRUE(w.Close()) << w.Error();
  EXPECT_EQ(ReadAll(film_).substr(0, 4), "RIFF");
}

// The index and the sizes written last fail as well when the disk is full
// just then.
TEST_F(AviWriterTest, AFullDiskWhileTheIndexIsWrittenKeepsTheEarlierFilm) {
  AviWriter w;
  std::string message;
  ASSERT_TRUE(w.Open(film_.string(), 640, 480, 67000, message)) << message;
  for (int i = 0; i < 6; ++i) ASSERT_TRUE(w.AddFrame(frame_));
  {
    // Room for the frames so far, not for the index after them.
    std::uintmax_t made = 0;
    for (const auto& e : fs::directory_iterator(dir_))
      if (e.path() != film_) made = e.file_size();
    ASSERT_GT(made, 6u * 10000u);
    const FileSizeLimit limit(made + 20);
    EXPECT_FALSE(w.Close());
    EXPECT_NE(w.Error().find("File too large"), std::string::npos) << w.Error();
  }
  EXPECT_EQ(ReadAll(film_), kOldFilm);
  EXPECT_EQ(FolderNames(dir_), std::vector<std::string>{"Movie.avi"});
}

TEST_F(AviWriterTest, AFolderThatCannotBeWrittenIsNamed) {
  AviWriter w;
  std::string message;
  EXPECT_FALSE(w.Open((dir_ / "missing" / "Movie.avi").string(), 64, 48, 67000, message));
  EXPECT_NE(message.find("missing/Movie.avi"), std::string::npos) << message;
  EXPECT_FALSE(w.IsOpen());
  EXPECT_FALSE(w.Open(film_.string(), 1, 48, 67000, message));
  EXPECT_EQ(ReadAll(film_), kOldFilm);
}
