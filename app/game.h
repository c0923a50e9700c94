#pragma once
// Game-wide orchestration: the fixed sequences that initialise every game
// manager, update them each frame (with the rules that freeze the world),
// tear them down for a restart, bring them back, and shut them down.
#include <cstdint>

#include "app/core/binary_table.h"

class CGame {
 public:
  static bool InitialiseOnce();
  static void InitialiseOnceAfterRenderer();
  static void Initialise(const char* levelFileName);
  static void StartScripts();
  static void Process();
  static void ShutDownForRestart();
  static void ReInitialise();
  static bool ShutDown();
  static void DrasticTidyUpMemory();

  static uint8_t s_drasticTidyUpGuard;
  static char s_levelName[64];
  // The streaming update's duration in the latest Process, in ms.
  static uint32_t s_lastStreamingUpdateMs;
  // A figure the drastic tidy-up reads in place of the main heap's largest
  // free block (0: the heap's own); only tests set it.
  static uint32_t s_largestFreeBlockOverride;
};

// Called by the heaps when an allocation fails, by the restart teardown and
// by the drastic tidy-up; safe from any thread.
void FreeCachedMemory(bool aggressive);
bool IsCachedMemoryPurgeFinished();

// The 18 standard animation hierarchies, registered as groups 0-17.
constexpr int kStandardHierarchyCount = 18;
extern const char* const kStandardHierarchies[kStandardHierarchyCount];
// The main ped hierarchy's groups kept resident from start-up.
constexpr int kResidentMainPedGroupCount = 3;
extern const char* const kResidentMainPedGroups[kResidentMainPedGroupCount];
// The largest "Anim\hxds.dat" the shared file buffer holds:
// kSharedFileBufferSize of app/core/binary_table.h.

void ResetGameState();
