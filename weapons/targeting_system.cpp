/*
 * Finds, ranks and holds the target that a ped aims at. For a player's ped, Update takes the aim
 * from the camera, a given direction, the current lock or the ped's facing, then gathers peds and
 * breakable props near it, scores them and runs a small state machine: no lock, locked, lost or
 * forced. Scoring reads the aim stored by AimFrom, so the aim has to be set before candidates are
 * gathered and scored. Higher scores win, and kNoTargetScore rules a candidate out. Sight tests
 * are spread over time and remembered briefly in the candidate records. At the end of the file, a
 * fixed table gives peds their systems on demand and takes them back.
 */
#include "weapons/targeting_system.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <new>

#include "acttree/nodes/butes_sets.h"
#include "acttree/nodes/butes_tree.h"
#include "app/core/frame_timer.h"
#include "app/core/general_maths.h"
#include "app/core/pad.h"
#include "app/core/random_generator.h"
#include "app/core/user_input.h"
#include "camera/camera_manager.h"
#include "peds/ped.h"
#include "peds/ped_services_state.h"
#include "peds/ped_targets.h"
#include "platform/log.h"
#include "services/ai_service.h"
#include "services/effect_service.h"
#include "services/ped_service.h"
#include "weapons/weapon.h"
#include "world/models/model_indices.h"
#include "world/models/model_info.h"
#include "world/models/ped_model_info.h"
#include "world/collision/col_model.h"
#include "world/entities/object_data.h"
#include "world/entities/pools.h"
#include "world/entities/sectors.h"
#include "world/entities/world.h"
#include "world/pool_layout.h"

// The class's operator new places the object in a pool slot, so a member added to the class must
// not push it past the slot's stride.
static_assert(sizeof(TargetingSystem) <= PoolSlotStride(PoolId::TargetingSystem));

namespace {

constexpr int32_t kTargetButton = 10;
constexpr int32_t kFirstPersonCamera = 2;
constexpr int32_t kOffsetCamera = 13;

uint32_t Now() { return CFrameTimer::m_gameTimeMs; }

bool IsPedEntity(const CEntity* e) { return e && e->IsPed(); }

// Fields of the player's attribute set this system reads.
namespace player_fields {
// These are offsets handed to I32 and F32 in ReadTuning; the reader chosen there has to match the
// field's type.
constexpr uint32_t kReleaseMemory = 24;  // ms
constexpr uint32_t kReleaseRangeFactor = 32;
constexpr uint32_t kLockRampTime = 36;  // seconds
constexpr uint32_t kRearBlindAngle = 44;
constexpr uint32_t kSwitchConeAngle = 48;
constexpr uint32_t kSwitchYawRatio = 52;
constexpr uint32_t kSwitchDistanceWeight = 56;
constexpr uint32_t kSwitchYawWeight = 60;
}  // namespace player_fields

// An entry is in use while system is set. The owner can turn null before that, when the ped is
// deleted; such an entry keeps its system until ReleaseTargetingSystems collects it.
struct SystemEntry {
  CEntity* owner = nullptr;  // safe-referenced
  TargetingSystem* system = nullptr;
};
// With all 24 entries taken, a further ped gets no system until one is released.
SystemEntry g_systems[24];
// Where a ped's entry was last found, or that none was free for it, by a
// hash of the ped's address: a ped's system is asked for several times a
// frame for every ped near it. A hint is checked before use (a stale or
// shared slot falls back to the walk); "none free" holds until entries are
// let go, the only way one comes free.
constexpr uint32_t kEntryHints = 64;
struct EntryHint {
  const CEntity* ped = nullptr;
  int8_t entry = -1;  // -1: none was free
  // The value of g_releases when "none free" was noted; it is not read for a hint that names an
  // entry.
  uint32_t releases = 0;
};
EntryHint g_entryHints[kEntryHints];
uint32_t g_releases = 0;
// The pools' generation the entries were made in: once the pools have been
// shut down and made again, the old systems' slots are gone with them and an
// owner's address may be a new ped's.
uint32_t g_entriesGeneration = 0;
// The entries are overwritten, not deleted: their systems' memory went with the old pools, so
// running destructors on them would touch slots that now belong to others.
void ForgetSystemsOfOldPools() {
  if (!PoolsRemadeSince(g_entriesGeneration)) return;
  for (SystemEntry& e : g_systems) e = SystemEntry{};
  ++g_releases;
}
EntryHint& HintOf(const CEntity* ped) {
  // The low four bits are dropped because they hardly differ between aligned addresses. Address
  // 0x1230 becomes 0x123, or 291, and 291 % 64 gives slot 35.
  return g_entryHints[uint32_t(reinterpret_cast<uintptr_t>(ped) >> 4) % kEntryHints];
}

// The reserved candidates of each pool slot's system, handed to the slot's
// next system in turn; a system outside the pool reserves from the heap.
constexpr int32_t kReserveRows = GetPoolLayout(PoolId::TargetingSystem).capacity;
TargetCandidate g_reserves[kReserveRows][TargetingSystem::kReservedCandidates];

// Null means the system has no row of its own, and Reallocate then takes the heap.
TargetCandidate* ReserveOf(const TargetingSystem* system) {
  CPool* pool = CPools::GetTargetingSystemPool();
  const int32_t slot = pool ? pool->GetIndex(system) : -1;
  return slot >= 0 && slot < kReserveRows ? g_reserves[slot] : nullptr;
}

// Tells static rows from heap buffers, since only the latter may go to delete[]. Null lies outside
// the rows, and deleting it does nothing.
bool IsReserve(const TargetCandidate* p) {
  const auto at = reinterpret_cast<uintptr_t>(p);
  const auto base = reinterpret_cast<uintptr_t>(g_reserves);
  return at >= base && at < base + sizeof g_reserves;
}

}  // namespace

// Below zero the pad decides; zero reads as button up and a positive value as button held.
int32_t TargetingSystem::s_lockButtonOverride = -1;

// Read anew at each call, so a changed attribute set takes effect at once. Without a set of the
// expected type the defaults of Tuning stand.
TargetingSystem::Tuning TargetingSystem::ReadTuning() {
  Tuning t;
  const auto* b = dynamic_cast<const LaidOutButes*>(GetDefaultButes(ButesType::PlayerButes));
  if (!b) return t;
  using namespace player_fields;
  t.releaseMemoryMs = b->I32(kReleaseMemory);
  t.releaseRangeFactor = b->F32(kReleaseRangeFactor);
  t.lockRampSeconds = b->F32(kLockRampTime);
  t.rearBlindAngle = b->F32(kRearBlindAngle);
  t.switchConeAngle = b->F32(kSwitchConeAngle);
  t.switchYawRatio = b->F32(kSwitchYawRatio);
  t.switchDistanceWeight = b->F32(kSwitchDistanceWeight);
  t.switchYawWeight = b->F32(kSwitchYawWeight);
  return t;
}

TargetingSystem::TargetingSystem(CPed* owner) : m_owner(owner) {
  Reset();
  // Reserved with the ped, so gathering in play never reaches the heap.
  Reallocate(kReservedCandidates);
}

// Records go from the last to the first, so none has to be shifted down. Each drops its safe
// reference before the buffer goes, which also leaves a reserve row free of references for the
// slot's next system.
TargetingSystem::~TargetingSystem() {
  while (m_count > 0) RemoveCandidate(m_count - 1);
  Reallocate(0);
}

// Being noexcept, a null result makes the new expression yield null without running the
// constructor. Callers therefore have to test the pointer, as TargetingSystemOf does.
void* TargetingSystem::operator new(size_t size) noexcept {
  CPool* pool = CPools::GetTargetingSystemPool();
  if (!pool || size > static_cast<size_t>(PoolSlotStride(PoolId::TargetingSystem))) return nullptr;
  return pool->New();
}

void TargetingSystem::operator delete(void* p) {
  if (!p) return;
  if (CPool* pool = CPools::GetTargetingSystemPool()) pool->Delete(p);
}

// Clears the lock, the aim and the remembered targets, but leaves the candidate list as it is.
void TargetingSystem::Reset() {
  m_state = kLockNone;
  m_origin = m_eye = m_direction = m_givenDirection = CVector();
  m_directionFlag = m_previousFresh = m_lockButton = m_releasedFlag = m_forceFresh = false;
  // Exactly -1 stands for "no override"; ScoreTarget compares against that value.
  m_rangeOverride = -1.0f;
  m_lockedPedStanding = true;
  m_rangeMultiplier = 1.0f;
  m_rangeModel = -1;
  m_lockTime = 0.0f;
  for (SafeEntityRef* r : {&m_toss, &m_locked, &m_lost, &m_cachedBest, &m_lastLocked, &m_released})
    r->Set(nullptr);
  // Zero means "never happened" to the timed steps, so the first gather and rescore after a reset
  // run without waiting out their intervals.
  m_releaseExpiry = m_cachedBestTime = m_lastSwitch = m_freshTime = m_lastGather = m_lastRescore =
      m_lastLockedRescore = 0;
}

// --- Candidates -----------------------------------------------------------------------

TargetCandidate* TargetingSystem::FindRecord(const CEntity* entity) {
  // A null entity finds nothing, even if a record's own entity has become null. The record found
  // is good only until the list is next grown, shrunk, shifted or sorted.
  for (int32_t i = 0; i < m_count; ++i)
    if (entity && m_candidates[i].entity == entity) return &m_candidates[i];
  return nullptr;
}

// Moves the list to a buffer of the given capacity, which must hold all m_count records. Asking
// for kReservedCandidates while the list already sits in its reserve row would wipe it, so
// RemoveCandidate shrinks only from a larger capacity.
void TargetingSystem::Reallocate(int32_t capacity) {
  TargetCandidate* fresh = nullptr;
  if (capacity == kReservedCandidates && (fresh = ReserveOf(this)) != nullptr) {
    // Left by the slot's last system with no references in it; made new.
    std::fill(fresh, fresh + capacity, TargetCandidate{});
  } else if (capacity > 0) {
    fresh = new TargetCandidate[static_cast<size_t>(capacity)];
  }
  for (int32_t i = 0; i < m_count; ++i) {
    // Safe references know their slot's address: move each one.
    fresh[i] = m_candidates[i];
    // The plain copy brought the pointer along without registering this address, so the slot is
    // emptied before the reference is set properly.
    fresh[i].entity = nullptr;
    SetEntitySafeReference(&fresh[i].entity, m_candidates[i].entity);
    SetEntitySafeReference(&m_candidates[i].entity, nullptr);
  }
  if (!IsReserve(m_candidates)) delete[] m_candidates;
  m_candidates = fresh;
  m_capacity = static_cast<int16_t>(capacity);
}

// Flag 4 marks a record as seen in the current gather. A known entity only gets the mark again and
// keeps its score and sight times, so gathering doesn't force new line tests.
void TargetingSystem::AddCandidate(CEntity* entity) {
  if (TargetCandidate* r = FindRecord(entity)) {
    r->flags |= 4;
    return;
  }
  if (m_count == m_capacity) {
    if (m_capacity >= 16384) return;  // far past any pool's peds and props
    Reallocate(m_capacity ? m_capacity * 2 : 1);
  }
  TargetCandidate& r = m_candidates[m_count];
  ++m_count;
  // The slot may still hold what a removed record left behind, so it is made new before the
  // reference is set.
  r = TargetCandidate{};
  SetEntitySafeReference(&r.entity, entity);
  r.flags = 4;
}

// Shifts the later records down by one and keeps their order. A loop that removes several has to
// run from the end, or it would step over the record that moved into the gap.
void TargetingSystem::RemoveCandidate(int32_t index) {
  SetEntitySafeReference(&m_candidates[index].entity, nullptr);
  for (int32_t i = index; i + 1 < m_count; ++i) {
    TargetCandidate& to = m_candidates[i];
    TargetCandidate& from = m_candidates[i + 1];
    CEntity* e = from.entity;
    to = from;
    to.entity = nullptr;
    SetEntitySafeReference(&to.entity, e);
    SetEntitySafeReference(&from.entity, nullptr);
  }
  --m_count;
  // Shrinks only a list that has outgrown the reserve, and only once it is less than half full, so
  // what remains fits. From twice the reserve it goes back to the slot's own row.
  if (m_capacity > kReservedCandidates && m_count < m_capacity / 2)
    Reallocate(std::max<int32_t>(kReservedCandidates, m_capacity / 2));
}

// --- Queries --------------------------------------------------------------------------

float TargetingSystem::GetZoomFactor() const {
  return m_owner && m_owner->IsPlayer() ? TheCamera.GetZoomFactor() : 1.0f;
}

int32_t TargetingSystem::HeldWeaponModel() const { return m_owner ? m_owner->heldWeapon : -1; }

float TargetingSystem::GetRangeMultiplier() const {
  const int32_t held = HeldWeaponModel();
  // The multiplier belongs to one weapon model: after a change of weapon it counts as 1 until
  // SetRangeMultiplier names the new model.
  return GetZoomFactor() * (held == m_rangeModel ? m_rangeMultiplier : 1.0f);
}

void TargetingSystem::SetRangeMultiplier(int32_t model, float multiplier) {
  m_rangeModel = model;
  m_rangeMultiplier = multiplier;
}

// While this is true UpdateLockButton reports the button as up, so locking by button and aiming by
// camera exclude each other.
bool TargetingSystem::IsAimCameraActive() const {
  const int32_t slot = TheCamera.GetActiveSlot();
  if (slot == kFirstPersonCamera) return true;
  if (slot != kOffsetCamera) return false;
  // The offset camera aims only with a ranged weapon in hand.
  const CBaseModelInfo* info = CModelInfo::GetModelInfo(HeldWeaponModel());
  const ObjectButes* butes = info ? info->objectButes : nullptr;
  return butes && butes->Image().Get<uint8_t>(WeaponButes::kRange) != 0;
}

// Takes the first that exists: the lock, the last answer, the toss target, the grapple partner,
// then the best candidate by the stored scores. Each call renews the answer's time, so Update
// drops the answer only when more than 10 ms have passed since the last call.
CEntity* TargetingSystem::GetBestTarget() {
  CEntity* best = m_locked.Get();
  if (!best) best = m_cachedBest.Get();
  if (!best) best = m_toss.Get();
  if (!best && m_owner) best = m_owner->GetGrapplePartner();
  if (!best) best = ChooseBestCandidate();
  m_cachedBest.Set(best);
  m_cachedBestTime = Now();
  return best;
}

// Null gives the zero vector and a prop its position. A ped gives the centre of a body part, or
// its position if that part has no sphere. The camera slot is tested directly here, so the offset
// camera counts whatever weapon is held.
CVector TargetingSystem::GetTargetAimPoint(CEntity* entity, bool useBodyPoint2) const {
  if (!entity) return CVector();
  if (!entity->IsPed()) return entity->GetPosition();
  const auto* ped = static_cast<const CPed*>(entity);
  CVector centre;
  float radius = 0.0f;
  const int32_t slot = TheCamera.GetActiveSlot();
  if (m_owner && m_owner->IsPlayer() && (slot == kFirstPersonCamera || slot == kOffsetCamera)) {
    // The body point nearest the aim line.
    const CVector a = m_origin, b = m_origin + m_direction * m_weapon.range;
    float bestD2 = 3.4e38f;
    CVector best = entity->GetPosition();
    for (int32_t part = 0; part <= 5; ++part) {
      if (!ped->GetBodyPartSphere(part, centre, radius)) continue;
      const CVector ab = b - a;
      const float len2 = ab.MagnitudeSqr();
      // Projects the part's centre on the aim line and keeps the result within the segment. With a
      // = (0,0,0), b = (10,0,0) and a centre at (4,3,0), t is 40/100 = 0.4, the nearest point is
      // (4,0,0) and d2 is 9. A segment of no length uses its start instead of dividing by zero.
      float t = len2 > 0.0f ? DotProduct(centre - a, ab) / len2 : 0.0f;
      t = std::clamp(t, 0.0f, 1.0f);
      const float d2 = (a + ab * t - centre).MagnitudeSqr();
      if (d2 < bestD2) bestD2 = d2, best = centre;
    }
    return best;
  }
  if (ped->GetBodyPartSphere(useBodyPoint2 ? 2 : 1, centre, radius)) return centre;
  return entity->GetPosition();
}

// Runs from 0 to 1 as the lock ages: with a ramp of 0.5 seconds and a lock time of 125 ms it gives
// 0.25. A ramp of zero or less counts as complete at once.
float TargetingSystem::GetLockFraction() const {
  const float t = ReadTuning().lockRampSeconds * 1000.0f;
  if (!(t > 0.0f)) return 1.0f;
  return std::min(std::min(m_lockTime, t) / t, 1.0f);
}

// --- Commands -------------------------------------------------------------------------

void TargetingSystem::SetTarget(CEntity* entity) {
  if (!entity) {
    ClearLock();
    return;
  }
  // The result is ignored on purpose of the forced state: the entity need not be among the
  // candidates, and Update keeps it without scoring until it is gone or flagged as ignored.
  SetLockedTarget(entity);
  m_state = kLockForced;
}

void TargetingSystem::SetAimDirection(float x, float y, float z, bool flag) {
  m_givenDirection = CVector(x, y, z);
  m_directionFlag = flag;
  // The direction counts as fresh only in an Update at the same game time, so it has to be given
  // anew for each frame. A vector of length 0.1 or less, such as (0.05, 0, 0), is taken as no
  // input.
  m_freshTime = m_givenDirection.Magnitude() > 0.1f ? Now() : 0;
}

bool TargetingSystem::OwnerOnBike() const {
  return m_owner && m_owner->IsInVehicle() && m_owner->vehicle->IsBike();
}

bool TargetingSystem::IsPadOwner() const { return m_owner && m_owner->IsPlayer(); }

// The override replaces the pad, and an active aim camera overrules both.
void TargetingSystem::UpdateLockButton() {
  bool held;
  if (s_lockButtonOverride >= 0)
    held = s_lockButtonOverride != 0;
  else
    held = UserInputManager::IsPlayerInputAllowed() && GetPadButtonValue(kTargetButton, 0) != 0.0f;
  if (IsAimCameraActive()) held = false;
  m_lockButton = held;
}

// The lock is set even when this returns false; false only says that the entity is not in the
// candidate list. Setting the same target again changes nothing, so its lock time runs on.
bool TargetingSystem::SetLockedTarget(CEntity* entity) {
  if (entity == m_locked.Get()) return true;
  m_lockTime = 0.0f;
  m_locked.Set(entity);
  if (!entity) return true;
  TargetCandidate* r = FindRecord(entity);
  // Remembers whether the ped was up when locked, so RescoreLockedTarget can tell one that goes
  // down during the lock from one that was chosen already down.
  if (r && entity->IsPed()) m_lockedPedStanding = !svc::Peds().IsPedDead(entity);
  // ChooseBestCandidate passes over this target while the button is held, which makes a switch
  // land on another one. Update turns it into the released target when the button comes up.
  if (IsPadOwner() && m_lockButton && r) m_lastLocked.Set(entity);
  return r != nullptr;
}

// If no candidate qualifies, the lock becomes null and the state stays as it was.
void TargetingSystem::LockBestCandidate() {
  RescoreCandidates(true);
  SetLockedTarget(ChooseBestCandidate());
  if (m_locked.Get()) m_state = kLockLocked;
}

// m_lastLocked is left alone: Update still needs it to remember the target when the button is
// released.
void TargetingSystem::ClearLock() {
  m_lockTime = 0.0f;
  m_locked.Set(nullptr);
  m_state = kLockNone;
}

void TargetingSystem::SetLostTarget(CEntity* entity) {
  if (!entity) {
    ClearLock();
    return;
  }
  // Kept apart from the lock so that Update can take the same target back once it scores again.
  m_lost.Set(entity);
  m_locked.Set(nullptr);
  m_lockTime = 0.0f;
  m_state = kLockLost;
}

// Goes by the stored score, so it is only as recent as the last rescore.
bool TargetingSystem::IsLockedTargetValid() {
  const TargetCandidate* r = FindRecord(m_locked.Get());
  return r && r->score != kNoTargetScore;
}

void TargetingSystem::DistanceCheck(CEntity* previous, bool aim) {
  CEntity* t = m_locked.Get();
  if (!t) return;
  // The release distance is the weapon's scaled range times a factor. A range of 20 with a
  // multiplier of 1 and a factor of 1.5 lets go beyond 30, so a factor above 1 keeps a target at
  // the edge from being locked and dropped in turn.
  const float limit = m_weapon.range * GetRangeMultiplier() * ReadTuning().releaseRangeFactor;
  if ((t->GetPosition() + CVector(0.0f, 0.0f, 1.0f) - m_eye).Magnitude() > limit) {
    if (aim)
      ClearLock();
    else
      SetLostTarget(previous);
  }
}

void TargetingSystem::Update(bool force) {
  const uint32_t now = Now();
  // Done before the owner test, so the stored answer also expires for peds that no player
  // controls.
  if (m_cachedBest.Get() && now - m_cachedBestTime > 10) m_cachedBest.Set(nullptr);
  if (!IsPadOwner()) return;
  if (m_state == kLockForced) {
    CEntity* t = m_locked.Get();
    if (!t || t->GetFlag(kEfIgnoredByTargetSystem)) ClearLock();
    return;
  }
  // Taken before the rescoring below, which can clear the lock; SetLostTarget needs the target
  // held when this update began.
  CEntity* previous = m_locked.Get();
  const bool aim = IsAimCameraActive();
  UpdateLockButton();
  m_owner->facingTarget = 0;
  const Tuning tuning = ReadTuning();
  // On release the target moves to m_released for a limited time, so that pressing again soon
  // picks a different one. At time 2000 with a memory of 500 ms it expires after 2500.
  if (!m_lockButton && m_lastLocked.Get()) {
    m_released.Set(m_lastLocked.Get());
    m_releasedFlag = true;
    m_lastLocked.Set(nullptr);
    m_releaseExpiry = now + static_cast<uint32_t>(tuning.releaseMemoryMs);
  }
  const bool fresh = (m_freshTime == now && m_freshTime != 0) || m_forceFresh;
  // The flag is dropped on the first update without a fresh direction, since it selects the
  // switching cone and weights in scoring.
  if (!fresh && m_previousFresh) m_directionFlag = false;
  m_cone = aim ? m_weapon.aimConeHalfAngle : m_weapon.coneHalfAngle;
  const CVector position = m_owner->GetPosition();
  m_eye = position + CVector(0.0f, 0.0f, 1.2f);
  const CVector ownerForward = m_owner->GetMatrix().forward;
  if (aim) {
    // Angles are measured from the camera here, while m_eye stays at the owner; ScoreTarget uses
    // both.
    const CameraTransform& f = TheCamera.GetCameraTransform();
    m_origin = f.position;
    m_direction = f.forward;
  } else if (fresh && m_directionFlag) {
    // The search for the next target starts at the current one, 0.6 of the way up its height and a
    // little towards the given direction, so the push is judged as seen from the locked target.
    m_direction = m_givenDirection;
    if (CEntity* t = m_locked.Get())
      m_origin = t->GetPosition() + CVector(0.0f, 0.0f, 0.6f * t->GetHeight()) + m_direction * 0.2f;
    else
      m_origin = m_eye;
    m_cone = m_weapon.coneHalfAngle;
  } else if (fresh) {
    m_origin = m_eye;
    m_direction = m_lockButton ? ownerForward : m_givenDirection;
  } else {
    m_origin = m_eye;
    if (CEntity* t = m_locked.Get()) {
      // Without input the aim follows the lock, so the target stays in the middle of the cone when
      // the owner faces elsewhere.
      m_direction = t->GetPosition() - position;
      m_direction.Normalise();
    } else {
      m_direction = ownerForward;
    }
  }
  AimFrom(m_origin, m_eye, m_direction);
  GatherCandidates(force);
  RescoreCandidates(force);
  RescoreLockedTarget(force);
  // The last scores may have been made with the direction's own cone and weights, so they are
  // renewed without waiting out the usual 200 ms.
  if (!fresh && m_previousFresh) RescoreCandidates(true);
  m_previousFresh = fresh;

  switch (m_state) {
    case kLockNone:
      if (m_lockButton)
        LockBestCandidate();
      else if (m_locked.Get())
        ClearLock();
      break;
    case kLockLocked:
      if (!m_lockButton) {
        ClearLock();
      } else if (fresh && m_directionFlag) {
        // A direction held down moves the lock at most once every 333 ms, about three times a
        // second. If nothing else qualifies the present lock stays.
        if (now - m_lastSwitch >= 333) {
          RescoreCandidates(true);
          CEntity* best = ChooseBestCandidate();
          if (best && best != m_locked.Get()) {
            SetLockedTarget(best);
            m_lastSwitch = now;
          }
        }
        DistanceCheck(previous, aim);
      } else if (!IsLockedTargetValid()) {
        if (aim)
          ClearLock();
        else
          SetLostTarget(previous);
      } else {
        DistanceCheck(previous, aim);
      }
      break;
    case kLockLost: {
      CEntity* lost = m_lost.Get();
      const bool usable = lost && m_lockButton && !(lost->IsObject() && lost->IsDestroyed());
      const TargetCandidate* r = FindRecord(lost);
      // Read before any new choice is made: choosing sorts the records, after which r may point at
      // another entity's record.
      const bool valid = r && r->score != kNoTargetScore;
      if (usable && valid) {
        // Both memories are cleared first, since ChooseBestCandidate would otherwise pass over the
        // very target that is coming back.
        m_lastLocked.Set(nullptr);
        m_released.Set(nullptr);
        LockBestCandidate();
        if (SetLockedTarget(lost)) {
          m_state = kLockLocked;
          m_lost.Set(nullptr);
          break;
        }
      }
      if (fresh && m_directionFlag) {
        RescoreCandidates(true);
        if (CEntity* best = ChooseBestCandidate()) {
          LockBestCandidate();
          if (SetLockedTarget(best)) m_lastSwitch = now;
        }
        if (m_locked.Get()) {
          m_state = kLockLocked;
          m_lost.Set(nullptr);
          DistanceCheck(previous, aim);
        }
      } else if (!(usable && !valid)) {
        // A lost target that still exists but has no score is waited for as long as the button is
        // held. Letting go, or the target's end, drops it.
        ClearLock();
      }
      break;
    }
    case kLockForced:
      break;
  }

  if (m_lockButton) {
    // Cleared only after the switch above, so the choice made on the press still skipped the
    // released target. If it was the only one around, the next update can lock it again.
    if (m_released.Get() && m_releasedFlag) {
      m_released.Set(nullptr);
      m_releasedFlag = false;
    }
  } else if (m_released.Get() && now > m_releaseExpiry) {
    m_released.Set(nullptr);
    m_releasedFlag = false;
  }
  // Forced locks return earlier and gain no time here; the sum feeds GetLockFraction.
  if (m_lockButton && m_locked.Get()) m_lockTime += static_cast<float>(GetTimeStepInMs());
}

// Heading and pitch are derived here and nowhere else, so the direction should not be changed
// without this call. The length doesn't matter: (3, 4, 0) gives a horizontal length of 5 and a
// height of 0, a level aim.
void TargetingSystem::AimFrom(const CVector& origin, const CVector& eye, const CVector& direction) {
  m_origin = origin;
  m_eye = eye;
  m_direction = direction;
  m_aimHeading = GetHeadingToOrigin(CVector(direction.x, direction.y, 0.0f));
  m_aimPitch =
      AngleOfXY(std::sqrt(direction.x * direction.x + direction.y * direction.y), direction.z);
}

// --- Classification and scoring -------------------------------------------------------

namespace {
// A target flagged so stays out of the way until nothing better is near.
constexpr int32_t kPedFlagLowPriorityTarget = 68;
// Townsfolk and shopkeepers are spared like friends.
constexpr int32_t kFactionTownperson = 9;
constexpr int32_t kFactionShopkeep = 10;
// A ped whose model is limited in number (a named character) is spared too.
bool HasUniqueModel(const CPed* ped) {
  const CBaseModelInfo* info = CModelInfo::GetModelInfo(ped->modelIndex);
  // The kind is tested first because the cast is valid only for ped model information.
  return info && info->kind == kModelInfoPed &&
         static_cast<const CPedModelInfo*>(info)->uniqueStatus != 0;
}
}  // namespace

// The order decides: general refusals, then rules of the held weapon, then props, downed peds and
// living ones. The answer also depends on the lock button, so the same target can change kind when
// it is pressed.
TargetKind TargetingSystem::ClassifyTarget(CEntity* target) const {
  if (!target || target == m_owner) return kTargetNotTarget;
  if (m_owner && !m_owner->CanTarget(target, 0, false, false)) return kTargetNotTarget;
  if (target->GetFlag(kEfIgnoredByTargetSystem)) return kTargetNotTarget;
  const int32_t weapon = HeldWeaponModel();
  // An unset model index below zero matches nothing; otherwise it would equal the -1 of a missing
  // owner's weapon.
  auto is = [](int32_t model, int32_t named) { return named >= 0 && model == named; };
  if (is(target->modelIndex, MI_pxhoop) && !is(weapon, MI_anibball)) return kTargetNotTarget;
  if (is(weapon, MI_newsroll) && OwnerOnBike()) {
    if (is(target->modelIndex, MI_RMailbox)) return kTargetMailbox;
    // This comes before the split into peds and props, so on a bike with this weapon both kinds
    // rank alike below a mailbox.
    return m_lockButton ? kTargetLowPriority : kTargetNotTarget;
  }
  if (!target->IsPed()) {
    if (target->IsPropAnim()) return target->IsDestroyed() ? kTargetNotTarget : kTargetObject;
    return target->IsDestructible() && !target->IsDestroyed() ? kTargetObject : kTargetNotTarget;
  }
  if (svc::Peds().IsPedDead(target))
    return m_weapon.mayTargetDowned ? kTargetDowned : kTargetNotTarget;
  if (is(weapon, MI_WCamera) || is(weapon, MI_WDigCam)) return kTargetOrdinary;
  // Only a live ped has a faction, flags and a fight of its own.
  const CPed* t = LivePed(target);
  const int32_t faction = t ? t->facts.Faction : -1;
  const bool fightingMe = t && m_owner && t->target == m_owner && t->IsInCombat();
  const bool authority = t && IsAuthorityType(faction);
  const bool low = t && t->GetPedFlag(kPedFlagLowPriorityTarget) != 0;
  const bool sensitive =
      (m_owner && (m_owner->IsFriendly(target) || (t && svc::AI().InAllyChain(m_owner, t)))) ||
      (t && (HasUniqueModel(t) || t->HasNoModelStats())) || faction == kFactionTownperson ||
      faction == kFactionShopkeep;
  const bool spared = authority || low || sensitive;
  // Fighting the owner overrides the sparing rules: even a spared ped becomes a target, only of a
  // lower rank than other attackers.
  if (fightingMe) return spared ? kTargetSensitiveAttacker : kTargetAttacker;
  // Without the button, spared peds can't be picked up by accident; holding it makes them
  // available at a lower rank.
  if (!m_lockButton) return spared ? kTargetNotTarget : kTargetOrdinary;
  if (low) return kTargetLowPriority;
  return authority || sensitive ? kTargetSensitive : kTargetOrdinary;
}

float TargetingSystem::ScoreEntity(TargetKind kind, CEntity* entity,
                                   bool allowIndestructible) const {
  if (kind == kTargetNotTarget || !entity) return kNoTargetScore;
  TargetAimRecord r;
  r.kind = kind;
  r.point = entity->GetPosition();
  if (entity->IsPed())
    r.point.z += 0.5f * entity->GetHeight();
  else if (!entity->IsPropAnim() && !entity->IsDestructible() && !allowIndestructible)
    return kNoTargetScore;
  r.width = entity->GetWidth();
  r.height = entity->GetHeight();
  return ScoreTarget(r);
}

// Both angles only have to lie within their tolerance, but the yaw also costs points. At distance
// 10, half the yaw tolerance and both weights 1, the score is -10 - 0.5 * 5 = -12.5.
float TargetingSystem::ConeScore(float limit, float yawTolerance, float pitchTolerance,
                                 float distance, float heading, float pitch) const {
  if (distance > limit) return kNoTargetScore;
  const float dy = std::fabs(AngleDifference(m_aimHeading, heading));
  const float dp = std::fabs(AngleDifference(m_aimPitch, pitch));
  if (dy / yawTolerance > 1.0f || dp / pitchTolerance > 1.0f) return kNoTargetScore;
  float wd = m_weapon.distanceWeight, wy = m_weapon.yawWeight;
  if (m_directionFlag) {
    const Tuning t = ReadTuning();
    wd = t.switchDistanceWeight;
    wy = t.switchYawWeight;
  }
  return -distance * wd - wy * (dy / yawTolerance) * 5.0f;
}

namespace {
// The gaps between kinds are meant to outweigh distance and yaw: an attacker at -40 stays at -40,
// while an ordinary target at -10 falls to -1010.
float KindOffset(int32_t kind, bool button, float d2) {
  switch (kind) {
    case kTargetAttacker:
      return 0.0f;
    case kTargetOrdinary:
      return -1000.0f;
    case kTargetSensitiveAttacker:
      return -500.0f;
    case kTargetLowPriority:
      return -1500.0f;
    case kTargetSensitive:
      // Within 6 units and with the button held, a sensitive target ranks level with an ordinary
      // one.
      return button && d2 < 6.0f ? -1000.0f : -1500.0f;
    case kTargetMailbox:
      return -1000.0f;
    case kTargetObject:
      return -1500.0f;
    case kTargetDowned:
      return -1500.0f;
    default:
      return -1000.0f;
  }
}
}  // namespace

// Distance d1 is from the owner's eye and d2 from the aim's origin; they differ when the origin is
// the camera or the locked target. The main cone is tried first, then a wider set of rules for
// what stands close.
float TargetingSystem::ScoreTarget(TargetAimRecord rec) const {
  const float d1 = (rec.point - m_eye).Magnitude();
  const CVector d = rec.point - m_origin;
  const float d2 = d.Magnitude();
  const float heading = GetHeadingToOrigin(CVector(d.x, d.y, 0.0f));
  // Half the angle the target's width fills, added to the yaw tolerance so that touching its edge
  // is enough. Width 1 at distance 1 gives atan(0.5), about 27 degrees; a target at the origin
  // itself gets 90.
  const float halfWidth = d2 > 0.0f ? std::atan(rec.width / (2.0f * d2)) : kPi / 2.0f;
  const float hz = std::sqrt(d.x * d.x + d.y * d.y);
  // The bottom and top of the target as seen from the origin. At 10 units, level and 2 high, they
  // lie about 0.1 radians below and above, so halfSpan is 0.1 and the pitch is that of the middle.
  const float low = std::atan2(d.z - rec.height / 2.0f, hz);
  const float high = std::atan2(d.z + rec.height / 2.0f, hz);
  const float span = AngleDifference(low, high);
  const float halfSpan = std::fabs(span) / 2.0f;
  const float pitch = WrapAngle0To2Pi(low + span / 2.0f);
  const float m = GetRangeMultiplier(), zoom = GetZoomFactor();
  const float limit = m * (m_rangeOverride != -1.0f ? m_rangeOverride : m_weapon.range);
  const Tuning t = ReadTuning();
  if (m_directionFlag) {
    // The origin may sit on the locked target here, so the reach is also checked from the owner's
    // eye.
    if (m * m_weapon.range < d1) return kNoTargetScore;
    // Turns a full angle in degrees into half an angle in radians, narrowed by zoom: 90 degrees at
    // zoom 2 gives 22.5 degrees to each side.
    const float c = t.switchConeAngle * kPi / 180.0f * 0.5f / zoom;
    const float s =
        ConeScore(limit, t.switchYawRatio * c + halfWidth, c + halfSpan, d2, heading, pitch);
    if (s == kNoTargetScore) return kNoTargetScore;
    if (rec.kind == kTargetDowned && d1 > 2.0f) return kNoTargetScore;
    return s + KindOffset(rec.kind, m_lockButton, d2);
  }
  // Cuts out a wedge behind the aim. A blind angle of 60 degrees refuses everything more than 150
  // degrees off.
  if (std::fabs(AngleDifference(m_aimHeading, heading)) >
      kPi - t.rearBlindAngle * kPi / 180.0f * 0.5f)
    return kNoTargetScore;
  const float c = m_cone / zoom;
  const float s =
      ConeScore(limit, m_weapon.coneYawRatio * c + halfWidth, c + halfSpan, d2, heading, pitch);
  if (s != kNoTargetScore) {
    if (rec.kind == kTargetDowned && d2 > 2.0f) return kNoTargetScore;
    return s + KindOffset(rec.kind, m_lockButton, d2);
  }
  // The close-range fallback is for living peds and for aiming without the camera.
  if (IsAimCameraActive() || rec.kind == kTargetMailbox || rec.kind == kTargetObject ||
      rec.kind == kTargetDowned)
    return kNoTargetScore;
  const float nearRange =
      m_rangeOverride != -1.0f ? std::min(m_rangeOverride, m_weapon.nearRange) : m_weapon.nearRange;
  const float c2 = m_weapon.nearConeHalfAngle / zoom;
  const float s2 = ConeScore(m * nearRange, m_weapon.nearConeYawRatio * c2 + halfWidth,
                             c2 + halfSpan, d2, heading, pitch);
  if (s2 == kNoTargetScore) return kNoTargetScore;
  // These scores skip KindOffset, so an ordinary ped right beside the owner, at -3 - 200 = -203,
  // beats one in the main cone, which starts at -1000.
  const float sp = s2 - 200.0f;
  switch (rec.kind) {
    case kTargetAttacker:
      return sp;
    case kTargetSensitiveAttacker:
      return m_lockButton ? sp - 500.0f : kNoTargetScore;
    case kTargetOrdinary:
    case kTargetSensitive:
      return m_lockButton && d2 <= 1.25f ? sp : kNoTargetScore;
    case kTargetLowPriority:
      return m_lockButton && d2 <= 1.25f ? sp - 500.0f : kNoTargetScore;
    default:
      return kNoTargetScore;
  }
}

// --- Sight ----------------------------------------------------------------------------

void TargetingSystem::RefreshVisibility(TargetCandidate& r, float jitter) {
  const uint32_t now = Now();
  CEntity* e = r.entity;
  // One test per record and game time is enough, however many callers ask; a time of zero means
  // never tested.
  if (!e || (r.lastTest == now && r.lastTest != 0)) return;
  const float h = e->GetHeight();
  CVector end = e->GetPosition() + CVector(0.0f, 0.0f, (e->IsPed() ? 0.8f : 0.5f) * h);
  CVector offset;
  if (e->IsPed()) {
    // The ray is shifted at random so that repeated tests probe different parts of the body, more
    // in height than sideways. A height of 1.8 and a jitter of 0.3 give 0.06 sideways and 0.18 up
    // or down.
    const float s = h * jitter / 9.0f;
    offset = CVector(RandomFloatInRange(-s, s), RandomFloatInRange(-s, s),
                     RandomFloatInRange(-3.0f * s, 3.0f * s));
  } else {
    const float s = h * jitter / 3.0f;
    offset =
        CVector(RandomFloatInRange(-s, s), RandomFloatInRange(-s, s), RandomFloatInRange(-s, s));
  }
  const CVector start = m_eye + offset;
  end += offset;
  CColContact contact;
  CEntity* hit = nullptr;
  // The target and the owner carry the next query's stamp: the test skips them.
  const uint16_t stamp = static_cast<uint16_t>(GetQueryStamp() + 1);
  e->scanStamp = stamp;
  if (m_owner) m_owner->scanStamp = stamp;
  const bool blocked = CWorld::FindFirstLineHit(start, end, contact, hit, 0x4B, false, 0);
  // Bits 1 (in sight) and 2 (on screen) are decided anew; bit 4 belongs to the gathering and has
  // to survive.
  r.flags = static_cast<uint8_t>(r.flags & ~3u);
  r.lastTest = now;
  if (!blocked) {
    r.flags |= 1;
    r.lastInSight = now;
  }
  const CVector centre = e->GetPosition() + CVector(0.0f, 0.0f, 0.5f * h);
  if (TheCamera.IsPointVisible(centre, 0.5f * e->GetWidth())) {
    r.flags |= 2;
    r.lastOnScreen = now;
  }
}

bool TargetingSystem::IsCandidateVisible(TargetCandidate& r, bool requireOnScreen) {
  const uint32_t now = Now();
  // Sight is tested again only after 500 ms, and a good result lasts 300 ms past a failed test.
  // Seen at 1000 and blocked at 1200, the candidate counts as in sight up to 1299.
  if (now - r.lastTest > 500) RefreshVisibility(r, 0.3f);
  const bool inSight = (r.flags & 1) || now - r.lastInSight < 300;
  if (!requireOnScreen) return inSight;
  return inSight && ((r.flags & 2) || now - r.lastOnScreen < 300);
}

void TargetingSystem::SelectTossTarget() {
  CPed* partner = m_owner ? m_owner->GetGrapplePartner() : nullptr;
  if (!partner) return;
  const int32_t was = partner->GetPedFlag(kPedFlagLowPriorityTarget);
  partner->SetPedFlag(kPedFlagLowPriorityTarget, 1);
  RescoreCandidates(true);
  CEntity* best = ChooseBestCandidate();
  partner->SetPedFlag(kPedFlagLowPriorityTarget, was != 0 ? 1 : 0);
  RescoreCandidates(true);
  m_toss.Set(best != partner ? best : nullptr);
}

bool TargetingSystem::IsTargetable(CEntity* entity) {
  if (!entity) return false;
  const TargetKind kind = ClassifyTarget(entity);
  if (kind == kTargetNotTarget || !(ScoreEntity(kind, entity, false) < 1.0e11f)) return false;
  // The stored score includes the sight test, which ScoreEntity leaves out. An entity that was not
  // gathered is therefore never targetable.
  const TargetCandidate* r = FindRecord(entity);
  return r && r->score != kNoTargetScore;
}

bool TargetingSystem::IsTargetVisible(CEntity* entity, bool requireOnScreen) {
  TargetCandidate* r = FindRecord(entity);
  return r && IsCandidateVisible(*r, requireOnScreen);
}

// --- Gather, rescore, choose ----------------------------------------------------------

void TargetingSystem::GatherCandidates(bool force) {
  const uint32_t now = Now();
  // Walking the whole ped pool is limited to once every 500 ms unless forced.
  if (!force && now - m_lastGather <= 500 && m_lastGather != 0) return;
  m_lastGather = now;
  // The marks are cleared here, set again by AddCandidate, and whatever stays unmarked is removed
  // at the end.
  for (int32_t i = 0; i < m_count; ++i) m_candidates[i].flags &= static_cast<uint8_t>(~4u);
  const float r = GetRangeMultiplier() * m_weapon.range;
  if (CPool* pool = CPools::GetPedPool()) {
    for (int32_t i = pool->GetSize() - 1; i >= 0; --i) {
      if (pool->IsFreeSlot(i)) continue;
      auto* ped = static_cast<CEntity*>(pool->GetAt(i));
      if (!ped || ped == m_owner) continue;
      CVector d = ped->GetPosition() - m_eye;
      // Measures to a point one unit above the ped's position, as DistanceCheck does.
      d.z += 1.0f;
      if (d.MagnitudeSqr() < r * r) AddCandidate(ped);
    }
  }
  GatherBreakables(r);
  // The prop the owner acts on counts wherever it stands, while it can break.
  if (m_owner)
    if (CEntity* prop = m_owner->propTarget.Get(); prop && prop->IsDestructible())
      AddCandidate(prop);
  // Also drops records whose entity has been deleted since the last gather.
  for (int32_t i = m_count - 1; i >= 0; --i)
    if (!m_candidates[i].entity || !(m_candidates[i].flags & 4)) RemoveCandidate(i);
}

bool TargetingSystem::IsTargetableBreakable(CEntity* e) const {
  if (e->GetFlag(kEfProjectile)) return false;
  auto is = [](int32_t model, int32_t named) { return named >= 0 && model == named; };
  if (e->IsPropAnim()) {
    // Prop models carry no targetable flag of their own yet: each prop-anim
    // with model information passes, and the rules below decide.
    if (!CModelInfo::GetModelInfo(e->modelIndex)) return false;
    if (!e->IsDestructible() && !svc::Effects().PropOnFire(e) && !is(e->modelIndex, MI_pxhoop) &&
        !is(e->modelIndex, MI_pxtarg2))
      return false;
    return !(m_owner && m_owner->IsPlayer() && is(e->modelIndex, MI_pxtarget));
  }
  if (!e->IsDestructible()) return false;
  const CObjectDataRecord* record = CObjectData::GetRecord(e->modelIndex);
  // Only models whose record has this bit set take part; the numeric limit below is then put to
  // the object's own threshold.
  if (!record || !(record->threshold & 0x8000)) return false;
  return static_cast<int16_t>(e->GetDestructionThreshold()) <= 299;
}

void TargetingSystem::GatherBreakables(float range) {
  // Caps the reach for props at 50 units, whatever the weapon's range or zoom.
  const float r = std::clamp(range, 0.0f, 50.0f);
  CVector forward(m_direction.x, m_direction.y, 0.0f);
  if (m_owner) m_owner->GetForward(forward);
  const int32_t x0 = GetSectorIndexUnclamped(m_eye.x), y0 = GetSectorIndexUnclamped(m_eye.y);
  const int32_t x1 = GetSectorIndexUnclamped(m_eye.x + forward.x * r);
  const int32_t y1 = GetSectorIndexUnclamped(m_eye.y + forward.y * r);
  // Takes the sectors at both ends of the reach and, when they differ in x and y, the two that
  // complete the rectangle: (3,5) and (4,6) add (3,6) and (4,5).
  int32_t cells[4][2] = {{x0, y0}};
  int32_t n = 1;
  if (x0 != x1 || y0 != y1) {
    cells[n][0] = x1, cells[n][1] = y1, ++n;
    if (x0 != x1 && y0 != y1) {
      cells[n][0] = x0, cells[n][1] = y1, ++n;
      cells[n][0] = x1, cells[n][1] = y0, ++n;
    }
  }
  // A new stamp lets StampEntity turn away an object already met, since one object can be listed
  // in several sectors.
  AdvanceQueryStamp();
  for (int32_t c = 0; c < n; ++c) {
    const int32_t x = cells[c][0], y = cells[c][1];
    // The indices are unclamped, so an owner near the edge of the map can produce sectors that
    // don't exist.
    if (x < 0 || x >= kSectorsX || y < 0 || y >= kSectorsY) continue;
    for (PtrNode* node = GetSector(x, y)->lists[kSectorListObjects]; node;
         node = GetNextPtrNode(node)) {
      CEntity* e = GetPtrNodeEntity(node);
      if (!e || !StampEntity(e) || e == m_owner) continue;
      if (IsTargetableBreakable(e)) AddCandidate(e);
    }
  }
}

void TargetingSystem::RescoreCandidates(bool force) {
  const uint32_t now = Now();
  // A second call at the same game time does nothing, even when forced.
  if (m_lastRescore == now && m_lastRescore != 0) return;
  if (!force && now - m_lastRescore <= 200 && m_lastRescore != 0) return;
  m_lastRescore = now;
  for (int32_t i = 0; i < m_count; ++i) {
    TargetCandidate& r = m_candidates[i];
    const TargetKind kind = ClassifyTarget(r.entity);
    float s = ScoreEntity(kind, r.entity, false);
    if (s != kNoTargetScore) {
      if (now - r.lastTest > 500) RefreshVisibility(r, 0.3f);
      // The score alone knows only angles and distance; here a candidate out of sight for 300 ms
      // is ruled out.
      if (now - r.lastInSight >= 300 && !(r.flags & 1)) s = kNoTargetScore;
      // While switching by direction a candidate must also be on screen, or have been so in the
      // last 300 ms.
      if (s != kNoTargetScore && m_lockButton && m_directionFlag && !IsCandidateVisible(r, true))
        s = kNoTargetScore;
    }
    r.kind = kind;
    r.score = s;
  }
}

// Runs after RescoreCandidates so that its milder sight rule has the last word on the locked
// target's record.
void TargetingSystem::RescoreLockedTarget(bool force) {
  CEntity* t = m_locked.Get();
  const uint32_t now = Now();
  if (!t || (!force && now - m_lastLockedRescore <= 10 && m_lastLockedRescore != 0)) return;
  m_lastLockedRescore = now;
  TargetCandidate* r = FindRecord(t);
  if (!r) return;
  const TargetKind kind = ClassifyTarget(t);
  float s = ScoreEntity(kind, t, false);
  if (t->IsPed()) {
    const bool downed = svc::Peds().IsPedDead(t);
    // A ped that goes down during the lock ends it, but one that was down when locked may be kept.
    if (m_lockButton && m_lockedPedStanding && downed) {
      ClearLock();
      return;
    }
    m_lockedPedStanding = !downed;
  }
  if (s != kNoTargetScore) {
    RefreshVisibility(*r, 1.0f);
    // The lock survives 2000 ms behind cover, where other candidates get only 300.
    if (now - r->lastInSight > 2000) s = kNoTargetScore;
  }
  r->kind = kind;
  r->score = s;
}

CEntity* TargetingSystem::ChooseBestCandidate() {
  if (m_count == 0) return nullptr;
  // The sort moves records, and a safe reference knows its slot's address: each entity
  // forgets its slot before the sort and learns the new one after it.
  for (int32_t i = 0; i < m_count; ++i) ReleaseSafeReference(&m_candidates[i].entity);
  // Highest score first; equal scores keep no defined order.
  std::sort(m_candidates, m_candidates + m_count,
            [](const TargetCandidate& a, const TargetCandidate& b) { return a.score > b.score; });
  for (int32_t i = 0; i < m_count; ++i) {
    CEntity* e = m_candidates[i].entity;
    m_candidates[i].entity = nullptr;
    SetEntitySafeReference(&m_candidates[i].entity, e);
  }
  // The list is sorted, so if the first record has no score none has.
  if (m_candidates[0].score == kNoTargetScore) return nullptr;
  bool skipLow = false;
  const uint32_t now = Now();
  for (int32_t i = 0; i < m_count; ++i) {
    TargetCandidate& r = m_candidates[i];
    if (!r.entity) continue;
    const bool low =
        r.kind == kTargetLowPriority || r.kind == kTargetSensitive || r.kind == kTargetObject;
    if (low && skipLow) continue;
    if (m_lockButton) {
      if (r.entity == m_lastLocked.Get()) continue;
      if (r.entity == m_released.Get()) {
        // Once the released target has been passed over, low-ranking kinds after it are skipped
        // too; the new press should not fall back to a lesser target.
        skipLow = true;
        continue;
      }
    }
    if (now - r.lastTest > 500) RefreshVisibility(r, 0.3f);
    // The test just made can be newer than the score, so sight is checked again before the record
    // is returned.
    if (now - r.lastInSight >= 300 && !(r.flags & 1)) continue;
    if (r.score != kNoTargetScore) return r.entity;
  }
  return nullptr;
}

// --- The systems of the peds ----------------------------------------------------------

TargetingSystem* TargetingSystemOf(const CEntity* ped) {
  // Makes the system on first demand. Null comes back for a non-ped, a full table or a full pool,
  // so callers have to cope with it.
  if (!IsPedEntity(ped)) return nullptr;
  ForgetSystemsOfOldPools();
  EntryHint& hint = HintOf(ped);
  if (hint.ped == ped) {
    if (hint.entry < 0) {
      if (hint.releases == g_releases) return nullptr;
    } else if (const SystemEntry& e = g_systems[hint.entry]; e.system && e.owner == ped) {
      return e.system;
    }
  }
  for (int8_t i = 0; i < int8_t(std::size(g_systems)); ++i) {
    const SystemEntry& e = g_systems[i];
    if (e.system && e.owner == ped) {
      hint = {ped, i, 0};
      return e.system;
    }
  }
  // Reached only when the first walk found no entry for this ped, which keeps a ped from owning
  // two systems.
  for (int8_t i = 0; i < int8_t(std::size(g_systems)); ++i) {
    SystemEntry& e = g_systems[i];
    if (e.system) continue;
    auto* owner = const_cast<CPed*>(static_cast<const CPed*>(ped));
    auto* system = new TargetingSystem(owner);
    // No hint is stored here, so the next call tries the pool again.
    if (!system) return nullptr;
    e.system = system;
    SetEntitySafeReference(&e.owner, const_cast<CEntity*>(ped));
    hint = {ped, i, 0};
    // A target kept while no system was free is the system's from now on:
    // the ped's target has one store at a time.
    if (CEntity* held = owner->heldTarget.Get()) {
      owner->heldTarget.Set(nullptr);
      system->SetTarget(held);
    }
    return system;
  }
  hint = {ped, -1, g_releases};
  return nullptr;
}

// Without all, only systems whose owner has been deleted are released; with it, every one.
void ReleaseTargetingSystems(bool all) {
  // Raised even if nothing turns out to be free: an outdated "none free" hint then merely costs
  // one more walk.
  ++g_releases;
  if (!CPools::IsInitialised()) {
    // The pools went first: the shut-down had released the systems.
    for (SystemEntry& e : g_systems) e = SystemEntry{};
    return;
  }
  ForgetSystemsOfOldPools();
  for (SystemEntry& e : g_systems) {
    if (!e.system || (e.owner && !all)) continue;
    delete e.system;
    e.system = nullptr;
    SetEntitySafeReference(&e.owner, nullptr);
  }
}

void ReleaseTargetingSystemOf(const CEntity* ped) {
  if (!ped || !CPools::IsInitialised()) return;
  ForgetSystemsOfOldPools();
  for (SystemEntry& e : g_systems) {
    if (!e.system || e.owner != ped) continue;
    // Lets peds that were refused for want of an entry try again.
    ++g_releases;
    delete e.system;
    e.system = nullptr;
    SetEntitySafeReference(&e.owner, nullptr);
  }
}

// Mixes only states and counts, no addresses, which would differ from run to run. Each value is
// folded into the result before the next, so the order of the entries matters.
uint64_t HashTargetingState(uint64_t h) {
  // Systems whose pools have ended are forgotten, never read.
  if (!CPools::IsInitialised()) ReleaseTargetingSystems(true);
  ForgetSystemsOfOldPools();
  auto mix = [&h](uint64_t v) { h = (h ^ v) * 1099511628211ull; };
  for (const SystemEntry& e : g_systems) {
    if (!e.system) continue;
    mix(static_cast<uint64_t>(e.system->GetLockState()));
    mix(e.system->GetTarget() != nullptr);
    mix(static_cast<uint64_t>(e.system->CandidateCount()));
  }
  return h;
}
