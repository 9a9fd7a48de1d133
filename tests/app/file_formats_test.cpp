#include <gtest/gtest.h>

#include "app/app_state.h"
#include "app/file_formats.h"

namespace {
struct OpenCase {
  int Filter;
  const char* File;
  std::vector<OpenStep> Steps;
};
const OpenCase kOpenCases[] = {
    {1, "/d/x.TDP", {{1, false}}},        // project, no file list
    {3, "/d/x.tdp", {{2, false}}},        // model data only
    {9, "/d/x.tem", {{19, true}}},        // no ".tem" rule under the Geonics filter
    {6, "/d/x.txt", {{5, true}}},
    {6, "/d/x.tdf", {{0, true}}},
    {6, "/d/x.tem", {{3, false}, {5, true}}},  // two imports, in this order
    {1, "/d/x.tdf", {{0, true}}},
    {1, "/d/x.usf", {{17, false}}},
    {4, "/d/x.tem", {{3, false}}},
    {1, "/d/x.xyz", {}},
    {19, "/d/x.xyz", {{138, true}}},
};
}  // namespace

TEST(OpenSteps, FilterAndExtensionChooseTheImports) {
  for (const OpenCase& c : kOpenCases) {
    SCOPED_TRACE(std::string(c.File) + " under filter " + std::to_string(c.Filter));
    EXPECT_EQ(OpenSteps(c.Filter, c.File), c.Steps);
  }
}

TEST(OpenDialog, FiltersInTheirOrder) {
  const auto& f = OpenDialogFilters();
  ASSERT_EQ(f.size(), 19u);
  EXPECT_EQ(f[0].Mask, "*.tdf;*.usf;*.r2;*.avg;*.tdp");
  EXPECT_EQ(f[6].Description, "Interpex TEM files");
  EXPECT_EQ(f[18].Description, "IX1D frq sounding");
  EXPECT_EQ(AllSaveFormats()[5].Filter.Description, "Project with calculated ");
}

TEST(FileNames, AutosaveAndSaveNamesComeFromTheFilesOwnName) {
  // A dot in a folder name is not an extension.
  EXPECT_EQ(AutosaveNameFor("/surveys/area.2/line.tdp"), "/surveys/area.2/lineTemp.tdp");
  EXPECT_EQ(WithoutExtension("/a.b/line.tdp"), "/a.b/line");
  EXPECT_EQ(WithoutExtension("/a.b/line"), "/a.b/line");
  EXPECT_EQ(AutosaveNameFor(""), "");
  EXPECT_EQ(LowerExtension("/x/line1.TDF"), ".tdf");
  EXPECT_EQ(CommandLinePath({"prog", "a", "b"}), "a");
  EXPECT_EQ(CommandLinePath({"prog"}), "");
}
