#include "story/story_provider.h"

#include "story/missions/persistent_entities.h"

// The world's placement files ask:
bool StoryProvider::PlacementConditionMet(uint32_t kind, uint32_t key) {
  return PersistentEntities::IsConditionMet(static_cast<int32_t>(kind), key);
}
