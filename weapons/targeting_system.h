#pragma once
// Each ped's targeting system. For AI peds a holder of the target their own
// logic chose; for the player (and a ped under the first or second pad) the
// lock-on machine: it gathers and scores the peds around, tests which are in
// sight, and keeps, switches, loses and remembers the lock while the target
// button is held.
#include <cstdint>

#include "app/core/vector.h"
#include "world/entities/entity.h"
#include "world/entities/safe_ref.h"

class CEntity;
class CPed;

enum TargetLockState : int32_t { kLockNone = 0, kLockLocked = 1, kLockForced = 2, kLockLost = 3 };

enum TargetKind : int32_t {
  kTargetNotTarget = 0,
  kTargetAttacker = 1,
  kTargetOrdinary = 2,
  kTargetSensitiveAttacker = 3,
  kTargetLowPriority = 4,
  kTargetSensitive = 5,
  kTargetMailbox = 6,
  kTargetObject = 7,
  kTargetDowned = 8,
};

// The float nearest -1e11: not a target.
constexpr float kNoTargetScore = -99999997952.0f;

struct TargetCandidate {
  CEntity* entity = nullptr;  // safe-referenced
  uint32_t lastTest = 0, lastInSight = 0, lastOnScreen = 0;
  int32_t kind = kTargetNotTarget;
  float score = kNoTargetScore;
  uint8_t flags = 0;  // bit 0 in sight, bit 1 on screen, bit 2 seen by this gather
};

struct TargetAimRecord {
  int32_t kind = 0;
  CVector point;
  float width = 0.0f, height = 0.0f;
};

// What SetWeaponInfoTrack writes: half-angles in radians.
struct TargetWeaponInfo {
  float coneHalfAngle = 0.0f, coneYawRatio = 0.0f, aimConeHalfAngle = 0.0f;
  float distanceWeight = 0.0f, yawWeight = 0.0f, range = 0.0f;
  float nearConeHalfAngle = 0.0f, nearConeYawRatio = 0.0f, nearRange = 0.0f;
  bool mayTargetDowned = false;
};

class TargetingSystem {
 public:
  // The candidate array grows by doubling past the reserve, shrinks by half
  // below half full, never below the reserve (kept for the ped's life).
  static constexpr int32_t kReservedCandidates = 32;

  explicit TargetingSystem(CPed* owner);
  ~TargetingSystem();
  TargetingSystem(const TargetingSystem&) = delete;
  TargetingSystem& operator=(const TargetingSystem&) = delete;

  // From the targeting pool (24 slots); null when it is full.
  static void* operator new(size_t size) noexcept;
  static void operator delete(void* p);

  void Reset();
  CEntity* GetTarget() const { return m_locked.Get(); }
  CEntity* GetBestTarget();
  CEntity* GetCachedBestTarget() const { return m_cachedBest.Get(); }
  CVector GetTargetAimPoint(CEntity* entity, bool useBodyPoint2) const;
  float GetLockFraction() const;
  float GetRangeMultiplier() const;
  // The multiplier applies while the owner holds the weapon model (-1: while unarmed).
  void SetRangeMultiplier(int32_t model, float multiplier);
  float GetZoomFactor() const;
  bool IsAimCameraActive() const;
  TargetLockState GetLockState() const { return m_state; }
  // The direction the last step searched along.
  const CVector& AimDirection() const { return m_direction; }

  void SetTarget(CEntity* entity);
  void SetAimDirection(float x, float y, float z, bool flag);
  void UpdateLockButton();
  // The current cone follows at once; the step copies it again each frame.
  void SetWeaponInfo(const TargetWeaponInfo& info) {
    m_weapon = info;
    m_cone = info.coneHalfAngle;
  }
  const TargetWeaponInfo& WeaponInfo() const { return m_weapon; }
  void Update(bool force);
  // Stores the search origin, the eye point and the aim direction with its
  // heading and pitch.
  void AimFrom(const CVector& origin, const CVector& eye, const CVector& direction);

  TargetKind ClassifyTarget(CEntity* target) const;
  float ScoreEntity(TargetKind kind, CEntity* entity, bool allowIndestructible) const;
  float ScoreTarget(TargetAimRecord record) const;
  bool IsTargetVisible(CEntity* entity, bool requireOnScreen);
  // A target class, a score below 1e11 and a candidate record that scores.
  bool IsTargetable(CEntity* entity);
  // The best candidate while the grapple partner counts as a low priority, unless it is the
  // partner; nothing without a partner.
  void SelectTossTarget();
  void ClearTossTarget() { m_toss.Set(nullptr); }
  CEntity* GetTossTarget() const { return m_toss.Get(); }

  void GatherCandidates(bool force);
  void RescoreCandidates(bool force);
  void RescoreLockedTarget(bool force);
  CEntity* ChooseBestCandidate();
  void RefreshVisibility(TargetCandidate& record, float jitter);
  bool IsCandidateVisible(TargetCandidate& record, bool requireOnScreen);

  bool SetLockedTarget(CEntity* entity);
  void LockBestCandidate();
  void ClearLock();
  void SetLostTarget(CEntity* entity);
  bool IsLockedTargetValid();

  int32_t CandidateCount() const { return m_count; }
  const TargetCandidate& Candidate(int32_t i) const { return m_candidates[i]; }
  CPed* Owner() const { return m_owner; }
  bool LockButton() const { return m_lockButton; }
  // The target override: every frame counts as a fresh direction while it is set.
  void SetForceFresh(bool on) { m_forceFresh = on; }
  bool ForceFresh() const { return m_forceFresh; }
  // The range that replaces the weapon's for the scoring; -1 lets it go.
  void SetRangeOverride(float range) { m_rangeOverride = range; }
  float RangeOverride() const { return m_rangeOverride; }
  // Test and demo control of the button for an owner without pads.
  static void SetLockButtonOverride(int32_t value) { s_lockButtonOverride = value; }

  // The scoring tuning the player's attribute set gives.
  struct Tuning {
    float releaseRangeFactor = 1.2f;
    int32_t releaseMemoryMs = 1000;
    float lockRampSeconds = 0.4f;
    float rearBlindAngle = 160.0f, switchConeAngle = 160.0f, switchYawRatio = 1.0f;
    float switchDistanceWeight = 4.1f, switchYawWeight = 1.0f;
  };
  static Tuning ReadTuning();

 private:
  TargetCandidate* FindRecord(const CEntity* entity);
  void AddCandidate(CEntity* entity);
  void RemoveCandidate(int32_t index);
  void Reallocate(int32_t capacity);
  float ConeScore(float limit, float yawTolerance, float pitchTolerance, float distance,
                  float heading, float pitch) const;
  bool IsPadOwner() const;
  bool OwnerOnBike() const;
  int32_t HeldWeaponModel() const;
  // The objects and props in the sectors around and ahead of the eye point.
  void GatherBreakables(float range);
  bool IsTargetableBreakable(CEntity* entity) const;
  void DistanceCheck(CEntity* previous, bool aim);

  // Laid out widest first so that the record fits its pool slot.
  CPed* m_owner = nullptr;
  TargetCandidate* m_candidates = nullptr;
  SafeEntityRef m_toss, m_locked, m_lost, m_cachedBest, m_lastLocked, m_released;
  TargetLockState m_state = kLockNone;
  CVector m_origin, m_eye, m_direction, m_givenDirection;
  float m_aimHeading = 0.0f, m_aimPitch = 0.0f, m_cone = 0.0f, m_rangeOverride = -1.0f;
  float m_lockTime = 0.0f, m_rangeMultiplier = 1.0f;
  int32_t m_rangeModel = -1;
  TargetWeaponInfo m_weapon;
  int16_t m_capacity = 0, m_count = 0;
  uint32_t m_releaseExpiry = 0;
  uint32_t m_cachedBestTime = 0, m_lastSwitch = 0, m_freshTime = 0, m_lastGather = 0,
           m_lastRescore = 0, m_lastLockedRescore = 0;
  bool m_directionFlag : 1 = false, m_previousFresh : 1 = false, m_lockButton : 1 = false;
  bool m_forceFresh : 1 = false, m_lockedPedStanding : 1 = true, m_releasedFlag : 1 = false;

  static int32_t s_lockButtonOverride;  // -1: the pads decide
};

// The ped's targeting system, made with the ped (or on first use, when the
// pool was full then); null for a non-ped or a full pool.
TargetingSystem* TargetingSystemOf(const CEntity* ped);
// Every system whose ped is gone is released; all with `all`.
void ReleaseTargetingSystems(bool all);
// The ped's system goes with the ped.
void ReleaseTargetingSystemOf(const CEntity* ped);
uint64_t HashTargetingState(uint64_t h);
