// Every instrument reader through the dispatcher: what it reads survives a
// round trip through the program's own field-data file, and damaged copies
// of its files are refused without a crash, the open project untouched.
#include <gtest/gtest.h>

#include <random>

#include "core/field_data_file.h"
#include "reader_fixtures.h"

namespace {

struct ReaderCase {
  int code;
  const char* file;
  std::string text;
};

std::vector<ReaderCase> Cases() {
  return {
      {3, "two.tem", kTemFastTwo},     {333, "sky.txt", kSkyTem},    {4, "a.tqq", kEra},
      {5, "first.pdb", kPodborA},      {6, "s1.tem", kInterpex},     {18, "e1.tem", kEmma},
      {22, "keys.avg", kAvgKeywords},  {22, "rows.avg", kAvgDollars}, {133, "eq.txt", kEquator},
      {19, "g1.tem", kGeonicsTem},     {17, "two.usf", kUsfTwo},     {136, "a.tem", kAmiraTem},
      {19, "a.gx7", kGx7},
      {137, "table.txt", Crlf({kOrgHeader, OrgRow("st1.dat", 100).c_str(), OrgRow("st2.dat", 110).c_str()})},
  };
}

// The frequency-domain readers' files (their round trip is checked with
// their own readers' tests, at the precision the field-data file keeps).
std::vector<ReaderCase> AllCases() {
  std::vector<ReaderCase> all = Cases();
  all.push_back({138, "f.xyz", kIx1dFrq});
  all.push_back({299, "g.dat", kGem2a});
  all.push_back({199, "c.xyz", kCmdXyz});
  all.push_back({134, "p.nempr", kNemfis});
  all.push_back({135, "g.csv", kGem2Csv});
  all.push_back({136, "a.fem", kAmiraFem});
  return all;
}

class ReaderRobustnessTest : public ImportFixture {
 protected:
  void SetUp() override {
    ImportFixture::SetUp();
    InstallPrompt(&ask);
    dir.File("st1.prn", kOrgDecay);
    dir.File("st2.prn", kOrgDecay);
  }
  bool Import(po& target, int code, const std::string& file) {
    ImportRequest q;
    q.FormatCode = code;
    q.FileName = file;
    q.Files = {file};
    q.TempFolder = dir.Dir();
    q.Ask = &ask;
    return ImportDataFile(q, target);
  }
  AnsweringReaderPrompt ask;
};

TEST_F(ReaderRobustnessTest, ImportWriteAndReadBackGiveTheSameStations) {
  for (const ReaderCase& c : Cases()) {
    SCOPED_TRACE(c.file);
    po first;
    ASSERT_TRUE(Import(first, c.code, dir.File(c.file, c.text)));
    const std::string tdf = dir.Path("written.tdf");
    std::string message;
    ASSERT_TRUE(WriteTdfFile(tdf, first, true, &message)) << message;
    po second;
    ASSERT_TRUE(Import(second, 0, tdf));
    ExpectSameAfterRoundTrip(first, second);
  }
}

TEST_F(ReaderRobustnessTest, DamagedFilesLeaveTheProjectAsItWas) {
  po base;
  ASSERT_TRUE(Import(base, 3, dir.File("base.tem", kTemFastTwo)));
  std::mt19937_64 rng(20261216);
  int refused = 0, read = 0;
  for (const ReaderCase& c : AllCases()) {
    for (int k = 0; k < 16; ++k) {
      const bool decay = c.code == 137 && k % 2 == 1;
      const std::string damaged = Mutated(decay ? kOrgDecay : c.text, rng);
      // One file of the read is damaged at a time.
      const std::string file = dir.File(c.file, decay ? c.text : damaged);
      dir.File("st1.prn", decay ? damaged : kOrgDecay);
      po target = base;
      const std::string before = Fingerprint(target);
      bool ok = false;
      ASSERT_NO_THROW(ok = Import(target, c.code, file)) << c.file << " mutation " << k;
      if (ok) {
        ++read;
        continue;
      }
      ++refused;
      EXPECT_EQ(Fingerprint(target), before) << c.file << " mutation " << k;
    }
  }
  // Both outcomes occur: the loop reaches the refusals it is there for.
  EXPECT_GT(refused, 10);
  EXPECT_GT(read, 10);
}

TEST_F(ReaderRobustnessTest, InstrumentNamesGoIntoAShortInformationList) {
  // A project saved with fewer information entries than the readers fill.
  const struct {
    int code;
    const char* file;
    std::string text;
    size_t entry;
  } cases[] = {{19, "a.gx7", kGx7, 6},
               {136, "a.tem", "INSTRUMENT: SMARTem\r\n" + kAmiraTem, 6},
               {136, "b.tem", "PROJECT: North\r\n" + kAmiraTem, 3}};
  for (const auto& c : cases) {
    for (size_t entries : {size_t{0}, size_t{4}}) {
      SCOPED_TRACE(std::string(c.file) + " into " + std::to_string(entries) + " entries");
      po target;
      target.Profile.ProjectInfo.assign(entries, "kept");
      ASSERT_TRUE(Import(target, c.code, dir.File(c.file, c.text)));
      ASSERT_GT(target.Profile.ProjectInfo.size(), c.entry);
      EXPECT_FALSE(target.Profile.ProjectInfo[c.entry].empty());
      if (entries > 2) {
        EXPECT_EQ(target.Profile.ProjectInfo[2], "kept");
      }
    }
  }
}

TEST_F(ReaderRobustnessTest, InflatedChannelGridsAreRefused) {
  // Thousands of one-gate soundings at distinct times would make a grid of
  // millions of cells from a file of a few hundred kilobytes.
  std::string text = "TEM-FAST 48\r\n";
  for (int i = 0; i < 4000; ++i)
    text += "#Set S\r\nT-LOOP 10 10\r\nLocation:x= 0 y= 0\r\nChannel\r\n1 " + std::to_string(10 + i * 0.01) +
            " 1e-3 1e-5\r\n";
  po target;
  EXPECT_FALSE(Import(target, 3, dir.File("many.tem", text)));
}

}  // namespace
