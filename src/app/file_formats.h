#pragma once

#include <string>
#include <vector>

// The formats of the main window's open and save dialogs.

struct DialogFilter {
  std::string Description;
  std::string Mask;  // masks separated by ';'
};

// The open dialog's filters (index 1 first).
const std::vector<DialogFilter>& OpenDialogFilters();
// One import of the open command: the dispatcher's format code and whether
// the dialog's whole file list is handed over (multi-file readers).
struct OpenStep {
  int Code;
  bool WithFileList;
  bool operator==(const OpenStep&) const = default;
};
// The imports for a file chosen under a filter (1-based), in order; several
// rules may hold for one file and then run one after another.
std::vector<OpenStep> OpenSteps(int filterIndex, const std::string& fileName);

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

// Joins filters for a Qt file dialog: "Description (*.a *.b)" per entry.
std::vector<std::string> QtFilterTexts(const std::vector<DialogFilter>& filters);
