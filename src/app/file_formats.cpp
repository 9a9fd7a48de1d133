#include "app/file_formats.h"

#include <algorithm>

#include "import/import_formats.h"

const std::vector<SaveFormat>& AllSaveFormats() {
  static const std::vector<SaveFormat> formats = {
      {{"Project data files", "*.tdp"}, SaveTarget::ProjectWithData, ".tdp"},
      {{"Calculated as observed files", "*.tdf"}, SaveTarget::CalculatedAsData, ".tdf"},
      {{"Observed files", "*.tdf"}, SaveTarget::ObservedData, ".tdf"},
      {{"Grid file", "*.dat"}, SaveTarget::SectionGrid, ".dat"},
      {{"Section file", "*.sec"}, SaveTarget::SectionPicture, ".sec"},
      {{"Project with calculated ", "*.tdp"}, SaveTarget::ProjectCalculated, ".tdp"},
  };
  return formats;
}

std::string QtFilterText(const std::string& description, const std::string& mask) {
  std::string masks = mask;
  std::replace(masks.begin(), masks.end(), ';', ' ');
  return description + " (" + masks + ")";
}

std::vector<std::string> OpenDialogFilterTexts() {
  std::vector<std::string> texts;
  for (const OpenDialogFilter& f : OpenDialogFilters) texts.push_back(QtFilterText(f.Description, f.Mask));
  return texts;
}
