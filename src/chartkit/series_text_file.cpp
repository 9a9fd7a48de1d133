/*
 * Formats points as tab-separated rows, with lists of unequal length cut to the shorter one.
 */
#include "chartkit/series_text_file.h"

#include "chartkit/style_text.h"
#include "core/atomic_file.h"
#include "core/number_text.h"

std::string PairsText(const std::vector<double>& xs, const std::vector<double>& ys) {
  std::string out;
  // With 5 xs and 3 ys this gives 3 lines; empty input gives an empty string.
  for (size_t i = 0; i < xs.size() && i < ys.size(); ++i)
    out += StyleRealText(xs[i]) + "\t" + StyleRealText(ys[i]) + "\r\n";
  return out;
}

bool WriteSeriesTextFile(const std::string& path, const std::vector<double>& xs,
                         const std::vector<double>& ys) {
  std::string text = "X\tY\r\n";
  // Empty input still writes the header row.
  for (size_t i = 0; i < xs.size() && i < ys.size(); ++i)
    text += FloatToStr23(xs[i]) + "\t" + FloatToStr23(ys[i]) + "\r\n";
  return WriteFileAtomically(path, text);
}
