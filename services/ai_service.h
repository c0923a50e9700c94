#pragma once
// What the rest of the game asks of ped AI, navigation, paths and population (`ai/`).
// Its provider: ai/ai_provider.
#include "services/service_slot.h"
#include "services/service_types.h"

class AIService {
 public:
  virtual ~AIService() = default;

  // The action trees' circulating tracks ask, of the path network, the
  // navigator and the walkable mesh (nodes are the network's handles):
  virtual bool PathNode(const void* /*node*/, PathNodeView& /*out*/) { return false; }
  // The nearest node of the class within `range`; with a cone, only nodes
  // whose bearing from `at` lies within `cone` radians of `heading`.
  virtual const void* FindNearestPathNode(const CVector& /*at*/, bool /*sidewalk*/, float /*range*/,
                                          const CVector* /*heading*/, float /*cone*/) {
    return nullptr;
  }
  virtual int32_t PathNodeLinkCount(const void* /*node*/) { return 0; }
  virtual const void* PathNodeLink(const void* /*node*/, int32_t /*i*/) { return nullptr; }
  // A random neighbour, not `previous` where there is a choice.
  virtual const void* ChooseNextPathNode(CPed* /*ped*/, const void* /*node*/,
                                         const void* /*previous*/) {
    return nullptr;
  }
  // The offset of the right-hand lane from one road node to the next.
  virtual bool LaneOffset(const void* /*from*/, const void* /*to*/, CVector& /*out*/) {
    return false;
  }
  // The ped's location is valid on the walkable mesh (relocating once when
  // asked); unknown counts as valid.
  virtual bool LocationValid(CPed* /*ped*/, bool /*relocate*/) { return true; }
  // A straight walk with a clearance; unknown counts as walkable.
  virtual bool CanWalkStraight(CPed* /*ped*/, const CVector& /*from*/, const CVector& /*to*/,
                               float /*clearance*/) {
    return true;
  }
  // Unknown counts as clear.
  virtual bool LineOfSightClear(const CVector& /*from*/, const CVector& /*to*/) { return true; }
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
