#include "maps/dxf_drawing.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <numbers>

#include "core/missing_value.h"
#include "core/number_text.h"

namespace {

struct Pair {
  int Code;
  std::string Value;
};

std::string Trim(const std::string& s) {
  size_t a = 0, b = s.size();
  while (a < b && std::isspace(static_cast<unsigned char>(s[a]))) ++a;
  while (b > a && std::isspace(static_cast<unsigned char>(s[b - 1]))) --b;
  return s.substr(a, b - a);
}

// A group code: digits with an optional sign, within the int range (a code
// beyond it is no group code either).
bool ToInt(const std::string& s, int& v) {
  const char* first = s.data();
  const char* last = s.data() + s.size();
  if (first != last && *first == '+') ++first;
  const auto [end, ec] = std::from_chars(first, last, v);
  return ec == std::errc() && end == last && first != last;
}

double Num(const std::string& s) { return StrToFloatOrMissing(s, false, 0, 0); }

// One entity: its group pairs up to the next code 0.
struct Entity {
  std::string Type;
  std::vector<Pair> Pairs;
  double Get(int code, double def = 0.0) const {
    for (const Pair& p : Pairs)
      if (p.Code == code) return Num(p.Value);
    return def;
  }
};

bool Usable(double v) { return v != MissingValue && std::isfinite(v); }

// The bit flags of group 70; a value that is no small whole number sets none.
int Flags(double v) { return Usable(v) && std::fabs(v) < 65536.0 ? static_cast<int>(v) : 0; }

// Points every 5 degrees or closer, at most 73 for a whole turn: the angles
// are taken modulo one turn, so an odd angle in the file cannot ask for more.
// An arc of a value that is not a number gives no points.
arofcomplexM Arc(double cx, double cy, double r, double a0, double a1) {
  if (!Usable(cx) || !Usable(cy) || !Usable(r) || !Usable(a0) || !Usable(a1)) return {};
  const bool whole = a1 - a0 == 360.0;
  const auto turn = [](double a) {
    a = std::fmod(a, 360.0);
    return a < 0 ? a + 360.0 : a;
  };
  a0 = turn(a0);
  a1 = whole ? a0 + 360.0 : turn(a1);
  if (a1 <= a0) a1 += 360.0;
  const int n = std::clamp(static_cast<int>(std::ceil((a1 - a0) / 5.0)), 8, 72);
  arofcomplexM pts;
  for (int i = 0; i <= n; ++i) {
    const double a = (a0 + (a1 - a0) * i / n) * std::numbers::pi / 180.0;
    pts.push_back({cx + r * std::cos(a), cy + r * std::sin(a)});
  }
  return pts;
}

}  // namespace

bool ReadDxfDrawing(const std::string& Text, DxfDrawing& d, std::string& Error) {
  d = DxfDrawing{};
  if (Text.rfind("AutoCAD Binary DXF", 0) == 0) {
    Error = "Binary DXF drawings cannot be read; save the drawing as ASCII DXF.";
    return false;
  }
  // Group code and value lines.
  std::vector<Pair> pairs;
  {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < Text.size()) {
      size_t end = Text.find('\n', start);
      if (end == std::string::npos) end = Text.size();
      lines.push_back(Trim(Text.substr(start, end - start)));
      start = end + 1;
    }
    for (size_t i = 0; i + 1 < lines.size(); i += 2) {
      int code = 0;
      if (!ToInt(lines[i], code)) {
        Error = "The file is not a DXF drawing (line " + std::to_string(i + 1) + " is not a group code).";
        return false;
      }
      pairs.push_back({code, lines[i + 1]});
    }
  }
  // The entities of the ENTITIES section.
  std::vector<Entity> entities;
  bool inEntities = false;
  for (size_t i = 0; i < pairs.size(); ++i) {
    const Pair& p = pairs[i];
    if (p.Code == 0 && p.Value == "SECTION" && i + 1 < pairs.size() && pairs[i + 1].Code == 2) {
      inEntities = pairs[i + 1].Value == "ENTITIES";
      ++i;
      continue;
    }
    if (p.Code == 0 && p.Value == "ENDSEC") inEntities = false;
    if (!inEntities) continue;
    if (p.Code == 0) {
      entities.push_back({p.Value, {}});
    } else if (!entities.empty()) {
      entities.back().Pairs.push_back(p);
    }
  }

  const auto addArc = [&d](arofcomplexM pts) {
    if (pts.empty()) {
      ++d.Skipped;
    } else {
      d.Polylines.push_back(std::move(pts));
    }
  };
  for (size_t i = 0; i < entities.size(); ++i) {
    const Entity& e = entities[i];
    if (e.Type == "LINE") {
      d.Polylines.push_back({{e.Get(10), e.Get(20)}, {e.Get(11), e.Get(21)}});
    } else if (e.Type == "LWPOLYLINE") {
      arofcomplexM pts;
      for (const Pair& p : e.Pairs) {
        if (p.Code == 10) pts.push_back({Num(p.Value), 0.0});
        if (p.Code == 20 && !pts.empty()) pts.back().Im = Num(p.Value);
      }
      if ((Flags(e.Get(70)) & 1) && !pts.empty()) pts.push_back(pts.front());
      if (!pts.empty()) d.Polylines.push_back(pts);
    } else if (e.Type == "POLYLINE") {
      arofcomplexM pts;
      size_t j = i + 1;
      for (; j < entities.size() && entities[j].Type == "VERTEX"; ++j)
        pts.push_back({entities[j].Get(10), entities[j].Get(20)});
      if (j < entities.size() && entities[j].Type == "SEQEND") ++j;
      if ((Flags(e.Get(70)) & 1) && !pts.empty()) pts.push_back(pts.front());
      if (!pts.empty()) d.Polylines.push_back(pts);
      i = j - 1;
    } else if (e.Type == "CIRCLE") {
      addArc(Arc(e.Get(10), e.Get(20), e.Get(40), 0.0, 360.0));
    } else if (e.Type == "ARC") {
      addArc(Arc(e.Get(10), e.Get(20), e.Get(40), e.Get(50), e.Get(51)));
    } else if (e.Type == "POINT") {
      d.Polylines.push_back({{e.Get(10), e.Get(20)}});
    } else {
      ++d.Skipped;
    }
  }
  // Drop anything with a number that did not parse.
  std::erase_if(d.Polylines, [](const arofcomplexM& pl) {
    return std::any_of(pl.begin(), pl.end(), [](const Complex& c) {
      return c.Re == MissingValue || c.Im == MissingValue || !std::isfinite(c.Re) || !std::isfinite(c.Im);
    });
  });
  if (d.Polylines.empty()) {
    Error = "The DXF drawing holds no lines, polylines, circles, arcs or points that can be shown.";
    return false;
  }
  d.Left = d.Bottom = 1e300;
  d.Right = d.Top = -1e300;
  for (const arofcomplexM& pl : d.Polylines)
    for (const Complex& c : pl) {
      d.Left = std::min(d.Left, c.Re);
      d.Right = std::max(d.Right, c.Re);
      d.Bottom = std::min(d.Bottom, c.Im);
      d.Top = std::max(d.Top, c.Im);
    }
  return true;
}
