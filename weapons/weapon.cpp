/*
 * Runs a held object from the choice of its model to its drawing or its throw as a projectile.
 * SetModel takes references on the model and its parent chain and loads its attribute set;
 * ClearModel undoes this and can step on to the parent model, the next damage level. Children and
 * effects hang on sockets of the weapon's own animated model, so both go before that model is
 * changed there. The weapon owns its children, its effect slots and the separate damage effect.
 */
#include "weapons/weapon.h"

#include <cmath>
#include <cstdlib>
#include <new>

#include "acttree/nodes/butes_tree.h"
#include "anim/am_manager.h"
#include "anim/am_model.h"
#include "app/core/frame_timer.h"
#include "app/core/name_hash.h"
#include "app/core/random_generator.h"
#include "app/core/rect.h"
#include "render/objects/render_states.h"
#include "render/point_lights.h"
#include "services/effect_service.h"
#include "weapons/projectile_slots.h"
#include "weapons/weapon_effects.h"
#include "world/models/base_model_info.h"
#include "world/models/model_info.h"

// A missing attribute set gives 0, the same as a model without a parent, so callers walking the
// chain need no null test.
uint32_t WeaponButes::ParentKey(const ObjectButes* b) {
  return b ? b->Hash(WeaponButes::kParentKey) : 0;
}

namespace {

// Added to the start time to form a slot's expiry, so among running effects a lower expiry means
// an earlier start; StartEffect compares on that.
constexpr int32_t kEffectLifeMs = 10000000;
constexpr int32_t kNoEffect = 255;

void ResetWeaponInfo(CWeapon* w) { w->weaponInfo[0] = w->weaponInfo[1] = -1.0f; }

// Detaches from the holder (no handle kept).
void DetachFromHolder(CWeapon* w) {
  if (w->attachment != 0) AM_Manager::DetachByHandle(w->attachment);
  w->attachment = 0;
}

}  // namespace

CWeapon::CWeapon() { animModel = &amModel; }

// ClearModel already stops effects and deletes children, but is skipped without a model, so both
// calls are repeated here. animModel is nulled because the base destructor runs after amModel, the
// member it points to, has been destroyed.
CWeapon::~CWeapon() {
  ResetWeaponInfo(this);
  if (modelIndex != -1) ClearModel(false);
  StopAllEffects();
  DetachFromHolder(this);
  animModel = nullptr;
  DeleteChildren();
  if (damageEffect) svc::Effects().KillEffect(damageEffect);
  damageEffect = nullptr;
}

// Only takes references; giving back those of an earlier model is left to ClearModel. A model that
// is not loaded yet turns into -1 before any reference is taken, and the remaining fields are then
// reset as for a weapon without a model.
void CWeapon::SetModel(int32_t model, uint32_t damage) {
  if (model != -1) {
    if (!RequestWeaponModels(model, 0))
      model = -1;  // not loaded yet: the weapon gets none
    else
      SetWeaponModelRefs(model, false);
  }
  charge = 0.0f;
  ammoModel = model;
  lifeValue = 0;
  ResetWeaponInfo(this);
  for (uint32_t& w : trackState) w = 0;
  damageLevel = damage;
  butes = CModelInfo::GetObjectButes(model);
  if (rwObject) ReleaseFromHolder();
  if (model != -1) SetModelIndex(model, true);
}

void CWeapon::ClearModel(bool takeParent) {
  // Both are kept because SetModel below overwrites the members, while the parent lookup and the
  // release still need the old values.
  const int32_t old = modelIndex;
  const ObjectButes* oldButes = butes;
  StopAllEffects();
  DeleteChildren();
  if (rwObject) {
    DetachFromHolder(this);
    if (modelIndex != -1) SetModelIndex(-1, true);
  }
  modelIndex = -1;
  if (old == -1) return;
  if (takeParent) {
    const int32_t parent = FindWeaponModel(WeaponButes::ParentKey(oldButes));
    if (parent != -1) SetModel(parent, 0);
  }
  // Released after the parent has taken its own references. With parent B of model A, B goes from
  // 1 to 2 and back to 1 instead of touching 0 in between.
  SetWeaponModelRefs(old, true);
}

void CWeapon::SetHolder(AM_RenObj* holder, int32_t holderSocketIndex, int32_t ownSocketIndex) {
  DetachFromHolder(this);
  holderModel = holder;
  holderSocket = holderSocketIndex;
  ownSocket = ownSocketIndex;
}

// Leaves effects, children and model references alone, unlike ClearModel; SetModel calls it just
// after taking the new model's references.
void CWeapon::ReleaseFromHolder() {
  if (!rwObject) return;
  DetachFromHolder(this);
  if (modelIndex != -1) SetModelIndex(-1, true);
}

// --- Children -------------------------------------------------------------------------

CWeapon** CWeapon::GetChildSlot(int32_t index) {
  // Opens the slot on demand: index 5 in an empty array grows the capacity 1, 2, 4, 8, nulls slots
  // 0 to 5 and sets the count to 6. The returned address lasts only until the next growth, since
  // realloc may move the array.
  if (index < 0 || index > kMaxChildIndex) return nullptr;
  if (index >= childCount) {
    if (index >= childCapacity) {
      int32_t capacity = childCapacity > 0 ? childCapacity : 1;
      while (capacity <= index) capacity *= 2;
      auto** grown = static_cast<CWeapon**>(std::realloc(children, sizeof(CWeapon*) * capacity));
      if (!grown) return nullptr;
      children = grown;
      childCapacity = capacity;
    }
    for (int32_t i = childCount; i <= index; ++i) children[i] = nullptr;
    childCount = index + 1;
  }
  return &children[index];
}

void CWeapon::SetChild(CWeapon* child, int32_t index, int32_t holderSocketIndex,
                       int32_t ownSocketIndex) {
  // The slot must have been opened through GetChildSlot; otherwise nothing happens and the child
  // stays the caller's. Once stored, it is deleted by DeleteChildren unless TakeChild removes it
  // first.
  if (!child || index < 0 || index >= childCount) return;
  children[index] = child;
  child->SetHolder(&amModel, holderSocketIndex, ownSocketIndex);
  AttachToSocket(child);
}

// Ownership passes to the caller. The slot stays as a null entry, so the other children keep their
// indexes.
CWeapon* CWeapon::TakeChild(int32_t index) {
  if (index < 0 || index >= childCount || !children[index]) return nullptr;
  CWeapon* child = children[index];
  DetachFromHolder(child);
  children[index] = nullptr;
  return child;
}

// Clearing and deleting a child leads back here for its own children, so the whole subtree goes.
void CWeapon::DeleteChildren() {
  for (int32_t i = 0; i < childCount; ++i) {
    CWeapon* child = children[i];
    if (!child) continue;
    ResetWeaponInfo(child);
    if (child->modelIndex != -1) child->ClearModel(false);
    delete child;
  }
  std::free(children);
  children = nullptr;
  childCount = childCapacity = 0;
}

void CWeapon::GetChildrenBoundRect(CRect& rect) const {
  for (int32_t i = 0; i < childCount; ++i)
    if (children[i]) children[i]->GetBoundRect(rect);
}

// --- Effects --------------------------------------------------------------------------

int32_t CWeapon::StartEffect(int32_t effectId, int32_t socket, bool firstPerson, bool handOver) {
  if (socket == -1 || !amModel.model) return -1;
  int32_t slot = 0;
  if (!effectSlots) {
    effectSlots = new (std::nothrow) WeaponEffectSlot[kEffectSlots];
    if (!effectSlots) return -1;
  } else {
    // A slot that already has this effect id is reused, which restarts the effect instead of
    // running it twice.
    slot = -1;
    for (int32_t i = 0; i < kEffectSlots && slot < 0; ++i)
      if (effectSlots[i].effectId == effectId) slot = i;
    // Free slots hold -1, so they come before any running one.
    for (int32_t i = 1; i < kEffectSlots && slot < 0; ++i)
      if (effectSlots[i].expiry < effectSlots[0].expiry) slot = i;
    // No slot has a lower expiry than slot 0, so slot 0 gives way: with 100, 200 and 300 it is the
    // earliest started.
    if (slot < 0) slot = 0;
  }
  return StartEffectInSlot(slot, effectId, socket, firstPerson, handOver) ? slot : -1;
}

bool CWeapon::StartEffectInSlot(int32_t slot, int32_t effectId, int32_t socket, bool firstPerson,
                                bool handOver) {
  if (!effectSlots || slot < 0 || slot >= kEffectSlots) return false;
  WeaponEffectSlot& s = effectSlots[slot];
  if (s.Running()) s.Detach();
  s.Kill();
  // Marked free before the new effect exists: if creating or attaching it fails, the former effect
  // is gone and the slot stays free.
  s.expiry = -1;
  s.effectId = kNoEffect;
  void* effect = svc::Effects().CreateSocketEffect(effectId);
  if (!effect) return false;
  if (!svc::Effects().AttachEffectToSocket(effect, &amModel, socket)) {
    svc::Effects().DetachEffect(effect);
    svc::Effects().KillEffect(effect);
    return false;
  }
  s.effect = effect;
  s.firstPerson = firstPerson ? 1 : 0;
  s.expiry = static_cast<int32_t>(CFrameTimer::m_gameTimeMs) + kEffectLifeMs;
  s.effectId = effectId;
  s.handOver = handOver ? 1 : 0;
  return true;
}

void CWeapon::StopAllEffects() {
  if (!effectSlots) return;
  for (int32_t i = 0; i < kEffectSlots; ++i) {
    if (!effectSlots[i].Running()) continue;
    effectSlots[i].Detach();
    effectSlots[i].Kill();
  }
  delete[] effectSlots;
  effectSlots = nullptr;
}

void CWeapon::StopEffect(int32_t slot) {
  if (!effectSlots || slot < 0 || slot >= kEffectSlots || !effectSlots[slot].Running()) return;
  effectSlots[slot].Detach();
  effectSlots[slot].Kill();
}

void CWeapon::FadeEffect(int32_t slot) {
  if (!effectSlots || slot < 0 || slot >= kEffectSlots || !effectSlots[slot].Running()) return;
  WeaponEffectSlot& s = effectSlots[slot];
  svc::Effects().SetEffectParticleParam2(s.effect, 0.0f);
  s.Detach();
  svc::Effects().SlowKillEffect(s.effect, 0.5f);
  s.effect = nullptr;
}

// The effect is detached but not killed, and its pointer remains in the returned slot. That slot
// lies inside effectSlots, so it must not be used after StopAllEffects, which frees the array.
WeaponEffectSlot* CWeapon::TakeHandOverEffect() {
  if (!effectSlots) return nullptr;
  for (int32_t i = 0; i < kEffectSlots; ++i) {
    WeaponEffectSlot& s = effectSlots[i];
    if (!s.handOver || s.effectId == kNoEffect || !s.Running()) continue;
    s.Detach();
    s.expiry = -1;
    return &s;
  }
  return nullptr;
}

void CWeapon::SetFirstPersonEffects(bool on) {
  if (!effectSlots) return;
  for (int32_t i = 0; i < kEffectSlots; ++i)
    if (effectSlots[i].Running())
      svc::Effects().SetEffectFirstPerson(effectSlots[i].effect, on && effectSlots[i].firstPerson);
}

void CWeapon::SpawnDamageEffect() {
  if (!butes) return;
  const uint16_t id = svc::Effects().EffectIdByKey(butes->Hash(WeaponButes::kDamageEffectKey));
  if (id == 0xFFFF) return;
  // The old effect goes even if the model turns out to have no damageFx socket. The new one is
  // placed in the world rather than attached, and is held outside the slots, so StopAllEffects
  // does not end it.
  if (damageEffect) svc::Effects().KillEffect(damageEffect);
  damageEffect = nullptr;
  int32_t socket = -1;
  if (!FindModelSocket(amModel.model, ComputeNameHash("damageFx"), &socket)) return;
  NiTransform t;
  if (!WeaponSocketTransform(this, socket, &t)) return;
  const CVector at(t.m_Translate.x, t.m_Translate.y, t.m_Translate.z);
  const CVector direction(t.m_Rotate.m[0][2], t.m_Rotate.m[1][2], t.m_Rotate.m[2][2]);
  damageEffect = svc::Effects().CreateSocketEffect(id);
  if (damageEffect)
    svc::Effects().PlaceEffect(damageEffect, at, direction,
                               svc::Effects().EffectDuration(id) + 0.5f);
}

bool WeaponSocketTransform(CWeapon* w, int32_t socket, NiTransform* out) {
  if (!w || !out || socket < 0 || !w->amModel.model) return false;
  if (!GetModelSocket(w->amModel.model, socket)) return false;
  if (AM_Manager::GetSocketTransform(&w->amModel, socket, out, nullptr) != 0) return false;
  // Hung by its root, a weapon keeps its joints in its own frame, which the holder's
  // socket drives; hung by a socket of its own, its joints were moved into the world.
  const AM_Attachment* a =
      w->attachment != 0 ? AM_Manager::AttachmentOfHandle(w->attachment) : nullptr;
  if (a && !a->offsetSocket && a->attached == &w->amModel && w->amModel.poseHierarchy &&
      w->amModel.frame)
    *out = NiTransform::Compose(FrameWorldTransform(w->amModel.frame), *out);
  return true;
}

bool WeaponSocketPosition(CWeapon* w, int32_t socket, CVector* out) {
  NiTransform t;
  if (!out || !WeaponSocketTransform(w, socket, &t)) return false;
  *out = CVector(t.m_Translate.x, t.m_Translate.y, t.m_Translate.z);
  return true;
}

// --- Attribute queries ----------------------------------------------------------------

void CWeapon::Reset() {
  ResetWeaponInfo(this);
  if (modelIndex != -1) ClearModel(false);
}

float CWeapon::GetRange() const {
  return butes ? static_cast<float>(butes->Image().Get<uint8_t>(WeaponButes::kRange)) : 0.0f;
}

bool CWeapon::HasRange() const {
  return butes && butes->Image().Get<uint8_t>(WeaponButes::kRange) != 0;
}

bool CWeapon::HasParentModel() const { return WeaponButes::ParentKey(butes) != 0; }

bool CWeapon::IsDamaged() const {
  if (!butes) return false;
  const int32_t levels = butes->I32(WeaponButes::kDamageLevelCount);
  // The test for levels above 0 comes first, or a count of 0 would make every weapon damaged. With
  // 3 levels, damageLevel 2 is not damaged and 3 is.
  return levels > 0 && damageLevel >= static_cast<uint32_t>(levels);
}

void CWeapon::SetScale(float x, float y, float z) {
  scale = CVector(x, y, z);
  if (x == 1.0f && y == 1.0f && z == 1.0f) {
    amModel.poseCallback = nullptr;
    amModel.userData = nullptr;
  } else {
    amModel.poseCallback = &WeaponScaleCallback;
    amModel.userData = this;
  }
}

// Scales in place about joint 0, which keeps its position: with the root at x 2, a joint at x 5
// and a scale of 2, the joint moves to 2 + 3 * 2 = 8. Running it twice on one pose would scale
// twice.
void WeaponScaleCallback(AM_RenObj* instance, void* user) {
  const auto* w = static_cast<const CWeapon*>(user);
  AM_PoseHierarchy* h = instance ? instance->poseHierarchy : nullptr;
  if (!w || !h || h->jointCount == 0) return;
  const float s[3] = {w->scale.x, w->scale.y, w->scale.z};
  const NiPoint3 root = h->joints[0].m_Translate;
  const uint32_t n = h->jointCount < kMaxPoseJoints ? h->jointCount : kMaxPoseJoints;
  for (uint32_t j = 0; j < n; ++j) {
    NiTransform& t = h->joints[j];
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 3; ++c) t.m_Rotate.SetEntry(r, c, t.m_Rotate.GetEntry(r, c) * s[r]);
    if (j == 0) continue;
    t.m_Translate.x = root.x + (t.m_Translate.x - root.x) * s[0];
    t.m_Translate.y = root.y + (t.m_Translate.y - root.y) * s[1];
    t.m_Translate.z = root.z + (t.m_Translate.z - root.z) * s[2];
  }
}

// --- Scatter --------------------------------------------------------------------------

CProjectile* CWeapon::Scatter(bool spin) {
  const CVector at = GetPosition();
  CVector v;
  v.x = -0.07f + 0.14f * g_randomGenerator.NextFloat();
  v.y = -0.07f + 0.14f * g_randomGenerator.NextFloat();
  v.z = 0.07f * g_randomGenerator.NextFloat();
  // Guarantees some sideways speed: a draw of 0.5 for both axes gives 0 and 0, which becomes 0.04
  // on each.
  if (std::sqrt(v.x * v.x + v.y * v.y) < 0.04f) v.x = v.y = 0.04f;
  const CVector turn = spin ? CVector(1.0f, 1.0f, 1.0f) : CVector();
  CProjectile* p = CProjectileSlots::AddProjectile(nullptr, ammoModel, at, v, nullptr, 0.0f, 0.0f,
                                                   0, 0, turn, turn, nullptr, false);
  // Comes after the position was read, so the projectile starts where the weapon hung. The weapon
  // object itself remains, with its model.
  DetachFromHolder(this);
  return p;
}

// --- Rendering ------------------------------------------------------------------------

void CWeapon::SetupLighting() { CEntityLighting::SetUp(GetPosition()); }

void CWeapon::PreRender() {
  if (!rwObject) return;
  CEntity::PreRender();
  for (int32_t i = 0; i < childCount; ++i)
    if (children[i]) children[i]->PreRender();
}

void CWeapon::Render() {
  if (!rwObject) return;
  CEntity::Render();
  for (int32_t i = 0; i < childCount; ++i)
    if (children[i]) children[i]->Render();
}

void CWeapon::RenderFirstPerson() {
  if (!rwObject) return;
  // Children are drawn with the caller's render states; only the weapon's own model gets the set
  // below, which is put back afterwards.
  for (int32_t i = 0; i < childCount; ++i)
    if (children[i]) children[i]->Render();
  // Z-write, z-test, shading, vertex alpha, source and destination blend, fog.
  static constexpr int kStates[7] = {8, 6, 7, 12, 10, 11, 14};
  // Matched to kStates by index, so both arrays, saved and the loop bounds must change together.
  static constexpr int kValues[7] = {1, 1, 2, 0, 5, 6, 0};
  int saved[7] = {};
  for (int i = 0; i < 7; ++i) {
    RwGetRenderState(kStates[i], &saved[i]);
    RwSetRenderState(kStates[i], kValues[i]);
  }
  CEntity::Render();
  for (int i = 0; i < 7; ++i) RwSetRenderState(kStates[i], saved[i]);
}

// --- Model references -----------------------------------------------------------------

void SetWeaponModelRefs(int32_t model, bool release) {
  auto one = [release](int32_t m) {
    CBaseModelInfo* info = CModelInfo::GetModelInfo(m);
    if (!info) return;
    if (!release)
      info->AddRef();
    else if (info->refCount != 0)
      info->RemoveRef();
  };
  one(model);
  ObjectButes* b = CModelInfo::GetObjectButes(model);
  if (!b) return;
  b->Resolve();
  if (b->WeaponModelIndex() != -1) one(b->WeaponModelIndex());
  // The bound ends the walk even if parent keys form a circle.
  for (int32_t i = 0; i < CModelInfo::kWeaponModelStoreSize; ++i) {
    const int32_t parent = FindWeaponModel(WeaponButes::ParentKey(b));
    if (parent < 0) return;
    one(parent);
    b = CModelInfo::GetObjectButes(parent);
  }
}
