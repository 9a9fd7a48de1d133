#include "core/open_progress.h"

#include <utility>

#include "core/globals.h"
#include "core/progress_observer.h"

namespace {
thread_local bool gLastStopped = false;
std::function<void(bool)> gReadingHook;
}  // namespace

void SetOpenReadingHook(std::function<void(bool)> Hook) { gReadingHook = std::move(Hook); }

bool LastOpenStopped() { return gLastStopped; }

// A stop asked before the reading began was meant for something else.
OpenProgress::OpenProgress(std::string Shown) : shown_(std::move(Shown)) {
  StopRequested = false;
  gLastStopped = false;
  if (gReadingHook) gReadingHook(true);
}

// The stop is answered here; it must not end the next computation.
OpenProgress::~OpenProgress() {
  if (percent_ >= 0) CurrentProgress().Progress(5, "");
  if (stopped_) StopRequested = false;
  gLastStopped = stopped_;
  if (gReadingHook) gReadingHook(false);
}

bool OpenProgress::Step(size_t Done, size_t All) {
  ProgressObserver& progress = CurrentProgress();
  const long long percent = All ? static_cast<long long>(100.0 * static_cast<double>(Done) / static_cast<double>(All)) : 100;
  if (percent != percent_) {
    percent_ = percent;
    progress.Progress(5, shown_ + std::to_string(percent) + " %");
  }
  if (progress.StopPolled()) stopped_ = true;
  return !stopped_;
}

std::string OpeningText(const std::string& FileName) {
  const size_t cut = FileName.find_last_of('/');
  return "Opening " + (cut == std::string::npos ? FileName : FileName.substr(cut + 1)) + ": ";
}

namespace {
const std::string kStopped = "Opening stopped: ";
}

std::string OpeningStoppedText(const std::string& FileName) {
  return kStopped + FileName + " was not opened, the project is as it was";
}

bool IsOpeningStoppedText(const std::string& Message) { return Message.compare(0, kStopped.size(), kStopped) == 0; }
