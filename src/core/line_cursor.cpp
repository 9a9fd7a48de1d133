/*
 * Hands out the lines of a file in order and turns a missing line, too few numbers or an
 * impossible count into a RefusedFile exception. The reading calls share one position, which
 * Refuse puts into its message.
 */
#include "core/line_cursor.h"

#include <cmath>

#include "core/field_data_file.h"
#include "core/number_text.h"

size_t CheckedCount(double Value, size_t Limit) {
  // Tested before the cast, which is undefined for values size_t cannot hold; 2.6 goes on to count
  // as 3.
  if (!std::isfinite(Value) || Value < 0) throw RefusedFile("a count is not a number of items");
  const double n = std::nearbyint(Value);
  if (n > static_cast<double>(Limit)) throw RefusedFile("a count exceeds what the file holds");
  return static_cast<size_t>(n);
}

const std::string& LineCursor::Next() {
  if (AtEnd()) Refuse("the file ends inside a block");
  return lines_[next_++];
}

std::string LineCursor::NextOrEmpty() {
  if (AtEnd()) {
    Overrun = true;
    return {};
  }
  return lines_[next_++];
}

arofdoubleM LineCursor::Numbers(size_t Need) {
  arofdoubleM v = StrToFloatArray(Next(), 0);
  if (v.size() < Need) Refuse("the numbers of the line are missing");
  return v;
}

size_t LineCursor::Count(double Value, size_t Limit) const {
  try {
    return CheckedCount(Value, Limit);
  } catch (const RefusedFile& e) {
    Refuse(e.what());
  }
}

void LineCursor::Skip(size_t N) {
  if (N > Left()) Refuse("the file ends inside a block");
  next_ += N;
}

void LineCursor::Refuse(const std::string& Why) const {
  // next_ counts the lines passed, so it is the 1-based number of the line last read.
  throw RefusedFile(DataFileErrorText(name_, "line " + std::to_string(next_) + ": " + Why));
}
