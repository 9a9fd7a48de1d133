#pragma once

#include <string>

#include "core/progress_observer.h"

struct StationData;

// How a run of one station ended, for the status bar's closing line.
struct StationRunEnd {
  bool Stopped = false;  // Esc or Stop
  int Iterations = 0;    // iterations made
  double Misfit = 0;     // the station's misfit in percent after the run (MissingValue: none)
  std::string Note;      // what the run itself said at its end (values at a limit, a poor fit), or empty
};

// The status bar's line after a single-station run: "Inversion done: misfit
// 0.90 % after 17 iterations", "Inversion stopped: ..." or, with no
// iteration made, why; the run's own note follows.
std::string StationRunClosingText(const StationRunEnd& End);
// The line after a run that failed (the message box says why).
std::string StationRunFailedText();

// Watches one single-station run from its start to its end: stands in front
// of the progress observer for the window thread while it lives and sorts
// what the run reports on the status bar's line into progress (one line per
// iteration, while the run holds the model: InversionBusy) and the run's
// closing note (what it reports after letting go of the model).
class StationRunWatch : public ProgressObserver {
 public:
  StationRunWatch();
  ~StationRunWatch() override;
  StationRunWatch(const StationRunWatch&) = delete;
  StationRunWatch& operator=(const StationRunWatch&) = delete;

  void Progress(int Panel, const std::string& Text) override;
  bool StopPolled() override;
  void Finished() override;

  // How the run ended, with the station's misfit as it is now.
  StationRunEnd End(const StationData& Station) const;

 private:
  ProgressObserver& outer_;
  ProgressObserver* previousThread_;
  int iterations_ = 0;
  bool stopped_ = false;
  std::string note_;
};
