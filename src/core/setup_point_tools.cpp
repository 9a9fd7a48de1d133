/*
 * Turns the cell texts of point tables into numbers, changes or measures the points, and writes
 * them back as text. The turning and measuring tools read through ToolRows, which can leave one
 * coordinate as MissingValue, and a PointGeometry decides what they do with the list. Tools that
 * write blank the rows they do not fill and keep the table's length. The waveform and pulse-shape
 * functions hold node times in seconds and show them in microseconds.
 */
#include "core/setup_point_tools.h"

#include <algorithm>
#include <cmath>

#include "core/number_text.h"

PointGeometry TransmitterGeometry(int TxType) {
  switch (TxType) {
    case TxLoop:
      return PointGeometry::Loop;
    case TxLine:
      return PointGeometry::Line;
    case TxHED:
    case TxHMD:
      return PointGeometry::Dipole;
    // Any other type counts as a single point, for which TurnOverPoints and PointsSizeText do
    // nothing.
    default:
      return PointGeometry::Single;
  }
}

PointGeometry ReceiverGeometry(int RxType) {
  switch (RxType) {
    case RxLoopHz:
      return PointGeometry::Loop;
    case RxLineExy:
      return PointGeometry::Line;
    case RxExy:
    case RxHxy:
      return PointGeometry::Dipole;
    default:
      return PointGeometry::Single;
  }
}

namespace {

double CellNumber(const std::string& text) { return StrToFloatOrMissing(text, false, 0, 0); }

void ClearRows(PointTableText& Table, size_t From) {
  for (size_t i = From; i < Table.size(); ++i) Table[i] = PointRowText{};
}

// Stops at the shorter of the two lists, so surplus points are dropped and the table never grows.
void WriteRows(PointTableText& Table, const arofcomplexM& Points, int Decimals) {
  for (size_t i = 0; i < Points.size() && i < Table.size(); ++i)
    Table[i] = {FloatToStrFixed(Points[i].Re, Decimals, true), FloatToStrFixed(Points[i].Im, Decimals, true)};
}

double Distance(const Complex& a, const Complex& b) { return std::hypot(b.Re - a.Re, b.Im - a.Im); }

}  // namespace

arofcomplexM NumberRows(const PointTableText& Table) {
  arofcomplexM points;
  for (const PointRowText& row : Table) {
    const double x = CellNumber(row.X), y = CellNumber(row.Y);
    if (x != MissingValue && y != MissingValue) points.push_back({x, y});
  }
  return points;
}

// For the rows (1, 2), (blank, 5), (blank, blank), (3, 4) this gives (1, 2) and (missing, 5),
// while NumberRows gives (1, 2) and (3, 4). Callers must therefore expect MissingValue in either
// coordinate.
arofcomplexM ToolRows(const PointTableText& Table) {
  arofcomplexM points;
  for (const PointRowText& row : Table) {
    const double x = CellNumber(row.X), y = CellNumber(row.Y);
    if (x == MissingValue && y == MissingValue) break;
    points.push_back({x, y});
  }
  return points;
}

arofcomplexM MakeSquareLoop(double Side) {
  const double h = Side / 2;
  return {{-h, -h}, {h, -h}, {h, h}, {-h, h}};
}

void WriteSquareLoop(PointTableText& Table, double Side) {
  size_t written = 0;
  if (Side >= 0.01 && Side <= 100000.0) {
    const arofcomplexM corners = MakeSquareLoop(Side);
    WriteRows(Table, corners, 0);
    written = std::min(corners.size(), Table.size());
  }
  ClearRows(Table, written);
}

namespace {
// Sums a fan of triangles from the first corner: a 100 m square gives 5000 + 5000 = 10000. The
// absolute value makes the direction of travel irrelevant, and fewer than three points give 0.
double LoopArea(const arofcomplexM& p) {
  double area = 0;
  for (size_t k = 1; k + 1 < p.size(); ++k) area += std::fabs(TriangleArea(p[0], p[k], p[k + 1]));
  return area;
}
}  // namespace

std::string SquareLoopSideText(const PointTableText& Table) {
  const arofcomplexM p = ToolRows(Table);
  bool complete = p.size() >= 4;
  for (const Complex& c : p) complete = complete && c.Re != MissingValue && c.Im != MissingValue;
  const double side = complete ? std::sqrt(LoopArea(p)) : 0.0;
  // An incomplete loop arrives here as side 0 and gets the default. Written as a negated range
  // test, so a NaN side gets it too.
  if (!(side >= 0.01 && side <= 100000.0)) return "50";
  return FloatToStrGeneral(side, 6);
}

void TurnOverPoints(PointTableText& Table, PointGeometry Geometry) {
  arofcomplexM p = ToolRows(Table);
  switch (Geometry) {
    case PointGeometry::Loop:
    case PointGeometry::Line:
      if (p.size() < (Geometry == PointGeometry::Loop ? 4u : 2u)) return;
      std::reverse(p.begin(), p.end());
      // p is a separate copy, so the table can be blanked first. Rows beyond the one where
      // ToolRows stopped stay blank afterwards.
      ClearRows(Table, 0);
      WriteRows(Table, p, 1);
      return;
    case PointGeometry::Dipole:
      if (p.size() < 2) return;
      p.resize(2);
      // The second row holds the direction. A missing Y is left alone, because its negative would
      // no longer be recognised as MissingValue.
      if (p[1].Im != MissingValue) p[1].Im = -p[1].Im;
      ClearRows(Table, 0);
      WriteRows(Table, p, 1);
      return;
    case PointGeometry::Single:
      return;
  }
}

std::optional<std::string> PointsSizeText(const PointTableText& Table, PointGeometry Geometry) {
  const arofcomplexM p = ToolRows(Table);
  switch (Geometry) {
    case PointGeometry::Loop: {
      if (p.size() < 4) return std::nullopt;
      return FloatToStrFixed(LoopArea(p), 1, true);
    }
    case PointGeometry::Line:
      if (p.size() < 2) return std::nullopt;
      // Only the first two points count: (0, 0) and (3, 4) give a length of 5.
      return FloatToStrFixed(Distance(p[0], p[1]), 1, true);
    case PointGeometry::Dipole:
      if (p.size() < 2) return std::nullopt;
      return std::string("0");
    case PointGeometry::Single:
      break;
  }
  return std::nullopt;
}

// For example, -5e-5 s becomes -5e7 ps, is rounded there, and comes out as -50 us. MissingValue
// passes through unscaled so that it can still be recognised.
double SecondsToMicroseconds(double Seconds) {
  return Seconds == MissingValue ? MissingValue : std::nearbyint(Seconds * 1e12) / 1e6;
}

WaveformPreview BuildWaveformPreview(const WaveformFields& F, const arofcomplexM& Shape, const tttk& Gates,
                                     int Sweep) {
  WaveformPreview out;
  if (F.PulseType == PulseStep) {
    // A unit step switched off at time 0, drawn over the span of the gates.
    double span = 1.0;
    // The span is at least 1 us, so the step stays visible when the sweep has no gates.
    for (const tttkrecord& g : Gates)
      if (g.Sweep == Sweep) span = std::max(span, SecondsToMicroseconds(g.Time));
    out.Current = {{-span, 1.0}, {0.0, 1.0}, {0.0, 0.0}, {span, 0.0}};
  } else {
    // Applies to every type but PulseStep, user-drawn shapes included. One missing field leaves
    // both the curve and the gate marks empty.
    if (F.Pulse == MissingValue || F.Pause == MissingValue || F.RampFront == MissingValue ||
        F.RampBack == MissingValue)
      return out;
    double offset = 0.0, polarity = 1.0;
    // Pulses are laid out backwards in time from 0, and a count below 1 still draws one. With
    // Pulse 100 and Pause 50, the second pulse starts from offset -150.
    for (int p = 0; p < std::max(1, F.Pulses); ++p) {
      if (F.PulseType == PulseFinite) {
        // The sign of RampFront places the switch-off ramp: 5 runs it from full current at 0 to
        // zero at 5 us, while -5 runs it from full current at -5 to zero at 0.
        out.Current.push_back({offset + std::max(F.RampFront, 0.0), 0.0});
        out.Current.push_back({offset + std::min(F.RampFront, 0.0), polarity});
        out.Current.push_back({offset - F.Pulse + F.RampBack, polarity});
        out.Current.push_back({offset - F.Pulse, 0.0});
      } else {
        // Nodes are taken last to first, to match the backward order of the pulses.
        for (size_t j = Shape.size(); j-- > 0;)
          out.Current.push_back({SecondsToMicroseconds(Shape[j].Re) + offset, Shape[j].Im * polarity});
      }
      offset -= F.Pulse + F.Pause;
      if (!F.Unipolar) polarity = -polarity;
    }
  }
  for (const tttkrecord& g : Gates)
    if (g.Sweep == Sweep) out.Gates.push_back({SecondsToMicroseconds(g.Time), 0.0});
  return out;
}

arofcomplexM ShapeFromTable(const PointTableText& Table) {
  arofcomplexM shape;
  for (const PointRowText& row : Table) {
    const double t = StrToFloatOrMissing(row.X, true, -1e8, 1e4);
    const double a = StrToFloatOrMissing(row.Y, true, -1.1, 1.1);
    // Both cells must pass their limits, so a row with one bad cell is dropped whole. Times go
    // back to seconds here.
    if (t != MissingValue && a != MissingValue) shape.push_back({t / 1e6, a});
  }
  return shape;
}

PointTableText ShapeToTable(const arofcomplexM& Shape) {
  PointTableText rows;
  for (const Complex& n : Shape) {
    rows.push_back({FloatToStrFixed(SecondsToMicroseconds(n.Re), 3, true), FloatToStrFixed(n.Im, 2, true)});
  }
  return rows;
}

arofcomplexM InsertIntermediateNodes(const arofcomplexM& Shape, int N) {
  // Shape.back() below needs at least one node.
  if (Shape.empty()) return Shape;
  arofcomplexM out;
  for (size_t i = 0; i + 1 < Shape.size(); ++i) {
    const Complex a = Shape[i], b = Shape[i + 1];
    out.push_back(a);
    if (a.Re == b.Re || a.Im == b.Im) continue;
    // Between (0, 0) and (4, 1) with N = 3 this adds (1, 0.25), (2, 0.5) and (3, 0.75). N of 0 or
    // less adds nothing.
    for (int j = 1; j <= N; ++j)
      out.push_back({a.Re + (b.Re - a.Re) * j / (N + 1), a.Im + (b.Im - a.Im) * j / (N + 1)});
  }
  out.push_back(Shape.back());
  return out;
}
