/*
 * Builds the whole model table in memory and only then writes it under a ".dat" name. The station
 * with the most layers sets the number of layer columns, and the others are padded to that width.
 * With a progress, building the text takes the first 60 percent and writing the file the rest.
 */
#include "core/geosoft_model.h"

#include <algorithm>
#include <filesystem>

#include "core/atomic_file.h"
#include "core/export_progress.h"
#include "core/number_text.h"

std::string GeosoftModelText(const po& P, ExportProgress* Progress) {
  const StationArray& stations = P.Profile.Stations;
  size_t N = 0;
  for (const StationData& s : stations) N = std::max(N, s.Params[0].size());
  std::string out = "station\tX\tY\televation\t";
  // Column names: a name and the layer number.
  auto column = [&out](const char* name, size_t k) {
    out += name;
    out += std::to_string(k);
    out += '\t';
  };
  for (size_t k = 1; k <= N; ++k) column("Z", k);
  for (const char* name : ParamNames)
    for (size_t k = 1; k <= N; ++k) column(name, k);
  out += "\r\n";
  size_t done = 0;
  for (const StationData& s : stations) {
    // Reports at stations 0, 256, 512 and so on; done is already raised by then, so the first step
    // says 1.
    if (done++ % 256 == 0 && !ExportStep(Progress, done, stations.size())) return {};
    const size_t layers = s.Params[0].size();
    out += s.Title + "\t";
    for (double v : {s.X, s.Y, s.Z}) out += FloatToStrFixed(v, 2, true) + "\t";
    double z = s.Z;
    for (size_t k = 0; k < N; ++k) {
      if (k >= layers) {
        out += "*\t";
        continue;
      }
      out += FloatToStr23(z) + "\t";
      // Tops go down from the station's elevation: Z 100 with thicknesses 10 and 20 gives 100, 90,
      // 70.
      if (k < s.Thickness.size()) z -= s.Thickness[k];
    }
    for (const arofdoubleM& values : s.Params)
      for (size_t k = 0; k < N; ++k)
        out += (k < layers && k < values.size() ? FloatToStr23(values[k]) : std::string("*")) + "\t";
    out += "\r\n";
  }
  return out;
}

bool ExportGeosoftModel(const std::string& FileName, const po& P, std::string* WrittenName, std::string* Message,
                        ExportProgress* Progress) {
  const std::string name = std::filesystem::path(FileName).replace_extension(".dat").string();
  if (WrittenName) *WrittenName = name;
  if (!Progress) return WriteFileAtomically(name, GeosoftModelText(P), Message);
  // The table takes about as long as the writing.
  Progress->Part(0, 60);
  const std::string text = GeosoftModelText(P, Progress);
  // Must come before the writing: a stopped table is an empty text, which would otherwise replace
  // the file.
  if (Progress->Stopped()) {
    if (Message) *Message = ExportStoppedText(name);
    return false;
  }
  Progress->Part(60, 100);
  std::string said;
  const bool ok = WriteExportFile(name, text, said, Progress);
  if (!ok && Message) *Message = said;
  return ok;
}
