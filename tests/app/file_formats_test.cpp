/*
 * Checks the order of the save formats and the text rules for dialog filters, autosave names,
 * extensions and the command-line path, using literal inputs alone.
 */
#include <gtest/gtest.h>

#include "app/app_state.h"
#include "app/file_formats.h"
#include "core/file_types.h"

TEST(SaveDialog, FormatsInTheirOrder) {
  const auto& f = AllSaveFormats();
  // Must stop the test on a short list, since f[5] below would index past its end.
  ASSERT_EQ(f.size(), 6u);
  EXPECT_EQ(f[0].Target, SaveTarget::ProjectWithData);
  EXPECT_EQ(f[5].Filter.Description, "Project with calculated ");
  EXPECT_EQ(QtFilterText("Field data files", "*.tdf;*.usf"), "Field data files (*.tdf *.usf)");
  EXPECT_EQ(OpenDialogFilterTexts().size(), 19u);
}

TEST(FileNames, AutosaveAndSaveNamesComeFromTheFilesOwnName) {
  // A dot in a folder name is not an extension.
  EXPECT_EQ(AutosaveNameFor("/surveys/area.2/line.tdp"), "/surveys/area.2/lineTemp.tdp");
  EXPECT_EQ(WithoutExtension("/a.b/line.tdp"), "/a.b/line");
  EXPECT_EQ(WithoutExtension("/a.b/line"), "/a.b/line");
  EXPECT_EQ(AutosaveNameFor(""), "");
  EXPECT_EQ(LowerFileExtension("/x/line1.TDF"), ".tdf");
  // Element 0 is the program's own name, so the path is "a", and the further argument "b" is
  // ignored.
  EXPECT_EQ(CommandLinePath({"prog", "a", "b"}), "a");
  EXPECT_EQ(CommandLinePath({"prog"}), "");
}
