#pragma once

#include <cstdint>
#include <cstring>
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

class ProjectByteReader {
 public:
  explicit ProjectByteReader(std::string_view bytes) : bytes_(bytes) {}

  size_t Left() const { return bytes_.size() - pos_; }
  size_t Position() const { return pos_; }
  bool AtEnd() const { return pos_ >= bytes_.size(); }

  int Int() {
    int v;
    Raw(&v, 4);
    return v;
  }
  // The Boolean is the low byte of the 4.
  bool Bool() {
    Need(4);
    const bool v = static_cast<unsigned char>(bytes_[pos_]) != 0;
    pos_ += 4;
    return v;
  }
  double Real() {
    double v;
    Raw(&v, 8);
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
    std::string s(bytes_.substr(pos_, n));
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
  }
  void Raw(void* p, size_t n) {
    Need(n);
    std::memcpy(p, bytes_.data() + pos_, n);
    pos_ += n;
  }
  std::string_view bytes_;
  size_t pos_ = 0;
};
