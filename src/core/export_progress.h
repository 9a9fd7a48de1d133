#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// Progress and Stop while an export writes a file from many stations (a
// spreadsheet report of a whole survey, a drawing of a long line). The
// export calls Step as it goes; the status bar shows the percentage (written
// only when it changes) and the stop flag is polled, which also lets the
// window repaint. An export that was stopped leaves no file behind: it
// writes into a temporary file and removes it.
class ExportProgress {
 public:
  // FileName: the file being written, named in the status bar
  // ("Exporting report.xlsx: 37 %").
  explicit ExportProgress(const std::string& FileName);
  ~ExportProgress();
  ExportProgress(const ExportProgress&) = delete;
  ExportProgress& operator=(const ExportProgress&) = delete;

  // The steps from now on cover From .. To percent of the whole export (a
  // report is first laid out, then written).
  void Part(double From, double To);
  double From() const { return from_; }
  double To() const { return to_; }
  // Done of All items of the part; false once the user asked to stop.
  bool Step(size_t Done, size_t All);
  bool Stopped() const { return stopped_; }

 private:
  std::string shown_;
  double from_ = 0.0, to_ = 100.0;
  long long percent_ = -1;
  bool stopped_ = false;
};

// Told true as an export begins and false as it ends: the program turns its
// other commands off and Stop on meanwhile (an export started from a chart's
// menu has no other way to reach them). Empty: nothing to do.
extern std::function<void(bool Running)> ExportRunningChanged;

// A step of an export that may run without progress (Progress null): true
// while it may go on.
inline bool ExportStep(ExportProgress* Progress, size_t Done, size_t All) {
  return !Progress || Progress->Step(Done, All);
}

// What an export that was stopped says: nothing was written.
std::string ExportStoppedText(const std::string& FileName);

// Writes an export's bytes as WriteFileAtomically does (a temporary file
// renamed over the target), in pieces with a step after each: a file of
// tens of megabytes takes a while on a slow disk. Stopped, it removes the
// temporary, leaves the target as it was and says ExportStoppedText.
bool WriteExportFile(const std::string& Path, std::string_view Bytes, std::string& Message,
                     ExportProgress* Progress);

// The files of one export that belong together (a table and its blanking
// file): each is written to a temporary beside it and all are renamed only
// once every one is complete, so a stop (or a failed write) leaves every
// target as it was.
struct ExportFile {
  std::string Path;
  std::string_view Bytes;
};
bool WriteExportFiles(const std::vector<ExportFile>& Files, std::string& Message, ExportProgress* Progress);
