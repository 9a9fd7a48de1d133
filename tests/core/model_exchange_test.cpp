/*
 * Builds small station models in memory and checks how they leave the program as text, both as a
 * tab-separated table and as exports that can be stopped midway. The export test first runs each
 * export to its end to count its progress polls, then repeats it with a stop at chosen polls. The
 * progress observer is installed globally, so each run must remove its own before the next one
 * starts. A last test looks up interface captions by number.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "core/caption_table.h"
#include "core/export_progress.h"
#include "core/geosoft_model.h"
#include "core/globals.h"
#include "core/layer_primitives.h"
#include "core/mod1d_file.h"
#include "core/number_text.h"
#include "core/progress_observer.h"
#include "core/scripted_prompt.h"
#include "core/temp_folder.h"
#include "core/text_lines.h"
#include "support/stop_at_poll.h"

namespace {

// The thickness list is one shorter than rho, because the lowest layer has no bottom. The layer
// count is set before the values go in, and depths come last since they are summed from the
// thicknesses: {20, 40} gives tops at 0, 20 and 60.
StationData Station(const std::string& title, const arofdoubleM& rho, const arofdoubleM& h) {
  StationData s;
  s.Title = title;
  SetLayerCount(s, static_cast<int>(rho.size()));
  s.Params[0] = rho;
  s.Thickness = h;
  DepthsFromThicknesses(s);
  return s;
}

// The station with most layers decides the columns for the whole table, so the three-layer row
// must be filled up with "*" to the width of the five-layer one.
TEST(GeosoftModelTest, TableOfStationsWithDifferentLayerCounts) {
  po P;
  StationData a = Station("A1", {100, 10, 1000}, {20, 40});
  a.X = 1.5;
  a.Y = 2.25;
  a.Z = 100;
  StationData b = Station("B2", {1, 2, 3, 4, 5}, {1, 2, 3, 4});
  b.X = b.Y = MissingValue;
  P.Profile.Stations.push_back(a);
  P.Profile.Stations.push_back(b);
  const std::string text = GeosoftModelText(P);
  const arofstrM lines = SplitTextLines(text);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
  // Every field, the last one too, is followed by a tab.
  for (const std::string& l : lines) EXPECT_EQ(l.back(), '\t');
  const std::string header = lines[0];
  EXPECT_TRUE(header.starts_with("station\tX\tY\televation\tZ1\tZ2\tZ3\tZ4\tZ5\tResistivity1\t")) << header;
  EXPECT_NE(header.find("\tResistivity5\tPolarizability1\t"), std::string::npos);
  EXPECT_NE(header.find("\tMagnetic permeability5\t"), std::string::npos);
  // Takes only text closed by a tab as a field, so a row whose last tab is lacking comes out one
  // field short and fails the size checks below.
  const auto fields = [](const std::string& l) {
    arofstrM out;
    size_t from = 0;
    for (size_t tab; (tab = l.find('\t', from)) != std::string::npos; from = tab + 1)
      out.push_back(l.substr(from, tab - from));
    return out;
  };
  const arofstrM h = fields(lines[0]), r1 = fields(lines[1]), r2 = fields(lines[2]);
  // Four fixed columns, five layer tops, then five parameters with five layers each: 34 fields.
  ASSERT_EQ(h.size(), 4u + 5u + 25u);
  ASSERT_EQ(r1.size(), h.size());
  ASSERT_EQ(r2.size(), h.size());
  EXPECT_EQ(r1[0], "A1");
  EXPECT_EQ(r1[1], FloatToStrFixed(1.5, 2, true));
  EXPECT_EQ(r1[2], FloatToStrFixed(2.25, 2, true));
  EXPECT_EQ(r2[1], "*");
  EXPECT_EQ(r2[2], "*");
  // Tops of layers: 100, 80, 40; layers 4 and 5 missing.
  EXPECT_EQ(r1[4], FloatToStr23(100));
  // Tops are written as elevations: 100 less the depths 0, 20 and 60.
  EXPECT_EQ(r1[5], FloatToStr23(80));
  EXPECT_EQ(r1[6], FloatToStr23(40));
  EXPECT_EQ(r1[7], "*");
  EXPECT_EQ(r1[8], "*");
  // Resistivities start at field 4 + 5 = 9 and polarizabilities at 14, so layer 4 of the latter is
  // field 17.
  EXPECT_EQ(r1[9], " 1.00000000000000E+0002");
  EXPECT_EQ(r1[12], "*");
  EXPECT_EQ(r1[13], "*");
  EXPECT_EQ(r1[17], "*");  // polarizability of layer 4
  EXPECT_EQ(r2[13], FloatToStr23(5));
}

// The model exports of a line of 8,000 stations: stopped while the text is
// made or while it is written, each leaves the file before as it was, with
// no temporary beside it, and says it was stopped; without a stop each
// writes its file.
TEST(ModelExportStop, EachModelExportOfALongLineStopsWithoutAFile) {
  po P;
  P.Profile.Lines.emplace_back();
  for (int i = 0; i < 8000; ++i) {
    StationData s = Station("P" + std::to_string(i), {100, 10.0 + i % 13, 1000}, {20, 40});
    s.Position = 10.0 * i;
    P.Profile.AllStations.push_back(s);
  }
  TempFolder dir;
  using Export = std::function<bool(const std::string& file, std::string& message, ExportProgress*)>;
  // The lambdas give both exports one signature, so the same loop can drive them.
  const struct {
    const char* file;
    Export run;
  } cases[] = {
      {"line.mod1d",
       [&](const std::string& f, std::string& m, ExportProgress* p) { return ExportMod1D(f, P, &m, p); }},
      {"line.dat",
       [&](const std::string& f, std::string& m, ExportProgress* p) {
         return ExportGeosoftModel(f, P, nullptr, &m, p);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    long polls = 0;
    // The order matters: -1 runs without a stop and measures the polls, and the later entries rely
    // on that count. 1 stops at the first poll, 2 stands for the middle one and 0 for the last.
    for (long stopAt : {-1L, 1L, 2L, 0L}) {
      if (stopAt == 2) stopAt = polls / 2;
      if (stopAt == 0) stopAt = polls;
      SCOPED_TRACE("stop at poll " + std::to_string(stopAt) + " of " + std::to_string(polls));
      // No file to add to: the MOD1D export would ask.
      if (stopAt < 0) std::filesystem::remove(dir.File(c.file));
      else dir.Write(c.file, "before");
      StopAtPoll observer(stopAt < 0 ? 1L << 40 : stopAt);
      InstallProgress(&observer);
      QueuedPrompt prompt;
      prompt.answers = {false};  // replace the file before, not add to it
      std::string message;
      bool ok = false;
      {
        ExportProgress progress(dir.File(c.file));
        ok = c.run(dir.File(c.file), message, &progress);
      }
      InstallProgress(nullptr);
      // One entry is right in either case: the finished export, or the earlier file that a stopped
      // run must keep.
      EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), std::filesystem::directory_iterator()),
                1)
          << "a temporary file was left";
      // A stop request left set would carry over into the next run.
      EXPECT_FALSE(StopRequested.load());
      if (stopAt < 0) {
        ASSERT_TRUE(ok) << message;
        polls = observer.polls;
        EXPECT_GT(polls, 8) << "too few polls for a prompt stop";
        EXPECT_GT(dir.Read(c.file).size(), 1000000u);
      } else {
        EXPECT_FALSE(ok);
        EXPECT_EQ(message, ExportStoppedText(dir.File(c.file)));
        EXPECT_EQ(dir.Read(c.file), "before");
      }
    }
    // Empties the folder, or the next export's count of entries would include this file.
    std::filesystem::remove(dir.File(c.file));
  }
}

// Texts are compared exactly, with their blanks and spelling as stored; numbers 84 and 122 must
// give an empty text.
TEST(CaptionTableTest, EntriesByNumber) {
  struct Case {
    int k;
    const char* text;
  } cases[] = {{0, "Log data scale"}, {16, " display"}, {30, " display"},   {60, " display"},
               {94, "Data precision "}, {95, "Data presision"}, {96, "Set precision value 0..5"},
               {97, "Min"},            {98, "Min"},            {102, "Significant digits "},
               {121, "Depth"},         {84, ""},               {122, ""}};
  for (const Case& c : cases) EXPECT_EQ(Caption(c.k), c.text) << c.k;
  EXPECT_EQ(LanguageIndex, 0);
  // The table holds two slots per caption number, so 2 * 53 is the first slot of caption 53.
  EXPECT_EQ(CaptionTable[2 * 53], "Set limites for ");
}

}  // namespace
