#pragma once
// Binds the "Data operations" items of the main window (and the hidden
// "Standard resistivity formula") to the data-processing commands.

class TMainForm;

void ConnectDataProcessingCommands(TMainForm& Window);
