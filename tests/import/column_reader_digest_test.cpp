// The column readers (SkyTEM, conductivity-meter XYZ, GEM-2 table) must give
// the very same stations, bit for bit, whatever is done to make them faster.
// Every field a reader sets goes into a 64-bit FNV-1a digest; the figures
// below were taken from the readers as they stood before their row loops were
// rewritten, over generated files that walk the awkward corners of each layout (stars, empty and padded fields, decimal
// commas, rows too short, repeated places, lines named and unnamed).
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/project_state.h"
#include "import/frequency_conventions.h"
#include "import/frequency_extra_readers.h"
#include "import/frequency_readers.h"
#include "import/skytem_reader.h"
#include "import_test_support.h"
#include "project_digest.h"
#include "reader_fixtures.h"
#include "reader_test_support.h"

namespace {

// A fixed pseudo-random sequence, so the generated files never change.
class Sequence {
 public:
  std::uint32_t Next() {
    // Unsigned arithmetic wraps modulo 2^32 by definition, so overflow here is intended. The
    // lowest eight bits repeat with short periods in a generator of this kind, so they are
    // dropped, which leaves results below 2^24.
    s_ = s_ * 1664525u + 1013904223u;
    return s_ >> 8;
  }
  // Gives 0 to n - 1; n must not be zero, since it is the divisor.
  size_t Below(size_t n) { return Next() % n; }
  // Values lie between about -1003 and 1003 with six decimals. One draw in nine cuts the value to
  // a whole number, and one in thirteen replaces either form with "1.5e-3" up to "1.5e3". The
  // number of draws varies, so an added or removed call changes all the text generated after it,
  // and with it the digest.
  std::string Number() {
    const double v = (static_cast<double>(Next() % 2000000) - 1000000.0) / 997.0;
    std::string s = std::to_string(v);
    if (Below(9) == 0) s = std::to_string(static_cast<int>(v));
    if (Below(13) == 0) s = "1.5e" + std::to_string(static_cast<int>(Below(7)) - 3);
    return s;
  }

 private:
  // Each generator function starts its own Sequence from this seed, so changing one text leaves
  // the others as they are.
  std::uint32_t s_ = 20261217u;
};

// The heading mixes bare and quoted gate names. After line and fid come 4 position columns, 18 lm
// gates (9 to 26) and 28 hm gates (10 to 37), which makes the 50 fields of a full row.
std::string SkyTemText() {
  Sequence q;
  std::string t = "/ generated export\r\n/ line fid E_UTM32N N_UTM32N alt height";
  for (int g = 9; g < 27; ++g) t += " lm_z_g[" + std::to_string(g) + "]";
  for (int g = 10; g < 38; ++g) t += " \"hm_z_g[" + std::to_string(g) + "]\"";
  t += "\r\n";
  for (int r = 0; r < 300; ++r) {
    // A comment takes the place of a row while r still advances, so the fid numbers have gaps.
    if (q.Below(23) == 0) {
      t += "/ a comment\r\n";
      continue;
    }
    t += "720601 " + std::to_string(r);
    // A short row has 0 to 13 fields, so it ends at the latest after nine lm gates.
    const size_t fields = q.Below(17) == 0 ? q.Below(14) : 50;
    for (size_t k = 0; k < fields; ++k) {
      const size_t pick = q.Below(29);
      t += pick == 0 ? " *" : pick == 1 ? " -9.999e32" : pick == 2 ? "\t" + q.Number() : " " + q.Number();
    }
    t += r % 7 == 0 ? "\n" : "\r\n";
  }
  return t;
}

std::string CmdText(bool named) {
  Sequence q;
  std::string t = "/ CMD survey\r\n/ Spacings:0.32 0.71 1.18\r\n/ Frequency 30000 30000 10000\r\n/ Height VMD 0.15\r\n";
  t += named ? "North East Elev Cond.(0.32mH) Cond.(0.71mH) Cond.(1.18mL) Cond.(0.32mL) Cond.(0.9mL) Inph.1\r\n"
             : "North East Elev Cond.1 Cond.2 Cond.3 Cond.4 Cond.5 Cond.6 Inph.1\r\n";
  for (int r = 0; r < 400; ++r) {
    // Places come back now and then, and some rows read nothing.
    t += std::to_string(100 + q.Below(250)) + " " + std::to_string(200 + q.Below(3)) + " " + q.Number();
    // A short row stops after at most four of the seven values.
    const size_t fields = q.Below(11) == 0 ? q.Below(5) : 7;
    for (size_t k = 0; k < fields; ++k) {
      const size_t pick = q.Below(9);
      t += pick == 0 ? " *" : pick == 1 ? " 0" : pick == 2 ? " 12,5" : " " + q.Number();
    }
    t += "\r\n";
  }
  return t;
}

std::string Gem2Text(char sep, bool conductivity, bool geographic) {
  Sequence q;
  const std::string s(1, sep);
  std::string t = "GEM-2 survey\r\n";
  t += geographic ? "Latitude" + s + "Longitude" : "X" + s + "Y";
  t += s + "Line";
  for (const char* f : {"475", "5325", "1525"})
    t += conductivity ? s + "C_" + f + "Hz_mS/m" : s + "I_" + f + "Hz" + s + "Q_" + f + "Hz";
  t += "\r\n";
  const char* lines[] = {"L1", "l2", "Line 3", "L1"};
  for (int r = 0; r < 300; ++r) {
    if (geographic)
      t += std::to_string(55.0 + q.Below(1000) / 1000.0) + s + std::to_string(9.0 + q.Below(1000) / 1000.0);
    else
      t += q.Number() + s + q.Number();
    t += s + (q.Below(4) == 0 ? std::string() : std::string(lines[r / 80]));
    const size_t fields = q.Below(15) == 0 ? q.Below(6) : conductivity ? 3 : 6;
    for (size_t k = 0; k < fields; ++k) {
      const size_t pick = q.Below(11);
      std::string v = pick == 0 ? "" : pick == 1 ? "x" : pick == 2 ? "0" : q.Number();
      // The separator is tested first, so only comma files spend a draw here. An empty value
      // padded this way becomes two blanks.
      if (sep == ',' && q.Below(10) == 0) v = " " + v + " ";
      if (sep == ',' && v.empty()) v = "";
      // A star holds the place of an empty value where fields are parted by blanks or tabs.
      if (sep != ',' && v.empty()) v = "*";
      t += s + v;
    }
    t += "\r\n";
  }
  return t;
}

// Chooses one line in the GEM-2 dialog, or keeps what it offers.
class ChoosingAsker : public GemSettingsAsker {
 public:
  explicit ChoosingAsker(std::string line, bool phase) : line_(std::move(line)), phase_(phase) {}
  // The check box is set in either case; returning true accepts the dialog.
  bool Ask(Tgemfrm& s) override {
    if (!line_.empty()) s.ComboBox1 = line_;
    s.CheckBox1 = phase_;
    return true;
  }

 private:
  std::string line_;
  bool phase_;
};

class ColumnReaderDigest : public ImportFixture {
 protected:
  void SetUp() override {
    ImportFixture::SetUp();
    ResetGemSettings();
  }
  void TearDown() override {
    // The installed asker is a local of the test's loop, so the pointer must not outlast the test.
    // TearDown also runs after a failed ASSERT.
    InstallGemSettingsAsker(nullptr);
    ResetGemSettings();
    ImportFixture::TearDown();
  }
};

TEST_F(ColumnReaderDigest, StationsStayBitForBitTheSame) {
  using Reader = bool (*)(const ImportRequest&, po&, std::string&);
  struct Case {
    // Also names the file written for the case, so it has to be usable as a file name.
    const char* name;
    Reader read;
    std::string text;
    std::string line;  // GEM-2: the line chosen ("" keeps the first offered)
    bool phase;
    // Several figures exceed the signed 64-bit range, hence the u suffix in the table.
    std::uint64_t digest;
  };
  const Case cases[] = {
      {"skytem fixture", ImportSkyTem, kSkyTem, "", true, 17693067415478179337u},
      {"skytem generated", ImportSkyTem, SkyTemText(), "", true, 1492309899741267186u},
      {"cmd fixture", ImportCmdXyz, kCmdXyz, "", true, 7718839150268174661u},
      {"cmd numbered", ImportCmdXyz, CmdText(false), "", true, 2064090673428107735u},
      {"cmd named", ImportCmdXyz, CmdText(true), "", true, 16187609120970302985u},
      {"gem2 fixture", ImportGem2Csv, kGem2Csv, "All", true, 2117597681870430993u},
      {"gem2 commas", ImportGem2Csv, Gem2Text(',', false, false), "All", true, 7449968972208541037u},
      {"gem2 one line", ImportGem2Csv, Gem2Text(',', false, false), "l2", false, 16251821202605538199u},
      {"gem2 blanks", ImportGem2Csv, Gem2Text(' ', false, false), "", true, 2182020150760440340u},
      {"gem2 tabs geographic", ImportGem2Csv, Gem2Text('\t', false, true), "All", true, 170237447013586185u},
      {"gem2 conductivity", ImportGem2Csv, Gem2Text(',', true, false), "All", false, 3963072149796055818u},
  };
  for (const Case& c : cases) {
    // Keeps the line and phase chosen in one case from reaching the next.
    ResetGemSettings();
    ChoosingAsker asker(c.line, c.phase);
    InstallGemSettingsAsker(&asker);
    po target;
    ImportRequest q;
    q.FileName = dir.File(std::string(c.name) + ".txt", c.text);
    q.Files = {q.FileName};
    q.TempFolder = dir.Dir();
    q.Ask = &prompt;
    std::string message;
    // A refused file ends the whole test, while a differing digest below is reported and the
    // remaining cases still run. The station count printed there helps to tell lost rows from
    // changed values.
    ASSERT_TRUE(c.read(q, target, message)) << c.name << ": " << message;
    EXPECT_EQ(ProjectDigest(target), c.digest) << c.name << ": " << target.Profile.Stations.size() << " stations";
  }
}

}  // namespace
