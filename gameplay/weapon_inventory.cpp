/*
 * Tracks what peds carry as model and count pairs whose slots all live in one shared pool. An
 * inventory finds its own slots by walking the pool and comparing owner pointers, so searches,
 * snapshots and saves follow pool order. Count changes go through SetCount, which limits them and,
 * for the player's inventory, feeds the statistics and the HUD. Live inventories are chained from
 * g_live so that the static save functions can reach the player's. The infinite-ammunition and
 * loading switches are shared by all inventories.
 */
#include "gameplay/weapon_inventory.h"

#include <cstring>
#include <new>

#include "gameplay/stats.h"
#include "platform/log.h"
#include "services/action_tree_service.h"
#include "services/hud_service.h"
#include "services/ped_service.h"
#include "world/entities/pools.h"
#include "world/models/model_info.h"

// Slots are built in place in the pool's raw storage, so a larger struct would run into the next
// slot.
static_assert(sizeof(CWeaponSlot) <= static_cast<size_t>(PoolSlotStride(PoolId::WeaponInventory)),
              "a weapon slot must fit its pool's stride");

namespace {

bool g_infiniteAmmo = false;
// A load puts slots back; that is no pick-up for the statistics.
bool g_loading = false;
// Head of a list linked through next_: the constructor pushes at the front, the destructor
// unlinks.
CWeaponInventory* g_live = nullptr;

// Low byte first, one byte at a time, so neither host byte order nor alignment matters: 0x01020304
// is stored as 04 03 02 01.
void PutU32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
uint32_t GetU32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
int32_t GetI32(const uint8_t* p) { return static_cast<int32_t>(GetU32(p)); }

CPool* SlotPool() { return CPools::GetWeaponInventoryPool(); }
int32_t PoolCapacity() {
  const CPool* pool = SlotPool();
  return pool ? pool->GetSize() : 0;
}
// Any position may be passed, including the -1 of a failed search; without a pool or a used slot
// there the answer is null.
CWeaponSlot* SlotAt(int32_t position) {
  const CPool* pool = SlotPool();
  if (!pool || position < 0 || position >= pool->GetSize() || pool->IsFreeSlot(position))
    return nullptr;
  return static_cast<CWeaponSlot*>(pool->GetAt(position));
}
// The slot starts zeroed, so it has no owner and belongs to no inventory until the caller sets
// one. Null when there is no pool or it gives no slot.
CWeaponSlot* NewSlot() {
  CPool* pool = SlotPool();
  void* p = pool ? pool->New() : nullptr;
  return p ? new (p) CWeaponSlot{} : nullptr;
}

bool IsModelNamed(int32_t model, const char* name) {
  // A negative model matches no name, whatever the lookup answers for a name it does not know.
  return model >= 0 && model == CModelInfo::GetModelIndexByName(name);
}

// A model may have a slot when its attribute set makes it an inventory
// weapon or an object of kind 1.
bool MayHaveSlot(int32_t model, int32_t* ammoModel) {
  bool may = false;
  int32_t ammo = -1;
  // The caller's ammoModel stays untouched when the model has no facts, so callers preset it to
  // -1. With facts it is written even if the answer is false.
  if (!svc::ActionTrees().InventoryFacts(model, &may, &ammo)) return false;
  if (ammoModel) *ammoModel = ammo;
  return may;
}

// Counts are signed 16-bit; a maximum below 0 sets no limit of its own.
int32_t LimitCount(int32_t model, int32_t amount) {
  // With a maximum of 50, 70 becomes 50; with -1, 40000 becomes 32767; -3 becomes 0. Floats are
  // inexact only past 2^24, far above the cap, so the result is exact.
  const int32_t maximum = svc::ActionTrees().MaxCarried(model);
  float f = static_cast<float>(amount);
  if (maximum >= 0 && f > static_cast<float>(maximum)) f = static_cast<float>(maximum);
  if (f > 32767.0f) f = 32767.0f;
  if (f < 0.0f) f = 0.0f;
  return static_cast<int32_t>(f);
}

// The pick-ups the statistics count.
void CountPickup(int32_t model, int32_t increase) {
  struct Counted {
    const char* name;
    int32_t stat;
  };
  static constexpr Counted kCounted[] = {
      {"cherryb", 109}, {"potato", 112}, {"eggproj", 115}, {"brocket", 118}};
  for (const Counted& c : kCounted)
    if (IsModelNamed(model, c.name)) CStats::IncrementStat(c.stat, increase);
}

}  // namespace

CWeaponInventory::CWeaponInventory(CPed* owner) : owner_(owner), next_(g_live) { g_live = this; }

// The slots must go back first: one left behind would keep a pointer to a destroyed inventory.
CWeaponInventory::~CWeaponInventory() {
  RemoveAll();
  ClearSnapshot();
  // Walking the links rather than the objects lets the head and a middle entry be unlinked the
  // same way.
  for (CWeaponInventory** p = &g_live; *p; p = &(*p)->next_)
    if (*p == this) {
      *p = next_;
      break;
    }
}

bool CWeaponInventory::IsPlayers() const {
  // Without the null test, an inventory with no owner would pass for the player's whenever there
  // is no player ped.
  return owner_ != nullptr && owner_ == svc::Peds().PlayerPed();
}

int32_t CWeaponInventory::FindWeaponSlot(int32_t model) const {
  const int32_t capacity = PoolCapacity();
  for (int32_t i = 0; i < capacity; ++i) {
    const CWeaponSlot* s = SlotAt(i);
    if (s && s->inventory == this && s->model == model) return i;
  }
  return -1;
}

CWeaponSlot* CWeaponInventory::GetSlotAt(int32_t position) const {
  CWeaponSlot* s = SlotAt(position);
  return s && s->inventory == this ? s : nullptr;
}

// The cursor is a pool position, not a count of slots, and belongs to the inventory, so two
// overlapping walks of one inventory would disturb each other.
CWeaponSlot* CWeaponInventory::NextSlot() {
  const int32_t capacity = PoolCapacity();
  for (int32_t i = cursor_ < 0 ? 0 : cursor_; i < capacity; ++i)
    if (CWeaponSlot* s = GetSlotAt(i)) {
      cursor_ = i + 1;
      return s;
    }
  cursor_ = 0;
  return nullptr;
}

int32_t CWeaponInventory::CountSlots() const {
  int32_t n = 0;
  const int32_t capacity = PoolCapacity();
  for (int32_t i = 0; i < capacity; ++i)
    if (GetSlotAt(i)) ++n;
  return n;
}

int32_t CWeaponInventory::GetAmmoCount(int32_t model) const {
  if (IsModelNamed(model, "marble") || IsModelNamed(model, "supermarble") ||
      IsModelNamed(model, "RubBand"))
    return 1;
  const CWeaponSlot* s = GetSlotAt(FindWeaponSlot(model));
  return s ? s->count : 0;
}

// Whose count it is depends on the slot's own inventory, not on the object the call is made on.
// The slot must therefore name its owner beforehand.
void CWeaponInventory::SetCount(CWeaponSlot* slot, int32_t amount, bool notify, bool force) {
  if (!slot) return;
  const int32_t old = slot->count;
  // Limited before the cast, so the 16-bit count cannot wrap.
  const int32_t now = LimitCount(slot->model, amount);
  slot->count = static_cast<int16_t>(now);
  if (!slot->inventory || !slot->inventory->IsPlayers()) return;
  // The gain is measured after the limit: 45 carried, a maximum of 50 and 10 added count as 5.
  if (now > old && !g_loading) CountPickup(slot->model, now - old);
  if (notify) svc::Hud().InventoryMessage(slot->model, old, now, force);
  svc::Hud().RefreshWeaponList();
}

// Does not look for an existing slot; GiveWeapon, AddCount and AddAmmo call it after a search has
// found none.
void CWeaponInventory::CreateSlot(int32_t model, int32_t amount, bool notify, bool force) {
  if (!MayHaveSlot(model, nullptr)) {
    // A model that gets no slot can still be announced to the player, as a change from 0 to 1.
    if (notify && IsPlayers()) svc::Hud().InventoryMessage(model, 0, 1, force);
    return;
  }
  if (model < INT16_MIN || model > INT16_MAX) return;
  CWeaponSlot* slot = NewSlot();
  if (!slot) return;
  slot->model = static_cast<int16_t>(model);
  // Set before SetCount, which reads it to decide on statistics and HUD.
  slot->inventory = this;
  SetCount(slot, amount, notify, false);
}

// Unlike CreateSlot, this checks neither the model's right to a slot nor its 16-bit range;
// ReadSaveData checks the range before calling.
void CWeaponInventory::InitSlot(CWeaponSlot* slot, int32_t model, int32_t amount,
                                CWeaponInventory* inventory, bool notify) {
  if (!slot) return;
  std::memset(slot->state, 0, sizeof slot->state);
  slot->model = static_cast<int16_t>(model);
  slot->inventory = inventory;
  // From 0, SetCount sees the whole amount as the change.
  slot->count = 0;
  SetCount(slot, amount, notify, false);
}

// Gives the weapon one slot and then fills its ammunition to the maximum. The ammunition is
// refilled even when the weapon was already carried and nothing was forced.
void CWeaponInventory::GiveWeapon(int32_t model, bool notify, bool force) {
  const int32_t at = FindWeaponSlot(model);
  if (at < 0) {
    CreateSlot(model, 1, notify && IsPlayers(), force);
  } else if (force) {
    // A forced gift of a weapon already carried shows its message; a second
    // slot for one model would be saved and restored twice.
    CWeaponSlot* s = GetSlotAt(at);
    // Sets the count it already has, so the message goes out with no gain for the statistics.
    SetCount(s, s->count, notify && IsPlayers(), true);
  }
  int32_t ammo = -1;
  MayHaveSlot(model, &ammo);
  if (ammo < 0) return;
  const int32_t maximum = svc::ActionTrees().MaxCarried(ammo);
  const int32_t ammoAt = FindWeaponSlot(ammo);
  if (ammoAt < 0)
    CreateSlot(ammo, maximum, force, force);
  else
    SetCount(GetSlotAt(ammoAt), maximum, notify, force);
}

// Unlike AddAmmo, this ignores the infinite-ammunition switch and keeps a slot whose count falls
// to 0.
void CWeaponInventory::AddCount(int32_t model, int32_t amount, bool notify, bool force) {
  CWeaponSlot* s = GetSlotAt(FindWeaponSlot(model));
  if (!s)
    CreateSlot(model, amount, notify, force);
  else
    SetCount(s, s->count + amount, notify, force);
}

void CWeaponInventory::AddAmmo(int32_t model, int32_t amount, bool notify, bool force) {
  if (model == -1) return;
  CWeaponSlot* s = GetSlotAt(FindWeaponSlot(model));
  if (!s) {
    // Returns before the test for an empty slot, so a new slot may hold 0; that lets a snapshot's
    // empty slot come back.
    CreateSlot(model, amount, notify, false);
    return;
  }
  if (g_infiniteAmmo && amount < 0) return;
  SetCount(s, s->count + amount, notify, force);
  if (s->count <= 0) ReturnSlot(s);
}

// With 3 left and 5 taken, the limit makes the count 0, the slot goes back and the answer is 0. A
// model whose maximum is -1 is not used up at all.
int32_t CWeaponInventory::RemoveAmmo(int32_t model, int32_t amount) {
  CWeaponSlot* s = GetSlotAt(FindWeaponSlot(model));
  if (!s) return -1;
  if (g_infiniteAmmo && amount > 0) return s->count;
  if (svc::ActionTrees().MaxCarried(model) == -1) return s->count;
  SetCount(s, s->count - amount, true, false);
  // Copied now because the slot must not be read once it is returned.
  const int32_t left = s->count;
  if (left > 0) return left;
  if (IsPlayers() && IsModelNamed(model, "RBandBall")) {
    // The ball keeps its empty slot while it grows back.
    svc::Peds().StartRubberBandBallRegain();
    return left;
  }
  ReturnSlot(s);
  return 0;
}

int32_t CWeaponInventory::SetAmmoCount(int32_t model, int32_t amount, bool notify) {
  const int32_t at = FindWeaponSlot(model);
  CWeaponSlot* s = GetSlotAt(at);
  if (!s) return -1;
  SetCount(s, amount, notify, false);
  if (s->count <= 0) ReturnSlot(s);
  // The position is answered even if the slot was just given back at 0; -1 means only that the
  // model was absent.
  return at;
}

void CWeaponInventory::RemoveAll() {
  const int32_t capacity = PoolCapacity();
  for (int32_t i = 0; i < capacity; ++i)
    if (CWeaponSlot* s = GetSlotAt(i)) ReturnSlot(s);
  cursor_ = 0;
}

// An empty inventory gives a snapshot of count 0, distinct from -1 for none, so restoring it
// empties the inventory.
void CWeaponInventory::TakeSnapshot() {
  ClearSnapshot();
  const int32_t n = CountSlots();
  snapshot_ = new CWeaponSlotRecord[n > 0 ? n : 1]{};
  snapshotCount_ = 0;
  const int32_t capacity = PoolCapacity();
  for (int32_t i = 0; i < capacity && snapshotCount_ < n; ++i)
    if (const CWeaponSlot* s = GetSlotAt(i)) {
      CWeaponSlotRecord& r = snapshot_[snapshotCount_++];
      r.count = s->count;
      r.model = s->model;
      std::memcpy(r.state, s->state, sizeof r.state);
    }
}

void CWeaponInventory::RestoreSnapshot() {
  // Without a snapshot there is nothing to go back to: what is carried stays.
  if (snapshotCount_ < 0) return;
  // Removing first keeps AddAmmo from adding to what is carried: 10 in the slot and 10 in the
  // snapshot would make 20. The snapshot remains and can be restored again.
  RemoveAll();
  for (int32_t i = 0; i < snapshotCount_; ++i)
    AddAmmo(snapshot_[i].model, snapshot_[i].count, false, false);
}

void CWeaponInventory::ClearSnapshot() {
  delete[] snapshot_;
  snapshot_ = nullptr;
  snapshotCount_ = -1;
}

void CWeaponInventory::ReturnSlot(CWeaponSlot* slot) {
  if (CPool* pool = SlotPool()) pool->Delete(slot);
}

CWeaponInventory* CWeaponInventory::PlayerInventory() {
  for (CWeaponInventory* i = g_live; i; i = i->next_)
    if (i->IsPlayers()) return i;
  return nullptr;
}

void CWeaponInventory::SetInfiniteAmmo(bool on) { g_infiniteAmmo = on; }
bool CWeaponInventory::InfiniteAmmo() { return g_infiniteAmmo; }

// The buffer needs 324 bytes. Two slots put pairs at 12 and 20 and the end mark at 28; thirty put
// the mark at 252, ending just where the reserved words begin at 260. The zero fill supplies the
// zeros ReadSaveData demands there.
void CWeaponInventory::WriteSaveData(uint8_t* section) {
  std::memset(section, 0, kWeaponSectionSize);
  PutU32(section, kWeaponSectionVersion);
  PutU32(section + 4, kWeaponSectionSize);
  PutU32(section + 8, kWeaponSectionCapacity);
  int32_t n = 0;
  if (CWeaponInventory* inv = PlayerInventory()) {
    // A cursor left midway would skip slots.
    inv->cursor_ = 0;
    while (n < kWeaponSectionCapacity) {
      const CWeaponSlot* s = inv->NextSlot();
      if (!s) break;
      PutU32(section + 12 + 8 * n, static_cast<uint32_t>(int32_t{s->model}));
      PutU32(section + 16 + 8 * n, static_cast<uint32_t>(int32_t{s->count}));
      ++n;
    }
    // A walk stopped at 30 pairs has not reached the end, so the cursor did not reset itself.
    inv->cursor_ = 0;
  }
  PutU32(section + 12 + 8 * n, static_cast<uint32_t>(-1));
  PutU32(section + 16 + 8 * n, 0);
}

bool CWeaponInventory::ReadSaveData(const uint8_t* section) {
  CWeaponInventory* inv = PlayerInventory();
  // Done before the checks, so a refused section leaves the player with nothing instead of the old
  // slots.
  if (inv) inv->RemoveAll();
  if (GetU32(section) != kWeaponSectionVersion || GetU32(section + 4) != kWeaponSectionSize ||
      GetU32(section + 8) != uint32_t(kWeaponSectionCapacity)) {
    plat::Log("%s: header is not version 1, size 324, 30 slots; the inventory stays empty",
              kWeaponSectionName);
    return false;
  }
  for (int32_t i = 0; i < kWeaponSectionReservedWords; ++i)
    if (GetU32(section + kWeaponSectionReservedAt + 4 * i) != 0) {
      plat::Log("%s: reserved word %d is not zero; the inventory stays empty", kWeaponSectionName,
                i);
      return false;
    }
  if (!inv) return true;
  for (int32_t i = 0; i < kWeaponSectionCapacity; ++i) {
    const int32_t model = GetI32(section + 12 + 8 * i);
    const int32_t count = GetI32(section + 16 + 8 * i);
    // The end mark stops the loop, while other models out of range cost only their own pair.
    if (model == -1) break;
    if (model < 0 || model > INT16_MAX) {
      plat::Log("%s: pair %d names model %d; skipped", kWeaponSectionName, i, model);
      continue;
    }
    CWeaponSlot* slot = NewSlot();
    if (!slot) {
      plat::Log("%s: the slot pool is full; %d pairs not restored", kWeaponSectionName,
                kWeaponSectionCapacity - i);
      break;
    }
    // Each slot fills from 0, so without the switch a restored count would be recorded as newly
    // picked up.
    g_loading = true;
    inv->InitSlot(slot, model, count, inv, false);
    g_loading = false;
  }
  return true;
}

// Mixes byte by byte in pool order. The position is included so that the same slots in other
// places hash differently, and the owner enters as a player bit because its address may vary
// between runs.
uint64_t CWeaponInventory::HashState(uint64_t hash) {
  const auto mix = [&hash](uint32_t v) {
    for (int i = 0; i < 4; ++i) {
      hash ^= (v >> (8 * i)) & 0xFF;
      hash *= 1099511628211ull;
    }
  };
  mix(g_infiniteAmmo ? 1u : 0u);
  const int32_t capacity = PoolCapacity();
  for (int32_t i = 0; i < capacity; ++i)
    if (const CWeaponSlot* s = SlotAt(i)) {
      mix(static_cast<uint32_t>(i));
      mix(static_cast<uint32_t>(int32_t{s->model}));
      mix(static_cast<uint32_t>(int32_t{s->count}));
      mix(s->inventory && s->inventory->IsPlayers() ? 1u : 0u);
    }
  return hash;
}

void ResetWeaponInventoryState() { g_infiniteAmmo = false; }
