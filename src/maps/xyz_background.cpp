/*
 * Turns the text of a point file into a set of distinct points with their bounds, or refuses it
 * with a message. ReadXyzBackground parses line by line, asks a grid index whether a point repeats
 * an earlier one, and tests the survivors for number and shape. It collects into a local set that
 * replaces the caller's only after the last test.
 */
#include "maps/xyz_background.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <unordered_map>

#include "core/missing_value.h"
#include "core/number_text.h"

namespace {

constexpr double kSamePlace = 1e-5;

// Points binned in cells of the duplicate distance: a duplicate of a point
// can only lie in its own cell or in one of the eight around it.
class PlaceIndex {
 public:
  // The cell size equals the tolerance, so 0.000019 and 0.000021 fall in cells 1 and 2 yet still
  // meet through the neighbour search. Cells whose keys collide merely share a list, because the
  // coordinates decide.
  bool Near(double x, double y, const std::vector<XyzPoint>& points) const {
    const std::int64_t cx = Cell(x), cy = Cell(y);
    for (std::int64_t dx = -1; dx <= 1; ++dx)
      for (std::int64_t dy = -1; dy <= 1; ++dy) {
        const auto it = cells_.find(Key(cx + dx, cy + dy));
        if (it == cells_.end()) continue;
        for (size_t i : it->second)
          if (std::abs(points[i].X - x) < kSamePlace && std::abs(points[i].Y - y) < kSamePlace) return true;
      }
    return false;
  }
  // The index must be the position the point takes in the vector, and the point must be stored
  // there before the next Near call reads it.
  void Add(double x, double y, size_t index) { cells_[Key(Cell(x), Cell(y))].push_back(index); }

 private:
  // Cells far out (coordinates beyond 4e13) share the last cell of the range;
  // the neighbour search stays inside int64 and compares the coordinates.
  static std::int64_t Cell(double v) {
    // Clamping comes before the cast, since converting a double outside the int64 range is
    // undefined; 4e18 also leaves room for the neighbour steps of one.
    constexpr double kLast = 4.0e18;
    return static_cast<std::int64_t>(std::clamp(std::floor(v / kSamePlace), -kLast, kLast));
  }
  static std::uint64_t Key(std::int64_t cx, std::int64_t cy) {
    return static_cast<std::uint64_t>(cx) * 0x9E3779B97F4A7C15ull ^ static_cast<std::uint64_t>(cy);
  }
  std::unordered_map<std::uint64_t, std::vector<size_t>> cells_;
};

// All points on one straight line (within a billionth of the extent).
bool OnOneLine(const std::vector<XyzPoint>& p) {
  // The list must not be empty; the caller's minimum count guarantees that.
  const XyzPoint& a = p.front();
  size_t far = 0;
  double best = 0.0;
  for (size_t i = 1; i < p.size(); ++i) {
    const double d = std::hypot(p[i].X - a.X, p[i].Y - a.Y);
    if (d > best) {
      best = d;
      far = i;
    }
  }
  if (best <= 0.0) return true;
  const double ux = (p[far].X - a.X) / best, uy = (p[far].Y - a.Y) / best;
  for (const XyzPoint& q : p)
    if (std::abs((q.X - a.X) * uy - (q.Y - a.Y) * ux) > 1e-9 * best) return false;
  return true;
}

bool Coordinate(const std::string& word, double& value) {
  value = StrToFloatOrMissing(word, false, 0, 0);
  return value != MissingValue && std::isfinite(value);
}

}  // namespace

bool ReadXyzBackground(std::string_view text, XyzPointSet& set, std::string& error) {
  XyzPointSet read;
  PlaceIndex places;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    start = end + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const arofstrM words = StrToStrArrayNoEmpty(line, 0);
    if (words.size() < 3) continue;
    XyzPoint p;
    if (!Coordinate(words[0], p.X) || !Coordinate(words[1], p.Y) || !Coordinate(words[2], p.Z)) continue;
    if (places.Near(p.X, p.Y, read.Points)) continue;
    // Tested after the duplicate check, so repeats never count: exactly 50000 distinct points pass
    // and the next one fails.
    if (read.Points.size() >= static_cast<size_t>(kXyzBackgroundMaxPoints)) {
      error = "The file holds more than " + std::to_string(kXyzBackgroundMaxPoints) +
              " points: too many to contour as a background.";
      return false;
    }
    places.Add(p.X, p.Y, read.Points.size());
    read.Points.push_back(p);
    read.XMin = std::min(read.XMin, p.X);
    read.XMax = std::max(read.XMax, p.X);
    read.YMin = std::min(read.YMin, p.Y);
    read.YMax = std::max(read.YMax, p.Y);
  }
  if (read.Points.size() < static_cast<size_t>(kXyzBackgroundMinPoints)) {
    error = "The file holds " + std::to_string(read.Points.size()) +
            " distinct points with x, y and a value; at least " + std::to_string(kXyzBackgroundMinPoints) +
            " are needed for a picture.";
    return false;
  }
  if (OnOneLine(read.Points)) {
    error = "The points of the file lie on one straight line: there is no surface to contour.";
    return false;
  }
  set = std::move(read);
  return true;
}
