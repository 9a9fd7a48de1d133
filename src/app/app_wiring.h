#pragma once

#include <string>

// Start-up wiring of the program's pure parts that the main window does not
// own: the polygon attributes' text form of the project file, and the rebuild
// of the desktop's caches after the user's file types changed.
void InstallFileHandlers();

// Runs update-mime-database on <DataFolder>/mime and update-desktop-database
// on <DataFolder>/applications, each when it is installed, with argument
// lists (no shell). Wait: run them to the end (false when one failed); else
// start them detached and return whether they started.
bool RefreshUserDesktopDatabases(const std::string& DataFolder, bool Wait);
