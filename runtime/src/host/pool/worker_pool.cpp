#include "host/pool/worker_pool.h"

#include <condition_variable>
#include <exception>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "base/panic.h"

namespace recomp {

struct WorkerPoolRecord {
  std::mutex mutex;
  std::condition_variable posted;    // workers wait here for a new generation
  std::condition_variable finished;  // the poster waits here for pending to reach 0
  PoolJob job = nullptr;
  void* argument = nullptr;
  u64 generation = 0;       // advanced by every posting
  std::size_t pending = 0;  // workers not yet done with the current posting
  bool closing = false;
  std::optional<PanicInfo> failure;  // the first job that failed on a worker
  std::vector<std::thread> threads;
};

namespace {

// Runs the job on a worker and gives back what stopped it, if anything. The
// panic hook has reported a `Panic` already; anything else is reported here.
std::optional<PanicInfo> run_job_on_worker(PoolJob job, void* argument) {
  try {
    job(argument);
    return std::nullopt;
  } catch (const Panic& p) {
    return p.info();
  } catch (const std::exception& e) {
    try {
      panic(std::string("a worker thread failed: ") + e.what());
    } catch (const Panic& p) {
      return p.info();
    }
  } catch (...) {
    try {
      panic("a worker thread failed");
    } catch (const Panic& p) {
      return p.info();
    }
  }
  return std::nullopt;
}

void pool_worker_loop(WorkerPoolRecord& pool) {
  u64 seen = 0;
  for (;;) {
    PoolJob job;
    void* argument;
    {
      std::unique_lock lock(pool.mutex);
      pool.posted.wait(lock, [&] { return pool.generation != seen || pool.closing; });
      if (pool.closing) return;
      seen = pool.generation;
      job = pool.job;
      argument = pool.argument;
    }
    std::optional<PanicInfo> failure;
    if (job)
      failure = run_job_on_worker(job, argument);
    else
      failure = run_job_on_worker([](void*) { panic("a worker was woken without a job"); }, nullptr);
    std::lock_guard lock(pool.mutex);
    if (failure && !pool.failure) pool.failure = std::move(failure);
    if (--pool.pending == 0) pool.finished.notify_all();
  }
}

[[noreturn]] void raise_worker_failure(const PanicInfo& info) {
  // The worker's panic hook has reported it; the game thread only unwinds.
  throw Panic(info);
}

}  // namespace

void WorkerPoolRelease::operator()(WorkerPoolRecord* record) const {
  {
    std::lock_guard lock(record->mutex);
    record->closing = true;
  }
  record->posted.notify_all();
  for (std::thread& thread : record->threads) thread.join();
  delete record;
}

WorkerPool spawn_worker_pool(std::size_t thread_count) {
  WorkerPool pool(new WorkerPoolRecord);
  const std::size_t workers = thread_count > 1 ? thread_count - 1 : 0;
  pool->threads.reserve(workers);
  for (std::size_t i = 0; i < workers; ++i) {
    try {
      pool->threads.emplace_back(pool_worker_loop, std::ref(*pool));
    } catch (const std::system_error& e) {
      panic(std::string("failed to spawn thread: ") + e.what());
    }
  }
  return pool;
}

std::size_t worker_count(const WorkerPool& pool) { return pool ? pool->threads.size() : 0; }

void run_on_pool(WorkerPool& pool, PoolJob job, void* argument) {
  if (pool && pool->failure) raise_worker_failure(*pool->failure);
  if (worker_count(pool) == 0) {
    job(argument);
    return;
  }
  WorkerPoolRecord& p = *pool;
  {
    std::lock_guard lock(p.mutex);
    p.job = job;
    p.argument = argument;
    ++p.generation;
    p.pending = p.threads.size();
  }
  p.posted.notify_all();

  // The workers may still be using the argument if the caller's share
  // fails: wait for them before unwinding.
  std::exception_ptr own_failure;
  try {
    job(argument);
  } catch (...) {
    own_failure = std::current_exception();
  }
  {
    std::unique_lock lock(p.mutex);
    p.finished.wait(lock, [&] { return p.pending == 0; });
    p.job = nullptr;
    p.argument = nullptr;
  }
  if (own_failure) std::rethrow_exception(own_failure);
  if (p.failure) raise_worker_failure(*p.failure);
}

}  // namespace recomp
