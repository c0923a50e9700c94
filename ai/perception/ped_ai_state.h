#pragma once
// Who a ped is dealing with: its target, focus and last sensed entity, the
// entities it ignores, when it last attacked, which action nodes rest on a
// cooldown, whether it is being hit, the props it could use and where its
// next projectiles aim. Updated once a frame from the ped's control step.
#include <cstdint>

#include "app/core/name_hash.h"
#include "app/core/vector.h"
#include "world/entities/safe_ref.h"

class CEntity;
class CPed;
class CPedVision;

// A free projectile-destination slot holds this x.
constexpr float kNoProjectileDestination = 1e11f;

class CPedAIState {
 public:
  static constexpr int32_t kPropCandidateMax = 10;
  static constexpr int32_t kRecentAttackerCount = 5;
  static constexpr int32_t kIgnoreMax = 30;
  static constexpr int32_t kCooldownMax = 2;

  struct PropCandidate {
    SafeEntityRef prop;
    int32_t data = 0;
    float score = 0.0f;
  };
  struct NodeCooldown {
    HashID key = 0;
    uint32_t expiry = 0;
  };

  CPedAIState(CPed* ped, CPedVision* sight);

  void Reset();
  void Update();
  CEntity* GetTarget() const { return target.Get(); }
  void SetTarget(CEntity* entity);
  CEntity* GetFocus() const { return focus.Get(); }
  void SetFocus(CEntity* entity) { focus.Set(entity); }
  CEntity* GetSensedEntity() const { return sensedEntity.Get(); }
  void SetSensedEntity(CEntity* entity) { sensedEntity.Set(entity); }
  void RecordAttackTime(uint32_t msBack);
  bool IsIgnored(const CEntity* entity) const;
  void AddToIgnoreList(CEntity* entity);
  void RemoveFromIgnoreList(const CEntity* entity);
  void AddNodeCooldown(HashID key, uint32_t durationMs);
  bool IsNodeOffCooldown(HashID key) const;
  bool IsNearbyAndVisible(CEntity* entity) const;
  void AddPropCandidate(CEntity* prop, int32_t data, float score);
  void AddProjectileDestination(float x, float y, float z);
  bool HasProjectileDestination() const;
  CVector PopProjectileDestination();
  void AddRecentAttacker(CEntity* entity);
  void ClearRecentAttackers();
  CEntity* NewestAttacker() const { return recentAttackers[newestAttacker].Get(); }
  int32_t SetUsedPropModel(int32_t model);
  bool IsRecentlyUsedPropModel(int32_t model) const;
  CPed* GetLiveTargetPed() const;

  CPed* owner = nullptr;
  CPedVision* vision = nullptr;
  CVector projectileDestinations[3];
  PropCandidate propCandidates[kPropCandidateMax];
  int32_t propCandidateCount = 0;
  int32_t lastHitTime = 0;
  uint8_t hitTreeCountdownActive = 0;
  int32_t hitTreeCountdown = 0;
  uint8_t leftHitTree = 0;
  uint8_t inHitTree = 0;
  uint8_t offenseStarted = 0;
  SafeEntityRef recentAttackers[kRecentAttackerCount];
  int32_t newestAttacker = 0;
  CVector wanderDirection;
  SafeEntityRef target;
  SafeEntityRef focus;
  SafeEntityRef sensedEntity;
  SafeEntityRef ballPartner;  // whom the ped last passed a ball to
  // What a node's conditions found for its tracks to act on.
  SafeEntityRef evaluatedEntity;
  // When the ped began to see the player this time (0: it does not).
  uint32_t sightStartTime = 0;
  // Where the loudest new stimulus it heard was.
  CVector heardStimulusPos;
  uint32_t attackTimerStart = 0;
  // Registered: a deleted entity drops out, never matched by a later one at its address.
  SafeEntityRef ignoreList[kIgnoreMax];
  int32_t ignoreCount = 0;
  int32_t usedPropModel = 0;
  int32_t previousUsedPropModel = 0;
  NodeCooldown cooldowns[kCooldownMax];
  int32_t cooldownCount = 0;
};

// True when the world's range query finds no vehicle or ped within the
// radius (-1: 0.75); the one found, if any, goes to `found`.
bool IsAreaClear(const CVector& centre, float radius, int32_t mode, CEntity** found);

// Marks hit bit `bit` (0..7) of an entity's hit record (its current and
// previous values and hit flags): a fresh hit starts the flags over.
void SetHitFlag(float& current, float& previous, uint8_t& hitFlags, int32_t bit);
