#include "core/progress_observer.h"

#include "core/globals.h"

void ProgressObserver::Progress(int, const std::string&) {}

bool ProgressObserver::StopPolled() { return StopRequested.load(); }

namespace {
ProgressObserver defaultObserver;
ProgressObserver* installed = &defaultObserver;
}  // namespace

ProgressObserver& CurrentProgress() { return *installed; }

void InstallProgress(ProgressObserver* observer) { installed = observer ? observer : &defaultObserver; }
