#include "forward/worker_pool.h"

#include <xmmintrin.h>

void SetFlushToZero() { _mm_setcsr(_mm_getcsr() | 0x8000); }

WorkerPool::WorkerPool(int threadCount) {
  for (int i = 1; i < threadCount; ++i) threads_.emplace_back([this] { WorkerLoop(); });
}

WorkerPool::~WorkerPool() {
  stop_.store(true);
  generation_.fetch_add(1, std::memory_order_release);
  generation_.notify_all();
  for (auto& t : threads_) t.join();
}

void WorkerPool::TakeChunks() {
  for (;;) {
    const std::uint64_t v = nextChunk_.fetch_add(1, std::memory_order_acq_rel);
    const int count = static_cast<int>(v >> 32);
    const int a = static_cast<int>(v & 0xffffffffu);
    if (a >= count) return;
    try {
      fn_(context_, a);
    } catch (...) {
      // An exception (an allocation that failed) must not escape a worker
      // thread, which would end the program: the caller rethrows it.
      std::lock_guard<std::mutex> lock(failureMutex_);
      if (!failure_) failure_ = std::current_exception();
    }
    if (doneChunks_.fetch_add(1, std::memory_order_acq_rel) + 1 == count) doneChunks_.notify_all();
  }
}

namespace {

// A job follows the previous one within microseconds while a response is
// computed (one job per frequency), and a sleeping thread takes tens of
// microseconds to wake. So a thread first polls for a short while (about a
// tenth of a millisecond) and only then sleeps; an idle pool sleeps.
constexpr int kPollRounds = 4000;

template <class T>
void PollThenWait(const std::atomic<T>& value, T old) {
  for (int i = 0; i < kPollRounds; ++i) {
    if (value.load(std::memory_order_acquire) != old) return;
    _mm_pause();
  }
  value.wait(old, std::memory_order_acquire);
}

}  // namespace

void WorkerPool::WorkerLoop() {
  SetFlushToZero();
  std::uint64_t seen = 0;
  for (;;) {
    PollThenWait(generation_, seen);
    seen = generation_.load(std::memory_order_acquire);
    if (stop_.load()) return;
    TakeChunks();
  }
}

void WorkerPool::Run(int chunkCount, ChunkFunction fn, void* context) {
  SetFlushToZero();
  if (chunkCount <= 0) return;
  if (threads_.empty()) {
    for (int c = 0; c < chunkCount; ++c) fn(context, c);
    return;
  }
  // Every chunk of the previous job is done, so no worker is inside fn_; a
  // late worker may still increment nextChunk_, which only returns it to sleep.
  fn_ = fn;
  context_ = context;
  doneChunks_.store(0, std::memory_order_relaxed);
  nextChunk_.store(static_cast<std::uint64_t>(chunkCount) << 32, std::memory_order_release);
  generation_.fetch_add(1, std::memory_order_release);
  generation_.notify_all();
  TakeChunks();
  int done = doneChunks_.load(std::memory_order_acquire);
  while (done < chunkCount) {
    PollThenWait(doneChunks_, done);
    done = doneChunks_.load(std::memory_order_acquire);
  }
  std::exception_ptr failure;
  {
    std::lock_guard<std::mutex> lock(failureMutex_);
    std::swap(failure, failure_);
  }
  if (failure) std::rethrow_exception(failure);
}
