#include "app/file_formats.h"

#include "app/app_state.h"

const std::vector<DialogFilter>& OpenDialogFilters() {
  static const std::vector<DialogFilter> filters = {
      {"Field data files", "*.tdf;*.usf;*.r2;*.avg;*.tdp"},
      {"Project data files", "*.tdp"},
      {"Model data files", "*.tdp"},
      {"TEM-FAST48 TEM data files", "*.tem"},
      {"ERA data files", "*.tqq"},
      {"Podbor data files", "*.*"},
      {"Interpex TEM files", "*.tem"},
      {"Emma TEM data files", "*.tem"},
      {"Geonics gx7/tem files", "*.gx7;*.tem"},
      {"Equator database files", "*.txt"},
      {"Nemfis files", "*.nempr;*.dat"},
      {"GEM-2 csv files", "*.csv"},
      {"Amira based TEM files", "*.tem;*.fem"},
      {"ORG files", "*.txt"},
      {"BEM files", "*.bem"},
      {"IX1D-CMD xyz files", "*.xyz"},
      {"GEM2a files", "*.dat"},
      {"SkyTEM base files", "*.txt"},
      {"IX1D frq sounding", "*.xyz"},
  };
  return filters;
}

std::vector<OpenStep> OpenSteps(int filterIndex, const std::string& fileName) {
  // Formats chosen by the filter alone; their readers may take several files.
  static const struct {
    int Filter, Code;
  } kByFilter[] = {{7, 6},    {8, 18},   {9, 19},   {15, 131}, {10, 133}, {11, 134}, {12, 135},
                   {13, 136}, {14, 137}, {16, 199}, {17, 299}, {18, 333}, {19, 138}};
  std::vector<OpenStep> steps;
  for (const auto& rule : kByFilter)
    if (filterIndex == rule.Filter) steps.push_back({rule.Code, true});
  const std::string ext = LowerExtension(fileName);
  const bool temByFilter = filterIndex == 7 || filterIndex == 8 || filterIndex == 9 || filterIndex == 13;
  if (ext == ".tem" && !temByFilter) steps.push_back({3, false});
  if (ext == ".tqq") steps.push_back({4, false});
  if (ext == ".avg") steps.push_back({22, false});
  if (ext == ".r2") steps.push_back({33, false});
  if (ext == ".usf") steps.push_back({17, false});
  if (ext == ".tdf") steps.push_back({0, true});
  if (ext == ".tdp" && filterIndex != 3) steps.push_back({1, false});
  if (ext == ".tdp" && filterIndex == 3) steps.push_back({2, false});
  if (filterIndex == 6 && ext != ".tdp" && ext != ".tdf") steps.push_back({5, true});
  return steps;
}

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

std::vector<std::string> QtFilterTexts(const std::vector<DialogFilter>& filters) {
  std::vector<std::string> texts;
  for (const DialogFilter& f : filters) {
    std::string masks = f.Mask;
    for (char& c : masks)
      if (c == ';') c = ' ';
    texts.push_back(f.Description + " (" + masks + ")");
  }
  return texts;
}
