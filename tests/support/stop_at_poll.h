#pragma once

#include "core/progress_observer.h"

// Counts the stop polls of a long export and asks to stop at the given one,
// so a test can end it at its first poll, in its middle or while it writes.
class StopAtPoll : public ProgressObserver {
 public:
  explicit StopAtPoll(long poll) : stopAt_(poll) {}
  bool StopPolled() override { return ++polls >= stopAt_; }
  long polls = 0;

 private:
  long stopAt_;
};
