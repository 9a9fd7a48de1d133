/*
 * Checks writing, appending to, reading and importing mod1d text files of layered models, using
 * real files in a temporary folder. A small two-station project is exported and read back as
 * models, or hand-written files are imported into its stations. Yes/no questions are answered from
 * a queue filled before the call, and the questions asked are recorded. The tests thereby fix what
 * each answer does and which input is refused without touching the file or the stations.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "core/mod1d_file.h"
#include "core/scripted_prompt.h"
#include "core/settings.h"
#include "core/temp_folder.h"

namespace {

// Builds a station whose values are easy to recognise: Y is twice X, and parameter k from 1 up is
// 0.5 * k in every layer. The caller must pass one thickness fewer than resistivities; depths are
// running sums, so {10, 30} gives {0, 10, 40}.
StationData Station(const std::string& title, double position, double x, arofdoubleM rho, arofdoubleM thick) {
  StationData s;
  s.Title = title;
  s.Position = position;
  s.X = x;
  s.Y = 2 * x;
  s.Z = 100;
  s.TopDepth = 0;
  s.Params[0] = rho;
  for (int k = 1; k < 5; ++k) s.Params[k].assign(rho.size(), 0.5 * k);
  for (int k = 0; k < 5; ++k) s.ParamRange[k].assign(rho.size(), Complex{1, 2});
  s.Thickness = thick;
  s.ThicknessRange.assign(thick.size(), Complex{3, 4});
  s.Depth = {0};
  for (double t : thick) s.Depth.push_back(s.Depth.back() + t);
  return s;
}

// The two stations have different layer counts, 2 and 3, so a mix-up between them shows in the
// sizes.
po LineProject() {
  po P;
  P.Profile.Lines.resize(1);
  P.Profile.Stations =
      arStationData{Station("A", 0, 10, {10, 100}, {20}), Station("B", 100, 20, {50, 500, 5}, {10, 30})};
  return P;
}

class Mod1DTest : public ::testing::Test {
 protected:
  // UnitsKilometres is global, so it is reset to keep one test's units from reaching the next.
  void TearDown() override { UnitsKilometres = false; }
  TempFolder tmp;
  QueuedPrompt prompt;
};

TEST_F(Mod1DTest, ExportWritesTheLayoutAndReadsBack) {
  po P = LineProject();
  // The name is given with .txt, yet the output is expected under .mod1d.
  ASSERT_TRUE(ExportMod1D(tmp.File("out.txt"), P));
  const std::string text = tmp.Read("out.mod1d");
  // rfind with position 0 can match only at the start, so this is a prefix test.
  EXPECT_EQ(
      text.rfind("format: qorv1d_models\nsoftware: qorvtem1d\nunits: m\nline_index: 1\nsounding_number: 2\n",
                 0),
      0u);
  EXPECT_NE(text.find("sounding_2_title: B\n"), std::string::npos);
  EXPECT_NE(text.find("par_rho: 50 500 5\n"), std::string::npos) << text;
  EXPECT_NE(text.find("pars_names: rho etha tau c\nis_log_pars: true false true false\n"), std::string::npos);
  EXPECT_NE(text.find("par_thick_range: 3 4 3 4\n"), std::string::npos) << text;
  std::vector<Mod1DModel> models;
  ASSERT_TRUE(ReadMod1DModels(tmp.File("out.mod1d"), models));
  ASSERT_EQ(models.size(), 2u);
  EXPECT_EQ(models[1].Rho, (arofdoubleM{50, 500, 5}));
  // The file stores thicknesses 10 and 30; the reader turns them into layer tops.
  EXPECT_EQ(models[1].Tops, (arofdoubleM{0, 10, 40}));
  EXPECT_EQ(models[1].Position, 100);
  EXPECT_TRUE(models[1].HasCoordinates);
  EXPECT_EQ(models[1].Y, 40);
  EXPECT_TRUE(prompt.asked.empty());
}

TEST_F(Mod1DTest, AppendKeepsTheTextAndRaisesTheCount) {
  // Mixed-case keys and CRLF line ends check that keys are matched without regard to case and that
  // the rewritten text uses plain line feeds.
  tmp.Write("old.mod1d",
            "Format: qorv1d_models\r\nSoftware: Other\r\nSounding_Number: 3\r\nSounding_1_Title: X\r\n");
  po P = LineProject();
  prompt.answers = {true};
  ASSERT_TRUE(ExportMod1D(tmp.File("old.mod1d"), P));
  ASSERT_EQ(prompt.asked, (std::vector<std::string>{"Add data in existing file"}));
  const std::string text = tmp.Read("old.mod1d");
  // The new count is the stored 3 plus the 2 exported stations, although the old file holds just
  // one title. Other old lines keep their spelling, and the appended soundings are numbered from 1
  // again.
  EXPECT_EQ(text.rfind("Format: qorv1d_models\nSoftware: Other\nsounding_number: 5\nSounding_1_Title: "
                       "X\nsounding_1_title: A\n",
                       0),
            0u)
      << text;
  std::vector<Mod1DModel> models;
  ASSERT_TRUE(ReadMod1DModels(tmp.File("old.mod1d"), models));
  EXPECT_EQ(models.size(), 2u);  // the old block has no layers
  // No: the file is replaced.
  prompt.answers = {false};
  ASSERT_TRUE(ExportMod1D(tmp.File("old.mod1d"), P));
  EXPECT_EQ(tmp.Read("old.mod1d").rfind("format: qorv1d_models\n", 0), 0u);
  EXPECT_FALSE(std::filesystem::exists(tmp.File("old.mod1")));
}

TEST_F(Mod1DTest, AppendingToAFileWhoseCountIsNoCountIsRefused) {
  po P = LineProject();
  // These cover a number beyond the signed 64-bit range, a negative one, a fraction and a huge but
  // finite double.
  for (const char* count : {"1e19", "-4", "2.5", "1e300"}) {
    const std::string text = std::string("format: qorv1d_models\nsounding_number: ") + count + "\n";
    tmp.Write("odd.mod1d", text);
    prompt.answers = {true};
    std::string message;
    EXPECT_FALSE(ExportMod1D(tmp.File("odd.mod1d"), P, &message)) << count;
    EXPECT_NE(message.find("sounding_number"), std::string::npos) << message;
    EXPECT_EQ(tmp.Read("odd.mod1d"), text) << count;  // the file is left as it was
  }
}

TEST_F(Mod1DTest, KilometreFilesScaleLengthsOnly) {
  tmp.Write(
      "km.mod1d",
      "units: km\nsounding_number: 1\nsounding_1_title: a\nsounding_1_XYZ: 1 2 3\nsounding_1_line_pos: 0.5\n"
      "par_rho: 10 20\npar_rho_range: 1 2 3 4\npar_thick: 0.1\n");
  std::vector<Mod1DModel> models;
  ASSERT_TRUE(ReadMod1DModels(tmp.File("km.mod1d"), models));
  ASSERT_EQ(models.size(), 1u);
  // Position, coordinates and thicknesses are multiplied by 1000, so a thickness of 0.1 puts the
  // second top at 100; resistivities stay as written.
  EXPECT_EQ(models[0].Position, 500);
  EXPECT_EQ(models[0].X, 1000);
  EXPECT_EQ(models[0].Tops, (arofdoubleM{0, 100}));
  EXPECT_EQ(models[0].Rho, (arofdoubleM{10, 20}));
  tmp.Write("none.mod1d", "units: m\n");
  // A file without any sounding is reported as a failure.
  EXPECT_FALSE(ReadMod1DModels(tmp.File("none.mod1d"), models));
}

// Model a has two resistivities but three etha values, a deliberate mismatch; model b has three of
// each. Coordinates and line positions match the stations of LineProject.
const char* kModels =
    "units: m\nsounding_number: 2\n"
    "sounding_1_title: a\nsounding_1_XYZ: 10 20 0\nsounding_1_line_pos: 0\npar_rho: 10 1000\npar_etha: 1 2 "
    "3\npar_thick: 10\n"
    "sounding_2_title: b\nsounding_2_XYZ: 20 40 0\nsounding_2_line_pos: 100\npar_rho: 100 100 100\npar_etha: "
    "7 8 9\npar_thick: 5 5\n";

TEST_F(Mod1DTest, BuildInByCoordinatesNearestOrInterpolation) {
  tmp.Write("m.mod1d", kModels);
  {
    po P = LineProject();
    P.Profile.Stations[1].X = 20.05;  // within 0.1 of model b
    // Answering yes replaces a station's layers with those of the matching model.
    prompt.answers = {true};
    ImportMod1D(tmp.File("m.mod1d"), P);
    const StationData& b = P.Profile.Stations[1];
    EXPECT_EQ(b.Params[0], (arofdoubleM{100, 100, 100}));
    EXPECT_EQ(b.Params[1], (arofdoubleM{7, 8, 9}));
    EXPECT_EQ(b.Depth, (arofdoubleM{0, 5, 10}));
    const StationData& a = P.Profile.Stations[0];
    EXPECT_EQ(a.Params[0], (arofdoubleM{10, 1000}));
    EXPECT_EQ(a.Params[1], (arofdoubleM{0, 0}));  // count differs: SetLayerCount defaults
  }
  {
    // A model without coordinates: nearest position.
    tmp.Write(
        "p.mod1d",
        "sounding_number: 1\nsounding_1_title: a\nsounding_1_line_pos: 80\npar_rho: 1 2\npar_thick: 3\n");
    po P = LineProject();
    prompt.answers = {true};
    ImportMod1D(tmp.File("p.mod1d"), P);
    // The only model, at position 80, is the nearest to both stations, so both receive it.
    EXPECT_EQ(P.Profile.Stations[0].Params[0], (arofdoubleM{1, 2}));
    EXPECT_EQ(P.Profile.Stations[1].Depth, (arofdoubleM{0, 3}));
  }
  {
    // No: station A sits at model a's position, B at b's: their own layers
    // keep, with the models' values resampled onto them.
    po P = LineProject();
    // Set to 1 so that the values expected below can only come from the model.
    P.Profile.Stations[0].Params[0] = {1, 1};
    prompt.answers = {false};
    ImportMod1D(tmp.File("m.mod1d"), P);
    EXPECT_EQ(P.Profile.Stations[0].Depth, (arofdoubleM{0, 20}));
    // Targets 0..20..30 : model a is 10 over 0..10 and 1000 below.
    EXPECT_NEAR(P.Profile.Stations[0].Params[0][0], 100.0, 1e-9);
    EXPECT_NEAR(P.Profile.Stations[0].Params[0][1], 1000.0, 1e-9);
    EXPECT_NEAR(P.Profile.Stations[1].Params[0][1], 100.0, 1e-9);
    // Model a's etha count does not fit its layers, so the station keeps its own 0.5.
    EXPECT_EQ(P.Profile.Stations[0].Params[1], (arofdoubleM{0.5, 0.5}));
  }
}

}  // namespace

namespace {
// A one-model file of n layers (resistivities 100, thicknesses 5).
std::string ModelOfLayers(int n) {
  std::string rho, thick;
  for (int i = 0; i < n; ++i) {
    rho += " 100";
    // The first layer adds no thickness, which leaves n - 1 of them because the last layer has no
    // bottom.
    if (i) thick += " 5";
  }
  return "sounding_number: 1\nsounding_1_title: A\nsounding_1_line_pos: 0\npar_rho:" + rho + "\npar_thick:" + thick +
         "\n";
}
}  // namespace

// A model of more layers than the program builds (60) is refused with a
// message, and nothing of the file is kept; up to that count it is read.
TEST_F(Mod1DTest, ModelsOfTooManyLayersAreRefused) {
  const struct {
    int layers;
    bool read;
  } cases[] = {{2, true}, {60, true}, {61, false}, {20000, false}};
  for (const auto& c : cases) {
    tmp.Write("m.mod1d", ModelOfLayers(c.layers));
    // Starts with three entries so that a refused file must be seen to empty the vector, and a
    // good one to replace its contents.
    std::vector<Mod1DModel> models(3);
    std::string message;
    EXPECT_EQ(ReadMod1DModels(tmp.File("m.mod1d"), models, &message), c.read) << c.layers;
    if (c.read) {
      ASSERT_EQ(models.size(), 1u);
      EXPECT_EQ(models[0].Rho.size(), static_cast<size_t>(c.layers));
      // The deepest top is the sum of n - 1 thicknesses, 295 for 60 layers.
      EXPECT_EQ(models[0].Tops.back(), 5.0 * (c.layers - 1));
    } else {
      EXPECT_TRUE(models.empty());
      EXPECT_EQ(message, tmp.File("m.mod1d") + " holds a model of " + std::to_string(c.layers) +
                             " layers; at most 60 can be used.");
    }
  }
  // Imported into a line, the refusal is told and the stations keep their models.
  struct Shown : QueuedPrompt {
    std::vector<std::string> messages;
    void ShowMessage(const std::string& text) override { messages.push_back(text); }
  } shown;
  po P = LineProject();
  const arofdoubleM before = P.Profile.Stations[1].Params[0];
  tmp.Write("m.mod1d", ModelOfLayers(20000));
  ImportMod1D(tmp.File("m.mod1d"), P);
  ASSERT_EQ(shown.messages.size(), 1u);
  EXPECT_NE(shown.messages[0].find("at most 60"), std::string::npos);
  // The refusal comes before the yes/no question, so nothing is asked.
  EXPECT_TRUE(shown.asked.empty());
  EXPECT_EQ(P.Profile.Stations[1].Params[0], before);
}
