/*
 * Turns a station's model into table text cell by cell and reads such text back. Both directions
 * rest on the count of numbers in a line: the half-space has no thickness, so its line is one
 * number shorter, and the reader knows it by that. Reading gathers the whole table in local arrays
 * and checks it before the station is changed. Depths are written but not taken back; they are
 * recomputed from the thicknesses.
 */
#include "inversion/model_table_file.h"

#include <filesystem>

#include "core/atomic_file.h"
#include "core/layer_primitives.h"
#include "core/model_limits.h"
#include "core/number_text.h"
#include "core/text_lines.h"

std::string ModelTableCellText(const StationData& s, int ParamCount, int Precision, int Col, int Row) {
  if (Row < 1 || Col < 1) return {};
  const int layer = Row - 1;
  if (layer >= static_cast<int>(s.Params[0].size())) return {};
  if (Col <= ParamCount) {
    const arofdoubleM& values = s.Params[Col - 1];
    return layer < static_cast<int>(values.size()) ? FloatToStrFixed(values[layer], Precision, true) : std::string();
  }
  const int group = Col - ParamCount;
  if (group == 1)
    return layer < static_cast<int>(s.Thickness.size()) ? FloatToStrFixed(s.Thickness[layer], Precision, true)
                                                          : std::string();
  if (group == 2 && layer < static_cast<int>(s.Depth.size())) {
    // Depths below the station top; the surface itself reads 0.
    const double d = s.Depth[layer];
    // MissingValue is passed on as it is; shifted by the top depth it would no longer equal the
    // marker.
    const double relative = d == MissingValue ? d : d == 0.0 ? 0.0 : d - s.Depth[0];
    std::string t = FloatToStrFixed(relative, Precision, true);
    if (layer == 0) {
      // ApplyModelTableText cuts each line at the slash, so the elevation does not count as a
      // number of the row.
      t += '/';
      t += FloatToStrFixed(s.Z, 0, true);
    }
    return t;
  }
  return {};
}

std::string ModelTableText(const StationData& Station, int ParamCount, int Precision, bool Kilometres) {
  std::string out = Kilometres ? "units km\r\n" : "units m\r\n";
  const int layers = static_cast<int>(Station.Params[0].size());
  for (int row = 1; row <= layers; ++row) {
    std::string line;
    for (int col = 1; col <= ParamCount + 2; ++col) {
      const std::string cell = ModelTableCellText(Station, ParamCount, Precision, col, row);
      line += cell.empty() ? "  " : " " + cell;
    }
    out += line + "\r\n";
  }
  return out;
}

bool WriteModelTable(const std::string& FileName, const StationData& Station, int ParamCount, int Precision,
                     bool Kilometres, std::string* WrittenName, std::string* Message) {
  const std::string name = std::filesystem::path(FileName).replace_extension(".mdl").string();
  if (WrittenName) *WrittenName = name;
  return WriteFileAtomically(name, ModelTableText(Station, ParamCount, Precision, Kilometres), Message);
}

bool ApplyModelTableText(const std::string& Text, StationData& Station, int ParamCount, bool Kilometres,
                         std::string* Message) {
  const int columns = ParamCount + 3;
  double factor = 1.0;
  ParamValues values;
  arofdoubleM thick;
  int layers = 0;
  bool halfSpace = false;
  for (const std::string& raw : SplitTextLines(Text)) {
    std::string line = LowerText(raw);
    if (line.find("units") != std::string::npos) {
      const bool km = line.find("km") != std::string::npos;
      // A file in km gives 1000 when Kilometres is false, a file in metres 0.001 when it is true;
      // without a units line the factor stays 1. It is applied after the loop, so the last units
      // line holds for all layers.
      factor = km ? (Kilometres ? 1.0 : 1000.0) : (Kilometres ? 0.001 : 1.0);
    }
    if (const size_t slash = line.find('/'); slash != std::string::npos) line.erase(slash);
    const arofdoubleM numbers = StrToFloatArray(line, 0);
    const int count = static_cast<int>(numbers.size());
    // Nothing follows the half-space.
    if (halfSpace) continue;
    // Past the bound only the count goes on: the table is refused below.
    if (!LayerCountAllowed(layers) && (count == columns - 1 || count == columns - 2)) {
      ++layers;
      halfSpace = count == columns - 2;
      continue;
    }
    if (count == columns - 1) {
      for (int k = 0; k < ParamCount; ++k) values[k].push_back(numbers[k]);
      // The number before the last is the thickness; the last one, the depth, is ignored.
      thick.push_back(numbers[count - 2]);
      ++layers;
    } else if (count == columns - 2 && layers >= 1) {
      for (int k = 0; k < ParamCount; ++k) values[k].push_back(numbers[k]);
      ++layers;
      halfSpace = true;
    }
  }
  // The inversion's memory and time grow with every layer: no more than the
  // program itself builds a model with.
  if (!LayerCountAllowed(layers)) {
    if (Message)
      *Message = "The model table has " + std::to_string(layers) + " layers; at most " +
                 std::to_string(MaxModelLayers) + " layers can be used.";
    return false;
  }
  if (layers < 2 || static_cast<int>(thick.size()) < layers - 1) return false;
  // Only values the model can hold: positive thicknesses and no negative
  // parameter values.
  for (double& h : thick) {
    h *= factor;
    // Written this way round, the test also refuses a NaN.
    if (!(h > 0)) return false;
  }
  for (int k = 0; k < ParamCount; ++k)
    for (double v : values[k])
      if (v < 0) return false;
  // The station changes from here on, so a new check that can refuse the table belongs above this
  // line.
  SetLayerCount(Station, layers);
  for (int k = 0; k < ParamCount && k < ParamKindCount; ++k) Station.Params[k] = values[k];
  // A table that ends without a half-space line has as many thicknesses as layers. Its last layer
  // then becomes the half-space and that thickness is dropped: 3 full lines leave 2 thicknesses.
  thick.resize(layers - 1);
  Station.Thickness = thick;
  DepthsFromThicknesses(Station);
  const Complex none{0, 0};
  // Limits are cleared for every kind, not only for those read from the table.
  for (int k = 0; k < ParamKindCount; ++k) {
    std::fill(Station.ParamLimits[k].begin(), Station.ParamLimits[k].end(), none);
    std::fill(Station.ParamRange[k].begin(), Station.ParamRange[k].end(), none);
  }
  for (arofcomplexM* a : {&Station.ThicknessLimits, &Station.ThicknessRange, &Station.DepthLimits, &Station.DepthRange})
    std::fill(a->begin(), a->end(), none);
  Station.ResponseValid = false;
  return true;
}

bool ReadModelTable(const std::string& FileName, StationData& Station, int ParamCount, bool Kilometres,
                    std::string* Message) {
  std::string text;
  if (!ReadWholeFile(FileName, text, Message)) return false;
  std::string why;
  if (!ApplyModelTableText(text, Station, ParamCount, Kilometres, &why)) {
    // An empty reason means the text was refused for something other than too many layers.
    if (Message)
      *Message = why.empty() ? "No model table for this station in " + FileName : FileName + ": " + why;
    return false;
  }
  return true;
}
