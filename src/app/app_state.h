#pragma once

#include <functional>
#include <string>
#include <vector>

#include "core/file_names.h"

// State of the main window that other windows read, and the places where the
// program keeps its files on Linux.

// Path of the last file the user opened (Open, recent files, the command
// line) or saved as a project: the autosave copy goes beside it.
extern std::string LastFileName;
// Number of forward-model worker threads: min(10, processors).
extern int WorkerThreadCount;
// True while the toolbar's "Run inversion" runs; the main window refuses to
// close meanwhile. Defined with the station view's state, which sets it.
extern bool InversionInProgress;

// The folder of the fall-back autosave copy: <user data folder>/qorvtem1d.
std::string AutosaveFallbackFolder();

// The path named on the command line: the first argument (empty without one).
std::string CommandLinePath(const std::vector<std::string>& arguments);

// Lower-case extension of a path's file name, with its dot ("" without one).
// The path without the extension of its file name (dots in folder names stay).
std::string WithoutExtension(const std::string& path);

// Name of the autosave copy of a project file: its folder, its own name
// without extension, "Temp.tdp" (the name cut where the whole would pass the
// file system's longest name). Empty for an empty path.
std::string AutosaveNameFor(const std::string& projectPath);
// The program's own files: field data (.tdf) and projects (.tdp).
bool IsProgramFile(const std::string& path);
// The autosave target: beside the program's own file the user opened or
// saved (openedPath, never a name read from a file's contents) when its
// folder exists, else (an instrument's file among them) the fall-back
// target. Empty when no folder can be made.
std::string AutosaveTarget(const std::string& openedPath);
// The fall-back folder with the opened file's (or "project") name.
std::string AutosaveFallbackTarget(const std::string& openedPath);

// Writes the autosave copy to target with save(target, message), which
// writes a whole file through a temporary file beside it and a rename. A
// symbolic link (or anything but a regular file) found at target is refused:
// the copy is never written through a link it did not make, as in a shared
// folder another user's link may lead to another file of the user's. The
// save runs under NoLinkFollowing, so a link put there after the look is not
// followed either. False with a message when nothing was written.
bool WriteAutosaveCopy(const std::string& target,
                       const std::function<bool(const std::string& path, std::string* message)>& save,
                       std::string* message);
