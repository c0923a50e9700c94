#pragma once
// What the rest of the game asks of ped AI, navigation, paths and population (`ai/`).
// Its provider: ai/ai_provider.
#include "services/service_slot.h"
#include "services/service_types.h"

class AIService {
 public:
  virtual ~AIService() = default;

  // The world's entities ask:
  // An entity that stands in the paths enters or leaves the dynamic obstacles.
  virtual void EnterObstacleList(CEntity* /*entity*/) {}
  virtual void LeaveObstacleList(CEntity* /*entity*/) {}
  // A collision model's walkable mesh goes with the entity that owned it.
  virtual void UnregisterWalkable(CColModel* /*model*/) {}

  // The world's points of interest ask:
  // The base rules of a POI's use (models, group, faction, free slots).
  virtual bool CanPedUsePOI(const CPOI* /*poi*/, CEntity* /*ped*/) { return false; }
  // The base release of a POI's slot (objectives, back to the population); false: not taken,
  // the POI simply empties the slot.
  virtual bool ReleasePOISlot(CPOI* /*poi*/, int32_t /*index*/) { return false; }
  // How many peds a POI group has, and the group letting go of a POI.
  virtual int32_t CountPOIGroupMembers(const CPOIGroup* /*group*/) { return 0; }
  virtual void ReleasePOIGroup(CPOIGroup* /*group*/, CPOI* /*poi*/) {}
};

namespace svc {
inline AIService& AI() { return ServiceSlot<AIService>::Get(); }
}  // namespace svc
