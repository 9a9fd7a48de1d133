/*
 * Holds the program's settings as globals with their defaults and moves them to and from an ini
 * file in the user's config folder. Shared key lists are walked by a Writer when saving and by a
 * Reader when loading, so both directions use the same names. Loading first takes the keys that
 * even an outdated file supplies, then tests for two coefficients, and only then reads the rest.
 * Saving loads the existing file before changing it, so that sections owned by other parts
 * survive.
 */
#include "core/settings.h"

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "core/file_types.h"
#include "core/ini_file.h"
#include "core/missing_value.h"
#include "core/model_limits.h"

// Also forms the main section's name, so changing this text would leave the values in existing
// files unfound.
const std::string ProgramTitle = "QORVTEM1d - IP";

// The initial values from here on are repeated in ResetSettingsToDefaults; change both together.
std::string ScripterPath;
int ForwardModelDefaultFieldCurveIndex = 0;
int ForwardModelDefaultDivideType = 1;
int ForwardModelDefaultParamType = 0;
int ForwardModelDefaultDimensionType = 0;
int ForwardModelDefaultDimensionIndex = 0;
int ForwardModelDefaultLayerNumb = 4;
double ForwardModelDefaultThicknessKoeff = 1.5;
double ForwardModelDefaultParamKoeff = 1.4;
// Entries with the same index in the initial, minimum and maximum arrays belong together; for
// example, the first starts at 10 within 1 to 10000.
std::array<double, 5> ParametersInitialValues = {10, 0, 0.5, 0.5, 1};
double ThicknessInitialValue = 1;
std::array<double, 5> ParametersDefaultMin = {1, 0, 0, 0, 1};
std::array<double, 5> ParametersDefaultMax = {10000, 60, 10, 1, 100};
int ProgramStyle = 0;
int InversionMode = 0;
int AutosaveMinutes = 10;
bool AutosaveEnabled = false;
int WindowTileMode = 1;
double MinThicknessDefault = 0.5;
double MaxThicknessDefault = 1000;
double LinearAxisDivideStep = 1;
std::string DefaultFontName = "Arial";
int LegendFontSize = 10;
int DefaultFontSize = 7;
std::array<bool, 6> DefaultFixed = {false, true, true, true, false, false};
// Each thread starts with these initial values. LoadSettings fills only the copy of the thread
// that calls it, so another thread must be given the values explicitly.
thread_local std::array<bool, 6> DefaultInvert = {true, false, false, false, false, true};
double ErrorAlarmLevel = 50;
int ProfileInversionStyle = 0;
std::uint64_t RandomSeed = 20240611;
double DepthSmoothing = 2;
double ErrorReductionLevel = 0.1;
bool L2eps = true;
bool UnitsKilometres = false;
std::string ServerAddress;
std::string MapApiKey;
std::string MapServiceAddress;
int MapTimeoutSeconds = 20;

namespace {

const char* const kCommon = "common";

// A function-local static is built on first use, so the folder can be asked for even while other
// globals are still being initialised.
std::string& SettingsFolderOverride() {
  static std::string folder;
  return folder;
}

// Builds numbered keys: "Invert" and 0 give "Invert0".
std::string Indexed(const char* key, int i) { return key + std::to_string(i); }

// Returns false so that a caller can report and leave in one statement; a null message pointer
// drops the text.
bool Fail(std::string* message, const std::string& text) {
  if (message) *message = text;
  return false;
}

// The main section from "WindowTileMode" to "invvis" (and the units key that
// follows them), in the order they are written and read. The same list serves
// both directions so that the two can never drift apart.
template <typename Ini, typename Visit>
void VisitLateMainKeys(Ini& ini, const std::string& main, Visit&& visit, bool& invvis) {
  // Writer takes its values by copy and Reader by reference, which lets the same calls save or
  // load. A new setting needs one line here, plus its default and its reset. Renaming a key makes
  // the value stored in existing files unread.
  visit.Integer(ini, main, "WindowTileMode", WindowTileMode);
  visit.Real(ini, main, "MinThicknessDefault", MinThicknessDefault);
  visit.Real(ini, main, "MaxThicknessDefault", MaxThicknessDefault);
  visit.Real(ini, main, "LinearAxisDivideStep", LinearAxisDivideStep);
  visit.Text(ini, main, "DefaultFontName", DefaultFontName);
  visit.Integer(ini, main, "LegendFontsize", LegendFontSize);
  visit.Integer(ini, main, "DefaultFontSize", DefaultFontSize);
  for (int i = 0; i < 6; ++i) visit.Bool(ini, main, Indexed("DefaultFixed", i), DefaultFixed[i]);
  for (int i = 0; i < 6; ++i) visit.Bool(ini, main, Indexed("Invert", i), DefaultInvert[i]);
  visit.Real(ini, main, "eps_Alarm", ErrorAlarmLevel);
  // VisitMiddleMainKeys visits this key too. Both visits use the same variable, so the second one
  // repeats the first one's value.
  visit.Integer(ini, main, "InversionMode", InversionMode);
  visit.Integer(ini, main, "profinversionstyle", ProfileInversionStyle);
  visit.Real(ini, main, "depthresolution", DepthSmoothing);
  visit.Real(ini, main, "redlevel", ErrorReductionLevel);
  visit.Integer(ini, main, "inversionstyle", InversionStyle);
  visit.Real(ini, main, "es", FocusingThreshold);
  visit.Bool(ini, main, "L2eps", L2eps);
  visit.Bool(ini, main, "RobustWeights", RobustWeights);
  visit.Integer(ini, main, "filtlen", FilterLength);
  // This flag belongs to the main window's state and not to a global, so the caller passes it in
  // and, when loading, copies it back.
  visit.Bool(ini, main, "invvis", invvis);
  visit.Units(ini, main, "units", UnitsKilometres);
}

// The main section from "ProgramStyle" to "maxiter" (after the start-model keys).
template <typename Ini, typename Visit>
void VisitMiddleMainKeys(Ini& ini, const std::string& main, Visit&& visit) {
  // Array settings take one key per element, numbered from 0.
  for (int i = 0; i < 5; ++i)
    visit.Real(ini, main, Indexed("parametersInitialValues", i), ParametersInitialValues[i]);
  visit.Real(ini, main, "thicknessinitialValue", ThicknessInitialValue);
  for (int i = 0; i < 5; ++i)
    visit.Real(ini, main, Indexed("parametersDefaultMin", i), ParametersDefaultMin[i]);
  for (int i = 0; i < 5; ++i)
    visit.Real(ini, main, Indexed("ParametersDefaultMax", i), ParametersDefaultMax[i]);
  visit.Integer(ini, main, "ProgramStyle", ProgramStyle);
  visit.Integer(ini, main, "InversionMode", InversionMode);
  visit.Integer(ini, main, "time_autosaving", AutosaveMinutes);
  visit.Bool(ini, main, "isautosaving", AutosaveEnabled);
  visit.Real(ini, main, "alpha", SmoothingFactor);
  visit.Real(ini, main, "MinRelerr", MinRelativeError);
  visit.Integer(ini, main, "maxiter", MaxIterations);
}

// The six integer start-model keys, read before the outdated-file test.
template <typename Ini, typename Visit>
void VisitStartModelIntegers(Ini& ini, const std::string& main, Visit&& visit) {
  visit.Integer(ini, main, "ForwardModelDefaultFieldCurveIndex", ForwardModelDefaultFieldCurveIndex);
  visit.Integer(ini, main, "ForwardModelDefaultDivideType", ForwardModelDefaultDivideType);
  visit.Integer(ini, main, "ForwardModelDefaultParamType", ForwardModelDefaultParamType);
  visit.Integer(ini, main, "ForwardModelDefaultDimensionType", ForwardModelDefaultDimensionType);
  visit.Integer(ini, main, "ForwardModelDefaultDimensionIndex", ForwardModelDefaultDimensionIndex);
  visit.Integer(ini, main, "ForwardModelDefaultLayer_numb", ForwardModelDefaultLayerNumb);
}

// Writes each visited variable.
struct Writer {
  void Integer(IniFile& ini, const std::string& s, const std::string& k, int v) { ini.WriteInteger(s, k, v); }
  void Real(IniFile& ini, const std::string& s, const std::string& k, double v) { ini.WriteFloat(s, k, v); }
  void Bool(IniFile& ini, const std::string& s, const std::string& k, bool v) { ini.WriteBool(s, k, v); }
  void Text(IniFile& ini, const std::string& s, const std::string& k, const std::string& v) {
    ini.WriteString(s, k, v);
  }
  void Units(IniFile& ini, const std::string& s, const std::string& k, bool km) {
    // Stored as a word, which Reader::Units turns back into the flag.
    ini.WriteString(s, k, km ? "km" : "m");
  }
};

// Reads each visited variable with its current value as the default.
struct Reader {
  void Integer(const IniFile& ini, const std::string& s, const std::string& k, int& v) {
    v = ini.ReadInteger(s, k, v);
  }
  void Real(const IniFile& ini, const std::string& s, const std::string& k, double& v) {
    v = ini.ReadFloat(s, k, v);
  }
  void Bool(const IniFile& ini, const std::string& s, const std::string& k, bool& v) {
    v = ini.ReadBool(s, k, v);
  }
  void Text(const IniFile& ini, const std::string& s, const std::string& k, std::string& v) {
    v = ini.ReadString(s, k, v);
  }
  void Units(const IniFile& ini, const std::string& s, const std::string& k, bool& km) {
    // Any other text leaves the unit as it is, like a number that does not parse.
    std::string units = ini.ReadString(s, k, km ? "km" : "m");
    // The cast to unsigned char is needed because std::tolower is undefined for negative values,
    // which non-ASCII bytes can give. Lower-casing makes "KM" and "km" equal.
    for (char& c : units) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (units == "km")
      km = true;
    else if (units == "m")
      km = false;
  }
};

}  // namespace

std::string SettingsFolder() {
  if (!SettingsFolderOverride().empty()) return SettingsFolderOverride();
  // Only an absolute path counts: "/tmp/cfg" gives "/tmp/cfg/qorvtem1d", while an empty or
  // relative value falls through to HOME.
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg == '/')
    return std::string(xdg) + "/qorvtem1d";
  const char* home = std::getenv("HOME");
  // A std::string must not be built from a null pointer, so an unset HOME becomes empty text and
  // the path then starts at "/.config".
  return std::string(home ? home : "") + "/.config/qorvtem1d";
}

void SetSettingsFolder(const std::string& folder) { SettingsFolderOverride() = folder; }

std::string SettingsFile() { return SettingsFolder() + "/qorvtem1d.in"; }

// The two parts are joined without a separator, giving "QORVTEM1d - IPparam".
std::string MainSettingsSection() { return ProgramTitle + "param"; }

bool InitProgramSettings(MainWindowSettingsState& state, std::string* message) {
  // A copy run from a build folder finds its icon beside it.
  const std::string program = ProgramPath();
  // replace_filename keeps the program's folder and swaps only the last part, so "/opt/build/app"
  // yields "/opt/build/qorvtem1d.svg".
  UpdateUserRegistration(program, std::filesystem::path(program).replace_filename("qorvtem1d.svg").string());
  // The result speaks for the settings alone; the registration above has no influence on it.
  return LoadSettings(state, message);
}

bool LoadSettings(MainWindowSettingsState& state, std::string* message) {
  const std::string path = SettingsFile();
  std::error_code ec;
  // The error_code overload does not throw. If the check itself fails, it yields false and the
  // file is treated as missing, which counts as success.
  if (!std::filesystem::exists(path, ec)) return true;
  IniFile ini(path);
  // Comes before the first assignment, so a failed load leaves the globals and state untouched.
  if (!ini.Load(message)) return false;
  const std::string main = MainSettingsSection();
  Reader read;

  state.LastPath = ini.ReadString(main, "LastPath", state.LastPath);
  // Derived and not stored: "/data/a.tdf" gives "/data", and a bare file name gives an empty
  // folder.
  state.SaveDialogFolder = std::filesystem::path(state.LastPath).parent_path().string();
  state.OpenDialogFilterIndex = ini.ReadInteger(main, "fi1n", state.OpenDialogFilterIndex);
  ScripterPath = ini.ReadString(main, "spath", ScripterPath);
  VisitStartModelIntegers(ini, main, read);
  // A hand-edited file may name any count: start models are built with it,
  // and their memory grows with every layer.
  ForwardModelDefaultLayerNumb = StartModelLayerCount(ForwardModelDefaultLayerNumb);

  // MissingValue as the default reveals an absent key, which the current value could not. The
  // locals keep the globals unchanged until both coefficients are known to be present.
  const double thicknessKoeff = ini.ReadFloat(main, "ForwardModelDefaultThicknessKoeff", MissingValue);
  const double paramKoeff = ini.ReadFloat(main, "ForwardModelDefaultParamKoeff", MissingValue);
  if (thicknessKoeff == MissingValue || paramKoeff == MissingValue) {
    // A file from an older version: start afresh with the defaults.
    std::filesystem::remove(path, ec);
    // The values read so far stay in place even when the deletion fails. A file that has already
    // gone is no error for std::filesystem::remove.
    if (ec) return Fail(message, "Cannot delete outdated settings file " + path + ": " + ec.message());
    return true;
  }
  ForwardModelDefaultThicknessKoeff = thicknessKoeff;
  ForwardModelDefaultParamKoeff = paramKoeff;

  VisitMiddleMainKeys(ini, main, read);
  // Starts from the present state, so that a missing key keeps it.
  bool invvis = state.InvertVisibleDataOnly;
  VisitLateMainKeys(ini, main, read, invvis);

  MapApiKey = ini.ReadString(kCommon, "apikey", MapApiKey);
  MapServiceAddress = ini.ReadString(kCommon, "mapserver", MapServiceAddress);
  MapTimeoutSeconds = ini.ReadInteger(kCommon, "maptimeout", MapTimeoutSeconds);
  // Unlike the other keys, these two fall back to false when absent and not to the value that
  // state held.
  state.SetAbsoluteDataOnLoad = ini.ReadBool(kCommon, "Setabsolutedataonload1", false);
  state.CorrectCoilDirections = ini.ReadBool(kCommon, "Correctcoildirections1", false);
  state.InvertVisibleDataOnly = invvis;
  return true;
}

bool SaveSettings(const MainWindowSettingsState& state, std::string* message) {
  IniFile ini(SettingsFile());
  // Keep the other parts' sections; a file that exists but cannot be read is
  // not overwritten.
  if (!ini.Load(message)) return false;
  const std::string main = MainSettingsSection();
  Writer write;

  ini.WriteString(kCommon, "server", ServerAddress);
  ini.WriteString(main, "spath", ScripterPath);
  VisitStartModelIntegers(ini, main, write);
  ini.WriteFloat(main, "ForwardModelDefaultThicknessKoeff", ForwardModelDefaultThicknessKoeff);
  ini.WriteFloat(main, "ForwardModelDefaultParamKoeff", ForwardModelDefaultParamKoeff);
  VisitMiddleMainKeys(ini, main, write);
  // SaveDialogFolder has no key of its own, since LoadSettings derives it from this path.
  ini.WriteString(main, "LastPath", state.LastPath);
  ini.WriteInteger(main, "fi1n", state.OpenDialogFilterIndex);
  ini.WriteString(kCommon, "apikey", MapApiKey);
  ini.WriteString(kCommon, "mapserver", MapServiceAddress);
  ini.WriteInteger(kCommon, "maptimeout", MapTimeoutSeconds);
  ini.WriteBool(kCommon, "Setabsolutedataonload1", state.SetAbsoluteDataOnLoad);
  ini.WriteBool(kCommon, "Correctcoildirections1", state.CorrectCoilDirections);
  // The shared list takes a bool reference so that Reader can fill it, but state is const here; a
  // local copy bridges the two.
  bool invvis = state.InvertVisibleDataOnly;
  VisitLateMainKeys(ini, main, write, invvis);
  // The function succeeds only if this last step does.
  return ini.UpdateFile(message);
}

// Leaves the folder override and the settings declared in core/globals.h alone, although the key
// lists above visit the latter, so a test that changes those must restore them itself.
// DefaultInvert is reset for the calling thread only.
void ResetSettingsToDefaults() {
  ScripterPath.clear();
  ForwardModelDefaultFieldCurveIndex = 0;
  ForwardModelDefaultDivideType = 1;
  ForwardModelDefaultParamType = 0;
  ForwardModelDefaultDimensionType = 0;
  ForwardModelDefaultDimensionIndex = 0;
  ForwardModelDefaultLayerNumb = 4;
  ForwardModelDefaultThicknessKoeff = 1.5;
  ForwardModelDefaultParamKoeff = 1.4;
  ParametersInitialValues = {10, 0, 0.5, 0.5, 1};
  ThicknessInitialValue = 1;
  ParametersDefaultMin = {1, 0, 0, 0, 1};
  ParametersDefaultMax = {10000, 60, 10, 1, 100};
  ProgramStyle = 0;
  InversionMode = 0;
  AutosaveMinutes = 10;
  AutosaveEnabled = false;
  WindowTileMode = 1;
  MinThicknessDefault = 0.5;
  MaxThicknessDefault = 1000;
  LinearAxisDivideStep = 1;
  DefaultFontName = "Arial";
  LegendFontSize = 10;
  DefaultFontSize = 7;
  DefaultFixed = {false, true, true, true, false, false};
  DefaultInvert = {true, false, false, false, false, true};
  ErrorAlarmLevel = 50;
  ProfileInversionStyle = 0;
  // No key list visits the seed, so loading never changes it and this line is what brings the
  // initial value back.
  RandomSeed = 20240611;
  DepthSmoothing = 2;
  ErrorReductionLevel = 0.1;
  L2eps = true;
  UnitsKilometres = false;
  ServerAddress.clear();
  MapApiKey.clear();
  MapServiceAddress.clear();
  MapTimeoutSeconds = 20;
}
