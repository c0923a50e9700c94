#pragma once
// Engine start-up and shutdown and the allocator interface through which the
// engine takes its memory.
#include <cstddef>
#include <cstdint>

class NiAllocator {
 public:
  virtual ~NiAllocator() = default;
  // The size is passed by reference so an allocator may round it up.
  virtual void* Allocate(size_t& size, size_t alignment) = 0;
  virtual void Deallocate(void* block) = 0;
  virtual void* Reallocate(void* block, size_t& newSize, size_t alignment, size_t oldSize) = 0;
  virtual bool TrackAllocate(const void* block, size_t size) = 0;
  virtual bool VerifyAddress(const void* block) = 0;
};

struct NiInitOptions {
  NiAllocator* allocator = nullptr;
  bool ownsAllocator = false;
};

NiInitOptions* CreateEngineStartupParams(NiAllocator* allocator);
// Deletes the allocator only when the parameter object owns it.
void ReleaseEngineStartupParams(NiInitOptions* params);
void NiInit(const NiInitOptions* params);
void NiShutdown();
// Clears the engine's scratch word (restart).
void ClearWord4();

bool NiIsInitialised();
NiAllocator* NiGetAllocator();
