// Data opened in place of a project start from the program's own view of
// them: the model section's colour scale spans the new models on every line,
// whatever look the section kept in the project before.

#include <QApplication>
#include <QComboBox>
#include <cmath>
#include <filesystem>

#include "app_fixture.h"
#include "kept_section_scale.h"
#include "core/station_data.h"

namespace {

class OpenedDataSectionScaleTest : public ExampleLineTest {
 protected:
  ScriptedAnswers prompt_;
};

// The one resistivity of the line's uniform start models (NaN when they are not uniform).
double UniformStartValue() {
  const auto& st = Project.Profile.Stations;
  if (st.empty() || st[0].Params[0].empty()) return std::nan("");
  const double v = st[0].Params[0][0];
  for (const StationData& s : st)
    for (double p : s.Params[0])
      if (p != v) return std::nan("");
  return v;
}

}  // namespace

TEST_F(OpenedDataSectionScaleTest, ALineOfTheOpenedDataIsNotDrawnOnTheScaleKeptByTheProjectBefore) {
  TMainForm& w = OpenExampleWith(prompt_);
  HoldSettings = true;
  TModelSection* s = Project.ModelSection;
  ASSERT_NE(s, nullptr);
  ASSERT_EQ(s->ParamIndex, 0);
  // A look the section keeps for resistivity (a fixed scale of 20..900
  // Ohm·m), carried by the project saved and opened again.
  KeepAFixedResistivityScale(*s);
  ASSERT_FALSE(ModelSectionViews[0].empty());
  ASSERT_TRUE(w.SaveChosen(QString::fromStdString(dir_.File("kept")), 1));
  ASSERT_TRUE(w.OpenRecent(QString::fromStdString(dir_.File("kept.tdp"))));
  ASSERT_FALSE(ModelSectionViews[0].empty());

  // The example opened as data replaces the project: its sections show
  // resistivity on a scale of its own start models.
  prompt_.Answers = {false, false, false};  // nothing to save
  ASSERT_TRUE(w.OpenChosenFiles({QString::fromStdString(dir_.File("line1.tdf"))}, 1));
  QApplication::processEvents();
  ASSERT_EQ(Project.Profile.Lines.size(), 2u);
  QComboBox* selector = w.LineSelector();
  ASSERT_NE(selector, nullptr);
  for (int line : {0, 1}) {
    SCOPED_TRACE(testing::Message() << "line " << line + 1);
    selector->setCurrentIndex(line);  // as the user's choice
    QApplication::processEvents();
    ASSERT_EQ(Project.Profile.CurrentLine, line);
    s = Project.ModelSection;
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(s->ParamIndex, 0);
    const double v = UniformStartValue();
    ASSERT_TRUE(v > 0) << "the start models are not uniform";
    EXPECT_FALSE(s->UseUserLimits);
    // One value: a decade around it on the logarithmic scale.
    ASSERT_TRUE(s->LogScale);
    EXPECT_NEAR(s->ColorMin, v / std::sqrt(10.0), 1e-9 * v);
    EXPECT_NEAR(s->ColorMax, v * std::sqrt(10.0), 1e-9 * v);
    ASSERT_GE(s->Levels.size(), 2u);
    EXPECT_LT(s->Levels.front(), v);
    EXPECT_GT(s->Levels.back(), v);
  }
}
