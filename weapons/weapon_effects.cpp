/*
 * Supports weapon entities with a frame step, effect slots, socket attachment, model streaming and
 * first-person drawing. AttachToSocket and DetachFromSocket share the weapon's attachment handle,
 * where zero means it is not hanging. Requests and releases cover the same set of models: the
 * weapon, its linked model and its chain of parents, found through the object butes. The
 * first-person view record and the track list are file state; Initialise resets the first and
 * RenderFirstPersonRegistry::Clear the second.
 */
#include "weapons/weapon_effects.h"

#include "anim/am_manager.h"
#include "anim/am_model.h"
#include "anim/am_renobj.h"
#include "acttree/nodes/butes_tree.h"
#include "services/effect_service.h"
#include "services/script_service.h"
#include "weapons/projectile_blasts.h"
#include "weapons/projectile_slots.h"
#include "weapons/weapon.h"
#include "world/models/model_info.h"
#include "world/streaming/streaming.h"
#include "world/streaming/streaming_info.h"

namespace {
FirstPersonWeaponView g_firstPersonView;
}  // namespace

void WeaponSystem::Initialise() {
  CProjectileBlasts::Initialise();
  CProjectileSlots::Initialise();
  g_firstPersonView = FirstPersonWeaponView{};
}

const FirstPersonWeaponView& GetFirstPersonWeaponView() { return g_firstPersonView; }
void SetFirstPersonWeaponViewRecord(const FirstPersonWeaponView& view) { g_firstPersonView = view; }

void WeaponSystem::Shutdown() {}

void WeaponSystem::Update() {
  CProjectileBlasts::Update();
  CProjectileSlots::Update();
}

// --- Effect slots ---------------------------------------------------------------------

bool WeaponEffectSlot::Running() const { return effect && svc::Effects().EffectRunning(effect); }

// The pointer is kept, unlike in Kill, so the slot still refers to the effect and Running can go
// on asking about it.
void WeaponEffectSlot::Detach() {
  if (effect) svc::Effects().DetachEffect(effect);
}

void WeaponEffectSlot::Kill() {
  if (effect) svc::Effects().KillEffect(effect);
  effect = nullptr;
}

// --- Sockets --------------------------------------------------------------------------

void AttachToSocket(CWeapon* w) {
  // A weapon that already hangs is left alone, as a second attachment would overwrite the handle
  // that detaching needs.
  if (!w || w->attachment != 0 || !w->rwObject || !w->holderModel) return;
  AM_RenObj* own = &w->amModel;
  const AM_Model* desc = own->model;
  AM_Socket* socket = w->ownSocket != -1 && desc ? GetModelSocket(desc, w->ownSocket) : nullptr;
  AM_Attachment* handle = nullptr;
  // With a model description the weapon's own render object is attached, offset by its socket if
  // it has one. Without a description its plain frame is attached instead.
  const int rc = desc ? AM_Manager::AttachModel(w->holderModel, w->holderSocket, nullptr, &handle,
                                                socket, own, nullptr)
                      : AM_Manager::AttachModel(w->holderModel, w->holderSocket, w->GetRwFrame(),
                                                &handle, nullptr, nullptr, nullptr);
  // On failure the handle stays zero, so a later call can try again.
  if (rc == 0 && handle) w->attachment = AM_Manager::AttachmentHandle(handle);
}

void DetachFromSocket(CWeapon* w, bool /*flag*/) {
  if (!w || !w->holderModel || w->attachment == 0) return;
  AM_Manager::DetachByHandle(w->attachment);
  // Zero lets AttachToSocket hang the weapon again; the holder fields are left as they were.
  w->attachment = 0;
}

// --- Model requests -------------------------------------------------------------------

int32_t FindWeaponModel(uint32_t key) {
  const ModelIndexRange& r = CModelInfo::ms_weaponRange;
  // A zero key or an unset weapon range gives -1, which is also what ends the walk in
  // ForParentChain.
  if (key == 0 || r.first < 0) return -1;
  return CModelInfo::FindModelInRange(key, r.first, r.last);
}

bool RequestStreamedModel(int32_t model, int32_t flags) {
  const CStreamingInfo* info = CStreaming::GetInfo(model);
  if (CStreaming::HasModelLoaded(model)) {
    if ((flags & 0x2) && svc::Script().KeepModelForScript(model))
      CStreaming::SetModelIsMission(model);
    return true;
  }
  // A request under way is not repeated, and this call's flags are not added to it.
  if (info && info->loadState >= STREAMSTATE_REQUESTED && info->loadState <= STREAMSTATE_FINISHING)
    return false;
  CStreaming::RequestModel(model, static_cast<uint8_t>(flags));
  // A fresh request also reports false, so callers ask again until the model has loaded.
  return false;
}

namespace {

// A parent chain longer than the weapon store is a loop in the data.
constexpr int32_t kMaxChain = CModelInfo::kWeaponModelStoreSize;

// Calls fn for each parent, nearest first, leaving out the model itself: if the model's parent is
// A and A's parent is B, fn gets A, then B. It stops at a missing parent or missing butes.
template <typename Fn>
void ForParentChain(int32_t model, Fn&& fn) {
  const ObjectButes* b = CModelInfo::GetObjectButes(model);
  for (int32_t i = 0; b && i < kMaxChain; ++i) {
    const int32_t parent = FindWeaponModel(WeaponButes::ParentKey(b));
    if (parent < 0) return;
    fn(parent);
    b = CModelInfo::GetObjectButes(parent);
  }
}

int32_t LinkedModel(int32_t model) {
  ObjectButes* b = CModelInfo::GetObjectButes(model);
  if (!b) return -1;
  b->Resolve();
  return b->WeaponModelIndex();
}

template <typename Fn>
void ForWeaponModelSet(int32_t model, Fn&& fn) {
  fn(model);
  const int32_t linked = LinkedModel(model);
  if (linked != -1) fn(linked);
  ForParentChain(model, fn);
}

}  // namespace

bool RequestWeaponModels(int32_t model, int32_t flags) {
  if (!CModelInfo::ms_weaponRange.Contains(model)) return false;
  flags |= 0x10;
  bool all = true;
  // The request stands on the left of && so that it runs even after an earlier model reported
  // false. Swapped round, a single unloaded parent would hold back the requests for the rest.
  ForParentChain(model, [&](int32_t m) { all = RequestStreamedModel(m, flags) && all; });
  all = RequestStreamedModel(model, flags) && all;
  const int32_t linked = LinkedModel(model);
  if (linked != -1) all = RequestStreamedModel(linked, flags) && all;
  return all;
}

void ReleaseWeaponModelsForScript(int32_t model) {
  ForWeaponModelSet(model, [](int32_t m) { CStreaming::SetModelNotNeededByMission(m); });
}

void SetWeaponModelsDeletable(int32_t model) {
  ForWeaponModelSet(model, [](int32_t m) { CStreaming::SetModelDeletable(m); });
}

// --- First-person render tracks -------------------------------------------------------

namespace {
// The pointers are borrowed. The first g_trackCount entries are set and the rest are null, which
// lets RenderAll call them without a test.
FirstPersonRenderCallback* g_tracks[RenderFirstPersonRegistry::kCapacity] = {};
int32_t g_trackCount = 0;
}  // namespace

int32_t RenderFirstPersonRegistry::Add(FirstPersonRenderCallback* track) {
  // Its callers must not register more than ten: an eleventh is refused.
  if (!track || g_trackCount >= kCapacity) return -1;
  g_tracks[g_trackCount] = track;
  return g_trackCount++;
}

void RenderFirstPersonRegistry::Remove(FirstPersonRenderCallback* track) {
  for (int32_t i = 0; i < g_trackCount; ++i) {
    if (g_tracks[i] != track) continue;
    // Closing the gap keeps the drawing order but lowers the index of later tracks: with A, B and
    // C held, removing A moves B from 1 to 0.
    for (int32_t j = i + 1; j < g_trackCount; ++j) g_tracks[j - 1] = g_tracks[j];
    g_tracks[--g_trackCount] = nullptr;
    return;
  }
}

void RenderFirstPersonRegistry::RenderAll() {
  for (int32_t i = 0; i < g_trackCount; ++i) g_tracks[i]->Render();
}

int32_t RenderFirstPersonRegistry::Count() { return g_trackCount; }

// Only forgets the tracks; their owners still have to destroy them.
void RenderFirstPersonRegistry::Clear() {
  for (auto*& t : g_tracks) t = nullptr;
  g_trackCount = 0;
}
