#pragma once

#include <atomic>
#include <thread>
#include <vector>

#include "core/run_settings.h"
#include "forward/forward_engine.h"
#include "forward/worker_pool.h"

// Runs f(i) for every i in [0, n) on `threads` threads, each as a line run's
// worker computes: with the inversion settings of the calling thread and a
// forward engine of its own.
template <class F>
void RunOnThreads(int threads, int n, F f) {
  std::atomic<int> next{0};
  const RunSettings settings = CurrentRunSettings();
  std::vector<std::thread> pool;
  for (int t = 0; t < threads; ++t)
    pool.emplace_back([&] {
      const ScopedRunSettings scoped(settings);
      SetFlushToZero();
      ForwardEngine engine;
      ForwardEngine* kept = InstallThreadForwardEngine(&engine);
      for (int i = next++; i < n; i = next++) f(i);
      InstallThreadForwardEngine(kept);
    });
  for (auto& t : pool) t.join();
}
