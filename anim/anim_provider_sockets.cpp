/*
 * Works with sockets, the points on animated models where effects, accessories and other models
 * hang. Questions about a live pose need an entity whose render object is registered, while key
 * lookups can fall back on the model's description. Sockets are passed by index, so a caller turns
 * a key into an index with FindSocket and hands it to SocketPosition or AttachEffectToSocket. The
 * attach calls return a handle, with 0 for failure, that the matching detach call takes back.
 */
#include "anim/am_manager.h"
#include "anim/am_model.h"
#include "anim/anim_provider.h"
#include "render/objects/rw_objects.h"
#include "services/effect_service.h"
#include "services/ped_service.h"
#include "world/entities/accessories.h"
#include "world/entities/entity.h"
#include "world/models/clump_model_info.h"

namespace {
bool Registered(const CEntity* e) {
  return e && e->animModel && (e->animModel->flags & kRenObjRegistered);
}

// Sockets from offsets and from joints are counted together: 3 offsets and 20 joints give 23, or 3
// when the hierarchy has no joint sockets.
int32_t ModelSocketCount(const AM_Model* model) {
  if (!model) return 0;
  uint32_t n = model->socketOffsetCount;
  if (const AM_Hierarchy* h = model->hierarchy; h && h->jointSockets) n += h->jointCount;
  return static_cast<int32_t>(n);
}

// The description of an entity's model, whether or not it is animated.
const AM_Model* ModelDescription(const CEntity* e) {
  const auto* info = e ? dynamic_cast<const CClumpModelInfo*>(e->GetModelInfo()) : nullptr;
  return info ? info->amModel : nullptr;
}
}  // namespace

// The effect's transform hangs on the socket through the effects, which let
// go of it when the effect ends; the handle is the effect's own id.
int32_t AnimationProvider::AttachEffectToSocket(CEntity* owner, int32_t socket, int32_t effect) {
  if (!Registered(owner)) return 0;
  EffectService& fx = svc::Effects();
  void* held = fx.HeldEffect(effect);
  if (!held || !fx.AttachEffectToSocket(held, owner->animModel, socket)) return 0;
  return effect;
}

void AnimationProvider::DetachEffect(CEntity*, int32_t handle) {
  // The effect is looked up again by its id, so a handle whose effect is no longer held does
  // nothing.
  if (void* held = svc::Effects().HeldEffect(handle)) svc::Effects().DetachEffect(held);
}

int32_t AnimationProvider::SocketCount(CEntity* owner) {
  return Registered(owner) ? ModelSocketCount(owner->animModel->model) : 0;
}

bool AnimationProvider::SocketPosition(CEntity* owner, int32_t socket, CVector& out) {
  if (!Registered(owner) || socket < 0 || socket >= SocketCount(owner)) return false;
  // The manager answers 0 for success.
  return AM_Manager::GetSocketPosition(owner->animModel, socket, &out, nullptr) == 0;
}

bool AnimationProvider::FindSocket(CPed* ped, HashID key, int32_t* index) {
  CEntity* e = ped ? svc::Peds().PedEntity(ped) : nullptr;
  const AM_Model* model = Registered(e) ? e->animModel->model : ModelDescription(e);
  if (!model || !index) return false;
  *index = -1;
  // True says that a description was searched, not that the key was found, so the caller has to
  // test the index as well.
  FindModelSocket(model, key, index);
  return true;
}

bool AnimationProvider::AttachedModelSocket(CEntity* owner, HashID key, CVector& out) {
  if (!Registered(owner)) return false;
  for (auto* n = owner->animModel->attachments.First(); n; n = n->next) {
    AM_RenObj* hung = n->item ? n->item->attached : nullptr;
    if (!hung || !hung->model) continue;
    int32_t index = -1;
    if (!FindModelSocket(hung->model, key, &index)) continue;
    // The first hung model with the key decides: if its position fails, later attachments are not
    // tried.
    return AM_Manager::GetSocketPosition(hung, index, &out, nullptr) == 0;
  }
  return false;
}

// The accessory's own socket sits on the owner's; without a description the
// accessory's frame hangs there as it is.
uint32_t AnimationProvider::AttachAccessory(CAccessory* accessory, AM_RenObj* owner,
                                            int32_t ownerSocket, HashID accessorySocketKey) {
  if (!accessory || !owner || !owner->model || !accessory->rwObject) return 0;
  RwTransformFrame* frame = RwBaseObject::GetFrame(accessory->rwObject);
  if (!frame) return 0;
  AM_Socket* offset = nullptr;
  if (const AM_Model* model = ModelDescription(accessory)) {
    offset = FindModelSocket(model, accessorySocketKey, nullptr);
    // A key the description lacks falls back to socket 0.
    if (!offset) offset = GetModelSocket(model, 0);
  }
  AM_Attachment* attachment = nullptr;
  if (AM_Manager::AttachModel(owner, ownerSocket, frame, &attachment, offset, nullptr, nullptr) !=
      0)
    return 0;
  return static_cast<uint32_t>(AM_Manager::AttachmentHandle(attachment));
}

void AnimationProvider::RemoveAttachment(uint32_t handle) {
  if (handle != 0) AM_Manager::DetachByHandle(static_cast<int32_t>(handle));
}
