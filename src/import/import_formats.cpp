/*
 * Keeps one table of file formats and answers the Open dialog's questions from it: which filters
 * to show, which readers to run for a chosen file, and what to tell the user when none fits. A
 * filter index is turned back into a table row by counting the rows that have a filter, so the
 * dialog's list and the lookup share the table's order. OpenImportsFor combines that row with the
 * file's extension into the codes to run. Separately, GuessImportFormat reads the head of a file,
 * and the two message functions turn its guess into advice.
 */
#include "import/import_formats.h"

#include <fstream>
#include <string_view>

#include "core/station_data.h"
#include "core/text_lines.h"
#include "import/avg_reader.h"
#include "import/bem_reader.h"
#include "import/frequency_extra_readers.h"
#include "import/frequency_readers.h"
#include "import/geonics_tem_reader.h"
#include "import/loop_readers.h"
#include "import/native_layouts.h"
#include "import/skytem_reader.h"
#include "import/table_readers.h"
#include "import/temfast_reader.h"
#include "import/usf_reader.h"

namespace {

bool ReadFieldData(const ImportRequest& q, po& p, std::string& m) { return OpenTdfFile(q.FileName, p, q.Files, &m); }
// Differs from ReadModels only in the flag passed on: the same file and the same function give a
// project here and models there.
bool ReadProject(const ImportRequest& q, po& p, std::string& m) {
  return ReadProjectOrModelFile(q.FileName, p, false, &m);
}
bool ReadModels(const ImportRequest& q, po& p, std::string& m) {
  return ReadProjectOrModelFile(q.FileName, p, true, &m);
}

// The readers that take the chosen files and may add to the project.
constexpr unsigned kAdding = TakesFileList | AsksToAdd | KeepsLines;
// The readers that only their own filter picks.
constexpr unsigned kByFilter = TakesFileList | PickedByFilter;

// The dialog's ".tdf" and ".tdp" patterns, from the names of our own files.
const std::string kFieldDataMask = std::string("*.") + FieldDataExt + ";*.usf;*.r2;*.avg;*." + ProjectExt;
// The table below stores c_str() pointers into these strings, not copies. They must stay defined
// above ImportFormats, since objects in one source file are built from top to bottom, and must not
// be modified afterwards.
const std::string kProjectMask = std::string("*.") + ProjectExt;
const std::string kFieldDataExtension = std::string(".") + FieldDataExt;
const std::string kProjectExtension = std::string(".") + ProjectExt;

}  // namespace

// Row order is meaningful: it sets the filter indexes and the order in which extension matches
// run. Codes must be unique, because FindImportFormat returns the first match. A row with a Filter
// also needs a Mask, which OpenImportsFor searches without a null check. The last field may be
// left out and is then 0, as in most rows; Interpex asks for 3 words per row and Emma for 4.
const std::vector<ImportFormat> ImportFormats = {
    {0, "Field data file", "Field data files", kFieldDataMask.c_str(), kFieldDataExtension.c_str(), ReadFieldData,
     TakesFileList | KeepsLines | SharesStations},
    {1, "Project file", "Project data files", kProjectMask.c_str(), kProjectExtension.c_str(), ReadProject,
     KeepsLines | SharesStations | ProjectFile},
    // Its filter turns a project file into models for the open stations.
    {2, "Model data file", "Model data files", kProjectMask.c_str(), nullptr, ReadModels,
     KeepsLines | ProjectFile | AddsModels},
    {3, "TEM-FAST48 data", "TEM-FAST48 TEM data files", "*.tem", ".tem", ImportTemFast, TakesFileList},
    {4, "ERA data", "ERA data files", "*.tqq", ".tqq", ImportEra, 0},
    {5, "Podbor data files", "Podbor data files", "*.*", nullptr, ImportPodbor, kAdding | FilterFallback},
    {6, "Interpex TEM files", "Interpex TEM files", "*.tem", nullptr, ImportInterpex, kAdding | PickedByFilter, 3},
    {18, "Emma TEM data files", "Emma TEM data files", "*.tem", nullptr, ImportEmma, kAdding | PickedByFilter, 4},
    {19, "Geonics gx7/tem files", "Geonics gx7/tem files", "*.gx7;*.tem", nullptr, ImportGeonics,
     kAdding | PickedByFilter | NameLedRows},
    {133, "Equator database", "Equator database files", "*.txt", nullptr, ImportEquator, kByFilter},
    {134, "Nemfis files", "Nemfis files", "*.nempr;*.dat", nullptr, ImportNemfis, kByFilter},
    {135, "GEM-2 csv", "GEM-2 csv files", "*.csv", nullptr, ImportGem2Csv, kByFilter | CommaRows},
    {136, "Amira data", "Amira based TEM files", "*.tem;*.fem", nullptr, ImportAmira, kByFilter},
    {137, "ORG station table", "ORG files", "*.txt", nullptr, ImportOrg, kByFilter | NameLedRows},
    {131, "BEM files", "BEM files", "*.bem", nullptr, ImportBem, kAdding | PickedByFilter | ClearsCacheFirst},
    {199, "IX1D-CMD xyz", "IX1D-CMD xyz files", "*.xyz", nullptr, ImportCmdXyz, kByFilter},
    {299, "GEM2a data", "GEM2a files", "*.dat", nullptr, ImportGem2a, kByFilter},
    {333, "SkyTEM data", "SkyTEM base files", "*.xyz", nullptr, ImportSkyTem, kByFilter | JudgesOwnEnd},
    {138, "IX1D frequency soundings", "IX1D frq sounding", "*.xyz", nullptr, ImportIx1dFrq, kByFilter | CommaRows},
    // Read only through the field-data filter, by their extensions.
    {17, "USF data", nullptr, nullptr, ".usf", ImportUsf, TakesFileList | CommaRows},
    {22, "AVG data", nullptr, nullptr, ".avg", ImportAvg, AsksToAdd | HeaderNamesColumns},
    {33, "R2 soundings", nullptr, nullptr, ".r2", ReadFieldData, ReadsR2Conversion | SharesStations},
};

// Starts from CutRule's own defaults, so the separators change only for CommaRows formats; the
// other fields are overwritten from the row in every case.
CutRule ImportFormat::Cut() const {
  CutRule rule;
  if (Has(CommaRows)) rule.Separators = " \t,;";
  rule.ReaderJudges = Has(JudgesOwnEnd);
  rule.WordLedRows = Has(NameLedRows);
  rule.RowWords = RowWords;
  rule.HeaderNamesColumns = Has(HeaderNamesColumns);
  return rule;
}

// The pointer leads into the constant table, so it stays valid while the program runs and the
// caller must not free it.
const ImportFormat* FindImportFormat(int Code) {
  for (const ImportFormat& f : ImportFormats)
    if (f.Code == Code) return &f;
  return nullptr;
}

namespace {

// The test for a Filter must stay the same as in RowOfFilter; otherwise the dialog's index would
// select a different row from the one the user sees.
std::vector<OpenDialogFilter> FiltersOfTheRows() {
  std::vector<OpenDialogFilter> out;
  for (const ImportFormat& f : ImportFormats)
    if (f.Filter) out.push_back({f.Filter, f.Mask});
  return out;
}

// The row of a filter index (1-based); nullptr when out of range.
const ImportFormat* RowOfFilter(int FilterIndex) {
  int index = 0;
  // The index grows only on rows that have a filter, because && skips the increment for the
  // others. Index 4 thus gives the fourth such row, code 3. Zero and negative values never match,
  // since the first comparison is already with 1.
  for (const ImportFormat& f : ImportFormats)
    if (f.Filter && ++index == FilterIndex) return &f;
  return nullptr;
}

// Compares patterns as whole text and expands no wildcard: ".tem" is found in "*.gx7;*.tem" but
// not in "*.*". Only the mask is lowercased here, so Extension must arrive in lower case with its
// dot.
bool MaskHolds(std::string_view Mask, const std::string& Extension) {
  const std::string pattern = "*" + Extension;
  while (!Mask.empty()) {
    const size_t end = Mask.find(';');
    if (LowerText(Mask.substr(0, end)) == pattern) return true;
    if (end == std::string_view::npos) break;
    Mask.remove_prefix(end + 1);
  }
  return false;
}

}  // namespace

// Built from ImportFormats during start-up, so it has to stay below that table in this file.
const std::vector<OpenDialogFilter> OpenDialogFilters = FiltersOfTheRows();

std::string OpenDialogFilterText() {
  std::string text;
  for (const OpenDialogFilter& f : OpenDialogFilters) {
    // The bar goes before every entry but the first, so the text has no trailing bar: "ERA data
    // files|*.tqq|Podbor data files|*.*".
    if (!text.empty()) text += '|';
    text += f.Description;
    text += '|';
    text += f.Mask;
  }
  return text;
}

// Three rules add to the list in turn: the filter's own pick, the extension, the fallback. Under
// "Interpex TEM files" a ".tem" file gives code 6 alone, since that mask covers it, while a ".usf"
// file gives 6 and then 17. An index out of range leaves only the extension rule.
std::vector<OpenImport> OpenImportsFor(int FilterIndex, const std::string& FileName) {
  const ImportFormat* chosen = RowOfFilter(FilterIndex);
  const std::string ext = LowerExtension(FileName);
  std::vector<OpenImport> out;
  // A filter that names one format alone picks it whatever the extension.
  const bool picked = chosen && chosen->Has(PickedByFilter);
  if (picked) out.push_back({chosen->Code, chosen->Has(TakesFileList)});
  // Files of a known extension run its reader, unless the filter picked a
  // reader that takes that extension itself; a filter of its own for such
  // files (models from a project file) reads them its way.
  if (!(picked && MaskHolds(chosen->Mask, ext)))
    for (const ImportFormat& f : ImportFormats) {
      // The loop does not stop at a match, so two rows given the same extension would both run.
      if (!f.Extension || ext != f.Extension) continue;
      // True for a filter without an extension of its own whose mask names this one: a project
      // file under "Model data files" runs code 2 instead of 1. The field data filter also lists
      // "*.usf", but it has its own extension, so code 17 still runs.
      const bool ownWay = chosen && !picked && !chosen->Extension && MaskHolds(chosen->Mask, ext);
      const ImportFormat& run = ownWay ? *chosen : f;
      out.push_back({run.Code, run.Has(TakesFileList)});
    }
  // The fallback reader of its filter takes files of no extension of ours.
  if (chosen && chosen->Has(FilterFallback) && ext != kFieldDataExtension && ext != kProjectExtension)
    out.push_back({chosen->Code, chosen->Has(TakesFileList)});
  return out;
}

namespace {

// The lines at the head of a file a guess looks at.
constexpr size_t kGuessLines = 200;
// A second limit beside the line count, for files whose lines are very long. It is tested before
// each read, so the line that crosses it is still read whole.
constexpr size_t kGuessBytes = 256 * 1024;

bool Holds(const std::string& Text, std::string_view Part) { return Text.find(Part) != std::string::npos; }

// Finds Word only where separators or the ends of the line enclose it. In "ch10 ch1" the search
// for "ch1" rejects the match at 0, because '0' follows, resumes at 3 and accepts the one at 5.
bool HasWord(const std::string& Line, std::string_view Word) {
  size_t k = 0;
  while ((k = Line.find(Word, k)) != std::string::npos) {
    const size_t end = k + Word.size();
    const auto edge = [&](size_t at) { return std::string_view(" \t,;:\"").find(Line[at]) != std::string_view::npos; };
    if ((k == 0 || edge(k - 1)) && (end == Line.size() || edge(end))) return true;
    k = end;
  }
  return false;
}

}  // namespace

// The first line that shows a known mark decides, and within a line the tests run from top to
// bottom. A file that cannot be opened gives nullptr, just like one without a mark.
const ImportFormat* GuessImportFormat(const std::string& FileName) {
  std::ifstream in(FileName, std::ios::binary);
  if (!in) return nullptr;
  std::string line;
  size_t bytes = 0;
  bool amiraTimes = false;
  for (size_t n = 0; n < kGuessLines && bytes < kGuessBytes && std::getline(in, line); ++n) {
    bytes += line.size() + 1;
    const std::string low = LowerText(line);
    if (Holds(low, "tem-fast")) return FindImportFormat(3);
    // Stays set for the following lines, because the column line with "ch1" and "ch2" counts only
    // on or after a line that holds "times".
    if (Holds(low, "times")) amiraTimes = true;
    if (amiraTimes && HasWord(low, "ch1") && HasWord(low, "ch2")) return FindImportFormat(136);
    if (Holds(low, "dbz[") || Holds(low, "dbz [")) return FindImportFormat(133);
    // The empty check must come first, as it guards the access to low[0]. The slash and the height
    // column alone are not enough; a gate column must be on the same line.
    if (!low.empty() && low[0] == '/' && Holds(low, "height") && (Holds(low, "_z_g") || Holds(low, "_z[")))
      return FindImportFormat(333);
  }
  return nullptr;
}

std::string FileTypeAdvice(const std::string& FileName, int CodeRun) {
  const ImportFormat* guess = GuessImportFormat(FileName);
  // Advice is pointless when the guessed reader is the one that just ran, and impossible when the
  // format has no filter to choose.
  if (!guess || guess->Code == CodeRun || !guess->Filter) return std::string();
  return std::string("\n\nThe file looks like one of the type \"") + guess->Filter + "\": choose \"" + guess->Filter +
         "\" in the file type list of the Open dialog.";
}

std::string NoReaderForFileText(const std::string& FileName, int FilterIndex) {
  const ImportFormat* chosen = RowOfFilter(FilterIndex);
  // An index without a row leaves the quoted type name empty; the message is still built.
  std::string text = FileName + "\n\nNo reader of the file type \"" + (chosen ? chosen->Filter : "") +
                     "\" takes a file of this name.";
  const ImportFormat* guess = GuessImportFormat(FileName);
  if (guess && guess->Filter)
    text += std::string("\n\nThe file looks like one of the type \"") + guess->Filter + "\": choose \"" +
            guess->Filter + "\" in the file type list of the Open dialog.";
  else
    text += "\n\nChoose the file's type in the file type list of the Open dialog.";
  return text;
}

