#pragma once

#include <atomic>
#include <cstdint>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

// Sets the flush-to-zero bit (0x8000) of this thread's SSE control register, so
// that denormal intermediate results of the kernel become zero instead of
// slowing the arithmetic down by orders of magnitude.
void SetFlushToZero();

// A persistent pool of worker threads that runs the chunks of one job at a
// time. Chunks are handed out by an atomic counter; the calling thread takes
// chunks too and then waits (C++20 atomic wait, no spinning when idle) until
// every chunk is done. Idle workers sleep on the job generation counter.
// Work of a chunk must touch disjoint data: the pool adds no locking.
class WorkerPool {
 public:
  using ChunkFunction = void (*)(void* context, int chunk);

  // threadCount counts the caller: 1 runs everything inline, n creates n-1 workers.
  explicit WorkerPool(int threadCount);
  ~WorkerPool();
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  int ThreadCount() const { return static_cast<int>(threads_.size()) + 1; }

  // Runs fn(context, c) for c = 0 .. chunkCount-1 and returns when all are
  // done. An exception thrown by a chunk (on any thread) is thrown again here
  // once every chunk has ended; the other chunks still run.
  void Run(int chunkCount, ChunkFunction fn, void* context);

 private:
  void WorkerLoop();
  void TakeChunks();

  std::vector<std::thread> threads_;
  std::atomic<std::uint64_t> generation_{0};
  // High 32 bits: the chunk count of the current job; low 32 bits: the next
  // chunk. A worker that increments a finished job's counter just before the
  // next job is published sees that job's own count and takes nothing.
  std::atomic<std::uint64_t> nextChunk_{0};
  std::atomic<int> doneChunks_{0};
  std::atomic<bool> stop_{false};
  // Published before nextChunk_ is reset; read by a worker only after an
  // increment that observed the reset, which orders the reads after it.
  ChunkFunction fn_ = nullptr;
  void* context_ = nullptr;
  std::mutex failureMutex_;
  std::exception_ptr failure_;  // the first exception of the current job
};
