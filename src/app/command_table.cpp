/*
 * Keeps the whole menu and toolbar layout in one constant array and hands it out either as a view
 * over all rows or as a pointer to one row found by name. Small constexpr builders fill in the
 * flag fields for each kind of row, and two wrappers take a finished row and switch a single flag
 * off, so a row reads as nested calls. The hierarchy is flat: a row refers to its parent by text,
 * and the parent's row comes before its children. Nothing here writes to the table after it is
 * built, so it holds starting states, not current ones.
 */
#include "app/command_table.h"

#include <cstring>

namespace {
// Short forms of the row kinds.
constexpr CommandSpec Menu(const char* n, const char* p, const char* c, const char* h = "") {
  // The braces fill CommandSpec by position, so the five flags are Submenu, Enabled, Visible,
  // Checkable and Checked in that order. All five are bool, which means that reordering the
  // members of CommandSpec, or inserting another bool among them, would still compile here and
  // silently change what each flag means. The builders below rely on the same order and must be
  // changed together with the struct.
  return {n, p, c, h, true, true, true, false, false};
}
// A plain command differs from a menu only in the Submenu flag. The hint may be left out and is
// then an empty string rather than a null pointer, so code that reads Hint always finds a
// terminated string in rows built this way.
constexpr CommandSpec Item(const char* n, const char* p, const char* c, const char* h = "") {
  return {n, p, c, h, false, true, true, false, false};
}
// The starting tick is the last parameter and has no default, which forces the hint before it to
// be written out as well. That is why rows without a hint pass "" explicitly: Check("Shownews1",
// "Help1", "Show news", "", true) gives a checkable row that starts ticked and has no hint.
constexpr CommandSpec Check(const char* n, const char* p, const char* c, const char* h, bool on) {
  return {n, p, c, h, false, true, true, true, on};
}
// A separator is an ordinary row recognised by its "-" caption, not by a flag of its own, so no
// real command may use that caption. It still needs a name of its own, because FindCommand
// searches separators like the other rows. The toolbar rows called spacers are built the same way
// and differ from separators by name only.
constexpr CommandSpec Sep(const char* n, const char* p) { return {n, p, "-", "", false, true, true, false, false}; }
// Takes the row by value, changes that copy and returns it, so it can wrap the result of any
// builder, or of Hidden, within a constant expression. Only Enabled changes.
// Disabled(Item("Savefile1", ...)) therefore yields a row with Enabled false and Visible still
// true: the command is present from the start but cannot be chosen until something enables its
// action.
constexpr CommandSpec Disabled(CommandSpec s) {
  s.Enabled = false;
  return s;
}
// Works like Disabled but on Visible alone, so the two can be nested in either order with the same
// result. Hidden(Disabled(Item("abcToolbarButton17", ...))) ends with both flags false, while a
// row wrapped only in Hidden stays enabled. The tick survives too: Standartroaformula1 is hidden
// but still starts checked. Making such an action visible later is therefore enough to bring it
// back in its listed state.
constexpr CommandSpec Hidden(CommandSpec s) {
  s.Visible = false;
  return s;
}

// Names are the keys of this table and must stay unique, since captions are not: "Program setup"
// stands on three rows and "Joint inversion" on two. When a menu is renamed, the parent text of
// its children has to change with it, as the compiler does not check that link. Keep a menu's row
// above its children, so that a single pass from top to bottom meets the parent first. Long hints
// are split into adjacent literals that the compiler joins, so the space at a break has to be
// inside one of them. In Qt menu text "&&" shows as one ampersand.
const CommandSpec kTable[] = {
    // ---- File ----
    Menu("File1", "", "File"),
    Item("EMnotepad1", "File1", "TEM notepad (New data)", "Create new project in special dialogue"),
    Item("TDEMcorrector1", "File1", "TDEM corrector"),
    Item("Opendatafile1", "File1", "Open data",
         "Load project or data file. Most of TDEM formats are supported. Choose particular format in open "
         "dialog's combobox."),
    Disabled(Item("Savefile1", "File1", "Save data",
                  "Saving data or whole project, XYZ files for surfer and etc.| Choose particular format in "
                  "save dialog's combobox.")),
    Item("Editdata1", "File1", "Edit data", "Open text data file in Notepad"),
    Item("LoadMOD1D2D1", "File1", "Build-in MOD1D/2D",
         "MOD1D/2D formats are internals and using by qorv software  for exchanging between |programs and "
         "projects. Imported file will build in current model."),
    Item("LoadMOD2Dmodel1", "File1", "Load MOD2D model"),
    Menu("ExporttoExcel1", "File1", "Export to"),
    Item("Report1", "ExporttoExcel1", "Excel report"),
    Item("Map1", "ExporttoExcel1", "Excel map"),
    Item("CADsection1", "ExporttoExcel1", "CAD section", "Export current model to CAD format(DXF)."),
    Item("SEGYfile1", "ExporttoExcel1", "SEG-Y file", "Export current model to SEG-Y format."),
    Item("N1Dmodels1", "ExporttoExcel1", "MOD1D file",
         "MOD1D formats are internals and using by qorv software  |for exchanging between programs and "
         "projects.|Also can be opened as boreholes."),
    Hidden(Item("Nemfisdatabase1", "ExporttoExcel1", "Nemfis database")),
    Item("QorvTEM2D1", "ExporttoExcel1", "QorvTEM2D", "Create QorvTEM2D file from current data set."),
    Item("Geosoftmodel1", "ExporttoExcel1", "Geosoft model"),
    Menu("Printpreview1", "File1", "Print preview", "Plots in print preview window"),
    Item("Station1", "Printpreview1", "Station"),
    Item("Section1", "Printpreview1", "Section"),
    Hidden(Item("Nemphisconverter1", "File1", "Nemfis converter")),
    Sep("FileSeparator1", "File1"),
    Menu("Recent1", "File1", "Recent"),
    Item("Exit1", "File1", "Exit"),

    // ---- Options ----
    Menu("Options1", "", "Options"),
    Item("Projectinformation1", "Options1", "Project information", "Set additional information for current project"),
    Item("Setup2", "Options1", "Program setup", "Program main settings. Most of settings are used for inversion."),
    Item("Setlines1", "Options1", "Set lines survey",
         "In case of areal survey this option helps to set profile lines up, add | or remove some stations from "
         "profile lines, change coordinates.    |Show survey  on  map's background."),
    Item("Planedata1", "Options1", "Visualization of areal data",
         "Visualization of data and model's XY-slices in special window."),
    Item("N3Dsections1", "Options1", "3D fence diagram",
         "In this module user can plot several lines in 3D,    |build  XY cut or 3D grid."),
    Item("Geologicaleditor1", "Options1", "Geological editor",
         "Build geological section based on geophysical background.|Module provide polygonal modeling interface "
         "with |drawing lines possibility. "),
    Item("Borninversion1", "Options1", "Born inversion"),
    Item("Elementstoolbox1", "Options1", "Elements toolbox"),
    Item("Loopsconfiguration1", "Options1", "Sounding settings", "Dialogue to set TX, RX, time parameters up."),
    Check("RMSplot1", "Options1", "Plot RMS colorbar", "Plot RMS arror along current line.", false),
    Sep("OptionsSeparator1", "Options1"),
    Menu("Inversesettings1", "Options1", "Invert&&apriori"),
    Check("Invertvisibledata1", "Inversesettings1", "Invert visible data only",
          "If ON - turned off graphics not going to be involved in inversion.", false),
    Item("Invertreim1", "Inversesettings1", "Invert re/im"),
    Check("Linearphase1", "Inversesettings1", "Use linear phase",
          "Use linear norm of phase for frequency domain inversion", true),
    Sep("InverseSeparator1", "Inversesettings1"),
    Item("Setboundaries1", "Inversesettings1", "Set apriori boundaries "),
    Item("Loadboundaries1", "Inversesettings1", "Load boundaries from file",
         "Build start model up from text file with layers geometry information."),
    Sep("InverseSeparator2", "Inversesettings1"),
    Menu("Smoothnessnorm1", "Inversesettings1", "Smoothness norm"),
    Item("L01", "Smoothnessnorm1", "L0"),
    Item("L11", "Smoothnessnorm1", "L1"),
    Item("L21", "Smoothnessnorm1", "L2"),
    Menu("Deeplinearization1", "Inversesettings1", "Linearization"),
    Item("Active1", "Deeplinearization1", "Employment"),
    Item("Rangemodelmetric1", "Deeplinearization1", "Vicinity(in m0 units)"),
    Item("Numbofiter1", "Deeplinearization1", "First 3 iterations"),
    Item("Smoothmodel1", "Inversesettings1", "Smooth current model"),
    Item("Globalsearch1", "Inversesettings1", "Global search"),
    Menu("Dataoperations1", "Options1", "Data operations"),
    Item("Denoisedata1", "Dataoperations1", "Smooth data",
         "This procedure remove spikes  from data and smooths a little, separately for every station."),
    Hidden(Item("N2Dsmoothing1", "Dataoperations1", "Smooth data",
                "This procedure remove spikes  from data and smooths, separately for every station.")),
    Hidden(Item("N2Dsmoothing2", "Dataoperations1", "2D smoothing",
                "This procedure remove spikes  from data and smooths, in horizontal window.")),
    Hidden(Item("Setabsolutedata1", "Dataoperations1", "Set positive data",
                "Set all data to positive values for active station.")),
    Check("Setabsolutedataonload1", "Dataoperations1", "Set positive data at load", "", false),
    Check("Correctcoildirections1", "Dataoperations1", "Correct coil directions", "", false),
    Hidden(Item("Multiplydatato11", "Dataoperations1", "Multiply data to \"-1\"")),
    Hidden(Item("Deepdenoising1", "Dataoperations1", "Deep denoising")),
    Hidden(Item("DDsetsweights1", "Dataoperations1", "DD sets weights")),
    Hidden(Item("Setnoiselevel1", "Dataoperations1", "Set noise level")),
    Item("Fixednoiselevel1", "Dataoperations1", "Min log decade"),
    Item("tooriginaldata1", "Dataoperations1", "To original data"),
    Menu("Boreholes1", "Options1", "Boreholes"),
    Item("Createeditboreholedata1", "Boreholes1", "Create/edit borehole data"),
    Item("Loadboreholedata1", "Boreholes1", "Load borehole data "),
    Item("Removeboreholedata1", "Boreholes1", "Remove borehole data"),
    Sep("OptionsSeparator2", "Options1"),
    Check("BiLogequalscale1", "Options1", "BiLog scale 1:1",
          "Use equal scale for plotting vertical and horizontal axes logarithmic", false),
    Sep("OptionsSeparator3", "Options1"),
    Menu("Digitalfilter1", "Options1", "Digital filter/app.res",
         "Set of options for digital filter and true apparent resistivity calculation"),
    Item("N1001", "Digitalfilter1", "100 points"),
    Hidden(Item("N120points1", "Digitalfilter1", "120 points")),
    Item("N180points1", "Digitalfilter1", "180 points"),
    Sep("FilterSeparator1", "Digitalfilter1"),
    Item("rustappresistivity1", "Digitalfilter1", "Calculate app.res filter"),
    Check("forBfield1", "Digitalfilter1", "for B-field", "", false),
    Hidden(Item("Calculateappresfilterwatertable1", "Digitalfilter1", "Calculate app.res filter (water table)")),
    Check("DisplayappresinFD1", "Digitalfilter1", "Display app.res in FD", "", true),
    Sep("OptionsSeparator4", "Options1"),
    Hidden(Check("Standartroaformula1", "Options1", "Standard resistivity formula", "", true)),
    Menu("VESdata1", "Options1", "VES data", "Import and plot VES data  for joint inversion"),
    Item("LoadVESdata1", "VESdata1", "Load VES data"),
    Item("RemoveVESdata1", "VESdata1", "Remove VES data"),
    Item("JointinversionVES1", "VESdata1", "Joint inversion"),
    Item("DisplayVESplot1", "VESdata1", "Display VES plot"),
    Menu("MTdata1", "Options1", "MT data", "Import and plot MT data  for joint inversion"),
    Item("LoadMTdata1", "MTdata1", "Load MT data"),
    Item("LoadMDFdata1", "MTdata1", "Load MDF data"),
    Item("RemoveMTdata1", "MTdata1", "Remove MT data"),
    Item("JointinversionMT1", "MTdata1", "Joint inversion"),
    Item("DisplayMTplot1", "MTdata1", "Display MT plot"),

    // ---- Buffer ----
    Menu("Buffer1", "", "Buffer",
         "Buffer serves to store up to five models and display (Open) four simultaneously. It is convenient "
         "when user need to |compare the results of inversion with different settings."),
    Item("Model11", "Buffer1", "Model 1"),
    Item("Model21", "Buffer1", "Model 2"),
    Item("Model31", "Buffer1", "Model 3"),
    Item("Model41", "Buffer1", "Model 4"),
    Item("Model51", "Buffer1", "Model 5"),
    Sep("BufferSeparator1", "Buffer1"),
    Item("Open1", "Buffer1", "Open", "Plots all models from buffer for current station"),

    // ---- Window ----
    Menu("Window1", "", "Window"),
    Item("Standartstyle1", "Window1", "Tile vertical", "Rearrange windows vertically"),
    Item("Extendedstyle1", "Window1", "Tile horizontal", "Rearrange windows horizontally"),
    Sep("WindowSeparator1", "Window1"),
    Check("Qorvxx1", "Window1", "\"Editing\" style", "Compact windows set comfortable for processing", false),
    Check("QorvStandart1", "Window1", "\"Interpretation\" style", "Compact windows set comfortable for interpretation",
          true),
    Check("QorvProfile1", "Window1", "\"Vision\" style", "", false),
    Sep("WindowSeparator2", "Window1"),
    Check("Holdsettings1", "Window1", "Hold settings", "", true),
    Item("Default1", "Window1", "Default", "Returns to default windows layout"),

    // ---- Help ----
    Menu("Help1", "", "Help"),
    Item("About1", "Help1", "About"),
    Item("Context1", "Help1", "Manual"),
    Menu("Server1", "Help1", "Server"),
    Item("qorvsite1", "Server1", "Server 1"),
    Item("qorvsite2", "Server1", "Server 2"),
    Item("Checkforupdates1", "Help1", "Check for updates",
         "Check the site for the latest updates and show the date of the last archive."),
    Item("ErrorClearsettings1", "Help1", "Error! Clear settings",
         "Reset all settings and rerun software as it was first time."),
    Item("Bingmapsapikey1", "Help1", "Bing maps api_key",
         "If bing maps doesn't appear, use your own bing api key here to get maps from server."),
    Check("Shownews1", "Help1", "Show news", "", true),
    Item("Sendmessagetous1", "Help1", "Send message to us"),

    // ---- toolbar, left to right ----
    Sep("ToolSeparator1", "toolbar"),
    Item("abcToolbarButton10", "toolbar", "Open data file"),
    Disabled(Item("abcToolbarButton9", "toolbar", "Save data to file")),
    Item("abcToolbarButton8", "toolbar", "Program setup"),
    Item("abcToolbarButton16", "toolbar", "Station settings"),
    Sep("ToolSpacer1", "toolbar"),
    Disabled(Item("abcToolbarButton11", "toolbar", "Split layer")),
    Disabled(Item("abcToolbarButton5", "toolbar", "Merge layers")),
    Disabled(Item("abcToolbarButton3", "toolbar", "Delete layer")),
    Sep("ToolSpacer2", "toolbar"),
    Disabled(Item("abcToolbarButton4", "toolbar", "Run inversion", "Run inversion[Left] |Profile inversion settings[Right]")),
    Hidden(Disabled(Item("abcToolbarButton17", "toolbar", "1"))),
    Sep("ToolSeparator2", "toolbar"),
    Disabled(Item("abcToolbarButton1", "toolbar", "Copy model")),
    Disabled(Item("abcToolbarButton2", "toolbar", "Paste model", " Paste model [Left]| Profile paste settings [Right]")),
    Disabled(Item("SpeedButton10", "toolbar", "UnDo/ReDo")),
    Hidden(Item("ComboBox3", "toolbar", "Select active profile line")),
    Item("abcToolbarButton15", "toolbar", "Program setup"),
};
}  // namespace

// The span takes its length from the array, so adding or removing a row needs no count to be
// updated. It refers to the table itself without copying, and since the table has static storage,
// both the span and the pointers to its rows remain valid for the whole run of the program.
std::span<const CommandSpec> MainCommandTable() { return kTable; }

// Compares the full name with case, so "Exit1" finds its row while "exit1" or "Exit" does not. The
// argument must be a non-null, zero-terminated string, because strcmp reads it directly. "toolbar"
// is only a parent text and has no row, so asking for it gives nullptr. The returned row is
// constant: its Enabled and Checked tell how the command starts, not how its action stands now.
const CommandSpec* FindCommand(const char* name) {
  // A linear scan that stops at the first match; a second row with the same name could never be
  // reached through this function.
  for (const CommandSpec& item : kTable)
    if (std::strcmp(item.Name, name) == 0) return &item;
  // Reached only after every row has been compared, so callers must test the result before using
  // it when the name may not be in the table.
  return nullptr;
}
