/*
 * Keeps a fixed table of 64 entries, each tying one ped to a container of five prop slots, and
 * implements what a container does with its props. AccessoryContainerOf claims an entry on first
 * use, FindAccessoryContainerOf only looks, and the release functions delete the props and free
 * entries. Access to the table first passes through ForgetOwnersOfOldPools, so pointers into pools
 * that were remade since are not followed. The default prop is borrowed from the ped: it is
 * recognised by pointer and skipped when props are deleted, rendered, searched, taken or
 * scattered, but it is pre-rendered.
 */
#include "weapons/weapon_accessory_container.h"

#include "anim/am_model.h"
#include "app/core/random_generator.h"
#include "app/core/rect.h"
#include "weapons/weapon.h"
#include "weapons/weapon_accessory_table.h"
#include "world/entities/pools.h"
#include "world/entities/safe_ref.h"

void WeaponAccessoryContainer::SetDefaultProp(CWeapon* weapon) {
  slots[0] = defaultProp = weapon;
  currentSlot = 0;
}

// The first empty slot wins, so without a default prop a carried prop can land in slot 0.
int32_t WeaponAccessoryContainer::AddProp(CWeapon* weapon) {
  for (int32_t i = 0; i < kSlots; ++i) {
    if (slots[i]) continue;
    slots[i] = weapon;
    return i;
  }
  return kSlots;
}

bool WeaponAccessoryContainer::HasFreeSlot() const {
  for (const CWeapon* w : slots)
    if (!w) return true;
  return false;
}

// The default prop counts here, unlike in CountCarriedAccessories.
int32_t WeaponAccessoryContainer::CountProps() const {
  int32_t n = 0;
  for (const CWeapon* w : slots) n += w ? 1 : 0;
  return n;
}

CWeapon* WeaponAccessoryContainer::GetProp(int32_t index) const {
  return index >= 0 && index < kSlots ? slots[index] : nullptr;
}

CWeapon* WeaponAccessoryContainer::TakeProp(int32_t index) {
  CWeapon* w = GetProp(index);
  if (!w || w == defaultProp) return nullptr;
  slots[index] = nullptr;
  return w;
}

int32_t WeaponAccessoryContainer::FindByModel(int32_t model) const {
  for (int32_t i = 0; i < kSlots; ++i)
    if (slots[i] && slots[i] != defaultProp && slots[i]->modelIndex == model) return i;
  return -1;
}

int32_t WeaponAccessoryContainer::FindBySocket(uint32_t socketKey) const {
  // Props store their holder socket as an index, so the key is first turned into an index on the
  // owner's model.
  const AM_Model* model = owner && owner->animModel ? owner->animModel->model : nullptr;
  int32_t socket = -1;
  if (!FindModelSocket(model, socketKey, &socket)) return -1;
  for (int32_t i = 0; i < kSlots; ++i)
    if (slots[i] && slots[i] != defaultProp && slots[i]->holderSocket == socket) return i;
  return -1;
}

void WeaponAccessoryContainer::DeleteAll() {
  for (CWeapon*& w : slots) {
    // The default prop's slot is emptied too, but defaultProp and currentSlot keep their values;
    // the callers below reset the whole container afterwards.
    if (w && w != defaultProp) delete w;
    w = nullptr;
  }
}

void WeaponAccessoryContainer::PreRenderAll() {
  for (CWeapon* w : slots)
    if (w) w->PreRender();
}

void WeaponAccessoryContainer::RenderAll() {
  for (CWeapon* w : slots)
    if (w && w != defaultProp) w->Render();
}

void WeaponAccessoryContainer::GetBoundRect(CRect& rect) const {
  for (const CWeapon* w : slots)
    if (w && w != defaultProp) w->GetBoundRect(rect);
}

void WeaponAccessoryContainer::ScatterProps(float p) {
  // Written as a negated test so that a NaN chance also drops nothing. With p at 0.25, a draw of
  // 0.2 drops the prop and a draw of 0.3 keeps it.
  if (!(p > 0.0f)) return;
  if (p > 1.0f) p = 1.0f;
  for (int32_t i = 0; i < kSlots; ++i) {
    if (slots[i] && slots[i] == defaultProp) continue;
    // Every slot but the default prop's draws, so the stream moves the same
    // however many props are carried.
    if (g_randomGenerator.NextFloat() > p || !slots[i]) continue;
    WeaponAccessoryManager::DropAccessory(slots[i]);
    slots[i] = nullptr;
    if (currentSlot == i) currentSlot = -1;
  }
}

namespace {

constexpr int32_t kContainerCount = 64;

// A null owner marks the entry as free, yet its container may still hold the props of a ped that
// went.
struct ContainerEntry {
  CEntity* owner = nullptr;  // safe-referenced
  WeaponAccessoryContainer container;
};
ContainerEntry g_containers[kContainerCount];
// Owners and props made in pools since shut down are gone unannounced: their
// entries are dropped unread.
uint32_t g_poolsSeen = 0;
void ForgetOwnersOfOldPools() {
  if (!PoolsRemadeSince(g_poolsSeen)) return;
  for (ContainerEntry& e : g_containers) e = ContainerEntry{};
}

}  // namespace

WeaponAccessoryContainer* FindAccessoryContainerOf(const CEntity* ped) {
  if (!ped) return nullptr;
  ForgetOwnersOfOldPools();
  for (ContainerEntry& e : g_containers)
    if (e.owner == ped) return &e.container;
  return nullptr;
}

WeaponAccessoryContainer* AccessoryContainerOf(CEntity* ped) {
  if (!ped || !ped->IsPed()) return nullptr;
  // Looking first keeps a ped from ever getting a second entry.
  if (WeaponAccessoryContainer* c = FindAccessoryContainerOf(ped)) return c;
  for (ContainerEntry& e : g_containers) {
    if (e.owner) continue;
    // A ped gone since keeps no props: what it carried is let go here. Its
    // animated model took the props' attachments with it when it went, and
    // their records may serve another holder by now: no handle is used.
    for (CWeapon* w : e.container.slots)
      if (w && w != e.container.defaultProp) w->attachment = 0;
    e.container.DeleteAll();
    e.container = WeaponAccessoryContainer{};
    e.container.owner = ped;
    SetEntitySafeReference(&e.owner, ped);
    return &e.container;
  }
  return nullptr;
}

void ReleaseAccessoryContainerOf(const CEntity* ped) {
  if (!ped) return;
  ForgetOwnersOfOldPools();
  for (ContainerEntry& e : g_containers) {
    if (e.owner != ped) continue;
    e.container.DeleteAll();
    e.container = WeaponAccessoryContainer{};
    SetEntitySafeReference(&e.owner, nullptr);
  }
}

void ReleaseAccessoryContainers() {
  ForgetOwnersOfOldPools();
  // Entries without an owner are emptied as well, since they can still hold props of a ped that
  // went.
  for (ContainerEntry& e : g_containers) {
    e.container.DeleteAll();
    e.container = WeaponAccessoryContainer{};
    SetEntitySafeReference(&e.owner, nullptr);
  }
}

int32_t CountCarriedAccessories() {
  ForgetOwnersOfOldPools();
  int32_t n = 0;
  for (const ContainerEntry& e : g_containers)
    if (e.owner)
      for (const CWeapon* w : e.container.slots) n += w && w != e.container.defaultProp ? 1 : 0;
  return n;
}

uint64_t HashAccessoryContainers(uint64_t h) {
  ForgetOwnersOfOldPools();
  for (const ContainerEntry& e : g_containers) {
    if (!e.owner) continue;
    for (const CWeapon* w : e.container.slots) {
      // An empty slot and the default prop both mix in -2, which keeps them apart from a carried
      // prop whose modelIndex is -1.
      const int64_t model = w && w != e.container.defaultProp ? w->modelIndex : -2;
      h = (h ^ static_cast<uint64_t>(model)) * 1099511628211ull;
    }
  }
  return h;
}
