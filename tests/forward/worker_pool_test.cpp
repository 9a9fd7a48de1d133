#include "forward/worker_pool.h"

#include <gtest/gtest.h>

#include <atomic>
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

}  // namespace
