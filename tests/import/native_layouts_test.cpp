#include "import/native_layouts.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

#include "core/field_data_file.h"
#include "core/project_file_writer.h"
#include "forward/station_response.h"
#include "import/import_dispatcher.h"
#include "import_test_support.h"

namespace {

// An older field-data file: two loop stations with a central receiver, times
// written in descending order.
const char* kOldLayout =
    "QorvTEM\r\n"
    "5\r\n"
    "3e-3 2e-3 1e-3\r\n"
    "0.01 0.01 0.01\r\n"
    "{\r\n"
    "Station A\r\n"
    "100 25\r\n"
    "tabcd -10 -10 10 -10 10 10 -10 10\r\n"
    "ra 0 0\r\n"
    "u_t -3 -2 *\r\n"
    "u_t_w 0.5 x\r\n"
    "}\r\n"
    "{\r\n"
    "Station B\r\n"
    "time_config 0.02 0.02 1e-5 3\r\n"
    "150 30 150 7\r\n"
    "tabcd -10 -10 10 -10 10 10 -10 10\r\n"
    "ra 0 0\r\n"
    "u_t 6 5 4 99\r\n"
    "}\r\n";

class NativeLayoutTest : public ImportFixture {
 protected:
  // A project that must survive a failed open.
  void OpenSomething() {
    P.Profile.FileName = "kept.tdf";
    P.Profile.Times = {1e-3};
    P.Profile.Stations.push_back(MakeStation("kept", 0, 1));
  }
  void ExpectUntouched() {
    EXPECT_EQ(P.Profile.FileName, "kept.tdf");
    ASSERT_EQ(P.Profile.Stations.size(), 1u);
    EXPECT_EQ(P.Profile.Stations[0].Title, "kept");
  }
  bool Open(int code, const std::string& file) { return ImportFiles(code, {file}); }
};

}  // namespace

TEST(TdfColumnLine, KeywordsAreTestedInOrder) {
  struct Case {
    const char* line;
    int kind;
    arofdoubleM values;
  } cases[] = {
      {"tabcd 1 2 3 4 5 6 7 8", TdfLoopTx, {1, 2, 3, 4, 5, 6, 7, 8}},
      {"rabcd 1 2", TdfLoopRx, {1, 2}},
      {"ra 1,5 2", TdfPointRx, {1.5, 2}},
      {"rmn 1 2 3 4", TdfLineRx, {1, 2, 3, 4}},
      {"tab 1 2 3 4", TdfLineTx, {1, 2, 3, 4}},
      {"u_t_w 0.5 * 2 9", TdfWeights, {0.5, MissingValue, 2}},
      {"u_t 1", TdfSignal, {1, MissingValue, MissingValue}},
      {"u_t_w", TdfWeights, {1, 1, 1}},
      {"comment", TdfOther, {}},
  };
  for (const Case& c : cases) {
    int kind = 99;
    arofdoubleM values;
    ReadTdfColumnLine(c.line, 3, kind, values);
    EXPECT_EQ(kind, c.kind) << c.line;
    EXPECT_EQ(values, c.values) << c.line;
  }
}

TEST_F(NativeLayoutTest, OlderLayoutReadsStationsAsWritten) {
  const std::string file = dir.File("old.tdf", kOldLayout);
  ASSERT_TRUE(ReadTdfText(file, P));
  const ProfileData& prof = P.Profile;
  EXPECT_EQ(prof.ExtraValues, (arofdoubleM{5, 0}));
  EXPECT_TRUE(prof.HasCurrents);
  ASSERT_EQ(prof.Stations.size(), 2u);
  const StationData& a = prof.Stations[0];
  EXPECT_EQ(a.Title, "Station A");
  EXPECT_EQ(a.Position, 100);
  EXPECT_EQ(a.TopDepth, 25);
  EXPECT_EQ(a.X, 100);
  EXPECT_EQ(a.Y, 0);
  EXPECT_TRUE(a.HeaderValues.empty());
  EXPECT_EQ(a.Setup.TxType, TxLoop);
  EXPECT_EQ(a.Setup.TxGeometry.size(), 5u);
  EXPECT_EQ(a.Setup.Receivers[0].RxType, RxHz);
  // The first valid value was negative: the curve is stored with signs flipped.
  EXPECT_EQ(a.Data[1][0], (arofdoubleM{3, 2, MissingValue}));
  EXPECT_EQ(a.Weights[1][0], (arofdoubleM{0.5, MissingValue, 1.0}));
  EXPECT_EQ(a.Setup.Receivers[0].Gates.size(), 2u);  // one per present value
  const StationData& b = prof.Stations[1];
  EXPECT_EQ(b.X, 150);
  EXPECT_EQ(b.Y, 7);
  ASSERT_EQ(b.Setup.Receivers[0].Sweeps.size(), 1u);
  EXPECT_EQ(b.Setup.Receivers[0].Sweeps[0].Pulse, 0.02);
  EXPECT_EQ(b.Setup.Receivers[0].Sweeps[0].Pulses, 3);
  EXPECT_EQ(b.Data[1][0], (arofdoubleM{6, 5, 4}));  // tokens past the channels are ignored
}

TEST_F(NativeLayoutTest, SurveyLineBlockAndShortKeyList) {
  const std::string file = dir.File("old2.tdf",
                                    "qorvtem2\n1\n0 0 100 0 7\n0 1\n0 100\n1 2\n1e-3 2e-3\n0.01\n"
                                    "{\nS\n0 0\nra 0 0\nu_t 1 2\n}\n");
  ASSERT_TRUE(ReadTdfText(file, P));
  ASSERT_EQ(P.Profile.Lines.size(), 1u);
  EXPECT_EQ(P.Profile.Lines[0].Trace.size(), 2u);  // the odd last number is dropped
  EXPECT_EQ(P.Profile.Lines[0].StationIndices, (arofintM{0, 1}));
  EXPECT_FALSE(P.Profile.HasCurrents);
  EXPECT_TRUE(P.Profile.Currents.empty());
  EXPECT_TRUE(P.Profile.Stations[0].Setup.Receivers[0].Gates.empty());
}

TEST_F(NativeLayoutTest, OlderLayoutOpensThroughTheDispatcherOnASortedGrid) {
  const std::string file = dir.File("old.tdf", kOldLayout);
  OpenSomething();
  ASSERT_TRUE(Open(0, file));
  const ProfileData& prof = P.Profile;
  EXPECT_EQ(prof.FileName, file);
  EXPECT_EQ(prof.Times, (arofdoubleM{1e-3, 2e-3, 3e-3}));
  ASSERT_EQ(prof.AllStations.size(), 2u);
  const StationData& a = prof.AllStations[0];
  EXPECT_EQ(a.Data[1][0], (arofdoubleM{MissingValue, 2, 3}));
  EXPECT_EQ(a.Z, 25);
  EXPECT_EQ(ReferenceElevation, 30);
  EXPECT_EQ(a.TopDepth, 5);
}

TEST_F(NativeLayoutTest, CurrentLayoutOpensThroughTheDispatcher) {
  po written;
  written.Profile.Times = {1e-3, 2e-3};
  for (int i = 0; i < 2; ++i) {
    StationData s = MakeStation("cur" + std::to_string(i), 100.0 * i, 2);
    s.Data[1][0] = {2e-6, 1e-6};
    written.Profile.Stations.push_back(s);
  }
  const std::string file = dir.Path("cur.tdf");
  ASSERT_TRUE(WriteTdfFile(file, written, true));
  OpenSomething();
  prompt.answers = {false};  // replace the open project
  ASSERT_TRUE(Open(0, file));
  ASSERT_EQ(P.Profile.AllStations.size(), 2u);
  EXPECT_EQ(P.Profile.AllStations[1].Title, "cur1");
  EXPECT_EQ(P.Profile.FileName, file);
}

TEST_F(NativeLayoutTest, DamagedFilesLeaveTheProjectUntouched) {
  const char* damaged[] = {
      "not a data file\n",
      "qorvtem3.0\n0\n1e-3\n0.01\n{\nS\n0 0\nu_t 1\n}\n",  // current signature, not read as an older file
      "qorvtem\n",                                         // no times, no stations
      "qorvtem2\n1000000000\n",                            // more survey lines than the file holds
      "qorvtem\n0\n1e-3\n0.01\n",                          // no station
      "qorvtem\n0\n1e-3\n0.01\n{\nS\ntime_config 1 1\npulse_config 99999\n0 0\n",  // sweeps beyond the file
  };
  int n = 0;
  for (const char* text : damaged) {
    P = po{};
    OpenSomething();
    prompt.messages.clear();
    const std::string file = dir.File("bad" + std::to_string(n++) + ".tdf", text);
    EXPECT_FALSE(Open(0, file)) << text;
    ASSERT_EQ(prompt.messages.size(), 1u) << text;
    EXPECT_EQ(prompt.messages[0].rfind("Error in data file\n" + file, 0), 0u) << prompt.messages[0];
    ExpectUntouched();
  }
  P = po{};
  OpenSomething();
  EXPECT_FALSE(Open(0, dir.Path("missing.tdf")));
  ExpectUntouched();
}

TEST_F(NativeLayoutTest, RefusedModelFileLeavesEveryProjectValueAsItWas) {
  const std::string data = dir.File("line.tdf", kOldLayout);
  OpenSomething();
  P.Profile.Stations.push_back(MakeStation("kept2", 50, 1));
  Boreholes.resize(2);
  Boreholes[0].Caption = "BH1";
  Boreholes[1].Position = 40;
  BoreholeFileName = "holes.bhl";
  ReferenceElevation = 150;
  DataMadePositive = true;
  const auto bytes = [&] { return EncodeProjectImage(CaptureProjectImage(P), true, dir.Path("p.tdp")); };
  const std::string before = bytes();
  // The count line after the data file's name: missing, not a number, or
  // smaller than the stations the data file holds.
  const char* counts[] = {"", "many", "1"};
  for (const char* count : counts) {
    prompt.messages.clear();
    const std::string file = dir.File("m.mod", data + "\n" + count + "\n{\nA\n10 20\n}\n");
    EXPECT_FALSE(Open(1, file)) << count;
    ASSERT_EQ(prompt.messages.size(), 1u);
    EXPECT_EQ(prompt.messages[0], "Error in data file\n" + file + ", line 2: the station count is missing or too small");
    EXPECT_EQ(Boreholes.size(), 2u) << count;
    EXPECT_EQ(ReferenceElevation, 150) << count;
    EXPECT_TRUE(bytes() == before) << count;
  }
}

// Each block of the older layout holds rows of the times line's length: a
// long times line over many short blocks would need far more memory than the
// file's size, and is refused before the rows are made.
TEST_F(NativeLayoutTest, OlderLayoutOutOfProportionIsRefused) {
  std::string times, keys;
  for (int i = 0; i < 20000; ++i) {
    times += "1e-3 ";
    keys += "1 ";
  }
  const std::string head = "qorvtem\n0\n" + times + "\n" + keys + "\n";
  struct Case {
    int blocks;
    bool reads;
  } cases[] = {{3, true}, {5000, false}};
  for (const Case& c : cases) {
    std::string text = head;
    for (int b = 0; b < c.blocks; ++b) text += "{\nS\n0 0\nu_t 1\n}\n";
    po p;
    EXPECT_EQ(ReadTdfText(dir.File("long.tdf", text), p), c.reads) << c.blocks;
  }
}

TEST_F(NativeLayoutTest, ModelFileAppliesModelsToTheStations) {
  const std::string data = dir.File("line.tdf", kOldLayout);
  // Resistivity and thickness written for both stations; five kinds for A.
  std::string model = data + "\n2\n{\nStation A\n";
  const char* kind = "10 20\n1 100 1 100\n0 0 0 0\n0 0\n";
  for (int k = 0; k < 5; ++k) model += kind;
  model += "5\n1 10\n0 0\n0\n0 5\n0 0 0 0\n0 0 0 0\n0 0\n}\n{\nStation B\n";
  for (int k = 0; k < 5; ++k) model += "30 40\n\n\n1 0\n";
  model += "6\n\n\n0\n0 6\n\n\n0 0\n}\n";
  const std::string file = dir.File("line.mod", model);
  ASSERT_TRUE(Open(2, file));
  const StationData& a = P.Profile.AllStations[0];
  EXPECT_EQ(a.Params[0], (arofdoubleM{10, 20}));
  EXPECT_EQ(a.Params[4], (arofdoubleM{10, 20}));
  EXPECT_EQ(a.Thickness, (arofdoubleM{5}));
  ASSERT_EQ(a.Depth.size(), 2u);
  EXPECT_EQ(a.Depth[1] - a.Depth[0], 5);
  EXPECT_EQ(P.Profile.AllStations[1].Params[0], (arofdoubleM{30, 40}));
  EXPECT_EQ(P.Profile.FileName, data);
}

TEST_F(NativeLayoutTest, ResistivityOnlyModelFileGetsTheOtherKindsFromDefaults) {
  const std::string data = dir.File("line.tdf", kOldLayout);
  std::string model = "/no/such/folder/line.tdf\n2\n";  // the data file lies beside the model file
  for (const char* name : {"A", "B"})
    model += std::string("{\n") + name + "\n70 80\n1 100 1 100\n0 0 0 0\n1 0\n" +
             "4\n1 10\n0 0\n0\n0 4\n0 0 0 0\n0 0 0 0\n0 0\n}\n";
  const std::string file = dir.File("res.mod", model);
  ASSERT_TRUE(Open(2, file));
  EXPECT_EQ(P.Profile.FileName, data);
  for (const StationData& s : P.Profile.AllStations) {
    EXPECT_EQ(s.Params[0], (arofdoubleM{70, 80}));
    EXPECT_EQ(s.ParamFixed[0], (arofboolM{1, 0}));
    for (int k = 1; k < ParamKindCount; ++k) {
      EXPECT_EQ(s.Params[k], arofdoubleM(2, ParametersInitialValues[k])) << k;
      EXPECT_EQ(s.ParamFixed[k], arofboolM(2, DefaultFixed[k])) << k;
    }
  }
}

// A model file may bring no more layers than the program builds a model with
// (60): a small file naming thousands of layers would make the forward
// computation of the first station exhaust the memory. Such a file is refused
// with a message before any model is taken and before the forward runs.
TEST_F(NativeLayoutTest, ModelFilesWithTooManyLayersAreRefused) {
  const std::string data = dir.File("line.tdf", kOldLayout);
  // A resistivity-only model of n layers for both stations.
  const auto modelFile = [&](int n) {
    std::string rho, pairs, flags, thick, tpairs, tflags;
    for (int i = 0; i < n; ++i) {
      rho += "100 ";
      pairs += "1 1000 ";
      flags += "0 ";
      if (i + 1 < n) {
        thick += "5 ";
        tpairs += "1 100 ";
        tflags += "0 ";
      }
    }
    std::string text = data + "\n2\n";
    for (const char* name : {"A", "B"})
      text += std::string("{\n") + name + "\n" + rho + "\n" + pairs + "\n" + pairs + "\n" + flags + "\n" + thick +
              "\n" + tpairs + "\n" + tpairs + "\n" + tflags + "\n\n\n\n\n}\n";
    return dir.File("layers" + std::to_string(n) + ".mod", text);
  };
  struct Case {
    int layers;
    bool read;
  } cases[] = {{2, true}, {60, true}, {61, false}, {20000, false}};
  for (const Case& c : cases) {
    // A refusal must leave an open project as it was; a read loads the data file.
    P = po{};
    if (!c.read) OpenSomething();
    prompt.messages.clear();
    hooks.responses.clear();
    const std::string file = modelFile(c.layers);
    EXPECT_EQ(Open(2, file), c.read) << c.layers;
    if (c.read) {
      ASSERT_EQ(P.Profile.AllStations.size(), 2u);
      EXPECT_EQ(P.Profile.AllStations[1].Params[0].size(), static_cast<size_t>(c.layers));
      continue;
    }
    ExpectUntouched();
    EXPECT_TRUE(hooks.responses.empty()) << c.layers;
    ASSERT_EQ(prompt.messages.size(), 1u) << c.layers;
    EXPECT_EQ(prompt.messages[0],
              "Error in data file\n" + file + ", line 5: the model has more than 60 layers, the most a model may have");
  }
}

// The refusal costs no more memory than the file's text: under an address
// space limit of a quarter gigabyte above what the test holds, a model of
// 20,000 layers is refused in a child process instead of ending it.
TEST_F(NativeLayoutTest, AModelOfManyLayersIsRefusedUnderAMemoryLimit) {
  const std::string data = dir.File("line.tdf", kOldLayout);
  std::string rho, thick;
  for (int i = 0; i < 20000; ++i) {
    rho += "100 ";
    if (i) thick += "5 ";
  }
  const std::string file =
      dir.File("many.mod", data + "\n2\n{\nA\n" + rho + "\n\n\n0\n" + thick + "\n\n\n0\n\n\n\n\n}\n");
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    long pages = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
      if (std::fscanf(f, "%ld", &pages) != 1) pages = 0;
      std::fclose(f);
    }
    const rlim_t limit = static_cast<rlim_t>(pages) * ::sysconf(_SC_PAGESIZE) + (256u << 20);
    const rlimit r{limit, limit};
    ::setrlimit(RLIMIT_AS, &r);
    ::alarm(60);
    bool refused = false;
    try {
      refused = !Open(2, file) && prompt.messages.size() == 1 &&
                prompt.messages[0].find("more than 60 layers") != std::string::npos;
    } catch (...) {
    }
    ::_exit(refused ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child status " << status;
}

TEST_F(NativeLayoutTest, ModelFileProblems) {
  const std::string data = dir.File("line.tdf", kOldLayout);
  OpenSomething();
  // Data file nowhere to be found.
  EXPECT_FALSE(Open(1, dir.File("a.mod", "/nowhere/none.tdf\n1\n")));
  ExpectUntouched();
  // Fewer stations in the model file than in the project.
  EXPECT_FALSE(Open(1, dir.File("b.mod", data + "\n1\n")));
  ExpectUntouched();
  // A file that ends inside a block keeps that station's model and succeeds.
  P = po{};
  ASSERT_TRUE(Open(2, dir.File("c.mod", data + "\n2\n{\nA\n10 20\n")));
  ASSERT_EQ(P.Profile.AllStations.size(), 2u);
  EXPECT_TRUE(P.Profile.AllStations[0].Params[0].empty());
}

TEST_F(NativeLayoutTest, OlderLayoutWithTheProgramsOwnModelBuilders) {
  InstallImportHooks(nullptr);
  // A stand-in modeller: 1 V at every channel asked for.
  InstallStationModeller(
      [](StationData& s, const ararofdoubleM& mask, const ProfileData&, ararofcomplexM& r) {
        r.assign(s.Setup.Receivers.size(), {});
        for (size_t k = 0; k < r.size() && k < mask.size(); ++k)
          for (double m : mask[k])
            r[k].push_back(m == MissingValue ? Complex{MissingValue, MissingValue} : Complex{1, 0});
      });
  const bool opened = Open(0, dir.File("old.tdf", kOldLayout));
  InstallStationModeller(nullptr);
  ASSERT_TRUE(opened);
  ASSERT_EQ(P.Profile.AllStations.size(), 2u);
  EXPECT_TRUE(P.Profile.DataKindPresent[0]);  // apparent resistivities from the signals
  for (const StationData& s : P.Profile.AllStations) {
    EXPECT_FALSE(s.Params[0].empty()) << s.Title;
    EXPECT_EQ(s.Data[0].size(), s.Data[1].size());
    // The first stations of a replacing import have calculated curves.
    EXPECT_TRUE(s.ResponseValid) << s.Title;
    ASSERT_FALSE(s.Calc[1].empty());
    EXPECT_NE(s.Calc[1][0][2], MissingValue);
  }
}

TEST_F(NativeLayoutTest, ModelsForOneLineKeepTheOtherLines) {
  ProfileData& prof = P.Profile;
  prof.Times = {1e-3};
  for (int i = 0; i < 3; ++i) prof.Stations.push_back(MakeStation("s" + std::to_string(i), 10.0 * i, 1));
  prof.Lines.resize(2);
  prof.Lines[0].StationIndices = {0, 1};
  prof.Lines[0].Positions = {0, 10};
  prof.Lines[1].StationIndices = {2};
  prof.Lines[1].Positions = {0};
  ActivateLines(false, P);
  ASSERT_EQ(prof.Stations.size(), 2u);  // the working set is line 0
  std::string model = "data.tdf\n2\n";
  for (const char* v : {"11", "22"})
    model += std::string("{\nx\n") + v + "\n\n\n0\n" + "\n\n\n\n0\n\n\n\n}\n";
  ASSERT_TRUE(Open(2, dir.File("m.mod", model)));
  ASSERT_EQ(P.Profile.AllStations.size(), 3u);
  EXPECT_EQ(P.Profile.AllStations[0].Params[0], arofdoubleM{11});
  EXPECT_EQ(P.Profile.AllStations[1].Params[0], arofdoubleM{22});
  EXPECT_EQ(P.Profile.AllStations[2].Title, "s2");
  EXPECT_EQ(P.Profile.Lines.size(), 2u);
}

TEST_F(NativeLayoutTest, ProjectFilesOpenThroughTheDispatcher) {
  InstallImportHooks(nullptr);  // the program's own project reader
  po saved;
  saved.Profile.Times = {1e-3, 2e-3};
  for (const char* t : {"st01a", "st02a", "st03a"}) {
    StationData s = MakeStation(t, 0, 2);
    s.Params[0] = {100.0};
    s.Depth = {0.0};
    saved.Profile.Stations.push_back(s);
  }
  const std::string file = dir.Path("p.tdp");
  ASSERT_TRUE(SaveProject(file, saved, true));
  OpenSomething();
  ASSERT_TRUE(Open(1, file));
  ASSERT_EQ(P.Profile.AllStations.size(), 3u);
  EXPECT_EQ(P.Profile.AllStations[2].Title, "st03a");
  EXPECT_EQ(LabelFirstChar, 4);
  // A damaged project file: no project, no model text either.
  const std::string bad = dir.File("bad.tdp", std::string("\x01\x02\x03", 3));
  EXPECT_FALSE(Open(1, bad));
  EXPECT_EQ(P.Profile.AllStations.size(), 3u);
}
