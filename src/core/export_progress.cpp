/*
 * Carries a long export from its first step to the renamed file, showing a percentage and
 * answering Stop on the way. An ExportProgress lives as long as the export: its constructor clears
 * the shared StopRequested flag and its destructor ends the running state. The write functions
 * call Step before each piece of bytes and commit their temporary files only after the loop, so a
 * stop seen by Step leaves the targets alone.
 */
#include "core/export_progress.h"

#include "core/atomic_file.h"
#include "core/file_names.h"
#include "core/globals.h"
#include "core/progress_observer.h"

#include <memory>

std::function<void(bool Running)> ExportRunningChanged;

// A stop asked before the export began was meant for something else.
ExportProgress::ExportProgress(const std::string& FileName)
    : shown_("Exporting " + FileNameOnly(FileName) + ": ") {
  StopRequested = false;
  if (ExportRunningChanged) ExportRunningChanged(true);
}

// The stop is answered here; it must not end the next computation.
ExportProgress::~ExportProgress() {
  // percent_ is still -1 if no step ran, and then there is no status text to clear.
  if (percent_ >= 0) CurrentProgress().Progress(5, "");
  if (stopped_) StopRequested = false;
  if (ExportRunningChanged) ExportRunningChanged(false);
}

void ExportProgress::Part(double From, double To) {
  from_ = From;
  to_ = To;
}

bool ExportProgress::Step(size_t Done, size_t All) {
  // A stop is final: later steps return false without polling or touching the status bar.
  if (stopped_) return false;
  ProgressObserver& progress = CurrentProgress();
  // A part with no items counts as complete, which also avoids dividing by zero.
  const double share = All ? static_cast<double>(Done) / static_cast<double>(All) : 1.0;
  // The fraction is cut off: after Part(40, 100), 1 of 4 items gives 40 + 60 * 0.25 = 55.
  const long long percent = static_cast<long long>(from_ + (to_ - from_) * (share < 1.0 ? share : 1.0));
  if (percent != percent_) {
    percent_ = percent;
    progress.Progress(5, shown_ + std::to_string(percent) + " %");
  }
  if (progress.StopPolled() || StopRequested.load()) stopped_ = true;
  return !stopped_;
}

std::string ExportStoppedText(const std::string& FileName) {
  return "The export to " + FileName + " was stopped: nothing was written";
}

bool WriteExportFile(const std::string& Path, std::string_view Bytes, std::string& Message,
                     ExportProgress* Progress) {
  if (!Progress) return WriteFileAtomically(Path, Bytes, &Message);
  AtomicFileWriter out;
  if (!out.Open(Path, &Message)) return false;
  constexpr size_t kPiece = size_t{1} << 20;
  // With 2.5 MiB the steps fall at 0, 1 and 2 MiB, showing 0, 40 and 80 % of a full range; empty
  // Bytes skip the loop and go straight to Commit.
  for (size_t at = 0; at < Bytes.size(); at += kPiece) {
    if (!Progress->Step(at, Bytes.size())) {
      out.Abandon();
      Message = ExportStoppedText(Path);
      return false;
    }
    if (!out.Write(Bytes.substr(at, kPiece))) break;  // Commit tells why
  }
  return out.Commit(&Message);
}

bool WriteExportFiles(const std::vector<ExportFile>& Files, std::string& Message, ExportProgress* Progress) {
  size_t all = 0, done = 0;
  for (const ExportFile& f : Files) all += f.Bytes.size();
  // Holding every writer until the end delays the renames, and the pointers keep `failed` valid as
  // the vector grows.
  std::vector<std::unique_ptr<AtomicFileWriter>> out;
  constexpr size_t kPiece = size_t{1} << 20;
  AtomicFileWriter* failed = nullptr;
  for (const ExportFile& f : Files) {
    out.push_back(std::make_unique<AtomicFileWriter>());
    if (!out.back()->Open(f.Path, &Message)) return false;
    for (size_t at = 0; at < f.Bytes.size(); at += kPiece) {
      if (!ExportStep(Progress, done + at, all)) {
        Message = ExportStoppedText(Files.front().Path);
        return false;  // the writers remove their temporaries
      }
      if (!out.back()->Write(f.Bytes.substr(at, kPiece))) {
        failed = out.back().get();
        break;
      }
    }
    if (failed) break;
    done += f.Bytes.size();
  }
  // A file that could not be written is told by its Commit, before any of
  // the others is renamed.
  if (failed) {
    failed->Commit(&Message);
    return false;
  }
  for (const std::unique_ptr<AtomicFileWriter>& f : out)
    if (!f->Commit(&Message)) return false;
  return true;
}
