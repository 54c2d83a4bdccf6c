// A small pool of worker threads for work that splits itself: the poster
// hands one job function to every worker, runs it on its own thread as well,
// and returns when all of them have returned. The job divides the work itself
// (each participant takes pieces from a shared list until the list is empty),
// so a participant may find nothing left to do.
//
// Only one thread posts (the game thread), one posting at a time. Workers
// sleep on a condition variable between postings. A failure inside a job on a
// worker is reported there by the panic hook and raised again on the poster,
// which stops the game; the pool is not repaired after it.
#pragma once

#include <cstddef>
#include <memory>

#include "cpu/types.h"

namespace recomp {

using PoolJob = void (*)(void* argument);

struct WorkerPoolRecord;

// Ends the workers when the pool goes away: each finishes the posting it is
// in (there is none, since the poster waits) and the threads are joined.
struct WorkerPoolRelease {
  void operator()(WorkerPoolRecord* record) const;
};

// The pool's handle: empty before the pool exists.
using WorkerPool = std::unique_ptr<WorkerPoolRecord, WorkerPoolRelease>;

// A pool of `thread_count` threads in all, the posting thread included: that
// many minus one workers (none for 0 or 1). A thread that can't be started
// stops the game with "failed to spawn thread: " and the system's reason.
WorkerPool spawn_worker_pool(std::size_t thread_count);

// The number of worker threads (the posting thread not counted); 0 for an
// empty handle.
std::size_t worker_count(const WorkerPool& pool);

// Runs `job(argument)` on every worker and on the calling thread, and returns
// when all have returned. Without workers the job runs on the caller alone.
// A job that failed on a worker stops the game here with the worker's
// message; so does any later posting to that pool.
void run_on_pool(WorkerPool& pool, PoolJob job, void* argument);

}  // namespace recomp
