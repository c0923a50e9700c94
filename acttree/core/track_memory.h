#pragma once
// Memory for played tracks: the track objects and their images. Every node
// played makes a track and frees it when it ends, so freed blocks of the
// action-tree heap are kept by size and handed out again (zero-filled),
// and steady frames leave the heap alone. Main thread only; elsewhere, and
// for blocks of any other heap, it passes straight to the heaps.
#include <cstddef>
#include <cstdint>

// Zero-filled, under the memory tag in force; never null (a failed
// allocation ends the run as plain new does).
void* AllocateTrackMemory(size_t size);
void ReleaseTrackMemory(void* p, size_t size);

// Gives every kept block back to the heap (the state reset, tests).
void FlushTrackMemory();
// Blocks the cache asked the heaps for or gave back to them.
uint64_t GetTrackMemoryAllocatorCalls();
size_t GetTrackMemoryCachedBytes();
