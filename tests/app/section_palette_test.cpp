// The model section's palette editor on the example line: the value axis
// under the bar spans the section's colour range and the histogram counts
// every layer value of the line.
#include <QDialog>
#include <QLayout>
#include <cstdlib>

#include "app_fixture.h"
#include "charts/model_commands.h"
#include "charts/setup_objects_dialog.h"
#include "sections/ui/model_section.h"
#include "sections/ui/palette_editor.h"

namespace {

class SectionPalettePrompt : public Prompt {
 public:
  void ShowMessage(const std::string&) override {}
  bool AskYesNo(const std::string&, bool) override { return true; }
};

}  // namespace

TEST_F(ExampleLineTest, TheModelSectionsPaletteEditorShowsItsRangeAndValues) {
  SectionPalettePrompt prompt;
  TMainForm& w = OpenExampleWith(prompt);
  // Inverted models: the values spread over the colour range.
  MaxIterations = 1;
  w.Commands()->RunToEnd->trigger();
  w.Action("abcToolbarButton4")->trigger();
  TModelSection* s = Project.ModelSection;
  ASSERT_NE(s, nullptr);
  ASSERT_TRUE(s->Ready);
  int layers = 0;
  for (const StationData& st : Project.Profile.Stations) {
    for (double v : st.Params[s->ParamIndex])
      if (!s->LogScale || v > 0) ++layers;
  }
  bool shown = false;
  const auto kept = RunSectionEditor;
  RunSectionEditor = [&](QDialog& d) {
    auto* ed = dynamic_cast<Tgradfrmsetup*>(&d);
    if (!ed) return int(QDialog::Rejected);
    shown = true;
    EXPECT_TRUE(ed->Chart1->isVisibleTo(ed));
    EXPECT_EQ(ed->Chart1->BottomAxis().Logarithmic(), s->LogScale);
    EXPECT_DOUBLE_EQ(ed->Chart1->BottomAxis().Minimum, s->ColorMin);
    EXPECT_DOUBLE_EQ(ed->Chart1->BottomAxis().Maximum, s->ColorMax);
    EXPECT_EQ(PaletteValueHistogram.size(), 50u);
    int total = 0;
    for (int c : PaletteValueHistogram) total += c;
    EXPECT_EQ(total, layers);
    if (const char* file = std::getenv("QORV_PALETTE_SCREENSHOT")) {
      ed->layout()->activate();
      ed->resize(ed->sizeHint());
      ed->grab().save(file);
    }
    return int(QDialog::Accepted);
  };
  ASSERT_TRUE(EditModelSectionPalette(*s, nullptr));
  RunSectionEditor = kept;
  EXPECT_TRUE(shown);
  EXPECT_TRUE(PaletteValueHistogram.empty());
}
