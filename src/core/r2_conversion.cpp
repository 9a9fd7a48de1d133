/*
 * Turns the text of an .r2 file into field-data text in memory, then writes it out in one go.
 * R2AsTdf reads three header lines (pulse, electrode coordinates, gate times) that hold for the
 * whole file, then walks the brace blocks and lets Receiver write the two receiver parts of each.
 * WriteR2AsTdf puts the result where the caller says, while ConvertR2ToTdf first reserves a unique
 * name in the folder that UserTempFolder has checked.
 */
#include "core/r2_conversion.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "core/atomic_file.h"
#include "core/number_text.h"
#include "core/text_lines.h"

namespace {


// A number missing from a short line counts as 0, so the fixed indices used below never read past
// the end.
double At(const arofdoubleM& v, size_t i) { return i < v.size() ? v[i] : 0.0; }

// One receiver of the converted sounding: the line from electrode a to b.
void Receiver(std::string& out, const arofdoubleM& g, size_t a, size_t b, double pulse,
              const arofdoubleM& times, const arofstrM& words) {
  const double ax = At(g, a), ay = At(g, a + 1), bx = At(g, b), by = At(g, b + 1);
  // The type line names itself, so that the reader takes it for the second
  // receiver as well as for the first.
  out += "1 !type of receiver/Line Exy\n";
  out += FloatToStr23((ax + bx) / 2) + " " + FloatToStr23((ay + by) / 2) + " 0  !receiver center\n";
  out += FloatToStr23(ax) + " " + FloatToStr23(ay) + " " + FloatToStr23(bx) + " " + FloatToStr23(by) + "\n";
  out += "1\n1\n";
  out += FloatToStr23(pulse) + " " + FloatToStr23(pulse) + " 0 0\n";
  // A values line shorter than the gate list gives only the gates it covers.
  const size_t n = std::min(times.size(), words.size() > 0 ? words.size() - 1 : 0);
  // The first word is the label of the line, so value k sits at words[k + 1]. With 5 gate times
  // and a label plus 3 values, n is min(5, 3) = 3.
  out += std::to_string(n) + " !number of points\n";
  out += "#  t(sec) sweep  U(V)\n";
  for (size_t k = 0; k < n; ++k)
    out += std::to_string(k + 1) + " " + FloatToStr23(times[k]) + " 1 " + words[k + 1] + "\n";
}

}  // namespace

std::string UserTempFolder() {
  std::error_code ec;
  const std::filesystem::path base = std::filesystem::temp_directory_path(ec);
  if (ec) return {};
  // The result of mkdir is ignored because the folder may exist from an earlier run; the check
  // below decides. It uses lstat, which does not follow a symbolic link, so a link under this name
  // is refused.
  const std::string dir = (base / ("qorvtem1d-" + std::to_string(::getuid()))).string();
  ::mkdir(dir.c_str(), 0700);
  struct stat st {};
  // Only a real folder of our own, closed to others, is used.
  if (::lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid() ||
      (st.st_mode & 077) != 0)
    return {};
  return dir;
}

namespace {

// The field-data text of an .r2 file's contents.
std::string R2AsTdf(const std::string& text) {
  const arofstrM lines = SplitTextLines(text);
  long blocks = 0;
  for (const auto& l : lines)
    if (Has(l, "{")) ++blocks;
  std::string out = "qorvtem3.0\n" + std::to_string(blocks - 1) + "\n";
  if (lines.size() >= 3) {
    const arofdoubleM a = StrToFloatArray(lines[0], 0);
    const double pulse = At(a, 0);
    const arofdoubleM g = StrToFloatArray(lines[1], 0);
    const arofdoubleM times = StrToFloatArray(lines[2], 0);
    size_t i = 3;
    while (i < lines.size()) {
      while (i < lines.size() && !Has(lines[i], "{")) ++i;
      // The title and the position follow the brace line, so a block cut off before them ends the
      // conversion.
      if (i + 2 >= lines.size()) break;
      const std::string title = lines[i + 1];
      const arofdoubleM pos = StrToFloatArray(lines[i + 2], 0);
      i += 3;
      arofstrM rx1, rx2;
      bool closed = false;
      for (; i < lines.size(); ++i) {
        const std::string low = LowerText(lines[i]);
        if (Has(low, "}")) {
          closed = true;
          ++i;
          break;
        }
        if (Has(low, "e(t")) rx1 = StrToStrArrayNoEmpty(low, 0);
        if (Has(low, "es")) rx2 = StrToStrArrayNoEmpty(low, 0);
      }
      // Without a closing brace the text has run out, and the partial sounding is dropped. A
      // closed block lacking either receiver line is skipped, and the walk goes on.
      if (!closed) break;
      if (rx1.empty() || rx2.empty()) continue;
      out += "title: " + title + "\n";
      // The first position number is scaled by 1000, so 1.5 is written as 1500; the second is
      // written unscaled as the third coordinate.
      out += FloatToStr23(At(pos, 0) * 1000) + " 0 " + FloatToStr23(At(pos, 1)) + " !XYZ\n";
      out += "2  !type of transmitter\n";
      out += FloatToStr23((At(g, 0) + At(g, 2)) / 2) + " " + FloatToStr23((At(g, 1) + At(g, 3)) / 2) +
             " 0  !transmitter center\n";
      out += FloatToStr23(At(g, 2)) + " " + FloatToStr23(At(g, 3)) + " " + FloatToStr23(At(g, 0)) + " " +
             FloatToStr23(At(g, 1)) + "\n";
      out += "2 3\n";
      // The two dipoles share the electrode at g[6], g[7]: the first runs from g[4] to it, the
      // second from it to g[8].
      Receiver(out, g, 4, 6, pulse, times, rx1);
      Receiver(out, g, 6, 8, pulse, times, rx2);
    }
  }
  return out;
}

}  // namespace

bool WriteR2AsTdf(const std::string& FileName, const std::string& TdfFile, std::string* Message) {
  std::string text;
  if (!ReadWholeFile(FileName, text, Message)) return false;
  return WriteFileAtomically(TdfFile, R2AsTdf(text), Message);
}

bool ConvertR2ToTdf(const std::string& FileName, std::string& TdfFile, std::string* Message) {
  std::string text;
  if (!ReadWholeFile(FileName, text, Message)) return false;
  const std::string dir = UserTempFolder();
  if (dir.empty()) {
    if (Message) *Message = "No private temporary folder for the converted data";
    return false;
  }
  std::string name = dir + "/tmp-XXXXXX.tdf";
  // The 4 is the length of ".tdf", which must stay behind the six replaced characters. The call
  // creates the file and writes the final name into the string.
  const int fd = ::mkstemps(name.data(), 4);
  if (fd < 0) {
    if (Message) *Message = "Cannot create a temporary file in " + dir;
    return false;
  }
  ::close(fd);
  if (!WriteFileAtomically(name, R2AsTdf(text), Message)) {
    ::unlink(name.c_str());
    return false;
  }
  // Set only on success, so after a failure the caller's name is unchanged and there is no file to
  // remove.
  TdfFile = name;
  return true;
}
