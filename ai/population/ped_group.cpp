/*
 * Holds peds in fixed member slots and stands the members of a point-of-interest group in a ring.
 * The slot number ties it together: AddMember takes the first empty slot, and the same number
 * picks the ped's stand position and its in-place flag. BuildStandPositions lays out the ring at
 * construction; UpdateMember then walks one member to its place and, once it has stopped, asks it
 * to turn. Groups live in a pool created on first use, which FindPedGroupOf scans for a ped's
 * group.
 */
#include "ai/population/ped_group.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "app/core/general_maths.h"
#include "app/core/pool.h"
#include "peds/ped.h"
#include "peds/ped_mover.h"
#include "platform/crand.h"
#include "world/entities/points_of_interest.h"

namespace {
constexpr float kRingTurn = 6.2831855f;
constexpr float kStandSpeed = 0.3f;
constexpr float kStandRadius = 0.3f;

// Gives the holder without creating the pool, so counting, searching and deleting do not bring one
// into being.
std::unique_ptr<CPool>& PoolHolder() {
  static std::unique_ptr<CPool> pool;
  return pool;
}

// 1 for a placed point of interest, 2 for one made at run time.
int32_t KindOf(const CPOI* poi) {
  if (!poi) return 0;
  if (const auto* d = dynamic_cast<const CDynamicPOI*>(poi)) return d->GetKind();
  return dynamic_cast<const CStaticPOI*>(poi) ? 1 : 0;
}

CVector Flat(const CVector& v) { return CVector(v.x, v.y, 0.0f); }
}  // namespace

CPool* POIGroupPool() {
  std::unique_ptr<CPool>& pool = PoolHolder();
  if (!pool) {
    pool = std::make_unique<CPool>();
    pool->Create(CPOIGroup::kPoolSize, sizeof(CPOIGroup), "POIGroup");
  }
  return pool.get();
}

void ReleasePOIGroups() {
  std::unique_ptr<CPool>& pool = PoolHolder();
  if (!pool) return;
  // Each delete hands its slot back through operator delete, which needs the pool, so the pool
  // itself goes last.
  for (int32_t i = 0; i < pool->GetCapacity(); ++i)
    if (auto* g = static_cast<CPOIGroup*>(pool->GetAt(i))) delete g;
  pool.reset();
}

int32_t CountPOIGroups() { return PoolHolder() ? PoolHolder()->GetNoOfUsedSpaces() : 0; }

CPedGroup* FindPedGroupOf(const CPed* ped) {
  CPool* pool = PoolHolder().get();
  if (!ped || !pool) return nullptr;
  for (int32_t i = 0; i < pool->GetCapacity(); ++i)
    if (auto* g = static_cast<CPOIGroup*>(pool->GetAt(i)); g && g->IsMember(ped)) return g;
  return nullptr;
}

// --- CPedGroup ------------------------------------------------------------------------------

CPedGroup::CPedGroup(int32_t cap, int32_t secondValue, int32_t factionValue, int32_t creator)
    : capacity(std::min(cap, kMaxMembers)),
      second(secondValue),
      faction(factionValue),
      creatorValue(creator) {
  // A negative capacity gives no slots, and IsFull then holds at once; a capacity of 25 has been
  // cut to 10.
  slotCount = static_cast<uint32_t>(std::max(capacity, 0));
}

CPedGroup::~CPedGroup() {
  for (SafeEntityRef& m : members) m.Set(nullptr);
  speechPartner.Set(nullptr);
}

bool CPedGroup::IsFull() const { return CountMembers() >= capacity; }

int32_t CPedGroup::GetFaction() const { return faction; }

int32_t CPedGroup::CountMembers() const {
  int32_t n = 0;
  for (uint32_t i = 0; i < slotCount; ++i) n += members[i].Get() ? 1 : 0;
  return n;
}

CPed* CPedGroup::GetMember(int32_t index) const {
  // The index drops only at occupied slots: with slot 0 empty, A in 1 and B in 2, index 1 returns
  // B.
  for (uint32_t i = 0; i < slotCount; ++i)
    if (CEntity* e = members[i].Get(); e && index-- == 0) return static_cast<CPed*>(e);
  return nullptr;
}

CPed* CPedGroup::GetSlot(int32_t slot) const {
  if (slot < 0 || static_cast<uint32_t>(slot) >= slotCount) return nullptr;
  return static_cast<CPed*>(members[slot].Get());
}

int32_t CPedGroup::SlotOf(const CPed* ped) const {
  if (!ped) return -1;
  for (uint32_t i = 0; i < slotCount; ++i)
    if (members[i].Get() && members[i].Get() == static_cast<const CEntity*>(ped))
      return static_cast<int32_t>(i);
  return -1;
}

bool CPedGroup::IsMember(const CPed* ped) const { return SlotOf(ped) >= 0; }

void CPedGroup::AddMember(CPed* ped) {
  // Tested before the old group is left, so a refused ped keeps its place there. IsFull is
  // virtual, so a closed group refuses as well.
  if (!ped || IsFull() || IsMember(ped)) return;
  if (CPedGroup* old = FindPedGroupOf(ped); old && old != this) old->RemoveMember(ped);
  for (uint32_t i = 0; i < slotCount; ++i)
    if (!members[i].Get()) {
      members[i].Set(ped->AsEntity());
      return;
    }
}

void CPedGroup::RemoveMember(CPed* ped) {
  const int32_t slot = SlotOf(ped);
  if (slot >= 0) members[slot].Set(nullptr);
}

// --- CPOIGroup ------------------------------------------------------------------------------

void* CPOIGroup::operator new(size_t) noexcept { return POIGroupPool()->New(); }

void CPOIGroup::operator delete(void* p) {
  if (p && PoolHolder() && PoolHolder()->Contains(p)) PoolHolder()->Delete(p);
}

CPOIGroup::CPOIGroup() : CPedGroup(kMaxMembers, 1, kNoFaction, 0) { BuildStandPositions(0.0f); }

CPOIGroup::CPOIGroup(const CVector& at, float angle, int32_t cap, int32_t factionValue,
                     int32_t creator, float ringRadius)
    : CPedGroup(cap, 1, factionValue, creator), centre(at), startAngle(angle) {
  // The poi pointer is still null here, so the placed-point angle in BuildStandPositions applies
  // only to a build run after it is set.
  BuildStandPositions(ringRadius);
}

bool CPOIGroup::IsFull() const { return closed || CPedGroup::IsFull(); }

int32_t CPOIGroup::GetFaction() const {
  if (const CPed* first = GetMember(0)) return first->facts.Faction;
  return faction;
}

void CPOIGroup::RemoveAllMembers() {
  for (SafeEntityRef& m : members) m.Set(nullptr);
}

bool CPOIGroup::HasMemberOfModel(int32_t model) const {
  for (uint32_t i = 0; i < slotCount; ++i)
    if (CEntity* e = members[i].Get(); e && e->modelIndex == model) return true;
  return false;
}

void CPOIGroup::BuildStandPositions(float radius) {
  standCount = 0;
  const int32_t n = capacity;
  if (n <= 0) return;
  const float step = kRingTurn / static_cast<float>(n);
  // Zero asks for a default that grows with capacity: 4 places give a radius of 1.3, a quarter
  // turn apart.
  if (radius == 0.0f) radius = static_cast<float>(n) * 0.5f * 0.65f;
  float angle = startAngle;
  // Zero means no chosen angle, so the ring gets a random turn.
  if (startAngle == 0.0f)
    angle = static_cast<float>(plat::CRand()) / static_cast<float>(plat::kCRandMax) * kRingTurn;
  // A placed point keeps its start angle even when that is zero, overriding the random turn.
  if (KindOf(poi) == 1) angle = WrapAngle0To2Pi(startAngle);
  for (int32_t i = 0; i < n && i < kMaxMembers; ++i) {
    standPositions[standCount++] =
        centre + CVector(std::cos(angle), std::sin(angle), 0.0f) * radius;
    angle += step;
  }
}

bool CPOIGroup::GetStandPosition(const CPed* member, CVector& position, CVector& toCentre) const {
  const int32_t slot = SlotOf(member);
  if (slot < 0 || slot >= standCount) return false;
  position = standPositions[slot];
  toCentre = centre - position;
  toCentre.Normalise();
  return true;
}

// Scans in the same order as AddMember, so this is the place a ped added next would get. Nothing
// is reserved, and toCentre keeps its full length, unlike in GetStandPosition.
bool CPOIGroup::GetFreeStandPosition(CVector& position, CVector& toCentre) const {
  for (uint32_t i = 0; i < slotCount && static_cast<int32_t>(i) < standCount; ++i)
    if (!members[i].Get()) {
      position = standPositions[i];
      toCentre = centre - position;
      return true;
    }
  return false;
}

void CPOIGroup::SetStandPosition(const CPed* member, const CVector& position) {
  const int32_t slot = SlotOf(member);
  if (slot >= 0 && slot < standCount) standPositions[slot] = position;
}

bool CPOIGroup::IsInPlace(const CPed* member) const {
  const int32_t slot = SlotOf(member);
  return slot >= 0 && inPlace[slot] != 0;
}

bool CPOIGroup::UpdateMember(CPed* member) {
  CVector stand, toCentre;
  if (!GetStandPosition(member, stand, toCentre)) return false;
  const CVector v = member->GetPosition() - stand;
  CVector target = stand;
  const int32_t kind = KindOf(poi);
  if (kind == 1) {
    // At a placed point the member goes to the point itself, not to the ring, and faces opposite
    // to startAngle: an angle of 0 gives the direction (-1, 0).
    toCentre = CVector(std::cos(startAngle + 3.14159265f), std::sin(startAngle + 3.14159265f), 0);
    target = poi->GetPosition();
  }
  // Squared distance from the stand position less 0.05 squared; above 0.5, so beyond about 0.71,
  // the mover gets flags 28 instead of 20.
  const float far = v.x * v.x + v.y * v.y + v.z * v.z - 0.0025f;
  PedMover mover(member);
  // The mover reports an order in hand even on arrival: within the arrival
  // radius the member counts as there.
  const CVector left = member->GetPosition() - target;
  const bool arrived = left.x * left.x + left.y * left.y <= kStandRadius * kStandRadius;
  const bool moving =
      mover.MoveTo(target, far > 0.5f ? 28u : 20u, kStandSpeed, kStandRadius, nullptr, 0) &&
      !arrived;
  CVector forward;
  member->GetForward(forward);
  const CVector f = Flat(forward);
  const float facing = f.x * toCentre.x + f.y * toCentre.y;
  const int32_t slot = SlotOf(member);
  // A facing of 0.9 allows about 26 degrees off. A member still turning is not in place yet, and a
  // point of any kind but 1 or 2 never counts.
  inPlace[slot] = !moving && facing >= 0.9f && (kind == 1 || kind == 2 || !poi) ? 1 : 0;
  // True means the member has a place here, not that it has reached it.
  if (moving) return true;
  PedActionRequests& r = *member->Requests();
  r.IntentionDirection[0] = r.FaceDirection[0] = toCentre.x;
  r.IntentionDirection[1] = r.FaceDirection[1] = toCentre.y;
  r.IntentionDirection[2] = r.FaceDirection[2] = 0.0f;
  r.IntentionSpeed = 0.0f;
  return true;
}
