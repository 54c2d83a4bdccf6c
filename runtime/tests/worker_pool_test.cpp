// The worker pool: who runs a posting, how often, and what a failure does.
#include "host/pool/worker_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "base/panic.h"
#include "panic_message.h"

namespace recomp {
namespace {

// Which threads ran a posting, and how many times.
struct Participants {
  // Guards the list while participants append at the same time. The tests read it without the
  // lock, which relies on run_on_pool returning only after the last participant is done.
  std::mutex mutex;
  std::vector<std::thread::id> threads;
  static void record(void* argument) {
    auto& p = *static_cast<Participants*>(argument);
    std::lock_guard lock(p.mutex);
    p.threads.push_back(std::this_thread::get_id());
  }
};

TEST(WorkerPool, WithoutWorkersTheCallerRunsTheJobAlone) {
  // The requested number includes the calling thread, so both 0 and 1 give a pool without workers.
  for (std::size_t n : {0u, 1u}) {
    WorkerPool pool = spawn_worker_pool(n);
    EXPECT_EQ(worker_count(pool), 0u);
    Participants p;
    run_on_pool(pool, Participants::record, &p);
    EXPECT_EQ(p.threads, std::vector<std::thread::id>{std::this_thread::get_id()}) << n;
  }
  // A default-constructed pool, never spawned, must behave the same way.
  WorkerPool empty;
  Participants p;
  run_on_pool(empty, Participants::record, &p);
  EXPECT_EQ(p.threads.size(), 1u);
}

// Every participant waits until all eight have arrived: the posting runs on
// eight threads at once. One worker is slow to finish.
struct Gathering {
  std::atomic<int> arrived{0};
  std::atomic<bool> all_met{true};
  std::atomic<bool> slow_one_done{false};
  std::thread::id caller;
  std::atomic<bool> slow_taken{false};
  static void run(void* argument) {
    auto& g = *static_cast<Gathering*>(argument);
    g.arrived.fetch_add(1);
    // Turns a missing participant into a failed expectation instead of an endless spin.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (g.arrived.load() < 8)
      if (std::chrono::steady_clock::now() > deadline) {
        g.all_met = false;
        break;
      }
    // The exchange lets just one worker sleep. The caller is left out, since its own sleep would
    // delay the return without showing that it waits for others.
    if (std::this_thread::get_id() != g.caller && !g.slow_taken.exchange(true)) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      g.slow_one_done = true;
    }
  }
};

TEST(WorkerPool, EightThreadsRunAPostingTogetherAndThePosterWaitsForTheSlowest) {
  WorkerPool pool = spawn_worker_pool(8);
  EXPECT_EQ(worker_count(pool), 7u);
  Gathering g;
  // Must be set before the posting, because the workers read it without a lock.
  g.caller = std::this_thread::get_id();
  run_on_pool(pool, Gathering::run, &g);
  EXPECT_EQ(g.arrived.load(), 8);
  EXPECT_TRUE(g.all_met.load());
  EXPECT_TRUE(g.slow_one_done.load());
}

TEST(WorkerPool, EveryThreadRunsEachPostingExactlyOnce) {
  WorkerPool pool = spawn_worker_pool(5);
  // Many tiny postings in a row would expose a worker that misses one or runs it twice. Five
  // records with five distinct ids mean one run per thread.
  for (int posting = 0; posting < 300; ++posting) {
    Participants p;
    run_on_pool(pool, Participants::record, &p);
    ASSERT_EQ(p.threads.size(), 5u) << posting;
    EXPECT_EQ(std::set<std::thread::id>(p.threads.begin(), p.threads.end()).size(), 5u) << posting;
  }
}

TEST(WorkerPool, AFailureOnAWorkerStopsThePosterWithItsMessageAndThePoolStaysFailed) {
  WorkerPool pool = spawn_worker_pool(4);
  // Static, so that the lambda can read it without a capture and still be passed as a plain
  // function.
  static std::thread::id caller;
  caller = std::this_thread::get_id();
  const auto fail_on_workers = [](void*) {
    if (std::this_thread::get_id() != caller) panic("the band's texture is gone");
  };
  EXPECT_EQ(testing::panic_message([&] { run_on_pool(pool, fail_on_workers, nullptr); }), "the band's texture is gone");
  Participants p;
  // The failed pool refuses the new job with the old message, before any thread runs it.
  EXPECT_EQ(testing::panic_message([&] { run_on_pool(pool, Participants::record, &p); }), "the band's texture is gone");
  EXPECT_TRUE(p.threads.empty());
}

TEST(WorkerPool, AFailureOnTheCallerWaitsForTheWorkersFirst) {
  WorkerPool pool = spawn_worker_pool(3);
  struct Job {
    std::thread::id caller = std::this_thread::get_id();
    std::atomic<int> finished{0};
  } job;
  const auto run = [](void* argument) {
    auto& j = *static_cast<Job*>(argument);
    if (std::this_thread::get_id() == j.caller) panic("the caller's share failed");
    // The sleep keeps both workers busy when the caller fails. Since job lives on this stack,
    // leaving early would let them write to a dead object.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    j.finished.fetch_add(1);
  };
  EXPECT_EQ(testing::panic_message([&] { run_on_pool(pool, run, &job); }), "the caller's share failed");
  EXPECT_EQ(job.finished.load(), 2);
}

}  // namespace
}  // namespace recomp
