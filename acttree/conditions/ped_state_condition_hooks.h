#pragma once
// What the ped state, ally and perception conditions ask of the peds and the
// ped AI beyond the other condition tables, filled by those owners. An empty
// hook answers none, and the condition that needs it is false.
#include <cstdint>

#include "app/core/name_hash.h"
#include "app/core/vector.h"

class CEntity;
class CPed;

// A ped's node cooldowns: at most two running at once.
struct PedNodeCooldowns {
  struct Entry {
    HashID node = 0;
    uint32_t expiryMs = 0;
  };
  int32_t count = 0;
  Entry entries[2];
};

struct ConditionPedStateHooks {
  // The sphere-hit record: false while no sphere was hit.
  bool (*sphereHit)(CPed* ped, int8_t* sphere) = nullptr;
  // The effect textures: a dictionary still loading.
  bool (*effectTexturesPending)() = nullptr;
  // The dictionary's slot exists, is in use and holds a loaded dictionary.
  bool (*txdLoaded)(HashID name) = nullptr;
  // Whether the area is clear of the kinds, and what stands there if not.
  bool (*isAreaClear)(const CVector& at, float radius, int32_t kinds, CEntity** found) = nullptr;
  // The first ped a line meets; null when none.
  CEntity* (*firstPedOnLine)(const CVector& a, const CVector& b) = nullptr;
  bool (*recruitedAlly)(CPed* ped) = nullptr;
  int32_t (*allyState)(CPed* ped) = nullptr;
  int32_t (*allyMorale)(CPed* ped) = nullptr;
  PedNodeCooldowns* (*cooldowns)(CPed* ped) = nullptr;
  bool (*isFighting)(CPed* ped) = nullptr;
  int32_t (*projectileCoverCount)(CPed* ped) = nullptr;
  uint32_t (*avoidanceFlags)(CPed* ped) = nullptr;
  bool (*usingDoor)(CPed* ped) = nullptr;
  bool (*isRememberedAttacker)(CPed* ped, CEntity* attacker) = nullptr;
  void (*setAttacker)(CPed* ped, CEntity* attacker) = nullptr;
  void (*setEvaluatedEntity)(CPed* ped, CEntity* e) = nullptr;
  // The second entity of the current objective (kind 8).
  CEntity* (*objectiveSecondEntity)(CPed* ped) = nullptr;
  // The stimulus's subject and object entities.
  bool (*stimulusEntities)(CPed* ped, CEntity** subject, CEntity** object) = nullptr;
  CPed* (*tandemHelper)(CPed* ped) = nullptr;
  CPed* (*tandemPartner)(CPed* ped) = nullptr;
  void (*setTandem)(CPed* helper, CPed* partner) = nullptr;
  void (*clearTandemPartner)(CPed* ped) = nullptr;
  // The model flag byte of the ped model information and the four reserved
  // special models.
  bool (*modelFlag)(CPed* ped) = nullptr;
  bool (*reservedModel)(CPed* ped) = nullptr;
  CEntity* (*passingPed)(CPed* ped) = nullptr;
  void (*clearPassingPed)(CPed* ped) = nullptr;
  bool (*hasMoney)(CPed* ped, int32_t hundredths) = nullptr;
};

void SetConditionPedStateHooks(const ConditionPedStateHooks& hooks);
const ConditionPedStateHooks& GetConditionPedStateHooks();
