#pragma once
// What the rest of the game asks of ped AI, navigation, paths and population (`ai/`).
// Its provider: ai/ai_provider.
#include "services/service_slot.h"
#include "services/service_types.h"

class AIService {
 public:
  virtual ~AIService() = default;

  // Region streaming asks of the obstacle list and the population:
  virtual void ResetObstacleList() {}
  virtual void EnterObstacleList(CEntity* /*entity*/) {}
  virtual void PopulationLoadScene(const CVector& /*position*/) {}

  // The world's placement files ask of the path network:
  virtual void AddPath(int32_t /*ipl*/, HashID /*key*/, uint8_t /*a*/, uint8_t /*b*/) {}
  virtual void AddPathPoint(const uint32_t (&/*first*/)[3], const uint32_t (&/*second*/)[3],
                            const uint32_t (&/*third*/)[3]) {}
  // The paths an IPL placed go with it.
  virtual void DeletePaths(int32_t /*ipl*/) {}

  // The world's triggers tell the excluder zones, which keep lists of triggers by name:
  // A trigger whose name is known now.
  virtual void TriggerCreated(Trigger* /*trigger*/) {}
  virtual void TriggerDestroyed(const Trigger* /*trigger*/) {}
};

namespace svc {
inline AIService& AI() { return ServiceSlot<AIService>::Get(); }
}  // namespace svc
