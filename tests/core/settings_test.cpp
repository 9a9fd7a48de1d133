/*
 * Tests how the program's settings travel between globals, the window state and the settings file.
 * Most tests write a file or change the globals, call LoadSettings or SaveSettings, then inspect
 * the globals, the state or the file through IniFile. The settings are process-wide, so the
 * fixture resets them around each test and points the settings folder into a temporary one. The
 * last test covers ExchangeSettings, where one list of keys serves both directions.
 */
#include "core/settings.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <type_traits>

#include "core/ini_file.h"
#include "core/settings_keys.h"
#include "temp_folder.h"

namespace {

// Gives each test default globals and a settings folder of its own. The config folder is named but
// not created in SetUp, so a test can start without a settings file.
class SettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetSettingsToDefaults();
    ResetGlobalsToDefaults();
    SetSettingsFolder(dir.File("config"));
  }
  void TearDown() override {
    // Undone here because the folder setting outlives the test, while dir does not.
    SetSettingsFolder("");
    ResetSettingsToDefaults();
    ResetGlobalsToDefaults();
  }
  void WriteSettings(const std::string& text) {
    // The folder has to exist before the file is written, as SetUp has not made it.
    std::filesystem::create_directories(dir.File("config"));
    dir.Write("config/qorvtem1d.in", text);
  }
  TempFolder dir;
};

// Every setting changed away from its default.
void ChangeEverySetting(MainWindowSettingsState& state) {
  ScripterPath = "/opt/contour/scripter";
  ForwardModelDefaultFieldCurveIndex = 3;
  ForwardModelDefaultDivideType = 2;
  ForwardModelDefaultParamType = 1;
  ForwardModelDefaultDimensionType = 1;
  ForwardModelDefaultDimensionIndex = 2;
  ForwardModelDefaultLayerNumb = 7;
  ForwardModelDefaultThicknessKoeff = 1.25;
  ForwardModelDefaultParamKoeff = 2.75;
  ParametersInitialValues = {20, 5, 0.1, 0.3, 1.5};
  ThicknessInitialValue = 3.5;
  ParametersDefaultMin = {2, 1, 0.001, 0.1, 1.1};
  ParametersDefaultMax = {5000, 50, 5, 0.9, 50};
  ProgramStyle = 2;
  InversionMode = 1;
  AutosaveMinutes = 25;
  AutosaveEnabled = true;
  SmoothingFactor = 0.3;
  MinRelativeError = 1.5;
  MaxIterations = 33;
  WindowTileMode = 0;
  MinThicknessDefault = 0.25;
  MaxThicknessDefault = 2500;
  LinearAxisDivideStep = 5;
  DefaultFontName = "DejaVu Sans";
  LegendFontSize = 12;
  DefaultFontSize = 9;
  // Each of the six flags must differ from its own default, not just the array as a whole:
  // DefaultFixed1 is 1 by default, so index 1 is false here. The same goes for DefaultInvert,
  // where index 1 is 0 by default and true here.
  DefaultFixed = {true, false, false, false, true, true};
  DefaultInvert = {false, true, true, true, true, false};
  ErrorAlarmLevel = 75;
  ProfileInversionStyle = 1;
  DepthSmoothing = 3.5;
  ErrorReductionLevel = 0.2;
  InversionStyle = 2;
  FocusingThreshold = 0.05;
  L2eps = false;
  RobustWeights = true;
  FilterLength = 120;
  UnitsKilometres = true;
  ServerAddress = "https://example.invalid/service";
  MapApiKey = "key-123";
  // Also determines SaveDialogFolder after loading, which is why that field is not set here. The
  // space in the name checks that paths are kept whole.
  state.LastPath = "/data/survey/line 1.tdp";
  state.OpenDialogFilterIndex = 3;
  state.InvertVisibleDataOnly = true;
  state.SetAbsoluteDataOnLoad = true;
  state.CorrectCoilDirections = true;
}

TEST_F(SettingsTest, MissingFileLeavesEveryDefault) {
  MainWindowSettingsState state;
  // A missing file is no error: loading succeeds, and the check on SettingsFile() below shows that
  // it does not create one either.
  ASSERT_TRUE(LoadSettings(state));
  EXPECT_EQ(state.OpenDialogFilterIndex, 1);
  EXPECT_TRUE(state.LastPath.empty());
  EXPECT_EQ(ForwardModelDefaultLayerNumb, 4);
  EXPECT_EQ(ForwardModelDefaultThicknessKoeff, 1.5);
  EXPECT_EQ(ForwardModelDefaultParamKoeff, 1.4);
  EXPECT_EQ(ParametersDefaultMax[0], 10000);
  EXPECT_EQ(DefaultFontName, "Arial");
  EXPECT_EQ(FilterLength, 180);
  EXPECT_FALSE(UnitsKilometres);
  EXPECT_TRUE(ServerAddress.empty());
  EXPECT_FALSE(std::filesystem::exists(SettingsFile()));
  EXPECT_EQ(SettingsFile(), dir.File("config") + "/qorvtem1d.in");
}

// Every settings global as "name=value" lines, so that a difference names the setting.
std::vector<std::string> Snapshot() {
  std::vector<std::string> v;
  // The value is taken by copy, so its type is plain std::string for text and the test below can
  // match it. Numbers and Booleans go through double, which gives them one common text form, with
  // true counting as 1.
  const auto add = [&v](const char* name, auto value) {
    if constexpr (std::is_same_v<decltype(value), std::string>)
      v.push_back(std::string(name) + "=" + value);
    else
      v.push_back(std::string(name) + "=" + IniFile::FormatFloat(static_cast<double>(value)));
  };
  add("ScripterPath", ScripterPath);
  add("FieldCurveIndex", ForwardModelDefaultFieldCurveIndex);
  add("DivideType", ForwardModelDefaultDivideType);
  add("ParamType", ForwardModelDefaultParamType);
  add("DimensionType", ForwardModelDefaultDimensionType);
  add("DimensionIndex", ForwardModelDefaultDimensionIndex);
  add("LayerNumb", ForwardModelDefaultLayerNumb);
  add("ThicknessKoeff", ForwardModelDefaultThicknessKoeff);
  add("ParamKoeff", ForwardModelDefaultParamKoeff);
  // The index is not part of the name, so entries of one array share it and are told apart by
  // their place in the list. Two snapshots can be compared because the order is fixed.
  for (int i = 0; i < 5; ++i) {
    add("ParametersInitialValues", ParametersInitialValues[i]);
    add("ParametersDefaultMin", ParametersDefaultMin[i]);
    add("ParametersDefaultMax", ParametersDefaultMax[i]);
  }
  add("ThicknessInitialValue", ThicknessInitialValue);
  add("ProgramStyle", ProgramStyle);
  add("InversionMode", InversionMode);
  add("AutosaveMinutes", AutosaveMinutes);
  add("AutosaveEnabled", AutosaveEnabled);
  add("SmoothingFactor", SmoothingFactor);
  add("MinRelativeError", MinRelativeError);
  add("MaxIterations", MaxIterations);
  add("WindowTileMode", WindowTileMode);
  add("MinThicknessDefault", MinThicknessDefault);
  add("MaxThicknessDefault", MaxThicknessDefault);
  add("LinearAxisDivideStep", LinearAxisDivideStep);
  add("DefaultFontName", DefaultFontName);
  add("LegendFontSize", LegendFontSize);
  add("DefaultFontSize", DefaultFontSize);
  for (int i = 0; i < 6; ++i) {
    add("DefaultFixed", DefaultFixed[i]);
    add("DefaultInvert", DefaultInvert[i]);
  }
  add("ErrorAlarmLevel", ErrorAlarmLevel);
  add("ProfileInversionStyle", ProfileInversionStyle);
  add("DepthSmoothing", DepthSmoothing);
  add("ErrorReductionLevel", ErrorReductionLevel);
  add("InversionStyle", InversionStyle);
  add("FocusingThreshold", FocusingThreshold);
  add("L2eps", L2eps);
  add("RobustWeights", RobustWeights);
  add("FilterLength", FilterLength);
  add("UnitsKilometres", UnitsKilometres);
  // ServerAddress has no entry: LoadSettings does not restore it, so a snapshot taken after
  // loading would differ from the one taken before saving.
  add("MapApiKey", MapApiKey);
  return v;
}

// Takes one snapshot of the defaults and one of the changed values, saves, resets the globals,
// loads and expects the second snapshot again. Window state is not in the snapshot and is checked
// field by field.
TEST_F(SettingsTest, EveryKeyReadsBackAfterWrite) {
  const std::vector<std::string> defaults = Snapshot();
  MainWindowSettingsState saved;
  ChangeEverySetting(saved);
  const std::vector<std::string> changed = Snapshot();
  // A setting left at its default would pass the round trip even if it were never saved. A setting
  // added to Snapshot must therefore also be changed in ChangeEverySetting, or this loop reports
  // it.
  for (size_t i = 0; i < changed.size(); ++i)
    if (changed[i] == defaults[i]) ADD_FAILURE() << "not changed by the test: " << changed[i];
  std::string message;
  ASSERT_TRUE(SaveSettings(saved, &message)) << message;

  // Without this reset the changed values would still be in memory, and the comparison would hold
  // even if loading did nothing.
  ResetSettingsToDefaults();
  ResetGlobalsToDefaults();
  MainWindowSettingsState loaded;
  ASSERT_TRUE(LoadSettings(loaded, &message)) << message;
  EXPECT_EQ(Snapshot(), changed);
  EXPECT_EQ(loaded.LastPath, "/data/survey/line 1.tdp");
  // Derived on loading from LastPath by cutting off the file name.
  EXPECT_EQ(loaded.SaveDialogFolder, "/data/survey");
  EXPECT_EQ(loaded.OpenDialogFilterIndex, 3);
  EXPECT_TRUE(loaded.InvertVisibleDataOnly);
  EXPECT_TRUE(loaded.SetAbsoluteDataOnLoad);
  EXPECT_TRUE(loaded.CorrectCoilDirections);
  // The server address is written here and read by the main window itself.
  IniFile ini(SettingsFile());
  ASSERT_TRUE(ini.Load());
  EXPECT_EQ(ini.ReadString("common", "server", ""), "https://example.invalid/service");
}

// Saves the defaults into a new file and compares section and key names exactly, including their
// mixed upper and lower case. Renaming or moving a key in the writer makes this test fail, and a
// renamed key would no longer find values in existing files.
TEST_F(SettingsTest, KeysAreWrittenUnderTheirNamesInTheirOrder) {
  MainWindowSettingsState state;
  ASSERT_TRUE(SaveSettings(state));
  IniFile ini(SettingsFile());
  ASSERT_TRUE(ini.Load());
  EXPECT_EQ(ini.ReadSections(), (std::vector<std::string>{"common", "QORVTEM1d - IPparam"}));
  EXPECT_EQ(ini.ReadSection("common"), (std::vector<std::string>{"server", "apikey", "mapserver", "maptimeout",
                                                                 "Setabsolutedataonload1", "Correctcoildirections1"}));
  std::vector<std::string> main = {"spath",
                                   "ForwardModelDefaultFieldCurveIndex",
                                   "ForwardModelDefaultDivideType",
                                   "ForwardModelDefaultParamType",
                                   "ForwardModelDefaultDimensionType",
                                   "ForwardModelDefaultDimensionIndex",
                                   "ForwardModelDefaultLayer_numb",
                                   "ForwardModelDefaultThicknessKoeff",
                                   "ForwardModelDefaultParamKoeff"};
  // Array settings use one key per element with the index from 0 appended, and all elements of one
  // array come before the next array.
  for (int i = 0; i < 5; ++i) main.push_back("parametersInitialValues" + std::to_string(i));
  main.push_back("thicknessinitialValue");
  for (int i = 0; i < 5; ++i) main.push_back("parametersDefaultMin" + std::to_string(i));
  for (int i = 0; i < 5; ++i) main.push_back("ParametersDefaultMax" + std::to_string(i));
  for (const char* k :
       {"ProgramStyle", "InversionMode", "time_autosaving", "isautosaving", "alpha", "MinRelerr", "maxiter",
        "LastPath", "fi1n", "WindowTileMode", "MinThicknessDefault", "MaxThicknessDefault",
        "LinearAxisDivideStep", "DefaultFontName", "LegendFontsize", "DefaultFontSize"})
    main.push_back(k);
  for (int i = 0; i < 6; ++i) main.push_back("DefaultFixed" + std::to_string(i));
  for (int i = 0; i < 6; ++i) main.push_back("Invert" + std::to_string(i));
  for (const char* k : {"eps_Alarm", "profinversionstyle", "depthresolution", "redlevel", "inversionstyle",
                        "es", "L2eps", "RobustWeights", "filtlen", "invvis", "units"})
    main.push_back(k);
  EXPECT_EQ(ini.ReadSection("QORVTEM1d - IPparam"), main);

  // Default values in their written form: Booleans 1/0, reals with a point.
  const std::string text = dir.Read("config/qorvtem1d.in");
  // The line breaks on both sides pin the whole line, so alpha=0.015 would not pass for
  // alpha=0.01. Units are stored as the word m or km, not as 1 or 0.
  for (const char* line : {"\nDefaultFixed1=1\n", "\nInvert1=0\n", "\nisautosaving=0\n", "\nalpha=0.01\n",
                           "\nForwardModelDefaultParamKoeff=1.4\n", "\nfiltlen=180\n", "\nunits=m\n",
                           "\nDefaultFontName=Arial\n", "\nserver=\n"})
    EXPECT_NE(text.find(line), std::string::npos) << line;
}

// A file counts as outdated when either Koeff key is absent, unreadable or holds 123456789.
// Loading then still takes LastPath, spath, fi1n and the layer count, leaves the remaining
// settings checked here at their defaults and deletes the file.
TEST_F(SettingsTest, OutdatedFileIsDeletedAndOnlyEarlyKeysAreTaken) {
  // Begins without a section header, so its first keys continue the main section of the text
  // before it; it ends in [common] and therefore has to come last.
  const std::string kOther =
      "spath=/usr/bin/runner\nfi1n=4\nForwardModelDefaultLayer_numb=9\nalpha=0.7\nmaxiter=5\ninvvis=1\n"
      "[common]\napikey=abc\nCorrectcoildirections1=1\n";
  struct Case {
    const char* name;
    std::string text;
    bool outdated;
  };
  const Case cases[] = {
      {"only LastPath", "[QORVTEM1d - IPparam]\nLastPath=/data/old/a.tdf\n", true},
      {"ParamKoeff is the missing value",
       "[QORVTEM1d - IPparam]\nLastPath=/data/old/a.tdf\nForwardModelDefaultThicknessKoeff=2\n"
       "ForwardModelDefaultParamKoeff=123456789\n" +
           kOther,
       true},
      {"ThicknessKoeff missing",
       "[QORVTEM1d - IPparam]\nLastPath=/data/old/a.tdf\nForwardModelDefaultParamKoeff=2\n" + kOther, true},
      {"ParamKoeff unreadable",
       "[QORVTEM1d - IPparam]\nLastPath=/data/old/a.tdf\nForwardModelDefaultThicknessKoeff=2\n"
       "ForwardModelDefaultParamKoeff=x\n" +
           kOther,
       true},
      {"Koeff keys with decimal commas",
       "[QORVTEM1d - IPparam]\nLastPath=/data/old/a.tdf\nForwardModelDefaultThicknessKoeff=2,0\n"
       "ForwardModelDefaultParamKoeff=3\n" +
           kOther,
       false},
      {"both Koeff keys",
       "[QORVTEM1d - IPparam]\nLastPath=/data/old/a.tdf\nForwardModelDefaultThicknessKoeff=2\n"
       "ForwardModelDefaultParamKoeff=3\n" +
           kOther,
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from the defaults, or values loaded by the previous case would hide a key
    // that was not taken.
    ResetSettingsToDefaults();
    ResetGlobalsToDefaults();
    WriteSettings(c.text);
    MainWindowSettingsState state;
    ASSERT_TRUE(LoadSettings(state));
    EXPECT_EQ(std::filesystem::exists(SettingsFile()), !c.outdated);
    // Just the file is deleted; its folder stays.
    EXPECT_TRUE(std::filesystem::is_directory(dir.File("config")));
    EXPECT_EQ(state.LastPath, "/data/old/a.tdf");
    EXPECT_EQ(state.SaveDialogFolder, "/data/old");
    // Tells whether the case includes kOther. The first case holds nothing but LastPath, so it is
    // outdated and the early keys keep their defaults too: filter index 1 and four layers.
    const bool full = c.text.find("fi1n") != std::string::npos;
    EXPECT_EQ(state.OpenDialogFilterIndex, full ? 4 : 1);
    EXPECT_EQ(ScripterPath, full ? "/usr/bin/runner" : "");
    EXPECT_EQ(ForwardModelDefaultLayerNumb, full ? 9 : 4);
    // Outdated files lose both factors even when one is readable: a ThicknessKoeff of 2 beside an
    // unreadable ParamKoeff still gives 1.5. In the case with a decimal comma, 2,0 is read as 2
    // and the file is kept.
    EXPECT_EQ(ForwardModelDefaultThicknessKoeff, c.outdated ? 1.5 : 2);
    EXPECT_EQ(ForwardModelDefaultParamKoeff, c.outdated ? 1.4 : 3);
    // From here on the keys are taken just from files that are not outdated. With kOther in an
    // outdated file, alpha=0.7 is ignored and the default 0.01 stays, while fi1n=4 from the same
    // text was accepted above.
    EXPECT_EQ(SmoothingFactor, c.outdated ? 0.01 : 0.7);
    EXPECT_EQ(MaxIterations, c.outdated ? 20 : 5);
    EXPECT_EQ(state.InvertVisibleDataOnly, !c.outdated);
    EXPECT_EQ(state.CorrectCoilDirections, !c.outdated);
    EXPECT_EQ(MapApiKey, c.outdated ? "" : "abc");
  }
}

// The start models' layer count from a hand-edited file is held to the
// range the setup window offers: 5,000 layers would build start models whose
// forward computation takes the machine's memory.
TEST_F(SettingsTest, TheStartModelLayerCountIsHeldToItsRange) {
  // Values outside 2 to 60 move to the nearer limit instead of falling back to the default of 4:
  // 61 gives 60 and -40 gives 2. The limits themselves pass unchanged.
  const struct {
    const char* Written;
    int Taken;
  } cases[] = {{"5000", 60}, {"61", 60}, {"60", 60}, {"7", 7}, {"2", 2}, {"1", 2}, {"0", 2}, {"-40", 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Written);
    ResetSettingsToDefaults();
    // Both Koeff keys are included so that the file does not count as outdated.
    WriteSettings(std::string("[QORVTEM1d - IPparam]\nForwardModelDefaultThicknessKoeff=2\n"
                              "ForwardModelDefaultParamKoeff=3\nForwardModelDefaultLayer_numb=") +
                  c.Written + "\n");
    MainWindowSettingsState state;
    ASSERT_TRUE(LoadSettings(state));
    EXPECT_EQ(ForwardModelDefaultLayerNumb, c.Taken);
  }
}

// Loads a file with Windows line ends, different letter case in section and key names, an
// unreadable number and a font name that is not valid UTF-8. It then saves over that file and
// checks what was kept.
TEST_F(SettingsTest, WindowsFileWithOtherSpellingsBadNumbersAndOtherSections) {
  WriteSettings(
      "[FileOpen]\r\n1=/data/a.tdp\r\n"
      "[qorvtem1d - "
      "ipPARAM]\r\nFORWARDMODELDEFAULTTHICKNESSKOEFF=1.5\r\nforwardmodeldefaultparamkoeff=1.4\r\n"
      "MAXITER=abc\r\nAlpha=0.05\r\nfiltlen=100\r\nDefaultFontName=\xC0\xF0\xE8\xE0\xEB\r\nunits=km\r\n"
      "[Chart1]\r\nzoom=2\r\n");
  MainWindowSettingsState state;
  ASSERT_TRUE(LoadSettings(state));
  // The text abc is not a number, so the default remains; the keys after it are still read.
  EXPECT_EQ(MaxIterations, 20);
  EXPECT_EQ(SmoothingFactor, 0.05);
  EXPECT_EQ(FilterLength, 100);
  EXPECT_EQ(DefaultFontName, "Ариал");
  EXPECT_TRUE(UnitsKilometres);

  ASSERT_TRUE(SaveSettings(state));
  IniFile ini(SettingsFile());
  ASSERT_TRUE(ini.Load());
  // The other parts' sections survive; existing keys keep their spelling and place.
  EXPECT_EQ(ini.ReadString("FileOpen", "1", ""), "/data/a.tdp");
  // Section names are matched without regard to case, so chart1 finds Chart1.
  EXPECT_EQ(ini.ReadInteger("chart1", "zoom", 0), 2);
  // The main section keeps its old spelling and is not added a second time. Just common was
  // absent, so it goes to the end.
  EXPECT_EQ(ini.ReadSections(),
            (std::vector<std::string>{"FileOpen", "qorvtem1d - ipPARAM", "Chart1", "common"}));
  EXPECT_EQ(ini.ReadSection("QORVTEM1d - IPparam").front(), "FORWARDMODELDEFAULTTHICKNESSKOEFF");
  // Saving replaced the unreadable abc with the value in use, under the key spelled MAXITER.
  EXPECT_EQ(ini.ReadInteger("QORVTEM1d - IPparam", "maxiter", 0), 20);
  EXPECT_EQ(ini.ReadString("QORVTEM1d - IPparam", "DefaultFontName", ""), "Ариал");
}

// A window's options listed once serve its save and its load.
TEST_F(SettingsTest, OneKeyListSavesAndLoadsAWindowsOptions) {
  WriteSettings("[other]\nkept=1\n[opts]\nold=1\n");
  int style = 4, percent = 30;
  bool weights = true;
  // Captures by reference, so the same calls read the variables when saving and assign them when
  // loading. The order of the calls matters where two keys share a variable.
  const auto keys = [&](SettingsKeys& k) {
    k.Int("old", style);
    k.Int("percent", percent);
    k.Int("new", style);  // a later key for the same value wins on loading
    k.Bool("weights", weights);
  };
  // True saves and false loads. Saving must leave sections other than opts as they were.
  ExchangeSettings("opts", true, keys);
  IniFile ini(SettingsFile());
  ASSERT_TRUE(ini.Load());
  EXPECT_EQ(ini.ReadInteger("other", "kept", 0), 1);
  // Both keys bound to style receive its value, so old changes from 1 to 4 and new is added.
  EXPECT_EQ(ini.ReadInteger("opts", "old", 0), 4);
  EXPECT_EQ(ini.ReadInteger("opts", "new", 0), 4);
  EXPECT_EQ(ini.ReadString("opts", "weights", ""), "1");
  // Cleared so that the values expected below can come just from the file.
  style = 0, percent = 0, weights = false;
  ExchangeSettings("opts", false, keys);
  EXPECT_EQ(style, 4);
  EXPECT_EQ(percent, 30);
  EXPECT_TRUE(weights);
  // Missing or unreadable keys keep the values; the newer key overrides the older one.
  WriteSettings("[opts]\nold=2\nnew=3\npercent=abc\n");
  // Neither the 30 saved earlier nor 0, so finding 17 afterwards proves that the unreadable
  // percent left the variable alone.
  percent = 17;
  ExchangeSettings("opts", false, keys);
  // The old key sets 2 first, then the new key replaces it with 3.
  EXPECT_EQ(style, 3);
  EXPECT_EQ(percent, 17);
  // The rewritten file has no weights key, so the value from the previous load remains.
  EXPECT_TRUE(weights);
}

}  // namespace
