/*
 * Reports how far the opening of a file has come and collects the user's request to stop it.
 * Reading and set-up are each tracked by a scoped object: its constructor clears StopRequested,
 * its Step writes the percentage and polls for a stop, and its destructor settles the status text
 * and withdraws a stop it saw. Thread-local variables let code that has no access to these objects
 * query or feed them. The remaining functions build the messages, two kinds of which are
 * recognised again by their first words.
 */
#include "core/open_progress.h"

#include <cmath>
#include <utility>

#include "core/file_names.h"
#include "core/globals.h"
#include "core/progress_observer.h"
#include "core/services.h"

namespace {
thread_local bool gLastStopped = false;
// Not owned. Other threads see null here, so OpenSetUpStep does nothing when called from them.
thread_local OpenSetUp* gSetUp = nullptr;

// Cuts off the fraction, so 199 of 200 gives 99. A total of zero counts as finished, which also
// avoids the division.
long long PercentOf(size_t done, size_t all) {
  return all ? static_cast<long long>(100.0 * static_cast<double>(done) / static_cast<double>(all)) : 100;
}

// The set-up's percentage is rounded, as the data installation's " % processed"
// always was.
long long SetUpPercent(size_t done, size_t all) {
  // In the default rounding mode halves go to the even number: 1 of 200 (0.5) gives 0, 199 of 200
  // (99.5) gives 100.
  return all ? static_cast<long long>(std::nearbyint(100.0 * static_cast<double>(done) / static_cast<double>(all)))
             : 100;
}

}  // namespace

bool LastOpenStopped() { return gLastStopped; }

// A stop asked before the reading began was meant for something else.
OpenProgress::OpenProgress(std::string Shown) : shown_(std::move(Shown)) {
  StopRequested = false;
  gLastStopped = false;
}

// The stop is answered here; it must not end the next computation.
OpenProgress::~OpenProgress() {
  // percent_ is still -1 if Step never ran; then there is no text of this object to clear.
  if (percent_ >= 0) CurrentProgress().Progress(5, "");
  if (stopped_) StopRequested = false;
  gLastStopped = stopped_;
}

bool OpenProgress::Step(size_t Done, size_t All) {
  ProgressObserver& progress = CurrentProgress();
  const long long percent = PercentOf(Done, All);
  if (percent != percent_) {
    percent_ = percent;
    progress.Progress(5, shown_ + std::to_string(percent) + " %");
  }
  // Polled even when the percentage stands still. stopped_ is never set back, so every later call
  // returns false too.
  if (progress.StopPolled()) stopped_ = true;
  return !stopped_;
}

// A stop asked before the set-up began ended the read, and no set-up follows
// it; one asked during the set-up is answered here.
OpenSetUp::OpenSetUp(std::string Shown) : shown_(std::move(Shown)) {
  StopRequested = false;
  gSetUp = this;
}

OpenSetUp::~OpenSetUp() {
  // Set to null, not to an earlier pointer: set-ups on one thread must not be nested.
  gSetUp = nullptr;
  // The last text is only written: the window runs its messages again as
  // soon as the open returns.
  if (percent_ >= 0 || !finish_.empty()) CurrentMainWindow().SetStatusText(5, finish_);
  if (stopped_) StopRequested = false;
}

void OpenSetUp::Stage(std::string What) {
  stage_ = std::move(What);
  // Makes the next Step write its text even if the number is the same, as when one stage ends at
  // 100 and the next has no items and also reports 100.
  percent_ = -1;
}

void OpenSetUp::Step(size_t Done, size_t All) {
  ProgressObserver& progress = CurrentProgress();
  const long long percent = SetUpPercent(Done, All);
  if (percent != percent_) {
    percent_ = percent;
    progress.Progress(5, shown_ + stage_ + " " + std::to_string(percent) + ProcessedSuffix);
  }
  if (progress.StopPolled()) stopped_ = true;
}

void OpenSetUpStep(size_t Done, size_t All) {
  if (gSetUp) gSetUp->Step(Done, All);
}

bool OpenSetUpUnderWay() { return gSetUp != nullptr; }

bool OpenSetUpStopped() { return gSetUp && gSetUp->Stopped(); }

// The extern declaration in the header gives this constant external linkage; without it, a const
// at namespace scope would be local to this file.
const char* const ProcessedSuffix = " % processed";

std::string ProcessedText(size_t Done, size_t All) { return std::to_string(SetUpPercent(Done, All)) + ProcessedSuffix; }

std::string OpeningText(const std::string& FileName) {
  return "Opening " + FileNameOnly(FileName) + ": ";
}

namespace {
// Shared by the function that writes the message and the one that recognises it, so both change
// together.
const std::string kStopped = "Opening stopped: ";
}

std::string OpeningStoppedText(const std::string& FileName) {
  return kStopped + FileName + " was not opened, the project is as it was";
}

std::string OpenedWithoutChartsText(const std::string& FileName) {
  return "Drawing stopped: " + FileNameOnly(FileName) + " is open without its charts (Window > Default draws them)";
}

std::string OpenedWithoutChartsForMemoryText(const std::string& FileName) {
  return FileNameOnly(FileName) +
         " is open without its charts: drawing them needs more memory than is free. Save your work, close "
         "other programs, then Window > Default draws them";
}

std::string OpenedWithoutUndoForMemoryText(const std::string& FileName) {
  return FileNameOnly(FileName) +
         " is open, but keeping its stations for Undo needs more memory than is free: the first change "
         "cannot be undone. Save your work and close other programs";
}

std::string HalfSpaceStartModelsForMemoryText(const std::string& FileName, size_t Count) {
  return FileNameOnly(FileName) + " is open, but making the start models of " + std::to_string(Count) +
         (Count == 1 ? " station" : " stations") +
         " needs more memory than is free: they start from a half-space. Save your work, close other "
         "programs, then build the start models again";
}

// A message shorter than the prefix, even an empty one, compares unequal and gives false.
bool IsOpeningStoppedText(const std::string& Message) { return Message.compare(0, kStopped.size(), kStopped) == 0; }

namespace {
const std::string kSavingStopped = "Saving stopped: ";
}

std::string SavingStoppedText(const std::string& FileName) { return kSavingStopped + FileName + " is as it was"; }

std::string SavingStoppedText(const std::string& ProjectFile, const std::string& DataFile) {
  return kSavingStopped + ProjectFile + " and " + DataFile + " are as they were";
}

bool IsSavingStoppedText(const std::string& Message) {
  return Message.compare(0, kSavingStopped.size(), kSavingStopped) == 0;
}
