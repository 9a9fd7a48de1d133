// A project file is read from disk in pieces of about a megabyte. These
// files are several pieces long, with records and a long text that cross the
// pieces' edges, so that a value split over two pieces, or one longer than a
// piece, would come back wrong.

#include <gtest/gtest.h>

#include <string>

#include "core/ares_filter.h"
#include "core/globals.h"
#include "core/project_file_reader.h"
#include "core/project_file_writer.h"
#include "core/project_fixture.h"
#include "core/services.h"
#include "core/settings.h"
#include "core/temp_folder.h"

namespace {

class ProjectFilePiecesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Reset();
    InstallPolygonAttributeText(TestAttributesToText, TestTextToAttributes);
  }
  void TearDown() override {
    InstallPolygonAttributeText(nullptr, nullptr);
    Reset();
  }
  static void Reset() {
    ResetProjectGlobals();
  }

  // The test project with `stations` stations (every one on line 0 past the
  // first three) and a project text of `textBytes` bytes.
  static ProjectImage Large(int stations, size_t textBytes) {
    ProjectImage im = MakeTestImage();
    ProfileData& pd = im.Profile;
    for (int i = 3; i < stations; ++i) {
      StationData s = MakeTestStation(i % 3);
      s.Title = "S" + std::to_string(i);
      s.X = 10.0 * i;
      pd.AllStations.push_back(s);
      pd.Lines[0].StationIndices.push_back(i);
      pd.Lines[0].Positions.push_back(10.0 * i);
    }
    std::string text(textBytes, 'x');
    for (size_t i = 0; i < text.size(); i += 997) text[i] = static_cast<char>('a' + i % 26);
    pd.ProjectInfo.push_back(text);
    const linedata& l = pd.Lines[0];
    im.EditorPolygons = l.Polygons;
    im.EditorNodes = l.Nodes;
    im.EditorPolylines = l.Polylines;
    im.EditorView = l.EditorView;
    im.EditorRelief = l.Relief;
    return im;
  }

  TempFolder tmp;
};

// Opened from the file in pieces and saved again, the project gives the
// bytes it gives when opened from the file's bytes in memory.
TEST_F(ProjectFilePiecesTest, LargeFileReadInPiecesSavesToTheSameBytes) {
  struct Case {
    int stations;
    size_t textBytes;
  };
  const Case cases[] = {
      {600, 10},               // stations across several pieces
      {40, 2500000},           // a text longer than two pieces
      {600, (1u << 20) - 5},   // a text ending just short of a piece's edge
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("stations " + std::to_string(c.stations) + ", text " + std::to_string(c.textBytes));
    Reset();
    const std::string file = tmp.File("big.tdp");
    const std::string bytes = EncodeProjectImage(Large(c.stations, c.textBytes), true, file);
    ASSERT_GT(bytes.size(), size_t{2} << 20);
    tmp.Write("big.tdp", bytes);
    std::string message;
    po fromMemory;
    ProjectImage image = CaptureProjectImage(fromMemory, false);
    ASSERT_TRUE(DecodeProjectImage(bytes, image, &message)) << message;
    InstallProjectImage(std::move(image), fromMemory);
    ASSERT_TRUE(SaveProjectFile(tmp.File("memory.tdp"), true, fromMemory, &message)) << message;
    const std::string expected = tmp.Read("memory.tdp");

    Reset();
    po p;
    ASSERT_TRUE(LoadProjectFile(file, p, &message)) << message;
    ASSERT_EQ(p.Profile.AllStations.size(), static_cast<size_t>(c.stations));
    ASSERT_TRUE(SaveProjectFile(tmp.File("pieces.tdp"), true, p, &message)) << message;
    const std::string saved = tmp.Read("pieces.tdp");
    size_t at = 0;
    while (at < saved.size() && at < expected.size() && saved[at] == expected[at]) ++at;
    EXPECT_EQ(at, expected.size()) << "first difference at byte " << at;
    EXPECT_EQ(saved.size(), expected.size());
    // Past the view block the bytes are the file's own.
    EXPECT_EQ(saved.substr(saved.size() / 2), bytes.substr(bytes.size() - (saved.size() - saved.size() / 2)));
  }
}

// A file cut short anywhere is refused as the bytes in memory are, and the
// project stays as it was.
TEST_F(ProjectFilePiecesTest, CutFileIsRefusedAsFromMemory) {
  const std::string file = tmp.File("cut.tdp");
  const std::string bytes = EncodeProjectImage(Large(600, 10), true, file);
  ASSERT_GT(bytes.size(), size_t{2} << 20);
  const size_t cuts[] = {4, 100, (size_t{1} << 20) - 3, (size_t{1} << 20) + 5, bytes.size() / 2,
                         bytes.size() - 1};
  for (size_t cut : cuts) {
    SCOPED_TRACE("cut at " + std::to_string(cut));
    const std::string part = bytes.substr(0, cut);
    tmp.Write("cut.tdp", part);
    ProjectImage fromMemory;
    std::string expected;
    ASSERT_FALSE(DecodeProjectImage(part, fromMemory, &expected));
    po p;
    p.Profile.FileName = "kept.tdf";
    std::string message;
    EXPECT_FALSE(LoadProjectFile(file, p, &message));
    EXPECT_EQ(message, expected);
    EXPECT_EQ(p.Profile.FileName, "kept.tdf");
    EXPECT_TRUE(p.Profile.AllStations.empty());
  }
}

}  // namespace
