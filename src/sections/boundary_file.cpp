#include "sections/boundary_file.h"

#include <algorithm>

#include "core/atomic_file.h"
#include "core/number_text.h"
#include "core/text_lines.h"

std::string BoundariesToText(const std::vector<BoundaryLine>& lines) {
  std::string text;
  for (const BoundaryLine& b : lines) {
    for (const Complex& p : b.Nodes) text += FloatToStr23(p.Re) + " " + FloatToStr23(p.Im) + " ";
    text += "\r\n" + b.Style + "\r\n";
  }
  return text;
}

bool SaveBoundaryFile(const std::string& fileName, const std::vector<BoundaryLine>& lines, std::string* message) {
  return WriteFileAtomically(fileName, BoundariesToText(lines), message);
}

std::vector<BoundaryLine> BoundariesFromText(const std::string& text) {
  std::vector<BoundaryLine> out;
  const arofstrM lines = SplitTextLines(text);
  for (size_t i = 0; i < lines.size(); i += 2) {
    const arofdoubleM v = StrToFloatArray(lines[i], 0);
    if (v.size() < 2) continue;
    BoundaryLine b;
    for (size_t k = 0; k + 1 < v.size(); k += 2) b.Nodes.push_back(Complex{v[k], v[k + 1]});
    // The nodes come back in ascending position (equal positions in file
    // order): the same polyline for one drawn either way, and the order the
    // boundary mode of the inversion reads a boundary's span from.
    std::stable_sort(b.Nodes.begin(), b.Nodes.end(), [](const Complex& a, const Complex& c) { return a.Re < c.Re; });
    if (i + 1 < lines.size()) b.Style = lines[i + 1];
    out.push_back(std::move(b));
  }
  return out;
}

bool LoadBoundaryFile(const std::string& fileName, std::vector<BoundaryLine>& lines, std::string* message) {
  std::string text;
  if (!ReadWholeFile(fileName, text, message)) return false;
  lines = BoundariesFromText(text);
  return true;
}
