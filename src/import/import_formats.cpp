#include "import/import_formats.h"

#include <algorithm>
#include <cctype>
#include <string_view>

#include "core/station_data.h"
#include "import/reader_kit.h"

const std::array<ImportFormat, 22> ImportFormats = {{
    {0, "Field data file", true, true},
    {1, "Project file", false, true},
    {2, "Model data file", false, true},
    {3, "TEM-FAST48 data", false, false},
    {4, "ERA data", false, false},
    {5, "Podbor data files", true, true},
    {6, "Interpex TEM files", true, true},
    {17, "USF data", false, false},
    {18, "Emma TEM data files", true, true},
    {19, "Geonics gx7/tem files", true, true},
    {22, "AVG data", false, false},
    {33, "R2 soundings", false, false},
    {131, "BEM files", true, true},
    {133, "Equator database", false, false},
    {134, "Nemfis files", false, false},
    {135, "GEM-2 csv", false, false},
    {136, "Amira data", false, false},
    {137, "ORG station table", false, false},
    {138, "IX1D frequency soundings", false, false},
    {199, "IX1D-CMD xyz", false, false},
    {299, "GEM2a data", false, false},
    {333, "SkyTEM data", false, false},
}};

const ImportFormat* FindImportFormat(int Code) {
  for (const ImportFormat& f : ImportFormats)
    if (f.Code == Code) return &f;
  return nullptr;
}

const std::array<OpenDialogFilter, 19> OpenDialogFilters = {{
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
    {"SkyTEM base files", "*.xyz"},
    {"IX1D frq sounding", "*.xyz"},
}};

std::string OpenDialogFilterText() {
  std::string text;
  for (const OpenDialogFilter& f : OpenDialogFilters) {
    if (!text.empty()) text += '|';
    text += f.Description;
    text += '|';
    text += f.Mask;
  }
  return text;
}


std::vector<OpenImport> OpenImportsFor(int FilterIndex, const std::string& FileName) {
  // Filters that name one format alone pick it whatever the extension.
  struct ByFilter {
    int Filter;
    int Code;
  };
  static constexpr ByFilter kByFilter[] = {{7, 6},    {8, 18},   {9, 19},   {15, 131}, {10, 133},
                                           {11, 134}, {12, 135}, {13, 136}, {14, 137}, {16, 199},
                                           {17, 299}, {18, 333}, {19, 138}};
  std::vector<OpenImport> out;
  for (const ByFilter& r : kByFilter)
    if (FilterIndex == r.Filter) out.push_back({r.Code, true});

  const std::string ext = ReaderExtension(FileName);
  const bool temFilter = FilterIndex == 7 || FilterIndex == 8 || FilterIndex == 9 || FilterIndex == 13;
  // The TEM-FAST48 reader takes every chosen file.
  if (ext == ".tem" && !temFilter) out.push_back({3, true});
  if (ext == ".tqq") out.push_back({4, false});
  if (ext == ".avg") out.push_back({22, false});
  if (ext == ".r2") out.push_back({33, false});
  // The USF reader takes every chosen file.
  if (ext == ".usf") out.push_back({17, true});
  const std::string_view bare = ext.empty() ? std::string_view() : std::string_view(ext).substr(1);
  if (bare == FieldDataExt) out.push_back({0, true});
  if (bare == ProjectExt) out.push_back({FilterIndex == 3 ? 2 : 1, false});
  if (FilterIndex == 6 && ext != ".tdp" && ext != ".tdf") out.push_back({5, true});
  return out;
}
