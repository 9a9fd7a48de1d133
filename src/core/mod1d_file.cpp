/*
 * Reads and writes layered models as text, one block of lines per sounding, and puts models that
 * were read into the stations of a profile. Reading collects blocks first and then keeps the
 * complete ones, with lengths scaled and layer tops computed from thicknesses. Import either hands
 * whole models to stations or interpolates resistivities onto the layers a station already has,
 * and tells the views once at the end. Export builds the whole text in memory before it writes, so
 * a stop while blocks are being built leaves the file untouched.
 */
#include "core/mod1d_file.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "core/array_helpers.h"
#include "core/atomic_file.h"
#include "core/export_progress.h"
#include "core/interpolation.h"
#include "core/layer_primitives.h"
#include "core/model_limits.h"
#include "core/model_resampling.h"
#include "core/number_text.h"
#include "core/prompt.h"
#include "core/services.h"
#include "core/settings.h"
#include "core/file_types.h"
#include "core/text_lines.h"

namespace {


std::string Values(const arofdoubleM& v) { return FloatArrayToStr(v, "", 2, true); }

std::string StationBlock(const StationData& s, int k) {
  const std::string n = "sounding_" + std::to_string(k);
  std::string b;
  // The title line has to come first: ReadMod1DModels opens a new block at each line containing
  // "title".
  b += n + "_title: " + s.Title + "\n";
  b += n + "_XYZ: " + FloatToStr23(s.X) + " " + FloatToStr23(s.Y) + " " + FloatToStr23(s.Z) + "\n";
  b += n + "_line_pos: " + FloatToStr23(s.Position) + "\n";
  b += "numb_of_layers: " + std::to_string(s.Params[0].size()) + "\n";
  b += "pars_names: rho etha tau c\n";
  b += "is_log_pars: true false true false\n";
  const char* names[4] = {"rho", "etha", "tau", "c"};
  for (int k2 = 0; k2 < 4; ++k2) {
    b += std::string("par_") + names[k2] + ": " + Values(s.Params[k2]) + "\n";
    // The range line repeats the parameter name, and the reader tells the two apart by the word
    // "range".
    b += std::string("par_") + names[k2] + "_range: " + Values(ComplexToDoubleArray(s.ParamRange[k2])) + "\n";
  }
  b += "par_thick: " + Values(s.Thickness) + "\n";
  b += "par_thick_range: " + Values(ComplexToDoubleArray(s.ThicknessRange)) + "\n";
  return b;
}

// Model values of station position x between models t and m (logarithmic).
arofdoubleM InterpolatedResistivities(const StationData& s, const Mod1DModel& t, const Mod1DModel& m,
                                      bool same) {
  // Both models are resampled onto the station's own boundaries, so that index j means the same
  // layer in rt and rm.
  arofdoubleM targets = StationTargetBoundaries(s), rt, rm;
  ResampleModel(t.Rho, t.Tops, targets, rt);
  ResampleModel(m.Rho, m.Tops, targets, rm);
  arofdoubleM out(rt.size());
  for (size_t j = 0; j < rt.size(); ++j) {
    // Working on logarithms puts the midpoint between 10 and 1000 at 100 rather than 505. With a
    // single model there is no interval to interpolate over, so its values are taken directly.
    out[j] = same ? rt[j]
                  : std::exp(LinearInterpolate(s.Position, t.Position, m.Position, std::log(rt[j]),
                                               std::log(rm[j])));
  }
  return out;
}

}  // namespace

bool ReadMod1DModels(const std::string& FileName, std::vector<Mod1DModel>& Models, std::string* Message) {
  std::string text;
  if (!ReadWholeFile(FileName, text, Message)) return false;
  const arofstrM lines = SplitTextLines(text);
  double scale = 1.0;
  size_t i = 0;
  for (; i < lines.size(); ++i) {
    const std::string l = LowerText(lines[i]);
    if (Has(l, "sounding_number")) break;
    // Units count only if they stand before the "sounding_number" line; otherwise lengths are
    // taken as metres.
    if (Has(l, "units") && Has(l, "km")) scale = 1000.0;
  }
  if (i == lines.size()) {
    if (Message) *Message = "No \"sounding_number\" line in " + FileName;
    return false;
  }
  struct Block {
    Mod1DModel m;
    bool hasPosition = false;
    arofdoubleM thick;
  };
  std::vector<Block> blocks;
  for (++i; i < lines.size(); ++i) {
    const std::string l = LowerText(lines[i]);
    if (Has(l, "title")) {
      blocks.emplace_back();
      continue;
    }
    // Lines between the count and the first title belong to no block and are skipped.
    if (blocks.empty()) continue;
    Block& b = blocks.back();
    const arofdoubleM v = StrToFloatArray(l, 0);
    if (Has(l, "line_pos")) {
      if (!v.empty()) {
        b.m.Position = v[0];
        b.hasPosition = true;
      }
    } else if (Has(l, "_xyz")) {
      if (v.size() >= 3) {
        b.m.X = v[0];
        b.m.Y = v[1];
        b.m.HasCoordinates = true;
      }
    } else if (!Has(l, "range")) {
      // Range lines were turned away above, since they contain the same par_ names and would
      // overwrite the values.
      if (Has(l, "par_rho"))
        b.m.Rho = v;
      else if (Has(l, "par_etha"))
        b.m.Eta = v;
      else if (Has(l, "par_tau"))
        b.m.Tau = v;
      else if (Has(l, "par_c"))
        b.m.C = v;
      else if (Has(l, "par_thick"))
        b.thick = v;
    }
  }
  // Models is untouched by the failures above, but emptied by a layer count that is too high.
  Models.clear();
  for (Block& b : blocks) {
    // Incomplete blocks are dropped without a message. The last layer has no thickness, so three
    // resistivities need exactly two thicknesses.
    if (!b.hasPosition || b.m.Rho.size() < 2 || b.thick.size() + 1 != b.m.Rho.size()) continue;
    if (!LayerCountAllowed(b.m.Rho.size())) {
      Models.clear();
      if (Message)
        *Message = FileName + " holds a model of " + std::to_string(b.m.Rho.size()) + " layers; at most " +
                   std::to_string(MaxModelLayers) + " can be used.";
      return false;
    }
    b.m.Position *= scale;
    if (b.m.HasCoordinates) {
      b.m.X *= scale;
      b.m.Y *= scale;
    }
    double top = 0.0;
    b.m.Tops = {0.0};
    // Each top is the sum of the thicknesses above it: 5 and 10 give tops 0, 5 and 15, as many as
    // there are resistivities.
    for (double t : b.thick) b.m.Tops.push_back(top += t * scale);
    Models.push_back(b.m);
  }
  return true;
}

bool ExportMod1D(const std::string& FileName, po& P, std::string* Message, ExportProgress* Progress) {
  if (P.Profile.Lines.empty()) return false;
  const std::string file = WithExtension(FileName, ".mod1d");
  const StationArray& st = P.Profile.Stations;
  const int n = static_cast<int>(st.size());
  std::string out;
  bool appended = false;
  std::string existing;
  if (std::filesystem::exists(file) && CurrentPrompt().AskYesNo("Add data in existing file", true) &&
      ReadWholeFile(file, existing, Message)) {
    // The existing text is kept as it stands; only its station count grows.
    arofstrM lines = SplitTextLines(existing);
    for (auto& line : lines) {
      if (!Has(LowerText(line), "sounding_number")) continue;
      const arofdoubleM v = StrToFloatArray(LowerText(line), 0);
      // A count that is no number of soundings (negative, fractional, beyond
      // any file) cannot be raised: the file is refused rather than guessed at.
      int old = 0;
      if (!v.empty() && (!(v[0] >= 0 && v[0] <= 1e9) || !RoundToInt32(v[0], old) || old != v[0])) {
        if (Message) *Message = "The \"sounding_number\" line of " + file + " holds no count of soundings";
        return false;
      }
      // Only the first count line is raised: 12 soundings in the file and 5 stations here give 17.
      const long count = static_cast<long>(old) + n;
      line = "sounding_number: " + std::to_string(count);
      appended = true;
      break;
    }
    if (appended)
      for (const auto& line : lines) out += line + "\n";
  }
  if (!appended) {
    out = "format: qorv1d_models\n";
    out += "software: qorvtem1d\n";
    out += UnitsKilometres ? "units: km\n" : "units: m\n";
    out += "line_index: " + std::to_string(P.Profile.CurrentLine + 1) + "\n";
    out += "sounding_number: " + std::to_string(n) + "\n";
  }
  // The blocks take about as long as the writing.
  if (Progress) Progress->Part(0, 60);
  for (int k = 0; k < n; ++k) {
    // Looks for a stop request at every 256th station, starting with the first; nothing has been
    // written at this point.
    if (k % 256 == 0 && !ExportStep(Progress, static_cast<size_t>(k), static_cast<size_t>(n))) {
      if (Message) *Message = ExportStoppedText(file);
      return false;
    }
    // Numbering starts at 1 again even when appending, which the reader does not mind because it
    // goes by title lines and not by numbers.
    out += StationBlock(st[k], k + 1);
  }
  if (!Progress) return WriteFileAtomically(file, out, Message);
  Progress->Part(60, 100);
  std::string said;
  const bool ok = WriteExportFile(file, out, said, Progress);
  if (!ok && Message) *Message = said;
  return ok;
}

void ApplyMod1DModel(StationData& s, const Mod1DModel& m) {
  const size_t n = m.Rho.size();
  // The layer count is set before the arrays go in, so that parameters the model lacks have the
  // right length as well.
  SetLayerCount(s, static_cast<int>(n));
  s.Params[0] = m.Rho;
  s.Depth = m.Tops;
  if (m.Eta.size() == n) s.Params[1] = m.Eta;
  if (m.Tau.size() == n) s.Params[2] = m.Tau;
  if (m.C.size() == n) s.Params[3] = m.C;
  // The order matters: the model supplies depths, so the thicknesses must be derived from them
  // before the depths are rebuilt from the thicknesses.
  ThicknessesFromDepths(s);
  DepthsFromThicknesses(s);
}

void ImportMod1D(const std::string& FileName, po& P) {
  if (P.Profile.Lines.empty()) return;
  std::vector<Mod1DModel> models;
  std::string message;
  // A file can be read successfully and still hold no usable model; then the message is empty and
  // the import ends silently.
  if (!ReadMod1DModels(FileName, models, &message) || models.empty()) {
    if (!message.empty()) CurrentPrompt().ShowMessage(message);
    return;
  }
  StationArray& st = P.Profile.Stations;
  if (CurrentPrompt().AskYesNo("Use models as is, else will be built in current", true)) {
    const bool allCoordinates =
        std::all_of(models.begin(), models.end(), [](const Mod1DModel& m) { return m.HasCoordinates; });
    // A single model without coordinates makes the whole import fall back to matching by position
    // along the line.
    if (allCoordinates) {
      auto byCoordinates = [&](StationArray& set) {
        for (auto& s : set) {
          for (const auto& m : models) {
            // The first model within 0.1 in both X and Y wins. A station with no such model keeps
            // what it has.
            if (std::fabs(m.X - s.X) < 0.1 && std::fabs(m.Y - s.Y) < 0.1) {
              ApplyMod1DModel(s, m);
              break;
            }
          }
        }
      };
      byCoordinates(P.Profile.AllStations);
      // The current stations get their own pass only if they are separate from the full set;
      // otherwise they have already been changed.
      if (!st.SharesWith(P.Profile.AllStations)) byCoordinates(st);
    } else {
      for (auto& s : st) {
        size_t best = 0;
        // The strict comparison keeps the earlier model when two are equally near.
        for (size_t j = 1; j < models.size(); ++j)
          if (std::fabs(models[j].Position - s.Position) < std::fabs(models[best].Position - s.Position))
            best = j;
        ApplyMod1DModel(s, models[best]);
      }
    }
  } else {
    for (auto& s : st) {
      const Mod1DModel* t = nullptr;
      const Mod1DModel* m = nullptr;
      for (const auto& model : models) {
        // t ends as the last model at or before the station and m as the first one beyond it, in
        // file order, so they are the true neighbours when the file runs by rising position.
        // Models at 0, 100 and 200 give a station at 120 the pair 100 and 200.
        if (model.Position <= s.Position) t = &model;
        if (!m && model.Position > s.Position) m = &model;
      }
      // Outside the range of the models one neighbour is missing and the other takes both roles,
      // so the end model is used without extrapolation.
      if (!t) t = m;
      if (!m) m = t;
      const arofdoubleM rho = InterpolatedResistivities(s, *t, *m, t == m);
      if (rho.size() == s.Params[0].size()) s.Params[0] = rho;
    }
  }
  CurrentViews().ModelsReplaced(P);
}
