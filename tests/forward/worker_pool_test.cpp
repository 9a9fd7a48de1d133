#include "forward/worker_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <new>
#include <vector>

namespace {

struct Job {
  std::vector<int> hits;
  int chunkSize = 0;
  int round = 0;
};

void MarkChunk(void* context, int chunk) {
  auto* job = static_cast<Job*>(context);
  const int end = std::min<int>((chunk + 1) * job->chunkSize, static_cast<int>(job->hits.size()));
  for (int i = chunk * job->chunkSize; i < end; ++i) job->hits[i] += job->round;
}

TEST(WorkerPool, EveryChunkRunsExactlyOnceForAnyThreadCountOverManyJobs) {
  for (int threads : {1, 2, 3, 8}) {
    WorkerPool pool(threads);
    EXPECT_EQ(pool.ThreadCount(), threads);
    Job job;
    job.hits.assign(181, 0);
    int expected = 0;
    // Job sizes that do not divide evenly, more chunks than threads, and fewer.
    for (int round = 1; round <= 400; ++round) {
      const int chunks = 1 + round % 11;
      job.chunkSize = (181 + chunks - 1) / chunks;
      job.round = round;
      pool.Run(chunks, MarkChunk, &job);
      expected += round;
    }
    for (int v : job.hits) ASSERT_EQ(v, expected) << threads << " threads";
  }
}

TEST(WorkerPool, ZeroChunksReturnsAtOnce) {
  WorkerPool pool(4);
  Job job;
  pool.Run(0, MarkChunk, &job);
  SUCCEED();
}

// A chunk whose allocation fails, on whichever thread runs it, must not end
// the program: the failure comes back to the caller of Run once every other
// chunk has run, and the pool takes the next job as before.
struct FailingJob {
  std::atomic<int> done{0};
};

void FailOddChunks(void* context, int chunk) {
  auto* job = static_cast<FailingJob*>(context);
  if (chunk % 2 == 1) throw std::bad_alloc();
  ++job->done;
}

TEST(WorkerPool, AChunkThatRunsOutOfMemoryFailsTheRunNotTheProgram) {
  for (int threads : {1, 4}) {
    WorkerPool pool(threads);
    for (int round = 0; round < 50; ++round) {
      FailingJob job;
      EXPECT_THROW(pool.Run(64, FailOddChunks, &job), std::bad_alloc) << threads;
      // With one thread the first failure ends the run; with workers every
      // chunk that did not fail has run.
      if (threads > 1) {
        EXPECT_EQ(job.done, 32) << threads;
      }
    }
    Job ok;
    ok.hits.assign(10, 0);
    ok.chunkSize = 1;
    ok.round = 1;
    pool.Run(10, MarkChunk, &ok);
    for (int v : ok.hits) EXPECT_EQ(v, 1);
  }
}

}  // namespace
