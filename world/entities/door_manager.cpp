/*
 * Holds which doors are locked or open, which peds are pushing them and which lockers have been
 * opened, all in one g_state. AddDoorUser queues ped and door pairs and files the door in the
 * solid and pass lists; Process then finds the strongest push on each door, hands it to
 * PropAnimDoors and empties the queue. The solid and pass lists outlive Process, and their two
 * switches are called with true and later with false, around work that needs doors held shut or
 * passable. The door table and the lockers are looked up by key and go to separate save sections.
 */
#include "world/entities/door_manager.h"

#include <cmath>
#include <cstring>

#include "platform/log.h"
#include "services/action_tree_service.h"
#include "services/minigame_service.h"
#include "services/ped_service.h"
#include "world/entities/door.h"
#include "world/entities/entity.h"
#include "world/entities/placeable.h"
#include "world/entities/prop_anim.h"
#include "world/entities/safe_ref.h"

namespace {

struct LockerEntry {
  uint32_t key;
  uint32_t state;
};

struct State {
  DoorUserPair pairs[kDoorUserPairCapacity];
  int32_t pairCount = 0;
  DoorTableEntry doors[kDoorTableCapacity];
  int32_t doorCount = 0;
  CEntity* solid[kDoorListCapacity] = {};
  uint8_t solidSaved[kDoorListCapacity][2] = {};  // open, collidable
  int32_t solidCount = 0;
  CEntity* pass[kDoorListCapacity] = {};
  uint8_t passSaved[kDoorListCapacity] = {};  // collidable
  int32_t passCount = 0;
  DoorUsagePoint usage[kDoorUsagePointCount];
  LockerEntry lockers[kLockerTableCapacity] = {};
  int32_t lockerCount = 0;

  void Reset() { *this = State{}; }
};
State g_state;

// Entity slots are registered by address, so list entries are moved by setting the new slot and
// clearing the old one, not by copying. An unchanged slot is left alone.
void SetRef(CEntity** slot, CEntity* e) {
  if (*slot != e) SetEntitySafeReference(slot, e);
}

CPropAnim* AsProp(const CEntity* e) {
  return e && e->IsPropAnim() ? const_cast<CPropAnim*>(static_cast<const CPropAnim*>(e)) : nullptr;
}
bool IsLocked(const CEntity* door) { return AsProp(door) && AsProp(door)->IsLocked(); }
bool IsLockedToPeds(const CEntity* door) {
  return AsProp(door) && AsProp(door)->propFlags[kPropLockedToPeds] != 0;
}
bool IsOpen(const CEntity* door) { return AsProp(door) && AsProp(door)->IsOpen(); }
void SetOpen(CEntity* door, bool on) {
  if (CPropAnim* p = AsProp(door)) p->SetOpen(on);
}
bool IsPlayer(const CEntity* ped) { return ped && svc::Peds().IsPlayerPed(ped); }

// --- Door table -----------------------------------------------------------------------------

DoorTableEntry* FindDoor(uint32_t key) {
  for (int32_t i = 0; i < g_state.doorCount; ++i)
    if (g_state.doors[i].key == key) return &g_state.doors[i];
  return nullptr;
}

bool DoorBit(uint32_t key, uint32_t bit) {
  const DoorTableEntry* e = FindDoor(key);
  return e && (e->state & bit) != 0;
}

// One bit changes and the others stay: locked off on a door that is locked and open leaves it
// open. An unknown key gets an entry even when on is false, and GetDoorState then no longer
// applies its default. In a full table a new key is dropped.
void SetDoorBit(uint32_t key, uint32_t bit, bool on) {
  if (DoorTableEntry* e = FindDoor(key)) {
    e->state = on ? (e->state | bit) : (e->state & ~bit);
    return;
  }
  if (g_state.doorCount >= kDoorTableCapacity) return;
  g_state.doors[g_state.doorCount++] = {key, on ? bit : 0u};
}

// --- Little-endian words ----------------------------------------------------------------------

void PutU32(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
  p[2] = static_cast<uint8_t>(v >> 16);
  p[3] = static_cast<uint8_t>(v >> 24);
}

uint32_t GetU32(const uint8_t* p) {
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

bool CheckSaveValue(const char* name, const char* field, uint32_t found, uint32_t expected) {
  if (found == expected) return true;
  plat::Log("%s: %s is %u, expected %u; section refused", name, field, found, expected);
  return false;
}

bool CheckSaveZeroWords(const char* name, const uint8_t* words, int32_t count) {
  for (int32_t i = 0; i < count; ++i)
    if (GetU32(words + 4 * i) != 0) {
      plat::Log("%s: reserved word %d is not zero; section refused", name, i);
      return false;
    }
  return true;
}

// Byte offsets of the two sections.
constexpr size_t kDoorEntriesAt = 12;
// The door section is three header words, the fixed array of 8-byte key and state entries, the
// count, then reserved words. The locker section has a fourth header word for the chapter and no
// count. The asserts stop the build if layout and section size disagree.
constexpr size_t kDoorCountAt = kDoorEntriesAt + 8 * kDoorTableCapacity;
constexpr size_t kDoorReservedAt = kDoorCountAt + 4;
static_assert(kDoorReservedAt + 4 * kDoorSaveReservedWords == kDoorSaveSize);
constexpr size_t kLockerEntriesAt = 16;
constexpr size_t kLockerReservedAt = kLockerEntriesAt + 8 * kLockerTableCapacity;
static_assert(kLockerReservedAt + 4 * kLockerSaveReservedWords == kLockerSaveSize);

}  // namespace

bool CDoorManager::IsDoorLocked(uint32_t key) { return DoorBit(key, kDoorStateLocked); }
bool CDoorManager::IsDoorLockedToPeds(uint32_t key) { return DoorBit(key, kDoorStateLockedToPeds); }
bool CDoorManager::IsDoorOpen(uint32_t key) { return DoorBit(key, kDoorStateOpen); }
void CDoorManager::SetDoorLocked(uint32_t key, bool on) { SetDoorBit(key, kDoorStateLocked, on); }
void CDoorManager::SetDoorLockedToPeds(uint32_t key, bool on) {
  SetDoorBit(key, kDoorStateLockedToPeds, on);
}
void CDoorManager::SetDoorOpen(uint32_t key, bool on) { SetDoorBit(key, kDoorStateOpen, on); }

void CDoorManager::GetDoorState(uint32_t key, bool defaultLocked, bool* locked, bool* lockedToPeds,
                                bool* open) {
  const DoorTableEntry* e = FindDoor(key);
  // Reading adds the key on first sight, so the default lock is used once and then lives in the
  // table. The slot is filled before the count grows to cover it.
  if (!e && g_state.doorCount < kDoorTableCapacity) {
    g_state.doors[g_state.doorCount] = {key, defaultLocked ? kDoorStateLocked : 0u};
    e = &g_state.doors[g_state.doorCount++];
  }
  const uint32_t s = e ? e->state : 0u;
  if (locked) *locked = (s & kDoorStateLocked) != 0;
  if (lockedToPeds) *lockedToPeds = (s & kDoorStateLockedToPeds) != 0;
  if (open) *open = (s & kDoorStateOpen) != 0;
}

// Users, both lists and the door table go; lockers and usage points stay. References are released
// slot by slot before the counts drop.
void CDoorManager::Reset() {
  for (int32_t i = 0; i < g_state.pairCount; ++i) {
    SetRef(&g_state.pairs[i].ped, nullptr);
    SetRef(&g_state.pairs[i].door, nullptr);
  }
  g_state.pairCount = 0;
  for (int32_t i = 0; i < g_state.solidCount; ++i) SetRef(&g_state.solid[i], nullptr);
  g_state.solidCount = 0;
  for (int32_t i = 0; i < g_state.passCount; ++i) SetRef(&g_state.pass[i], nullptr);
  g_state.passCount = 0;
  g_state.doorCount = 0;
}

// --- Door users -------------------------------------------------------------------------------

bool DoorIsObjectiveTargetBeyond(const CEntity* door, CEntity* ped) {
  CVector target;
  if (!door || !ped || !svc::Peds().AttackTarget(ped, target)) return true;
  CVector forward;
  door->GetForward(forward);
  const CVector& at = door->GetPosition();
  const CVector& p = ped->GetPosition();
  // Signed ground distances from the door's plane along its forward; equal signs put target and
  // ped on one side, so the ped has no need of the door. For a door at the origin facing +y and a
  // ped at y -2, a target at y 3 gives true and one at y -5 false. Either one exactly on the plane
  // gives true.
  const float dTarget = (target.x - at.x) * forward.x + (target.y - at.y) * forward.y;
  const float dPed = (p.x - at.x) * forward.x + (p.y - at.y) * forward.y;
  return !((dTarget > 0.0f && dPed > 0.0f) || (dTarget < 0.0f && dPed < 0.0f));
}

// True means the ped may use the door, even if the queue had no room for the pair. Without a ped
// the ped tests are skipped and the door still joins the lists.
bool CDoorManager::AddDoorUser(CEntity* ped, CEntity* door) {
  if (!door) return false;
  if (svc::Minigames().ShowingCompletionMessage()) return false;
  const bool locked = IsLocked(door);
  const bool lockedToPeds = IsLockedToPeds(door);
  if (ped) {
    const bool player = IsPlayer(ped);
    if (player && locked) return false;
    if (!player && (lockedToPeds || svc::Peds().IsActionContextBusy(ped))) return false;
    if (svc::Peds().IsRatOrDog(ped)) return false;
    if (!DoorIsObjectiveTargetBeyond(door, ped)) return false;
    const bool linked = svc::Peds().HasAttachmentLink(ped);
    if (!player && linked) return false;
    if (player && linked && !svc::Peds().AttachedEntityAllowsDoors(ped)) return false;
  }
  if (AsProp(door) && AsProp(door)->propFlags[kPropForceOpen]) return true;
  if (locked) AddSolidDoor(door);
  AddPassDoor(door);
  if (g_state.pairCount < kDoorUserPairCapacity) {
    DoorUserPair& p = g_state.pairs[g_state.pairCount++];
    SetRef(&p.ped, ped);
    SetRef(&p.door, door);
    p.push = 0.0f;
    p.spare = 0;
  }
  return true;
}

bool CDoorManager::IsUserPair(const CEntity* ped, const CEntity* door) {
  for (int32_t i = 0; i < g_state.pairCount; ++i)
    if (g_state.pairs[i].ped == ped && g_state.pairs[i].door == door) return true;
  return false;
}

void CDoorManager::AddSolidDoor(CEntity* door) {
  if (!door || g_state.solidCount >= kDoorListCapacity) return;
  for (int32_t i = 0; i < g_state.solidCount; ++i)
    if (g_state.solid[i] == door) return;
  SetRef(&g_state.solid[g_state.solidCount++], door);
}

void CDoorManager::AddPassDoor(CEntity* door) {
  // A door locked to peds is not taken in, so the switch below does not make it passable. A door
  // is listed once.
  if (!door || IsLockedToPeds(door) || g_state.passCount >= kDoorListCapacity) return;
  for (int32_t i = 0; i < g_state.passCount; ++i)
    if (g_state.pass[i] == door) return;
  SetRef(&g_state.pass[g_state.passCount++], door);
}

// True saves each door's open and collidable state, then holds it shut and solid; false puts the
// saved state back. The saves are kept by list index, so the list must not be reordered or
// extended between the two calls, and true must not come twice in a row or the forced state is
// saved as the real one.
void CDoorManager::SetSolidDoorsCollidable(bool on) {
  for (int32_t i = 0; i < g_state.solidCount; ++i) {
    CEntity* door = g_state.solid[i];
    if (!door) continue;
    uint8_t* saved = g_state.solidSaved[i];
    if (on) {
      saved[0] = IsOpen(door) ? 1 : 0;
      saved[1] = door->IsCollidable() ? 1 : 0;
      door->SetFlag(kEfCollidable, true);
      SetOpen(door, false);
    } else {
      SetOpen(door, saved[0] != 0);
      door->SetFlag(kEfCollidable, saved[1] != 0);
    }
  }
}

void CDoorManager::SetPassDoorsPassable(bool on) {
  for (int32_t i = 0; i < g_state.passCount; ++i) {
    CEntity* door = g_state.pass[i];
    if (!door) continue;
    if (on) {
      g_state.passSaved[i] = door->IsCollidable() ? 1 : 0;
      door->SetFlag(kEfCollidable, false);
    } else {
      door->SetFlag(kEfCollidable, g_state.passSaved[i] != 0);
    }
  }
}

// Open doors move down over the gaps. With A open, B shut and C open, B's slot is cleared, C goes
// from slot 2 to slot 1 and the count becomes 2. The saved states are not moved along, so this
// belongs outside a pair of switch calls.
void CDoorManager::TidyUserLists() {
  auto tidy = [](CEntity** list, int32_t& count) {
    int32_t kept = 0;
    for (int32_t i = 0; i < count; ++i) {
      CEntity* door = list[i];
      if (door && IsOpen(door)) {
        if (kept != i) {
          SetRef(&list[kept], door);
          SetRef(&list[i], nullptr);
        }
        ++kept;
      } else {
        SetRef(&list[i], nullptr);
      }
    }
    count = kept;
  };
  tidy(g_state.solid, g_state.solidCount);
  tidy(g_state.pass, g_state.passCount);
}

void CDoorManager::Process() {
  const int32_t n = g_state.pairCount;
  if (n == 0) return;
  bool handled[kDoorUserPairCapacity] = {};
  auto push = [](CEntity* door, CEntity* ped) {
    CPropAnim* p = AsProp(door);
    return p ? PropAnimDoors::ComputeDoorPush(p, ped) : 0.0f;
  };
  auto contact = [](CEntity* ped, float amount) {
    if (ped) svc::Peds().SetDoorContactAmount(ped, amount);
  };
  auto link = [](CEntity* ped, CEntity* door, bool on) {
    if (ped) svc::Peds().SetDoorLink(ped, door, on);
  };
  // The first unhandled pair of a door gathers the later pairs with the same door, so a door is
  // stepped once however many peds push it.
  for (int32_t i = 0; i < n; ++i) {
    DoorUserPair& first = g_state.pairs[i];
    if (handled[i] || !first.ped || !first.door) continue;
    handled[i] = true;
    CEntity* door = first.door;
    first.push = push(door, first.ped);
    DoorUserPair* pusher = &first;
    for (int32_t j = i + 1; j < n; ++j) {
      DoorUserPair& other = g_state.pairs[j];
      if (handled[j] || other.door != door || !other.ped) continue;
      handled[j] = true;
      other.push = push(door, other.ped);
      // Only a stronger push takes over, so on a tie the earlier ped keeps the door. For pushes of
      // 0.3, 0.6 and 0.5 the second ped displaces the first, whose contact goes to 0, and the
      // third changes nothing.
      if (other.push > pusher->push) {
        contact(pusher->ped, 0.0f);
        pusher = &other;
        link(pusher->ped, door, true);
      }
    }
    const float amount = pusher->push;
    contact(pusher->ped, amount);

    CEntity* player = svc::Peds().PlayerAsDoorUser();
    CPropAnim* prop = AsProp(door);
    // For a usable, partly open door, a player who is in no pair at all this time is measured once
    // more; with no push left, the player's door link is let go.
    if (player && prop && prop->propFlags[kPropUserAllowed] && !prop->IsLocked() &&
        prop->openAmount > 0.0f && prop->openAmount < 1.0f) {
      bool among = false;
      for (int32_t k = 0; k < n; ++k) among = among || g_state.pairs[k].ped == player;
      if (!among && push(door, player) <= 0.0f) link(player, nullptr, false);
    }

    if (amount > 0.0f) {
      // The link holds below 0.85; at 0.85 or more the ped is let go while the door is still
      // pushed.
      link(pusher->ped, door, amount < 0.85f);
      if (prop) PropAnimDoors::BeginPush(prop);
    } else {
      link(pusher->ped, nullptr, false);
    }
    // A push opens the door further but does not pull it back. At openAmount 0.6, a push of 0.4
    // changes nothing and UpdateDoor goes on closing it; a push of 0.7 sets 0.7 and starts the
    // closing speed again from 0.
    if (prop && amount >= prop->openAmount) {
      prop->openAmount = amount;
      prop->doorClosingSpeed = 0.0f;
    }
    if (prop) PropAnimDoors::StepAndAnimate(prop);
  }
  for (int32_t i = 0; i < n; ++i) {
    SetRef(&g_state.pairs[i].ped, nullptr);
    SetRef(&g_state.pairs[i].door, nullptr);
  }
  g_state.pairCount = 0;
}

// --- Usage points -----------------------------------------------------------------------------

const DoorUsagePoint* CDoorManager::GetUsagePoint(CEntity* prop, int32_t index, int32_t frame) {
  if (!prop) return nullptr;
  // A hit only renews the use frame; the world corners stay as they were when the slot was filled.
  // On a miss the slot with the lowest use frame is overwritten, so a returned pointer can come to
  // describe another point after later calls.
  for (DoorUsagePoint& u : g_state.usage)
    if (u.prop == prop && u.pointIndex == static_cast<uint8_t>(index)) {
      u.lastUseFrame = frame;
      return &u;
    }
  CVector corners[4];
  const CPropAnim* p = AsProp(prop);
  if (!p || index < 0 || index > 255 || !svc::ActionTrees().PropUsageQuad(p, index, corners))
    return nullptr;
  DoorUsagePoint* oldest = &g_state.usage[0];
  for (DoorUsagePoint& u : g_state.usage)
    if (u.lastUseFrame < oldest->lastUseFrame) oldest = &u;
  DoorUsagePoint& u = *oldest;
  SetRef(&u.prop, prop);
  u.pointIndex = static_cast<uint8_t>(index);
  const CMatrix& m = prop->GetMatrix();
  CVector world[4];
  float cx = 0.0f, cy = 0.0f;
  for (int32_t k = 0; k < 4; ++k) {
    TransformPointCopy(world[k], m, corners[k]);
    u.corners[2 * k] = world[k].x;
    u.corners[2 * k + 1] = world[k].y;
    cx += world[k].x;
    cy += world[k].y;
  }
  u.centreX = cx * 0.25f;
  u.centreY = cy * 0.25f;
  // Half of the first edge, taken from the untransformed corners: (-1, 0) and (1, 0) give 0.5 * 2
  // = 1.
  const float dx = corners[1].x - corners[0].x;
  const float dy = corners[1].y - corners[0].y;
  u.halfLength = 0.5f * std::sqrt(dx * dx + dy * dy);
  u.lastUseFrame = frame;
  return &u;
}

// --- Save section -----------------------------------------------------------------------------

bool CDoorManager::WriteSaveData(uint8_t* section, size_t size) {
  if (!section || size < kDoorSaveSize) {
    plat::Log("DoorSaveData: %zu bytes of room, %u needed; not written", size, kDoorSaveSize);
    return false;
  }
  // Clearing first leaves unused entries and the reserved words zero; the reader refuses a section
  // whose reserved words are not.
  std::memset(section, 0, kDoorSaveSize);
  PutU32(section, kDoorSaveVersion);
  PutU32(section + 4, kDoorSaveSize);
  PutU32(section + 8, static_cast<uint32_t>(kDoorTableCapacity));
  for (int32_t i = 0; i < g_state.doorCount; ++i) {
    PutU32(section + kDoorEntriesAt + 8 * i, g_state.doors[i].key);
    PutU32(section + kDoorEntriesAt + 8 * i + 4, g_state.doors[i].state);
  }
  PutU32(section + kDoorCountAt, static_cast<uint32_t>(g_state.doorCount));
  return true;
}

bool CDoorManager::ReadSaveData(const uint8_t* section, size_t size) {
  // The table is emptied before any check, so a refused section leaves no doors rather than the
  // old ones.
  g_state.doorCount = 0;
  const char* name = "DoorSaveData";
  if (!section || size < kDoorSaveSize) {
    plat::Log("%s: section has %zu bytes, expected %u; refused", name, size, kDoorSaveSize);
    return false;
  }
  const uint32_t count = GetU32(section + kDoorCountAt);
  if (!CheckSaveValue(name, "version", GetU32(section), kDoorSaveVersion) ||
      !CheckSaveValue(name, "size", GetU32(section + 4), kDoorSaveSize) ||
      !CheckSaveValue(name, "capacity", GetU32(section + 8), kDoorTableCapacity) ||
      !CheckSaveZeroWords(name, section + kDoorReservedAt, kDoorSaveReservedWords))
    return false;
  if (count > static_cast<uint32_t>(kDoorTableCapacity)) {
    plat::Log("%s: count %u is above the table's %d; section refused", name, count,
              kDoorTableCapacity);
    return false;
  }
  for (uint32_t i = 0; i < count; ++i)
    g_state.doors[g_state.doorCount++] = {GetU32(section + kDoorEntriesAt + 8 * i),
                                          GetU32(section + kDoorEntriesAt + 8 * i + 4)};
  return true;
}

// --- Inspection and process-wide state ---------------------------------------------------------

int32_t CDoorManager::GetDoorCount() { return g_state.doorCount; }
const DoorTableEntry* CDoorManager::GetDoorEntry(int32_t i) {
  return i >= 0 && i < g_state.doorCount ? &g_state.doors[i] : nullptr;
}
int32_t CDoorManager::GetUserPairCount() { return g_state.pairCount; }
const DoorUserPair* CDoorManager::GetUserPair(int32_t i) {
  return i >= 0 && i < g_state.pairCount ? &g_state.pairs[i] : nullptr;
}
int32_t CDoorManager::GetSolidCount() { return g_state.solidCount; }
CEntity* CDoorManager::GetSolidDoor(int32_t i) {
  return i >= 0 && i < g_state.solidCount ? g_state.solid[i] : nullptr;
}
int32_t CDoorManager::GetPassCount() { return g_state.passCount; }
CEntity* CDoorManager::GetPassDoor(int32_t i) {
  return i >= 0 && i < g_state.passCount ? g_state.pass[i] : nullptr;
}

void CDoorManager::ResetState() { g_state.Reset(); }

// FNV-1a over the bytes of each word, lowest first, continuing from the h passed in. The order of
// the door entries counts, so the same doors entered in another order give another hash. Of the
// lockers only their number goes in.
uint64_t CDoorManager::HashState(uint64_t h) {
  auto mix = [&h](uint32_t v) {
    for (int32_t k = 0; k < 4; ++k) h = (h ^ ((v >> (8 * k)) & 0xFFu)) * 1099511628211ull;
  };
  mix(static_cast<uint32_t>(g_state.doorCount));
  for (int32_t i = 0; i < g_state.doorCount; ++i) {
    mix(g_state.doors[i].key);
    mix(g_state.doors[i].state);
  }
  mix(static_cast<uint32_t>(g_state.lockerCount));
  return h;
}

// --- Locker states -----------------------------------------------------------------------------

void CLockerStates::Clear() {
  std::memset(g_state.lockers, 0, sizeof g_state.lockers);
  g_state.lockerCount = 0;
}

void CLockerStates::Apply(uint32_t key, bool* opened) {
  for (int32_t i = 0; i < g_state.lockerCount; ++i)
    if (g_state.lockers[i].key == key) {
      if (opened) *opened = g_state.lockers[i].state == 1;
      return;
    }
}

// The caller's flag is raised only together with a new entry; with a full table or a known key it
// stays as it was.
void CLockerStates::MarkOpened(uint32_t key, bool* opened) {
  if (g_state.lockerCount >= kLockerTableCapacity) return;
  for (int32_t i = 0; i < g_state.lockerCount; ++i)
    if (g_state.lockers[i].key == key) return;
  if (opened) *opened = true;
  g_state.lockers[g_state.lockerCount++] = {key, 1};
}

bool CLockerStates::IsOpened(uint32_t key) {
  for (int32_t i = 0; i < g_state.lockerCount; ++i)
    if (g_state.lockers[i].key == key) return g_state.lockers[i].state == 1;
  return false;
}

int32_t CLockerStates::GetCount() { return g_state.lockerCount; }

bool CLockerStates::WriteSaveData(uint8_t* section, size_t size, uint32_t chapter) {
  if (!section || size < kLockerSaveSize) {
    plat::Log("SaveData: %zu bytes of room, %u needed; not written", size, kLockerSaveSize);
    return false;
  }
  std::memset(section, 0, kLockerSaveSize);
  PutU32(section, kLockerSaveVersion);
  PutU32(section + 4, kLockerSaveSize);
  PutU32(section + 8, static_cast<uint32_t>(kLockerTableCapacity));
  PutU32(section + 12, chapter);
  for (int32_t i = 0; i < g_state.lockerCount; ++i) {
    PutU32(section + kLockerEntriesAt + 8 * i, g_state.lockers[i].key);
    PutU32(section + kLockerEntriesAt + 8 * i + 4, g_state.lockers[i].state);
  }
  return true;
}

bool CLockerStates::ReadSaveData(const uint8_t* section, size_t size, uint32_t chapter) {
  const char* name = "SaveData";
  if (!section || size < kLockerSaveSize) {
    plat::Log("%s: section has %zu bytes, expected %u; refused", name, size, kLockerSaveSize);
    return false;
  }
  if (!CheckSaveValue(name, "version", GetU32(section), kLockerSaveVersion) ||
      !CheckSaveValue(name, "size", GetU32(section + 4), kLockerSaveSize) ||
      !CheckSaveValue(name, "capacity", GetU32(section + 8), kLockerTableCapacity) ||
      !CheckSaveZeroWords(name, section + kLockerReservedAt, kLockerSaveReservedWords))
    return false;
  // Unlike the door table, the lockers are cleared only once the header has passed, so a refused
  // section keeps the present ones. A section from another chapter is accepted but loads nothing.
  Clear();
  if (GetU32(section + 12) != chapter) return true;
  for (int32_t i = 0; i < kLockerTableCapacity; ++i) {
    const uint32_t key = GetU32(section + kLockerEntriesAt + 8 * i);
    const uint32_t state = GetU32(section + kLockerEntriesAt + 8 * i + 4);
    // There is no count in the section, so a key of 0 marks a slot the writer left empty.
    if (key != 0) g_state.lockers[g_state.lockerCount++] = {key, state};
  }
  return true;
}
