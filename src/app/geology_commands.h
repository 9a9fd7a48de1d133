#pragma once
// Binds the main window's "Geological editor" and the borehole commands
// ("Load borehole data ", "Remove borehole data") and installs the geological
// editor's model as the project's polygon editor.

#include <string>

class TMainForm;

void ConnectGeologyCommands(TMainForm& Window);
// Loads a borehole file (".crt") or a MOD1D model file as the project's
// boreholes and draws them; false with *error when the file cannot be read.
bool LoadBoreholeData(const std::string& fileName, std::string* error = nullptr);
void RemoveBoreholeData();
// "Create/edit borehole data": the boreholes edited in the borehole editor over
// the model section's picture; they come back into the project afterwards,
// placed on the map, and are written to a borehole file (the ".crt" file they
// came from, else EditedBoreholesFile) that BoreholeFileName then names, so
// that the plan map shows them and the project finds them again.
class QWidget;
void EditBoreholeData(QWidget* parent);
// Where boreholes made in the editor are kept when they came from no ".crt"
// file: the user's data folder.
std::string EditedBoreholesFile();
