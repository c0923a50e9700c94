// The provider's answers about the held weapon entity and the props the prop
// tracks take, hang, move, drop and throw off.
#include <cstdint>
#include <cstdio>
#include <new>

#include "acttree/controller/data_only_tracks.h"
#include "acttree/controller/prop_hold_tracks.h"
#include "acttree/controller/weapon_fire_tracks.h"
#include "acttree/controller/weapon_state_tracks.h"
#include "acttree/nodes/butes_tree.h"
#include "anim/am_manager.h"
#include "anim/am_model.h"
#include "peds/ped.h"
#include "services/effect_service.h"
#include "weapons/held_props.h"
#include "weapons/projectile_slots.h"
#include "weapons/weapon.h"
#include "weapons/weapon_accessory_container.h"
#include "weapons/weapon_effects.h"
#include "weapons/weapon_provider.h"
#include "world/entities/world.h"
#include "world/models/model_info.h"
#include "world/streaming/streaming_info.h"

namespace {

// Callers get null both for a missing weapon entity and for one whose model index is -1, so a
// single null check covers "nothing in hand". Methods that must also reach an entity without a
// model call HeldWeaponEntityOf themselves.
CWeapon* HeldProp(CPed* ped) {
  CWeapon* w = HeldWeaponEntityOf(ped, false);
  return w && w->modelIndex != -1 ? w : nullptr;
}

// The held prop that props can hang on: it has a model with sockets.
CWeapon* HeldPropWithSockets(CPed* ped) {
  CWeapon* w = HeldProp(ped);
  return w && w->amModel.model ? w : nullptr;
}

// The sign test comes first, so the -1 of an empty prop is turned down before the name lookup.
bool IsSprayCan(int32_t model) {
  return model >= 0 && model == CModelInfo::GetModelIndexByName("spraycan");
}

}  // namespace

// Works on the entity directly rather than through HeldProp, so one that has already lost its
// model is reset too. The entity itself is kept, and the ped's own record goes to -1 even when
// there was no entity to reset.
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

// On false the caller's scale is left untouched.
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

bool WeaponProvider::AddHeldWeaponEffect(CPed* ped, const WeaponEffectRequest& r, int32_t* slot) {
  // Set before the checks, so a caller that ignores the return value still reads -1 after a
  // failure.
  if (slot) *slot = -1;
  CWeapon* w = HeldPropWithSockets(ped);
  if (!w || !r.effect || !*r.effect || r.socket == 0) return false;
  // This runs before the socket is looked up: a request that names an unknown socket still ends
  // the running effects and then returns false.
  if (r.clearFirst) w->StopAllEffects();
  const int32_t socket = ModelSocketIndex(&w->amModel, r.socket);
  if (socket < 0) return false;
  const int32_t id = svc::Effects().EffectIdByName(r.effect);
  // An unknown effect name skips the start but not the next step, so the weapon takes the
  // request's first-person setting whether or not an effect began.
  const int32_t used = id < 0 ? -1 : w->StartEffect(id, socket, r.cameraFlag, r.secondFlag);
  w->SetFirstPersonEffects(r.effectsCameraFlag);
  if (used < 0) return false;
  if (slot) *slot = used;
  return true;
}

void WeaponProvider::EndHeldWeaponEffect(CPed* ped, int32_t slot, bool kill) {
  // No model is asked for here, so a slot can still be ended on an entity whose model is gone. The
  // slot number is passed on unchecked.
  CWeapon* w = HeldWeaponEntityOf(ped, false);
  if (!w) return;
  if (kill)
    w->StopEffect(slot);
  else
    w->FadeEffect(slot);
}

// ScatterCandidate later reports the first value as the maximum aim distance. The ammunition model
// decides what ShowAmmoAttachments hangs (-1 hangs nothing) and what ScatterProp launches (a
// negative one launches nothing).
void WeaponProvider::SetHeldWeaponAim(CPed* ped, float maxAim, float minAim, int32_t ammoModel) {
  CWeapon* w = HeldProp(ped);
  if (!w) return;
  w->weaponInfo[0] = maxAim;
  w->weaponInfo[1] = minAim;
  w->ammoModel = ammoModel;
}

// The weapon tracks' flags are the words of the weapon's track state, which a new model clears.
void WeaponProvider::SetHeldWeaponFlag(CPed* ped, int32_t index, uint8_t value) {
  CWeapon* w = HeldProp(ped);
  // Indices outside 0 to 7 are dropped silently here, and HeldWeaponFlag reads them as false, so
  // the track state is not touched beyond those words.
  if (w && index >= 0 && index < kHeldWeaponFlags) w->trackState[index] = value;
}

bool WeaponProvider::HeldWeaponFlag(CPed* ped, int32_t index) {
  const CWeapon* w = HeldProp(ped);
  return w && index >= 0 && index < kHeldWeaponFlags && w->trackState[index] != 0;
}

void WeaponProvider::KillFireEffect(CPed* ped) {
  CWeapon* w = HeldProp(ped);
  if (!w || !w->effectSlots) return;
  // The search runs upward and stops at the first match: with two effects running, the one in the
  // lower slot goes and the other plays on.
  for (int32_t i = 0; i < CWeapon::kEffectSlots; ++i) {
    WeaponEffectSlot& s = w->effectSlots[i];
    if (!s.Running()) continue;
    s.Detach();
    s.Kill();
    return;
  }
}

namespace {
// The world point of a named socket of the held weapon's own model; false without it.
bool HeldSocketPosition(CPed* ped, const char* name, CVector* at) {
  CWeapon* w = HeldPropWithSockets(ped);
  // A missing weapon and a missing socket both give -1, so the one sign test below also guards the
  // use of w.
  const int32_t socket = w ? ModelSocketIndex(&w->amModel, ComputeNameHash(name)) : -1;
  return socket >= 0 && at && WeaponSocketPosition(w, socket, at);
}
}  // namespace

bool WeaponProvider::LaunchSocket(CPed* ped, bool thrown, CVector* at) {
  if (!thrown) return HeldSocketPosition(ped, "Muzzle", at);
  const CWeapon* w = HeldProp(ped);
  AM_RenObj* holder = ped ? ped->animModel : nullptr;
  // The holder socket is an index into the ped's model, not the weapon's. Its position means
  // something only once the ped's model is posed, so an unposed holder gives false instead of a
  // stale point.
  if (!w || !at || w->holderSocket == -1 || !holder || !(holder->flags & kRenObjPosed))
    return false;
  return AM_Manager::GetSocketPosition(holder, w->holderSocket, at, nullptr) == 0;
}

bool WeaponProvider::Muzzle(const CEntity* ped, CVector& at) {
  if (!ped || !ped->IsPed()) return false;
  // The cast drops const because the shared lookup takes a mutable ped.
  return HeldSocketPosition(static_cast<CPed*>(const_cast<CEntity*>(ped)), "Muzzle", &at);
}

bool WeaponProvider::WeaponNozzle(CPed* ped, CVector* at) {
  return HeldSocketPosition(ped, "Nozzle", at);
}

bool WeaponProvider::HeldWeaponNozzle(CPed* ped, CVector* at, CVector* direction) {
  CWeapon* w = HeldPropWithSockets(ped);
  const int32_t socket = w ? ModelSocketIndex(&w->amModel, ComputeNameHash("Nozzle")) : -1;
  NiTransform t;
  // Both outputs are written after this test, so on false neither has changed.
  if (socket < 0 || !at || !direction || !WeaponSocketTransform(w, socket, &t)) return false;
  *at = CVector(t.m_Translate.x, t.m_Translate.y, t.m_Translate.z);
  // The socket's forward axis is the second axis of its world transform.
  *direction = CVector(t.m_Rotate.m[0][1], t.m_Rotate.m[1][1], t.m_Rotate.m[2][1]);
  return true;
}

void WeaponProvider::HoldWeaponInView(CPed* ped, bool inView) {
  CWeapon* w = HeldProp(ped);
  if (!w) return;
  if (inView)
    DetachFromSocket(w, false);
  else
    AttachToSocket(w);
  w->SetFirstPersonEffects(inView);
}

void WeaponProvider::RenderHeldWeaponFirstPerson(CPed* ped) {
  if (!ped) return;
  // Lighting is set up before the weapon is looked up, so it is set even for a ped with no weapon
  // entity. RenderHeldWeapon does so only once it knows there is something to draw.
  ped->SetupLighting();
  if (CWeapon* w = HeldWeaponEntityOf(ped, false)) w->RenderFirstPerson();
}

void WeaponProvider::RenderHeldWeapon(CPed* ped) {
  if (!ped) return;
  CWeapon* w = HeldWeaponEntityOf(ped, false);
  if (!w || !w->rwObject) return;
  ped->SetupLighting();
  w->Render();
}

// True means the model changed. False covers both an empty hand and a weapon with no parent model,
// and leaves the two outputs alone.
bool WeaponProvider::AdvanceHeldWeaponDamage(CPed* ped, int32_t* model, int32_t* hits) {
  CWeapon* w = HeldProp(ped);
  if (!w) return false;
  if (!w->HasParentModel()) {
    w->damageLevel = 0;
    return false;
  }
  w->TakeParentModel();
  // The entity has just changed its model, so the ped's record must follow or the two would name
  // different weapons.
  ped->heldWeapon = w->modelIndex;
  if (model) *model = w->modelIndex;
  if (hits) *hits = static_cast<int32_t>(w->damageLevel);
  return true;
}

// One ammunition entity hangs on each shown slot of the held weapon; the other slots are emptied.
void WeaponProvider::ShowAmmoAttachments(CPed* ped, const AmmoAttachmentRequest& r) {
  CWeapon* w = HeldPropWithSockets(ped);
  if (!w || r.slots <= 0) return;
  // kMaxChildIndex is the highest child index, so one more than it is the largest slot count the
  // loop may cover.
  const int32_t slots =
      r.slots > CWeapon::kMaxChildIndex + 1 ? CWeapon::kMaxChildIndex + 1 : r.slots;
  // Just the low byte counts: 256 reads as 0 and -1 as 255.
  const int32_t count = r.count & 0xFF;
  // Without an ammunition model nothing is shown, so the loop empties the slots instead.
  const int32_t shown = w->ammoModel == -1 ? 0 : (count < slots ? count : slots);
  for (int32_t i = 0; i < slots; ++i) {
    // With slots 4, firstSlot 1 and a count of 2, slots 1 and 2 are filled while 0 and 3 are
    // emptied. A range that runs past the last slot is cut off by the loop.
    const bool show = i >= r.firstSlot && i < r.firstSlot + shown;
    CWeapon** slot = show ? w->GetChildSlot(i) : nullptr;
    if (show) {
      // A filled slot keeps the entity it has, so repeated calls do not pile up new ones.
      if (!slot || *slot) continue;
      auto* ammo = new (std::nothrow) CWeapon;
      // When memory runs out, the slots not yet reached stay as they were.
      if (!ammo) return;
      ammo->SetModel(w->ammoModel, 0);
      char name[96];
      // Socket names count from 1 while slots count from 0: slot 0 with the prefix "Ammo" looks
      // for "Ammo1".
      std::snprintf(name, sizeof(name), "%s%d", r.prefix ? r.prefix : "", i + 1);
      const int32_t own = ModelSocketIndex(&w->amModel, ComputeNameHash(name));
      const int32_t theirs = ModelSocketIndex(&ammo->amModel, r.ammoSocket);
      // A socket that is not found falls back to index 0 on either model, so the ammunition is
      // still attached.
      w->SetChild(ammo, i, own < 0 ? 0 : own, theirs < 0 ? 0 : theirs);
    } else if (CWeapon* gone = w->TakeChild(i)) {
      // Once taken off, the child belongs to this method, which must reset and delete it.
      gone->Reset();
      delete gone;
    }
  }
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
  // The pointer leads into the weapon entity itself, so it must not be kept beyond that entity's
  // life.
  return w && w->amModel.model ? &w->amModel : nullptr;
}

int32_t WeaponProvider::HeldWeaponSocket(CPed* ped, HashID socket) {
  const CWeapon* w = HeldProp(ped);
  int32_t index = -1;
  if (!w || !w->amModel.model || !FindModelSocket(w->amModel.model, socket, &index)) return -1;
  return index;
}

void WeaponProvider::SetFirstPersonWeaponView(CPed* ped, int32_t socket, const CVector& offset,
                                              float distance) {
  const CWeapon* w = HeldProp(ped);
  if (!w || !w->rwObject) return;
  // The view record is shared, so it is read, changed in part and written back. Socket -2 replaces
  // the socket alone and keeps the offset and distance set earlier.
  FirstPersonWeaponView view = GetFirstPersonWeaponView();
  view.socket = socket;
  if (socket != -2) {
    view.offset = offset;
    view.distance = distance;
  }
  SetFirstPersonWeaponViewRecord(view);
}

bool WeaponProvider::HoldProp(CPed* ped, int32_t model, int32_t hits, const PropSockets& at) {
  CWeapon* w = HeldWeaponEntityOf(ped, true);
  if (!w) return false;
  w->Reset();
  // The hit count becomes unsigned, so a negative one is raised to 0 first; -1 would otherwise
  // turn into 4294967295 hits.
  w->SetModel(model, static_cast<uint32_t>(hits < 0 ? 0 : hits));
  w->timeStamp = -1;  // a new prop's life has not started
  HangWeaponAt(w, ped->animModel, model, at);
  // Taken from the entity rather than from the request, so the ped records the model the entity
  // really has.
  ped->heldWeapon = w->modelIndex;
  return w->modelIndex != -1;
}

// The ped keeps the weapon as its own; its weapon entity takes the model, hung at the sockets the
// model's attributes name (none while the model is not loaded).
void WeaponProvider::SetHeldWeapon(CPed* ped, int32_t weapon) {
  CWeapon* w = ped ? HeldWeaponEntityOf(ped, true) : nullptr;
  if (!w) return;
  w->Reset();
  // Unlike HoldProp, this leaves ped->heldWeapon as it is.
  w->SetModel(weapon, 0);
  PropSockets at;
  at.fromButes = true;
  HangWeaponAt(w, ped->animModel, weapon, at);
}

bool WeaponProvider::HangExtraProp(CPed* ped, int32_t model, bool byModel, const PropSockets& at) {
  WeaponAccessoryContainer* c = AccessoryContainerOf(ped);
  if (!c) return false;
  // A prop found by model, or else by the ped's socket, is reused: hanging something on an
  // occupied socket replaces what was there instead of adding a second prop.
  const int32_t slot = byModel ? c->FindByModel(model) : c->FindBySocket(at.holderSocket);
  CWeapon* w = slot >= 0 ? c->GetProp(slot) : nullptr;
  if (!w || w->modelIndex == -1) {
    w = new CWeapon;
    // An index at or past kSlots means the container did not take the prop. It still belongs to
    // this method then and has to be deleted here.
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
  // The model stays the same; the weapon is just hung again at the new sockets.
  if (CWeapon* w = HeldProp(ped)) HangWeaponAt(w, ped->animModel, w->modelIndex, at);
}

bool WeaponProvider::CarriedPropModels(CPed* ped, int32_t* out, int32_t max, int32_t* count) {
  if (!ped || !out || !count || max < 0) return false;
  *count = 0;
  // A ped that was never given a container carries nothing.
  const WeaponAccessoryContainer* c = FindAccessoryContainerOf(ped);
  // Empty slots are skipped and the results packed, so a lone prop in slot 1 lands in out[0].
  // Props beyond max are left out without an error.
  for (int32_t i = 0; c && i < WeaponAccessoryContainer::kSlots && *count < max; ++i)
    if (const CWeapon* w = c->GetProp(i)) out[(*count)++] = w->modelIndex;
  return true;
}

void WeaponProvider::DropExtraProps(CPed* ped, HashID pedSocket) {
  WeaponAccessoryContainer* c = AccessoryContainerOf(ped);
  if (!c) return;
  // Socket 0 stands for the whole container.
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
  // The weapon is not tested here: the code relies on a negative answer from FindSubPropAt when w
  // is null.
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
  // Checked before the child is made, so a weapon with no free slot leaves nothing to clean up.
  if (index < 0) return false;
  auto* child = new CWeapon;
  child->SetModel(model, 0);
  // The attributes are looked up by model, not by entity, so what is set here applies to the model
  // and not just to this child.
  if (ObjectButes* b = butes ? CModelInfo::GetObjectButes(model) : nullptr) {
    b->Resolve();
    b->SetProjectileButes(butes);
  }
  int32_t holderSocket = ModelSocketIndex(&w->amModel, at.holderSocket);
  int32_t ownSocket = ModelSocketIndex(&child->amModel, at.propSocket);
  // As with the ammunition, a missing socket becomes index 0. The weapon holds the child from here
  // on.
  w->SetChild(child, index, holderSocket < 0 ? 0 : holderSocket, ownSocket < 0 ? 0 : ownSocket);
  return true;
}

bool WeaponProvider::ScatterCandidate(CPed* ped, bool held, HashID socket, ScatterPropFacts* out) {
  CWeapon* w = HeldPropWithSockets(ped);
  if (!w || !out) return false;
  // A held request means the weapon itself; otherwise the prop hanging at the socket is the
  // candidate.
  const int32_t i = held ? -1 : FindSubPropAt(w, socket);
  CWeapon* q = held ? w : (i >= 0 ? w->children[i] : nullptr);
  if (!q) return false;
  *out = ScatterPropFacts{};
  out->model = q->modelIndex;
  out->charge = q->charge;
  out->maxAimDistance = q->weaponInfo[0];
  // A launch point needs a holder model and a socket lookup that answers 0, its success value.
  out->hasLaunch = q->holderModel && AM_Manager::GetSocketPosition(q->holderModel, q->holderSocket,
                                                                   &out->launch, nullptr) == 0;
  // A prop whose life has not started carries -1, which is reported as 0. That is why
  // SetHeldWeaponLifeStart stores 1 for time 0.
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
    // The sub prop leaves the weapon before anything else happens, so this method owns it and
    // deletes it further down.
    q = i >= 0 ? w->TakeChild(i) : nullptr;
    if (!q) return;
  }
  // Both are copied now because q may be reset or deleted before the projectile is made.
  const int32_t model = q->modelIndex;
  const int32_t ammo = q->ammoModel;
  // The effect has to come off before the reset below, so that the projectile can carry it on. It
  // is taken only when a projectile will really follow; otherwise nothing would take it over.
  void* carried =
      p.carryFireEffect && !IsSprayCan(model) && ammo >= 0 ? HandOverEffect(q) : nullptr;
  if (IsSprayCan(model)) q->StopAllEffects();
  // A sub prop is cleared in every case, while the held weapon is cleared only on request: without
  // reset it stays in hand and the projectile still flies.
  if (!held || reset) q->Reset();
  if (held && reset) ped->heldWeapon = -1;
  if (!held) delete q;
  // A spray can, or a prop with no ammunition model, is thrown off without launching anything.
  if (IsSprayCan(model) || ammo < 0) return;
  CProjectileSlots::AddProjectile(ped, ammo, p.position, p.velocity, p.butes, 0.0f, p.charge,
                                  p.heldMs, p.lifetimeMs, CVector(), CVector(), nullptr, false,
                                  carried);
}

// A prop that names a weapon holds its models while it lives, from the time they load.
bool WeaponProvider::RequestPropWeaponModels(HashID weapon) {
  const int32_t model = FindWeaponModel(weapon);
  return model != -1 && RequestWeaponModels(model, STREAMFLAGS_DONT_DELETE);
}

// Registered, the prop holds a reference on each model the weapon may turn into, as a weapon
// entity does, until its release.
void WeaponProvider::RegisterPropWeapon(CPropAnim* prop, HashID weapon) {
  const int32_t model = prop ? FindWeaponModel(weapon) : -1;
  // The flag picks the direction: false adds the references and true, in ReleasePropWeaponModels,
  // gives them back. The prop is only tested for null, since the count is kept by model.
  if (model != -1) SetWeaponModelRefs(model, false);
}

void WeaponProvider::ReleasePropWeaponModels(HashID weapon) {
  const int32_t model = FindWeaponModel(weapon);
  if (model == -1) return;
  // Undoes the keep-loaded flag set by RequestPropWeaponModels; the next line then drops the
  // references taken at registration. Each release should therefore answer one registration, or
  // the counts go out of step.
  SetWeaponModelsDeletable(model);
  SetWeaponModelRefs(model, true);
}

// No weapon record carries a can-break flag: any weapon in the player's hand may break
// weapon-only objects, bare fists may not.
bool WeaponProvider::PlayerWeaponCanBreak() {
  CEntity* player = CWorld::FindPlayerPed();
  // Reads the ped's own record, not the weapon entity, and checks that the entity is a ped before
  // the cast.
  return player && player->IsPed() && static_cast<CPed*>(player)->heldWeapon != -1;
}
