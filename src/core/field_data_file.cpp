#include "core/field_data_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <new>
#include <optional>
#include <sstream>
#include <string_view>

#include "core/atomic_file.h"
#include "core/globals.h"
#include "core/heap_pages.h"
#include "core/number_text.h"
#include "core/open_progress.h"
#include "core/progress_observer.h"
#include "core/prompt.h"
#include "core/services.h"
#include "core/station_ops.h"
#include "core/text_encoding.h"
#include "core/text_lines.h"

namespace {

const char* const kReadError = "Error in data file";
// The common time grid of one read holds at most this many channels.
constexpr size_t kMaxChannels = 600;
// Memory the curves of a read may take, in values: a fixed allowance plus so
// many values per byte of the files read. A real file stays far below it; a
// damaged one whose channel grid would explode is refused before it grows.
constexpr size_t kBaseValues = size_t{1} << 20;
constexpr size_t kValuesPerByte = 16;
const char* const kPointsComment = "  !XY nodes of loop/line or center XY and dircos of dipoles";

// ---------------------------------------------------------------- writing

std::string Real(double x) { return FloatToStr23(x); }

std::string Points(const arofcomplexM& pts, int decimals) {
  arofdoubleM v;
  for (const Complex& c : pts) {
    v.push_back(c.Re);
    v.push_back(c.Im);
  }
  return FloatArrayToStr(v, "", decimals, true);
}

Complex Mean(const arofcomplexM& pts, size_t count) {
  Complex m;
  count = std::min(count, pts.size());
  if (count == 0) return m;
  for (size_t i = 0; i < count; ++i) {
    m.Re += pts[i].Re;
    m.Im += pts[i].Im;
  }
  m.Re /= static_cast<double>(count);
  m.Im /= static_cast<double>(count);
  return m;
}

Complex First(const arofcomplexM& pts) { return pts.empty() ? Complex{} : pts[0]; }
arofcomplexM FirstOnly(const arofcomplexM& pts) { return pts.empty() ? pts : arofcomplexM{pts[0]}; }
arofcomplexM AllButLast(const arofcomplexM& pts) {
  return pts.empty() ? pts : arofcomplexM(pts.begin(), pts.end() - 1);
}

struct Written {
  std::string name;
  Complex centre;
  arofcomplexM points;
};

Written TransmitterAsWritten(int type, const arofcomplexM& g) {
  switch (type) {
    case TxVMD:
      return {"VMD", First(g), FirstOnly(g)};
    case TxHED:
      return {"HED", First(g), g};
    case TxLine:
      return {"HEL", Mean(g, 2), g};
    case TxLoop:
      return {"Loop", Mean(g, g.empty() ? 0 : g.size() - 1), AllButLast(g)};
    case TxHMD:
      return {"HMD", First(g), g};
    default:
      return {"", First(g), g};
  }
}

Written ReceiverAsWritten(int type, const arofcomplexM& g) {
  switch (type) {
    case RxExy:
      return {"Exy dipole", First(g), g};
    case RxLineExy:
      return {"MN", Mean(g, 2), g};
    case RxLoopHz:
      return {"Loop", Mean(g, g.size()), g};
    case RxHz:
      return {"Hz dipole", First(g), FirstOnly(g)};
    case RxHxy:
      return {"Hxy dipole", First(g), g};
    default:
      return {"", First(g), g};
  }
}

// Receivers that carry sweeps and data. Modes 5 and 6 keep one curve per
// receiver, so all receivers are written (the reader expects them all).
size_t DataReceiversWhenWriting(const multireceiver& s) {
  size_t d = s.Receivers.size();
  if (s.Mode == 1 || s.Mode == 2) d = 1;
  if (s.Mode == 3) d = 2;
  return std::min(d, s.Receivers.size());
}

double At(const ararofdoubleM& m, size_t r, size_t j) {
  return r < m.size() && j < m[r].size() ? m[r][j] : MissingValue;
}

void WriteStation(std::ostream& out, const StationData& st, const ProfileData& prof, bool observed) {
  const multireceiver& su = st.Setup;
  out << "title: " << st.Title << "\n";
  out << Real(st.X) << " " << Real(st.Y) << " " << Real(st.Z) << " !XYZ coordinates\n";
  const Written tx = TransmitterAsWritten(su.TxType, su.TxGeometry);
  out << su.TxType << " !type of transmitter/" << tx.name << "\n";
  out << Real(tx.centre.Re) << " " << Real(tx.centre.Im) << " " << Real(su.TxElevation)
      << " !center of transmitter, XYZ\n";
  out << Points(tx.points, 0) << kPointsComment << "\n";
  out << su.Receivers.size() << " " << su.Mode << " !numer of receivers\n";
  const size_t D = DataReceiversWhenWriting(su);
  const size_t times = prof.Times.size();
  for (size_t r = 0; r < su.Receivers.size(); ++r) {
    const ABCDMNOPrecords& rx = su.Receivers[r];
    if (!rx.TxGeometry.empty()) {
      arofcomplexM own = rx.TxGeometry;
      if (rx.TxType == TxVMD) own = FirstOnly(own);
      if (rx.TxType == TxLoop) own = AllButLast(own);
      out << Points(own, 0) << "  !Extended source config x,y\n";
      out << rx.TxType << " !TypeSource\n";
    }
    const Written rw = ReceiverAsWritten(rx.RxType, rx.RxGeometry);
    out << rx.RxType << " !type of receiver/" << rw.name << "\n";
    out << Real(rw.centre.Re) << " " << Real(rw.centre.Im) << " " << Real(su.RxElevation)
        << " !center of receiver, XYZ\n";
    out << Points(rw.points, 0) << kPointsComment << "\n";
    if (r >= D) continue;

    out << rx.Sweeps.size() << " !number of sweep\n";
    for (size_t k = 0; k < rx.Sweeps.size(); ++k) {
      const timerecord& sw = rx.Sweeps[k];
      out << sw.PulseType << " !sweep" << k + 1 << " Pulse 0 - step, 1 - finite, 2 - user\n";
      if (sw.PulseType <= 1)
        out << Real(sw.Pulse) << " " << Real(sw.Pause) << " " << Real(sw.RampFront) << " "
            << Real(sw.RampBack) << " !tpulse, tpause, ramp front, rmp back (sec)\n";
      else
        out << Points(sw.UserShape, 5) << " !nodes of pulse shape t1 A1, t2 A2... tn An,  t(sec)\n";
    }

    std::ostringstream lines;
    int count = 0;
    if (TimeDomain) {
      const ararofdoubleM& sig = observed ? st.Data[1] : st.Calc[1];
      for (size_t j = 0; j < times; ++j) {
        if (At(st.Data[1], r, j) == MissingValue) continue;
        int gate = -1;
        const int sweep = FindChannelSweep(su, static_cast<int>(r), gate, ChannelKey(prof, j), prof.Times[j]);
        lines << ++count << " " << Real(prof.Times[j]) << " " << sweep << "  " << Real(At(sig, r, j)) << "  "
              << Real(At(st.Weights[1], r, j)) << "\n";
      }
    } else {
      const ararofdoubleM& mod = observed ? st.Data[0] : st.Calc[0];
      const ararofdoubleM& pha = observed ? st.Data[1] : st.Calc[1];
      const char* sep = observed ? "   " : "  ";
      for (size_t j = 0; j < times; ++j) {
        if (At(st.Data[0], r, j) == MissingValue && At(st.Data[1], r, j) == MissingValue) continue;
        lines << count++ << " " << Real(prof.Times[j]) << "  " << FloatToStrFixed(At(mod, r, j), 3, true)
              << "  " << FloatToStrFixed(At(pha, r, j), 3, true) << sep << Real(At(st.Weights[0], r, j))
              << sep << Real(At(st.Weights[1], r, j)) << "\n";
      }
    }
    out << count << " !number of points\n";
    out << (TimeDomain ? "#  t(sec) sweep  U(uV) weight" : "#  t(sec) mod phas mod_w phas_w") << "\n";
    out << lines.str();
  }
}

// ---------------------------------------------------------------- reading

// The keywords looked for are ASCII: only A..Z are lowered, whatever the
// locale, without a library call per character.
void LowerInPlace(std::string& s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
}

std::string Lower(std::string s) {
  LowerInPlace(s);
  return s;
}


int RoundToInt(double v) {
  int r = 0;
  return RoundToInt32(v, r) ? r : 0;
}

double Num(const arofdoubleM& a, size_t i, double otherwise = 0.0) { return i < a.size() ? a[i] : otherwise; }

arofcomplexM Pairs(const arofdoubleM& a) {
  arofcomplexM p;
  for (size_t i = 0; i + 1 < a.size(); i += 2) p.push_back({a[i], a[i + 1]});
  return p;
}

arofcomplexM ClosedRectangle(Complex c, const arofdoubleM& a) {
  const double sa = Num(a, 0), sb = a.size() >= 2 ? a[1] : sa;
  const Complex p0{c.Re - sa / 2, c.Im - sb / 2};
  return {
      p0, {c.Re + sa / 2, c.Im - sb / 2}, {c.Re + sa / 2, c.Im + sb / 2}, {c.Re - sa / 2, c.Im + sb / 2}, p0};
}

// A grounded line from its text: by length, by length and direction cosines, or by end points.
arofcomplexM LineGeometry(Complex c, const std::string& text, const arofdoubleM& a) {
  if (Has(text, "len_dircos")) {
    const double l = Num(a, 0), dx = Num(a, 1), dy = Num(a, 2);
    return {{c.Re - l * dx / 2, c.Im - l * dy / 2}, {c.Re + l * dx / 2, c.Im + l * dy / 2}};
  }
  if (Has(text, "length")) return {{c.Re - Num(a, 0) / 2, c.Im}, {c.Re + Num(a, 0) / 2, c.Im}};
  return {{Num(a, 0), Num(a, 1)}, {Num(a, 2), Num(a, 3)}};
}

void ReadTransmitter(multireceiver& su, Complex c, const std::string& text) {
  const arofdoubleM a = StrToFloatArray(text, 0);
  switch (su.TxType) {
    case TxVMD:
      su.TxGeometry = {c, c};
      break;
    case TxHED:
    case TxHMD:
      su.TxGeometry = {c, a.size() >= 4 ? Complex{a[2], a[3]} : Complex{Num(a, 0), Num(a, 1)}};
      break;
    case TxLine:
      su.TxGeometry = LineGeometry(c, text, a);
      break;
    case TxLoop:
      if (Has(text, "circle")) {
        MakeCircleLoop(4, c, su.TxGeometry, Num(a, 0));
      } else if (Has(text, "side")) {
        su.TxGeometry = ClosedRectangle(c, a);
      } else {
        su.TxGeometry = Pairs(a);
        if (!su.TxGeometry.empty() && !(su.TxGeometry.back() == su.TxGeometry.front()))
          su.TxGeometry.push_back(su.TxGeometry.front());
      }
      break;
    default:
      break;
  }
}

void ReadReceiverPoints(ABCDMNOPrecords& rx, Complex c, const std::string& text) {
  const arofdoubleM a = StrToFloatArray(text, 0);
  switch (rx.RxType) {
    case RxExy:
      rx.RxGeometry =
          a.size() == 4 ? arofcomplexM{{a[0], a[1]}, {a[2], a[3]}} : arofcomplexM{c, {Num(a, 0), Num(a, 1)}};
      break;
    case RxLineExy:
      rx.RxGeometry = LineGeometry(c, text, a);
      break;
    case RxLoopHz:
      if (Has(text, "side")) {
        rx.RxGeometry = ClosedRectangle(c, a);
      } else {
        rx.RxGeometry = Pairs(a);
        rx.RxGeometry.resize(4);
      }
      break;
    case RxHz:
      rx.RxGeometry = a.size() == 2 ? arofcomplexM{{a[0], a[1]}, {a[0], a[1]}} : arofcomplexM{c, c};
      break;
    case RxHxy:
      if (a.size() == 4)
        rx.RxGeometry = {{a[0], a[1]}, {a[2], a[3]}};
      else if (a.size() == 2)
        rx.RxGeometry = {c, {a[0], a[1]}};
      else
        rx.RxGeometry = {c, {0, 1}};
      break;
    default:
      break;
  }
}

void ReadSweepTiming(timerecord& sw, const std::string& text) {
  const arofdoubleM a = StrToFloatArray(text, 0);
  switch (sw.PulseType) {
    case PulseStep:
      sw.Pulse = 0;
      sw.Pause = 0;
      if (a.size() >= 4) {
        sw.Pulse = a[0];
        sw.Pause = a[1];
        sw.RampFront = a[2];
        sw.RampBack = a[3];
      }
      break;
    case PulseFinite:
      sw.Pulse = Num(a, 0);
      sw.Pause = Num(a, 1, sw.Pulse);
      sw.RampFront = Num(a, 2);
      sw.RampBack = Num(a, 3);
      break;
    case PulseUserDefined:
      sw.UserShape = Pairs(a);
      break;
    default:
      break;
  }
}

// Thrown inside the reader only, for a file that cannot be read; the caller
// turns it into a false result with the project untouched. Line is the
// 1-based line where the read stopped (0: not tied to a line).
struct BadFile {
  size_t line = 0;
  std::string why;
};

std::string FileText(const std::string& name, bool& ok, std::string* why = nullptr);

// The lines of one file with a cursor; a line that one step reads and the
// next step must see again is kept as `pending`. A file of valid UTF-8 is
// read from disk in pieces as the cursor moves (a survey file is some hundred
// megabytes, and the stations made from it are what should take the memory);
// any other text is decoded whole and held. Either way the lines and their
// counts are the same: a line ends at a line feed, without a carriage return
// before it.
class LineSource {
 public:
  // Text is the whole file, decoded; the lines are views into it, without line ends.
  explicit LineSource(std::string text) { HoldText(std::move(text)); }
  // The file of that name; `opened` false (and why) when it cannot be read.
  LineSource(const std::string& path, bool& opened, std::string* why = nullptr) {
    opened = OpenStream(path);
    if (opened) return;
    HoldText(FileText(path, opened, why));
  }
  ~LineSource() {
    if (fd_ >= 0) ::close(fd_);
  }
  LineSource(const LineSource&) = delete;  // the views point into this object's text
  LineSource& operator=(const LineSource&) = delete;
  bool AtEnd() const { return !pending_ && next_ >= lineCount_; }
  std::optional<std::string> TryNext() {
    std::string s;
    if (!TryNext(s)) return std::nullopt;
    return s;
  }
  // The same into a string the caller reuses; false at the end.
  bool TryNext(std::string& line) {
    if (pending_) {
      line = std::move(*pending_);
      pending_.reset();
      return true;
    }
    std::string_view v;
    if (!NextLine(v)) return false;
    line.assign(v);
    return true;
  }
  // A line the format requires: the end of the file here is a truncated file.
  std::string Next() {
    auto s = TryNext();
    if (!s) Refuse("the file ends inside a station's block");
    return std::move(*s);
  }
  void Keep(std::string s) { pending_ = std::move(s); }
  // Lines and bytes left, for checking counts before allocating.
  size_t Remaining() const { return lineCount_ - next_ + (pending_ ? 1 : 0); }
  size_t BytesLeft() const { return bytes_ - bytesTaken_ + (pending_ ? pending_->size() + 1 : 0); }
  size_t Bytes() const { return bytes_; }
  // The line last handed out (1-based).
  size_t LineNumber() const { return pending_ ? next_ : std::max<size_t>(next_, 1); }
  [[noreturn]] void Refuse(std::string why) const { throw BadFile{LineNumber(), std::move(why)}; }

 private:
  // Pieces of 4 MB, or the file's size for a small file.
  size_t piece_ = size_t{4} << 20;

  void HoldText(std::string text) {
    text_ = std::move(text);
    lines_.reserve(static_cast<size_t>(std::count(text_.begin(), text_.end(), '\n')) + 1);
    for (size_t pos = 0; pos < text_.size();) {
      const size_t nl = text_.find('\n', pos);
      const size_t end = nl == std::string::npos ? text_.size() : nl;
      size_t len = end - pos;
      if (len > 0 && text_[pos + len - 1] == '\r') --len;
      lines_.emplace_back(text_.data() + pos, len);
      bytes_ += len + 1;
      if (nl == std::string::npos) break;
      pos = nl + 1;
    }
    lineCount_ = lines_.size();
  }

  // The next line of either kind; false at the end.
  bool NextLine(std::string_view& v) {
    if (next_ >= lineCount_) return false;
    if (fd_ < 0) {
      v = lines_[next_++];
    } else if (!StreamLine(v)) {
      return false;
    }
    bytesTaken_ += v.size() + 1;
    return true;
  }

  // Reads the next piece after the bytes not yet used; false at the file's end.
  bool Refill() {
    if (eof_) return false;
    buf_.erase(0, start_);
    start_ = 0;
    const size_t have = buf_.size();
    buf_.resize(have + piece_);
    ssize_t n;
    do {
      n = ::read(fd_, buf_.data() + have, piece_);
    } while (n < 0 && errno == EINTR);
    buf_.resize(have + static_cast<size_t>(std::max<ssize_t>(n, 0)));
    if (n <= 0) eof_ = true;
    return n > 0;
  }

  bool StreamLine(std::string_view& v) {
    for (;;) {
      const size_t nl = buf_.find('\n', start_);
      if (nl != std::string::npos || (eof_ && start_ < buf_.size())) {
        const size_t end = nl == std::string::npos ? buf_.size() : nl;
        size_t len = end - start_;
        if (len > 0 && buf_[start_ + len - 1] == '\r') --len;
        v = std::string_view(buf_.data() + start_, len);
        start_ = nl == std::string::npos ? buf_.size() : nl + 1;
        ++next_;
        return true;
      }
      if (!Refill()) {
        // A file that shrank since it was counted ends here.
        if (start_ >= buf_.size()) {
          lineCount_ = next_;
          return false;
        }
      }
    }
  }

  // Counts the lines and bytes of a file of valid UTF-8 and leaves it open
  // at its start (after a byte-order mark); false for a file to be decoded
  // whole (another encoding, or no regular file).
  bool OpenStream(const std::string& path) {
    // Not held by a named pipe that nothing writes to (it is no regular file
    // and is refused below).
    fd_ = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    struct stat st {};
    if (fd_ < 0 || ::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) return Unstream();
    ::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL) & ~O_NONBLOCK);
    piece_ = std::clamp<size_t>(static_cast<size_t>(st.st_size) + 1, 4096, piece_);
    size_t lines = 0, bytes = 0;
    bool first = true;
    for (;;) {
      const bool more = Refill();
      if (first && buf_.compare(0, 3, "\xEF\xBB\xBF") == 0) start_ = 3;
      first = false;
      // Whole lines only: a line feed never sits inside a multi-byte character.
      const size_t cut = more ? buf_.rfind('\n') : buf_.size() - 1;
      if (cut == std::string::npos || cut < start_) {
        if (more) continue;
        if (start_ >= buf_.size()) break;
      }
      const size_t upto = std::min(buf_.size(), cut + 1);
      const std::string_view part(buf_.data() + start_, upto - start_);
      if (!IsValidUtf8(part)) return Unstream();
      for (size_t pos = 0; pos < part.size();) {
        const size_t nl = part.find('\n', pos);
        const size_t end = nl == std::string_view::npos ? part.size() : nl;
        size_t len = end - pos;
        if (len > 0 && part[pos + len - 1] == '\r') --len;
        ++lines;
        bytes += len + 1;
        if (nl == std::string_view::npos) break;
        pos = nl + 1;
      }
      start_ = upto;
      if (!more) break;
    }
    if (::lseek(fd_, 0, SEEK_SET) != 0) return Unstream();
    buf_.clear();
    start_ = 0;
    eof_ = false;
    lineCount_ = lines;
    bytes_ = bytes;
    // The byte-order mark is skipped again on the first piece.
    if (Refill() && buf_.compare(0, 3, "\xEF\xBB\xBF") == 0) start_ = 3;
    return true;
  }
  bool Unstream() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    buf_.clear();
    buf_.shrink_to_fit();
    start_ = 0;
    eof_ = false;
    return false;
  }

  // Held text
  std::string text_;
  std::vector<std::string_view> lines_;
  // Streamed file
  int fd_ = -1;
  std::string buf_;
  size_t start_ = 0;  // next unread byte of buf_
  bool eof_ = false;

  size_t lineCount_ = 0;  // lines of the file
  size_t bytes_ = 0;      // bytes of its lines, line ends counted as one
  size_t bytesTaken_ = 0;
  size_t next_ = 0;
  std::optional<std::string> pending_;
};

// Numbers of a required set-up line; fewer than `need` is a garbled file.
arofdoubleM Numbers(const LineSource& src, const std::string& line, size_t need) {
  arofdoubleM a = StrToFloatArray(line, 0);
  if (a.size() < need) src.Refuse("too few numbers");
  return a;
}

// A count of records that each take at least `linesEach` further lines and
// `bytesEach` further bytes of the file.
size_t Count(double v, const LineSource& src, size_t linesEach, size_t bytesEach) {
  if (!std::isfinite(v) || v < 0) src.Refuse("a count that is no number of records");
  const double n = std::nearbyint(v);
  if (n * static_cast<double>(linesEach) > static_cast<double>(src.Remaining()) ||
      n * static_cast<double>(bytesEach) > static_cast<double>(src.BytesLeft()))
    src.Refuse("a count larger than the file can hold");
  return static_cast<size_t>(n);
}

struct Columns {
  int signal = -1, weight = -1, sweep = -1, window = -1;             // time domain
  int phase = -1, module = -1, phaseWeight = -1, moduleWeight = -1;  // frequency domain
  double signalFactor = 1.0, timeFactor = 1.0;
  size_t words = 0;
};

Columns FindColumns(const std::string& header, bool timeDomain) {
  const std::string h = Lower(header);
  const arofstrM words = StrToStrArrayNoEmpty(h, 0);
  Columns c;
  c.words = words.size();
  auto first = [&](auto pred) {
    for (size_t i = 0; i < words.size(); ++i)
      if (pred(words[i])) return static_cast<int>(i);
    return -1;
  };
  auto has = [](const std::string& w, const char* k) { return w.find(k) != std::string::npos; };
  if (timeDomain) {
    c.signal = first([&](const std::string& w) { return has(w, "u("); });
    c.weight = first([&](const std::string& w) { return has(w, "weig"); });
    c.sweep = first([&](const std::string& w) { return has(w, "swee"); });
    c.window = first([&](const std::string& w) { return has(w, "window"); });
  } else {
    c.phase = first([&](const std::string& w) { return has(w, "phas") && !has(w, "w"); });
    c.module = first([&](const std::string& w) { return has(w, "mod") && !has(w, "w"); });
    c.phaseWeight = first([&](const std::string& w) { return has(w, "phas") && has(w, "w"); });
    c.moduleWeight = first([&](const std::string& w) { return has(w, "mod") && has(w, "w"); });
    if (c.moduleWeight < 0)
      c.moduleWeight = first([&](const std::string& w) { return has(w, "weig") && !has(w, "mod"); });
  }
  if (Has(h, "nv"))
    c.signalFactor = 1000;
  else if (Has(h, "mv"))
    c.signalFactor = 0.001;
  else if (Has(h, "uv") || Has(h, "mkv"))
    c.signalFactor = 1;
  else if (Has(h, "(v"))
    c.signalFactor = 1e-6;
  if (Has(h, "msec"))
    c.timeFactor = 1000;
  else if (Has(h, "usec"))
    c.timeFactor = 1e6;
  return c;
}

struct ReadState {
  ProfileData& prof;
  bool timeDomain;
  bool bfield;
  // Values the curves and copied gates of the read hold, and what they may.
  size_t values = 0;
  size_t budget = 0;
  const LineSource* src = nullptr;

  void Charge(size_t n) {
    values += n;
    if (values > budget) src->Refuse("its time channels would need far more memory than the file's size allows");
  }
};

void EnsureChannel(ReadState& rs, StationData& st, size_t rows, size_t ch) {
  for (int c = 0; c < 2; ++c) {
    for (size_t r = 0; r < rows; ++r) {
      if (st.Data[c][r].size() <= ch) {
        rs.Charge(3 * (ch + 1 - st.Data[c][r].size()));
        st.Data[c][r].resize(ch + 1, MissingValue);
      }
      if (st.Calc[c][r].size() <= ch) st.Calc[c][r].resize(ch + 1, MissingValue);
      if (st.Weights[c][r].size() <= ch) st.Weights[c][r].resize(ch + 1, 1.0);
    }
  }
}

// FindOrAddChannel within the grid's limit.
int Channel(ReadState& rs, double t, double key) {
  const size_t before = rs.prof.Times.size();
  const int ch = FindOrAddChannel(rs.prof.Times, rs.prof.Currents, t, key, 0.001);
  if (rs.prof.Times.size() > before && rs.prof.Times.size() > kMaxChannels)
    rs.src->Refuse("more than " + std::to_string(kMaxChannels) + " time channels");
  return ch;
}

// Reads the data lines of receiver i. The count of points the file announces
// is not what ends them; but a file that ends before that many lines came is
// cut off inside the block.
void ReadDataLines(LineSource& src, ReadState& rs, StationData& st, size_t i, size_t rows, const Columns& col,
                   double announced) {
  ABCDMNOPrecords& rx = st.Setup.Receivers[i];
  size_t taken = 0;
  const auto cutOff = [&] {
    return src.AtEnd() && announced != MissingValue && static_cast<double>(taken) < announced;
  };
  // The stations of a survey share their channels: once the grid is known,
  // the rows and the gates take its length in one allocation each instead of
  // growing gate by gate (the rows end at the grid's length in any case).
  const size_t grid = rs.prof.Times.size();
  if (grid > 0) {
    rx.Gates.reserve(grid);
    for (int c = 0; c < 2 && i < rows; ++c) {
      for (size_t r = 0; r < rows; ++r) {
        st.Data[c][r].reserve(grid);
        st.Calc[c][r].reserve(grid);
        st.Weights[c][r].reserve(grid);
      }
    }
  }
  // One line, its lower-case copy, its words and values, reused line after line.
  std::string line, low;
  std::vector<std::string_view> words;
  arofdoubleM v;
  while (src.TryNext(line)) {
    low.assign(line);
    LowerInPlace(low);
    if (Has(low, "receiver") || Has(low, "extended") || Has(low, "title")) {
      src.Keep(std::move(line));
      return;
    }
    SplitWords(low, words);
    if (words.size() != col.words) {
      // Ends this receiver's data; the line is dropped.
      if (cutOff()) src.Refuse("the file ends inside a station's block");
      return;
    }
    ++taken;
    v.resize(words.size());
    for (size_t k = 0; k < words.size(); ++k) v[k] = StrToFloatOrMissing(words[k], false, 0, 0);
    auto value = [&](int c) { return c >= 0 ? v[static_cast<size_t>(c)] : MissingValue; };
    const double raw = v.size() > 1 ? v[1] : MissingValue;
    if (raw == MissingValue) continue;
    if (rs.timeDomain) {
      const double s = col.sweep >= 0 ? value(col.sweep) : 1.0;
      const int sweep = s == MissingValue ? 1 : RoundToInt(s);
      const double t = raw / col.timeFactor;
      const int ch = Channel(rs, t, sweep);
      if (ch < 0) continue;
      tttkrecord g;
      g.Time = t;
      g.Sweep = std::max(0, sweep - 1);
      if (!rx.Sweeps.empty())
        g.Pulse = rx.Sweeps[std::min(static_cast<size_t>(g.Sweep), rx.Sweeps.size() - 1)].Pulse;
      if (col.window >= 0) g.Window = value(col.window);
      rx.Gates.push_back(g);
      if (i >= rows) continue;
      EnsureChannel(rs, st, rows, static_cast<size_t>(ch));
      st.Weights[1][i][ch] = col.weight >= 0 ? value(col.weight) : 1.0;
      if (col.signal >= 0) {
        const double u = value(col.signal);
        st.Data[1][i][ch] = u == MissingValue ? u : u / col.signalFactor;
      }
    } else {
      const int ch = Channel(rs, raw, 1);
      if (ch < 0 || i >= rows) continue;
      EnsureChannel(rs, st, rows, static_cast<size_t>(ch));
      if (col.phase >= 0) st.Data[1][i][ch] = value(col.phase);
      if (col.module >= 0) st.Data[0][i][ch] = value(col.module);
      if (col.moduleWeight >= 0) st.Weights[0][i][ch] = value(col.moduleWeight);
      if (col.phaseWeight >= 0)
        st.Weights[1][i][ch] = value(col.phaseWeight);
      else if (col.moduleWeight >= 0)
        st.Weights[1][i][ch] = value(col.moduleWeight);
    }
  }
  if (cutOff()) src.Refuse("the file ends inside a station's block");
}

void ReadReceiver(LineSource& src, ReadState& rs, StationData& st, size_t i, size_t D) {
  multireceiver& su = st.Setup;
  ABCDMNOPrecords& rx = su.Receivers[i];
  std::string line = Lower(src.Next());
  if (Has(line, "extended")) {
    rx.TxGeometry = Pairs(StrToFloatArray(line, 0));
    rx.TxType = su.TxType;
    line = Lower(src.Next());
    if (Has(line, "typesource")) {
      rx.TxType = RoundToInt(Numbers(src, line, 1)[0]);
      line = Lower(src.Next());
    }
    // A loop is written without its closing corner; the receiver's own type decides.
    if (rx.TxType == TxLoop && !rx.TxGeometry.empty()) rx.TxGeometry.push_back(rx.TxGeometry.front());
  }
  rx.RxType = RoundToInt(Numbers(src, line, 1)[0]);
  rx.DfDt = rx.RxType > 1 && !rs.bfield;
  const arofdoubleM r4 = Numbers(src, src.Next(), 2);
  su.RxElevation = Num(r4, 2);
  ReadReceiverPoints(rx, {r4[0], r4[1]}, Lower(src.Next()));
  if (i >= D) {
    // Copies of receiver 0's gates and sweeps: a short line may stand for
    // many values, so they count against the read's memory.
    rs.Charge(4 * (su.Receivers[0].Gates.size() + su.Receivers[0].Sweeps.size()));
    rx.Gates = su.Receivers[0].Gates;
    rx.Sweeps = su.Receivers[0].Sweeps;
    return;
  }
  // A sweep takes two lines: its pulse type (a number and a line end) and its timing.
  const size_t sweeps = Count(Numbers(src, src.Next(), 1)[0], src, 2, 3);
  rx.Sweeps.assign(sweeps, timerecord{});
  for (timerecord& sw : rx.Sweeps) {
    sw.Pulses = 0;  // not carried by the file
    sw.PulseType = RoundToInt(Numbers(src, src.Next(), 1)[0]);
    ReadSweepTiming(sw, src.Next());
  }
  // The number of points: the data lines themselves decide, but a file that
  // ends before that many is cut off.
  const arofdoubleM points = StrToFloatArray(src.Next(), 0);
  const double announced = points.empty() || !(points[0] >= 0) ? MissingValue : points[0];
  const Columns col = FindColumns(src.Next(), rs.timeDomain);
  ReadDataLines(src, rs, st, i, st.Data[1].size(), col, announced);
}

std::string TitleFrom(const std::string& line) {
  const arofstrM words = StrToStrArray(line, 0);
  if (words.empty()) return {};
  if (words.size() == 1) return Lower(words[0]).rfind("title", 0) == 0 ? std::string() : words[0];
  std::string title;
  for (size_t i = 1; i < words.size(); ++i) {
    if (i > 1) title += ' ';
    title += words[i];
  }
  // The writer's single blank after "title:" and a blank ending the line carry no text.
  while (!title.empty() && title.back() == ' ') title.pop_back();
  return title;
}

void ReadStation(LineSource& src, ReadState& rs) {
  // Read in place: a file refused half-way is dropped with the whole new state.
  StationData& st = rs.prof.Stations.vec().emplace_back();
  st.Title = TitleFrom(src.Next());
  std::string line = src.Next();
  if (Has(Lower(line), "extra")) {
    st.TopLayer = StrToFloatArray(line, 0);
    line = src.Next();
  }
  const arofdoubleM s2 = Numbers(src, line, 1);
  st.Position = st.X = s2[0];
  st.Y = Num(s2, 1);
  st.TopDepth = Num(s2, 2);
  multireceiver& su = st.Setup;
  su.TxTypeSaved = RoundToInt(Numbers(src, src.Next(), 1)[0]);
  // Negated in 64 bits: the file may hold the least int, whose negation
  // has no int.
  su.TxType = static_cast<int>(
      std::min<long long>(std::llabs(static_cast<long long>(su.TxTypeSaved)), std::numeric_limits<int>::max()));
  const arofdoubleM s4 = Numbers(src, src.Next(), 2);
  su.TxElevation = Num(s4, 2);
  ReadTransmitter(su, {s4[0], s4[1]}, Lower(src.Next()));
  const arofdoubleM s6 = Numbers(src, src.Next(), 1);
  // A receiver takes three lines: its type (a number), its centre (two
  // numbers) and its points (possibly empty).
  const size_t receivers = Count(s6[0], src, 3, 7);
  su.Mode = RoundToInt(Num(s6, 1));
  st.AppResFilter = 0;
  size_t D = receivers;
  if (su.Mode == 1 || su.Mode == 2) D = 1;
  if (su.Mode == 3) D = 2;
  for (int c = 0; c < 2; ++c) {
    st.Data[c].assign(D, {});
    st.Calc[c].assign(D, {});
    st.Weights[c].assign(D, {});
  }
  // Receivers join as they are read, so a count the file does not keep to
  // costs no more than what the file holds.
  su.Receivers.reserve(std::min<size_t>(receivers, 64));
  for (size_t i = 0; i < receivers; ++i) {
    su.Receivers.emplace_back();
    ReadReceiver(src, rs, st, i, D);
  }
  st.ComponentUsed = {true, true};
  st.ParamActive[0] = true;
}

// The file's text, decoded to UTF-8 (older files may be Windows-1251).
std::string FileText(const std::string& name, bool& ok, std::string* why) {
  std::string text;
  ok = ReadWholeFile(name, text, why);
  if (ok) DecodeEightBitTextInPlace(text);
  return text;
}

// Reads one file into the new state; false for a file that is not a
// field-data file. Budget is what the curves of the read may take (in
// values); it grows by this file's share.
bool ReadOneFile(const std::string& name, ProfileData& prof, bool& timeDomain, size_t& budget,
                 OpenProgress& progress) {
  bool opened = false;
  std::string why;
  LineSource src(name, opened, &why);
  if (!opened) {
    // A device such as /dev/zero or a pipe is no file of data: it is refused
    // before a byte of it is read.
    const size_t reason = why.rfind(": ");
    throw BadFile{0, reason == std::string::npos ? "the file cannot be read" : why.substr(reason + 2)};
  }
  auto first = src.TryNext();
  if (!first) return false;
  const std::string l1 = Lower(*first);
  if (!Has(l1, "tem3")) return false;
  ReadState rs{prof, !Has(l1, "freq"), Has(l1, "bfield")};
  rs.src = &src;
  rs.budget = budget + kValuesPerByte * src.Bytes();
  timeDomain = rs.timeDomain;
  const arofdoubleM n = StrToFloatArray(src.Next(), 0);
  const long stations = n.empty() ? 0 : RoundToInt(n[0]);
  // Room for the stations announced, as far as the rest of the file can hold
  // them (a station takes six lines and a dozen bytes at least): the records
  // are large, and moving them on every growth of the array costs more than
  // reading them. Only a hint; without the room the array grows as it reads.
  if (stations > 0) {
    const size_t room = std::min({static_cast<size_t>(stations), src.Remaining() / 6, src.BytesLeft() / 12});
    try {
      ReserveStations(prof.Stations.vec(), prof.Stations.size() + room);
    } catch (const std::bad_alloc&) {
    }
  }
  OfferHeapForHugePages();
  const size_t bytes = src.Bytes();
  long read = 0;
  for (; read < stations && !src.AtEnd(); ++read) {
    ReadStation(src, rs);
    OfferHeapForHugePages();
    if (!progress.Step(bytes - src.BytesLeft(), bytes)) throw OpeningStopped{};
  }
  // The writer gives the count of the stations it writes: a file that ends
  // before them all was cut off (a save that did not finish, a copy that
  // stopped), and its stations are not the survey.
  if (read < stations)
    src.Refuse("the file ends after " + std::to_string(read) + " of its " + std::to_string(stations) +
               " stations");
  if (!progress.Step(bytes, bytes)) throw OpeningStopped{};
  budget = rs.budget;
  return true;
}

std::string ReadErrorText(const std::string& file, const BadFile& bad) {
  std::string detail;
  if (bad.line > 0) detail = "line " + std::to_string(bad.line);
  if (!bad.why.empty()) detail += (detail.empty() ? "" : ": ") + bad.why;
  return DataFileErrorText(file, detail);
}

void FitToChannels(arofdoubleM& row, size_t n, double fill) { row.resize(n, fill); }

}  // namespace

std::string DataFileErrorText(const std::string& FileName, const std::string& Detail) {
  std::string text = kReadError;
  if (!FileName.empty()) text += "\n" + FileName;
  if (!Detail.empty()) text += (FileName.empty() ? "\n" : ", ") + Detail;
  return text;
}

int FindOrAddChannel(arofdoubleM& Times, arofdoubleM& Keys, double Time, double Key, double Tol) {
  if (Time == MissingValue) return -1;
  const auto close = [Tol](double a, double b) {
    return std::fabs(a - b) / std::max({std::fabs(a), std::fabs(b), 1e-30}) < Tol;
  };
  for (size_t i = 0; i < Times.size(); ++i) {
    const double k = i < Keys.size() ? Keys[i] : 0.0;
    if (close(Times[i], Time) && close(k, Key)) return static_cast<int>(i);
  }
  Keys.resize(Times.size());
  Times.push_back(Time);
  Keys.push_back(Key);
  return static_cast<int>(Times.size()) - 1;
}

bool WriteTdfFile(const std::string& FileName, po& P, bool Observed, std::string* Message) {
  StoreCurrentLine(P);
  const ProfileData& prof = P.Profile;
  // A survey of many thousand stations takes seconds to format: the file is
  // written in pieces as the stations are formatted (never the whole text in
  // memory), the status bar shows the percentage of stations written, and
  // Stop ends the save with the file as it was (the pieces go to a temporary
  // file that replaces it only at the end).
  AtomicFileWriter file;
  if (!file.Open(FileName, Message)) return false;
  std::ostringstream out;
  if (TimeDomain) {
    const bool bfield = !prof.AllStations.empty() && !prof.AllStations[0].Setup.Receivers.empty() &&
                        !prof.AllStations[0].Setup.Receivers[0].DfDt;
    out << (bfield ? "qorvtem3.0 bfield" : "qorvtem3.0") << "\n";
  } else {
    out << "qorvtem3.0  frequency domain\n";
  }
  const size_t all = prof.AllStations.size();
  out << all << " !number of sounging\n";
  ProgressObserver& progress = CurrentProgress();
  const size_t cut = FileName.find_last_of('/');
  const std::string shown = "Saving " + (cut == std::string::npos ? FileName : FileName.substr(cut + 1)) + ": ";
  // A stop asked before the save began was meant for something else.
  StopRequested = false;
  constexpr std::streamoff kPiece = 1 << 18;
  long long percent = -1;
  bool written = true, stopped = false;
  for (size_t i = 0; i < all && written && !stopped; ++i) {
    WriteStation(out, prof.AllStations[i], prof, Observed);
    if (out.tellp() >= kPiece || i + 1 == all) {
      written = file.Write(out.str());
      out.str(std::string());
    }
    const long long now = static_cast<long long>(100 * (i + 1) / all);
    if (now != percent) {
      percent = now;
      progress.Progress(5, shown + std::to_string(percent) + " %");
    }
    stopped = progress.StopPolled();
  }
  if (all == 0) written = file.Write(out.str());
  if (percent >= 0) progress.Progress(5, "");
  if (stopped) {
    StopRequested = false;
    file.Abandon();
    if (Message) *Message = SavingStoppedText(FileName);
    return false;
  }
  // After a failed write Commit reports the reason and removes the temporary.
  return file.Commit(Message) && written;
}

namespace {
// A copy of the survey's values without its stations (both sets empty).
ProfileData WithoutStations(ProfileData& prof) {
  StationArray all, working;
  all.ShareWith(prof.AllStations);
  working.ShareWith(prof.Stations);
  prof.AllStations = arStationData{};
  prof.Stations = arStationData{};
  struct PutBack {
    ProfileData& p;
    StationArray &all, &working;
    ~PutBack() {
      p.AllStations.ShareWith(all);
      p.Stations.ShareWith(working);
    }
  } putBack{prof, all, working};
  ProfileData copy = prof;
  copy.Stations.ShareWith(copy.AllStations);
  return copy;
}
}  // namespace

bool ReadTdfFiles(const std::string& FileName, po& P, std::string* Message) {
  bool replace = P.Profile.Stations.empty();
  if (!replace) replace = !CurrentPrompt().AskYesNo("Add data in existing project", true);

  // Everything is read into a new state; the project changes only when all
  // files read. Stations that are to be replaced are not copied first.
  ProfileData work = replace ? WithoutStations(P.Profile) : P.Profile;
  size_t oldStations = 0, oldChannels = 0;
  if (replace) {
    work.Stations.clear();
    work.Times.clear();
    work.Currents.clear();
    work.Lines.clear();
  } else {
    work.Stations = arStationData(work.AllStations.vec());
    oldStations = work.Stations.size();
    oldChannels = work.Times.size();
  }
  work.HasCurrents = true;
  work.Currents.resize(work.Times.size(), 1.0);

  const arofstrM files = SelectedFiles.empty() ? arofstrM{FileName} : SelectedFiles;
  bool timeDomain = TimeDomain;
  // The curves may take a fixed allowance and what each file's size allows
  // on top of what the project already holds.
  const auto valuesOf = [](const StationArray& set, size_t channels) {
    size_t v = 0;
    for (const StationData& st : set) v += 7 * channels * st.Data[1].size();
    return v;
  };
  size_t budget = kBaseValues;
  std::string current = files.empty() ? FileName : files[0];
  try {
    for (const std::string& name : files) {
      current = name;
      OpenProgress progress(OpeningText(name));
      if (!ReadOneFile(name, work, timeDomain, budget, progress)) {
        if (Message) *Message = DataFileErrorText(name, "line 1: no \"tem3\" signature");
        return false;
      }
    }
    // Every station gets the whole grid below: refuse before it is allocated.
    const size_t before = replace ? 0 : valuesOf(P.Profile.AllStations, oldChannels);
    if (valuesOf(work.Stations, work.Times.size()) > before + budget)
      throw BadFile{0, "its time channels would need far more memory than the file's size allows"};
  } catch (const OpeningStopped&) {
    if (Message) *Message = OpeningStoppedText(current);
    return false;
  } catch (const BadFile& bad) {
    if (Message) *Message = ReadErrorText(current, bad);
    return false;
  } catch (const std::bad_alloc&) {
    if (Message) *Message = DataFileErrorText(current, "out of memory");
    return false;
  }
  if (work.Stations.empty()) {
    if (Message) *Message = DataFileErrorText(files.size() == 1 ? files[0] : FileName, "no station");
    return false;
  }

  const size_t n = work.Times.size();
  for (size_t k = 0; k < work.Stations.size(); ++k) {
    StationData& st = work.Stations[k];
    st.AppResFilter = -1;
    for (int c = 0; c < 2; ++c) {
      for (arofdoubleM& row : st.Data[c]) FitToChannels(row, n, MissingValue);
      for (arofdoubleM& row : st.Calc[c]) FitToChannels(row, n, MissingValue);
      for (arofdoubleM& row : st.Weights[c]) FitToChannels(row, n, 1.0);
      if (k < oldStations) {
        for (size_t j = oldChannels; j < n; ++j) {
          for (arofdoubleM& row : st.Data[c]) row[j] = MissingValue;
          for (arofdoubleM& row : st.Calc[c]) row[j] = MissingValue;
          for (arofdoubleM& row : st.Weights[c]) row[j] = 1.0;
        }
      }
    }
    FitToChannels(st.PseudoDepth, n, 0.0);
    st.ResponseValid = false;
    st.Setup.Prepared = false;
  }

  P.Profile = std::move(work);
  TimeDomain = timeDomain;
  ReplaceProject = replace;
  return true;
}
