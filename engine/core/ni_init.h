#pragma once
// Engine start-up and shutdown: the allocator is installed, memory set up and
// every registered library started in order, then shut down in reverse.
#include <cstdint>

#include "engine/core/ni_memory.h"

struct NiInitOptions {
  NiAllocator* allocator = nullptr;
  // Whether engine shutdown (or the options' release) deletes the allocator.
  bool ownsAllocator = false;
};

using NiLibraryFunction = void (*)();
constexpr uint32_t NI_MAX_LIBRARIES = 16;

// Appends a library's pair; false (logged) past the sixteenth.
bool NiRegisterLibrary(NiLibraryFunction init, NiLibraryFunction shutdown);
// Replaces the main library's pair (they default to the main library's own).
void NiSetMainLibraryHooks(NiLibraryFunction init, NiLibraryFunction shutdown);
uint32_t NiGetRegisteredLibraryCount();
// Whether a library with this start function is in the table now.
bool NiIsLibraryRegistered(NiLibraryFunction init);

// Options may be null: start-up then makes and owns a default allocator.
void NiInit(const NiInitOptions* options);
void NiShutdown();
bool NiIsInitialised();

// The game's options record around its own allocator.
NiInitOptions* CreateEngineStartupParams(NiAllocator* allocator);
// Deletes the allocator only when the record owns it.
void ReleaseEngineStartupParams(NiInitOptions* params);
// Clears the engine's scratch word (restart).
void ClearWord4();

// The main library's start-up and shutdown.
void NiMainLibraryInit();
void NiMainLibraryShutdown();
