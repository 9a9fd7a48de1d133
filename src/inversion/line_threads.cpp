#include "inversion/line_threads.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "core/globals.h"
#include "core/progress_observer.h"
#include "core/run_settings.h"
#include "core/services.h"
#include "forward/forward_engine.h"
#include "forward/worker_pool.h"
#include "inversion/view_inputs.h"

namespace {

int requestedThreads = 0;

// How often the calling thread looks at finished jobs, messages and the stop
// flag while the jobs run.
constexpr auto kPollInterval = std::chrono::milliseconds(30);

class QuietViews : public ViewServices {
 public:
  void ShowStation(po&, int, bool) override {}
};

class LineThreadPool {
 public:
  explicit LineThreadPool(int Count) {
    for (int t = 0; t < Count; ++t) threads_.emplace_back([this, t] { Loop(t); });
  }
  ~LineThreadPool() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      quit_ = true;
    }
    wake_.notify_all();
    for (auto& t : threads_) t.join();
  }
  LineThreadPool(const LineThreadPool&) = delete;
  LineThreadPool& operator=(const LineThreadPool&) = delete;

  int Size() const { return static_cast<int>(threads_.size()); }

  void Run(int Count, const std::function<void(int)>& Job, const std::function<bool()>& Poll, bool Affine) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      job_ = &Job;
      count_ = Count;
      next_ = 0;
      done_ = 0;
      affine_ = Affine;
      cancel_ = false;
      failure_ = nullptr;
      settings_ = CurrentRunSettings();
      inputs_ = WindowInputs;
      ++generation_;
    }
    wake_.notify_all();
    // A failure on either side (out of memory) skips the jobs not yet begun
    // and stops those under way; it leaves here only once no thread runs a
    // job any more, as the jobs use the caller's objects.
    std::exception_ptr pollFailure;
    for (;;) {
      bool all;
      {
        std::unique_lock<std::mutex> lock(mutex_);
        finished_.wait_for(lock, kPollInterval, [&] { return done_ == count_; });
        all = done_ == count_;
      }
      bool goOn = false;
      if (!pollFailure) {
        try {
          goOn = Poll();
        } catch (...) {
          pollFailure = std::current_exception();
          StopRequested = true;
        }
      }
      if (!goOn) {
        std::lock_guard<std::mutex> lock(mutex_);
        cancel_ = true;
      }
      if (all) break;
    }
    std::exception_ptr failure;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      job_ = nullptr;
      failure = pollFailure ? pollFailure : failure_;
      failure_ = nullptr;
    }
    if (failure) std::rethrow_exception(failure);
  }

 private:
  // The next job of thread t in generation g, or -1.
  int Take(std::uint64_t g, int& affineNext, bool& skip) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (g != generation_) return -1;
    int k;
    if (affine_) {
      k = affineNext;
      affineNext += Size();
    } else {
      k = next_++;
    }
    if (k >= count_) return -1;
    skip = cancel_;
    return k;
  }

  void Loop(int t) {
    SetFlushToZero();
    ForwardEngine engine;
    std::uint64_t engineGeneration = ForwardCacheGeneration();
    QuietViews views;
    ProgressObserver stopOnly;  // reads StopRequested, shows nothing
    InstallThreadForwardEngine(&engine);
    InstallThreadViews(&views);
    InstallThreadProgress(&stopOnly);
    std::uint64_t seen = 0;
    for (;;) {
      RunSettings settings;
      {
        std::unique_lock<std::mutex> lock(mutex_);
        wake_.wait(lock, [&] { return quit_ || (generation_ != seen && job_ != nullptr); });
        if (quit_) return;
        seen = generation_;
        settings = settings_;
        WindowInputs = inputs_;
      }
      if (ForwardCacheGeneration() != engineGeneration) {
        engine.ClearForwardModelCache();
        engineGeneration = ForwardCacheGeneration();
      }
      int affineNext = t;
      for (;;) {
        bool skip = false;
        const int k = Take(seen, affineNext, skip);
        if (k < 0) break;
        if (!skip) {
          // Every station starts from the run's settings, whatever the one
          // before changed of them on its way.
          InstallRunSettings(settings);
          InversionBusy = false;
          try {
            (*job_)(k);
          } catch (...) {
            // Thrown on to the calling thread once every job has ended.
            std::lock_guard<std::mutex> lock(mutex_);
            if (!failure_) failure_ = std::current_exception();
            cancel_ = true;
            StopRequested = true;
          }
        }
        bool last;
        {
          std::lock_guard<std::mutex> lock(mutex_);
          last = ++done_ == count_;
        }
        // The caller waits for the last job only (it polls for progress and
        // Stop on its own interval), so waking it for every job would only
        // cost it a context switch per station.
        if (last) finished_.notify_one();
      }
    }
  }

  std::vector<std::thread> threads_;
  std::mutex mutex_;
  std::condition_variable wake_, finished_;
  bool quit_ = false;
  std::uint64_t generation_ = 0;
  const std::function<void(int)>* job_ = nullptr;
  int count_ = 0, next_ = 0, done_ = 0;
  bool affine_ = false, cancel_ = false;
  std::exception_ptr failure_;
  RunSettings settings_;
  WindowInputRecord inputs_;
};

std::unique_ptr<LineThreadPool> pool;

}  // namespace

void SetLineRunThreads(int Count) { requestedThreads = Count < 0 ? 0 : Count; }

int LineRunThreads() {
  return requestedThreads > 0 ? requestedThreads : std::max(1, DefaultForwardEngine().WorkerThreadCount());
}

void RunLineJobs(int Count, const std::function<void(int)>& Job, const std::function<bool()>& Poll,
                 bool Affine) {
  const int threads = LineRunThreads();
  if (threads <= 1 || Count <= 1) {
    // On the calling thread as well each job reads the settings the run
    // began with; what Poll changes of them between the jobs stays the
    // caller's and is back when the job has ended.
    const RunSettings settings = CurrentRunSettings();
    bool goOn = true;
    for (int k = 0; k < Count; ++k) {
      if (goOn) {
        ScopedRunSettings runs(settings);
        Job(k);
      }
      goOn = Poll() && goOn;
    }
    if (Count <= 0) Poll();
    return;
  }
  if (!pool || pool->Size() != threads) {
    pool.reset();
    pool = std::make_unique<LineThreadPool>(threads);
  }
  pool->Run(Count, Job, Poll, Affine);
}
