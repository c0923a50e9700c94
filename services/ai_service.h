#pragma once
// What the rest of the game asks of ped AI, navigation, paths and population (`ai/`).
// Its provider: ai/ai_provider.
#include "services/service_slot.h"
#include "services/service_types.h"

class AIService {
 public:
  virtual ~AIService() = default;

  // The school period schedule asks, as a period begins:
  // The population refreshes its points of interest for the new period.
  virtual void RefreshPointsOfInterest() {}
};

namespace svc {
inline AIService& AI() { return ServiceSlot<AIService>::Get(); }
}  // namespace svc
