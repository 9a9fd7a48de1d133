// The polygon model as text: the attribute line of one sub-polygon and the
// model section (box, nodes, bodies, free polylines) of ".plg" and ".sec" files.

#include <algorithm>
#include <cctype>
#include <cmath>
#include <sstream>

#include "core/atomic_file.h"
#include "core/number_text.h"
#include "core/prompt.h"
#include "editors/polygon_geometry.h"
#include "editors/polygon_model_core.h"
#include "core/text_lines.h"

namespace {

const char kHeader[] = "QorvPolyModelDescription2.0";
const char kEnd[] = "EndPolyModelDescription2.0";
// Two other programs of the family store their models in this layout; the
// first keeps density and susceptibility where this one keeps resistivity and
// polarizability.
const char kForeignSwapped[] = "qorvgrav";
const char kForeignPlain[] = "qorvmag";
// Stands for a blank inside the caption, so that the caption stays one word.
const char kBlankMark = static_cast<char>(166);

std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> out;
  std::string cur;
  for (char c : text) {
    if (c == '\n') {
      if (!cur.empty() && cur.back() == '\r') cur.pop_back();
      out.push_back(cur);
      cur.clear();
    } else {
      cur += c;
    }
  }
  if (!cur.empty()) {
    if (cur.back() == '\r') cur.pop_back();
    out.push_back(cur);
  }
  return out;
}

// Sequential reader of the section's lines with checked counts.
class SectionReader {
 public:
  SectionReader(const std::vector<std::string>& lines, size_t start) : lines_(lines), pos_(start) {}
  bool Line(std::string& out) {
    if (pos_ >= lines_.size()) return Fail("the model section ends early");
    out = lines_[pos_++];
    return true;
  }
  bool Numbers(arofdoubleM& out, size_t least) {
    std::string s;
    if (!Line(s)) return false;
    out = StrToFloatArray(s, 0);
    if (out.size() < least) return Fail("too few numbers on line " + std::to_string(pos_));
    return true;
  }
  // A count that the remaining lines can hold, perItem lines per item.
  bool Count(int& n, size_t perItem) {
    arofdoubleM v;
    if (!Numbers(v, 1)) return false;
    const double x = v[0];
    if (!(x >= 0) || x != std::floor(x) || x * perItem > static_cast<double>(lines_.size() - pos_))
      return Fail("impossible count on line " + std::to_string(pos_));
    n = static_cast<int>(x);
    return true;
  }
  bool Fail(const std::string& m) {
    error = m;
    return false;
  }
  std::string error;

 private:
  const std::vector<std::string>& lines_;
  size_t pos_;
};

struct LoadedSection {
  double Scale[2] = {0.0, 0.0};
  double Left = 0.0, Right = 0.0, Bottom = 0.0;
  Tnodes Nodes;
  AllSpolygon Model;
  lines Polylines;
};

bool ParseSection(const std::vector<std::string>& text, size_t headerLine, LoadedSection& out,
                  std::string& error) {
  const std::string header = LowerText(text[headerLine]);
  const bool km = ProgramWorksInKilometres();
  double f = 1.0;
  if (header.find("units:km") != std::string::npos)
    f = km ? 1.0 : 1000.0;
  else if (header.find("units:m") != std::string::npos)
    f = km ? 0.001 : 1.0;
  const bool swapped = header.find(kForeignSwapped) != std::string::npos;
  const bool foreign = swapped || header.find(kForeignPlain) != std::string::npos;

  SectionReader in(text, headerLine + 1);
  arofdoubleM v;
  std::string s;
  const auto fail = [&]() {
    error = in.error;
    return false;
  };
  if (!in.Numbers(v, 1)) return fail();
  out.Scale[0] = v[0];
  out.Scale[1] = v.size() > 1 ? v[1] : 0.0;
  if (foreign) out.Scale[0] = out.Scale[1] = 1.0;
  if (!in.Numbers(v, 4)) return fail();
  out.Left = f * v[0];
  out.Right = f * v[1];
  out.Bottom = f * v[3];
  // The stored relief: the model always takes the relief of the chart it is loaded into.
  if (!in.Line(s) || !in.Line(s)) return fail();
  int count = 0;
  if (!in.Count(count, 1)) return fail();
  for (int i = 0; i < count; ++i) {
    if (!in.Numbers(v, 5)) return fail();
    node n;
    n.X = f * v[0];
    n.Z = f * v[1];
    n.Fixed = std::nearbyint(v[2]) == 1;
    if (!RoundToInt32(v[3], n.Placement) || !RoundToInt32(v[4], n.Kind))
      return in.Fail("a node's placement or kind out of range"), fail();
    out.Nodes.push_back(n);
  }
  if (!in.Count(count, 1)) return fail();
  // Bodies and polygons join as they are read: a count the file does not
  // keep to costs no more than what the file holds.
  for (int b = 0; b < count; ++b) {
    SPolygon& body = out.Model.emplace_back();
    int subs = 0;
    if (!in.Count(subs, 2)) return fail();
    for (int k = 0; k < subs; ++k) {
      Polygon& p = body.emplace_back();
      if (!in.Line(s)) return fail();
      // The words the editor does not use are kept as they stand, so that a
      // model read and written again gives the same text.
      const arofstrM words = StrToStrArrayNoEmpty(s, 0);
      for (int i : {5, 6, 9, 15, 16, 17, 18, 19})
        if (i < static_cast<int>(words.size())) p.Attributes[i] = words[i];
      PolygonModelCore::TextToAttributes(p.Attributes, s);
      if (swapped) {
        p.Attributes[AttrDensity] = p.Attributes[AttrResistivity];
        p.Attributes[AttrSusceptibility] = p.Attributes[AttrPolarizability];
      }
      if (foreign) p.Attributes[AttrResistivity] = p.Attributes[AttrPolarizability] = 1;
      if (!in.Line(s)) return fail();
      p.NodeIndices = StrToIntArray(s, 0);
      for (int i : p.NodeIndices)
        if (i < 0 || i >= static_cast<int>(out.Nodes.size()))
          return in.Fail("node index " + std::to_string(i) + " out of range"), fail();
      if (p.NodeIndices.size() < 3) return in.Fail("a polygon with fewer than 3 nodes"), fail();
    }
  }
  if (out.Nodes.size() < 4 || out.Model.empty() || out.Model[0].empty())
    return in.Fail("no model outline"), fail();
  if (!in.Count(count, 4)) return fail();
  for (int k = 0; k < count; ++k) {
    line& l = out.Polylines.emplace_back();
    if (!in.Line(s)) return fail();
    l.Points = StrToComplexArray(s, 0);
    for (Complex& c : l.Points) {
      c.Re *= f;
      c.Im *= f;
    }
    if (!in.Line(s)) return fail();
    l.Values = StrToFloatArray(s, 0);
    if (!in.Line(l.Name) || !in.Line(l.Style)) return fail();
  }
  return true;
}

}  // namespace

std::string PolygonModelCore::AttributesToText(const aaa& attributes) {
  aaa a = attributes;
  if (const std::string* caption = std::get_if<std::string>(&a[AttrCaption])) {
    std::string c = caption->empty() ? std::string(1, kBlankMark) : *caption;
    std::replace(c.begin(), c.end(), ' ', kBlankMark);
    a[AttrCaption] = c;
  }
  std::string out;
  for (int i = 0; i < 20; ++i) {
    const AttributeValue& v = a[i];
    std::string token = "*";
    if (const double* d = std::get_if<double>(&v)) {
      token = FloatToStrFixed(*d, 2, true);
    } else if (const int* n = std::get_if<int>(&v)) {
      token = std::to_string(*n);
    } else if (i == AttrCaptionKind && !std::holds_alternative<std::monostate>(v)) {
      token = std::to_string(AttributeInt(v, 0));
    } else if (const std::string* t = std::get_if<std::string>(&v)) {
      // An empty text would vanish from the line and shift the words after it.
      if (!t->empty()) token = *t;
    }
    out += token;
    out += ' ';
  }
  return out;
}

void PolygonModelCore::TextToAttributes(aaa& attributes, const std::string& text) {
  const arofstrM words = StrToStrArrayNoEmpty(text, 0);
  for (int i = 0; i < static_cast<int>(words.size()) && i < 20; ++i) {
    const std::string& w = words[i];
    if (w == "*") continue;
    if (i == AttrShapeId || i == AttrColor || i == AttrCaptionKind) {
      double x = 0;
      // A value beyond the int range is clamped, as no integer attribute means anything there.
      if (ParseNumber(w, x)) attributes[i] = RoundClampedToInt32(x);
    } else if (i == AttrBrush || i == AttrPen || i == AttrGradient) {
      attributes[i] = w;
    } else if (i == AttrCaption) {
      std::string c = w;
      std::replace(c.begin(), c.end(), kBlankMark, ' ');
      attributes[i] = c;
    } else if (i >= AttrDensity && i <= 14) {
      attributes[i] = StrToFloatOrMissing(w, false, 0, 0);
    }
  }
}

bool PolygonModelCore::WriteModelSection(const std::string& fileName, int leadingLines, std::string* error) {
  std::ostringstream out;
  if (leadingLines != 0) {
    std::string old;
    std::vector<std::string> kept;
    if (ReadWholeFile(fileName, old)) kept = SplitLines(old);
    if (leadingLines > 0) kept.resize(leadingLines);
    for (const std::string& l : kept) out << l << '\n';
  }
  RefreshLineStyles();
  out << kHeader << ' ' << ProgramFileName << (ProgramWorksInKilometres() ? " units:km" : " units:m") << '\n';
  out << FloatToStr23(ScalePair[0]) << ' ' << FloatToStr23(ScalePair[1]) << '\n';
  out << FloatToStr23(BoxLeft) << ' ' << FloatToStr23(BoxRight) << ' ' << FloatToStr23(BoxTop) << ' '
      << FloatToStr23(BoxBottom) << '\n';
  out << (HasRelief ? 1 : 0) << ' ' << Relief.size() << '\n';
  for (const Complex& p : Relief) out << FloatToStr23(p.Re) << ' ' << FloatToStr23(p.Im) << ' ';
  out << '\n' << Nodes.size() << '\n';
  for (const node& n : Nodes)
    out << FloatToStr23(n.X) << ' ' << FloatToStr23(n.Z) << ' ' << (n.Fixed ? 1 : 0) << ' ' << n.Placement
        << ' ' << n.Kind << '\n';
  out << Model.size() << '\n';
  for (const SPolygon& body : Model) {
    out << body.size() << '\n';
    for (const Polygon& p : body) {
      out << AttributesToText(p.Attributes) << '\n';
      for (int i : p.NodeIndices) out << i << ' ';
      out << '\n';
    }
  }
  out << Lines.size() << '\n';
  for (const line& l : Lines) {
    arofdoubleM xz;
    for (const Complex& c : l.Points) {
      xz.push_back(c.Re);
      xz.push_back(c.Im);
    }
    out << FloatArrayToStr(xz, "", 0, true) << '\n' << FloatArrayToStr(l.Values, "", 0, true) << '\n';
    out << l.Name << '\n' << l.Style << '\n';
  }
  out << kEnd << '\n';
  return WriteFileAtomically(fileName, out.str(), error);
}

bool PolygonModelCore::ReadModelSection(const std::string& fileName, std::string* error) {
  std::string contents;
  if (!ReadWholeFile(fileName, contents, error)) return false;
  const std::vector<std::string> text = SplitLines(contents);
  size_t header = 0;
  while (header < text.size() && text[header].find(kHeader) == std::string::npos) ++header;
  if (header + 1 >= text.size()) {
    if (error) *error = "No polygon model in " + fileName;
    return false;
  }
  LoadedSection loaded;
  std::string why;
  if (!ParseSection(text, header, loaded, why)) {
    if (error) *error = "Bad polygon model in " + fileName + ": " + why;
    return false;
  }
  double left = BoxLeft, right = BoxRight, bottom = BoxBottom;
  if (!NodesInsideBox(loaded.Nodes, BoxLeft, BoxRight, BoxTop, BoxBottom) &&
      CurrentPrompt().AskYesNo("Cant normally insert polygons, change model size?", true)) {
    left = std::min(loaded.Left, BoxLeft);
    right = std::max(loaded.Right, BoxRight);
    bottom = std::max(loaded.Bottom, BoxBottom);
  }
  ScalePair[0] = loaded.Scale[0];
  ScalePair[1] = loaded.Scale[1];
  // The new box must not be held back by the model being replaced.
  Model.clear();
  Nodes.clear();
  InitModel(ReliefInput, !ReliefInput.empty(), left, right, BoxTop, bottom);
  Tnodes n = CopyNodes(loaded.Nodes);
  AllSpolygon p = CopyModel(loaded.Model);
  InsertLoadedModel(n, p);
  FreeLineSeries();
  Lines = loaded.Polylines;
  RebuildLineSeries();
  ApplyModelBox(true, BoxLeft, BoxRight, BoxTop, BoxBottom);
  ModelReady = true;
  ClearUndo();
  UndoPush();
  return true;
}
