/*
 * Checks the main window's menus and toolbar, as they stand right after start-up, against tables
 * of literal expectations. The window tests each call StartWindow, look up actions by name through
 * Action and compare the action's properties with a table row. Menu rows are matched by name
 * alone, while toolbar names are also gathered into a list whose order must match. The last test
 * needs no window: it walks MainCommandTable and checks the naming and ordering rules of its
 * entries. A change to a caption, a hint or a starting state therefore has to be made in these
 * tables too.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QMenu>
#include <QThread>
#include <set>
#include <QMenuBar>
#include <QToolBar>

#include "app_fixture.h"
#include "app/command_table.h"
#include "forward/forward_engine.h"

namespace {
// Every menu item of the main window with its caption, hint and state when the
// window is created. Items whose window or computation is still to come are
// present and disabled.
struct Expected {
  // Key handed to TMainForm::Action. For toolbar rows it is also compared with the action's
  // objectName, so it has to match exactly, odd spellings included.
  const char* Name;
  // For menu rows this is compared with the raw action text, so trailing spaces count and an
  // ampersand shown in the menu stays doubled, as in "Invert&&apriori".
  const char* Caption;
  // The two window tests read nullptr differently: the menu test then demands an empty hint, the
  // toolbar test skips the comparison. Vertical bars and double spaces are part of the compared
  // text.
  const char* Hint;  // nullptr: no hint
  // Every hidden row in the two tables is also disabled, but not the other way round: Savefile1
  // starts disabled and visible.
  bool Enabled;
  bool Visible;
};
// The order of rows has no effect, since each is looked up by name. Captions cannot serve as keys:
// "Smooth data" belongs to both Denoisedata1 and N2Dsmoothing1. A new menu command needs a row
// here to be covered by the menu test.
const Expected kItems[] = {
    {"EMnotepad1", "TEM notepad (New data)", "Create new project in special dialogue", true, true},
    {"Opendatafile1", "Open data",
     "Load project or data file. Most of TDEM formats are supported. Choose particular format in open dialog's "
     "combobox.",
     true, true},
    {"Savefile1", "Save data",
     "Saving data or whole project, XYZ files for surfer and etc.| Choose particular format in save dialog's "
     "combobox.",
     false, true},
    {"Editdata1", "Edit data", "Open text data file in Notepad", true, true},
    {"LoadMOD1D2D1", "Build-in MOD1D/2D",
     "MOD1D/2D formats are internals and using by qorv software  for exchanging between |programs and projects. "
     "Imported file will build in current model.",
     true, true},
    {"LoadMOD2Dmodel1", "Load MOD2D model", nullptr, true, true},
    {"ExporttoExcel1", "Export to", nullptr, true, true},
    {"Report1", "Excel report", nullptr, true, true},
    {"Map1", "Excel map", nullptr, true, true},
    {"CADsection1", "CAD section", "Export current model to CAD format(DXF).", true, true},
    {"SEGYfile1", "SEG-Y file", "Export current model to SEG-Y format.", true, true},
    {"N1Dmodels1", "MOD1D file",
     "MOD1D formats are internals and using by qorv software  |for exchanging between programs and "
     "projects.|Also can be opened as boreholes.",
     true, true},
    {"Nemfisdatabase1", "Nemfis database", nullptr, false, false},
    {"Geosoftmodel1", "Geosoft model", nullptr, true, true},
    {"Printpreview1", "Print preview", "Plots in print preview window", true, true},
    {"Station1", "Station", nullptr, true, true},
    {"Section1", "Section", nullptr, true, true},
    {"Nemphisconverter1", "Nemfis converter", nullptr, false, false},
    {"Recent1", "Recent", nullptr, true, true},
    {"Exit1", "Exit", nullptr, true, true},
    {"Projectinformation1", "Project information", "Set additional information for current project", true, true},
    {"Setup2", "Program setup", "Program main settings. Most of settings are used for inversion.", true, true},
    {"Setlines1", "Set lines survey",
     "In case of areal survey this option helps to set profile lines up, add | or remove some stations from "
     "profile lines, change coordinates.    |Show survey  on  map's background.",
     true, true},
    {"Planedata1", "Visualization of areal data", "Visualization of data and model's XY-slices in special window.",
     true, true},
    {"N3Dsections1", "3D fence diagram", "In this module user can plot several lines in 3D,    |build  XY cut or 3D grid.",
     true, true},
    {"Geologicaleditor1", "Geological editor",
     "Build geological section based on geophysical background.|Module provide polygonal modeling interface with "
     "|drawing lines possibility. ",
     true, true},
    {"Borninversion1", "Born inversion", nullptr, true, true},
    {"Elementstoolbox1", "Elements toolbox", nullptr, true, true},
    {"Loopsconfiguration1", "Sounding settings", "Dialogue to set TX, RX, time parameters up.", true, true},
    {"RMSplot1", "Plot RMS colorbar", "Plot RMS arror along current line.", true, true},
    {"Inversesettings1", "Invert&&apriori", nullptr, true, true},
    {"Invertvisibledata1", "Invert visible data only", "If ON - turned off graphics not going to be involved in inversion.",
     true, true},
    {"Invertreim1", "Invert re/im", nullptr, true, true},
    {"Linearphase1", "Use linear phase", "Use linear norm of phase for frequency domain inversion", true, true},
    {"Setboundaries1", "Set apriori boundaries ", nullptr, true, true},
    {"Loadboundaries1", "Load boundaries from file", "Build start model up from text file with layers geometry information.",
     true, true},
    {"Smoothnessnorm1", "Smoothness norm", nullptr, true, true},
    {"Deeplinearization1", "Linearization", nullptr, true, true},
    {"Smoothmodel1", "Smooth current model", nullptr, true, true},
    {"Globalsearch1", "Global search", nullptr, true, true},
    {"Dataoperations1", "Data operations", nullptr, true, true},
    {"Denoisedata1", "Smooth data",
     "This procedure remove spikes  from data and smooths a little, separately for every station.", true, true},
    {"N2Dsmoothing1", "Smooth data", "This procedure remove spikes  from data and smooths, separately for every station.",
     false, false},
    {"N2Dsmoothing2", "2D smoothing", "This procedure remove spikes  from data and smooths, in horizontal window.", false,
     false},
    {"Setabsolutedata1", "Set positive data", "Set all data to positive values for active station.", false, false},
    {"Setabsolutedataonload1", "Set positive data at load", nullptr, true, true},
    {"Correctcoildirections1", "Correct coil directions", nullptr, true, true},
    {"Multiplydatato11", "Multiply data to \"-1\"", nullptr, false, false},
    {"Deepdenoising1", "Deep denoising", nullptr, false, false},
    {"DDsetsweights1", "DD sets weights", nullptr, false, false},
    {"Setnoiselevel1", "Set noise level", nullptr, false, false},
    {"Fixednoiselevel1", "Min log decade", nullptr, true, true},
    {"tooriginaldata1", "To original data", nullptr, true, true},
    {"Boreholes1", "Boreholes", nullptr, true, true},
    {"Createeditboreholedata1", "Create/edit borehole data", nullptr, true, true},
    {"Loadboreholedata1", "Load borehole data ", nullptr, true, true},
    {"Removeboreholedata1", "Remove borehole data", nullptr, true, true},
    {"BiLogequalscale1", "BiLog scale 1:1", "Use equal scale for plotting vertical and horizontal axes logarithmic", true,
     true},
    {"Digitalfilter1", "Digital filter/app.res",
     "Set of options for digital filter and true apparent resistivity calculation", true, true},
    {"N1001", "100 points", nullptr, true, true},
    {"N120points1", "120 points", nullptr, false, false},
    {"N180points1", "180 points", nullptr, true, true},
    {"rustappresistivity1", "Calculate app.res filter", nullptr, true, true},
    {"forBfield1", "for B-field", nullptr, true, true},
    {"Calculateappresfilterwatertable1", "Calculate app.res filter (water table)", nullptr, false, false},
    {"DisplayappresinFD1", "Display app.res in FD", nullptr, true, true},
    {"Standartroaformula1", "Standard resistivity formula", nullptr, false, false},
    {"VESdata1", "VES data", "Import and plot VES data  for joint inversion", true, true},
    {"MTdata1", "MT data", "Import and plot MT data  for joint inversion", true, true},
    {"Buffer1", "Buffer",
     "Buffer serves to store up to five models and display (Open) four simultaneously. It is convenient when user "
     "need to |compare the results of inversion with different settings.",
     true, true},
    {"Standartstyle1", "Tile vertical", "Rearrange windows vertically", true, true},
    {"Extendedstyle1", "Tile horizontal", "Rearrange windows horizontally", true, true},
    {"Qorvxx1", "\"Editing\" style", "Compact windows set comfortable for processing", true, true},
    {"QorvStandart1", "\"Interpretation\" style", "Compact windows set comfortable for interpretation", true, true},
    {"QorvProfile1", "\"Vision\" style", nullptr, true, true},
    {"Holdsettings1", "Hold settings", nullptr, true, true},
    {"Default1", "Default", "Returns to default windows layout", true, true},
    {"About1", "About", nullptr, true, true},
    {"Context1", "Manual", nullptr, true, true},
    {"Checkforupdates1", "Check for updates",
     "Check the site for the latest updates and show the date of the last archive.", true, true},
    {"ErrorClearsettings1", "Error! Clear settings", "Reset all settings and rerun software as it was first time.", true,
     true},
    {"Bingmapsapikey1", "Bing maps api_key",
     "If bing maps doesn't appear, use your own bing api key here to get maps from server.", true, true},
    {"Shownews1", "Show news", nullptr, true, true},
    {"Sendmessagetous1", "Send message to us", nullptr, true, true},
};

// The toolbar, left to right (separators and spacers left out).
const Expected kToolbar[] = {
    {"abcToolbarButton10", "Open data file", nullptr, true, true},
    {"abcToolbarButton9", "Save data to file", nullptr, false, true},
    {"abcToolbarButton8", "Program setup", nullptr, true, true},
    {"abcToolbarButton16", "Station settings", nullptr, true, true},
    {"abcToolbarButton11", "Split layer", nullptr, false, true},
    {"abcToolbarButton5", "Merge layers", nullptr, false, true},
    {"abcToolbarButton3", "Delete layer", nullptr, false, true},
    {"abcToolbarButton4", "Run inversion", "Run inversion[Left] |Profile inversion settings[Right]", false, true},
    {"abcToolbarButton17", "1", nullptr, false, false},
    {"abcToolbarButton1", "Copy model", nullptr, false, true},
    {"abcToolbarButton2", "Paste model", " Paste model [Left]| Profile paste settings [Right]", false, true},
    {"SpeedButton10", "UnDo/ReDo", nullptr, false, true},
    {"ComboBox3", "Select active profile line", nullptr, false, false},
    {"abcToolbarButton15", "Program setup", nullptr, true, true},
};
}  // namespace

// Runs through kItems and compares four properties of each action. Differences in one row do not
// stop the loop, so a single run reports all wrong rows, unless an action is missing altogether.
TEST_F(AppTest, EveryMenuItemHasItsCaptionHintAndInitialState) {
  TMainForm& w = StartWindow();
  for (const Expected& e : kItems) {
    // Adds the row's name to any failure message below; without it a failure inside the loop would
    // not tell which item is wrong.
    SCOPED_TRACE(e.Name);
    QAction* a = w.Action(e.Name);
    // Has to be an ASSERT, because the following lines dereference the pointer. It ends the whole
    // test at the first name that is not found.
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->text().toStdString(), e.Caption);
    // An action that never had the property set yields an invalid QVariant, whose string is empty,
    // so nullptr in the table matches both an unset and an empty hint.
    EXPECT_EQ(a->property("hint").toString().toStdString(), e.Hint ? e.Hint : "");
    EXPECT_EQ(a->isEnabled(), e.Enabled);
    // This is the action's own visibility flag, so an item counts as visible although its menu is
    // not open.
    EXPECT_EQ(a->isVisible(), e.Visible);
  }
}

// Builds two name lists, one from the real toolbar and one from kToolbar, and checks the state of
// each row on the way. The lists are compared only after the loop.
TEST_F(AppTest, ToolbarHoldsItsControlsInOrder) {
  TMainForm& w = StartWindow();
  std::vector<std::string> order;
  // The actions come in toolbar order. Only separators are dropped, so any other action added to
  // the toolbar needs its place in the expected list.
  for (QAction* a : w.ToolBar()->actions())
    if (!a->isSeparator()) order.push_back(a->objectName().toStdString());
  // Holds one name more than kToolbar has rows: the 14 rows give 15 names, because StopRun is put
  // in by hand right after abcToolbarButton4. For StopRun only the position is checked here, not
  // its state.
  std::vector<std::string> expected;
  for (const Expected& e : kToolbar) {
    expected.push_back(e.Name);
    // Stop sits beside the run button (enabled only while a run goes on).
    if (std::string(e.Name) == "abcToolbarButton4") expected.push_back("StopRun");
    SCOPED_TRACE(e.Name);
    QAction* a = w.Action(e.Name);
    // A missing action ends the test here, before the order is compared, so that failure is
    // reported without the two lists.
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->isEnabled(), e.Enabled);
    EXPECT_EQ(a->isVisible(), e.Visible);
    if (e.Hint) {
      EXPECT_EQ(a->property("hint").toString().toStdString(), e.Hint);
    }
  }
  // Comparing whole vectors catches a missing, an extra and a swapped control alike, and prints
  // both sequences on failure.
  EXPECT_EQ(order, expected);
}

TEST_F(AppTest, MenuBarHasTheFiveMenusInOrder) {
  TMainForm& w = StartWindow();
  QStringList titles;
  for (QAction* a : w.menuBar()->actions()) titles << a->text();
  // The parentheses around the list are needed: the preprocessor would otherwise split the macro's
  // arguments at the commas inside the braces.
  EXPECT_EQ(titles, (QStringList{"File", "Options", "Buffer", "Window", "Help"}));
  EXPECT_EQ(w.windowTitle().toStdString(), ProgramTitle);
  EXPECT_EQ(w.StatusPanel(5)->text(), "Use right click on mainmenu for hints");
  // The expected count is the machine's ideal thread count held between 1 and 10: 4 gives 4, 16
  // gives 10, and a result below 1 gives 1. Computing it here keeps the test independent of the
  // machine it runs on.
  EXPECT_EQ(WorkerThreadCount, std::min(10, std::max(1, QThread::idealThreadCount())));
}

// Covers the check state that kItems has no column for. Standartroaformula1 shows that the two are
// independent: it is hidden and disabled there, yet must start checked here.
TEST_F(AppTest, CheckMarksStartAsTheirSettings) {
  TMainForm& w = StartWindow();
  const struct {
    const char* Name;
    bool Checked;
  } checks[] = {{"Invertvisibledata1", false}, {"Setabsolutedataonload1", false}, {"Correctcoildirections1", false},
                {"DisplayappresinFD1", true},  {"RMSplot1", false},             {"Linearphase1", true},
                {"BiLogequalscale1", false},   {"Holdsettings1", true},         {"Standartroaformula1", true}};
  for (const auto& c : checks) {
    SCOPED_TRACE(c.Name);
    // Tested separately because an action that is not checkable reports itself as unchecked, so
    // the rows expecting false would pass even if the item had lost its check box.
    EXPECT_TRUE(w.Action(c.Name)->isCheckable());
    EXPECT_EQ(w.Action(c.Name)->isChecked(), c.Checked);
  }
}

// Goes through the table once, in its own order, collecting names as it goes. That one set serves
// both rules: no name occurs twice, and a parent is listed before its children.
TEST(CommandTable, NamesAreUniqueAndParentsComeFirst) {
  std::set<std::string> seen;
  for (const CommandSpec& s : MainCommandTable()) {
    // insert returns false in second when the name is already in the set, which marks a duplicate.
    // The name is streamed into the message to identify the entry.
    EXPECT_TRUE(seen.insert(s.Name).second) << s.Name;
    const std::string parent = s.Parent;
    // An empty parent and the word "toolbar" are accepted as they are; any other parent has to be
    // the name of a command.
    if (!parent.empty() && parent != "toolbar") {
      // The set holds only the names read so far, so this checks order as well as existence. With
      // A followed by its child B, A is found; with B first, the set holds just B and the check
      // fails.
      EXPECT_TRUE(seen.count(parent)) << s.Name;
    }
  }
}
