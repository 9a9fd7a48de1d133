#include "editors/lay_model_file.h"

#include <algorithm>

#include "core/atomic_file.h"
#include "core/number_text.h"
#include "core/settings.h"
#include "core/text_lines.h"

namespace {

// The parameter slot a line names, with its own name; -1 none.
int SlotOfLine(const std::string& lower, std::string& name) {
  static const std::pair<const char*, int> kKeys[] = {{"rho", 0}, {"eta", 1}, {"mag", 2}, {"grav", 3},
                                                      {"vel", 4}, {"vp", 4},  {"vs", 5}};
  for (const auto& [key, slot] : kKeys)
    if (lower.find(key) != std::string::npos) {
      name = key;
      return slot;
    }
  return -1;
}

}  // namespace

bool ReadLayModel(const std::string& FileName, LayModel& Model, std::string* Message) {
  std::string text;
  if (!ReadWholeFile(FileName, text, Message)) return false;
  const arofstrM lines = SplitTextLines(text);
  auto lower = [&](size_t i) { return i < lines.size() ? LowerText(lines[i]) : std::string(); };
  if (lower(0).find("qorvlay") == std::string::npos) {
    if (Message) *Message = "The file is no layered model (its first line does not name \"qorvlay\").";
    return false;
  }
  LayModel m;
  const bool fileKm = lower(2).find("km") != std::string::npos;
  const double factor = fileKm == UnitsKilometres ? 1.0 : UnitsKilometres ? 0.001 : 1000.0;
  const arofdoubleM head = StrToFloatArray(lower(4), 0);
  if (head.size() < 3) {
    Model = std::move(m);
    return true;
  }
  m.BottomDepth = head[2] * factor;
  m.ReferenceElevation = head.size() > 3 ? head[3] * factor : 0.0;
  size_t i = 5;
  while (i < lines.size()) {
    if (lower(i).find("bound") == std::string::npos) {
      ++i;
      continue;
    }
    layer l;
    const arofdoubleM xs = StrToFloatArray(lower(i + 1), 0), zs = StrToFloatArray(lower(i + 2), 0);
    for (size_t k = 0; k < std::min(xs.size(), zs.size()); ++k) l.Points.push_back({xs[k] * factor, zs[k] * factor});
    i += 3;
    for (; i < lines.size(); ++i) {
      const std::string line = lower(i);
      if (line.find("bound") != std::string::npos) break;
      std::string name;
      const int slot = SlotOfLine(line, name);
      if (slot < 0) continue;
      l.Params[slot] = StrToFloatArray(line, 0);
      if (m.SlotNames[slot].empty()) m.SlotNames[slot] = name;
    }
    l.Count = static_cast<int>(l.Params[0].size());
    for (int s = 0; s < 6; ++s) l.Fixed[s].assign(l.Params[s].size(), 0);
    l.PointFlags.assign(l.Points.size(), 0);
    m.Layers.push_back(std::move(l));
  }
  Model = std::move(m);
  return true;
}
