/*
 * Shows the held weapon's ammunition, makes a ped's target play a node, and rolls a random number
 * into the context. The first works on every update, the second retries until it finds a target
 * that can play, and the third finishes within Start.
 */
#include "acttree/controller/data_only_tracks.h"

#include <cstddef>

#include "acttree/controller/action_controller.h"
#include "acttree/controller/weapon_fire_tracks.h"
#include "acttree/core/type_id.h"
#include "acttree/nodes/action_context.h"
#include "acttree/nodes/action_node.h"
#include "platform/crand.h"
#include "services/ped_service.h"
#include "services/weapon_service.h"
#include "world/entities/entity.h"

AmmoAttachmentTrack::AmmoAttachmentTrack() : ContextTrack(sizeof(AmmoAttachmentTrackImage)) {
  Image().Set<int32_t>(offsetof(AmmoAttachmentTrackImage, slots), 3);
}

bool AmmoAttachmentTrack::Start(ActionContext* context) {
  m_context = context;
  return true;
}

bool AmmoAttachmentTrack::Update(float) {
  using Img = AmmoAttachmentTrackImage;
  HeldWeaponFacts held;
  // Without a ped or a held weapon there is nothing to show yet, so the track stays on and asks
  // again.
  if (!m_context || !m_context->Ped || !svc::Weapons().HeldWeapon(m_context->Ped, &held))
    return true;
  AmmoAttachmentRequest r;
  r.slots = Image().Get<int32_t>(offsetof(Img, slots));
  r.prefix = TextField(offsetof(Img, prefix));
  r.ammoSocket = Image().Get<HashID>(offsetof(Img, ammoSocket));
  r.firstSlot = Image().Get<uint8_t>(offsetof(Img, firstSlot));
  // Keeps the low byte: 260 units count as 4, and 256 as 0.
  r.count = svc::Weapons().AmmoCount(static_cast<const CPed*>(m_context->Ped), held.model) & 0xFF;
  if (r.slots > 0) svc::Weapons().ShowAmmoAttachments(m_context->Ped, r);
  return true;
}

bool ExecuteOnTargetTrack::Start(ActionContext* context) {
  m_context = context;
  return true;
}

bool ExecuteOnTargetTrack::Update(float) {
  if (!m_target) return false;
  if (!m_context || !m_context->Ped) return true;
  CEntity* target = nullptr;
  // True here means try again next update; the track ends once a target ped with a controller is
  // found.
  if (!svc::Weapons().SystemTarget(m_context->Ped, &target) || !target || !target->IsPed())
    return true;
  CPed* ped = svc::Peds().PedOf(target);
  ActionContext* theirs = ped ? svc::Peds().PedContext(ped) : nullptr;
  if (!theirs || !theirs->Controller) return true;
  // A node that is not itself playable is resolved against the target's context, so the target's
  // state decides the choice, not the owner's.
  ActionNode* node =
      m_target->IsA(ActionNodePlayable::GetTypeId()) ? m_target : m_target->SelectPlayable(theirs);
  if (node) theirs->Controller->PlayNode(node);
  return false;
}

bool RandomDiceRollTrack::Start(ActionContext* context) {
  const int32_t entry = Image().Get<int32_t>(offsetof(RandomDiceRollTrackImage, entry));
  // The bounds keep the write to entries 0 to 3 of the context's Random.
  if (!context || entry < 0 || entry > 3) return false;
  context->Random[entry] = static_cast<float>(plat::CRand()) / 32767.0f;
  return false;
}
