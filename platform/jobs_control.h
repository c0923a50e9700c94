#pragma once
// Test control of the job threads.
#include <cstdint>

#include "platform/jobs.h"

namespace plat::jobs {
// Joins the workers and starts `threads` - 1 new ones (1: the caller alone;
// 0: as many as the machine has cores, the default).
void SetThreadCount(uint32_t threads);
}  // namespace plat::jobs
