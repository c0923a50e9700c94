#include "world/region/world_provider.h"

#include "world/streaming/streaming.h"

void WorldProvider::MakeRoomInMainHeap(uint32_t bytes) { CStreaming::MakeSpaceFor(bytes); }

#include "world/region/area_transitions.h"

bool WorldProvider::IsAreaTransitionRunning() {
  return AreaTransitionManager::IsTransitionInProgress();
}
