// Instrument files cut off by their end (an interrupted copy or export): no
// reading cut inside its number becomes data, a sounding left short is
// dropped, and the user is told what was left out.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <optional>

#include "core/field_data_file.h"
#include "import/import_reader.h"
#include "import/native_layouts.h"
#include "import/reader_conventions.h"
#include "import/reader_kit.h"
#include "reader_fixtures.h"

namespace {

struct Case {
  int code;
  const char* file;
  std::string text;
};

// Every text reader with a file of ours.
std::vector<Case> Fixtures() {
  return {
      {3, "two.tem", kTemFastTwo},      {333, "sky.txt", kSkyTem},     {4, "a.tqq", kEra},
      {5, "first.pdb", kPodborA},       {6, "s1.tem", kInterpex},      {18, "e1.tem", kEmma},
      {22, "keys.avg", kAvgKeywords},   {22, "rows.avg", kAvgDollars}, {133, "eq.txt", kEquator},
      {19, "g1.tem", kGeonicsTem},      {17, "two.usf", kUsfTwo},      {136, "a.tem", kAmiraTem},
      {19, "a.gx7", kGx7},              {138, "f.xyz", kIx1dFrq},      {299, "g.dat", kGem2a},
      {199, "c.xyz", kCmdXyz},          {134, "p.nempr", kNemfis},     {135, "g.csv", kGem2Csv},
      {136, "a.fem", kAmiraFem},
      {137, "table.txt", Crlf({kOrgHeader, OrgRow("st1.dat", 100).c_str(), OrgRow("st2.dat", 110).c_str()})},
  };
}

std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<Case> RealFiles() {
  return {
      {3, "hb.tem", Slurp(RealData("temfast48/20221109-hb_txt.tem"))},
      {3, "sbl.tem", Slurp(RealData("temfast48/20210714-sbl_txt.tem"))},
      {3, "salz.tem", Slurp(RealData("temfast48/20220525_salzlacken_txt.tem"))},
      {17, "s1.usf", Slurp(RealData("usf/L001_S001_2025_0108_104414.usf"))},
      {17, "s5.usf", Slurp(RealData("usf/L001_S005_2025_0108_094849.usf"))},
      {138, "maxmin.xyz", Slurp(RealData("ix1d_frequency/groundbasedMaxMin_example.xyz"))},
      {333, "sky.xyz", Slurp(RealData("skytem/2022.02.test.xyz"))},
  };
}

// The observed values of a station, component by component, with their
// channel times (and keys).
struct Reading {
  int comp;
  size_t row;
  double time, key, value;
};
std::vector<Reading> Readings(const po& P, const StationData& st) {
  std::vector<Reading> out;
  const ProfileData& prof = P.Profile;
  for (int c = 0; c < 2; ++c)
    for (size_t r = 0; r < st.Data[c].size(); ++r)
      for (size_t j = 0; j < st.Data[c][r].size() && j < prof.Times.size(); ++j) {
        const double v = st.Data[c][r][j];
        if (v == MissingValue) continue;
        const double key = j < prof.Currents.size() ? prof.Currents[j] : 0.0;
        out.push_back({c, r, prof.Times[j], key, v});
      }
  return out;
}

// The messages that tell of data left out (others, such as a note on the
// set-up, may come with them).
size_t LeftOutNotices(const ScriptedImportPrompt& Ask) {
  return static_cast<size_t>(std::count_if(Ask.messages.begin(), Ask.messages.end(), [](const std::string& m) {
    return m.find("left out") != std::string::npos;
  }));
}

bool Same(double a, double b) { return std::fabs(a - b) <= 1e-9 * std::max(std::fabs(a), std::fabs(b)); }

// Station k of the cut read, compared with the whole file's station of its
// title (the next one from Next on): exactly the same readings, none lost,
// none changed.
std::string Difference(const po& Whole, const po& Cut, size_t k, size_t& Next) {
  const StationData& b = Cut.Profile.Stations[k];
  while (Next < Whole.Profile.Stations.size() && Whole.Profile.Stations[Next].Title != b.Title) ++Next;
  if (Next >= Whole.Profile.Stations.size()) return "a station \"" + b.Title + "\" the whole file does not hold";
  const StationData& a = Whole.Profile.Stations[Next++];
  const std::vector<Reading> ra = Readings(Whole, a), rb = Readings(Cut, b);
  if (ra.size() != rb.size())
    return std::to_string(rb.size()) + " of " + std::to_string(ra.size()) + " readings of \"" + a.Title + "\"";
  for (const Reading& x : rb) {
    bool found = false;
    for (const Reading& y : ra)
      if (x.comp == y.comp && x.row == y.row && Same(x.time, y.time) && Same(x.value, y.value)) found = true;
    if (!found)
      return "\"" + a.Title + "\" reads " + std::to_string(x.value) + " at " + std::to_string(x.time) +
             ", which the whole file does not hold";
  }
  return "";
}

class CutFilesTest : public ImportFixture {
 protected:
  void SetUp() override {
    ImportFixture::SetUp();
    dir.File("st1.prn", kOrgDecay);
    dir.File("st2.prn", kOrgDecay);
  }
  bool Read(int code, const std::string& path, po& target, AnsweringReaderPrompt& ask, std::string& message) {
    ResetImportState();
    InstallPrompt(&ask);
    InstallImportHooks(&hooks);
    ImportRequest q;
    q.FormatCode = code;
    q.FileName = path;
    q.Files = {path};
    q.TempFolder = dir.Dir();
    q.Ask = &ask;
    return FindImportReader(code)(q, target, message);
  }

  // Cuts the file inside every number (or every Step-th of them) and checks
  // each read against the whole file's.
  void CheckCutsInsideNumbers(const Case& c, size_t Step) {
    SCOPED_TRACE(c.file);
    po whole;
    AnsweringReaderPrompt quiet;
    std::string message;
    ASSERT_TRUE(Read(c.code, dir.File(c.file, c.text), whole, quiet, message)) << message;
    EXPECT_EQ(LeftOutNotices(quiet), 0u);
    size_t inside = 0;
    for (size_t p = 1; p < c.text.size(); ++p) {
      const auto digit = [](char ch) { return std::isdigit(static_cast<unsigned char>(ch)) != 0; };
      // Between two characters of one number: a digit before, a digit,
      // point or exponent after, and no letter glued to its front ("P10").
      const char after = c.text[p];
      if (!digit(c.text[p - 1]) || !(digit(after) || after == '.' || after == 'e' || after == 'E')) continue;
      size_t front = p - 1;
      while (front > 0 && (digit(c.text[front - 1]) || c.text[front - 1] == '.')) --front;
      if (front > 0 && (std::isalpha(static_cast<unsigned char>(c.text[front - 1])) || c.text[front - 1] == '_'))
        continue;
      if (inside++ % Step != 0) continue;
      // A cut inside the last value of a line leaves a row with all its
      // values: a whole last row without a line break is data, and only a
      // column written in a fixed form tells such a value cut (the rule's
      // own cases are below).
      const size_t lineEnd = c.text.find_first_of("\r\n", p);
      if (c.text.find_first_of(" \t,;", p) >= lineEnd) continue;
      po cut;
      AnsweringReaderPrompt ask;
      std::string why;
      bool ok = false;
      ASSERT_NO_THROW(ok = Read(c.code, dir.File(c.file, c.text.substr(0, p)), cut, ask, why)) << "cut at " << p;
      if (!ok) continue;  // refused: nothing of it became data
      // Read: the user hears what was left out, and what was kept is whole.
      EXPECT_EQ(LeftOutNotices(ask), 1u) << "cut at " << p << " (\"" << c.text.substr(p > 20 ? p - 20 : 0, 20)
                                          << "|\")";
      ASSERT_LE(cut.Profile.Stations.size(), whole.Profile.Stations.size()) << "cut at " << p;
      size_t next = 0;
      for (size_t k = 0; k < cut.Profile.Stations.size(); ++k) {
        const std::string d = Difference(whole, cut, k, next);
        EXPECT_EQ(d, "") << "cut at " << p << " (\"" << c.text.substr(p > 20 ? p - 20 : 0, 20) << "|\")";
        if (!d.empty()) return;  // one report per file is enough
      }
    }
    EXPECT_GT(inside, 0u);
  }
};

TEST_F(CutFilesTest, NoReadingCutInsideItsNumberIsReadInAnyReader) {
  for (const Case& c : Fixtures()) CheckCutsInsideNumbers(c, 1);
}

TEST_F(CutFilesTest, NoReadingCutInsideItsNumberIsReadInRealFiles) {
  SKIP_WITHOUT_REALDATA();
  for (const Case& c : RealFiles()) CheckCutsInsideNumbers(c, 37);
}

// The real export cut where a copy broke off: inside a reading of a
// sounding's table (the 3,000-byte cut leaves "1.675e-00" of "1.675e-007"),
// inside a resistivity, and between two soundings.
TEST_F(CutFilesTest, RealTemFastExportCutInsideAndBetweenSoundings) {
  SKIP_WITHOUT_REALDATA();
  const std::string text = Slurp(RealData("temfast48/20221109-hb_txt.tem"));
  po whole;
  AnsweringReaderPrompt quiet;
  std::string message;
  ASSERT_TRUE(Read(3, dir.File("hb.tem", text), whole, quiet, message)) << message;
  ASSERT_EQ(whole.Profile.Stations.size(), 30u);
  // The sounding a position lies in (1-based): the "#Set" lines before it.
  const auto soundingAt = [&](size_t p) {
    size_t n = 0;
    for (size_t q = text.find("#Set"); q != std::string::npos && q < p; q = text.find("#Set", q + 1)) ++n;
    return n;
  };
  const size_t third = text.find("TEM-FAST", text.find("#Set", text.find("#Set") + 1));
  const struct {
    const char* name;
    size_t end;
    bool warned;
  } cuts[] = {
      {"inside an error of L01-1", 3000, true},
      {"inside a resistivity", 20000, true},
      {"inside the first reading of a table", text.find("4.0", text.find("Channel", third)) + 2, true},
      {"between the second and third sounding", third, false},
  };
  for (const auto& c : cuts) {
    SCOPED_TRACE(c.name);
    po cut;
    AnsweringReaderPrompt ask;
    ASSERT_TRUE(Read(3, dir.File("hb.tem", text.substr(0, c.end)), cut, ask, message)) << message;
    const size_t complete = c.warned ? soundingAt(c.end) - 1 : soundingAt(c.end);
    ASSERT_EQ(cut.Profile.Stations.size(), complete);
    for (size_t k = 0; k < complete; ++k) EXPECT_EQ(cut.Profile.Stations[k].Title, whole.Profile.Stations[k].Title);
    if (!c.warned) {
      EXPECT_TRUE(ask.messages.empty());
      continue;
    }
    ASSERT_EQ(ask.messages.size(), 1u);
    const std::string& cutTitle = whole.Profile.Stations[complete].Title;
    const std::string& m = ask.messages[0];
    EXPECT_NE(m.find("hb.tem: sounding"), std::string::npos) << m;
    EXPECT_NE(m.find("\"" + cutTitle + "\""), std::string::npos) << m;
  }
}

// Files of ours cut at the end of a line: between soundings nothing is
// said; a sounding whose rows fall short of the count its header gives is
// refused or dropped and named.
TEST_F(CutFilesTest, CutsAtALineEndInFilesOfOurs) {
  const auto before = [](const std::string& text, const std::string& marker) { return text.find(marker); };
  const struct {
    const char* name;
    int code;
    const char* file;
    std::string text;
    size_t end;
    size_t stations;  // read when the file is taken
    bool taken;
    const char* named;  // in the message ("" when none is expected)
  } cuts[] = {
      {"TEM-FAST between soundings", 3, "two.tem", kTemFastTwo, before(kTemFastTwo, "TEM-FAST 48 HPC/S2  Date:\tWed May 25 10:46"), 1, true, ""},
      {"USF between soundings", 17, "two.usf", kUsfTwo, before(kUsfTwo, "/SOUNDING_NUMBER: 2"), 1, true, ""},
      {"Podbor inside its rows", 5, "first.pdb", kPodborA, before(kPodborA, "1 1\r\n"), 0, false, "first.pdb"},
      {"Emma between its sweeps", 18, "e1.tem", kEmma, before(kEmma, "1 0 1e-3 1 0"), 0, false, "e1.tem"},
      {"SkyTEM between rows", 333, "sky.txt", kSkyTem, before(kSkyTem, "/ a comment"), 1, true, ""},
  };
  for (const auto& c : cuts) {
    SCOPED_TRACE(c.name);
    ASSERT_NE(c.end, std::string::npos);
    po cut;
    AnsweringReaderPrompt ask;
    std::string message;
    const bool ok = Read(c.code, dir.File(c.file, c.text.substr(0, c.end)), cut, ask, message);
    ASSERT_EQ(ok, c.taken) << message;
    if (ok) {
      EXPECT_EQ(cut.Profile.Stations.size(), c.stations);
      EXPECT_TRUE(ask.messages.empty());
    } else {
      EXPECT_NE(message.find(c.named), std::string::npos) << message;
    }
  }
}

// The rule that tells a cut line from a last line written without a line
// break.
TEST(CutFileTail, WhereATextEndsInsideALine) {
  const struct {
    const char* text;
    bool cut;
  } cases[] = {
      {"a 1\n26\t350.00\t2.778e-006\t1.675e-00", true},
      {"a 1\n2 3.5e", true},
      {"a 1\n2 3.5e-", true},
      {"a 1\n2 3.", true},
      {"a 1\n2 -", true},
      {"x 10:4", true},
      {"1e-3%6%0", true},
      {"a 1\n2 3 ", true},
      {"a 1\n2 3,", true},
      {"a 1\n2 3\n", false},
      {"a 1\n2 3\r\n", false},
      {"a 1\r", false},
      {"Place:\tHENGSTBERG-P1", false},
      {"STD_Ch02_36=\tdone", false},
      {"last word", false},
      {"Date", false},
      {"", false},
      {"\n  ", false},
  };
  for (const auto& c : cases) EXPECT_EQ(TextEndsInsideLine(c.text), c.cut) << "\"" << c.text << "\"";
}

}  // namespace

namespace {

// The program's own field-data file with a transmitter type at the integer
// limits: the type in use is its magnitude, computed without overflow.
TEST_F(CutFilesTest, TransmitterTypesAtTheIntegerLimits) {
  po source;
  AnsweringReaderPrompt ask;
  std::string message;
  ASSERT_TRUE(Read(3, dir.File("two.tem", kTemFastTwo), source, ask, message)) << message;
  const std::string tdf = dir.Path("written.tdf");
  ASSERT_TRUE(WriteTdfFile(tdf, source, true, &message)) << message;
  const std::string text = Slurp(tdf);
  const size_t mark = text.find(" !type of transmitter");
  ASSERT_NE(mark, std::string::npos);
  const size_t lineStart = text.rfind('\n', mark) + 1;
  const struct {
    const char* written;
    int saved, used;
  } cases[] = {
      {"-2147483648", std::numeric_limits<int>::min(), std::numeric_limits<int>::max()},
      {"2147483647", std::numeric_limits<int>::max(), std::numeric_limits<int>::max()},
      {"-2147483647", -2147483647, 2147483647},
      {"-2", -2, 2},
      {"3", 3, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.written);
    const std::string edited = text.substr(0, lineStart) + c.written + text.substr(mark);
    po target;
    std::string why;
    ASSERT_TRUE(OpenTdfFile(dir.File("edited.tdf", edited), target, {}, &why)) << why;
    ASSERT_FALSE(target.Profile.Stations.empty());
    EXPECT_EQ(target.Profile.Stations[0].Setup.TxTypeSaved, c.saved);
    EXPECT_EQ(target.Profile.Stations[0].Setup.TxType, c.used);
  }
}

}  // namespace

namespace {

// A text without the line breaks it ends with, as many instrument programs
// write their files.
std::string WithoutFinalBreak(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return text;
}

class FinalBreakTest : public CutFilesTest {
 protected:
  // The file read without its final line break gives what it gives with it:
  // the same stations with the same readings and the same messages.
  // Messages: false for files of ours that end in a row too short to read
  // on purpose, which without its line break is told as cut.
  void CheckSameWithoutFinalBreak(const Case& c, bool Messages = true) {
    SCOPED_TRACE(c.file);
    po whole, open;
    AnsweringReaderPrompt askWhole, askOpen;
    std::string message, why;
    const bool okWhole = Read(c.code, dir.File(c.file, c.text), whole, askWhole, message);
    const bool okOpen = Read(c.code, dir.File(c.file, WithoutFinalBreak(c.text)), open, askOpen, why);
    ASSERT_TRUE(okWhole) << message;
    ASSERT_TRUE(okOpen) << why;
    if (Messages) {
      EXPECT_EQ(askOpen.messages, askWhole.messages);
    }
    ASSERT_EQ(open.Profile.Stations.size(), whole.Profile.Stations.size());
    size_t next = 0;
    for (size_t k = 0; k < open.Profile.Stations.size(); ++k) {
      EXPECT_EQ(open.Profile.Stations[k].Title, whole.Profile.Stations[k].Title);
      EXPECT_EQ(open.Profile.Stations[k].X, whole.Profile.Stations[k].X);
      EXPECT_EQ(open.Profile.Stations[k].Y, whole.Profile.Stations[k].Y);
      EXPECT_EQ(Difference(whole, open, k, next), "");
    }
  }
};

TEST_F(FinalBreakTest, EveryReadersFilesReadTheSameWithoutTheirFinalLineBreak) {
  for (const Case& c : Fixtures()) CheckSameWithoutFinalBreak(c, false);
  // The program's own field-data files.
  namespace fs = std::filesystem;
  const fs::path data(QORV_TEST_DATA_DIR);
  size_t own = 0;
  for (const fs::path& folder : {data, data / ".." / ".." / "examples"})
    for (const auto& e : fs::directory_iterator(folder))
      if (e.path().extension() == ".tdf") {
        CheckSameWithoutFinalBreak({0, "own.tdf", Slurp(e.path().string())});
        ++own;
      }
  EXPECT_GE(own, 4u);
}

TEST_F(FinalBreakTest, RealFilesReadTheSameWithoutTheirFinalLineBreak) {
  SKIP_WITHOUT_REALDATA();
  std::vector<Case> files = RealFiles();
  files.push_back({17, "s2.usf", Slurp(RealData("usf/L001_S002_2025_0108_104614.usf"))});
  // A one-sounding TEM-FAST file: the first sounding of the hb survey alone.
  const std::string hb = Slurp(RealData("temfast48/20221109-hb_txt.tem"));
  files.push_back({3, "one.tem", hb.substr(0, hb.rfind("TEM-FAST", hb.find("#Set", hb.find("#Set") + 1)))});
  // The SkyTEM export's header and first row alone.
  const std::string sky = Slurp(RealData("skytem/2022.02.test.xyz"));
  files.push_back({333, "first.xyz", sky.substr(0, sky.find('\n', sky.find('\n') + 1) + 1)});
  for (const Case& c : files) CheckSameWithoutFinalBreak(c);
}

// Files that are cut for all their missing line break: half a last row, or
// fewer rows than a count in the file gives. The sounding is left out and
// the user told.
TEST_F(FinalBreakTest, RowsCutShortAtTheEndAreStillLeftOut) {
  const auto halfLastRow = [](const std::string& text) {
    std::string t = WithoutFinalBreak(text);
    return t.substr(0, t.find_last_of(" \t", t.find_last_not_of(" \t")));
  };
  const struct {
    int code;
    const char* file;
    std::string text;
    size_t stations;  // read from the cut file
  } cases[] = {
      {3, "two.tem", halfLastRow(kTemFastTwo), 1},
      {333, "sky.txt", halfLastRow(kSkyTem), 1},
      {19, "g1.tem", halfLastRow(kGeonicsTem), 0},
      // The last reading's resistivity cut to fewer decimals than its column's.
      {3, "two.tem", WithoutFinalBreak(kTemFastTwo).substr(0, WithoutFinalBreak(kTemFastTwo).size() - 1), 1},
      // Two of the three rows the Podbor block's count asks for.
      {5, "first.pdb", kPodborA.substr(0, kPodborA.find("\r\n1 1")), 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    po target;
    AnsweringReaderPrompt ask;
    std::string why;
    const bool ok = Read(c.code, dir.File(c.file, c.text), target, ask, why);
    if (c.stations == 0) {
      EXPECT_FALSE(ok && target.Profile.Stations.size() > 0 && LeftOutNotices(ask) == 0) << why;
      continue;
    }
    ASSERT_TRUE(ok) << why;
    EXPECT_EQ(target.Profile.Stations.size(), c.stations);
    EXPECT_EQ(LeftOutNotices(ask), 1u);
  }
}

// The judgement of a last line without a line break, against the rows
// above it.
TEST(CutFileTail, LastRowsJudgedByTheRowsAboveThem) {
  const auto lines = [](std::string_view text) {
    std::vector<std::string_view> out;
    SplitTextLines(text, out);
    return out;
  };
  const struct {
    const char* text;
    bool cut;
  } cases[] = {
      {"Ch T V\n1 4.06 4.692e-002 39.64\n2 5.07 2.213e-002 45.17", false},
      {"Ch T V\n1 4.06 4.692e-002 39.64\n2 5.07 2.213e-002 45.1", true},
      {"Ch T V\n1 4.06 4.692e-002 39.64\n2 5.07 2.213e-002 45", true},
      {"Ch T V\n1 4.06 4.692e-002\n2 5.07 2.213e-00", true},
      {"Ch T V\n1 4.06 4.692e-002 39.64\n2 5.07 2.213e-002", true},
      {"Ch T V\n1 4.06 4.692e-002 39.64\n2 5.07 2.213e-002 ", true},
      {"Ch T V\n1 4.06 4.692e-002 39.64\n2 5.07 2.213e-002 4.", true},
      {"Ch T V\n1 4.06 4.692e-002 39.64\n2 5.07 2.213e-002 *", false},
      {"Ch T V\n1 0.5 2\n2 0.25 10", false},           // free-form numbers
      {"a 1\n26\t350.00\t2.778e-006\t1.675e-00", true},  // no row above it
      {"Place:\tHENGSTBERG-P1", false},
  };
  for (const auto& c : cases) EXPECT_EQ(LastLineCut(lines(c.text)), c.cut) << "\"" << c.text << "\"";
  const CutRule commas{" \t,;"};
  EXPECT_TRUE(LastLineCut(lines("a,b\n1,2.50,3\n2,3.5"), commas));
  EXPECT_FALSE(LastLineCut(lines("a,b\n1,2.50,3\n2,3.25,4"), commas));
  // A reader's count of the words of its rows, and rows led by a name.
  EXPECT_TRUE(LastLineCut(lines("8 3 1 2 5\nh\n1 0.1"), CutRule{" \t", 3}));
  EXPECT_FALSE(LastLineCut(lines("8 3\nh\n1 0.1 80"), CutRule{" \t", 3}));
  EXPECT_FALSE(LastLineCut(lines("st1.dat 100 2.5\nst2.dat 110 3.5"), CutRule{" \t", 0, true}));
  EXPECT_TRUE(LastLineCut(lines("st1.dat 100 2.5\nst2.dat 110"), CutRule{" \t", 0, true}));
  EXPECT_TRUE(LastLineCut(lines("st1.dat 100 2.5\nst2.dat 110 3."), CutRule{" \t", 0, true}));
}

// A last row without a line break whose last value could be a whole value
// of its column is data, not a cut: a whole number where free-form writers
// drop a zero fraction, a whole number one digit shorter than those above.
// Only a column written to a fixed form or width tells such a value cut.
TEST(CutFileTail, CompleteLastRowsAreNotJudgedCut) {
  const auto lines = [](std::string_view text) {
    std::vector<std::string_view> out;
    SplitTextLines(text, out);
    return out;
  };
  const struct {
    const char* text;
    bool cut;
  } cases[] = {
      // Whole numbers after decimal values.
      {"Ch T V\n1 0.5 1.75\n2 0.6 2", false},
      {"Ch T V\n1 0.5 1.25\n2 0.6 1.75\n3 0.7 2", false},
      {"t v\n1.5 2.25e-3\n2.5 1.75e-4\n3.5 1.5", false},
      // Whole numbers one digit shorter than the column's.
      {"n a b\n1 0.5 110\n2 0.6 120\n3 0.7 99", false},
      {"n a b\n1 0.5 110\n2 0.6 120\n3 0.7 130\n4 0.8 99", false},
      {"n\ta\tb\n1\t0.5\t120\n2\t0.6\t120\n3\t0.7\t99", false},
      // Real cuts: a fixed form shows the zeros a whole value would have.
      {"Ch T V\n1 0.50 1.75\n2 0.60 2", true},
      {"Ch T V\n1 0.5 1.50\n2 0.6 1.75\n3 0.7 2", true},
      {"t v\n1 4.692e-002\n2 2.213e-002\n3 1.675", true},
      // Real cuts: a zero-padded or right-aligned column of whole numbers,
      // or a number a digit short of the column's values.
      {"n a b\n1 0.5 040\n2 0.6 120\n3 0.7 99", true},
      {"n a b\n1 0.5  110\n2 0.6  120\n3 0.7  99", true},
      {"n a b\n1 0.5  110\n2 0.6  120\n3 0.7   99", false},
      {"n a b\n1 0.5  110\n2 0.6  120\n3 0.7  130", false},
      {"n a b\n1 0.5 40\n2 0.6 40\n3 0.7 4", true},
      {"n a b\n1 0.5 25\n2 0.6 400\n3 0.7 40\n4 0.8 7", true},
      // Real cuts of fewer digits after the first run, as before.
      {"Ch T V\n1 0.5 1.75\n2 0.6 2.2", true},
      {"Ch T V\n1 0.5 1.75e-3\n2 0.6 2.25e-", true},
  };
  for (const auto& c : cases) EXPECT_EQ(LastLineCut(lines(c.text)), c.cut) << "\"" << c.text << "\"";
}

}  // namespace
