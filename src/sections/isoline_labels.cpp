#include "sections/isoline_labels.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

class LabelMap {
 public:
  LabelMap(std::vector<int>& map, int w, int h) : m_(map), w_(w), h_(h) {}
  int At(int y, int x) const { return m_[static_cast<size_t>(y) * w_ + x]; }
  void Set(int y, int x, int v) {
    if (y >= 0 && y < h_ && x >= 0 && x < w_) m_[static_cast<size_t>(y) * w_ + x] = v;
  }
  int W() const { return w_; }
  int H() const { return h_; }

  // Along a line of pixels from (y, x), n steps of (dy, dx): the count of
  // pixels of level s and whether another level shows.
  void Scan(int y, int x, int dy, int dx, int n, int s, int& own, bool& other) const {
    own = 0;
    other = false;
    for (int i = 0; i < n; ++i, y += dy, x += dx) {
      const int v = At(y, x);
      own += v == s;
      other |= v >= 0 && v != s;
    }
  }
  void ScanColumn(int x, int y0, int y1, int s, int& own, bool& other) const {
    Scan(y0, x, 1, 0, y1 - y0 + 1, s, own, other);
  }
  void ScanRow(int y, int x0, int x1, int s, int& own, bool& other) const {
    Scan(y, x0, 0, 1, x1 - x0 + 1, s, own, other);
  }
  // No isoline pixel at all (every level counts as another one of -2).
  bool RowFree(int y, int x0, int x1) const {
    int own;
    bool other;
    ScanRow(y, x0, x1, -2, own, other);
    return !other;
  }
  bool ColumnFree(int x, int y0, int y1) const {
    int own;
    bool other;
    ScanColumn(x, y0, y1, -2, own, other);
    return !other;
  }

  // The line of level s crosses the box of half sizes hw, hh centred at
  // (y, x) once through each short side and nothing else enters it.
  bool HorizontalFits(int y, int x, int s, int hw, int hh, int d) const {
    int own;
    bool other;
    for (int cx : {x - hw, x + hw}) {
      ScanColumn(cx, y - d, y + d, s, own, other);
      if (other || own != 1) return false;
      ScanColumn(cx, y - hh, y + hh, s, own, other);
      if (other || own != 1) return false;
    }
    return RowFree(y - hh, x - hw, x + hw) && RowFree(y + hh, x - hw, x + hw);
  }
  bool VerticalFits(int y, int x, int s, int hw, int hh, int d) const {
    int own;
    bool other;
    for (int ry : {y - hh, y + hh}) {
      ScanRow(ry, x - d, x + d, s, own, other);
      if (other || own != 1) return false;
      ScanRow(ry, x - hw, x + hw, s, own, other);
      if (other || own != 1) return false;
    }
    return ColumnFree(x - hw, y - hh, y + hh) && ColumnFree(x + hw, y - hh, y + hh);
  }
  bool Inside(int y, int x, int hw, int hh) const {
    return y - hh >= 0 && y + hh < h_ && x - hw >= 0 && x + hw < w_;
  }

 private:
  std::vector<int>& m_;
  int w_, h_;
};

// Candidates of one orientation with their refinement.
void FindCandidates(const LabelMap& map, int s, bool vertical, int tw, int th, std::vector<tmet>& out) {
  int hw = vertical ? th / 2 : tw / 2;
  int hh = vertical ? tw / 2 : th / 2;
  int d = std::max(1, th / 6);
  auto fits = [&](int y, int x) {
    return vertical ? map.VerticalFits(y, x, s, hw, hh, d) : map.HorizontalFits(y, x, s, hw, hh, d);
  };
  const size_t first = out.size();
  for (int y = 3 * hh; y <= map.H() - 3 * hh; ++y)
    for (int x = 3 * hw; x <= map.W() - 3 * hw; ++x) {
      if (y >= map.H() || x >= map.W() || map.At(y, x) != s) continue;
      if (!map.Inside(y, x, hw, hh) || !fits(y, x)) continue;
      tmet c;
      c.X = y;
      c.Y = x;
      c.Score = 1;
      c.Vertical = vertical;
      out.push_back(c);
    }
  for (int pass = 2; pass <= 3; ++pass) {
    hw *= 2;
    hh *= 2;
    d *= 2;
    bool any = false;
    for (size_t i = first; i < out.size(); ++i) {
      tmet& c = out[i];
      if (c.Rejected) continue;
      if (map.Inside(c.X, c.Y, hw, hh) && fits(c.X, c.Y)) {
        c.Score = pass;
        any = true;
      } else {
        c.Rejected = true;
      }
    }
    if (!any) break;
  }
}

}  // namespace

std::vector<tmet> PlaceLabels(std::vector<int>& pixels, int width, int height,
                              const std::vector<LabelRequest>& requests) {
  std::vector<tmet> labels;
  if (width <= 0 || height <= 0 || pixels.size() < static_cast<size_t>(width) * height) return labels;
  LabelMap map(pixels, width, height);
  for (int s = 0; s < static_cast<int>(requests.size()); ++s) {
    const LabelRequest& r = requests[s];
    std::vector<tmet> cands;
    FindCandidates(map, s, false, r.boxWidth, r.boxHeight, cands);
    if (cands.size() < 4) FindCandidates(map, s, true, r.boxWidth, r.boxHeight, cands);
    if (cands.empty()) continue;
    int n = 0;
    for (const tmet& c : cands) n = std::max(n, c.Score);
    std::vector<size_t> chosen;
    {
      size_t best = cands.size();
      double bestD = 0;
      for (size_t i = 0; i < cands.size(); ++i) {
        if (cands[i].Score != n) continue;
        const double dy = cands[i].X - height / 2.0, dx = cands[i].Y - width / 2.0;
        const double d2 = dy * dy + dx * dx;
        if (best == cands.size() || d2 < bestD) {
          best = i;
          bestD = d2;
        }
      }
      chosen.push_back(best);
      cands[best].Taken = true;
    }
    while (chosen.size() < 4) {
      size_t best = cands.size();
      double bestSum = -1;
      for (size_t i = 0; i < cands.size(); ++i) {
        const tmet& c = cands[i];
        if (c.Score != n || c.Taken) continue;
        bool far = true;
        double sum = 0;
        for (size_t j : chosen) {
          const double dy = std::abs(c.X - cands[j].X), dx = std::abs(c.Y - cands[j].Y);
          far &= (dy > height / 5.0 && dx > width / 10.0) || (dy > height / 10.0 && dx > width / 5.0);
          sum += std::sqrt(dy * dy + dx * dx);
        }
        if (far && sum > bestSum) {
          best = i;
          bestSum = sum;
        }
      }
      if (best == cands.size()) {
        if (n > 1) {
          --n;
          continue;
        }
        break;
      }
      chosen.push_back(best);
      cands[best].Taken = true;
    }
    for (size_t i : chosen) {
      const tmet& c = cands[i];
      tmet label;
      label.X = c.Y;
      label.Y = c.X;
      label.Color = r.color;
      label.Text = r.text;
      label.Vertical = c.Vertical;
      labels.push_back(label);
      const int bw = c.Vertical ? r.boxHeight : r.boxWidth, bh = c.Vertical ? r.boxWidth : r.boxHeight;
      for (int y = label.Y - bh / 2; y <= label.Y + bh / 2; ++y)
        for (int x = label.X - bw / 2; x <= label.X + bw / 2; ++x) map.Set(y, x, s);
    }
  }
  return labels;
}
