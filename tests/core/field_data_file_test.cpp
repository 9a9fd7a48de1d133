#include "core/field_data_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/globals.h"
#include "core/progress_observer.h"
#include "core/project_file_writer.h"
#include "core/prompt.h"
#include "core/services.h"

namespace fs = std::filesystem;

namespace {

std::string Slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void Spit(const fs::path& p, const std::string& text) {
  std::ofstream out(p, std::ios::binary);
  out << text;
}

class ScriptedPrompt : public Prompt {
 public:
  bool answer = true;
  int asked = 0;
  std::string question;
  bool AskYesNo(const std::string& q, bool) override {
    ++asked;
    question = q;
    return answer;
  }
};

class FieldDataFile : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetGlobalsToDefaults();
    ResetDataConfig();
    SelectedFiles.clear();
    ReplaceProject = false;
    dir = fs::temp_directory_path() / ("qorv_tdf_" + std::to_string(::getpid()) + "_" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir);
    InstallPrompt(&prompt);
  }
  void TearDown() override {
    InstallPrompt(nullptr);
    SelectedFiles.clear();
    fs::remove_all(dir);
    ResetGlobalsToDefaults();
  }
  // Reads like the import dispatcher: the reader, then the data installation
  // and the line activation.
  bool Import(po& p, const std::string& file, std::string* msg = nullptr) {
    if (!ReadTdfFiles(file, p, msg)) return false;
    CurrentImport().InstallImportedData(p);
    ActivateLines(false, p);
    return true;
  }
  // Reads a small file made by the test.
  bool ReadText(const std::string& text, po& p) {
    const fs::path f = dir / "made.tdf";
    Spit(f, text);
    return ReadTdfFiles(f.string(), p);
  }
  static std::string Data(const char* name) { return std::string(QORV_TEST_DATA_DIR) + "/" + name; }

  fs::path dir;
  ScriptedPrompt prompt;
};

void ExpectSameStations(const ProfileData& a, const ProfileData& b) {
  ASSERT_EQ(a.AllStations.size(), b.AllStations.size());
  EXPECT_EQ(a.Times, b.Times);
  EXPECT_EQ(a.Currents, b.Currents);
  for (size_t k = 0; k < a.AllStations.size(); ++k) {
    const StationData& s = a.AllStations[k];
    const StationData& t = b.AllStations[k];
    EXPECT_EQ(s.Title, t.Title);
    EXPECT_EQ(s.X, t.X);
    EXPECT_EQ(s.Y, t.Y);
    EXPECT_EQ(s.Z, t.Z);
    EXPECT_EQ(s.Setup.Mode, t.Setup.Mode);
    EXPECT_EQ(s.Setup.TxType, t.Setup.TxType);
    EXPECT_EQ(s.Setup.TxGeometry, t.Setup.TxGeometry);
    EXPECT_EQ(s.Setup.TxElevation, t.Setup.TxElevation);
    EXPECT_EQ(s.Setup.RxElevation, t.Setup.RxElevation);
    ASSERT_EQ(s.Setup.Receivers.size(), t.Setup.Receivers.size());
    for (size_t r = 0; r < s.Setup.Receivers.size(); ++r) {
      const ABCDMNOPrecords& x = s.Setup.Receivers[r];
      const ABCDMNOPrecords& y = t.Setup.Receivers[r];
      EXPECT_EQ(x.RxType, y.RxType);
      EXPECT_EQ(x.DfDt, y.DfDt);
      EXPECT_EQ(x.RxGeometry, y.RxGeometry);
      EXPECT_EQ(x.TxType, y.TxType);
      EXPECT_EQ(x.TxGeometry, y.TxGeometry);
      ASSERT_EQ(x.Sweeps.size(), y.Sweeps.size());
      for (size_t w = 0; w < x.Sweeps.size(); ++w) {
        EXPECT_EQ(x.Sweeps[w].PulseType, y.Sweeps[w].PulseType);
        EXPECT_EQ(x.Sweeps[w].Pulse, y.Sweeps[w].Pulse);
        EXPECT_EQ(x.Sweeps[w].Pause, y.Sweeps[w].Pause);
        EXPECT_EQ(x.Sweeps[w].RampFront, y.Sweeps[w].RampFront);
        EXPECT_EQ(x.Sweeps[w].RampBack, y.Sweeps[w].RampBack);
        EXPECT_EQ(x.Sweeps[w].UserShape, y.Sweeps[w].UserShape);
      }
      ASSERT_EQ(x.Gates.size(), y.Gates.size());
      for (size_t g = 0; g < x.Gates.size(); ++g) {
        EXPECT_EQ(x.Gates[g].Time, y.Gates[g].Time);
        EXPECT_EQ(x.Gates[g].Sweep, y.Gates[g].Sweep);
      }
    }
    EXPECT_EQ(s.Data, t.Data);
    EXPECT_EQ(s.Weights, t.Weights);
  }
}

}  // namespace

TEST_F(FieldDataFile, RoundTripsGiveTheSameFieldsAndBytes) {
  struct Case {
    const char* file;
    bool timeDomain;
    size_t stations, channels;
  } cases[] = {{"td_small.tdf", true, 3, 5},
               {"bfield_small.tdf", true, 2, 5},
               {"fd_small.tdf", false, 2, 4},
               {"../../examples/line1.tdf", true, 16, 19}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    po first;
    ASSERT_TRUE(Import(first, Data(c.file)));
    EXPECT_EQ(TimeDomain, c.timeDomain);
    EXPECT_EQ(first.Profile.AllStations.size(), c.stations);
    EXPECT_EQ(first.Profile.Times.size(), c.channels);
    const fs::path out = dir / "out.tdf";
    std::string msg;
    ASSERT_TRUE(WriteTdfFile(out.string(), first, true, &msg)) << msg;
    EXPECT_EQ(Slurp(out), Slurp(Data(c.file)));

    po second;
    ASSERT_TRUE(Import(second, out.string()));
    ExpectSameStations(first.Profile, second.Profile);
    const fs::path again = dir / "again.tdf";
    ASSERT_TRUE(WriteTdfFile(again.string(), second, true));
    EXPECT_EQ(Slurp(again), Slurp(out));
  }
}

TEST_F(FieldDataFile, TimeDomainFixtureFieldByField) {
  po p;
  ASSERT_TRUE(Import(p, Data("td_small.tdf")));
  const ProfileData& prof = p.Profile;
  EXPECT_EQ(prof.Times, (arofdoubleM{1e-5, 1e-4, 1e-3, 1e-5, 2e-4}));
  EXPECT_EQ(prof.Currents, (arofdoubleM{1, 1, 1, 2, 2}));
  EXPECT_TRUE(prof.HasCurrents);
  const StationData& s0 = prof.AllStations[0];
  EXPECT_EQ(s0.Title, "ST-001");
  EXPECT_EQ(prof.AllStations[1].Title, "Line A 5");
  EXPECT_EQ(prof.AllStations[2].Title, "");  // an empty title stays empty
  EXPECT_EQ(s0.Z, 100);
  EXPECT_EQ(s0.Setup.TxGeometry.size(), 5u);  // loop closed again
  EXPECT_EQ(s0.Setup.RxElevation, 0.5);
  EXPECT_TRUE(s0.Setup.Receivers[0].DfDt);
  EXPECT_EQ(s0.Setup.Receivers[0].Sweeps[1].UserShape,
            (arofcomplexM{{0, 0}, {1e-4, 1}, {2e-3, 1}, {2.1e-3, 0}}));
  EXPECT_EQ(s0.Setup.Receivers[0].Sweeps[0].RampFront, -1e-5);
  EXPECT_EQ(s0.Setup.Receivers[0].Sweeps[0].Pulses, 0);  // not carried by the file
  const double M = MissingValue;
  EXPECT_EQ(s0.Data[1][1], (arofdoubleM{1200, M, 0.2, M, 5}));  // masked channels
  EXPECT_EQ(s0.Weights[1][0][1], 0.5);
  EXPECT_EQ(s0.Data[0][0], (arofdoubleM{M, M, M, M, M}));
  EXPECT_EQ(s0.AppResFilter, -1);
  EXPECT_TRUE(s0.ComponentUsed[0] && s0.ComponentUsed[1] && s0.ParamActive[0]);
  // Mode 1: one data row; the second receiver takes the first one's sweeps and gates.
  const StationData& s1 = prof.AllStations[1];
  EXPECT_EQ(s1.Data[1].size(), 1u);
  EXPECT_EQ(s1.Setup.Receivers[1].Gates.size(), 2u);
  EXPECT_EQ(s1.Setup.Receivers[1].TxType, TxLine);
  EXPECT_EQ(s1.Setup.Receivers[1].TxGeometry, (arofcomplexM{{50, 0}, {50, 100}}));
  // Mode 6 keeps a row per receiver.
  EXPECT_EQ(prof.AllStations[2].Data[1].size(), 2u);
  EXPECT_EQ(prof.AllStations[2].Data[1][1][0], 400);
}

TEST_F(FieldDataFile, CalculatedCurvesWrittenAsData) {
  po p;
  ASSERT_TRUE(Import(p, Data("fd_small.tdf")));
  // Edits go to the working copies; the writer stores them back first.
  for (StationData& s : p.Profile.Stations) s.Calc = s.Data;
  p.Profile.Stations[0].Calc[0][0][0] = 13;
  const fs::path out = dir / "calc.tdf";
  ASSERT_TRUE(WriteTdfFile(out.string(), p, false));
  const std::string text = Slurp(out);
  // Calculated values and two blanks before each weight.
  EXPECT_NE(
      text.find(
          "0  1.00000000000000E-0003  13  -45.2500   1.00000000000000E+0000   1.00000000000000E+0000\n"),
      std::string::npos);
}

TEST_F(FieldDataFile, AddOrReplaceThroughThePrompt) {
  po p;
  ASSERT_TRUE(Import(p, Data("td_small.tdf")));
  EXPECT_EQ(prompt.asked, 0);  // empty project: no question

  prompt.answer = true;  // Yes: append
  ASSERT_TRUE(Import(p, Data("bfield_small.tdf")));
  EXPECT_EQ(prompt.question, "Add data in existing project");
  EXPECT_FALSE(ReplaceProject);
  ASSERT_EQ(p.Profile.AllStations.size(), 5u);
  // Old stations get missing values on the new channels; the grid is shared.
  const size_t n = p.Profile.Times.size();
  EXPECT_GT(n, 5u);
  for (const StationData& s : p.Profile.AllStations) {
    for (const auto& row : s.Data[1]) EXPECT_EQ(row.size(), n);
  }
  EXPECT_EQ(p.Profile.AllStations[0].Data[1][0][5], MissingValue);
  EXPECT_EQ(p.Profile.AllStations[0].Weights[1][0][5], 1.0);
  EXPECT_EQ(p.Profile.AllStations[0].Data[1][0][0], 1500);

  prompt.answer = false;  // No: replace
  ASSERT_TRUE(Import(p, Data("fd_small.tdf")));
  EXPECT_TRUE(ReplaceProject);
  EXPECT_EQ(p.Profile.AllStations.size(), 2u);
  EXPECT_EQ(p.Profile.Times.size(), 4u);
  EXPECT_FALSE(TimeDomain);
}

TEST_F(FieldDataFile, BadFilesLeaveTheProjectUntouched) {
  const std::string good = Slurp(Data("td_small.tdf"));
  auto lines = [&](size_t count) {
    std::istringstream in(good);
    std::string line, out;
    for (size_t i = 0; i < count && std::getline(in, line); ++i) out += line + "\n";
    return out;
  };
  auto replaced = [&](const std::string& from, const std::string& to) {
    std::string s = good;
    s.replace(s.find(from), from.size(), to);
    return s;
  };
  struct Case {
    const char* name;
    std::string text;
  } cases[] = {
      {"not a field-data file", "hello\n"},
      {"empty file", ""},
      {"no stations", "qorvtem3.0\n0 !number of sounging\n"},
      {"truncated in a set-up", lines(9)},
      {"truncated in the sweeps", lines(13)},
      {"receiver count beyond the file", replaced("2 0 !numer", "2000000000 0 !numer")},
      {"negative receiver count", replaced("2 0 !numer", "-3 0 !numer")},
      {"sweep count beyond the file", replaced("2 !number of sweep", "99999 !number of sweep")},
      {"garbled coordinates",
       replaced(" 0.00000000000000E+0000  0.00000000000000E+0000  1.00000000000000E+0002", "x y z")},
      {"garbled receiver type", replaced("3 !type of receiver/Hz", "? !type of receiver/Hz")},
  };
  po p;
  ASSERT_TRUE(Import(p, Data("bfield_small.tdf")));
  const fs::path before = dir / "before.tdf";
  ASSERT_TRUE(WriteTdfFile(before.string(), p, true));
  const std::string snapshot = Slurp(before);
  for (const Case& c : cases) {
    const fs::path bad = dir / "bad.tdf";
    Spit(bad, c.text);
    TimeDomain = true;
    ReplaceProject = false;
    prompt.answer = false;  // would replace
    std::string msg;
    EXPECT_FALSE(ReadTdfFiles(bad.string(), p, &msg)) << c.name;
    // The text names the file and, where the read stopped at a line, that line.
    EXPECT_EQ(msg.rfind("Error in data file\n" + bad.string(), 0), 0u) << c.name << ": " << msg;
    EXPECT_FALSE(ReplaceProject) << c.name;
    EXPECT_EQ(p.Profile.AllStations.size(), 2u) << c.name;
    ASSERT_TRUE(WriteTdfFile(before.string(), p, true));
    EXPECT_EQ(Slurp(before), snapshot) << c.name;
  }
  // A missing file fails the same way.
  EXPECT_FALSE(ReadTdfFiles((dir / "none.tdf").string(), p));
}

TEST_F(FieldDataFile, AFileCutOffAnywhereIsRefused) {
  const std::string text = Slurp(fs::path(QORV_TEST_DATA_DIR) / ".." / ".." / "examples" / "line1.tdf");
  ASSERT_FALSE(text.empty());
  std::vector<size_t> lineEnds;  // offset after each line's end
  for (size_t i = 0; i < text.size(); ++i)
    if (text[i] == '\n') lineEnds.push_back(i + 1);
  po full;
  ASSERT_TRUE(ReadTdfFiles(Data("../../examples/line1.tdf"), full));
  ASSERT_EQ(full.Profile.Stations.size(), 16u);

  po open;
  ASSERT_TRUE(Import(open, Data("bfield_small.tdf")));
  // The whole project as the project writer has it.
  const std::string snapshot = EncodeProjectImage(CaptureProjectImage(open), true, "/p.tdp");

  const fs::path cut = dir / "cut.tdf";
  // Every cut at a line end, and one inside a data line (at 20,000 bytes).
  std::vector<size_t> cuts(lineEnds.begin(), lineEnds.end() - 1);
  cuts.push_back(20000);
  for (size_t at : cuts) {
    Spit(cut, text.substr(0, at));
    const bool betweenStations = at < text.size() && text.compare(at, 6, "title:") == 0 && at > lineEnds[1];
    po p = open;
    prompt.answer = false;  // would replace
    std::string msg;
    const bool read = ReadTdfFiles(cut.string(), p, &msg);
    // A cut between two stations leaves whole stations, but fewer than the
    // file announces: a half-written file, not a smaller survey.
    if (betweenStations) {
      EXPECT_NE(msg.find("of its 16 stations"), std::string::npos) << at << ": " << msg;
    }
    EXPECT_FALSE(read) << "cut at " << at;
    EXPECT_EQ(msg.rfind("Error in data file\n" + cut.string(), 0), 0u) << msg;
    EXPECT_TRUE(EncodeProjectImage(CaptureProjectImage(p), true, "/p.tdp") == snapshot) << "cut at " << at;
  }
}

TEST_F(FieldDataFile, RefusalsNameTheFileAndTheLine) {
  // Line 1 "qorvtem3.0", 2 the count, 3 the title, 4 the coordinates.
  const std::string start = "qorvtem3.0\n1\ntitle: A\n";
  struct Case {
    const char* name;
    std::string text;
    std::string detail;
  } cases[] = {
      {"garbled coordinates", start + "x y\n3\n0 0\n\n1 0\n", ", line 4: too few numbers"},
      // Blank lines enough for three lines a receiver, but not the bytes
      // the least receiver takes.
      {"receivers beyond the file", start + "0 0 0\n3\n0 0\n\n70000 0\n" + std::string(3 * 70000, '\n'),
       ", line 8: a count larger than the file can hold"},
      {"ends in a set-up", start + "0 0 0\n3\n", ", line 5: the file ends inside a station's block"},
  };
  for (const Case& c : cases) {
    const fs::path f = dir / "bad.tdf";
    Spit(f, c.text);
    po p;
    std::string msg;
    EXPECT_FALSE(ReadTdfFiles(f.string(), p, &msg)) << c.name;
    EXPECT_EQ(msg, "Error in data file\n" + f.string() + c.detail) << c.name;
  }
}

// What is no file of data is refused before it is read: a link to a device
// that never ends, or a pipe that nothing writes to, would hold the program.
TEST_F(FieldDataFile, NoRegularFileIsRead) {
  fs::create_symlink("/dev/zero", dir / "zero.tdf");
  ASSERT_EQ(::mkfifo((dir / "pipe.tdf").c_str(), 0600), 0);
  fs::create_directories(dir / "folder.tdf");
  po open;
  ASSERT_TRUE(Import(open, Data("bfield_small.tdf")));
  const std::string snapshot = EncodeProjectImage(CaptureProjectImage(open), true, "/p.tdp");
  for (const char* name : {"zero.tdf", "pipe.tdf", "folder.tdf"}) {
    const std::string file = (dir / name).string();
    po p = open;
    prompt.answer = false;  // would replace
    std::string msg;
    EXPECT_FALSE(ReadTdfFiles(file, p, &msg)) << name;
    EXPECT_EQ(msg, "Error in data file\n" + file + ", it is no regular file") << name;
    EXPECT_TRUE(EncodeProjectImage(CaptureProjectImage(p), true, "/p.tdp") == snapshot) << name;
  }
}

TEST_F(FieldDataFile, ChannelGridsOutOfProportionAreRefused) {
  // One-gate stations, each at its own time: every time becomes a channel of
  // every station.
  const auto stations = [](int n, bool distinctTimes) {
    std::string t = "qorvtem3.0\n" + std::to_string(n) + "\n";
    for (int i = 0; i < n; ++i) {
      t += "title: S" + std::to_string(i) + "\n0 0 0\n0\n0 0\n\n1 0\n3\n0 0\n\n1\n0\n0 0 0 0\n1\n";
      char time[32];
      std::snprintf(time, sizeof time, "%.6e", distinctTimes ? 1e-5 * (1 + 0.01 * i) : 1e-5);
      t += std::string("#  t(sec) sweep  U(uV) weight\n1 ") + time + " 1 5 1\n";
    }
    return t;
  };
  struct Case {
    int stations;
    bool distinct;
    const char* refusal;  // nullptr: the file reads
  } cases[] = {
      {1000, false, nullptr},  // one shared channel
      {300, true, nullptr},    // 300 channels of 300 stations: in proportion to the file
      {590, true, "would need far more memory than the file's size allows"},
      {601, true, "more than 600 time channels"},
  };
  for (const Case& c : cases) {
    const fs::path f = dir / "grid.tdf";
    Spit(f, stations(c.stations, c.distinct));
    po p;
    std::string msg;
    EXPECT_EQ(ReadTdfFiles(f.string(), p, &msg), c.refusal == nullptr) << c.stations << " " << msg;
    if (c.refusal) {
      EXPECT_NE(msg.find(c.refusal), std::string::npos) << msg;
    }
  }
}

TEST_F(FieldDataFile, SeveralFilesReadTogetherOrNotAtAll) {
  po p;
  SelectedFiles = {Data("td_small.tdf"), Data("bfield_small.tdf")};
  ASSERT_TRUE(Import(p, "ignored"));
  EXPECT_EQ(p.Profile.AllStations.size(), 5u);
  EXPECT_EQ(p.Profile.AllStations[3].Title, "B1");

  // A later file that fails leaves the project as it was: the earlier file's
  // stations are not added either.
  const fs::path bad = dir / "bad.tdf";
  Spit(bad, "qorvtem3.0\n1\ntitle: x\n1 2 3\n");
  SelectedFiles = {Data("fd_small.tdf"), bad.string()};
  prompt.answer = true;
  EXPECT_FALSE(ReadTdfFiles("ignored", p));
  EXPECT_EQ(p.Profile.AllStations.size(), 5u);
  EXPECT_TRUE(TimeDomain);
}

TEST_F(FieldDataFile, HeaderUnitsExtraLineAndOddDataLines) {
  const std::string head =
      "qorvtem3.0\n1\ntitle: U\nextra 5 20 !top layer\n10 20 30\n3 !type of transmitter/Loop\n0 0 0\n"
      "side 100\n1 0\n3\n0 0 0\n\n1\n1\n0.001 0.001 0 0\n2\n";
  struct Case {
    const char* header;
    double signal, time;
  } cases[] = {
      {"#  t(msec) sweep  U(mV) weight", 2000, 1e-3},
      {"#  t(usec) sweep  U(nV) weight", 0.002, 1e-6},
      {"#  t(sec) sweep  U(V) weight", 2e6, 1},
      {"#  t(sec) sweep  U(mkV) weight", 2, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.header);
    const fs::path f = dir / "units.tdf";
    Spit(f, head + c.header + "\n1 1 1 2 1\n2 bad 1 7 1\n3 1 1 2\n");
    po p;
    ASSERT_TRUE(ReadTdfFiles(f.string(), p));
    const StationData& s = p.Profile.Stations[0];
    EXPECT_EQ(s.TopLayer, (arofdoubleM{5, 20}));
    EXPECT_EQ(s.X, 10);
    EXPECT_EQ(s.TopDepth, 30);
    EXPECT_EQ(s.Setup.TxGeometry.size(), 5u);  // "side": closed square
    EXPECT_EQ(s.Setup.TxGeometry[2], (Complex{50, 50}));
    ASSERT_EQ(p.Profile.Times.size(), 1u);  // the "bad" time adds nothing, the short line ends the data
    EXPECT_DOUBLE_EQ(p.Profile.Times[0], c.time);
    EXPECT_DOUBLE_EQ(s.Data[1][0][0], c.signal);
    EXPECT_EQ(s.Setup.Receivers[0].Gates.size(), 1u);
  }
}

TEST_F(FieldDataFile, ChannelsTellSweepsApart) {
  po p;
  ASSERT_TRUE(ReadText(
      "qorvtem3.0\n1\ntitle: S\n0 0 0\n0 VMD\n0 0 0\n0 0\n1 0\n3\n0 0 0\n0 0\n2\n0\n0\n1\n0.002 0.002\n4\n"
      "#  t(sec) sweep  U(uV) weight\n1 1e-4 1 5 1\n2 1e-4 2 6 1\n3 1.0005e-3 1 7 1\n4 1.0e-3 1 8 1\n",
      p));
  EXPECT_EQ(p.Profile.Times.size(), 3u);  // same time, two sweeps: two channels; 0.05 % apart: one
  EXPECT_EQ(p.Profile.Currents, (arofdoubleM{1, 2, 1}));
  const StationData& s = p.Profile.Stations[0];
  EXPECT_EQ(s.Data[1][0], (arofdoubleM{5, 6, 8}));
  EXPECT_EQ(s.Setup.Receivers[0].Gates[1].Pulse, 0.002);
  EXPECT_EQ(s.Setup.Receivers[0].Sweeps[1].Pause, 0.002);
}

TEST_F(FieldDataFile, PhaseOnlyFrequencyData) {
  po p;
  ASSERT_TRUE(ReadText(
      "qorvtem3.0  frequency domain\n1\ntitle: P\n0 0 0\n0 VMD\n0 0 0\n0 0\n1 0\n3\n0 0 0\n0 0\n0\n1\n"
      "#  t(sec) phas\n0 0.01 -12.5\n",
      p));
  EXPECT_FALSE(TimeDomain);
  const StationData& s = p.Profile.Stations[0];
  EXPECT_EQ(s.Data[1][0], arofdoubleM{-12.5});
  EXPECT_EQ(s.Data[0][0], arofdoubleM{MissingValue});
}

TEST_F(FieldDataFile, FindOrAddChannel) {
  arofdoubleM t, k;
  EXPECT_EQ(FindOrAddChannel(t, k, 1e-3, 1, 0.001), 0);
  EXPECT_EQ(FindOrAddChannel(t, k, 1.0005e-3, 1, 0.001), 0);
  EXPECT_EQ(FindOrAddChannel(t, k, 1e-3, 2, 0.001), 1);
  EXPECT_EQ(FindOrAddChannel(t, k, 1.01e-3, 1, 0.001), 2);
  EXPECT_EQ(FindOrAddChannel(t, k, MissingValue, 1, 0.001), -1);
  EXPECT_EQ(t.size(), 3u);
  EXPECT_EQ(k, (arofdoubleM{1, 2, 1}));
}

TEST_F(FieldDataFile, OlderWindowsTitlesAreDecoded) {
  po p;
  ASSERT_TRUE(
      ReadText("qorvtem3.0\r\n1\r\ntitle: \xcf\xc8\xca-1\r\n0 0 0\r\n0 VMD\r\n0 0 0\r\n0 0\r\n1 0\r\n3\r\n0 "
               "0 0\r\n0 0\r\n"
               "1\r\n0\r\n0 0 0 0\r\n1\r\n#  t(sec) sweep  U(uV) weight\r\n1 1e-4 1 5 1\r\n",
               p));
  EXPECT_EQ(p.Profile.Stations[0].Title, "\xd0\x9f\xd0\x98\xd0\x9a-1");
  EXPECT_EQ(p.Profile.Stations[0].Data[1][0], arofdoubleM{5});
}

// A file of valid UTF-8 is read from disk in pieces of a few megabytes; any
// other is decoded whole. A survey of several pieces reads the same stations
// whatever its line ends, byte-order mark or last line end, and a cut file is
// refused at the same line whichever way it was read.
TEST_F(FieldDataFile, LargeFileReadsTheSameWhateverItsLineEnds) {
  po example;
  ASSERT_TRUE(ReadTdfFiles(Data("../../examples/line1.tdf"), example));
  po survey = example;
  auto& out = survey.Profile.AllStations.vec();
  out.clear();
  for (int i = 0; i < 4500; ++i) {
    StationData s = example.Profile.Stations[static_cast<size_t>(i) % example.Profile.Stations.size()];
    s.Title = "S" + std::to_string(i);
    s.X = 20.0 * i;
    out.push_back(s);
  }
  survey.Profile.Stations.ShareWith(survey.Profile.AllStations);
  const fs::path lf = dir / "lf.tdf";
  ASSERT_TRUE(WriteTdfFile(lf.string(), survey, true));
  const std::string text = Slurp(lf);
  ASSERT_GT(text.size(), size_t{9} << 20);  // more than two pieces
  std::string crlf;
  for (char c : text) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  // A Windows-1251 title makes the file no UTF-8: read whole and decoded.
  std::string cp1251 = text;
  cp1251.replace(cp1251.find("title: S0\n"), 10, "title: \xcf\xc8\xca\n");

  po expected;
  std::string message;
  ASSERT_TRUE(ReadTdfFiles(lf.string(), expected, &message)) << message;
  ASSERT_EQ(expected.Profile.AllStations.size(), 4500u);
  struct Case {
    const char* what;
    std::string text;
  };
  const Case cases[] = {
      {"CR LF", crlf},
      {"byte-order mark and CR LF", "\xEF\xBB\xBF" + crlf},
      {"no line end after the last line", text.substr(0, text.size() - 1)},
      {"Windows-1251", cp1251},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Spit(dir / "variant.tdf", c.text);
    po p;
    ASSERT_TRUE(ReadTdfFiles((dir / "variant.tdf").string(), p, &message)) << message;
    if (c.text == cp1251) {
      EXPECT_EQ(p.Profile.AllStations[0].Title, "\xd0\x9f\xd0\x98\xd0\x9a");
      p.Profile.AllStations[0].Title = "S0";
    }
    ExpectSameStations(p.Profile, expected.Profile);
  }

  // Cut inside a station's block past the first piece: the same refusal
  // from the pieces and from the whole decoded text.
  const size_t cut = text.find("title:", (size_t{6} << 20)) + 40;
  std::string pieces, whole;
  Spit(dir / "cut.tdf", text.substr(0, cut));
  po a, b;
  EXPECT_FALSE(ReadTdfFiles((dir / "cut.tdf").string(), a, &pieces));
  Spit(dir / "cut.tdf", cp1251.substr(0, cut));
  EXPECT_FALSE(ReadTdfFiles((dir / "cut.tdf").string(), b, &whole));
  EXPECT_NE(pieces.find("line "), std::string::npos) << pieces;
  EXPECT_EQ(pieces, whole);
}

namespace {

// Keeps what a save shows and asks it to stop once it has shown a given
// percentage (-1: never).
class StopAtPercent : public ProgressObserver {
 public:
  explicit StopAtPercent(int Percent) : percent_(Percent) { InstallProgress(this); }
  ~StopAtPercent() override { InstallProgress(nullptr); }
  void Progress(int Panel, const std::string& Text) override {
    if (Panel == 5) shown.push_back(Text);
  }
  bool StopPolled() override {
    ++polls;
    if (percent_ < 0 || shown.empty() || shown.back().empty()) return false;
    const size_t cut = shown.back().rfind(": ");
    return cut != std::string::npos && std::stoi(shown.back().substr(cut + 2)) >= percent_;
  }
  std::vector<std::string> shown;
  int polls = 0;

 private:
  int percent_;
};

}  // namespace

// A survey of many stations is written in pieces: the status bar follows the
// stations written, Stop at any point ends the save with the old file whole
// and no temporary left, and a save that runs through reads back the same.
TEST_F(FieldDataFile, ASaveShowsItsProgressAndStopLeavesTheOldFileWhole) {
  po example;
  ASSERT_TRUE(ReadTdfFiles(Data("../../examples/line1.tdf"), example));
  po survey = example;
  auto& all = survey.Profile.AllStations.vec();
  all.clear();
  for (int i = 0; i < 1500; ++i) {
    StationData s = example.Profile.Stations[static_cast<size_t>(i) % example.Profile.Stations.size()];
    s.Title = "S" + std::to_string(i);
    s.X = 20.0 * i;
    all.push_back(s);
  }
  survey.Profile.Stations.ShareWith(survey.Profile.AllStations);
  const fs::path file = dir / "big.tdf";
  const std::string old = "qorvtem3.0\n0 !number of sounging\n";
  struct Case {
    const char* what;
    int stopAt;  // percent shown when Stop comes; -1 none
  } cases[] = {{"stop at once", 0}, {"stop half way", 50}, {"stop at the last station", 100}, {"no stop", -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Spit(file, old);
    std::string message;
    bool written = false;
    std::vector<std::string> shown;
    {
      StopAtPercent user(c.stopAt);
      written = WriteTdfFile(file.string(), survey, true, &message);
      shown = user.shown;
      EXPECT_GE(user.polls, c.stopAt < 0 ? 1500 : 1);
    }
    // Percentages that rise to where the save ended, then an empty panel.
    ASSERT_GE(shown.size(), 2u);
    EXPECT_EQ(shown.back(), "");
    int last = -1;
    for (size_t k = 0; k + 1 < shown.size(); ++k) {
      ASSERT_EQ(shown[k].rfind("Saving big.tdf: ", 0), 0u) << shown[k];
      ASSERT_EQ(shown[k].substr(shown[k].size() - 2), " %") << shown[k];
      const int percent = std::stoi(shown[k].substr(16));
      EXPECT_GT(percent, last) << shown[k];
      last = percent;
    }
    EXPECT_FALSE(StopRequested.load());
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
    if (c.stopAt >= 0) {
      EXPECT_FALSE(written);
      EXPECT_EQ(last, c.stopAt);
      EXPECT_EQ(message, "Saving stopped: " + file.string() + " is as it was");
      EXPECT_EQ(Slurp(file), old);
    } else {
      ASSERT_TRUE(written) << message;
      EXPECT_EQ(last, 100);
      EXPECT_GT(shown.size(), 50u);
      po back;
      ASSERT_TRUE(ReadTdfFiles(file.string(), back, &message)) << message;
      ExpectSameStations(survey.Profile, back.Profile);
    }
  }
}
