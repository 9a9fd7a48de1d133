#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <algorithm>
#include <cstdint>

#include "support/flood_server.h"

// Watches the window thread's event loop while it lives: a timer due every
// 10 ms notes the longest gap between two of its turns (a window that stands
// still that long neither paints nor takes a click) and the most memory the
// process held on any turn, against what it held at the start.
class EventLoopWatch {
 public:
  EventLoopWatch() : base_(HeldMemoryBytes()), peak_(base_) {
    clock_.start();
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
    gap_ = std::max(gap_, now - last_);
    last_ = now;
    peak_ = std::max(peak_, HeldMemoryBytes());
  }
  QTimer timer_;
  QElapsedTimer clock_;
  std::int64_t last_ = 0, gap_ = 0;
  std::int64_t base_, peak_;
};
