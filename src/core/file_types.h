#pragma once

#include <string>

// Registration of the program's file types for the current user, the
// freedesktop way: a shared-mime-info package in <data>/mime/packages/ and a
// desktop entry in <data>/applications/, where <data> is the user's data
// folder. Files already present are left alone (the user or a package may
// have changed them), and nothing system-wide is touched: the desktop picks
// the files up the next time its MIME database is rebuilt.

// $XDG_DATA_HOME, else ~/.local/share, unless overridden by SetUserDataFolder.
std::string UserDataFolder();
// Overrides the folder (tests); an empty text restores the default.
void SetUserDataFolder(const std::string& folder);

// MIME type of the program's files with the extension Ext (without the dot).
std::string FileTypeMimeType(const std::string& Ext);
// Path of the mime package and of the desktop entry written for Ext.
std::string FileTypeMimePackagePath(const std::string& Ext);
std::string FileTypeDesktopEntryPath(const std::string& Ext);

// Registers "*." + Ext with the Description, the Icon (an icon name or file)
// and the Command that opens such a file (the program's path; the file's path
// is passed as its one argument). Writes each of the two files only when it is
// missing. Returns false when a file could not be written or the texts cannot
// be stored; callers at start-up ignore the result.
bool RegisterFileType(const std::string& Ext, const std::string& Description, const std::string& Icon,
                      const std::string& Command);

// Full path of the running program (empty when unknown).
std::string ProgramPath();

// The file name with its extension (after the last dot of the last path
// part, if any) replaced by Ext, which includes its dot.
std::string WithExtension(const std::string& fileName, const std::string& ext);
// The extension of the last path part (with its dot) in lower case; empty when there is none.
std::string LowerFileExtension(const std::string& fileName);
