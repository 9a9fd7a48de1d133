#pragma once

#include <string>

#include "import/import_reader.h"

struct po;

// Time-domain data in the AMIRA text layout: a keyed header (configuration,
// gate times and windows, loop, current, units), a column line naming the
// channel columns "ch1", "ch2", ..., then one row per reading of one receiver
// component. Rows of one place become one station with a receiver per row;
// repeated readings are kept, removed or averaged as the user chooses in the
// "Amira" window. The stations replace the project's.
bool ImportAmiraTem(const ImportRequest& Request, po& P, std::string& Message);

// The values of the "Amira" window; they carry over from one import to the
// next, the file's header setting some of them before the window shows.
struct Tamfrm {
  bool CheckBox1 = false;  // "Norm by current, (Am)"
  bool CheckBox2 = false;  // "Norm by turns number"
  bool CheckBox3 = true;   // "Norm by RX area (dipole)"
  bool CheckBox4 = false;  // "Norm by TX area (dipole)"
  int ComboBox1 = 3;       // "Data units": femta, pico, nano, micro, milli, unit
  int ComboBox2 = 1;       // "Times units": nSec, uSec, mSec, Sec
  int ComboBox3 = 0;       // "Components": All, XYZ, X, Y, Z
  int ComboBox4 = 1;       // "Repeats": as new channel, remove, average
};

// Item texts of the window's lists, in the order of their indices.
extern const char* const AmiraDataUnits[6];
extern const char* const AmiraTimeUnits[4];
extern const char* const AmiraComponents[5];
extern const char* const AmiraRepeats[3];

Tamfrm& AmiraSettings();
void ResetAmiraSettings();

// Shows the window on the values given. True (OK) continues the import with
// the values as the window left them; false (Cancel or closing the window)
// stops it. The default takes the values as they are; the application
// installs its window and tests a scripted one.
class AmiraSettingsAsker {
 public:
  virtual ~AmiraSettingsAsker() = default;
  virtual bool Ask(Tamfrm& Settings);
};
AmiraSettingsAsker& CurrentAmiraSettingsAsker();
// Installs an asker (nullptr restores the default). The caller keeps ownership.
void InstallAmiraSettingsAsker(AmiraSettingsAsker* Asker);
