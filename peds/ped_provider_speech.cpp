#include "peds/ped.h"
#include "peds/ped_provider.h"
#include "services/audio_service.h"
#include "services/story_service.h"
#include "world/entities/entity.h"

// A ped that talks in the running conversation stays on screen.
bool PedProvider::InActiveConversation(const CEntity* ped) {
  StoryService& story = svc::Story();
  return ped && ped->IsPed() && story.ConversationRunning() && story.IsConversationParticipant(ped);
}

namespace {
// A ped with this flag keeps speaking through a hit.
constexpr int32_t kPedFlagSpeaksThroughHits = 13;
constexpr int32_t kSilenceMode = 2;
constexpr int32_t kSilencePriority = 25;
}  // namespace

void PedProvider::SilencePed(CPed* ped) {
  if (!ped) return;
  AudioService& audio = svc::Audio();
  if (!ped->GetPedFlag(kPedFlagSpeaksThroughHits))
    audio.StopPedSpeech(ped, kSilenceMode, kSilencePriority);
  if (audio.HasOwnedLoops(ped)) audio.CleanupOwnedLoops(ped);
}
