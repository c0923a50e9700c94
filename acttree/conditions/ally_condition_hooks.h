#pragma once
// What the perception, ally, guard, gift and conversation conditions ask of
// the peds, the ped AI, missions and gameplay, filled by those owners. An
// empty hook answers none, and the condition that needs it is false.
#include <cstdint>

#include "app/core/vector.h"

class CEntity;
class CPed;

struct ConditionAllyHooks {
  // 1 at construction; the scripts change it.
  int32_t (*stealthBehavior)(CPed* ped) = nullptr;
  // The head bone's world position; the placement position without one.
  bool (*eyePosition)(CPed* ped, CVector* at) = nullptr;
  // The player's vehicle's position while the player drives, else the player's.
  bool (*playerCoors)(CVector* at) = nullptr;
  CEntity* (*guardTarget)(CPed* ped) = nullptr;
  bool (*tetherInUse)(CPed* ped) = nullptr;
  bool (*anchorInsideTether)(CPed* ped, float margin) = nullptr;
  bool (*missionForbidsAllies)() = nullptr;
  bool (*canReceiveGift)(CPed* ped) = nullptr;
  // The gift kind the ped wants; 0 while busy.
  int32_t (*desiredGift)(CPed* ped) = nullptr;
  bool (*playerHasGiftItem)(int32_t kind, int32_t count) = nullptr;
  // The gift kind of the first requirement that will apply to the ped's
  // model once missions still open are passed; false when none.
  bool (*futureGift)(CPed* ped, int16_t* kind) = nullptr;
  bool (*inConversation)(CPed* ped) = nullptr;
  int32_t (*conversationStatus)(CPed* ped) = nullptr;
  int32_t (*conversationMood)(CPed* ped) = nullptr;
  // The priority of a stimulus type; 0 for a type without an entry.
  int32_t (*stimulusPriority)(int32_t type) = nullptr;
  uint8_t (*stationaryFlag)(CPed* ped) = nullptr;
  // The four recorded positions and the write index (-1 while empty).
  bool (*moveHistory)(CPed* ped, CVector ring[4], int32_t* index) = nullptr;
  bool (*isTriggerPed)(CPed* ped) = nullptr;
  bool (*isInCombat)(CPed* ped) = nullptr;
};

void SetConditionAllyHooks(const ConditionAllyHooks& hooks);
const ConditionAllyHooks& GetConditionAllyHooks();

// Whether a ped of the kind sees the ped: 0 any near ped, 1 stealth-mission
// peds, 2 the player, 3 authority figures, 4 girls of the student factions
// and the player's, 5 other factions, 6 its own faction, 7 peds fighting it,
// 8 stealthy stealth-mission peds; other kinds never.
bool IsSpottedBy(CPed* ped, int32_t kind);
