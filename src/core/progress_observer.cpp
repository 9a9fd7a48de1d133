/*
 * Chooses who receives progress reports: the calling thread's own observer if set, otherwise the
 * one installed for the whole program.
 */
#include "core/progress_observer.h"

#include <utility>

#include "core/globals.h"

void ProgressObserver::Progress(int, const std::string&) {}

bool ProgressObserver::StopPolled() { return StopRequested.load(); }

void ProgressObserver::Finished() {}

namespace {
ProgressObserver defaultObserver;
ProgressObserver* installed = &defaultObserver;
thread_local ProgressObserver* threadObserver = nullptr;
}  // namespace

ProgressObserver& CurrentProgress() { return threadObserver ? *threadObserver : *installed; }

ProgressObserver* InstallThreadProgress(ProgressObserver* observer) {
  return std::exchange(threadObserver, observer);
}

// Null is replaced by the default observer, so CurrentProgress can dereference installed without a
// test.
void InstallProgress(ProgressObserver* observer) { installed = observer ? observer : &defaultObserver; }
