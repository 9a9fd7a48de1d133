#pragma once

#include <string>
#include <vector>

// The formats of the main window's save dialog (the open dialog's come with
// the import dispatcher), and the filter texts of Qt's file dialogs.

struct DialogFilter {
  std::string Description;
  std::string Mask;  // masks separated by ';'
};

// What the save command writes for each filter of its dialog.
enum class SaveTarget {
  ProjectWithData,     // the project, and a field-data file of the same name
  CalculatedAsData,    // field-data file with the calculated curves as data
  ObservedData,        // field-data file with the observed curves
  SectionGrid,         // the model section as a column table and a blanking file
  SectionPicture,      // the model section's picture with its ".sec" description
  ProjectCalculated,   // the project with the calculated curves stored as observed
};
struct SaveFormat {
  DialogFilter Filter;
  SaveTarget Target;
  std::string Extension;  // with the dot
};
// Every save format in the dialog's order.
const std::vector<SaveFormat>& AllSaveFormats();

// A filter as a Qt file dialog shows it: "Description (*.a *.b)".
std::string QtFilterText(const std::string& description, const std::string& mask);
// The open dialog's filters in the dispatcher's order.
std::vector<std::string> OpenDialogFilterTexts();
