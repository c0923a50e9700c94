#pragma once
// What the rest of the game asks of ped AI, navigation, paths and population (`ai/`).
// Its provider: ai/ai_provider.
#include "services/service_slot.h"
#include "services/service_types.h"

class AIService {
 public:
  virtual ~AIService() = default;

  // Objects and prop-anims ask:
  // A stimulus from a source about a target, heard by the peds around.
  virtual void BroadcastStimulus(CEntity* /*source*/, int32_t /*type*/, CEntity* /*target*/) {}
};

namespace svc {
inline AIService& AI() { return ServiceSlot<AIService>::Get(); }
}  // namespace svc
