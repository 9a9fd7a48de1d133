#pragma once

#include <functional>
#include <string>
#include <vector>

// The program's file types and its launcher for the desktop, the freedesktop
// way: one shared-mime-info package, one desktop entry and the icon. An
// installed copy has them in the system's data folder (the package ships
// them); a copy run from anywhere else (a build folder, an unpacked archive)
// writes them into the user's data folder at start, pointing at itself, so
// that the menus and the file manager reach the copy the user last started.

// $XDG_DATA_HOME, else ~/.local/share, unless overridden by SetUserDataFolder.
std::string UserDataFolder();
// Overrides the folder (tests); an empty text restores the default.
void SetUserDataFolder(const std::string& folder);

// The desktop file id and icon name of the program.
inline constexpr const char* DesktopId = "qorvtem1d";

struct ProgramFileType {
  const char* Ext;          // without the dot
  const char* Description;  // after ProgramTitle
  bool OpensAtStart;        // the program opens it when given on the command line
};
// Every file type of the program's own formats, in the package's order.
const std::vector<ProgramFileType>& ProgramFileTypes();

// MIME type of the program's files with the extension Ext (without the dot).
std::string FileTypeMimeType(const std::string& Ext);

// The shared-mime-info package of all the program's file types; the same text
// is installed as share/mime/packages/qorvtem1d.xml.
std::string MimePackageText();
// The desktop entry with the Exec value given (already quoted) and the Icon
// value (none when empty). With Exec "qorvtem1d %f" and Icon "qorvtem1d" it
// is the text installed as share/applications/qorvtem1d.desktop.
std::string DesktopEntryText(const std::string& Exec, const std::string& Icon);
// The Exec value that starts Program with one file: the path quoted as the
// desktop entry rules demand, then the file field code.
std::string ExecForProgram(const std::string& Program);

// Paths of the user's copies (under UserDataFolder()).
std::string UserMimePackagePath();
std::string UserDesktopEntryPath();
std::string UserIconPath();

// True when Program is an installed copy: <bin>/../share/applications holds
// the program's desktop entry.
bool IsInstalledProgram(const std::string& Program);

// Writes the user's mime package, desktop entry (Exec of Program) and icon
// (copied from IconSource when that file exists) wherever they are missing or
// differ, and removes the hidden per-type handlers older versions wrote.
// *Changed tells whether any file was written or removed. False when a file
// could not be written or Program cannot be stored in an entry.
bool RegisterProgramForUser(const std::string& Program, const std::string& IconSource, bool* Changed);
// Removes what RegisterProgramForUser wrote (files it did not write stay), so
// that the system's entry of an installed copy is the one the desktop uses.
void UnregisterProgramForUser(bool* Changed);

// Called after the user's registration changed, with the user's data folder,
// to rebuild the desktop's mime and application caches. Does nothing until
// the program installs one (the window side runs the desktop's tools).
void SetUserDesktopRefresher(std::function<void(const std::string& DataFolder)> Refresher);

// The start-up step: an installed Program clears the user's copies, any
// other writes them (icon from IconSource); then the refresher runs when
// something changed. Failures are ignored: registration never stops a start.
void UpdateUserRegistration(const std::string& Program, const std::string& IconSource);

// Full path of the running program (empty when unknown).
std::string ProgramPath();

// The file name with its extension (after the last dot of the last path
// part, if any) replaced by Ext, which includes its dot.
std::string WithExtension(const std::string& fileName, const std::string& ext);
// The extension of the last path part (with its dot) in lower case; empty when there is none.
std::string LowerFileExtension(const std::string& fileName);
