#include "weapons/held_props.h"

#include "acttree/controller/prop_hold_tracks.h"
#include "acttree/core/kind_images.h"
#include "acttree/nodes/butes_tree.h"
#include "anim/am_model.h"
#include "world/entities/entity.h"
#include "world/entities/pools.h"
#include "world/entities/safe_ref.h"
#include "weapons/weapon.h"
#include "weapons/weapon_effects.h"
#include "world/models/model_info.h"

namespace {

constexpr int32_t kHeldEntries = 64;

struct HeldEntry {
  CEntity* owner = nullptr;  // safe-referenced
  CWeapon* weapon = nullptr;
};
HeldEntry g_held[kHeldEntries];
uint32_t g_poolsSeen = 0;
// One past the last entry given an owner since the entries were last
// cleared: owners are set only when an entry is given, and otherwise only
// cleared, so entries from here on have none and the look-up stops here.
int32_t g_heldUsed = 0;

// A gone owner's animated model took the weapon's attachment with it: the
// handle is dropped before the weapon goes.
void FreeWeapon(HeldEntry& e) {
  if (e.weapon) {
    e.weapon->attachment = 0;
    delete e.weapon;
  }
  e.weapon = nullptr;
}

// Owners of pools made since shut down are gone unannounced, and so are the
// weapons' models: those entries are dropped unread.
void ForgetOwnersOfOldPools() {
  if (!PoolsRemadeSince(g_poolsSeen)) return;
  for (HeldEntry& e : g_held) e = HeldEntry{};
  g_heldUsed = 0;
}

}  // namespace

CWeapon* HeldWeaponEntityOf(CEntity* ped, bool make) {
  if (!ped || !ped->IsPed()) return nullptr;
  ForgetOwnersOfOldPools();
  for (int32_t i = 0; i < g_heldUsed; ++i)
    if (g_held[i].owner == ped) return g_held[i].weapon;
  if (!make) return nullptr;
  for (int32_t i = 0; i < kHeldEntries; ++i) {
    HeldEntry& e = g_held[i];
    if (e.owner) continue;
    FreeWeapon(e);  // its ped went without telling
    e.weapon = new CWeapon;
    SetEntitySafeReference(&e.owner, ped);
    if (i >= g_heldUsed) g_heldUsed = i + 1;
    return e.weapon;
  }
  return nullptr;
}

void ReleaseHeldWeaponOf(const CEntity* ped) {
  if (!ped) return;
  ForgetOwnersOfOldPools();
  for (HeldEntry& e : g_held) {
    if (e.owner != ped) continue;
    FreeWeapon(e);
    SetEntitySafeReference(&e.owner, nullptr);
  }
}

void ReleaseHeldWeapons() {
  ForgetOwnersOfOldPools();
  for (HeldEntry& e : g_held) {
    FreeWeapon(e);
    SetEntitySafeReference(&e.owner, nullptr);
  }
}

int32_t ModelSocketIndex(const AM_RenObj* model, HashID key) {
  int32_t index = -1;
  if (!model || !model->model || !FindModelSocket(model->model, key, &index)) return -1;
  return index;
}

void HangWeaponAt(CWeapon* w, AM_RenObj* holder, int32_t model, const PropSockets& at) {
  if (!w) return;
  HashID holderKey = at.holderSocket, propKey = at.propSocket;
  if (at.fromButes) {
    const ObjectButes* b = CModelInfo::GetObjectButes(model);
    holderKey = b ? b->Hash(object_butes::kPedSocket) : 0;
    propKey = b ? b->Hash(object_butes::kPropSocket) : 0;
  }
  const int32_t holderSocket = ModelSocketIndex(holder, holderKey);
  const int32_t propSocket =
      at.zeroIsRoot && propKey == 0 ? -1 : ModelSocketIndex(&w->amModel, propKey);
  w->SetHolder(holder, holderSocket, propSocket);
  AttachToSocket(w);
}

int32_t FindSubPropAt(CWeapon* w, HashID socket) {
  if (!w) return -1;
  int32_t s = ModelSocketIndex(&w->amModel, socket);
  if (s < 0) s = 0;
  for (int32_t i = 0; i < w->childCount && i < CWeapon::kMaxChildIndex; ++i)
    if (w->children[i] && w->children[i]->holderSocket == s) return i;
  return -1;
}
