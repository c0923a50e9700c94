#include "peds/ped_provider.h"
#include "services/story_service.h"
#include "world/entities/entity.h"

// A ped that talks in the running conversation stays on screen.
bool PedProvider::InActiveConversation(const CEntity* ped) {
  StoryService& story = svc::Story();
  return ped && ped->IsPed() && story.ConversationRunning() && story.IsConversationParticipant(ped);
}
