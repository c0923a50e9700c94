#pragma once
// A ped's combat record. As a target it decides who may come close: three
// combat zones with a few places each, four groups of fight tokens that let
// only a few attackers strike at a time, one primary attacker, one attack
// claim and a short-lived semaphore. As an attacker it answers attack-cone,
// reach and line-of-fire questions. Counts and distances come from the
// current `AIButes` set.
#include <cstdint>

#include "app/core/vector.h"
#include "world/entities/safe_ref.h"

class CEntity;
class CPed;

class CPedCombat {
 public:
  static constexpr int32_t kZoneCount = 3;
  static constexpr int32_t kNoZone = 4;
  static constexpr int32_t kZoneListMax = 10;
  static constexpr int32_t kTokenGroupCount = 4;
  static constexpr int32_t kTokenSlotMax = 6;
  static constexpr int32_t kReachCacheSize = 8;
  static constexpr uint32_t kClaimMs = 15000;
  // Token groups.
  static constexpr int32_t kGroupMelee = 0;
  static constexpr int32_t kGroupRanged = 1;
  static constexpr int32_t kGroupAuthority = 2;
  static constexpr int32_t kGroupVehicle = 3;

  struct ZoneList {
    int32_t count = 0;
    SafeEntityRef attackers[kZoneListMax];
  };
  struct TokenSlot {
    SafeEntityRef holder;
    SafeEntityRef lastHolder;
    SafeEntityRef wanted;
    uint8_t disabled = 0;
    int32_t group = 0;
    uint32_t grantTime = 0;
  };
  struct TokenGroup {
    int32_t slotCount = 0;
    TokenSlot slots[kTokenSlotMax];
  };
  struct PrimarySlot {
    SafeEntityRef attacker;
    SafeEntityRef last;
    uint8_t disabled = 0;
    uint32_t grantTime = 0;
  };
  struct ReachEntry {
    int32_t life = 0;
    const CEntity* target = nullptr;
    float x = 0.0f;
    float heightLimit = 0.0f;
    bool result = false;
  };

  explicit CPedCombat(CPed* owner);
  CPedCombat(const CPedCombat&) = delete;
  CPedCombat& operator=(const CPedCombat&) = delete;

  // Capacities and group sizes from the current attribute set, everything else cleared.
  void Reset();
  void RestoreNumCombatants();
  void SetNumCombatants(int32_t c0, int32_t c1, int32_t c2);
  void SetZoneMask(uint8_t m0, uint8_t m1, uint8_t m2);

  // Zones (this record as the attacker; the lists live in the target's record).
  bool JoinCombatZone(CPed* target, int32_t zone, bool testOnly);
  bool AutoJoinCombatZone();
  void LeaveZones(CPed* target, int32_t exceptZone);
  // The old target forgets this ped: its semaphore, zone places and claim.
  void LeaveTarget(CEntity* oldTarget);
  void UnregisterFromTargetAttackers();
  bool IsListedIn(const CPed* attacker, int32_t zone) const;
  int32_t ZoneCount(int32_t zone) const;
  bool IsInFight() const;

  // Attack cone, reach and line of fire (this record as the attacker).
  bool InAttackCone(CEntity* other) const;
  // The other stands within the threat distance, faces this ped and one of
  // the two sees the other.
  bool IsThreatenedBy(CPed* other) const;
  bool IsTargetOutOfReach(CEntity* target, float x, float heightLimit);
  bool IsLineOfFireClear(const CVector& from, CEntity* target, int32_t flags) const;
  bool IsLineOfFireClearFromPed(CEntity* target, int32_t flags) const;

  // Fight tokens (this record as the target).
  bool HoldsToken(const CEntity* ped) const;
  void ReleaseFightToken(const CEntity* ped);
  void DisableFightTokens(int32_t ms);
  void EnableFightTokens();
  bool TokensDisabled() const { return tokensDisabled != 0; }
  // Tokens handed out since start-up, for the run summary.
  static uint32_t TokensGranted();
  static void ResetTokensGranted();

  // Attack claim and semaphore (this record as the target).
  void AcquireAttackClaim(CEntity* attacker);
  void ReleaseAttackClaim(const CEntity* attacker);
  bool HasAttackClaim() const { return claimSet != 0; }
  // On the attacker's record: drops the claim it holds on its current target.
  void ReleaseTargetClaim();
  void SetSemaphore(CEntity* entity, float seconds);
  void ClearSemaphore(const CEntity* entity);
  bool CheckSemaphore(const CEntity* entity) const;

  // Ammunition for a weapon: its ammunition model's count when it names one,
  // else its own count (1 for the weapon in hand with none counted); 0 for
  // no weapon.
  int32_t AmmoFor(int32_t weapon) const;
  // Armed with an aiming weapon that has ammunition.
  bool HasUsableRangedWeaponInHand() const;
  // That, or a ranged weapon with ammunition in the inventory.
  bool HasRangedWeapon() const;
  // The first ranged weapon with ammunition becomes the tree's weapon
  // request; false when the ped carries none.
  bool ChooseRangedWeapon();

  // Once a frame from the ped's AI step.
  void Update();

  static float DistanceSquaredMinusRadiusSquared(const CVector& a, const CVector& b, float r) {
    return (a - b).MagnitudeSqr() - r * r;
  }

  CPed* owner = nullptr;
  int32_t joinedZone = kNoZone;
  int32_t zoneCapacity[kZoneCount] = {};
  ZoneList zones[kZoneCount];
  uint8_t zoneMask[kZoneCount] = {1, 1, 1};
  SafeEntityRef semaphore;
  uint32_t semaphoreUntil = 0;
  uint8_t tokensDisabled = 0;
  uint32_t tokensDisabledUntil = 0;
  TokenGroup groups[kTokenGroupCount];
  PrimarySlot primary;
  SafeEntityRef claimant;
  uint8_t claimSet = 0;
  uint32_t claimExpiry = 0;
  SafeEntityRef reachTarget;
  uint8_t reachFlag = 0;
  ReachEntry reachCache[kReachCacheSize];
  // The ped this ped assists, and the ped that assists this one.
  SafeEntityRef tandemPartner;
  SafeEntityRef tandemHelper;
  // Peds taking cover from this one.
  int32_t coverTakerCount = 0;

 private:
  void AssignTokens();
  void ReleaseStaleOwnSlot();
  bool HoldsAnySlot(const CEntity* ped) const;
  void Grant(TokenSlot& slot, CEntity* attacker);
  bool ComputeOutOfReach(CEntity* target, float heightLimit);
  bool FacedAndSeenBy(CEntity* other) const;
};

// The combat record of a ped, made with its AI records; null for null.
CPedCombat* GetPedCombat(CPed* ped);
// The attribute-set values the record reads (the default set's when there is none).
int32_t CombatButesInt(uint32_t offset, int32_t fallback);
float CombatButesFloat(uint32_t offset, float fallback);
float CombatZoneRadius(int32_t zone);
