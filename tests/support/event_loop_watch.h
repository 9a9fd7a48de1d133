#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <algorithm>
#include <cstdint>
#include <fstream>

#include "support/flood_server.h"

// Watches the window thread's event loop while it lives: a timer due every
// 10 ms notes the longest gap between two of its turns (a window that stands
// still that long neither paints nor takes a click) and the most memory the
// process held on any turn, against what it held at the start.
//
// A gap counts only the time the window thread could have run: the time it
// sat ready on the run queue while other processes had every core (a loaded
// machine, parallel test programs) is taken off, since no code of ours can
// turn the loop while the thread gets no processor. A thread that stands still
// because it computes, or waits on a reply or a lock, is not on the run queue
// and its gap counts in full.
class EventLoopWatch {
 public:
  EventLoopWatch() : base_(HeldMemoryBytes()), peak_(base_) {
    clock_.start();
    queued_ = RunQueueWaitMs();
    timer_.setInterval(10);
    QObject::connect(&timer_, &QTimer::timeout, [this] { Tick(); });
    timer_.start();
  }
  // Call when the watched work has ended: the time since the last turn counts too.
  void Stop() {
    Tick();
    timer_.stop();
  }
  std::int64_t LongestGapMs() const { return gap_; }
  std::int64_t PeakGrowthBytes() const { return peak_ - base_; }
  std::int64_t ElapsedMs() const { return clock_.elapsed(); }

 private:
  void Tick() {
    const std::int64_t now = clock_.elapsed();
    const std::int64_t queued = RunQueueWaitMs();
    gap_ = std::max(gap_, now - last_ - (queued - queued_));
    last_ = now;
    queued_ = queued;
    peak_ = std::max(peak_, HeldMemoryBytes());
  }
  // Milliseconds this thread has waited on a run queue since it started
  // (the second field of the kernel's schedstat); 0 where that is not kept.
  static std::int64_t RunQueueWaitMs() {
    std::ifstream in("/proc/thread-self/schedstat");
    unsigned long long onCpu = 0, waited = 0;
    if (!(in >> onCpu >> waited)) return 0;
    return static_cast<std::int64_t>(waited / 1000000);
  }
  QTimer timer_;
  QElapsedTimer clock_;
  std::int64_t last_ = 0, gap_ = 0, queued_ = 0;
  std::int64_t base_, peak_;
};
