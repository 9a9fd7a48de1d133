#pragma once
// The rows of the 3D fence diagram: vertical panels standing on the plan
// along survey lines, either a line's layered 1D models joined into ribbons
// between neighbouring stations, or a 2D section read from a model file. Each
// row becomes 3D points carrying the shown parameter's value and drawing
// cells (quadrilaterals). Row 0 of a fence is always its horizontal slice.
//
// Coordinates: X and Y are map coordinates; Z is depth below the zero level
// (minus the elevation), growing downward. Qt-free.

#include <algorithm>
#include <cstddef>
#include <initializer_list>
#include <string>
#include <vector>

#include "core/arrays.h"

struct point3d {
  double X = 0.0, Y = 0.0, Z = 0.0;
  double SurfaceZ = 0.0;  // Z of the top of the point's column
  double Value = 0.0;     // value of the shown parameter
  int SurfaceIndex = 0;   // index (in the same array) of the column's top point
};
using arp3d = std::vector<point3d>;

// The cells of a row: quadrilaterals (four point indices each) or the
// slice's triangles (three), all of one kind, in one flat array. A survey's
// fence has hundreds of thousands of cells; an array of its own for each
// would cost an allocation apiece and more memory than the indices, and
// touching fresh memory is most of what building a row costs.
class CellList {
 public:
  // One cell's point indices; valid while the list is not changed.
  class Cell {
   public:
    using value_type = int;
    using iterator = const int*;
    using const_iterator = const int*;
    Cell(const int* first, int corners) : first_(first), corners_(corners) {}
    size_t size() const { return static_cast<size_t>(corners_); }
    int operator[](size_t k) const { return first_[k]; }
    const int* begin() const { return first_; }
    const int* end() const { return first_ + corners_; }
    friend bool operator==(const Cell& a, const std::vector<int>& b) {
      return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin());
    }

   private:
    const int* first_;
    int corners_;
  };
  class const_iterator {
   public:
    const_iterator(const int* at, int corners) : at_(at), corners_(corners) {}
    Cell operator*() const { return Cell(at_, corners_); }
    const_iterator& operator++() {
      at_ += corners_;
      return *this;
    }
    bool operator!=(const const_iterator& o) const { return at_ != o.at_; }
    bool operator==(const const_iterator& o) const { return at_ == o.at_; }

   private:
    const int* at_;
    int corners_;
  };

  CellList() = default;
  // Cells given one by one (all of one size).
  CellList(std::initializer_list<std::initializer_list<int>> cells) {
    for (const auto& c : cells) push_back(c);
  }

  size_t size() const { return corners_ > 0 ? index_.size() / static_cast<size_t>(corners_) : 0; }
  bool empty() const { return index_.empty(); }
  // Keeps the room taken, for the next build of the row.
  void clear() {
    index_.clear();
    corners_ = 0;
  }
  // Room for cells of the given number of corners.
  void reserve(size_t cells, int corners) { index_.reserve(cells * static_cast<size_t>(corners)); }
  // The first cell sets the number of corners; a cell of another number is
  // not taken (the list would no longer split into cells).
  bool push_back(std::initializer_list<int> cell) {
    if (corners_ == 0 && cell.size() > 0) corners_ = static_cast<int>(cell.size());
    if (static_cast<int>(cell.size()) != corners_) return false;
    for (int v : cell) index_.push_back(v);
    return true;
  }
  Cell operator[](size_t i) const { return Cell(index_.data() + i * static_cast<size_t>(corners_), corners_); }
  const_iterator begin() const { return const_iterator(index_.data(), corners_); }
  const_iterator end() const { return const_iterator(index_.data() + index_.size(), corners_); }
  // The indices of all cells one after the other.
  const std::vector<int>& Indices() const { return index_; }
  int Corners() const { return corners_; }

 private:
  std::vector<int> index_;
  int corners_ = 0;
};

// One 1D column of a line row.
struct soundrec {
  double Position = 0.0;  // along the line
  double X = 0.0, Y = 0.0;
  double Z = 0.0;         // elevation of the column's top
  ararofdoubleM Values;   // per carried parameter, one value per layer
  arofdoubleM Depths;     // layer tops; relative (first 0) after PrepareRow
};

// One row of the fence.
struct fdata {
  bool Visible = true;
  int Kind = 1;  // 0 section from a 2D model file, 1 line of 1D columns
  std::string FileName;
  arofcomplexM Trace;      // plan polyline
  int OwnCoordinates = 0;  // Kind 1: columns stand at their own X, Y
  CellList Cells;          // four point indices per quadrilateral, three per slice triangle
  arp3d Points;
  arp3d Corners;           // the panel's four corners
  int ParamHigh = -1;      // highest parameter index the row carries; -1 not built
  double BottomFlattening = 0.0;  // Kind 0: 0 bottom follows the relief, 1 flat
  double TopZ = 0.0;              // Kind 0: largest NodeTopZ
  arararofdoubleM Values;         // Kind 0: [parameter][cell column][depth cell]
  arofdoubleM NodeX;              // Kind 0: cell edges along the section
  arofdoubleM NodeDepth;          // Kind 0: cell edges in depth, positive down
  arofdoubleM NodeTopZ;           // Kind 0: surface Z at each NodeX
  arofcomplexM Topography;        // Kind 0: (position, minus elevation)
  std::vector<soundrec> Columns;  // Kind 1
};

// The plan point at fraction t of the trace's length (extrapolated along the
// first or last segment outside 0..1). A trace of one vertex, or of no
// length, gives its first vertex; an empty trace (0, 0).
Complex PointAlongTrace(const arofcomplexM& trace, double t);

// Z of a section node whose surface lies at nodeTopZ, depth cells below it.
double SectionNodeZ(const fdata& row, double nodeTopZ, double depth);

// Appends d unless a value within 1 % (relative) is already present.
void AddDistinctDepth(arofdoubleM& depths, double d);

// (depth, value) points of a layered column: each layer's value at its
// middle, each boundary the mean of its two layers, ending half a layer below
// the last top. depths are the layer tops (first 0), one value per layer.
arofcomplexM BuildStepProfile(const arofdoubleM& depths, const arofdoubleM& values);
