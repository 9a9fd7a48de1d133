#pragma once

#include <string>

// How a long computation on the window thread reports progress and learns
// that the user asked it to stop. The default shows nothing and reads the
// shared StopRequested flag; the application installs one that writes the
// status bar and lets window messages run. Install(nullptr) restores the
// default; the caller keeps ownership.
class ProgressObserver {
 public:
  virtual ~ProgressObserver() = default;
  // Shows the progress text (status bar panel `Panel`) and lets messages run.
  virtual void Progress(int Panel, const std::string& Text);
  // True when the computation should stop.
  virtual bool StopPolled();
  // The computation that reported has ended: the progress texts it left are
  // taken away, so that none outlives its work.
  virtual void Finished();
};
ProgressObserver& CurrentProgress();
void InstallProgress(ProgressObserver* observer);
// For the calling thread only: an observer in front of the installed one
// (nullptr: none); a line-run thread polls the stop flag without touching
// the window. Returns the previous thread observer.
ProgressObserver* InstallThreadProgress(ProgressObserver* observer);
