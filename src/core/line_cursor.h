#pragma once

#include <stdexcept>
#include <string>

#include "core/arrays.h"

// Walking the lines of a file already read, for the readers whose layout
// fixes the lines a block takes.

// Thrown by a reader for a file it cannot take; the reader turns it into a
// false result, and the open throws its copy of the project away.
struct RefusedFile : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// A count read from a file, rounded; refused when it is not finite, negative
// or larger than Limit (what the rest of the file can hold).
size_t CheckedCount(double Value, size_t Limit);

// A cursor over the lines of one file: running past the end, or a line
// without the numbers the layout puts on it, refuses the file (with its name
// and the line). Readers that take what a file holds and stop at its end
// read on with NextOrEmpty.
class LineCursor {
 public:
  LineCursor(const arofstrM& Lines, std::string FileName, size_t Start = 0)
      : lines_(Lines), name_(std::move(FileName)), next_(Start) {}
  bool AtEnd() const { return next_ >= lines_.size(); }
  size_t Left() const { return AtEnd() ? 0 : lines_.size() - next_; }
  // The index of the next line (0-based): the lines read so far.
  size_t Index() const { return next_; }
  // Goes on from line Index (0-based), as when a block is read again.
  void MoveTo(size_t Index) { next_ = Index; }
  // The next line; refuses when there is none.
  const std::string& Next();
  // The next line, or an empty one past the end (Overrun then tells).
  std::string NextOrEmpty();
  bool Overrun = false;
  // The numbers of the next line; refuses when it has fewer than Need.
  arofdoubleM Numbers(size_t Need);
  // A count read from the line just read (see CheckedCount), refused with
  // the file's name and line.
  size_t Count(double Value, size_t Limit) const;
  // Passes over N lines; refuses when fewer are left.
  void Skip(size_t N);
  // Refuses with the file's name and a reason.
  [[noreturn]] void Refuse(const std::string& Why) const;

 private:
  const arofstrM& lines_;
  std::string name_;
  size_t next_;
};
