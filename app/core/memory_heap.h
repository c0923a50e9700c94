#pragma once
// The program's own heaps and memory tags. Every allocation is zero-filled and
// lands in the heap its memory tag selects.
#include <cstddef>
#include <cstdint>

#include "app/core/heap.h"
#include "app/core/heap_common_block.h"

using MemoryTag = int;

// The tags the game pushes, named for what is allocated under them. The
// values are fixed: the tag picks the heap (8..22 the main heap, 38 and 40
// heaps of their own, every other tag the simple heap) and is recorded on
// every block. Tests may still push bare numbers through MemoryTag.
enum class MemoryTagName : MemoryTag {
  kProgram = 1,             // current from the start, pushed for the program's life
  kWorldSetUp = 2,          // the world and streaming set-up
  kAnimManager = 3,         // the animated-model manager's start-up
  kAnimation = 4,           // pose buffers, the motion-control model, cutscenes
  kPropAnims = 5,           // prop hierarchies, their parts and weapon-prop models
  kPools = 6,               // the entity pools
  kLevelLoad = 7,           // model information and level loading
  kStreaming = 8,           // streaming-owned memory
  kModelScenes = 10,        // scene files read for model records
  kSceneAtomics = 11,       // the atomics made from them
  kModel = 13,              // streamed models
  kTextureDictionary = 15,  // streamed texture dictionaries
  kCollision = 18,          // collision and placement files
  kAnimatedModel = 19,      // animated models and animation groups
  kUserInterface = 23,      // fonts, HUD, front end, shared texture dictionaries
  kResidentCollision = 24,  // collision models that stay for the session
  kWorldProcess = 25,
  kGameUpdate = 26,
  kStreamingBuffer = 27,      // the two read channels' buffer
  kAmbientEffects = 28,       // ambient vehicles and special world effects
  kRenderSetUp = 29,          // the application and its render targets
  kFrameRender = 30,          // drawing a frame
  kStreamedActionTrees = 32,  // action trees built from streamed buffers
  kGameInitialise = 33,
  kScripts = 35,
  kModelInstance = 36,   // render objects made for entities
  kNodeConditions = 37,  // action-tree files and node condition lists
  kActionTree = 38,      // action trees and track instances (own heap)
  kRenderObject = 39,
  kScriptFallback = 40,  // script blocks too big for their pool (the sub-heap)
  kButes = 42,           // model attribute sets
  kTextArchive = 44,
  kSkyDome = 45,
  kAudio = 46,          // audio banks
  kAudioBankData = 47,  // wave and sound data cut from audio banks
  kTextTables = 53,     // the text database's tables
  kAnimGroupRaw = 63,   // streamed animation groups kept as read
};
constexpr MemoryTag TagValue(MemoryTagName name) { return static_cast<MemoryTag>(name); }

// The main heap's tags.
constexpr MemoryTag kMemoryTagFirstMain = 8;
constexpr MemoryTag kMemoryTagLastMain = 22;
constexpr int kMemoryTagStackSize = 16;

// Names the main thread. Call it before other threads use the heaps: from
// then on it takes the heaps' locks without a locked instruction.
void RecordMainThreadId();
bool IsMainThread();

// Set up once. After shutdown, frees are ignored and allocations (static
// objects dying late) take zeroed system memory that is never given back.
void InitialiseMemoryHeaps();
void ShutdownMemoryHeaps();

// Zero-filled memory or null; MemFree ignores null and foreign pointers.
void* MemAllocate(size_t size);
void MemFree(void* p);
// Aligned to `alignment` (a power of two), not zero-filled.
void* MemAllocateAligned(size_t size, size_t alignment);
void MemFreeAligned(void* p);

// Main thread only; elsewhere they do nothing.
int PushMemoryTag(MemoryTag tag);  // -> previous stack depth
inline int PushMemoryTag(MemoryTagName tag) { return PushMemoryTag(TagValue(tag)); }
MemoryTag PopMemoryTag();  // -> the tag that was current
MemoryTag GetCurrentMemoryTag();
int GetMemoryTagStackDepth();
// The state reset: the tag stack back to the program tag alone.
void ResetMemoryTagState();

// Pushes a tag for the life of a scope.
class ScopedMemoryTag {
 public:
  explicit ScopedMemoryTag(MemoryTag tag) { PushMemoryTag(tag); }
  explicit ScopedMemoryTag(MemoryTagName tag) { PushMemoryTag(tag); }
  ~ScopedMemoryTag() { PopMemoryTag(); }
  ScopedMemoryTag(const ScopedMemoryTag&) = delete;
  ScopedMemoryTag& operator=(const ScopedMemoryTag&) = delete;
};

// Sizes of the four heaps and their pools. The defaults are the game's.
struct MemoryHeapLayout {
  uint32_t mainHeapSize = 64u << 20;
  uint32_t simpleHeapSize = 384u << 20;
  uint32_t subHeapSize = 376000;
  uint32_t actionTreeHeapSize = 250000;
  CHeapCommonBlockParams mainPool{4096, 10u << 20, 8, 288, 8};
  CHeapCommonBlockParams simplePool{4096, 16u << 20, 8, 256, 8};
  CHeapCommonBlockParams actionTreePool{1024, 81920, 4, 80, 4};
  // Where the main and simple heaps get their memory; null means malloc/free.
  void* (*reserve)(size_t) = nullptr;
  void (*release)(void*) = nullptr;
};

// The four heaps and the tag-to-heap rule. The program has one set behind
// MemAllocate; tests may build small ones of their own.
class CMemoryHeaps {
 public:
  // A heap whose memory cannot be had is logged and left empty (allocations
  // from it return null); false then. `afterSimpleHeap` runs once the simple
  // heap is up, before the sub-heaps are carved from it.
  bool Initialise(const MemoryHeapLayout& layout, void (*afterSimpleHeap)() = nullptr);
  // `beforeSimpleHeap` runs once the sub-heaps are gone. Without
  // `releaseMemory` the heaps' memory stays mapped (and is never reused), so
  // objects that die after shutdown can still read their own bytes.
  void Shutdown(void (*beforeSimpleHeap)() = nullptr, bool releaseMemory = true);

  // Zero-filled; `tag` both picks the heap and is recorded on the block.
  void* Allocate(size_t size, MemoryTag tag);
  void Free(void* p);
  void* AllocateAligned(size_t size, size_t alignment, MemoryTag tag);
  void FreeAligned(void* p);
  // The heap whose range holds `p` (the sub-heaps before the simple heap), or null.
  CHeap* HeapOf(const void* p);

  CHeap& GetMainHeap() { return m_main; }
  CHeap& GetSimpleHeap() { return m_simple; }
  CHeap& GetSubHeap() { return m_sub; }
  CHeap& GetActionTreeHeap() { return m_actionTree; }

 private:
  void DetachSubHeap(CHeap& heap);
  void* AllocateSlow(size_t size, MemoryTag tag);
  void FreeSlow(void* p);
  CHeap m_main;
  CHeap m_simple;
  CHeap m_sub;
  CHeap m_actionTree;
  void (*m_release)(void*) = nullptr;
};

// The program's heaps. With GAME_SYSTEM_ALLOCATOR they are never reserved and
// stay empty.
CMemoryHeaps& GetMemoryHeaps();
CHeap& GetMainHeap();
CHeap& GetSimpleHeap();
CHeap& GetSubHeap();
CHeap& GetActionTreeHeap();
bool HeapsUseSystemAllocator();
// What streaming should read to see how much fits in the main heap; with the
// system allocator it reports the main heap's full size.
uint32_t MainHeapLargestFreeBlockSize();

// The script VM's small-block pool, created by InitialiseMemoryHeaps once the
// simple heap is up (not with GAME_SYSTEM_ALLOCATOR) and destroyed by
// ShutdownMemoryHeaps.
extern const CHeapCommonBlockParams kLuaCommonBlockParams;
CStandaloneCommonBlock& GetLuaCommonBlock();
