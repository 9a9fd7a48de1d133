#pragma once

// Start-up wiring of the program's pure parts that the main window does not
// own: the polygon attributes' text form of the project file.
void InstallFileHandlers();
