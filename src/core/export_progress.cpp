#include "core/export_progress.h"

#include "core/atomic_file.h"
#include "core/file_names.h"
#include "core/globals.h"
#include "core/progress_observer.h"

// A stop asked before the export began was meant for something else.
ExportProgress::ExportProgress(const std::string& FileName)
    : shown_("Exporting " + FileNameOnly(FileName) + ": ") {
  StopRequested = false;
}

// The stop is answered here; it must not end the next computation.
ExportProgress::~ExportProgress() {
  if (percent_ >= 0) CurrentProgress().Progress(5, "");
  if (stopped_) StopRequested = false;
}

void ExportProgress::Part(double From, double To) {
  from_ = From;
  to_ = To;
}

bool ExportProgress::Step(size_t Done, size_t All) {
  if (stopped_) return false;
  ProgressObserver& progress = CurrentProgress();
  const double share = All ? static_cast<double>(Done) / static_cast<double>(All) : 1.0;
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
