#include "charts/station_run_closing.h"

#include "core/globals.h"
#include "core/missing_value.h"
#include "core/number_text.h"
#include "core/station_data.h"

std::string StationRunClosingText(const StationRunEnd& End) {
  std::string text;
  // A run that closes on its own line (how it ended, its misfit and, above
  // the noise, what to try) is shown as it stands, with the iterations made.
  if (!End.Stopped && End.Note.rfind("Inversion ", 0) == 0) {
    text = End.Note;
    const size_t percent = text.find(" %");
    if (End.Iterations > 0 && percent != std::string::npos)
      text.insert(percent + 2,
                  " after " + std::to_string(End.Iterations) + (End.Iterations == 1 ? " iteration" : " iterations"));
    return text;
  }
  if (End.Iterations <= 0 && !End.Stopped) {
    // The run found nothing to change: no value free, or no data to fit.
    text = "Inversion ended without an iteration: the station has no free value or no data to fit";
  } else {
    // As the iteration lines write it.
    const std::string misfit =
        End.Misfit == MissingValue ? std::string("*") : FloatToStrFixed(End.Misfit, 2, true);
    text = std::string(End.Stopped ? "Inversion stopped" : "Inversion done") + ": misfit " + misfit + " %";
    if (End.Iterations > 0)
      text += " after " + std::to_string(End.Iterations) + (End.Iterations == 1 ? " iteration" : " iterations");
    else
      text += ", before its first iteration";
  }
  if (!End.Note.empty()) text += ". " + End.Note;
  return text;
}

std::string StationRunFailedText() {
  return "Inversion failed: the station keeps the model it had before the run";
}

StationRunWatch::StationRunWatch() : outer_(CurrentProgress()), previousThread_(InstallThreadProgress(this)) {}

StationRunWatch::~StationRunWatch() { InstallThreadProgress(previousThread_); }

void StationRunWatch::Progress(int Panel, const std::string& Text) {
  // The run reports each iteration on the line while it is busy with the
  // model; what it says once it has let go of the model is its word on how
  // it ended.
  if (Panel == 5 && InversionBusy) ++iterations_;
  if (Panel == 5 && !InversionBusy) note_ = Text;
  outer_.Progress(Panel, Text);
}

bool StationRunWatch::StopPolled() {
  const bool stop = outer_.StopPolled();
  stopped_ = stopped_ || stop;
  return stop;
}

void StationRunWatch::Finished() { outer_.Finished(); }

StationRunEnd StationRunWatch::End(const StationData& Station) const {
  StationRunEnd end;
  end.Stopped = stopped_ || StopRequested.load();
  end.Iterations = iterations_;
  end.Misfit = Station.Misfit;
  end.Note = note_;
  return end;
}
