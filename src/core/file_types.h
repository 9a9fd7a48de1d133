#pragma once

#include <functional>
#include <string>
#include <vector>

// The program's file types and its launcher for the desktop, the freedesktop
// way: one shared-mime-info package, one desktop entry and the icon. An
// installed copy has them in the system's data folder (the package ships
// them); a copy run from anywhere else (a build folder, an unpacked archive)
// writes them into the user's data folder at start, pointing at itself, under
// an id of its own ("qorvtem1d-build", named "QORVTEM1d (build copy)" in the
// menus). The two never share a file: a copy installed into the user's own
// prefix (~/.local) has its launcher, icon and mime package exactly where the
// user's data folder is, and a build copy must not overwrite or remove them.

// $XDG_DATA_HOME, else ~/.local/share, unless overridden by SetUserDataFolder.
std::string UserDataFolder();
// Overrides the folder (tests); an empty text restores the default.
void SetUserDataFolder(const std::string& folder);

// The desktop file id and icon name of the program.
inline constexpr const char* DesktopId = "qorvtem1d";
// The desktop file id, icon and mime package name of a copy that is not
// installed, and the name its launcher shows.
inline constexpr const char* BuildCopyDesktopId = "qorvtem1d-build";
inline constexpr const char* BuildCopyName = "QORVTEM1d (build copy)";

struct ProgramFileType {
  const char* Ext;          // without the dot
  const char* Description;  // after ProgramTitle
  bool OpensAtStart;        // the program opens it when given on the command line
};
// Every file type of the program's own formats, in the package's order.
const std::vector<ProgramFileType>& ProgramFileTypes();

// MIME type of the program's files with the extension Ext (without the dot).
std::string FileTypeMimeType(const std::string& Ext);

// The shared-mime-info package of all the program's file types, naming the
// icon Icon; with the default the text installed as
// share/mime/packages/qorvtem1d.xml.
std::string MimePackageText(const std::string& Icon = DesktopId);
// The desktop entry with the Exec value given (already quoted), the Icon
// value (none when empty) and the Name. With Exec "qorvtem1d %f", Icon
// "qorvtem1d" and the default name it is the text installed as
// share/applications/qorvtem1d.desktop.
std::string DesktopEntryText(const std::string& Exec, const std::string& Icon,
                             const std::string& Name = "QORVTEM1d");
// The Exec value that starts Program with one file: the path quoted as the
// desktop entry rules demand, then the file field code.
std::string ExecForProgram(const std::string& Program);

// Paths of a build copy's files (under UserDataFolder(), named by
// BuildCopyDesktopId).
std::string UserMimePackagePath();
std::string UserDesktopEntryPath();
std::string UserIconPath();

// True when Program is an installed copy: <bin>/../share/applications holds
// the program's desktop entry.
bool IsInstalledProgram(const std::string& Program);

// True when an installed copy's desktop entry is where the desktop finds it:
// in a folder of $XDG_DATA_DIRS (/usr/local/share:/usr/share by default) or,
// for an install into ~/.local, in the user's data folder.
bool InstalledCopyPresent();

// Writes the build copy's mime package, desktop entry (Exec of Program) and
// icon (copied from IconSource when that file exists) wherever they are
// missing or differ, and removes what older versions wrote (see
// UnregisterProgramForUser). Beside an installed copy (InstalledCopyPresent)
// the entry names no file types: the user's entries come first when the
// desktop picks the program that opens a file, and the installed copy is
// the one to open them.
// *Changed tells whether any file was written or removed. False when a file
// could not be written or Program cannot be stored in an entry.
bool RegisterProgramForUser(const std::string& Program, const std::string& IconSource, bool* Changed);
// Removes what older versions of a build copy wrote for the user: hidden
// handlers of one type each, and a launcher, icon and mime package under the
// installed copy's own id, which they marked as theirs. Files without that
// mark (an installed copy's, the user's own) and the files of the current
// build copy stay.
void UnregisterProgramForUser(bool* Changed);

// Called after the user's registration changed, with the user's data folder,
// to rebuild the desktop's mime and application caches. Does nothing until
// the program installs one (the window side runs the desktop's tools).
void SetUserDesktopRefresher(std::function<void(const std::string& DataFolder)> Refresher);

// The start-up step: an installed Program removes what older build copies
// left (UnregisterProgramForUser) and takes the file types from the build
// copy's entry (which stays in the menus), any other registers itself as the build
// copy (icon from IconSource); then the refresher runs when something changed. Failures are ignored: registration never stops a start.
void UpdateUserRegistration(const std::string& Program, const std::string& IconSource);

// Full path of the running program (empty when unknown).
std::string ProgramPath();

// The file name with its extension (after the last dot of the last path
// part, if any) replaced by Ext, which includes its dot.
std::string WithExtension(const std::string& fileName, const std::string& ext);
// The extension of the last path part (with its dot) in lower case; empty when there is none.
std::string LowerFileExtension(const std::string& fileName);
