#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "core/globals.h"

// The program's settings file and its main settings. The file is
// "qorvtem1d.in" in the user's config folder; this module owns the main
// section (ProgramTitle + "param") and the section "common". Other parts keep
// their own sections in the same file (see IniFile).
//
// Each setting is a global named after its key; its initial value is the
// default that a missing key leaves in place. SmoothingFactor, MinRelativeError,
// MaxIterations, InversionStyle, FocusingThreshold, RobustWeights and
// FilterLength are settings too and live in core/globals.h.

// Caption of the program; the main settings section is ProgramTitle + "param".
extern const std::string ProgramTitle;  // "QORVTEM1d - IP"

// --- main section ---
extern std::string ScripterPath;                       // "spath": the contouring program's script runner
extern int ForwardModelDefaultFieldCurveIndex;         // 0
extern int ForwardModelDefaultDivideType;              // 1
extern int ForwardModelDefaultParamType;               // 0
extern int ForwardModelDefaultDimensionType;           // 0
extern int ForwardModelDefaultDimensionIndex;          // 0
extern int ForwardModelDefaultLayerNumb;               // 4 (key "ForwardModelDefaultLayer_numb")
extern double ForwardModelDefaultThicknessKoeff;       // 1.5
extern double ForwardModelDefaultParamKoeff;           // 1.4
extern std::array<double, 5> ParametersInitialValues;  // 10, 0, 0.5, 0.5, 1
extern double ThicknessInitialValue;                   // 1
extern std::array<double, 5> ParametersDefaultMin;     // 1, 0, 0, 0, 1
extern std::array<double, 5> ParametersDefaultMax;     // 10000, 60, 10, 1, 100
extern int ProgramStyle;                               // 0 Interpretation, 1 Vision, 2 Editing
extern int InversionMode;                              // 0 (kept, used by no operation)
extern int AutosaveMinutes;                            // 10 ("time_autosaving")
extern bool AutosaveEnabled;                           // false ("isautosaving")
extern int WindowTileMode;                             // 1
extern double MinThicknessDefault;                     // 0.5
extern double MaxThicknessDefault;                     // 1000
extern double LinearAxisDivideStep;                    // 1
extern std::string DefaultFontName;                    // "Arial"
extern int LegendFontSize;                             // 10 ("LegendFontsize")
extern int DefaultFontSize;                            // 7
extern std::array<bool, 6> DefaultFixed;               // kinds 0..4 and 5 = thickness: F, T, T, T, F, F
// Per thread, as the inversion settings (globals.h): a line-run thread reads
// the run's snapshot of it.
extern thread_local std::array<bool, 6> DefaultInvert;  // "Invert"0..5: T, F, F, F, F, T
extern double ErrorAlarmLevel;                         // 50 ("eps_Alarm")
extern int ProfileInversionStyle;                      // 0 ("profinversionstyle")
extern double DepthSmoothing;                          // 2 ("depthresolution")
extern double ErrorReductionLevel;                     // 0.1 ("redlevel")
extern bool L2eps;                                     // true (kept, used by no operation)
// Length unit of the program ("units": "m" or "km"; default metres). Older
// installations chose kilometres by naming the program file with "mt"; here it
// is an ordinary setting. Lengths scale by 1000 when it is set.
extern bool UnitsKilometres;

// Seed of the random numbers of the global search and the Born runs: each
// run draws from a std::mt19937_64 seeded with it, so a run repeats. Held
// for the session (not written to the file); initial 20240611.
extern std::uint64_t RandomSeed;

// --- section "common" ---
// Base address of the program's web service: empty unless the user sets one.
// The main window reads "server" itself at start-up; SaveSettings writes it.
extern std::string ServerAddress;
extern std::string MapApiKey;  // "apikey": the map service's access key, empty by default
// "mapserver": base address of the map web service (https:// when no scheme is
// given); empty until the user sets one. "maptimeout": seconds per request.
extern std::string MapServiceAddress;
extern int MapTimeoutSeconds;

// Window state that the settings file keeps for the main window. LoadSettings
// fills it and SaveSettings reads it; the main window applies it to its
// dialogs and menu items. LastPath is the open project's file name
// (ProfileData.FileName): the application copies it in and out.
struct MainWindowSettingsState {
  std::string LastPath;                // "LastPath"
  std::string SaveDialogFolder;        // set by LoadSettings to the folder of LastPath
  int OpenDialogFilterIndex = 1;       // "fi1n"
  bool InvertVisibleDataOnly = false;  // "invvis": menu item "Invert visible data only"
  bool SetAbsoluteDataOnLoad = false;  // "common"/"Setabsolutedataonload1": "Set positive data at load"
  bool CorrectCoilDirections = false;  // "common"/"Correctcoildirections1": "Correct coil directions"
};

// Folder of the settings file: set by SetSettingsFolder (tests), else
// $XDG_CONFIG_HOME/qorvtem1d, else ~/.config/qorvtem1d.
std::string SettingsFolder();
// Overrides the folder; an empty text restores the default.
void SetSettingsFolder(const std::string& folder);
// Full path of the settings file.
std::string SettingsFile();
// Name of the main settings section: ProgramTitle + "param".
std::string MainSettingsSection();

// Start-up: registers the ".tdf" and ".tdp" file types for the user (when not
// yet registered) and reads the settings.
bool InitProgramSettings(MainWindowSettingsState& state, std::string* message = nullptr);
// Reads every setting from SettingsFile. A missing file leaves everything as it
// is. A file without both "Koeff" keys is outdated: it is deleted and only the
// keys read before that test ("LastPath", "fi1n", "spath" and the six integer
// "ForwardModelDefault" keys) are taken. Returns false when the file exists but
// cannot be read (nothing changed) or the outdated file cannot be deleted.
bool LoadSettings(MainWindowSettingsState& state, std::string* message = nullptr);
// Writes every setting into SettingsFile, keeping the other sections.
bool SaveSettings(const MainWindowSettingsState& state, std::string* message = nullptr);

// Restores the settings globals of this file to their initial values (tests).
void ResetSettingsToDefaults();
