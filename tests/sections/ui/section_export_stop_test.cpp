// Stop during the pseudo-section's file exports of a long line: wherever the
// stop comes (while the table or the boundary is made, or while the files
// are written) the export says it was stopped and leaves the files before as
// they were, with no temporary beside them; without a stop it writes them.
// The menu's "Save XYZ file" shows its progress and takes the stop.

#include <gtest/gtest.h>

#include <QAction>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/export_progress.h"
#include "core/globals.h"
#include "core/prompt.h"
#include "core/progress_observer.h"
#include "core/temp_folder.h"
#include "sections/ui/pseudo_section.h"
#include "sections/ui/section_common.h"
#include "support/stop_at_poll.h"

namespace {

// The section of a line of 3,000 stations by 12 depths, as the Born window
// lays its grid out: a boundary of some 6,000 edges and a table of a few
// megabytes.
void FillLongLine(TPseudoSection& s) {
  constexpr int stations = 3000, depths = 12;
  s.resize(800, 400);
  s.PointCount = 1;
  for (int i = 0; i < stations; ++i)
    for (int d = 0; d < depths; ++d) s.AddPoint(25.0 * i, 1.0 + 0.2 * d, 5.0 + (i * 7 + d * 3) % 50, false);
  s.TriangulateGrid(stations, depths);
}

size_t FilesIn(const std::string& folder) {
  return static_cast<size_t>(std::distance(std::filesystem::directory_iterator(folder),
                                           std::filesystem::directory_iterator()));
}

TEST(SectionExportStop, EveryExportOfALongLineStopsWithoutAFile) {
  TPseudoSection s;
  FillLongLine(s);
  TempFolder dir;
  using Export = std::function<bool(const std::string& file, std::string& message, ExportProgress*)>;
  const struct {
    const char* file;
    std::vector<const char*> written;  // the files it writes, the first named in the message
    Export run;
  } cases[] = {
      {"out.dat", {"out.dat", "out.bln"},
       [&](const std::string& f, std::string& m, ExportProgress* p) { return s.SaveXYZFile(f, &m, p); }},
      {"out.bln", {"out.bln"},
       [&](const std::string& f, std::string& m, ExportProgress* p) { return s.SaveBoundaryBln(f, &m, p); }},
      {"tmp.bln", {"tmp.bln"},
       [&](const std::string& f, std::string& m, ExportProgress* p) { return s.SaveBlankingBln(f, &m, p); }},
      {"tmp.dat", {"tmp.dat"},
       [&](const std::string& f, std::string& m, ExportProgress* p) { return s.SaveXYZ(f, &m, p); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    // A run without a stop counts the polls; the stops then come at the
    // first, in the middle and at the last (while the files are written).
    long polls = 0;
    for (long stopAt : {-1L, 1L, 2L, 0L}) {
      if (stopAt == 2) stopAt = polls / 2;
      if (stopAt == 0) stopAt = polls;
      SCOPED_TRACE("stop at poll " + std::to_string(stopAt) + " of " + std::to_string(polls));
      for (const char* f : c.written) dir.Write(f, "before");
      StopAtPoll observer(stopAt < 0 ? 1L << 40 : stopAt);
      InstallProgress(&observer);
      std::string message;
      bool ok = false;
      {
        ExportProgress progress(dir.File(c.file));
        ok = c.run(dir.File(c.file), message, &progress);
      }
      InstallProgress(nullptr);
      EXPECT_EQ(FilesIn(dir.Path()), c.written.size()) << "a temporary file was left";
      EXPECT_FALSE(StopRequested.load());
      if (stopAt < 0) {
        ASSERT_TRUE(ok) << message;
        polls = observer.polls;
        EXPECT_GT(polls, 8) << "too few polls for a prompt stop";
        for (const char* f : c.written) EXPECT_GT(dir.Read(f).size(), 1000u) << f;
      } else {
        EXPECT_FALSE(ok);
        EXPECT_EQ(message, ExportStoppedText(dir.File(c.file)));
        for (const char* f : c.written) EXPECT_EQ(dir.Read(f), "before") << f;
      }
      for (const char* f : c.written) std::filesystem::remove(dir.File(f));
    }
  }
}

// Stops the export at its first progress text, as a press of Stop while the
// status bar shows it would, and keeps the text.
class StopAtFirstText : public ProgressObserver {
 public:
  void Progress(int, const std::string& text) override {
    if (text.empty() || !shown.empty()) return;
    shown = text;
    StopRequested = true;
  }
  std::string shown;
};

struct MessagesPrompt : Prompt {
  std::vector<std::string> messages;
  void ShowMessage(const std::string& t) override { messages.push_back(t); }
};

TEST(SectionExportStop, SaveXyzFileCommandShowsProgressAndTakesTheStop) {
  TPseudoSection s;
  FillLongLine(s);
  TempFolder dir;
  dir.Write("line.dat", "before");
  SectionFileDialog = [&](bool, const QString&, const QStringList&) {
    return SectionFileChoice{QString::fromStdString(dir.File("line")), 0};
  };
  MessagesPrompt prompt;
  InstallPrompt(&prompt);
  StopAtFirstText observer;
  InstallProgress(&observer);
  s.PreparePopup();
  s.PopupItems[6]->trigger();
  InstallProgress(nullptr);
  InstallPrompt(nullptr);
  SectionFileDialog = DefaultSectionFileDialog;
  EXPECT_EQ(observer.shown.rfind("Exporting line.dat: ", 0), 0u) << observer.shown;
  ASSERT_EQ(prompt.messages.size(), 1u);
  EXPECT_EQ(prompt.messages[0], ExportStoppedText(dir.File("line.dat")));
  EXPECT_FALSE(StopRequested.load());
  EXPECT_EQ(dir.Read("line.dat"), "before");
  EXPECT_EQ(FilesIn(dir.Path()), 1u) << "the blanking file or a temporary was left";
}

}  // namespace
