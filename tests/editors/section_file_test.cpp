#include "editors/section_file.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "core/temp_folder.h"
#include "editors/polygon_edit.h"
#include "editors/polygon_geometry.h"

namespace {

TEST(SectionFile, WrittenReadAndWrittenAgainToTheSameBytes) {
  TempFolder tmp;
  tmp.Write("a.png", "picture");
  PolygonModelCore m;
  m.InitModel({{0, 100}, {500, 90}, {1000, 95}}, true, 0, 1000, 0, 200);
  ASSERT_TRUE(AddPolygon({{100, 50}, {300, 50}, {300, 120}, {100, 120}}, m.Model, m.Nodes));
  m.Model[1][0].Attributes[AttrCaption] = std::string("wet sand");
  line l;
  l.Points = {{10, 10}, {990, 20}};
  m.Lines.push_back(l);
  const std::string sec = tmp.File("b.sec");
  ASSERT_TRUE(WriteSectionFile(sec, tmp.File("a.png"), {0, 0, 1000, 200}, m));
  const std::string first = tmp.Read("b.sec");
  EXPECT_EQ(first.substr(0, first.find('\n')), tmp.File("a.png"));
  EXPECT_NE(first.find("\n\nQorvPolyModelDescription2.0"), std::string::npos);  // line 3 empty

  SectionHeader h;
  ASSERT_TRUE(ReadSectionHeader(sec, h));
  EXPECT_EQ(h.Corners, (std::array<double, 4>{0, 0, 1000, 200}));
  // Read back on the same line: the editor holds the line's relief and box.
  PolygonModelCore back;
  back.InitModel({{0, 100}, {500, 90}, {1000, 95}}, true, 0, 1000, 0, 200);
  ASSERT_TRUE(back.ReadModelSection(sec));
  ASSERT_TRUE(WriteSectionFile(tmp.File("c.sec"), h.PicturePath, h.Corners, back));
  EXPECT_EQ(tmp.Read("c.sec"), first);
}

TEST(SectionFile, AStalePicturePathFallsBackToTheSectionsFolder) {
  TempFolder tmp;
  tmp.Write("pic.png", "picture");
  tmp.Write("s.sec", "/nowhere/else/pic.png\n1 2 3 4\n\n");
  SectionHeader h;
  ASSERT_TRUE(ReadSectionHeader(tmp.File("s.sec"), h));
  EXPECT_EQ(std::filesystem::path(h.PicturePath), std::filesystem::path(tmp.File("pic.png")));
  // Three numbers, or no picture at all: nothing is read.
  tmp.Write("t.sec", tmp.File("pic.png") + "\n1 2 3\n\n");
  EXPECT_FALSE(ReadSectionHeader(tmp.File("t.sec"), h));
  tmp.Write("u.sec", "/nowhere/gone.png\n1 2 3 4\n");
  EXPECT_FALSE(ReadSectionHeader(tmp.File("u.sec"), h));
}

}  // namespace
