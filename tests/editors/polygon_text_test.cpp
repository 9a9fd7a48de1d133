/*
 * Checks how a polygon model turns into text and back. The first tests take a single line of
 * attributes through static methods; the SectionTest cases write a model section to a file and
 * read it into another PolygonModelCore. The fixture supplies a folder, a prompt that answers by
 * itself and the global ProgramFileName, which goes into the header and settles the unit a reading
 * program works in. A model needs InitModel before it reads, because its box and relief decide
 * where the loaded nodes go.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>

#include "core/atomic_file.h"
#include "core/number_text.h"
#include "core/prompt.h"
#include "editors/polygon_geometry.h"
#include "editors/polygon_model_core.h"

namespace {

namespace fs = std::filesystem;

// Takes the place of a blank inside a caption, which keeps the caption one word in a line that is
// split at blanks.
const std::string kMark(1, static_cast<char>(166));

arofstrM Words(const std::string& line) { return StrToStrArrayNoEmpty(line, 0); }

TEST(AttributeLine, Tokens) {
  aaa a;
  a[AttrShapeId] = 5;
  a[AttrBrush] = std::string("solid");
  a[AttrCaption] = std::string("sandy clay");
  a[AttrCaptionKind] = std::string("3");
  a[AttrDensity] = 2.65;
  a[AttrSusceptibility] = 0.05;
  a[AttrResistivity] = 100.0;
  a[AttrPolarizability] = MissingValue;
  const std::string text = PolygonModelCore::AttributesToText(a);
  EXPECT_EQ(text.back(), ' ');
  const arofstrM w = Words(text);
  // An attribute without a value still takes a word, so a word's position is its attribute's
  // index. Density gets three decimals, 2.650, and susceptibility four, 0.0500.
  ASSERT_EQ(w.size(), 20u);
  EXPECT_EQ(w[0], "5");
  EXPECT_EQ(w[1], "solid");
  EXPECT_EQ(w[2], "*");  // empty attribute
  EXPECT_EQ(w[7], "sandy" + kMark + "clay");
  EXPECT_EQ(w[8], "3");
  EXPECT_EQ(w[10], "2.650");
  EXPECT_EQ(w[11], "0.0500");
  EXPECT_EQ(w[12], "100");
  EXPECT_EQ(w[13], "*");
  // The vector given to the writer keeps its blanks.
  EXPECT_EQ(a[AttrCaption], AttributeValue(std::string("sandy clay")));
  // An empty caption is written as a lone mark; with nothing there, the words after it would move
  // up by one.
  a[AttrCaption] = std::string();
  EXPECT_EQ(Words(PolygonModelCore::AttributesToText(a))[7], kMark);
}

TEST(AttributeLine, ReadingKeepsUnreadAndStarredWords) {
  aaa a;
  a[5] = std::string("keep5");
  a[AttrDensity] = 1.5;
  a[15] = std::string("keep15");
  // Words count by position: 4 sets the colour 255 and 7 the caption. The X words sit where the
  // reader must take nothing, so 5 and 15 keep their old values and 9 stays unset.
  PolygonModelCore::TextToAttributes(
      a, "7 b p g 255 X5 X6 sandy" + kMark + "clay 1 X9 * 0.5 250 2 3 X15 X16 X17 X18 X19 ");
  EXPECT_EQ(a[AttrShapeId], AttributeValue(7));
  EXPECT_EQ(a[AttrColor], AttributeValue(255));
  EXPECT_EQ(a[AttrPen], AttributeValue(std::string("p")));
  EXPECT_EQ(a[5], AttributeValue(std::string("keep5")));
  EXPECT_EQ(a[15], AttributeValue(std::string("keep15")));
  EXPECT_EQ(a[AttrCaption], AttributeValue(std::string("sandy clay")));
  EXPECT_EQ(a[AttrDensity], AttributeValue(1.5));  // "*" keeps it
  EXPECT_EQ(a[AttrSusceptibility], AttributeValue(0.5));
  EXPECT_EQ(a[AttrResistivity], AttributeValue(250.0));
  EXPECT_TRUE(std::holds_alternative<std::monostate>(a[9]));
  // Round trip of the defaults.
  ResetDefaultAttributes("brush", "pen", "grad");
  aaa back;
  PolygonModelCore::TextToAttributes(back, PolygonModelCore::AttributesToText(DefaultAttributes));
  // AttributeInt lets a number and the same number held as text compare equal; -9 is its fallback.
  for (int i : {0, 1, 2, 3, 4, 7, 8})
    EXPECT_EQ(AttributeInt(back[i], -9), AttributeInt(DefaultAttributes[i], -9)) << i;
  EXPECT_EQ(back[AttrCaption], DefaultAttributes[AttrCaption]);
  EXPECT_EQ(back[AttrResistivity], AttributeValue(100.0));
}

TEST(AttributeLine, IntegersBeyondTheIntRangeAreClamped) {
  aaa a;
  PolygonModelCore::TextToAttributes(a, "1e11 b p g -1e11 X5 X6 c 5e9 ");
  EXPECT_EQ(a[AttrShapeId], AttributeValue(std::numeric_limits<int>::max()));
  EXPECT_EQ(a[AttrColor], AttributeValue(std::numeric_limits<int>::min()));
  EXPECT_EQ(a[AttrCaptionKind], AttributeValue(std::numeric_limits<int>::max()));
  struct Case {
    AttributeValue value;
    int expected;
  } cases[] = {{1e11, std::numeric_limits<int>::max()},
               {-1e300, std::numeric_limits<int>::min()},
               {std::nan(""), -9},
               {2.5, 2},
               {std::string("99999999999"), std::numeric_limits<int>::max()}};
  for (const Case& c : cases) EXPECT_EQ(AttributeInt(c.value, -9), c.expected);
}

// Answers without a dialog. A test may change the answer between two reads, while the count of
// questions keeps adding up.
class ScriptedPrompt : public Prompt {
 public:
  bool answer = true;
  int asked = 0;
  bool AskYesNo(const std::string&, bool) override {
    ++asked;
    return answer;
  }
};

// The folder name contains the test's name, so tests do not share files. TearDown withdraws the
// prompt, which is a member of the fixture and dies with it, and resets ProgramFileName because a
// test may have switched it.
class SectionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() /
          ("qorv_plg_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir);
    InstallPrompt(&prompt);
    ProgramFileName = "qorvtem1d";
  }
  void TearDown() override {
    InstallPrompt(nullptr);
    ProgramFileName = "qorvtem1d";
    fs::remove_all(dir);
  }
  std::string Path(const char* name) { return (dir / name).string(); }
  // A model with relief, a surface layer, a free body and a polyline.
  void Build(PolygonModelCore& m) {
    m.InitModel({{0, 100}, {500, 80}, {1000, 100}}, true, 0, 1000, 0, 100);
    ASSERT_TRUE(AddPolygon({{300, 40}, {400, 40}, {400, 60}, {300, 60}}, m.Model, m.Nodes));
    m.Model[1][0].Attributes[AttrCaption] = std::string("sandy clay");
    m.Model[1][0].Attributes[AttrResistivity] = 42.5;
    ASSERT_TRUE(AddSubPolygonToBase(0, 4, 0, false, m.Nodes, m.Model,
                                    {{0, m.Nodes[0].Z}, {200, 30}, {500, m.Nodes[4].Z}}, 100, 0, 1000, 0));
    line l;
    l.Points = {{10, 20}, {30.5, 40}};
    l.Values = {1, 2.5};
    l.Name = "fault";
    l.Style = "style";
    m.Lines = {l};
  }
  fs::path dir;
  ScriptedPrompt prompt;
};

TEST_F(SectionTest, RoundTrip) {
  PolygonModelCore a;
  Build(a);
  ASSERT_TRUE(a.WriteModelSection(Path("m.plg"), 0));
  PolygonModelCore b;
  // The box and relief are those of the source, so the loaded nodes stay where they were and no
  // question comes up.
  b.InitModel({{0, 100}, {500, 80}, {1000, 100}}, true, 0, 1000, 0, 100);
  std::string error;
  ASSERT_TRUE(b.ReadModelSection(Path("m.plg"), &error)) << error;
  EXPECT_EQ(prompt.asked, 0);
  std::string why;
  EXPECT_TRUE(ModelIsValid(b.Model, b.Nodes, &why)) << why;
  ASSERT_EQ(b.Model.size(), a.Model.size());
  EXPECT_EQ(b.Model[1][0].Attributes[AttrCaption], AttributeValue(std::string("sandy clay")));
  EXPECT_EQ(b.Model[1][0].Attributes[AttrResistivity], AttributeValue(42.5));
  ASSERT_EQ(b.Nodes.size(), a.Nodes.size());
  for (size_t i = 0; i < a.Nodes.size(); ++i) {
    EXPECT_NEAR(b.Nodes[i].X, a.Nodes[i].X, 1e-9);
    EXPECT_NEAR(b.Nodes[i].Z, a.Nodes[i].Z, 1e-9);
  }
  ASSERT_EQ(b.Lines.size(), 1u);
  EXPECT_EQ(b.Lines[0].Points, a.Lines[0].Points);
  EXPECT_EQ(b.Lines[0].Values, a.Lines[0].Values);
  EXPECT_EQ(b.Lines[0].Name, "fault");
  EXPECT_EQ(b.Lines[0].Style, "style");
  // The ring holds a single state, so undo cannot step back past the load.
  EXPECT_EQ(b.UndoSerials.size(), 1u);
  // Read and written again, the text is stable (the unused attribute 19 is not
  // read, so the first pass turns its 0 into "*").
  ASSERT_TRUE(b.WriteModelSection(Path("n.plg"), 0));
  PolygonModelCore c;
  c.InitModel({{0, 100}, {500, 80}, {1000, 100}}, true, 0, 1000, 0, 100);
  ASSERT_TRUE(c.ReadModelSection(Path("n.plg")));
  ASSERT_TRUE(c.WriteModelSection(Path("o.plg"), 0));
  std::string t1, t2;
  ASSERT_TRUE(ReadWholeFile(Path("n.plg"), t1));
  ASSERT_TRUE(ReadWholeFile(Path("o.plg"), t2));
  EXPECT_EQ(t1, t2);
  EXPECT_EQ(t1.substr(0, t1.find('\n')), "QorvPolyModelDescription2.0 qorvtem1d units:m");
}

TEST_F(SectionTest, KilometreProgramReadsMetreFile) {
  PolygonModelCore a;
  a.InitModel({}, false, 0, 1000, 0, 100);
  ASSERT_TRUE(AddPolygon({{300, 40}, {400, 40}, {400, 60}}, a.Model, a.Nodes));
  line l;
  l.Points = {{500, 50}};
  a.Lines = {l};
  ASSERT_TRUE(a.WriteModelSection(Path("m.plg"), 0));
  // Switched after writing, so the file is in metres and the reader in kilometres. The box of 1 by
  // 0.1 is the same 1000 by 100 m, and 300 becomes 0.3. Unscaled coordinates would lie far outside
  // it.
  ProgramFileName = "qorvmt1d";
  PolygonModelCore b;
  b.InitModel({}, false, 0, 1, 0, 0.1);
  ASSERT_TRUE(b.ReadModelSection(Path("m.plg")));
  EXPECT_EQ(prompt.asked, 0);
  const int first = b.Model[1][0].NodeIndices[0];
  EXPECT_NEAR(b.Nodes[first].X, 0.3, 1e-12);
  EXPECT_NEAR(b.Nodes[first].Z, 0.04, 1e-12);
  EXPECT_NEAR(b.Lines[0].Points[0].Re, 0.5, 1e-12);
}

TEST_F(SectionTest, NodeBeyondTheBoxAsksAndYesWidens) {
  PolygonModelCore a;
  a.InitModel({}, false, 0, 2000, 0, 100);
  ASSERT_TRUE(AddPolygon({{300, 40}, {1500, 40}, {400, 60}}, a.Model, a.Nodes));
  ASSERT_TRUE(a.WriteModelSection(Path("m.plg"), 0));
  PolygonModelCore b;
  b.InitModel({}, false, 0, 1000, 0, 100);
  prompt.answer = true;
  ASSERT_TRUE(b.ReadModelSection(Path("m.plg")));
  EXPECT_EQ(prompt.asked, 1);
  // The box widens to the 2000 of the file's own box, not just to the vertex at 1500.
  EXPECT_EQ(b.BoxRight, 2000.0);
  PolygonModelCore c;
  c.InitModel({}, false, 0, 1000, 0, 100);
  prompt.answer = false;
  ASSERT_TRUE(c.ReadModelSection(Path("m.plg")));
  EXPECT_EQ(c.BoxRight, 1000.0);
  std::string why;
  EXPECT_TRUE(ModelIsValid(c.Model, c.Nodes, &why)) << why;
  for (const node& n : c.Nodes) EXPECT_LE(n.X, 1000.0);
}

TEST_F(SectionTest, BadOrMissingSectionsLeaveTheModelAlone) {
  PolygonModelCore a;
  Build(a);
  ASSERT_TRUE(a.WriteModelSection(Path("good.plg"), 0));
  std::string good;
  ASSERT_TRUE(ReadWholeFile(Path("good.plg"), good));
  std::vector<std::string> lines;
  {
    std::istringstream in(good);
    for (std::string l; std::getline(in, l);) lines.push_back(l);
  }
  const auto join = [](const std::vector<std::string>& v) {
    std::string s;
    for (const auto& l : v) s += l + "\n";
    return s;
  };
  struct Case {
    const char* name;
    std::string text;
  };
  std::vector<Case> cases;
  cases.push_back({"no header", "just text\n"});
  cases.push_back({"header last", "head\n" + lines[0] + "\n"});
  cases.push_back({"truncated", join(std::vector<std::string>(lines.begin(), lines.begin() + 12))});
  std::vector<std::string> inflated = lines;
  inflated[5] = "100000000";  // node count
  cases.push_back({"inflated node count", join(inflated)});
  std::vector<std::string> badIndex = lines;
  // Calling rfind at position 0 tests for a prefix. Index 99 is beyond the node list. If no line
  // matched, the text would still be good and the case would fail.
  for (size_t i = 0; i < badIndex.size(); ++i)
    if (badIndex[i].rfind("0 1 2 3", 0) == 0) badIndex[i] = "0 1 2 99 ";
  cases.push_back({"dangling index", join(badIndex)});
  std::vector<std::string> negative = lines;
  negative[5] = "-3";
  cases.push_back({"negative count", join(negative)});
  // A node's placement and kind are integers: a value beyond the int range is damage.
  for (const char* node : {"0 0 0 1e11 0", "0 0 0 0 -3e9"}) {
    std::vector<std::string> huge = lines;
    huge[6] = node;
    cases.push_back({node, join(huge)});
  }

  // The target already holds a full model, so a read that gave up halfway would show as a
  // difference in Model or Nodes.
  PolygonModelCore b;
  Build(b);
  const AllSpolygon model = b.Model;
  const Tnodes nodes = b.Nodes;
  for (const Case& c : cases) {
    ASSERT_TRUE(WriteFileAtomically(Path("bad.plg"), c.text));
    std::string error;
    EXPECT_FALSE(b.ReadModelSection(Path("bad.plg"), &error)) << c.name;
    EXPECT_FALSE(error.empty()) << c.name;
    EXPECT_EQ(b.Model, model) << c.name;
    EXPECT_EQ(b.Nodes, nodes) << c.name;
  }
}

TEST_F(SectionTest, ForeignHeadersExchangeTheParameters) {
  PolygonModelCore a;
  a.InitModel({}, false, 0, 1000, 0, 100);
  ASSERT_TRUE(AddPolygon({{300, 40}, {400, 40}, {400, 60}}, a.Model, a.Nodes));
  a.Model[1][0].Attributes[AttrDensity] = 9.0;
  a.Model[1][0].Attributes[AttrResistivity] = 2.5;
  a.Model[1][0].Attributes[AttrPolarizability] = 0.25;
  ASSERT_TRUE(a.WriteModelSection(Path("m.plg"), 0));
  std::string text;
  ASSERT_TRUE(ReadWholeFile(Path("m.plg"), text));
  for (const char* program : {"QorvGrav2d.exe", "qorvmag2d.exe"}) {
    std::string t = text;
    // The 9 is the length of qorvtem1d, so nothing but the program name in the header changes.
    t.replace(t.find("qorvtem1d"), 9, program);
    ASSERT_TRUE(WriteFileAtomically(Path("f.plg"), t));
    PolygonModelCore b;
    b.InitModel({}, false, 0, 1000, 0, 100);
    ASSERT_TRUE(b.ReadModelSection(Path("f.plg")));
    const aaa& r = b.Model[1][0].Attributes;
    // Under the Grav header density takes the resistivity, 2.5, and susceptibility the
    // polarizability, 0.25; under the other one density stays 9.0. In both cases resistivity and
    // polarizability end up as 1.
    const bool swapped = std::string(program).find("Grav") != std::string::npos;
    EXPECT_EQ(r[AttrDensity], AttributeValue(swapped ? 2.5 : 9.0)) << program;
    if (swapped) {
      EXPECT_EQ(r[AttrSusceptibility], AttributeValue(0.25));
    }
    EXPECT_EQ(r[AttrResistivity], AttributeValue(1));
    EXPECT_EQ(r[AttrPolarizability], AttributeValue(1));
    EXPECT_EQ(b.ScalePair[0], 1.0);
    EXPECT_EQ(b.ScalePair[1], 1.0);
  }
}

TEST_F(SectionTest, WritingKeepsTheLeadingLines) {
  ASSERT_TRUE(WriteFileAtomically(Path("s.sec"), "head one\nhead two\n"));
  PolygonModelCore a;
  a.InitModel({}, false, 0, 1000, 0, 100);
  // The section goes after three leading lines. The file has two, so an empty third one is added,
  // and the reader must then find the header behind them.
  ASSERT_TRUE(a.WriteModelSection(Path("s.sec"), 3));
  std::string t;
  ASSERT_TRUE(ReadWholeFile(Path("s.sec"), t));
  EXPECT_EQ(t.rfind("head one\nhead two\n\nQorvPolyModelDescription2.0", 0), 0u) << t;
  PolygonModelCore b;
  b.InitModel({}, false, 0, 1000, 0, 100);
  EXPECT_TRUE(b.ReadModelSection(Path("s.sec")));
}

}  // namespace
