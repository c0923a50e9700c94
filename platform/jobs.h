#pragma once
// Shared work: a job is a count of items that the caller and a few worker
// threads take one at a time until none is left. The caller works too and
// waits only for items already taken, so a worker the system has not
// scheduled yet never holds a job up; the workers are woken only once a job
// has run on its caller for about as long as waking them costs. Thread-safe; jobs from several
// threads run one after another, and a job started from inside a job's item
// runs on the calling thread alone.
#include <cstdint>

namespace plat {

// Calls item(context, i) once for every i below count, in any order and on
// any of the job threads, and returns when all calls have returned.
void RunJob(uint32_t count, void (*item)(void* context, uint32_t index), void* context);

// Threads that share a job: the workers and the caller.
uint32_t JobThreadCount();

// True on a worker thread of the pool while it takes a job's items (never
// on the thread that handed the job out).
bool WorkingJobItemsOnWorker();

}  // namespace plat
