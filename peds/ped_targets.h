#pragma once
// Who a ped is after: its target and how a new one is acquired and dropped,
// hostility and friendship, attitudes, the entity a condition means by a
// target kind, and the objective's target.
#include <cstdint>

#include "app/core/vector.h"

class CEntity;
class CPed;

// Target kinds: 0 plain, 1 forced, 2 locked, 3 locked and forced.
int32_t MakeTargetKind(bool lock, bool force);
inline bool IsTargetKindUnforced(int32_t kind) { return kind == 0 || kind == 2; }
inline bool IsTargetKindLocked(int32_t kind) { return kind == 2 || kind == 3; }

// The AI attribute set's targeting values.
struct PedTargetButes {
  float attackRange = 1.0e9f;
  float newTargetMargin = 0.0f;
  float currentTargetMargin = 0.0f;
  float unseenLimit = 0.0f;
  float reactionMin = 0.0f;
  float reactionMax = 0.0f;
  int32_t punishThreshold = INT32_MAX;
};

// Objective kinds the targeting reads.
constexpr int32_t kTargetObjectiveAttackPed = 7;
constexpr int32_t kTargetObjectiveChase = 16;
constexpr int32_t kTargetObjectivePickup = 23;

// What targeting asks of the AI, the weapons' targeting system, the dialogue
// and the other owners around the ped. Empty entries answer neutrally: no
// threat, no social partner, the ped's own held target as the targeting
// system's, nothing excluded, every entity seen, no objective, the program
// table's attitude of 2.
struct PedTargetHooks {
  // The AI state's threat and its setter (which drops the old one's claims).
  CEntity* (*aiThreat)(const CPed* ped) = nullptr;
  void (*setAiThreat)(CPed* ped, CEntity* threat) = nullptr;
  // The partner of a socializing ped; null when it is not socializing.
  CEntity* (*socialPartner)(const CPed* ped) = nullptr;
  // The weapons' targeting system.
  CEntity* (*systemTarget)(const CPed* ped) = nullptr;
  void (*lockOn)(CPed* ped, CEntity* target) = nullptr;
  void (*unlock)(CPed* ped) = nullptr;
  CEntity* (*bestTarget)(const CPed* ped) = nullptr;
  CEntity* (*candidate)(const CPed* ped) = nullptr;
  // The range of the held weapon, 0 without one.
  float (*weaponRange)(const CPed* ped) = nullptr;
  // The player in a vehicle may target with the held weapon.
  bool (*weaponUsableFromVehicle)(const CPed* ped) = nullptr;
  // The old target forgets the ped's claims and attacker entries.
  void (*leaveAttackers)(CPed* ped, CEntity* oldTarget) = nullptr;
  void (*butes)(const CPed* ped, PedTargetButes& out) = nullptr;
  bool (*nisActive)() = nullptr;
  bool (*inExcluderZone)(CPed* ped, const CVector& at) = nullptr;
  bool (*inConversation)(const CPed* ped) = nullptr;
  // The player's conversation byte; empty: set.
  bool (*playerConversationByte)() = nullptr;
  // The AI state marks `other` excluded, or the ped's own exclusion value is 1.
  bool (*excluded)(const CPed* ped, const CPed* other) = nullptr;
  bool (*canSee)(const CPed* ped, const CEntity* entity) = nullptr;
  bool (*inAllyChain)(const CPed* ped, const CPed* other) = nullptr;
  // The ped's own attitude set (5 = the program table applies); empty: 5.
  int32_t (*ownAttitude)(const CPed* ped, int32_t type) = nullptr;
  void (*setOwnAttitude)(CPed* ped, int32_t type, int32_t attitude) = nullptr;
  void (*resetAttitudes)(CPed* ped) = nullptr;
  // The program-wide table; empty: 2.
  int32_t (*tableAttitude)(int32_t fromType, int32_t toType) = nullptr;
  // The objective queue: the current objective's kind (-1 none) and target.
  int32_t (*objectiveKind)(const CPed* ped) = nullptr;
  CEntity* (*objectiveTarget)(CPed* ped, int32_t* kind) = nullptr;
  bool (*dropAttackObjective)(CPed* ped, CEntity* on) = nullptr;
  void (*moveAttackObjectiveFirst)(CPed* ped, CEntity* on) = nullptr;
  void (*pushAttackObjective)(CPed* ped, CEntity* on) = nullptr;
  // Kinds 2, 6, 9, 12, 15 and 16 of GetTargetOfKind.
  CEntity* (*focus)(const CPed* ped) = nullptr;
  CEntity* (*pickupEntity)(const CPed* ped) = nullptr;
  CEntity* (*entityListCurrent)(const CPed* ped) = nullptr;
  CEntity* (*lookAtTarget)(const CPed* ped) = nullptr;
  CEntity* (*navigatorTarget2)(const CPed* ped) = nullptr;
  CEntity* (*allyLeader)(const CPed* ped) = nullptr;
  uint32_t (*gameTimeMs)() = nullptr;
};
void SetPedTargetHooks(const PedTargetHooks& hooks);
const PedTargetHooks& GetPedTargetHooks();

// Prefects, cops and teachers.
bool IsAuthorityType(int32_t pedType);
