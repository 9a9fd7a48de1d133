#include <gtest/gtest.h>

#include "core/project_image.h"
#include "editors/polygon_model_core.h"

namespace {

// The polygon attributes pass through the project file in the editor's own
// text form and come back as they were.
TEST(ProjectPolygonText, AttributesRoundTripThroughTheProjectFile) {
  InstallPolygonAttributeText(&PolygonModelCore::AttributesToText, &PolygonModelCore::TextToAttributes);
  ProjectImage im;
  Polygon p;
  p.NodeIndices = {0, 1, 2};
  aaa probe;
  PolygonModelCore::TextToAttributes(probe, "3 12 250.25 Sand 5 6.5 7 8 9 10 11 12 13 14 15 16 17 18 19 20");
  p.Attributes = probe;  // the editor's own form of a polygon read from its text
  im.EditorPolygons = {{p}};
  im.EditorNodes = {
      {0, 0, false, 0, 0, 0, 0, 0, 0}, {1, 0, false, 0, 0, 0, 0, 0, 0}, {1, 1, true, 2, 0, 0, 1, 0, 0}};
  const std::string bytes = EncodeProjectImage(im, true, "/p.tdp");
  ProjectImage back;
  ASSERT_TRUE(DecodeProjectImage(bytes, back));
  EXPECT_EQ(back.EditorPolygons, im.EditorPolygons);
  EXPECT_EQ(back.EditorNodes, im.EditorNodes);
  EXPECT_EQ(EncodeProjectImage(back, true, "/p.tdp"), bytes);
  InstallPolygonAttributeText(nullptr, nullptr);
}

}  // namespace
