#pragma once
// The answers the ped AI give the rest of the game.
#include "services/ai_service.h"

class AIProvider : public AIService {
 public:
  // The world's triggers tell:
  void TriggerCreated(Trigger* trigger) override;
  void TriggerDestroyed(const Trigger* trigger) override;
};
