/*
 * Checks what happens to a project with two survey lines when the user switches, renames or
 * redraws them. The window tests open a copy of the example through the main form, act on its
 * selector or menu, and then read the result from the global Project, which holds the profile,
 * sections, model table and undo store. Input boxes are answered by a scripted prompt and the line
 * editor runs inside a hook, so both must be set before the command that needs them. The last test
 * needs no window: it compares line traces on a project of its own.
 */
#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QToolButton>
#include <cstdlib>
#include <fstream>
#include <set>

#include "app/line_selection.h"
#include "app_fixture.h"
#include "chartkit/chart.h"
#include "charts/data_table.h"
#include "core/prompt.h"
#include "core/undo.h"
#include "maps/ui/survey_lines_window.h"
#include "sections/ui/pseudo_section.h"

namespace {

// Set Answer before the command under test, because InputText returns it at once; an empty
// optional stands for Cancel. Offered collects the default text of each input box in order, so a
// test can check what the user would have seen.
class LineSelectionAnsweringPrompt : public Prompt {
 public:
  std::optional<std::string> Answer;
  std::vector<std::string> Offered;
  void ShowMessage(const std::string&) override {}
  bool AskYesNo(const std::string&, bool) override { return false; }
  std::optional<std::string> InputText(const std::string&, const std::string&, const std::string& def) override {
    Offered.push_back(def);
    return Answer;
  }
};

class LineSelectionTest : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    // Read in binary so the copy is byte for byte the same. A missing example would give an empty
    // line1.tdf here and no error, which is why the first test checks the path itself.
    std::ifstream in(kExampleLine, std::ios::binary);
    dir_.Write("line1.tdf", std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
  }
  void TearDown() override {
    AppTest::TearDown();
    // prompt_ dies with the fixture, so the installed pointer must not outlast it.
    InstallPrompt(nullptr);
  }
  TMainForm& OpenExample() { return OpenShown("line1.tdf", prompt_); }
  // The positions along the line that the pseudo-section shows.
  static std::set<double> SectionPositions() {
    // A set merges points that share a position, leaving one entry per distinct place along the
    // line. With no section the result is empty, so a comparison fails instead of crashing.
    std::set<double> xs;
    const TPseudoSection* s = Project.PseudoSections[0];
    if (s == nullptr) return xs;
    // Element 0 is left out: the points read are 1 to PointCount - 1.
    for (int i = 1; i < s->PointCount; ++i) xs.insert(s->Vertices[i].DisplayX);
    return xs;
  }
  LineSelectionAnsweringPrompt prompt_;
};

TEST_F(LineSelectionTest, TheExampleOpensAsTwoLinesAndTheSelectorSwitchesEveryView) {
  ASSERT_TRUE(std::ifstream(kExampleLine).good()) << kExampleLine;
  TMainForm& w = OpenExample();
  ProfileData& prof = Project.Profile;
  ASSERT_EQ(prof.Lines.size(), 2u);
  EXPECT_EQ(prof.CurrentLine, 0);
  ASSERT_EQ(prof.Stations.size(), 8u);
  for (size_t i = 0; i < 8; ++i) {
    EXPECT_EQ(prof.Stations[i].Y, 0.0) << i;
    EXPECT_DOUBLE_EQ(prof.Stations[i].Position, 50.0 * i) << i;
  }
  QComboBox* selector = w.LineSelector();
  ASSERT_NE(selector, nullptr);
  EXPECT_TRUE(w.Action("ComboBox3")->isVisible());
  EXPECT_TRUE(selector->isEnabled());
  EXPECT_EQ(selector->count(), 2);
  EXPECT_EQ(SectionPositions(), (std::set<double>{0, 50, 100, 150, 200, 250, 300, 350}));

  // A step in the undo store of the first line.
  UndoPush(Project);
  // Without a stored step, the later checks on the undo store would prove nothing about the
  // switch.
  ASSERT_GE(Project.Undo.Position, 0);

  selector->setCurrentIndex(1);  // as the user's choice
  QApplication::processEvents();
  EXPECT_EQ(prof.CurrentLine, 1);
  ASSERT_EQ(prof.Stations.size(), 8u);
  for (const StationData& s : prof.Stations) EXPECT_EQ(s.Y, 200.0) << s.Title;
  EXPECT_EQ(prof.Stations[0].Title, "L2-PK000");
  // The station view, the model table and the pseudo-section show the new line.
  ASSERT_GE(Project.CurrentStation, 0);
  EXPECT_EQ(prof.Stations[Project.CurrentStation].Y, 200.0);
  ASSERT_NE(Project.ModelTable, nullptr);
  const int row = Project.ModelTable->Station;
  ASSERT_TRUE(row >= 0 && row < static_cast<int>(prof.Stations.size())) << row;
  EXPECT_EQ(prof.Stations[row].Y, 200.0);
  EXPECT_EQ(SectionPositions(), (std::set<double>{0, 50, 100, 150, 200, 250, 300, 350}));
  // The undo store held steps of the line left behind: emptied, it holds
  // only what the new line's views saved since.
  for (int i = 0; i < UndoSlotCount; ++i) {
    // A negative serial marks a slot with nothing to check.
    if (Project.Undo.Serial[i] < 0) continue;
    for (const undounit& u : Project.Undo.Slots[i].After) {
      ASSERT_TRUE(u.StationIndex >= 0 && u.StationIndex < static_cast<int>(prof.Stations.size()));
      // Both lines have 8 stations, so a step left from the first line would pass the index check
      // above; comparing the data is what can tell the lines apart.
      EXPECT_EQ(u.Data, prof.Stations[u.StationIndex].Data) << i;
    }
  }
  ASSERT_EQ(Project.Undo.Shown.size(), prof.Stations.size());
  for (size_t i = 0; i < prof.Stations.size(); ++i) EXPECT_EQ(Project.Undo.Shown[i].Data, prof.Stations[i].Data) << i;

  // Choosing the current line again changes nothing.
  UndoPush(Project);
  const int position = Project.Undo.Position;
  ChangeCurrentLine(&w, true, 1);
  EXPECT_EQ(Project.Undo.Position, position);
  EXPECT_EQ(prof.CurrentLine, 1);
}

TEST_F(LineSelectionTest, RightClickRenamesTheCurrentLine) {
  TMainForm& w = OpenExample();
  ASSERT_EQ(Project.Profile.Lines.size(), 2u);
  prompt_.Answer = "North";
  RenameCurrentLine(w.LineSelector());
  EXPECT_EQ(prompt_.Offered, std::vector<std::string>{"1"});  // the automatic line's name
  EXPECT_EQ(Project.Profile.Lines[0].Name, "North");
  EXPECT_EQ(w.LineSelector()->itemText(0), "North");
  prompt_.Answer.reset();  // Cancel keeps the offered text
  RenameCurrentLine(w.LineSelector());
  EXPECT_EQ(Project.Profile.Lines[0].Name, "North");
}

// "Set lines survey": every line removed, one line drawn with two clicks and
// closed by a right click takes every station.
TEST_F(LineSelectionTest, SetLinesSurveyDrawsALineWithTheMouse) {
  TMainForm& w = OpenExample();
  ASSERT_EQ(Project.Profile.Lines.size(), 2u);
  Project.Profile.Lines[1].Polygons.resize(1);  // a drawing that the redrawn line must lose
  bool shown = false;
  // The hook is called with the editor when Setlines1 is triggered, and its return value says
  // whether the edit was accepted.
  TFormsurv::ModalRun = [&](TFormsurv& ed) {
    shown = true;
    ed.resize(900, 700);
    ed.show();
    QApplication::processEvents();
    ed.Chart1->grab();  // lays the map out
    EXPECT_FALSE(ed.Panel1->isVisible());
    EXPECT_EQ(ed.Traces.size(), 2u);
    if (const char* shots = std::getenv("QORV_DOCS_SHOTS"))
      ed.grab().save(QString::fromUtf8(shots) + "/survey_lines_editor.png");
    ed.SpeedButton2->click();  // "Remove all lines": drawing a new line, every station selected
    EXPECT_TRUE(ed.Drawing);
    // Turns map coordinates into chart pixels; the axes can do this only after the grab above has
    // laid out the map.
    const auto px = [&](double x, double y) {
      return QPoint(ed.Chart1->BottomAxis().CalcPosValue(x), ed.Chart1->LeftAxis().CalcPosValue(y));
    };
    // The diagonal reaches 20 beyond the stations on every side: positions run from 0 to 350 and Y
    // is 0 or 200.
    const QPoint a = px(-20, -20), b = px(370, 220);
    ed.Chart1->MousePress(a, Qt::LeftButton, Qt::NoModifier);
    ed.Chart1->MouseRelease(a, Qt::LeftButton, Qt::NoModifier);
    // The right click also adds a node: one left click and this one give the trace of 2 points
    // checked below.
    ed.Chart1->MousePress(b, Qt::RightButton, Qt::NoModifier);
    ed.Chart1->MouseRelease(b, Qt::RightButton, Qt::NoModifier);
    EXPECT_FALSE(ed.Drawing);
    EXPECT_EQ(ed.Traces.size(), 1u);
    EXPECT_EQ(ed.BoundLines().size(), 1u);
    // ASSERT macros return no value and cannot be used in a lambda returning bool, so the index is
    // guarded by hand.
    if (!ed.BoundLines().empty()) {
      EXPECT_EQ(ed.BoundLines()[0].StationIndices.size(), 16u);
    }
    ed.SpeedButton4->click();  // "Goto Interpretation mode"
    return ed.result() == QDialog::Accepted;
  };
  w.Action("Setlines1")->trigger();
  QApplication::processEvents();
  EXPECT_TRUE(shown);
  ASSERT_EQ(Project.Profile.Lines.size(), 1u);
  EXPECT_EQ(Project.Profile.Lines[0].Trace.size(), 2u);
  EXPECT_EQ(Project.Profile.Stations.size(), 16u);
  EXPECT_TRUE(Project.Profile.Lines[0].Polygons.empty());
  EXPECT_EQ(w.LineSelector()->count(), 1);
}

TEST(LineDrawings, OnlyMovedLinesLoseTheirDrawing) {
  po P;
  P.Profile.Lines.resize(2);
  P.Profile.Lines[0].Trace = {{0, 0}, {100, 0}};
  P.Profile.Lines[1].Trace = {{0, 200}, {100, 200}};
  for (linedata& l : P.Profile.Lines) {
    l.Polygons.resize(1);
    l.HasPicture = true;
    l.PictureFile = "x.png";
  }
  // Must be taken before the lines change, as it is the only record of where they were.
  const std::vector<arofcomplexM> old = CollectLineTraces(P);
  // The lines swapped places (same traces) and the second one moved a node.
  std::swap(P.Profile.Lines[0], P.Profile.Lines[1]);
  P.Profile.Lines[0].Trace[1] = {101, 200};
  ClearMovedLineDrawings(old, P);
  EXPECT_TRUE(P.Profile.Lines[0].Polygons.empty());
  EXPECT_FALSE(P.Profile.Lines[0].HasPicture);
  EXPECT_EQ(P.Profile.Lines[0].PictureFile, "");
  EXPECT_EQ(P.Profile.Lines[1].Polygons.size(), 1u);
  EXPECT_TRUE(P.Profile.Lines[1].HasPicture);
}

}  // namespace
