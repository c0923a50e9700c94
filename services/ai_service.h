#pragma once
// What the rest of the game asks of ped AI, navigation, paths and population (`ai/`).
// Its provider: ai/ai_provider.
#include "services/service_slot.h"
#include "services/service_types.h"

class AIService {
 public:
  virtual ~AIService() = default;

  // The social conditions ask, of the AI's social decisions (each may change the records):
  virtual bool ShouldSocialize(CPed*) { return false; }
  virtual bool ShouldAllowApology(CPed*) { return false; }
  virtual bool IsReadyToBeKissed(CPed*) { return false; }
  virtual bool CheckSocialActionInterrupted(CPed*) { return false; }

  // The ally and perception conditions ask, of guarding, tethers, stimuli and movement:
  virtual CEntity* GuardTarget(CPed*) { return nullptr; }
  virtual bool TetherInUse(CPed*) { return false; }
  virtual bool AnchorInsideTether(CPed*, float /*margin*/) { return false; }
  // The priority of a stimulus type; 0 for a type without an entry.
  virtual int32_t StimulusPriority(int32_t /*type*/) { return 0; }
  // The four recorded positions and the write index (-1 while empty).
  virtual bool MoveHistory(CPed*, CVector* /*ring of 4*/, int32_t* /*index*/) { return false; }
  virtual bool IsInCombat(CPed*) { return false; }

  // The combat, target and threat conditions ask, of the ped's combat record:
  virtual float MinEngageDistance(CPed*) { return 0.0f; }
  // 0 short, 1 medium, 2 long, 3 closed, 4 none.
  virtual int32_t CombatZone(CPed*) { return 4; }
  // A float of the ped's current AI attribute set at an image offset; false leaves the default
  // set's.
  virtual bool AIButes(CPed*, int32_t /*offset*/, float* /*value*/) { return false; }
  virtual bool IsTargetOutOfReach(CPed*, CPed* /*target*/, float /*reach*/, float /*height*/) {
    return false;
  }
  // Moves the target's attack objective back and returns the next target.
  virtual CEntity* CycleAttackTarget(CPed*, CPed* /*target*/) { return nullptr; }
  virtual bool IsInAttackCone(CPed*, CPed* /*attacker*/) { return false; }
  virtual bool IsLineOfFireClear(CPed*, CEntity* /*target*/, int32_t /*flags*/) { return false; }
  virtual bool HasFightToken(CPed* /*target*/, CPed*) { return false; }
  // The target's attack semaphore is free or already the ped's.
  virtual bool SemaphoreFreeFor(CPed* /*target*/, CPed*) { return false; }
  // The last attacker and the seconds since it was recorded.
  virtual CEntity* RecentAttacker(CPed*, float* /*seconds*/) { return nullptr; }

  // The ped-state conditions ask, of allies, fights, attackers, objectives and tandems:
  virtual bool RecruitedAlly(CPed*) { return false; }
  // The ally's state and morale; false while no one knows.
  virtual bool AllyState(CPed*, int32_t* /*state*/) { return false; }
  virtual bool AllyMorale(CPed*, int32_t* /*morale*/) { return false; }
  virtual bool IsFighting(CPed*) { return false; }
  virtual int32_t ProjectileCoverCount(CPed*) { return 0; }
  virtual uint32_t AvoidanceFlags(CPed*) { return 0; }
  virtual bool IsRememberedAttacker(CPed*, CEntity* /*attacker*/) { return false; }
  virtual void SetAttacker(CPed*, CEntity* /*attacker*/) {}
  virtual void SetEvaluatedEntity(CPed*, CEntity*) {}
  // The second entity of the current objective (kind 8).
  virtual CEntity* ObjectiveSecondEntity(CPed*) { return nullptr; }
  // The stimulus's subject and object entities.
  virtual bool StimulusEntities(CPed*, CEntity** /*subject*/, CEntity** /*object*/) {
    return false;
  }
  virtual CPed* TandemHelper(CPed*) { return nullptr; }
  virtual CPed* TandemPartner(CPed*) { return nullptr; }
  virtual void SetTandem(CPed* /*helper*/, CPed* /*partner*/) {}
  virtual void ClearTandemPartner(CPed*) {}
  virtual CEntity* PassingPed(CPed*) { return nullptr; }
  virtual void ClearPassingPed(CPed*) {}
};

namespace svc {
inline AIService& AI() { return ServiceSlot<AIService>::Get(); }
}  // namespace svc
