#pragma once

#include <cstddef>
#include <string>
#include <utility>

// Progress and Stop while a file is read for opening. The reading loop calls
// Step once per record; the status bar shows the percentage (written only
// when it changes) and the stop flag is polled, which also lets the window
// repaint. Nothing of the open project may change before the reading ends,
// so a stop at any step leaves the project as it was.
class OpenProgress {
 public:
  // Shown: the text before the percentage ("Opening line1.tdf: ").
  explicit OpenProgress(std::string Shown);
  ~OpenProgress();
  OpenProgress(const OpenProgress&) = delete;
  OpenProgress& operator=(const OpenProgress&) = delete;

  // Done of All records read; false once the user asked to stop.
  bool Step(size_t Done, size_t All);
  bool Stopped() const { return stopped_; }

 private:
  std::string shown_;
  long long percent_ = -1;
  bool stopped_ = false;
};

// Progress and Stop while an opened file's project is set up after the read:
// the old project let go, start models, the line's working copies, the undo
// store's start. By then the new project has taken the old one's place, so a
// stop cannot bring the old one back: the set-up still ends in a complete
// project, and a stop only leaves out what is drawn from it (the chart
// windows), which Stopped() tells. Only one set-up runs at a time; while it
// runs, OpenSetUpStep reports from code that does not know of it (the copy
// of a line's stations).
class OpenSetUp {
 public:
  // Shown: the text before the stage ("Opening line1.tdf: ").
  explicit OpenSetUp(std::string Shown);
  ~OpenSetUp();
  OpenSetUp(const OpenSetUp&) = delete;
  OpenSetUp& operator=(const OpenSetUp&) = delete;

  // The stage shown from now on ("start models").
  void Stage(std::string What);
  // Done of All items of the stage; the stop flag is polled, which also lets
  // the window repaint.
  void Step(size_t Done, size_t All);
  bool Stopped() const { return stopped_; }
  // The text the status bar keeps when the set-up ends (empty by default).
  void Finish(std::string Text) { finish_ = std::move(Text); }

 private:
  std::string shown_, stage_, finish_;
  long long percent_ = -1;
  bool stopped_ = false;
};

// A step of the set-up under way, if any (nothing otherwise).
void OpenSetUpStep(size_t Done, size_t All);
// True while an opened file's project is set up.
bool OpenSetUpUnderWay();
// True when a set-up is under way and the user asked to stop it: code that
// builds what is drawn from the project (the chart windows) gives up and
// leaves nothing of it behind.
bool OpenSetUpStopped();

// What a percentage of processed items reads: the set-up's stages end with
// it, and data added to an open project show it alone ("37 % processed").
extern const char* const ProcessedSuffix;
std::string ProcessedText(size_t Done, size_t All);

// "Opening <name>: " for the file's path.
std::string OpeningText(const std::string& FileName);
// The message of a stopped open.
std::string OpeningStoppedText(const std::string& FileName);
bool IsOpeningStoppedText(const std::string& Message);
// What the status bar says of a project whose set-up was stopped after the read.
std::string OpenedWithoutChartsText(const std::string& FileName);
// The message (and the status bar's text) of an open whose chart windows
// needed more memory than was free: the data are open without them.
std::string OpenedWithoutChartsForMemoryText(const std::string& FileName);
// The message of an open whose starting state for Undo needed more memory
// than was free: the data are open, the first change cannot be undone.
std::string OpenedWithoutUndoForMemoryText(const std::string& FileName);
// The message of an open whose start models of Count stations needed more
// memory than was free: those stations have a half-space (or no layers).
std::string HalfSpaceStartModelsForMemoryText(const std::string& FileName, size_t Count);

// The message of a stopped save: the file named (both files of a project
// saved with its field data) are as they were.
std::string SavingStoppedText(const std::string& FileName);
std::string SavingStoppedText(const std::string& ProjectFile, const std::string& DataFile);
bool IsSavingStoppedText(const std::string& Message);

// True when the last reading with progress on this thread was stopped (a
// reader that reports only success or failure is told from it).
bool LastOpenStopped();

// Thrown out of a reading loop when the user stopped it.
struct OpeningStopped {};
