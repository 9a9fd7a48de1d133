#pragma once

#include <string>

#include "core/project_state.h"
#include "import/gx7_reader.h"
#include "import/import_reader.h"

// Binary ".bem" decay files of a loop instrument: one vertical-field decay
// per file. The files of one place and loop sizes make one station; the user
// checks the places in the "Stations locations" table first, saturated gates
// are repaired from the other records and repeated records merged in the
// curve selector.
bool ImportBem(const ImportRequest& Request, po& P, std::string& Message);

// One file into one record; false (record untouched) when the file is too
// short for its header.
bool ReadBemFile(const std::string& FileName, gx7& Rec);

// The gate widths that go with the standard gate times.
extern const double StandardWindows[74];

// Shows the places of the files (name, X, Y, Z and the "v" box as Selected)
// for editing; the default keeps them. The application shows its table.
class BemLocationsAsker {
 public:
  virtual ~BemLocationsAsker() = default;
  virtual void Ask(ar3& Points);
};
BemLocationsAsker& CurrentBemLocationsAsker();
void InstallBemLocationsAsker(BemLocationsAsker* Asker);
