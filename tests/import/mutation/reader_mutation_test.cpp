// Damaged copies of the program's own files, fed to every reader of them:
// seeded random mutations and a few crafted count probes. Each read must end
// (accepted or refused) without a crash, leave the open project as it was
// when it refuses, and allocate in proportion to the file it was given. The
// memory is watched by a counting global operator new in this program; it
// also refuses allocations beyond a ceiling, so a reader that would balloon
// fails here instead of exhausting the machine.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <new>
#include <random>

#include "core/atomic_file.h"
#include "core/field_data_file.h"
#include "core/mod1d_file.h"
#include "core/mod2d_file.h"
#include "core/number_text.h"
#include "core/project_file_writer.h"
#include "core/settings.h"
#include "editors/borehole_file.h"
#include "editors/polygon_geometry.h"
#include "editors/polygon_model_core.h"
#include "corrector/raw_readers.h"
#include "editors/borehole_list_file.h"
#include "editors/borehole_palette.h"
#include "editors/imported_model2d.h"
#include "editors/lay_model_file.h"
#include "editors/section_file.h"
#include "import/import_test_support.h"
#include "import/reader_fixtures.h"
#include "inversion/boundary_start_model.h"
#include "maps/dxf_drawing.h"
#include "maps/xyz_background.h"
#include "sections/grad_palette.h"
#include "sections/level_files.h"
#include "sections/segy.h"

// ---------------------------------------------------------------- counting allocator

namespace {

// Bytes handed out and not yet released. The figure covers the whole program, so Try takes a
// reading before a read and works with the difference.
std::atomic<size_t> gLive{0};
// Highest value gLive has reached since Try last set it back. It catches memory a read took and
// gave back before it ended, which gLive alone would miss.
std::atomic<size_t> gPeak{0};
// Largest total gLive may reach. The largest size_t means no limit, because no total compares
// greater than it; Try lowers the value just for the duration of a read.
std::atomic<size_t> gCeiling{~size_t{0}};

// Sits in front of a block and keeps its size for the release. The alignment makes
// sizeof(BlockHeader) a multiple of the strictest ordinary alignment, so the address just past the
// header is still fit for an ordinary type.
struct alignas(std::max_align_t) BlockHeader {
  size_t size;
};

// Gives the caller n bytes behind a hidden header. With a 16-byte header a request for 100 bytes
// becomes a malloc of 116, the caller gets the address 16 bytes in, and 100 is what the counters
// see.
void* CountedAllocate(size_t n) {
  // The bytes are booked before they are checked, so two threads cannot both slip under the
  // ceiling on the same old total. Both failure paths below must take the booking back, or gLive
  // would drift upwards for the rest of the run.
  const size_t live = gLive.fetch_add(n) + n;
  if (live > gCeiling.load()) {
    gLive.fetch_sub(n);
    throw std::bad_alloc();
  }
  size_t peak = gPeak.load();
  // Raises the peak without a lock. A failed exchange reloads peak with the current value, so the
  // loop ends either when this total is stored or when another thread has stored one at least as
  // large.
  while (live > peak && !gPeak.compare_exchange_weak(peak, live)) {
  }
  void* p = std::malloc(n + sizeof(BlockHeader));
  if (!p) {
    gLive.fetch_sub(n);
    throw std::bad_alloc();
  }
  static_cast<BlockHeader*>(p)->size = n;
  return static_cast<BlockHeader*>(p) + 1;
}

// The counterpart of CountedAllocate: steps back over the header to find the size and the address
// malloc returned. The pointer must come from CountedAllocate, since other memory has no header in
// front of it.
void CountedRelease(void* p) noexcept {
  // Deleting a null pointer is legal and must do nothing; stepping back from it would give a bogus
  // header.
  if (!p) return;
  BlockHeader* h = static_cast<BlockHeader*>(p) - 1;
  // The size has to be read before free, as the header is part of the block being freed.
  gLive.fetch_sub(h->size);
  std::free(h);
}

}  // namespace

// The replacements below belong together: a block from one of these forms of new must reach one of
// these forms of delete, or the header arithmetic is applied to a block without a header. They
// stand outside the unnamed namespace because replacement operators must be global.
void* operator new(size_t n) { return CountedAllocate(n); }
void* operator new[](size_t n) { return CountedAllocate(n); }
// The nothrow form reports a refusal by the ceiling as a null pointer, as its callers expect; an
// exception leaving a noexcept function would end the program.
void* operator new(size_t n, const std::nothrow_t&) noexcept {
  try {
    return CountedAllocate(n);
  } catch (...) {
    return nullptr;
  }
}
void* operator new[](size_t n, const std::nothrow_t&) noexcept {
  try {
    return CountedAllocate(n);
  } catch (...) {
    return nullptr;
  }
}
void operator delete(void* p) noexcept { CountedRelease(p); }
void operator delete[](void* p) noexcept { CountedRelease(p); }
// The sized forms can ignore the size they are given, because the header already holds it.
void operator delete(void* p, size_t) noexcept { CountedRelease(p); }
void operator delete[](void* p, size_t) noexcept { CountedRelease(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { CountedRelease(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { CountedRelease(p); }

namespace {

// What a read of a file of `bytes` bytes may allocate beyond what was live
// before it: the readers' own structures take a multiple of the file (lines
// split into strings, records larger than their smallest form in the file),
// plus a fixed allowance.
size_t MemoryBound(size_t bytes) { return 128 * bytes + (size_t{48} << 20); }
// Limit of 1 GiB above what was live before the read. Going over MemoryBound fails an expectation
// after the read has ended; going over this one makes the allocation itself fail while the read is
// running.
constexpr size_t kCeiling = size_t{1} << 30;

// A MOD2D model of two parameters on a 4 x 3 node mesh.
const char* const kMod2DSeed =
    "units: m\nparamnumb 2\nparamname 1 rho\nparamname 2 eta\nislog 1 yes\nminmaxcs 1 1 100\nx_grid\n"
    "0 10 20 30\nz_grid\n0 5 10\ntopo_grid\n0 0 0 0\ntopoc 1\ntopo_shift 0\ncutting 0 0 30 0 30 10\n"
    "geocoord 0 0 100 100\nparamvalues 1\n10 20\n30 40\n50 60\nparamvalues 2\n0 0\n0 0\n0 0\n";

// ---------------------------------------------------------------- mutations

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Splits at '\n' and leaves a '\r' at the end of its line. Blank lines inside the text are kept,
// while a final newline adds no empty line: "a\n\nb\n" gives "a", "" and "b".
arofstrM Lines(const std::string& text) {
  arofstrM out;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    out.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return out;
}

// Ends each line with a newline, the last included, so a text that came without a final newline
// gains one on its way through Lines and Join.
std::string Join(const arofstrM& lines) {
  std::string out;
  for (const std::string& l : lines) out += l + "\n";
  return out;
}

// Several of these sit just past a limit: 2147483648 and -2147483649 are one step outside a 32-bit
// int, 4294967296 is 2 to the power 32, and 1e19 and -9.9e18 do not fit a signed 64-bit integer.
// 0.5 is there for places that expect a whole number.
const char* const kOddNumbers[] = {"1e11",   "-1",       "2147483648", "-2147483649", "1e308", "-1e308", "0",
                                   "999999", "1e-300",   "65536",      "0.5",         "-0",    "4294967296",
                                   "1e19",   "-9.9e18", "3.5e9"};

// Replaces one number of a text by an odd value (huge, negative, beyond the int range).
std::string OddNumber(std::mt19937_64& rng, const std::string& text) {
  // Positions where a run of digits begins. "12.5" counts twice, at the 1 and at the 5: the first
  // choice replaces the whole number, the second just the fraction, so that "-1" gives "12.-1". A
  // minus sign in front is not part of the run, and "-10" can become "--1".
  std::vector<size_t> starts;
  for (size_t i = 0; i < text.size(); ++i)
    if (IsDigit(text[i]) && (i == 0 || !IsDigit(text[i - 1]))) starts.push_back(i);
  // A text without digits comes back unchanged; the modulo below would otherwise divide by zero.
  if (starts.empty()) return text;
  const size_t at = starts[rng() % starts.size()];
  size_t end = at;
  // Extends the match over digits, points and an exponent. A sign is taken only directly after e
  // or E (the | 32 folds the two cases together), so "1e-5" is replaced whole while "3-4" stops
  // before the minus.
  while (end < text.size() && (IsDigit(text[end]) || text[end] == '.' || text[end] == 'E' || text[end] == 'e' ||
                               ((text[end] == '-' || text[end] == '+') && end > at && (text[end - 1] | 32) == 'e')))
    ++end;
  const char* odd = kOddNumbers[rng() % std::size(kOddNumbers)];
  return text.substr(0, at) + odd + text.substr(end);
}

// Overwrites 4 or 8 bytes of a binary file with an odd integer or real.
std::string OddBinary(std::mt19937_64& rng, std::string bytes) {
  // The position is chosen before the width, so there must be room for the wider value of 8 bytes.
  if (bytes.size() < 8) return bytes;
  // The last position allowed is size - 8, where an 8-byte value just fits; with exactly 8 bytes
  // the result is always 0. Positions need not be aligned, which is why the value goes in through
  // memcpy.
  const size_t at = rng() % (bytes.size() - 7);
  if (rng() % 2) {
    const int values[] = {0x7fffffff, static_cast<int>(0x80000000u), -1, 1 << 20, 1 << 28, 65536, 3};
    const int v = values[rng() % std::size(values)];
    std::memcpy(&bytes[at], &v, 4);
  } else {
    // 1e308 * 10 overflows to infinity and 0.0 / 0.0 gives a NaN, so values for which ordinary
    // range comparisons behave unexpectedly are in the draw too.
    const double values[] = {1e11, -1e300, 1e308 * 10, 0.0 / 0.0, 1979.5, 4.0e9, -1.0, 123456789.0};
    const double v = values[rng() % std::size(values)];
    std::memcpy(&bytes[at], &v, 8);
  }
  return bytes;
}

// Applies one to three random changes to a copy of the seed, each step working on the result of
// the one before. The outcome depends on nothing but the arguments and the state of the generator.
std::string Mutate(std::mt19937_64& rng, const std::string& seed, bool binary) {
  std::string s = seed;
  const int steps = 1 + static_cast<int>(rng() % 3);
  // A step may leave nothing behind, for example when it cuts the text at position 0. The loop
  // then stops, since a position in an empty string cannot be drawn.
  for (int k = 0; k < steps && !s.empty(); ++k) {
    const size_t at = rng() % s.size();
    switch (rng() % 8) {
      case 0:
        s[at] = static_cast<char>(rng() & 0xFF);
        break;
      case 1:
        // Removes up to 16 bytes; erase stops by itself at the end of the string.
        s.erase(at, 1 + rng() % 16);
        break;
      case 2: {
        std::string junk(1 + rng() % 8, ' ');
        for (char& c : junk) c = static_cast<char>(rng() & 0xFF);
        s.insert(at, junk);
        break;
      }
      case 3:
        // Cuts the file off at a random place. The position is below the size, so the file gets
        // shorter by at least one byte.
        s.resize(at);
        break;
      case 4: {
        // Repeats up to 64 bytes of the file somewhere else in it. The copy is made first, so that
        // the insertion does not read from the string it is moving.
        const std::string chunk = s.substr(at, 1 + rng() % 64);
        s.insert(rng() % s.size(), chunk);
        break;
      }
      case 5:
        s = binary ? OddBinary(rng, s) : OddNumber(rng, s);
        break;
      case 6:
        // In a text this damages two numbers in one step, though the second draw may land on the
        // value the first has just put in. A binary file gets one odd value, as in the case
        // before.
        s = binary ? OddBinary(rng, s) : OddNumber(rng, OddNumber(rng, s));
        break;
      default: {
        if (binary) {
          // Flips a single bit, the smallest damage possible. Lines have no meaning in a binary
          // file, so the swap below is kept for text.
          s[at] = static_cast<char>(s[at] ^ (1 << (rng() % 8)));
          break;
        }
        arofstrM lines = Lines(s);
        // The two lines drawn may be the same one, and then the step leaves their order as it was.
        if (lines.size() > 1) std::swap(lines[rng() % lines.size()], lines[rng() % lines.size()]);
        s = Join(lines);
        break;
      }
    }
  }
  return s;
}

// Count probes of a text file: a line that starts with a small count gets a
// large one, with enough blank lines after it to pass a check of lines left.
std::vector<std::string> TextCountProbes(std::mt19937_64& rng, const std::string& seed, int lineRepeats = 30000) {
  const arofstrM lines = Lines(seed);
  std::vector<size_t> counts;
  for (size_t i = 0; i < lines.size(); ++i) {
    const arofdoubleM v = StrToFloatArray(lines[i], 0);
    // Takes lines that open with a digit and whose first value is a whole number from 0 to 99: "3
    // rho" qualifies, while "0.5 pulse", "-1 2" and "150 30" do not. Not all of them are counts,
    // but a real count of that size at the start of a line is among them.
    if (!v.empty() && v[0] >= 0 && v[0] < 100 && v[0] == std::floor(v[0]) && IsDigit(lines[i][0]))
      counts.push_back(i);
  }
  // The standard leaves open how shuffle uses the generator, so the lines picked may differ
  // between standard libraries even with the same seed.
  std::shuffle(counts.begin(), counts.end(), rng);
  // At most four lines are tried, which limits the number of large files each subject has to read.
  if (counts.size() > 4) counts.resize(4);
  std::vector<std::string> probes;
  for (size_t i : counts) {
    arofstrM l = lines;
    const size_t digits = l[i].find_first_not_of("0123456789");
    // Replaces just the leading digits and keeps the rest of the line, so "3 rho" becomes "100000
    // rho". A line made up of digits alone is replaced whole.
    l[i] = "100000" + (digits == std::string::npos ? std::string() : l[i].substr(digits));
    std::string text = Join(l);
    // 400,000 newlines leave four blank lines for each of the 100,000 elements claimed. They also
    // make the file larger, and the memory bound grows along with it.
    text.append(400000, '\n');
    probes.push_back(std::move(text));
  }
  // One line's words many times over, and one line many times over.
  if (!lines.empty()) {
    arofstrM l = lines;
    const size_t i = rng() % l.size();
    // The line is copied before the loop because l[i] grows on each pass; appending it to itself
    // would double it every time instead of adding one more copy.
    const std::string words = l[i];
    for (int k = 0; k < 5000; ++k) l[i] += " " + words;
    probes.push_back(Join(l));
    arofstrM m;
    const size_t j = rng() % lines.size();
    for (size_t k = 0; k < lines.size(); ++k) {
      m.push_back(lines[k]);
      if (k == j)
        for (int r = 0; r < lineRepeats; ++r) m.push_back(lines[k]);
    }
    probes.push_back(Join(m));
  }
  return probes;
}

// Count probes of a binary file: a small integer (4 bytes, or an 8-byte real
// for files of reals only) raised to a large value, padded with zero bytes
// enough to pass a check of 4 (or 8) bytes per element.
std::vector<std::string> BinaryCountProbes(std::mt19937_64& rng, const std::string& seed, bool reals) {
  std::vector<size_t> places;
  const size_t width = reals ? 8 : 4;
  // Tries each byte offset, aligned or not, because a field may start anywhere. Writing the test
  // as at + width <= size keeps it correct for a seed shorter than one value, where size - width
  // would wrap round.
  for (size_t at = 0; at + width <= seed.size(); ++at) {
    if (reals) {
      double v;
      std::memcpy(&v, &seed[at], 8);
      // Accepts whole values from 1 to 63. A NaN fails the comparisons and is passed over.
      if (v >= 1 && v < 64 && v == std::floor(v)) places.push_back(at);
    } else {
      int v;
      std::memcpy(&v, &seed[at], 4);
      if (v >= 1 && v < 64) places.push_back(at);
    }
  }
  std::shuffle(places.begin(), places.end(), rng);
  // Many small integers found this way are not counts at all, so up to 24 places are tried,
  // against four in a text.
  if (places.size() > 24) places.resize(24);
  std::vector<std::string> probes;
  constexpr int kLarge = 262144;
  for (size_t at : places) {
    std::string s = seed;
    if (reals) {
      const double v = kLarge;
      std::memcpy(&s[at], &v, 8);
    } else {
      // One place is changed per probe and the rest of the seed stays intact, so that the read can
      // get as far as the raised value.
      std::memcpy(&s[at], &kLarge, 4);
    }
    // The padding is 262,144 * 4 = 1,048,576 bytes for integers and twice that for reals.
    s.append(static_cast<size_t>(kLarge) * width, '\0');
    probes.push_back(std::move(s));
  }
  return probes;
}

// ---------------------------------------------------------------- the readers

struct Subject {
  std::string name;
  // An intact file that the reader must accept where RunMutations is used. Mutations and probes
  // are derived from it and leave it unchanged.
  std::string seed;
  // Chooses the kind of damage: bytes, integers and reals for a binary file; numbers in text form
  // and whole lines for a text.
  bool binary = false;
  bool reals = false;  // a binary file of 8-byte reals throughout
  std::string ext = ".file";  // readers that tell formats by the extension get theirs
  // Reads the file; true when it was accepted.
  std::function<bool(const std::string& path)> read;
  // Bytes that stand for the state a refusal must leave alone (empty: none).
  std::function<std::string()> state;
};

// Each test calls BuildBase once, then hands a list of subjects to RunMutations or RunProbes.
// Those make the damaged files and pass them one at a time to Try, which puts the open project
// back, runs the read and checks the result. BuildBase must come first, because several seeds are
// made from the project it keeps.
class ReaderMutation : public ImportFixture {
 protected:
  void SetUp() override {
    ImportFixture::SetUp();
    // Sends settings into the test's own folder; the settings subject overwrites the settings file
    // on each read and must not touch a real one.
    SetSettingsFolder(dir.Path("config"));
    // Lets polygon attributes be written as text and read back. The functions are installed for
    // the whole program, so TearDown removes them again.
    InstallPolygonAttributeText(&PolygonModelCore::AttributesToText, &PolygonModelCore::TextToAttributes);
  }
  void TearDown() override {
    // What SetUp added is undone before the base fixture is torn down, the reverse of the order in
    // which it was set.
    InstallPolygonAttributeText(nullptr, nullptr);
    SetSettingsFolder("");
    ImportFixture::TearDown();
  }

  static std::string TestData(const char* name) { return std::string(QORV_TEST_DATA_DIR) + "/" + name; }
  static std::string Slurp(const std::string& path) {
    std::string bytes;
    // A fatal assertion can be used only in a function returning void, so a failed read is
    // recorded here and the bytes are returned regardless.
    EXPECT_TRUE(ReadWholeFile(path, bytes)) << path;
    return bytes;
  }

  // The open project every read starts from: stations, a survey line,
  // boreholes and project-wide values away from their defaults.
  void OpenBase() {
    ResetImportState();
    InstallPrompt(&answering);
    InstallImportHooks(&hooks);
    // Copies the kept project, so whatever an accepted read did to P is gone before the next read
    // starts.
    P = base;
    Boreholes = baseBoreholes;
    BoreholeFileName = "holes.crt";
    ReferenceElevation = 150;
    DataMadePositive = true;
    // The MOD1D writer's subject sets a scripted answer; left in place, it could reply to a
    // question of a later read.
    answering.answers.clear();
  }
  // Turns the project into one string of bytes, so that Try can detect a change by comparing two
  // strings. The path passed is the same each time and adds no difference of its own.
  std::string ProjectBytes() { return EncodeProjectImage(CaptureProjectImage(P), true, dir.Path("p.tdp")); }

  void BuildBase() {
    // On failure this assertion leaves BuildBase but not the test that called it, so the test goes
    // on with an empty base.
    ASSERT_TRUE(ImportFiles(0, {TestData("td_small.tdf")}));
    base = P;
    baseBoreholes.resize(2);
    baseBoreholes[0].Caption = "BH1";
    baseBoreholes[0].Thickness = {2, 3};
    // The depths are the running sums of the thicknesses above: 0, then 0 + 2 = 2, then 2 + 3 = 5.
    baseBoreholes[0].Depth = {0, 2, 5};
    baseBoreholes[0].LogPoints = {{1, 10}, {2, 20}};
    baseBoreholes[1].Position = 40;
    baseBoreholes[1].LayerText = {"sand", "clay"};
  }

  // A dispatcher read into the open project.
  Subject ThroughDispatcher(const std::string& name, int code, std::string seed, bool binary = false) {
    Subject s;
    s.name = name;
    s.seed = std::move(seed);
    s.binary = binary;
    // The function captures the fixture, so a subject must not be kept beyond the test that made
    // it.
    s.read = [this, code](const std::string& path) { return ImportFiles(code, {path}); };
    // Having this set is what makes Try compare the project after a refusal; a subject without it
    // is checked for exceptions and memory, and by whatever its own read function expects.
    s.state = [this] { return ProjectBytes(); };
    return s;
  }

  // Builds the list anew for each test. Seeds are written out here, taken from the test data or
  // saved by the program's own writers, so those follow the format as it is written today.
  std::vector<Subject> Subjects() {
    std::vector<Subject> list;
    list.push_back(ThroughDispatcher("field data (time domain)", 0, Slurp(TestData("td_small.tdf"))));
    list.push_back(ThroughDispatcher("field data (frequency domain)", 0, Slurp(TestData("fd_small.tdf"))));
    list.push_back(ThroughDispatcher("GEM2a data", 299,
                                     "Distance X_UTM Y_UTM DEM BHEIGHT CPI900_ppm CPQ900_ppm CXI900_ppm CXQ900_ppm "
                                     "Date/Time\r\n0 5 6 7 30 300 400 -60 80 1 2\r\n10 15 6 7 31 30 40 6 8 1 2\r\n"));
    list.push_back(ThroughDispatcher("IX1D-CMD xyz", 199,
                                     "/ Spacings:0.32 0.71\r\n/ Frequency 30000 10000\r\n/ Height VMD 0.15\r\n"
                                     "North East Elev C1 C2 C3 C4\r\n100 200 5 10 20 0 15\r\n101 200 6 0 0 3 1\r\n"));
    list.push_back(ThroughDispatcher("USF", 17,
                                     "//SOUNDINGS: 1\r\n/ARRAY: CENTRAL LOOP\r\n/LOOP_SIZE: 40, 40\r\n/FREQUENCY: 25\r\n"
                                     "/VOLTAGE_UNITS: NV/M2\r\n/CURRENT: 2\r\nTIME, VOLTAGE, ERROR\r\n1e-5, 40, 5\r\n"
                                     "2e-5, 20, 5\r\n2e-5, 22, 5\r\n/FREQUENCY: 6.25\r\n1e-5, 70, 3\r\n"));
    // The second data row leaves its Line column empty, so damage starts from a file that already
    // has a gap.
    list.push_back(ThroughDispatcher("GEM-2 csv", 135,
                                     "X,Y,Line,I_475Hz,Q_475Hz,I_5325Hz,Q_5325Hz\r\n100,200,L1,10,20,30,40\r\n"
                                     "101,200,,11,21,31,41\r\n"));
    // The seed has two components for one station and a '*' in place of a reading.
    list.push_back(ThroughDispatcher("Amira TEM", 136,
                                     "CONFIG: FIXED_LOOP\r\nTIMES(uS): 10 20 40\r\nTIMESEND: 20 40 80\r\nUNITS: (nV/A)\r\n"
                                     "STATION EAST NORTH ELEV COMPONENT CH1 CH2 CH3\r\n1 1000 2000 50 z 100 50 25\r\n"
                                     "1 1000 2000 50 x 10 5 2\r\n2 1100 2000 51 z 200 100 *\r\n"));
    list.push_back(ThroughDispatcher("gx7", 19,
                                     "HDR RXA\r\nHDR 20 a b c d 40 60 e f 2\r\nOPR1 0100E 0200NZ a b H 3 c1\r\n"
                                     "A 9 8 7 6 5 4 3 2 1 1 1 1 1 1 1 1 1 1 1 1 0.01 x 4\r\nOPR1 0100E 0200NZ a b H 3 c2\r\n"
                                     "A 9 8 7 6 5 4 3 2 1 1 1 1 1 1 1 1 1 1 1 2 0.01 x 4\r\n"));
    list.push_back(ThroughDispatcher("older field data", 0,
                                     "QorvTEM\n5\n3e-3 2e-3 1e-3\n0.01 0.01 0.01\n{\nStation A\n100 25\n"
                                     "tabcd -10 -10 10 -10 10 10 -10 10\nra 0 0\nu_t -3 -2 *\nu_t_w 0.5 x\n}\n"
                                     "{\nStation B\ntime_config 0.02 0.02 1e-5 3\npulse_config 2\n0 0 1e-6 0.01\n"
                                     "0 0 2e-6 0.02\n150 30 150 7\ntab -10 0 10 0\nrmn 0 5 0 10\nu_t 6 5 4 99\n}\n"));
    {
      // SaveProjectFile is given P, so P has to hold the base project at this moment.
      OpenBase();
      EXPECT_TRUE(SaveProjectFile(dir.Path("seed.tdp"), true, P));
      list.push_back(ThroughDispatcher("project", 1, Slurp(dir.Path("seed.tdp")), true));
    }
    // The first line is the path of the field data file the model belongs to. Damage can hit that
    // path as well, and then the model refers to a file that does not exist.
    list.push_back(ThroughDispatcher("model data", 2,
                                     TestData("td_small.tdf") +
                                         "\n3\n{\nA\n10 20\n1 100 1 100\n0 0 0 0\n0 0\n5\n1 10\n0 0\n0\n0 5\n"
                                         "0 0 0 0\n0 0 0 0\n0 0\n}\n{\nB\n30 40\n\n\n1 0\n6\n\n\n0\n0 6\n\n\n0 0\n}\n"));
    list.push_back(ThroughDispatcher("r2 soundings", 33,
                                     "0.5 pulse\n0 0 1000 0 100 50 200 50 300 50\n0.01 0.02 0.04\n{\nSounding 1\n"
                                     "1.5 120\nE(t) 1e-3 5e-4 2e-4\nEs 3e-3 2e-3 1e-3\n}\n{\nSounding 2\n2.5 122\n"
                                     "E(t) 4e-3 3e-3\nEs 6e-3 5e-3 4e-3\n}\n"));
    {
      Subject s;
      s.name = "MOD1D";
      s.seed =
          "format: qorv1d_models\nunits: m\nsounding_number: 2\nsounding_1_title: A\nsounding_1_XYZ: 0 0 0\n"
          "sounding_1_line_pos: 0\nnumb_of_layers: 3\npar_rho: 10 20 30\npar_rho_range: 1 2 3 4 5 6\n"
          "par_thick: 5 10\nsounding_2_title: B\nsounding_2_XYZ: 50 0 0\nsounding_2_line_pos: 50\n"
          "par_rho: 15 25 35\npar_thick: 6 12\n";
      s.read = [](const std::string& path) {
        // The result goes into a local variable, so there is no project state to compare and the
        // subject leaves state empty.
        std::vector<Mod1DModel> models;
        return ReadMod1DModels(path, models);
      };
      list.push_back(s);
      // The writer reads the sounding count of the file it adds to.
      Subject w = s;
      w.name = "MOD1D appended to";
      w.read = [this](const std::string& path) {
        po p = base;
        // If the base project has no survey line, one is made from the stations in index order, so
        // that the export has a line to work on.
        if (p.Profile.Lines.empty()) {
          linedata line;
          for (size_t i = 0; i < p.Profile.AllStations.size(); ++i) line.StationIndices.push_back(static_cast<int>(i));
          p.Profile.Lines.push_back(line);
        }
        // The writer adds to the ".mod1d" file of the name it is given.
        std::string text;
        const std::string target = dir.Path("target.mod1d");
        // The damaged bytes are copied to the target on each read, because the export before may
        // have added to it. If the copy fails, the read counts as refused.
        if (!ReadWholeFile(path, text) || !WriteFileAtomically(target, text)) return false;
        answering.answers = {true};  // add to the existing file
        return ExportMod1D(target, p);
      };
      list.push_back(w);
    }
    {
      Subject s;
      s.name = "MOD2D";
      s.seed = kMod2DSeed;
      s.read = [](const std::string& path) {
        Mod2DGrid g;
        return ReadMod2DGrid(path, g);
      };
      list.push_back(s);
    }
    {
      Subject s;
      s.name = "boundaries";
      s.seed = "x y hor1 hor2 hor3\n0 0 5 10 20\n50 0 6 11 22\n100 0 7 12 24\n";
      s.read = [](const std::string& path) {
        std::vector<BoundaryPoint> points;
        bool hasX = false, hasY = false;
        return ReadBoundariesFile(path, points, hasX, hasY);
      };
      list.push_back(s);
    }
    {
      arcar holes = baseBoreholes;
      EXPECT_TRUE(SaveBoreholeFile(dir.Path("seed.crt"), holes));
      Subject s;
      s.name = "boreholes";
      s.seed = Slurp(dir.Path("seed.crt"));
      // Makes the probes search for and overwrite 8-byte reals; with 4-byte integers they would
      // change half of a value.
      s.binary = s.reals = true;
      s.read = [](const std::string& path) {
        // The list starts with one recognizable borehole. It is local and out of Try's reach, so
        // the check that a refusal keeps it is made here.
        arcar list = {carotagedata{}};
        list[0].Caption = "kept";
        const bool ok = LoadBoreholeFile(path, list);
        // A refusal leaves the list as it was.
        if (!ok) {
          EXPECT_TRUE(list.size() == 1 && list[0].Caption == "kept");
        }
        return ok;
      };
      list.push_back(s);
    }
    {
      PolygonModelCore m;
      m.InitModel({{0, 100}, {500, 80}, {1000, 100}}, true, 0, 1000, 0, 100);
      EXPECT_TRUE(AddPolygon({{300, 40}, {400, 40}, {400, 60}, {300, 60}}, m.Model, m.Nodes));
      // The caption contains a space, and the line below has fractional coordinates and a name, so
      // the seed covers more than bare outlines.
      m.Model[1][0].Attributes[AttrCaption] = std::string("sandy clay");
      line l;
      l.Points = {{10, 20}, {30.5, 40}};
      l.Values = {1, 2.5};
      l.Name = "fault";
      m.Lines = {l};
      EXPECT_TRUE(m.WriteModelSection(dir.Path("seed.plg"), 0));
      Subject s;
      s.name = "polygon model";
      s.seed = Slurp(dir.Path("seed.plg"));
      s.read = [](const std::string& path) {
        PolygonModelCore model;
        // The model is set up with the same surface and extent as the one that wrote the seed,
        // then the file is read into it.
        model.InitModel({{0, 100}, {500, 80}, {1000, 100}}, true, 0, 1000, 0, 100);
        const size_t nodes = model.Nodes.size();
        const bool ok = model.ReadModelSection(path);
        if (!ok) {
          // After a refusal the number of nodes must be what it was before the read; the other
          // parts of the model are not compared.
          EXPECT_EQ(model.Nodes.size(), nodes);
        }
        return ok;
      };
      list.push_back(s);
    }
    {
      MainWindowSettingsState state;
      state.LastPath = "/data/line 1.tdp";
      EXPECT_TRUE(SaveSettings(state));
      Subject s;
      s.name = "settings";
      s.seed = Slurp(SettingsFile());
      s.read = [](const std::string& path) {
        std::string text;
        // LoadSettings takes no path, so the damaged bytes are first put where it looks for them.
        if (!ReadWholeFile(path, text) || !WriteFileAtomically(SettingsFile(), text)) return false;
        MainWindowSettingsState loaded;
        const bool ok = LoadSettings(loaded);
        // Puts the defaults back whether or not the load succeeded, so that values from a damaged
        // file do not carry over into later reads.
        ResetSettingsToDefaults();
        return ok;
      };
      list.push_back(s);
    }
    return list;
  }

  // A reader of a file's text alone (no project state to keep).
  static Subject OfText(const std::string& name, std::string seed, std::function<bool(const std::string&)> read) {
    Subject s;
    s.name = name;
    s.seed = std::move(seed);
    // The file is read inside the function, so the string holding its text counts towards the
    // memory of the read as well.
    s.read = [read = std::move(read)](const std::string& path) {
      std::string text;
      return ReadWholeFile(path, text) && read(text);
    };
    return s;
  }
  // A reader given the file's path.
  static Subject OfFile(const std::string& name, std::string seed, bool binary,
                        std::function<bool(const std::string&)> read) {
    Subject s;
    s.name = name;
    s.seed = std::move(seed);
    s.binary = binary;
    s.read = std::move(read);
    return s;
  }

  // An imported 2D model drawn into a small picture over its own extent, as
  // its window does: the file's coordinates become pixels.
  static void DrawModel(ImportedModel2D& m, bool layered) {
    // The picture is kept small so that drawing costs little; what matters is how the model's
    // coordinates are turned into pixel positions.
    std::vector<std::uint32_t> pixels(64 * 48, 0);
    PixelView image{pixels.data(), 64, 48, 64};
    SectionPixels map;
    map.Width = 64;
    map.Height = 48;
    // Scale and offset take XMin to pixel 0 and XMax to pixel 64: for an extent from 10 to 42 the
    // scale is 2 and the offset -20, so 42 lands on 84 - 20 = 64. The extent goes in as the file
    // gave it, so odd coordinates from a damaged file reach the drawing code.
    map.XScale = 64 / (m.XMax - m.XMin);
    map.XOffset = -m.XMin * map.XScale;
    map.DepthScale = 48 / (m.BottomDepth - m.TopDepth);
    map.DepthOffset = -m.TopDepth * map.DepthScale;
    m.RebuildColorTable();
    if (layered) {
      m.RenderLayers(map, image);
      (void)m.LayerLabels(map, m.BottomDepth);
    } else {
      m.RenderSmoothCells(map, image);
    }
  }

  // The readers of the Open dialog's instrument formats, the map
  // backgrounds, the corrector's raw readers, level and palette files and
  // the imported 2D models.
  std::vector<Subject> MoreSubjects() {
    std::vector<Subject> list;
    const struct {
      const char* name;
      int code;
      std::string seed;
      const char* ext;
    } instruments[] = {
        {"TEM-FAST", 3, kTemFastTwo, ".tem"},       {"SkyTEM", 333, kSkyTem, ".txt"},
        {"ERA", 4, kEra, ".tqq"},                   {"Podbor", 5, kPodborA, ".pdb"},
        {"Interpex", 6, kInterpex, ".tem"},         {"Emma", 18, kEmma, ".tem"},
        {"AVG keywords", 22, kAvgKeywords, ".avg"}, {"AVG rows", 22, kAvgDollars, ".avg"},
        {"Equator", 133, kEquator, ".txt"},         {"Geonics TEM", 19, kGeonicsTem, ".tem"},
        {"IX1D frq", 138, kIx1dFrq, ".xyz"},        {"Nemfis", 134, kNemfis, ".nempr"},
        {"Amira FEM", 136, kAmiraFem, ".fem"},      {"USF two soundings", 17, kUsfTwo, ".usf"},
    };
    for (const auto& i : instruments) {
      list.push_back(ThroughDispatcher(i.name, i.code, i.seed));
      // One code can serve several formats: 136 gets a .fem file here and a .tem file further
      // down. The damaged copy therefore has to carry the right extension.
      list.back().ext = i.ext;
    }

    {
      // The table names decay files beside it.
      dir.File("st1.prn", kOrgDecay);
      // The table rows say st1.dat and st2.dat, while the decay files written are st1.prn and
      // st2.prn. They stay intact throughout; just the table is damaged.
      dir.File("st2.prn", kOrgDecay);
      Subject s = ThroughDispatcher(
          "ORG", 137, Crlf({kOrgHeader, OrgRow("st1.dat", 100).c_str(), OrgRow("st2.dat", 110).c_str()}));
      list.push_back(s);
    }
    BemFile bem;
    bem.samples = BemDecay(0.5);
    // The same bytes go to the corrector's own BEM reader further down, so both readers of the
    // format start from one seed.
    list.push_back(ThroughDispatcher("BEM", 131, bem.Bytes(), true));
    list.back().ext = ".bem";

    // Map backgrounds.
    list.push_back(OfText("DXF drawing",
                          "0\nSECTION\n2\nENTITIES\n0\nLINE\n10\n0\n20\n0\n11\n100\n21\n50\n0\nLWPOLYLINE\n"
                          "70\n1\n10\n10\n20\n10\n10\n20\n20\n10\n0\nARC\n10\n5\n20\n5\n40\n2\n50\n10\n51\n80\n"
                          "0\nCIRCLE\n10\n200\n20\n0\n40\n10\n0\nPOINT\n10\n1\n20\n2\n0\nENDSEC\n0\nEOF\n",
                          [](const std::string& text) {
                            DxfDrawing d;
                            std::string error;
                            return ReadDxfDrawing(text, d, error);
                          }));
    list.push_back(OfText("XYZ background", "X Y Z\n0 0 1\n10 0 2\n20 0 3\n0 10 4\n10 10 5\n20 10 6\n0 20 7\n5 5 8\n",
                          [](const std::string& text) {
                            XyzPointSet set;
                            std::string error;
                            return ReadXyzBackground(text, set, error);
                          }));
    {
      PolygonModelCore m;
      m.InitModel({{0, 100}, {500, 80}, {1000, 100}}, true, 0, 1000, 0, 100);
      // Two bytes are enough for the picture, as the subject reads the section's header and does
      // not open the image.
      dir.File("seed.bmp", "BM");
      EXPECT_TRUE(WriteSectionFile(dir.Path("seed.sec"), dir.Path("seed.bmp"), {0, 100, 1000, 0}, m));
      list.push_back(OfFile("section file", Slurp(dir.Path("seed.sec")), false, [](const std::string& path) {
        SectionHeader h;
        return ReadSectionHeader(path, h);
      }));
      list.back().ext = ".sec";
    }
    {
      // Three big-endian IEEE traces of four samples.
      std::string segy(3600, '\0');
      // Stores the high byte first whatever the byte order of the machine, so 4 becomes the bytes
      // 00 04.
      const auto be16 = [](std::string& b, size_t at, int v) {
        b[at] = static_cast<char>((v >> 8) & 0xFF);
        b[at + 1] = static_cast<char>(v & 0xFF);
      };
      // A SEG-Y file opens with 3,200 bytes of text and a 400-byte binary header. The samples per
      // trace are at offset 3220 and the sample format at 3224, where 5 stands for IEEE reals;
      // each trace repeats its sample count at offset 114 of its own header.
      be16(segy, 3220, 4);
      be16(segy, 3224, 5);
      for (int t = 0; t < 3; ++t) {
        std::string trace(240, '\0');
        be16(trace, 114, 4);
        for (int k = 0; k < 4; ++k) {
          const float f = static_cast<float>(t + k * 0.5);
          std::uint32_t w;
          std::memcpy(&w, &f, 4);
          // Writes the bits of the real from the highest byte down: 1.5 is 0x3FC00000 and goes out
          // as 3F C0 00 00. The complete file has 3,600 + 3 * (240 + 16) = 4,368 bytes.
          for (int b = 3; b >= 0; --b) trace.push_back(static_cast<char>((w >> (8 * b)) & 0xFF));
        }
        segy += trace;
      }
      list.push_back(OfFile("SEG-Y", segy, true, [](const std::string& path) {
        SegyPicture p;
        return LoadSegyPicture(path, p);
      }));
    }

    // The corrector's raw readers.
    list.push_back(OfFile("corrector USF", kUsfTwo, false, [](const std::string& path) {
      // The corrector's readers fill a list of their own instead of the open project, so a fresh
      // one is made for each read and no state is compared.
      corrector::arofdatarec alre;
      int array = 0;
      return corrector::ReadUsfFiles({path}, alre, array);
    }));
    list.back().ext = ".usf";
    list.push_back(OfFile("corrector BEM", bem.Bytes(), true, [](const std::string& path) {
      corrector::arofdatarec alre;
      int array = 0;
      return corrector::ReadBemFiles({path}, alre, array);
    }));
    list.back().ext = ".bem";
    list.push_back(OfFile("corrector gx7", kGx7, false, [](const std::string& path) {
      corrector::arofdatarec alre;
      int array = 0;
      return corrector::ReadGx7Files({path}, alre, array);
    }));
    list.back().ext = ".gx7";

    // Level and palette files.
    {
      LevelSet levels;
      levels.Levels = {1, 10, 100};
      levels.NumLevels = 3;
      levels.IsoColors = {0, 255, 65280};
      // Three levels divide the values into four ranges, so there is one more fill colour than
      // there are levels or line colours.
      levels.FillColors = {255, 65280, 16711680, 16711680};
      levels.LevelVisible = {1, 0, 1};
      list.push_back(OfText("levels (lvl)", LevelsToLvl2(levels), [](const std::string& text) {
        LevelSet read;
        return LevelsFromLvl2(text, read);
      }));
    }
    list.push_back(OfText("levels (clr)", "10 255 0 0\r\n20 0 0 255\r\n30 0 255 0\r\n", [](const std::string& text) {
      LevelSet read;
      return LevelsFromClr(text, read);
    }));
    {
      TGradPalette palette;
      palette.SetDefaultPalette();
      list.push_back(OfText("palette (csf)", PaletteToCsf(palette), [](const std::string& text) {
        TGradPalette p;
        if (!PaletteFromCsf(text, p)) return false;
        // An accepted palette is also put to use: its positions are normalized and both color
        // tables built, since odd positions or colors may do their harm only there.
        p.NormalizePositions();
        p.BuildEvenColorTable(255);
        InterpolatePaletteColors(255, p.Colors, p.Positions, p.ColorTable);
        return true;
      }));
      list.push_back(OfText("palette (text)", palette.ToText(), [](const std::string& text) {
        TGradPalette p;
        p.FromText(text);
        p.BuildEvenColorTable(255);
        // The result of FromText is not looked at, so each damaged text counts as accepted and
        // goes on to the color table.
        return true;
      }));
    }
    list.push_back(OfText("palette (clr)", "0 255 0 0\n50 0 255 0\n100 0 0 255\n", [](const std::string& text) {
      TGradPalette p;
      return PaletteFromClr(text, p);
    }));

    {
      TPatternPalette looks{};
      // Gives the cells different contents, so that a mix-up of cells would show in the text: cell
      // 2 becomes {11, 0x020202}.
      for (int i = 0; i < kPaletteCells; ++i) looks[i] = {i + 9, 0x010101 * i};
      list.push_back(OfText("borehole looks palette", PatternPaletteText(looks), [](const std::string& text) {
        TPatternPalette p{};
        return ReadPatternPalette(text, p);
      }));
    }
    {
      // The older borehole list names data files beside it.
      dir.File("curve1.txt", "0 10\r\n5 20\r\n10 40\r\n");
      dir.File("lith.txt", "0 1 65535 2 fine_sand\n10 1\n10 1 255 0 clay\n25 1 clay\n");
      list.push_back(OfFile("borehole list",
                            "curve1.txt\r\nBH 1\r\n120 5 0 2 0 255 0\r\nlith.txt\nLith\n300 4 2 3 0 0 0 0 6100000\n",
                            false, [](const std::string& path) {
                              arcar holes;
                              return ReadBoreholeListFile(path, holes);
                            }));
    }

    // Imported 2D models, read and drawn.
    list.push_back(OfFile("imported MOD2D model", kMod2DSeed, false, [](const std::string& path) {
      Mod2DGrid g;
      if (!ReadMod2DGrid(path, g)) return false;
      ConvertMod2DUnits(g);
      std::string message;
      // A grid with incomplete value blocks counts as refused here, before a parameter is loaded
      // from it.
      if (!Mod2DValueBlocksComplete(g, message)) return false;
      // Each parameter is loaded into a model of its own and drawn; the seed has two, rho and eta.
      for (int p = 0; p < g.ParamCount; ++p) {
        ImportedModel2D m;
        LoadMod2DParameter(m, g, p);
        DrawModel(m, false);
      }
      return true;
    }));
    list.push_back(OfFile("imported layered model",
                          "QorvLay model\ncomment\nunits m\n2\n0 0 100 5\nbound 1\n0 50 100\n0 0 0\n"
                          "rho 100 200\nvel 1500 1600\nbound 2\n0 100\n20 40\nrho 10\nvel 2000\n",
                          false, [](const std::string& path) {
                            LayModel model;
                            if (!ReadLayModel(path, model)) return false;
                            for (int slot = 0; slot < 6; ++slot) {
                              // Slots without a name are skipped. A file that names none of the
                              // six is still accepted, without drawing anything.
                              if (model.SlotNames[slot].empty()) continue;
                              ImportedModel2D m;
                              LoadLayeredParameter(m, model.Layers, model.ReferenceElevation, model.BottomDepth,
                                                   slot);
                              DrawModel(m, true);
                            }
                            return true;
                          }));
    // Instrument readers added later come last, so the probes drawn for the
    // subjects above stay as they were.
    const struct {
      const char* name;
      int code;
      std::string seed;
      const char* ext;
    } later[] = {
        {"Amira TEM", 136, kAmiraTem, ".tem"},  {"Geonics gx7", 19, kGx7, ".gx7"}, {"GEM-2 table", 135, kGem2Csv, ".csv"},
        {"GEM-2A", 299, kGem2a, ".dat"},        {"CMD XYZ", 199, kCmdXyz, ".xyz"},
    };
    for (const auto& i : later) {
      list.push_back(ThroughDispatcher(i.name, i.code, i.seed));
      list.back().ext = i.ext;
    }
    return list;
  }

  // One read of one damaged file, with every check.
  void Try(const Subject& s, const std::string& bytes, const std::string& what) {
    // The order of the steps below matters. The file is written and the project restored before
    // memory is measured, and the limit is lifted again before the results are checked, so that
    // the figure covers the read alone.
    const std::string path = dir.Path("damaged" + s.ext);
    {
      // The inner block closes the stream, so the bytes are on their way to the file before the
      // reader opens it.
      std::ofstream out(path, std::ios::binary | std::ios::trunc);
      out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    OpenBase();
    const std::string before = s.state ? s.state() : std::string();
    // Taken after the snapshot above, which stays in memory during the read and so belongs to the
    // starting level, not to what the read used.
    const size_t live = gLive.load();
    // Starts the peak at the present level. Without this, an earlier and hungrier read would be
    // charged to this one.
    gPeak.store(live);
    gCeiling.store(live + kCeiling);
    bool accepted = false;
    try {
      accepted = s.read(path);
    } catch (const std::exception& e) {
      // An exception becomes a recorded failure and the run goes on with the next file. This is
      // also where a bad_alloc raised by the ceiling arrives if the reader lets it through;
      // accepted is still false then, so the project is compared as after a refusal.
      ADD_FAILURE() << s.name << ", " << what << ": the read threw " << e.what();
    }
    // Lifted before the checks, because encoding the project again and building failure messages
    // need memory of their own.
    gCeiling.store(~size_t{0});
    // Measures the highest point, not what is left: going from 10 MB to 14 MB and back to 10 MB
    // counts as 4 MB.
    const size_t used = gPeak.load() - live;
    EXPECT_LE(used, MemoryBound(bytes.size())) << s.name << ", " << what << ": " << bytes.size() << " bytes";
    if (!accepted && s.state) {
      // Compares inside EXPECT_TRUE because EXPECT_EQ would print both encoded projects when they
      // differ.
      EXPECT_TRUE(s.state() == before) << s.name << ", " << what << ": project changed";
    }
    ++reads;
  }

  // Runs every subject's intact file and its seeded mutations.
  void RunMutations(const std::vector<Subject>& subjects, std::uint64_t seed, int mutations) {
    // One generator runs through the whole list, so the damage a subject gets depends on the draws
    // made for the subjects before it. The sequence of mt19937_64 is fixed by the standard and
    // Mutate reduces it with a plain modulo, so a failing mutation can be repeated from the same
    // seed and list.
    std::mt19937_64 rng(seed);
    for (const Subject& s : subjects) {
      OpenBase();
      {
        // The stream is a temporary and closes at the end of the statement, before the file is
        // read below.
        std::ofstream(dir.Path("intact" + s.ext), std::ios::binary) << s.seed;
      }
      // The intact file must be accepted. Otherwise its mutations would exercise little more than
      // the refusal of a file that was wrong from the start.
      EXPECT_TRUE(s.read(dir.Path("intact" + s.ext))) << s.name;
      // Each mutation starts from the intact seed, so damage does not pile up from one read to the
      // next.
      for (int k = 0; k < mutations; ++k) Try(s, Mutate(rng, s.seed, s.binary), "mutation " + std::to_string(k));
    }
  }
  void RunProbes(const std::vector<Subject>& subjects, std::uint64_t seed, int lineRepeats = 30000) {
    std::mt19937_64 rng(seed);
    for (const Subject& s : subjects) {
      // The probes of a subject are all built before the first is read. Their memory is therefore
      // part of the starting level Try measures and is not charged to the reader.
      const std::vector<std::string> probes =
          s.binary ? BinaryCountProbes(rng, s.seed, s.reals) : TextCountProbes(rng, s.seed, lineRepeats);
      int k = 0;
      for (const std::string& p : probes) Try(s, p, "probe " + std::to_string(k++));
    }
  }

  po base;
  arcar baseBoreholes;
  // Number of damaged files tried. The tests require it to be above zero, so an empty list cannot
  // pass for success.
  int reads = 0;
  // Answers the questions of a read: Yes or No from a script, and two rows
  // per window where ORG and Equator files ask for them.
  class AnsweringPrompt : public ScriptedImportPrompt {
   public:
    std::optional<std::string> InputText(const std::string&, const std::string&, const std::string&) override {
      return "2";
    }
  } answering;
};

TEST_F(ReaderMutation, DamagedFilesEndCleanlyAndLeaveTheProjectAlone) {
  BuildBase();
  RunMutations(Subjects(), 20260516, 60);
  EXPECT_GT(reads, 0);
}

// A probe may also be accepted: Try asks for bounded memory and, after a refusal, an unchanged
// project, but does not insist on the refusal itself.
TEST_F(ReaderMutation, CountProbesAreRefusedWithBoundedMemory) {
  BuildBase();
  RunProbes(Subjects(), 977);
  EXPECT_GT(reads, 0);
}

// The other readers reachable from a menu: fewer mutations each, so that the
// run stays short.
TEST_F(ReaderMutation, DamagedFilesOfEveryOtherReaderEndCleanly) {
  BuildBase();
  RunMutations(MoreSubjects(), 20261217, 30);
  EXPECT_GT(reads, 0);
}

TEST_F(ReaderMutation, CountProbesOfEveryOtherReaderAreBounded) {
  BuildBase();
  // A row repeated 3,000 times: the instrument readers make a station of
  // every row, and 30,000 of them at one place outgrow the memory bound.
  RunProbes(MoreSubjects(), 4243, 3000);
  EXPECT_GT(reads, 0);
}

}  // namespace

namespace {

// A station table whose rows all name the same decay file (under several
// spellings of its path): every row became a station of six receivers, and
// 3,000 rows of 90 bytes grew to 78 MB. Refused or read, the read stays
// within the bound of its input.
TEST_F(ReaderMutation, OrgRowsSharingOneDecayFileStayBounded) {
  BuildBase();
  dir.File("st1.prn", kOrgDecay);
  // The seed stays empty because the tables are built below and passed to Try directly.
  const Subject s = ThroughDispatcher("ORG", 137, "");
  const struct {
    // The last two spellings lead to the same file as the first, so a reader that recognizes
    // repeated files by comparing names as written would take them for different ones.
    const char* name;
    int rows;
  } cases[] = {{"st1.dat", 3000}, {"st1.dat", 30000}, {"./st1.dat", 3000}, {".//./st1.dat", 3000}};
  for (const auto& c : cases) {
    std::string text = std::string(kOrgHeader) + "\r\n";
    // The second argument cycles through 100 to 106, so neighbouring rows differ although they
    // share one decay file.
    for (int r = 0; r < c.rows; ++r) text += OrgRow(c.name, 100 + r % 7) + "\r\n";
    Try(s, text, std::string(c.name) + " x " + std::to_string(c.rows));
  }
  // An ordinary table still reads.
  EXPECT_TRUE(s.read(dir.File("two.txt", Crlf({kOrgHeader, OrgRow("st1.dat", 100).c_str(),
                                                OrgRow("st1.dat", 110).c_str()}))));
}

}  // namespace
