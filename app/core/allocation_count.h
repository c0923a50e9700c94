#pragma once
// How many blocks the game's own allocator (MemAllocate, MemAllocateAligned)
// has handed out to the calling thread since it started, on whatever heap or
// the system allocator, with every block the job pool's workers allocate in
// the items of jobs (the work of the thread that handed the job out). Tests
// read it to show a path allocates nothing.
#include <cstdint>

uint64_t MemAllocationCount();
