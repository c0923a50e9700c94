/*
 * Keeps both sides of the tie between peds and points of interest: a POI holds its peds in ten
 * slots, and a table of ped links answers the other way round which POI a ped uses. AddPed and
 * AttachGroup write both sides; ReleaseSlot clears both and tells the AI or the ped service on the
 * way. Dynamic POIs take their memory from a pool that has to be opened first. Allocating,
 * freeing, counting and resetting them go through GetDynamicPOIPool, which gives null while that
 * pool is closed.
 */
#include "world/entities/points_of_interest.h"

#include <algorithm>
#include <new>

#include "platform/log.h"
#include "app/core/pool.h"
#include "services/ai_service.h"
#include "services/ped_service.h"
#include "world/entities/poi_lists.h"

namespace {

bool ValidSlot(int32_t index) {
  if (index >= 0 && index < CPOI::kSlots) return true;
  plat::Log("CPOI: slot %d does not exist; release refused", index);
  return false;
}

}  // namespace

// --- The peds' links -----------------------------------------------------------

namespace {

// More links than the ped pool has peds are never needed.
constexpr int32_t kPedLinkCapacity = 256;

// An entry is in use while `poi` is set and `ped` still resolves; when either is missing,
// SetPedPOI may give the entry to another ped.
struct PedLink {
  SafeEntityRef ped;
  CPOI* poi = nullptr;
};

PedLink* PedLinks() {
  static PedLink* links = new PedLink[kPedLinkCapacity];
  return links;
}

// Links are taken lowest first, so none past the highest ever taken is set:
// look-ups, asked for every ped each frame, stop there.
int32_t g_linksUsed = 0;

PedLink* FindLink(const CEntity* ped) {
  if (!ped) return nullptr;
  PedLink* links = PedLinks();
  for (int32_t i = 0; i < g_linksUsed; ++i)
    if (links[i].poi && links[i].ped.Get() == ped) return &links[i];
  return nullptr;
}

}  // namespace

CPOI* GetPedPOI(const CEntity* ped) {
  const PedLink* link = FindLink(ped);
  return link ? link->poi : nullptr;
}

// A ped has at most one link, since an existing one is looked up first and overwritten. The slots
// of the POI it named before are not touched. Freed entries are used again: with entries 0-2 taken
// and 1 cleared, the next ped gets 1 and g_linksUsed stays 3.
bool SetPedPOI(CEntity* ped, CPOI* poi) {
  if (!ped) return false;
  PedLink* link = FindLink(ped);
  if (!poi) {
    if (link) {
      link->ped.Set(nullptr);
      link->poi = nullptr;
    }
    return true;
  }
  PedLink* links = PedLinks();
  // A link whose ped went is free again.
  for (int32_t i = 0; !link && i < kPedLinkCapacity; ++i)
    if (!links[i].poi || !links[i].ped.Get()) {
      link = &links[i];
      g_linksUsed = std::max(g_linksUsed, i + 1);
    }
  if (!link) {
    plat::Log("CPOI: all %d ped links are taken; the ped keeps no POI", kPedLinkCapacity);
    return false;
  }
  link->ped.Set(ped);
  // If the reference did not take the ped, `poi` stays null as well, so the entry still counts as
  // free and the caller gets false.
  link->poi = link->ped.Get() ? poi : nullptr;
  return link->poi != nullptr;
}

int32_t CountPedPOILinks() {
  int32_t n = 0;
  const PedLink* links = PedLinks();
  for (int32_t i = 0; i < g_linksUsed; ++i) n += links[i].poi && links[i].ped.Get() ? 1 : 0;
  return n;
}

void ClearPedPOILinks() {
  PedLink* links = PedLinks();
  for (int32_t i = 0; i < kPedLinkCapacity; ++i) {
    links[i].ped.Set(nullptr);
    links[i].poi = nullptr;
  }
  g_linksUsed = 0;
}

// --- POIs ------------------------------------------------------------------------

CPOI::~CPOI() {
  // Only links are dropped here; handing slots and group back to the AI is the work of
  // ReleaseAllSlots and ReleaseGroup.
  PedLink* links = PedLinks();
  for (int32_t i = 0; i < g_linksUsed; ++i) {
    if (links[i].poi != this) continue;
    links[i].ped.Set(nullptr);
    links[i].poi = nullptr;
  }
}

bool CPOI::CanPedUse(CEntity* ped) { return ped && svc::AI().CanPedUsePOI(this, ped); }

void CPOI::ReleaseSlot(int32_t index) {
  if (!ValidSlot(index)) return;
  // The AI is called while the slot still names the ped, so the slot must not be cleared before
  // it.
  if (CEntity* ped = slots[index].ped.Get()) {
    // The AI gives the ped its next order and hands it back to the population.
    svc::AI().ReleasePOISlot(this, index);
    // A ped whose link names another POI by now keeps that link.
    if (GetPedPOI(ped) == this) SetPedPOI(ped, nullptr);
  }
  slots[index].ped.Set(nullptr);
  slots[index].releaseToPopulation = true;
}

bool CPOI::AddPed(CEntity* ped, bool releaseToPopulation) {
  if (!ped) return false;
  if (group && !svc::AI().POIGroupsEnabled()) return false;
  if (noProducedPeds && svc::AI().IsPopulationPed(ped)) return false;
  // With `maximum` 4 only slots 0-3 are tried; with 0, or anything above ten, all ten are.
  const int32_t usable = UsableSlots();
  for (int32_t i = 0; i < usable; ++i) {
    if (slots[i].ped.Get()) continue;
    slots[i].ped.Set(ped);
    slots[i].releaseToPopulation = releaseToPopulation;
    if (group) svc::AI().POIGroupAddMember(group, ped);
    SetPedPOI(ped, this);
    return true;
  }
  return false;
}

void CPOI::RemovePed(CEntity* ped) {
  if (!ped) return;
  // Searches all ten slots rather than the usable ones, because AttachGroup places members without
  // regard to `maximum`.
  for (int32_t i = 0; i < kSlots; ++i) {
    if (slots[i].ped.Get() != ped) continue;
    if (group) svc::AI().POIGroupRemoveMember(group, ped);
    ReleaseSlot(i);
    return;
  }
}

void CPOI::ReleaseAllSlots() {
  for (int32_t i = 0; i < kSlots; ++i)
    if (slots[i].ped.Get()) ReleaseSlot(i);
}

void CPOI::SetSlotFlag(CEntity* ped, bool releaseToPopulation) {
  for (POISlot& slot : slots)
    if (ped && slot.ped.Get() == ped) slot.releaseToPopulation = releaseToPopulation;
}

// Looks at the usable slots only, while CountOccupied counts all ten: with `maximum` 4 and a
// single ped in slot 6, the count is 1 and the POI is not full.
bool CPOI::IsFull() const {
  const int32_t usable = UsableSlots();
  for (int32_t i = 0; i < usable; ++i)
    if (!slots[i].ped.Get()) return false;
  return true;
}

int32_t CPOI::CountOccupied() const {
  int32_t n = 0;
  for (const POISlot& slot : slots) n += slot.ped.Get() ? 1 : 0;
  return n;
}

void CPOI::AttachGroup(CPOIGroup* newGroup) {
  ReleaseAllSlots();
  if (!newGroup) return;
  // Slot numbers follow the group's own, so gaps stay: members 0 and 2 leave slot 1 empty.
  for (int32_t i = 0; i < kSlots; ++i) {
    CEntity* member = svc::AI().POIGroupSlot(newGroup, i);
    if (!member) continue;
    slots[i].ped.Set(member);
    SetPedPOI(member, this);
  }
  hasGroup = true;
  group = newGroup;
}

void CPOI::SetActive(bool on) {
  if (!on) {
    // Slots go first, while `group` is still set; ReleaseGroup then clears the pointer.
    ReleaseAllSlots();
    const bool pooled = CPOIStore::IndexOf(this) >= 0;
    if (type != 3 || pooled) ReleaseGroup();
  }
  active = on;
}

// The copy constructor and assignment are deleted, so a setting added to the class is copied only
// if it is added to this list too.
void CPOI::CopySettingsFrom(const CPOI& other) {
  SetPosition(other.GetPosition());
  SetHeading(other.GetHeading());
  facing = other.facing;
  type = other.type;
  typeValue = other.typeValue;
  gender = other.gender;
  pedType = other.pedType;
  exitObjective = other.exitObjective;
  maximum = other.maximum;
  active = other.active;
  noProducedPeds = other.noProducedPeds;
}

void CStaticPOI::CopySettingsFrom(const CStaticPOI& other) {
  CPOI::CopySettingsFrom(other);
  nameKey = other.nameKey;
  for (int32_t i = 0; i < 12; ++i) periods[i] = other.periods[i];
  radius = other.radius;
  ipl = other.ipl;
  overrideLimit = other.overrideLimit;
  useRadius = other.useRadius;
  ignorePopulation = other.ignorePopulation;
}

void CPOI::ReleaseGroup() {
  if (!group) return;
  // The AI gets the group before the pointer is cleared; a second call then returns at once.
  svc::AI().ReleasePOIGroup(group, this);
  group = nullptr;
  hasGroup = false;
}

bool CStaticPOI::CanPedUse(CEntity* ped) {
  // Type 2 or 16 goes on to the AI's own test; -1 and 3-15 are refused without asking it.
  if (!ped || type == -1 || (type >= 3 && type <= 15)) return false;
  return CPOI::CanPedUse(ped);
}

void CDynamicPOI::ReleaseSlot(int32_t index) {
  if (!ValidSlot(index)) return;
  CEntity* ped = slots[index].ped.Get();
  if (!ped) return;
  svc::Peds().ClearPedPOI(ped);
  if (GetPedPOI(ped) == this) SetPedPOI(ped, nullptr);
  slots[index].ped.Set(nullptr);
}

// Without a group the lifetime does not run down at all.
void CDynamicPOI::AgeUnused(float elapsed) {
  if (!group) return;
  const int32_t members = svc::AI().CountPOIGroupMembers(group);
  if (members <= 1 && lifetime > 0.0f) lifetime -= elapsed;
}

void* CDynamicPOI::operator new(size_t size) noexcept {
  // A larger class derived from this one would not fit a pool slot, so it gets null instead of
  // memory.
  if (size > sizeof(CDynamicPOI)) return nullptr;
  return AllocateDynamicPOI();
}

void CDynamicPOI::operator delete(void* p) { FreeDynamicPOI(p); }

namespace {
struct DynamicPOIPoolState {
  CPool pool;
  bool open = false;
};

DynamicPOIPoolState& DynamicPOIs() {
  static DynamicPOIPoolState s;
  return s;
}
}  // namespace

void OpenDynamicPOIPool() {
  DynamicPOIPoolState& s = DynamicPOIs();
  if (s.open) return;
  s.pool.Create(CDynamicPOI::kPoolSize, sizeof(CDynamicPOI), "CDynamicPOI");
  s.open = true;
}

void CloseDynamicPOIPool() {
  DynamicPOIPoolState& s = DynamicPOIs();
  if (!s.open) return;
  // Has to run before `open` is cleared: the deletes give their slots back through
  // GetDynamicPOIPool, which would otherwise already answer null.
  ResetPOIState();
  s.pool.Flush();
  s.open = false;
}

CPool* GetDynamicPOIPool() { return DynamicPOIs().open ? &DynamicPOIs().pool : nullptr; }

void* AllocateDynamicPOI() {
  CPool* pool = GetDynamicPOIPool();
  return pool ? pool->New() : nullptr;
}

void FreeDynamicPOI(void* record) {
  CPool* pool = GetDynamicPOIPool();
  if (record && pool) pool->Delete(record);
}

int32_t CountDynamicPOIs() {
  CPool* pool = GetDynamicPOIPool();
  return pool ? pool->GetNoOfUsedSpaces() : 0;
}

void ResetPOIState() {
  CPool* pool = GetDynamicPOIPool();
  if (!pool) return;
  // Each delete runs the destructor, which drops the ped links, and then returns the slot through
  // FreeDynamicPOI. The other slots do not move, so the walk can go on.
  for (int32_t i = 0; i < pool->GetCapacity(); ++i)
    if (auto* poi = static_cast<CDynamicPOI*>(pool->GetAt(i))) delete poi;
}
