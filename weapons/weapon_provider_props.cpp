// The provider's answers about the held weapon entity and the props the prop
// tracks take, hang, move, drop and throw off.
#include <cstdint>

#include "acttree/controller/prop_hold_tracks.h"
#include "acttree/controller/weapon_fire_tracks.h"
#include "acttree/nodes/butes_tree.h"
#include "anim/am_manager.h"
#include "peds/ped.h"
#include "weapons/held_props.h"
#include "weapons/projectile_slots.h"
#include "weapons/weapon.h"
#include "weapons/weapon_accessory_container.h"
#include "weapons/weapon_effects.h"
#include "weapons/weapon_provider.h"
#include "world/models/model_info.h"
#include "world/streaming/streaming_info.h"

namespace {

CWeapon* HeldProp(CPed* ped) {
  CWeapon* w = HeldWeaponEntityOf(ped, false);
  return w && w->modelIndex != -1 ? w : nullptr;
}

// The held prop that props can hang on: it has a model with sockets.
CWeapon* HeldPropWithSockets(CPed* ped) {
  CWeapon* w = HeldProp(ped);
  return w && w->amModel.model ? w : nullptr;
}

bool IsSprayCan(int32_t model) {
  return model >= 0 && model == CModelInfo::GetModelIndexByName("spraycan");
}

}  // namespace

void WeaponProvider::ResetHeldWeapon(CPed* ped) {
  if (!ped) return;
  if (CWeapon* w = HeldWeaponEntityOf(ped, false)) w->Reset();
  ped->heldWeapon = -1;
}

void WeaponProvider::SetHeldWeaponCharge(CPed* ped, float charge) {
  if (CWeapon* w = HeldProp(ped)) w->charge = charge;
}

// 0 would read as "not started": the first game millisecond counts as 1.
void WeaponProvider::SetHeldWeaponLifeStart(CPed* ped, uint32_t timeMs) {
  if (CWeapon* w = HeldProp(ped)) w->timeStamp = static_cast<int32_t>(timeMs == 0 ? 1 : timeMs);
}

bool WeaponProvider::HeldWeaponScale(CPed* ped, CVector* scale) {
  const CWeapon* w = HeldProp(ped);
  if (!w || !scale) return false;
  *scale = w->scale;
  return true;
}

void WeaponProvider::SetHeldWeaponScale(CPed* ped, const CVector& s) {
  if (CWeapon* w = HeldProp(ped)) w->SetScale(s.x, s.y, s.z);
}

void WeaponProvider::SpawnHeldWeaponDamageEffect(CPed* ped) {
  if (CWeapon* w = HeldProp(ped)) w->SpawnDamageEffect();
}

void WeaponProvider::CountHeldWeaponHit(CPed* ped) {
  if (CWeapon* w = HeldProp(ped)) ++w->damageLevel;
}

int32_t WeaponProvider::HeldWeaponHits(CPed* ped) {
  const CWeapon* w = HeldProp(ped);
  return w ? static_cast<int32_t>(w->damageLevel) : 0;
}

AM_RenObj* WeaponProvider::HeldWeaponAnimModel(CPed* ped) {
  CWeapon* w = HeldProp(ped);
  return w && w->amModel.model ? &w->amModel : nullptr;
}

bool WeaponProvider::HoldProp(CPed* ped, int32_t model, int32_t hits, const PropSockets& at) {
  CWeapon* w = HeldWeaponEntityOf(ped, true);
  if (!w) return false;
  w->Reset();
  w->SetModel(model, static_cast<uint32_t>(hits < 0 ? 0 : hits));
  w->timeStamp = -1;  // a new prop's life has not started
  HangWeaponAt(w, ped->animModel, model, at);
  ped->heldWeapon = w->modelIndex;
  return w->modelIndex != -1;
}

bool WeaponProvider::HangExtraProp(CPed* ped, int32_t model, bool byModel, const PropSockets& at) {
  WeaponAccessoryContainer* c = AccessoryContainerOf(ped);
  if (!c) return false;
  const int32_t slot = byModel ? c->FindByModel(model) : c->FindBySocket(at.holderSocket);
  CWeapon* w = slot >= 0 ? c->GetProp(slot) : nullptr;
  if (!w || w->modelIndex == -1) {
    w = new CWeapon;
    if (c->AddProp(w) >= WeaponAccessoryContainer::kSlots) {
      delete w;
      return false;
    }
  }
  w->Reset();
  w->SetModel(model, 0);
  HangWeaponAt(w, ped->animModel, model, at);
  return w->modelIndex != -1;
}

void WeaponProvider::MoveHeldProp(CPed* ped, const PropSockets& at) {
  if (CWeapon* w = HeldProp(ped)) HangWeaponAt(w, ped->animModel, w->modelIndex, at);
}

void WeaponProvider::DropExtraProps(CPed* ped, HashID pedSocket) {
  WeaponAccessoryContainer* c = AccessoryContainerOf(ped);
  if (!c) return;
  if (pedSocket == 0) {
    c->DeleteAll();
    return;
  }
  const int32_t slot = c->FindBySocket(pedSocket);
  if (CWeapon* w = slot >= 0 ? c->TakeProp(slot) : nullptr) {
    w->Reset();
    delete w;
  }
}

void WeaponProvider::RemoveHeldSubProp(CPed* ped, HashID socket) {
  CWeapon* w = HeldPropWithSockets(ped);
  const int32_t i = FindSubPropAt(w, socket);
  // Taken off, it belongs to no one: it goes.
  if (CWeapon* child = i >= 0 ? w->TakeChild(i) : nullptr) {
    child->Reset();
    delete child;
  }
}

bool WeaponProvider::AttachHeldSubProp(CPed* ped, int32_t model, const PropSockets& at,
                                       ProjectileButes* butes) {
  CWeapon* w = HeldPropWithSockets(ped);
  if (!w) return false;
  int32_t index = -1;
  for (int32_t i = 0; i < CWeapon::kMaxChildIndex && index < 0; ++i) {
    CWeapon** slot = w->GetChildSlot(i);
    if (slot && !*slot) index = i;
  }
  if (index < 0) return false;
  auto* child = new CWeapon;
  child->SetModel(model, 0);
  if (ObjectButes* b = butes ? CModelInfo::GetObjectButes(model) : nullptr) {
    b->Resolve();
    b->SetProjectileButes(butes);
  }
  int32_t holderSocket = ModelSocketIndex(&w->amModel, at.holderSocket);
  int32_t ownSocket = ModelSocketIndex(&child->amModel, at.propSocket);
  w->SetChild(child, index, holderSocket < 0 ? 0 : holderSocket, ownSocket < 0 ? 0 : ownSocket);
  return true;
}

bool WeaponProvider::ScatterCandidate(CPed* ped, bool held, HashID socket, ScatterPropFacts* out) {
  CWeapon* w = HeldPropWithSockets(ped);
  if (!w || !out) return false;
  const int32_t i = held ? -1 : FindSubPropAt(w, socket);
  CWeapon* q = held ? w : (i >= 0 ? w->children[i] : nullptr);
  if (!q) return false;
  *out = ScatterPropFacts{};
  out->model = q->modelIndex;
  out->charge = q->charge;
  out->maxAimDistance = q->weaponInfo[0];
  out->hasLaunch = q->holderModel && AM_Manager::GetSocketPosition(q->holderModel, q->holderSocket,
                                                                   &out->launch, nullptr) == 0;
  out->lifeStartTime = q->timeStamp > 0 ? static_cast<uint32_t>(q->timeStamp) : 0;
  return true;
}

void WeaponProvider::ScatterProp(CPed* ped, bool held, HashID socket, bool reset,
                                 const ProjectileLaunch& p) {
  CWeapon* w = HeldPropWithSockets(ped);
  if (!w) return;
  CWeapon* q = w;
  if (!held) {
    const int32_t i = FindSubPropAt(w, socket);
    q = i >= 0 ? w->TakeChild(i) : nullptr;
    if (!q) return;
  }
  const int32_t model = q->modelIndex;
  const int32_t ammo = q->ammoModel;
  if (IsSprayCan(model)) q->StopAllEffects();
  if (!held || reset) q->Reset();
  if (held && reset) ped->heldWeapon = -1;
  if (!held) delete q;
  if (IsSprayCan(model) || ammo < 0) return;
  CProjectileSlots::AddProjectile(ped, ammo, p.position, p.velocity, p.butes, 0.0f, p.charge,
                                  p.heldMs, p.lifetimeMs, CVector(), CVector(), nullptr, false);
}

// A prop that names a weapon holds its models while it lives, from the time they load.
bool WeaponProvider::RequestPropWeaponModels(HashID weapon) {
  const int32_t model = FindWeaponModel(weapon);
  return model != -1 && RequestWeaponModels(model, STREAMFLAGS_DONT_DELETE);
}

void WeaponProvider::ReleasePropWeaponModels(HashID weapon) {
  const int32_t model = FindWeaponModel(weapon);
  if (model != -1) SetWeaponModelsDeletable(model);
}
