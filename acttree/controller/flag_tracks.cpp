/*
 * Small tracks that do their work in Start: they write ped and entity flags, clear a target, set
 * back the attack time, open a door, reset a ped or call a script. Each takes its subject from the
 * action context and does nothing when that is absent. Start's result does not tell whether the
 * work was done; the flag tracks, for one, return false after a write as well as after a refusal.
 */
#include "acttree/controller/flag_tracks.h"

#include <cstddef>

#include "acttree/controller/ped_hooks.h"
#include "acttree/nodes/action_context.h"
#include "app/core/frame_timer.h"
#include "platform/log.h"
#include "services/action_tree_service.h"
#include "services/ped_service.h"
#include "services/script_callback_slot.h"
#include "services/script_service.h"
#include "world/entities/door.h"
#include "world/entities/entity.h"
#include "world/entities/prop_anim.h"
#include "world/region/area_transitions.h"

PedFlagsTrack::PedFlagsTrack() : ContextTrack(sizeof(PedFlagsTrackImage)) {
  // A track that gives no value of its own therefore raises the flag; clearing it takes an
  // explicit 0.
  Image().Set<uint8_t>(offsetof(PedFlagsTrackImage, value), 1);
}

bool PedFlagsTrack::Start(ActionContext* context) {
  using Img = PedFlagsTrackImage;
  m_context = context;
  PedConditionFacts* facts =
      context && context->Ped ? svc::Peds().ConditionFacts(context->Ped) : nullptr;
  if (!facts) return false;
  const int32_t n = Image().Get<int32_t>(offsetof(Img, flag));
  // The number indexes PedFlags directly, so one outside the array would write over other memory.
  if (n < 0 || n >= PedConditionFacts::kFlagCount) {
    plat::Log("acttree: SetPedFlags names flag %d, outside 0-%d; no flag set", static_cast<int>(n),
              static_cast<int>(PedConditionFacts::kFlagCount - 1));
    return false;
  }
  // The byte is stored as it is, while the entity tracks turn theirs into a bool first.
  facts->PedFlags[n] = Image().Get<uint8_t>(offsetof(Img, value));
  return false;
}

bool TargetClearTrack::Start(ActionContext* context) {
  m_context = context;
  if (context && context->Ped) svc::Peds().SetPedTarget(context->Ped, nullptr, 0);
  return false;
}

namespace {
// An entity's flag words are fewer than a ped's; a number past them is
// refused rather than shifted out of the word.
void SetEntityFlagWord(const ObjectImage& image, CEntity* e, const char* kind) {
  using Img = EntityFlagsTrackImage;
  const int32_t n = image.Get<int32_t>(offsetof(Img, flag));
  if (n < 0 || n >= kEntityFlagWords) {
    plat::Log("acttree: %s names flag %d, outside 0-%d; no flag set", kind, static_cast<int>(n),
              static_cast<int>(kEntityFlagWords - 1));
    return;
  }
  e->SetFlag(n, image.Get<uint8_t>(offsetof(Img, value)) != 0);
}
}  // namespace

EntityFlagsTrack::EntityFlagsTrack() : ContextTrack(sizeof(EntityFlagsTrackImage)) {
  Image().Set<uint8_t>(offsetof(EntityFlagsTrackImage, value), 1);
}

bool EntityFlagsTrack::Start(ActionContext* context) {
  m_context = context;
  if (!context) return false;
  // A ped in the context wins: its entity gets the flag and the context's object is left
  // untouched.
  CEntity* e = context->Ped ? svc::Peds().PedEntity(context->Ped) : context->Object;
  if (e) SetEntityFlagWord(Image(), e, "SetEntityFlags");
  return false;
}

SetVehicleEntityFlagsTrack::SetVehicleEntityFlagsTrack()
    : ContextTrack(sizeof(EntityFlagsTrackImage)) {
  Image().Set<uint8_t>(offsetof(EntityFlagsTrackImage, value), 1);
}

bool SetVehicleEntityFlagsTrack::Start(ActionContext* context) {
  m_context = context;
  // Without a current vehicle nothing is set; the flag does not fall back to the ped.
  CEntity* vehicle = context && context->Ped ? svc::Peds().CurrentVehicle(context->Ped) : nullptr;
  if (vehicle) SetEntityFlagWord(Image(), vehicle, "SetVehicleEntityFlags");
  return false;
}

// The seconds are cut to whole milliseconds; a reset reaching before the
// game began counts the last attack at time 0.
bool AttackTimerResetTrack::Start(ActionContext* context) {
  m_context = context;
  if (!context || !context->Ped) return false;
  const float seconds = Image().Get<float>(offsetof(AttackTimerResetTrackImage, seconds));
  const float ms = seconds * 1000.0f;
  // Converting a float beyond the range of uint32_t is undefined, so large values stop at
  // 4,000,000,000, and negative ones or NaN become 0, which marks the attack as happening now.
  const uint32_t back = ms > 0.0f ? (ms < 4.0e9f ? static_cast<uint32_t>(ms) : 4000000000u) : 0u;
  const uint32_t now = CFrameTimer::m_gameTimeMs;
  // With 2.5 seconds, back is 2500: at game time 10000 the attack is marked at 7500, at game time
  // 1000 it is marked at 0. The comparison keeps the unsigned subtraction from wrapping to a huge
  // time.
  svc::Peds().MarkActionTime(context->Ped, 0, back < now ? now - back : 0);
  return false;
}

namespace {
constexpr float kDoorPedRadius = 0.35f;
constexpr float kDoorReachSlack = 0.2f;

bool NearDoor(const CPropAnim* door, CPed* ped) {
  const CEntity* e = ped ? svc::Peds().PedEntity(ped) : nullptr;
  // The ped's position may be up to 0.55 from the door's bounds. A null ped is never near.
  return e && door->IsPointNearBounds(e->GetPosition(), kDoorPedRadius + kDoorReachSlack);
}
}  // namespace

// A ped too far from the door still opens it when its grapple partner
// stands within reach (a ped dragged through the doorway).
bool ActivateDoorTrack::Start(ActionContext* context) {
  m_context = context;
  if (!context || !context->Ped) return false;
  CPropAnim* door = GetActionContextPropAnim(context);
  if (!door || door->IsLocked()) return false;
  // A door already in motion is left to finish, so repeated starts do not open it again midway.
  if (svc::ActionTrees().PropIsPlaying(door, "Opening") ||
      svc::ActionTrees().PropIsPlaying(door, "Closing"))
    return false;
  CPed* ped = context->Ped;
  if (!NearDoor(door, ped)) {
    CPed* partner = svc::Peds().GrapplePartner(ped);
    // The partner only satisfies the distance test; the door is still opened in the name of the
    // context's ped.
    if (!partner || !NearDoor(door, partner)) return false;
  }
  // Success here does not settle the transition: the door must also report itself open, have a
  // trigger and lead to an area other than 0xFF before it becomes the transition door.
  if (!PropAnimDoors::OpenDoor(door, 0, svc::Peds().PedEntity(ped), false)) return false;
  // A running transition keeps its own door.
  if (door->IsOpen() && door->trigger && !AreaTransitionManager::IsTransitionInProgress() &&
      AreaTransitionManager::GetDoorArea(door->trigger) != 0xFF)
    AreaTransitionManager::SetTransitionDoor(door->trigger);
  return false;
}

bool PedResetTrack::Start(ActionContext* context) {
  m_context = context;
  if (context && context->Ped) svc::Peds().ResetPedState(context->Ped);
  return true;
}

namespace {
// Runs the slot's function with the ped's handle, when its script still holds it.
void Notify(ActionContext* context, bool hearing) {
  CPed* ped = context ? context->Ped : nullptr;
  // The flag picks which of the ped's callbacks runs: the sight track passes false, the hearing
  // track true.
  ObjectiveCallbackSlot* slot = ped ? svc::Peds().NotifyCallback(ped, hearing) : nullptr;
  // The script is checked before the call, since the slot can still hold a function after its
  // script has gone.
  if (slot && slot->callback && svc::Script().ObjectiveCallbackLive(*slot))
    svc::Script().CallObjectiveCallback(*slot, ped);
}
}  // namespace

NotifyOnSightPlayerTrack::NotifyOnSightPlayerTrack() : ContextTrack(sizeof(ContextTrackImage)) {
  Image().Set<uint8_t>(kTrackKeepAliveOffset, 1);
}

bool NotifyOnSightPlayerTrack::Start(ActionContext* context) {
  m_context = context;
  Notify(context, false);
  return false;
}

NotifyOnHearTrack::NotifyOnHearTrack() : ContextTrack(sizeof(ContextTrackImage)) {
  Image().Set<uint8_t>(kTrackKeepAliveOffset, 1);
}

bool NotifyOnHearTrack::Start(ActionContext* context) {
  m_context = context;
  Notify(context, true);
  return false;
}

SetInStealthPropTrack::SetInStealthPropTrack() : ContextTrack(sizeof(SetInStealthPropTrackImage)) {
  Image().Set<uint8_t>(kTrackKeepAliveOffset, 1);
}

bool SetInStealthPropTrack::Start(ActionContext* context) {
  m_context = context;
  CPed* ped = context ? context->Ped : nullptr;
  // Other peds may run the same action without touching the player's state. A zero byte is passed
  // on too, so one track can set the state and a later one clear it.
  if (ped && ped == svc::Peds().PlayerPed())
    svc::Peds().SetPlayerInStealthProp(
        ped, Image().Get<uint8_t>(offsetof(SetInStealthPropTrackImage, inStealthProp)) != 0);
  return true;
}
