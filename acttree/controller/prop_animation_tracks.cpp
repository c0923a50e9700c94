/*
 * Picks the model that a prop or held weapon animates, turns an authored name into a key within
 * the prop model's animation group, and plays it. A prop track's Start binds the context and
 * resolves the model, which StartNamed needs before it can play anything; StartNamed also saves
 * the prop's animation flag, which End writes back. The last two tracks work on attachments
 * instead: one creates a prop-anim, adds it to the world and hangs it at a socket, the other takes
 * off what hangs there.
 */
#include "acttree/controller/prop_animation_tracks.h"

#include <cstddef>
#include <cstdio>
#include <cstring>

#include "acttree/nodes/action_context.h"
#include "anim/am_hierarchy.h"
#include "anim/am_manager.h"
#include "anim/am_model.h"
#include "acttree/controller/prop_hold_tracks.h"
#include "services/animation_service.h"
#include "services/ped_service.h"
#include "services/weapon_service.h"
#include "world/entities/prop_anim.h"
#include "world/entities/world.h"
#include "world/models/base_model_info.h"
#include "world/models/model_info.h"
#include "world/region/area_transitions.h"
#include "world/streaming/anim_group_view.h"
#include "world/streaming/streaming.h"

namespace {
using Img = AnimationTrackImage;
using PImg = PropAnimationTrackImage;
using AImg = PropHungAnimationTrackImage;

// Gives the flag's address rather than its value, so a caller can read and write it after a single
// null test.
int32_t* AnimFlagOf(CPropAnim* prop) { return prop ? &prop->animFlag : nullptr; }

// The player opening its target door (a prop's own tree playing "OPEN") makes
// that door the area transition's, when it leads elsewhere.
void RegisterOpenedDoor(const ActionContext* context) {
  CEntity* own = context ? context->Object : nullptr;
  if (!own || !own->IsPropAnim()) return;
  auto* door = static_cast<CPropAnim*>(own);
  CEntity* playerEntity = svc::Peds().PlayerPedEntity();
  CPed* player = playerEntity ? svc::Peds().PedOf(playerEntity) : nullptr;
  // The prop counts as opened by the player just when it is the player's current target, so a door
  // that plays "OPEN" for another reason leaves the transition door as it was.
  if (!player || svc::Peds().TargetProp(player) != door || !door->trigger) return;
  if (door->trigger == AreaTransitionManager::GetTransitionDoor()) return;
  if (AreaTransitionManager::GetDoorArea(door->trigger) == 0xFF) return;
  AreaTransitionManager::SetTransitionDoor(door->trigger);
}
// The first prop-anim model of that name: the prop-anim models are not kept as one index range.
int32_t PropAnimModelNamed(HashID key) {
  // A zero key skips the loop and gives -1, so a track that names no model cannot match one. The
  // kind test matters because another kind of model may carry the same name.
  for (int32_t i = 0; key != 0 && i < kNumModelInfos; ++i) {
    const CBaseModelInfo* info = CModelInfo::GetModelInfo(i);
    if (info && info->kind == kModelInfoPAnim && info->nameKey == key) return i;
  }
  return -1;
}
}  // namespace

// Returns 0 for a null name. A prop without a model info, or whose group package is not found,
// falls back to the hash of the bare name, so the same name can give two different keys depending
// on whether the group is loaded.
uint32_t PropRelativeAnimKey(const CEntity* prop, const char* name) {
  if (!name) return 0;
  const char* group = nullptr;
  if (CBaseModelInfo* info = prop ? CModelInfo::GetModelInfo(prop->modelIndex) : nullptr) {
    int32_t local = 0;
    if (AM_Hierarchy* package = CStreaming::GetAnimGroupPackage(info->GetAnimFileIndex(), &local)) {
      AnimGroupView view;
      if (svc::Animation().PackageGroup(package, local, &view)) group = view.name;
    }
  }
  if (!group) return ComputeNameHash(name);
  char full[2 * kAnimGroupNameSize + 2];
  // snprintf returns the length the whole text needs, not what it wrote. A result equal to the
  // buffer size already means a cut text, since the terminator takes one byte, hence the strict
  // comparison.
  const int n = std::snprintf(full, sizeof(full), "%s\\%s", group, name);
  // A name that does not fit names no animation of the group.
  return n > 0 && static_cast<size_t>(n) < sizeof(full) ? ComputeNameHash(full) : 0;
}

// --- PropAnimationTrack ---------------------------------------------------------------

PropAnimationTrack::PropAnimationTrack(uint32_t size) : AnimationTrack(size) {}

CPropAnim* PropAnimationTrack::Prop() const { return GetActionContextPropAnim(m_context); }

AM_RenObj* PropAnimationTrack::ResolveModel() {
  CPropAnim* prop = Prop();
  return prop ? prop->animModel : nullptr;
}

// Shared by the two Start methods, whose images keep the name and the sync byte at different
// offsets. An authored name wins over the key stored in the image. A missing model or package ends
// it before the door is registered, so a door that cannot play is not made the transition's.
bool PropAnimationTrack::StartNamed(uint32_t nameOffset, uint32_t syncOffset) {
  if (!m_model || !Package()) return false;
  const char* name = TextField(nameOffset);
  if (name && std::strcmp(name, "OPEN") == 0) RegisterOpenedDoor(m_context);
  const uint32_t key =
      name ? PropRelativeAnimKey(Prop(), name) : P<uint32_t>(offsetof(Img, animKey));
  // A synced animation cuts in: the cutscene's clock places it.
  const float blendIn = P<float>(offsetof(Img, blendIn));
  // The zero stands just for the PlayKey call. The authored blend time goes back before the result
  // is tested, so a failed start leaves it unchanged too.
  if (P<uint8_t>(syncOffset)) SetP<float>(offsetof(Img, blendIn), 0.0f);
  const bool played = PlayKey(key);
  SetP<float>(offsetof(Img, blendIn), blendIn);
  if (!played) return false;
  if (int32_t* flag = AnimFlagOf(Prop())) {
    // The old flag must be saved before markEntity sets it to 1, or End would restore the track's
    // own mark. It is kept as 0 or 1, so a flag of 5 comes back as 1.
    m_savedAnimFlag = *flag != 0;
    SetP<uint8_t>(offsetof(Img, savedFlag), m_savedAnimFlag ? 1 : 0);
    if (P<uint8_t>(offsetof(Img, markEntity))) *flag = 1;
  }
  return false;
}

bool PropAnimationTrack::Start(ActionContext* context) {
  m_context = context;
  SetP<uint8_t>(offsetof(Img, playing), 0);
  SetP<int32_t>(offsetof(Img, animIndex), -1);
  m_model = ResolveModel();
  return StartNamed(offsetof(PImg, animName), offsetof(PImg, cutsceneSync));
}

bool PropAnimationTrack::Update(float dt) {
  // A looping track with no animation has nothing to wait for, so it returns true without running
  // the base update; the other modes go to the base even without an animation.
  if (AnimIndex() == -1 && P<int32_t>(offsetof(Img, mode)) == kModeLoop) return true;
  return AnimationTrack::Update(dt);
}

bool PropAnimationTrack::End() {
  // The flag is restored before the base End runs, and skipped when the context no longer gives a
  // prop.
  if (int32_t* flag = AnimFlagOf(Prop())) *flag = P<uint8_t>(offsetof(Img, savedFlag));
  return AnimationTrack::End();
}

// --- PropAnimationParametricTrack -----------------------------------------------------

PropAnimationParametricTrack::PropAnimationParametricTrack()
    : AnimationParametricTrack(sizeof(PropParametricTrackImage)) {}

AM_RenObj* PropAnimationParametricTrack::ResolveModel() {
  CPropAnim* prop = GetActionContextPropAnim(m_context);
  return prop ? prop->animModel : nullptr;
}

bool PropAnimationParametricTrack::Start(ActionContext* context) {
  m_context = context;
  CPropAnim* prop = GetActionContextPropAnim(context);
  // The key has to be in the image before the base Start runs. Without a prop or an authored name,
  // the key already stored there stays in use.
  if (const char* name = TextField(offsetof(PropParametricTrackImage, animName)); prop && name)
    SetP<uint32_t>(offsetof(Img, animKey), PropRelativeAnimKey(prop, name));
  return AnimationParametricTrack::Start(context);
}

// --- PropAttachPropAnimationTrack -----------------------------------------------------

PropAttachPropAnimationTrack::PropAttachPropAnimationTrack() : PropAnimationTrack(sizeof(AImg)) {
  SetP<int32_t>(offsetof(AImg, socketIndex), -1);
}

// The model hung at the chosen socket of the context's own prop-anim.
AM_RenObj* PropAttachPropAnimationTrack::ResolveModel() {
  // Cleared first, so an early way out does not leave the index of an earlier run in the image.
  SetP<int32_t>(offsetof(AImg, socketIndex), -1);
  CEntity* own = m_context ? m_context->Object : nullptr;
  const AM_RenObj* ownModel = own && own->IsPropAnim() ? own->animModel : nullptr;
  int32_t socket = -1;
  if (!ownModel || !ownModel->model ||
      !FindModelSocket(ownModel->model, P<uint32_t>(offsetof(AImg, socket)), &socket))
    socket = -1;
  SetP<int32_t>(offsetof(AImg, socketIndex), socket);
  CPropAnim* prop = Prop();
  if (!prop || !prop->animModel || !prop->animModel->model || socket < 0) return nullptr;
  SetP<uint32_t>(offsetof(AImg, propModel), static_cast<uint32_t>(prop->modelIndex));
  const AM_Socket* record = GetModelSocket(prop->animModel->model, socket);
  // Attachments are matched by the address of the socket record, not by name or index. When
  // nothing hangs there the result is null, and StartNamed then stops at its model test.
  for (auto* n = prop->animModel->attachments.First(); n && record; n = n->next)
    if (n->item->socket == record && n->item->attached) return n->item->attached;
  return nullptr;
}

bool PropAttachPropAnimationTrack::Start(ActionContext* context) {
  m_context = context;
  SetP<uint8_t>(offsetof(Img, playing), 0);
  SetP<int32_t>(offsetof(Img, animIndex), -1);
  SetP<int32_t>(offsetof(AImg, socketIndex), -1);
  m_model = ResolveModel();
  return StartNamed(offsetof(AImg, animName), offsetof(AImg, cutsceneSync));
}

// --- WeaponAnimationTrack -------------------------------------------------------------

WeaponAnimationTrack::WeaponAnimationTrack() : AnimationTrack(sizeof(WeaponAnimationTrackImage)) {
  SetP<uint8_t>(kTrackKeepAliveOffset, 0);
}

AM_RenObj* WeaponAnimationTrack::ResolveModel() {
  return m_context && m_context->Ped ? svc::Weapons().HeldWeaponAnimModel(m_context->Ped) : nullptr;
}

// --- Hung prop-anims ------------------------------------------------------------------

PropAnimAttachToPropAnimTrack::PropAnimAttachToPropAnimTrack()
    : Track(sizeof(PropAnimHangTrackImage)) {
  Image().Set<int32_t>(offsetof(PropAnimHangTrackImage, propSocketIndex), -1);
  Image().Set<int32_t>(offsetof(PropAnimHangTrackImage, childSocketIndex), -1);
}

bool PropAnimAttachToPropAnimTrack::Start(ActionContext* context) {
  using Img = PropAnimHangTrackImage;
  CPropAnim* prop = GetActionContextPropAnim(context);
  if (!prop || !prop->animModel || !prop->animModel->model) return false;
  Image().Set<int32_t>(offsetof(Img, propSocketIndex),
                       FindEntitySocket(prop, Image().Get<HashID>(offsetof(Img, propSocket))));
  Image().Set<uint32_t>(offsetof(Img, propModel), static_cast<uint32_t>(prop->modelIndex));
  // The model is searched for by name among the prop-anims; both -1 and 0 end the track here,
  // after the socket index and the prop's model have been recorded.
  const int32_t model = PropAnimModelNamed(Image().Get<HashID>(offsetof(Img, model)));
  if (model <= 0) return true;
  CMatrix identity;
  identity.SetIdentity();
  CEntity* made = CreatePropAnim(model, prop->areaCode, identity, 0, nullptr, 0, nullptr);
  if (!made) return true;
  auto* child = static_cast<CPropAnim*>(made);
  CWorld::Add(child);
  child->CreateRwObject(0);
  // Prop-anims share one action context, so the parent binds it once the child is built; a binding
  // made during that creation does not outlast this line.
  prop->BindActionContext();
  const int32_t childSocket =
      FindEntitySocket(child, Image().Get<HashID>(offsetof(Img, childSocket)));
  Image().Set<int32_t>(offsetof(Img, childSocketIndex), childSocket);
  if (!CPropAnim::AttachPropAnim(prop, Image().Get<int32_t>(offsetof(Img, propSocketIndex)), child,
                                 childSocket)) {
    // Not hung, it would stand at the world's origin.
    child->DeleteRwObject();
    // Undoes the set-up in reverse order: the render object goes first, then the world's entry,
    // then the entity, so the world is not left holding a deleted child.
    CWorld::Remove(child);
    delete child;
  }
  return true;
}

PropAnimRemoveAttachmentTrack::PropAnimRemoveAttachmentTrack()
    : Track(sizeof(PropAnimUnhangTrackImage)) {
  Image().Set<int32_t>(offsetof(PropAnimUnhangTrackImage, socketIndex), -1);
}

bool PropAnimRemoveAttachmentTrack::Start(ActionContext* context) {
  using Img = PropAnimUnhangTrackImage;
  CPropAnim* prop = GetActionContextPropAnim(context);
  if (!prop || !prop->animModel || !prop->animModel->model) return false;
  const int32_t socket = FindEntitySocket(prop, Image().Get<HashID>(offsetof(Img, socket)));
  // A socket that is not found falls back to index 0, and the removal below does the same: -1
  // becomes 0, while 3 stays 3. A wrong name therefore still asks for a removal, at the first
  // socket.
  Image().Set<int32_t>(offsetof(Img, socketIndex), socket < 0 ? 0 : socket);
  Image().Set<uint32_t>(offsetof(Img, propModel), static_cast<uint32_t>(prop->modelIndex));
  CPropAnim::RemoveAttachedPropAnim(prop, socket < 0 ? 0 : socket);
  return true;
}
