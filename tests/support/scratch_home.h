#pragma once
// Every test program runs with a home of its own: HOME, the XDG folders and
// TMPDIR point into a fresh folder under the temporary folder, removed when
// the program ends. The program's settings file, the desktop registration,
// Qt's own settings (QtProject.conf) and every temporary file then land there
// and never in the home of the user who runs the tests.

// Makes the folder and sets the variables; call first thing in main(),
// before anything reads them.
void UseScratchHome();
