#pragma once

// Connects the main window's open, save and autosave commands to the import
// dispatcher and the project file.
void InstallFileHandlers();
