#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "core/arrays.h"

// The value encodings of the project file: little-endian, no padding. An int
// and a bool take 4 bytes, a real 8 (IEEE double), a text its length (int)
// and then its bytes; arrays are a count and their elements.

class ProjectByteWriter {
 public:
  // The buffer grows as values are appended; a project of any size fits.
  void Int(int v) { Raw(&v, 4); }
  void Bool(bool v) { Int(v ? 1 : 0); }
  void Real(double v) { Raw(&v, 8); }
  void Cplx(const Complex& c) {
    Real(c.Re);
    Real(c.Im);
  }
  void Str(const std::string& s) {
    Int(static_cast<int>(s.size()));
    bytes_.append(s);
  }
  // A NaN element is stored as MissingValue; the array itself is not touched.
  void Reals(const arofdoubleM& a) {
    Int(static_cast<int>(a.size()));
    for (double v : a) Real(v != v ? MissingValue : v);
  }
  void Reals2(const ararofdoubleM& a) {
    Int(static_cast<int>(a.size()));
    for (const auto& r : a) Reals(r);
  }
  void Reals3(const arararofdoubleM& a) {
    Int(static_cast<int>(a.size()));
    for (const auto& r : a) Reals2(r);
  }
  void Ints(const arofintM& a) {
    Int(static_cast<int>(a.size()));
    for (int v : a) Int(v);
  }
  void Bools(const arofboolM& a) {
    Int(static_cast<int>(a.size()));
    for (unsigned char v : a) Int(v & 0x7F);
  }
  void Cplxs(const arofcomplexM& a) {
    Int(static_cast<int>(a.size()));
    for (const auto& c : a) Cplx(c);
  }
  void Strs(const arofstrM& a) {
    Int(static_cast<int>(a.size()));
    for (const auto& s : a) Str(s);
  }
  // Reserved slots: a real and an empty array that no reader uses.
  void ReservedReal(int count = 1) {
    for (int i = 0; i < count; ++i) Real(0.0);
  }
  void ReservedArray(int count = 1) {
    for (int i = 0; i < count; ++i) Int(0);
  }

  const std::string& Bytes() const { return bytes_; }
  size_t Size() const { return bytes_.size(); }
  // Empties the buffer and keeps its memory for the next piece.
  void Clear() { bytes_.clear(); }
  std::string Take() { return std::move(bytes_); }

 private:
  void Raw(const void* p, size_t n) { bytes_.append(static_cast<const char*>(p), n); }
  std::string bytes_;
};

// Raised by ProjectByteReader when the file ends early or a count cannot be
// met; the project reader turns it into its refusal.
struct ProjectFileDamaged : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Reads the values of a project file in order, either from its bytes in
// memory or from a file pulled in pieces: a project of a large survey is some
// hundred megabytes, and only a window of a few megabytes of it is held while
// the stations are made from it.
class ProjectByteReader {
 public:
  explicit ProjectByteReader(std::string_view bytes) : bytes_(bytes), size_(bytes.size()) {}
  // Size: the file's length; Pull(Dst, Max) puts up to Max next bytes at Dst
  // and returns how many (0: the file ends).
  using Pull = std::function<size_t(char* Dst, size_t Max)>;
  ProjectByteReader(size_t size, Pull pull) : size_(size), pull_(std::move(pull)) {}

  size_t Left() const { return size_ - pos_; }
  size_t Position() const { return pos_; }
  bool AtEnd() const { return pos_ >= size_; }

  int Int() {
    int v;
    Raw(&v, 4);
    return v;
  }
  // The Boolean is the low byte of the 4.
  bool Bool() {
    Need(4);
    const bool v = static_cast<unsigned char>(*At()) != 0;
    pos_ += 4;
    return v;
  }
  double Real() {
    double v;
    Raw(&v, 8);
    return v;
  }
  // The next real without reading past it.
  double PeekReal() {
    double v;
    Need(8);
    std::memcpy(&v, At(), 8);
    return v;
  }
  Complex Cplx() {
    Complex c;
    c.Re = Real();
    c.Im = Real();
    return c;
  }
  std::string Str() {
    const size_t n = Count(1);
    Need(n);
    std::string s(At(), n);
    pos_ += n;
    return s;
  }
  arofdoubleM Reals() {
    const size_t n = Count(8);
    arofdoubleM a(n);
    for (auto& v : a) v = Real();
    return a;
  }
  ararofdoubleM Reals2() {
    const size_t n = Count(4);
    ararofdoubleM a(n);
    for (auto& r : a) r = Reals();
    return a;
  }
  arararofdoubleM Reals3() {
    const size_t n = Count(4);
    arararofdoubleM a(n);
    for (auto& r : a) r = Reals2();
    return a;
  }
  arofintM Ints() {
    const size_t n = Count(4);
    arofintM a(n);
    for (auto& v : a) v = Int();
    return a;
  }
  arofboolM Bools() {
    const size_t n = Count(4);
    arofboolM a(n);
    for (auto& v : a) v = Bool() ? 1 : 0;
    return a;
  }
  arofcomplexM Cplxs() {
    const size_t n = Count(16);
    arofcomplexM a(n);
    for (auto& c : a) c = Cplx();
    return a;
  }
  arofstrM Strs() {
    const size_t n = Count(4);
    arofstrM a(n);
    for (auto& s : a) s = Str();
    return a;
  }
  void SkipReals(int count) {
    for (int i = 0; i < count; ++i) Real();
  }
  // A reserved real[] (its elements, if any, are skipped).
  void SkipArray(int count = 1) {
    for (int i = 0; i < count; ++i) Reals();
  }

  // Reads a count and checks that that many elements of at least minSize
  // bytes each can still follow, before anything is allocated for them.
  size_t Count(size_t minSize) {
    const int n = Int();
    if (n < 0) throw ProjectFileDamaged("negative count");
    if (static_cast<size_t>(n) > Left() / (minSize ? minSize : 1))
      throw ProjectFileDamaged("count too large");
    return static_cast<size_t>(n);
  }

 private:
  void Need(size_t n) {
    if (Left() < n) throw ProjectFileDamaged("file ends early");
    if (pos_ + n > base_ + bytes_.size()) Fill(n);
  }
  const char* At() const { return bytes_.data() + (pos_ - base_); }
  void Raw(void* p, size_t n) {
    Need(n);
    std::memcpy(p, At(), n);
    pos_ += n;
  }
  // Moves the window on to hold at least the next n bytes (more when the
  // file has them), reusing its buffer. A file that shrank meanwhile ends early.
  void Fill(size_t n) {
    constexpr size_t kPiece = size_t{1} << 20;
    if (!pull_) throw ProjectFileDamaged("file ends early");
    // The window's bytes from pos_ on stay; they sit in window_ itself.
    const size_t kept = base_ + bytes_.size() - pos_;
    const size_t from = pos_ - base_;
    const size_t want = std::max(n, std::min(kPiece, Left()));
    if (window_.size() < want) window_.resize(std::max(want, kPiece));
    if (kept > 0) std::memmove(window_.data(), window_.data() + from, kept);
    size_t have = kept;
    while (have < want) {
      const size_t got = pull_(window_.data() + have, window_.size() - have);
      if (got == 0) break;
      have += got;
    }
    base_ = pos_;
    bytes_ = std::string_view(window_.data(), have);
    if (have < n) throw ProjectFileDamaged("file ends early");
  }

  std::string_view bytes_;  // the bytes in memory from file position base_ on
  size_t base_ = 0;
  size_t size_ = 0;
  size_t pos_ = 0;
  Pull pull_;
  std::string window_;
};
