/*
 * Answers questions about a ped and makes small changes to it, for callers that hold just a ped or
 * entity pointer. Entity pointers are first narrowed to a ped through PedBehind, and model facts
 * are read through PedModelOf, so a null or wrong kind of object ends in false or a neutral value.
 * Trigger peds follow a sequence: CreateTriggerPed is called until it gives a handle,
 * KeepTriggerPed then holds the ped in its pose, and PutTriggerPedBack returns it to its spot. The
 * player is looked up afresh in each method that needs it, and no pointer to it is kept here.
 */
#include "acttree/controller/action_controller.h"
#include "acttree/controller/controller_tracks.h"
#include "peds/civilian_ped.h"
#include "peds/ped.h"
#include "peds/ped_provider.h"
#include "peds/ped_services.h"
#include "peds/ped_services_state.h"
#include "peds/player_ped.h"
#include "peds/player_slot.h"
#include "anim/am_renobj.h"
#include "app/core/random_generator.h"
#include "gameplay/mission_triggers.h"
#include "app/core/frame_timer.h"
#include "app/core/pool.h"
#include "services/gameplay_service.h"
#include "services/hud_service.h"
#include "services/weapon_service.h"
#include "world/entities/pools.h"
#include "world/entities/world.h"
#include "world/models/model_indices.h"
#include "world/streaming/streaming.h"
#include "world/models/model_info.h"
#include "world/models/ped_model_info.h"

namespace {
const CPedModelInfo* PedModelOf(const CPed* ped) {
  // The kind is checked before the downcast, because the model table also holds models that are
  // not peds.
  const CBaseModelInfo* info = ped ? CModelInfo::GetModelInfo(ped->modelIndex) : nullptr;
  return info && info->kind == kModelInfoPed ? static_cast<const CPedModelInfo*>(info) : nullptr;
}

bool IsDogModel(int32_t model) {
  // A negative model is turned away first, so it matches no dog whatever the model indices hold.
  return model >= 0 &&
         (model == MI_Dog_Pitbull || model == MI_Dog_Pitbull2 || model == MI_Dog_Pitbull3);
}

CPed* PedBehind(const CEntity* e) {
  // The cast exists because LivePed takes a non-const entity; the callers here that pass a const
  // entity only read from the result.
  return e && e->IsPed() ? LivePed(const_cast<CEntity*>(e)) : nullptr;
}

// Not riding, not the player, and made by neither a mission nor a script.
bool IsAmbientPed(const CPed* p) {
  return !p->vehicle && !p->IsPlayerType() && p->createdBy != kPedCreatedMission &&
         p->createdBy != kPedCreatedScript;
}

constexpr uint8_t kTriggerMarkerKind = 5;
constexpr uint32_t kTriggerModelRequestFlags = 16;
constexpr uint8_t kTriggerPedCreatedBy = 0;

// True once the model is in memory; until then it is asked for.
bool ModelReady(int32_t model) {
  // An index outside the streaming table is refused without a request, so a caller that keeps
  // asking with such a model is told false each time.
  if (model < 0 || model >= kStreamModelCount) return false;
  const CStreamingInfo* info = CStreaming::GetInfo(model);
  if (info && info->loadState == STREAMSTATE_LOADED) return true;
  CStreaming::RequestModel(model, kTriggerModelRequestFlags);
  return false;
}
constexpr float kTriggerMarkerSize = 0.5f;
constexpr float kTriggerGroundRaise = 2.0f;
}  // namespace

bool PedProvider::IsPlayerPed(const CEntity* e) { return e && e == FindPlayerPed(); }

bool PedProvider::IsDog(const CPed* ped) { return ped && IsDogModel(ped->modelIndex); }

// Unlike IsDog, this goes through PedBehind, so it takes an entity of another kind and answers
// false for it.
bool PedProvider::IsRatOrDog(CEntity* e) {
  const CPed* p = PedBehind(e);
  return p && (IsDogModel(p->modelIndex) || (p->modelIndex >= 0 && p->modelIndex == MI_Rat_Ped));
}

// The four special models: the three dogs and the rat.
bool PedProvider::ReservedModel(CPed* ped) { return IsRatOrDog(ped); }

bool PedProvider::CharacterSize(CPed* ped, int32_t* value) {
  const CPedModelInfo* info = PedModelOf(ped);
  // A negative body size counts as unknown. On failure the caller's value is left as it was.
  if (!info || !value || info->GetBodySize() < 0) return false;
  *value = info->GetBodySize();
  return true;
}

bool PedProvider::ModelKey(CPed* ped, HashID* key) {
  const CPedModelInfo* info = PedModelOf(ped);
  if (!info || !key) return false;
  *key = info->nameKey;
  return true;
}

bool PedProvider::StatsKey(CPed* ped, HashID* key) {
  const CPedModelInfo* info = PedModelOf(ped);
  // A stats key of 0 means the model names no statistics, so it is reported as a failure and not
  // as a key.
  if (!info || !key || info->pedStatsKey == 0) return false;
  *key = info->pedStatsKey;
  return true;
}

bool PedProvider::HasStatWeapon(CPed* ped, int32_t weapon) {
  return ped && ped->HasWeaponInSet(weapon);
}

bool PedProvider::PedPosition(CPed* ped, CVector& out) {
  if (!ped) return false;
  out = ped->GetPosition();
  return true;
}

int32_t PedProvider::PedScriptHandle(const CPed* ped) {
  return ped ? CPed::GetScriptHandle(ped) : -1;
}

bool PedProvider::IsScenarioPed(CPed* ped) { return ped && ped->IsScenarioPed(); }

// Nothing sets a ped's never-clear flag, so every ambient ped is taken.
bool PedProvider::IsClearablePed(CEntity* e) {
  const CPed* p = PedBehind(e);
  return p && IsAmbientPed(p);
}

void PedProvider::DeleteAmbientPeds() {
  CPool* pool = CPools::GetPedPool();
  // The walk goes from the last slot down to 0, and a missing pool starts it at -1 so that the
  // body never runs. Each ped is removed at its own slot, and the walk does not return to it.
  for (int32_t i = pool ? pool->GetSize() - 1 : -1; i >= 0; --i) {
    CPed* p = static_cast<CPed*>(pool->GetAt(i));
    if (p && IsAmbientPed(p)) CWorld::RemoveAndDelete(p);
  }
}

void PedProvider::StorePedLastPosition(CEntity* e) {
  if (CPed* p = PedBehind(e)) p->frameStartPosition = p->GetPosition();
}

bool PedProvider::SphereHit(CPed* ped, int8_t* sphere) {
  if (!ped || !sphere) return false;
  // The action state of the ped's context wins when there is one; the ped's own copy serves
  // otherwise. A negative sphere means no hit is recorded.
  const PedActionState& s =
      ped->context && ped->context->ActionState ? *ped->context->ActionState : ped->actionState;
  if (s.hitSphere < 0) return false;
  *sphere = s.hitSphere;
  return true;
}

// The list the conditions read holds only the cooldowns still running.
PedNodeCooldowns* PedProvider::NodeCooldowns(CPed* ped) {
  if (!ped) return nullptr;
  PedNodeCooldowns& list = ped->nodeCooldowns;
  // Compacts the list in place: kept never runs ahead of i, so no unread entry is overwritten. At
  // time 1000, entries expiring at 900 and 1500 leave a count of 1, with the 1500 entry moved to
  // index 0. An entry expiring exactly now is dropped.
  int32_t kept = 0;
  for (int32_t i = 0; i < list.count && i < 2; ++i)
    if (list.entries[i].expiryMs > CFrameTimer::m_gameTimeMs)
      list.entries[kept++] = list.entries[i];
  list.count = kept;
  return &list;
}

bool PedProvider::IsTriggerPed(CPed* ped) {
  return ped && CMissionTriggerMgr::IsTriggerPed(CPed::GetScriptHandle(ped));
}

int32_t PedProvider::PlayerPedType() {
  const CPed* p = FindPlayerPed();
  return p ? p->facts.Faction : kPedTypePlayer1;
}

// The marker carries neither the trigger's icon nor its mission: the HUD's marker takes none.
void PedProvider::KeepTriggerPed(CPed* ped, const void* node, int32_t, int32_t) {
  if (!ped) return;
  // The marker is asked for on every call, at the ped's eye position at that moment.
  svc::Hud().RequestWorldMarker(kTriggerMarkerKind, ped->EyePosition(), kTriggerMarkerSize, 0.0f);
  ped->SetPedFlag(kPedFlagInvulnerable, 1);
  ped->SetPedFlag(kPedFlagIgnoresAttacks, 1);
  auto* n = static_cast<ActionNode*>(const_cast<void*>(node));
  // The separate trees are used when the ped has them, otherwise its built-in action tree.
  // Controller 0 is the main one in both.
  ActionController& main = (ped->trees ? ped->trees : &ped->actionTree)->controllers[0];
  // The node is requested only when it is not already playing, so repeated calls do not restart
  // it.
  if (n && !main.IsPlayingNode(n, true, true)) main.RequestNode(n);
}

int32_t PedProvider::CreateTriggerPed(int32_t model, int32_t weaponModel, const CVector& at,
                                      float heading) {
  // Both models are tested before either result is acted on, so a single call requests both.
  // Joining the tests with && would put off the weapon's request until the ped's model was in.
  const bool modelIn = ModelReady(model);
  const bool weaponIn = weaponModel < 0 || ModelReady(weaponModel);
  // -1 also means the models are not loaded yet, so the caller has to try again later.
  if (!modelIn || !weaponIn) return -1;
  auto* ped = new CCivilianPed(model, kTriggerPedCreatedBy, false);
  if (!ped) return -1;
  // Position and heading are set before the ped is added, so it enters the world already in place.
  ped->SetPositionXYZ(at.x, at.y, at.z);
  ped->SetHeadingNow(heading);
  CWorld::Add(ped);
  ped->SetPedFlag(kPedFlagInvulnerable, 1);
  ped->SetPedFlag(kPedFlagIgnoresAttacks, 1);
  // The weapon is given only to a ped whose hands are empty, which is what a held weapon of -1
  // stands for.
  if (weaponModel >= 0 && ped->heldWeapon == -1) svc::Weapons().AddWeapon(ped, weaponModel, 1);
  ped->RemoveRadarBlips();
  return CPed::GetScriptHandle(ped);
}

void PedProvider::PutTriggerPedBack(CPed* ped, const CVector& at) {
  if (!ped) return;
  float z = at.z;
  // The ground is looked for from 2 units above the spot: for a z of 10 the search starts at 12.
  // On failure z is set again, so nothing the search left in it is used.
  if (!PedGroundHeight(at + CVector(0.0f, 0.0f, kTriggerGroundRaise), z)) z = at.z;
  ped->Teleport(at.x, at.y, z);
}

bool PedProvider::PedIgnores(const CEntity* ped, const CEntity* other) {
  const CPed* p = PedBehind(ped);
  // The question goes one way: whether the first ped ignores the other, not the reverse.
  return p && p->IgnoresPedCollision(other);
}

bool PedProvider::ShownOnlyFadedIn(const CEntity* e, bool& fadedIn) {
  const CPed* p = PedBehind(e);
  if (!p || !p->IsPlayerType()) return false;
  // Only full alpha counts as faded in, so 254 still gives false. For anything but a player-type
  // ped the flag is left untouched and the method returns false.
  fadedIn = p->alpha == 255;
  return true;
}

float PedProvider::RandomInRange(float lo, float hi) { return RandomFloatInRange(lo, hi); }

float PedProvider::PlayerHeading() { return FindPlayerHeading(); }

float PedProvider::AnimationRemaining(CPed* ped) {
  const AM_AnimTrack* t = ped ? ped->animInstance.GetChannel(0) : nullptr;
  const float d = t ? t->GetLayerDuration(0) : -1.0f;
  // With no track d is -1, so the first test also keeps t from being read while null. A layer of
  // 2.0 at time 0.5 has 1.5 left; at or past its end it has 0.
  return d > 0.0f && d > t->layers[0].time ? d - t->layers[0].time : 0.0f;
}

ActionNode* PedProvider::MainTreeNode(CPed* ped) {
  return ped ? ped->actionTree.treeBank : nullptr;
}

bool PedProvider::LastActionTime(CPed* ped, int32_t which, uint32_t* ms) {
  if (!ped || !ms || which < 0 || which > 2) return false;
  // The order 0 attack, 1 block, 2 evade must match MarkActionTime, which writes the same three
  // fields.
  const uint32_t times[] = {ped->lastAttackTime, ped->lastBlockTime, ped->lastEvadeTime};
  *ms = times[which];
  return true;
}

void PedProvider::MarkActionTime(CPed* ped, int32_t which, uint32_t nowMs) {
  if (!ped) return;
  if (which == 0) ped->lastAttackTime = nowMs;
  if (which == 1) ped->lastBlockTime = nowMs;
  if (which == 2) ped->lastEvadeTime = nowMs;
}

void PedProvider::SetPadPed(int32_t pad, CPed* ped) {
  // Other pad numbers are ignored, which keeps the index within the two entries. A null ped
  // empties the entry.
  if (pad == 0 || pad == 1) PedServices().controllerPeds[pad] = ped;
}

// The player reset before a transition moves it.
void PedProvider::ResetPlayerActions() {
  CPed* p = FindPlayerPed();
  if (!p) return;
  p->DetachAll();
  p->ResetMotionIntention();
  p->Requests()->ClearActionRequests();
}

// The recovery and arrest steps have no content of their own, and no health
// is remembered across a restart: the player restarts at its maximum.
void PedProvider::ResetPlayerForRestart(uint8_t reason, bool) {
  CPlayerPed* p = FindPlayerPed();
  if (!p) return;
  if (reason == 6 || reason == 7) {
    int32_t minutes = 0;
    // The window runs from minute 120 to 479. At 07:59 (479) the clock is moved, while at 08:00
    // (480) or 01:59 (119) it is left alone.
    if (svc::Gameplay().ClockMinutes(&minutes) && minutes >= 2 * 60 && minutes < 8 * 60)
      svc::Gameplay().SetClockTo8();
  }
  p->actionTree.requests.ClearActionRequests();
  if (reason == 4) svc::Weapons().ResetHeldWeapon(p);
  p->SetHealth(p->facts.MaxHealth);
  p->SetVehicle(nullptr);
  // Control is switched off here and not restored in this method, so a later step has to give it
  // back.
  CPlayerSlot::SetPlayerControl(false);
  p->actionTree.StopControllers();
}

void PedProvider::SetPlayerDoNotRender(bool on) {
  if (CPlayerPed* p = FindPlayerPed()) p->SetFlag(kEfInvisible, on);
}

void PedProvider::SetPlayerControlHold(bool on) { CPlayerSlot::SetPlayerControl(on); }

// Nothing sets the ped-relative steering link or the face-own-heading word: both stay off.
bool PedProvider::StickPedState(CPed* ped, ControllerPedState& out) {
  CPed* p = ped ? LivePed(ped) : nullptr;
  if (!p) return false;
  // Cleared first, so fields not filled below keep their defaults and nothing from an earlier call
  // remains.
  out = ControllerPedState{};
  out.heading = p->GetHeading();
  out.hasTarget = p->GetTarget() != nullptr;
  out.hasVehicle = p->vehicle != nullptr;
  out.vehicleHeading = p->vehicle ? p->vehicle->GetHeading() : 0.0f;
  out.inVehicle = p->IsInVehicle();
  out.boardPhysics = p->GetPedFlag(kPedFlagBoardPhysics) == 1;
  out.onBoardOrHoldingBoard = p->IsOnBoardOrHoldingBoard();
  out.ambient = p->createdBy == kPedCreatedAmbient;
  return true;
}

float PedProvider::MoveInput(CPed* ped) { return ped ? ped->Requests()->IntentionSpeed : 0.0f; }

void PedProvider::StopInvulnerableIdle() {
  CPed* p = FindPlayerPed();
  if (!p) return;
  ActionController& main = (p->trees ? p->trees : &p->actionTree)->controllers[0];
  // The name is checked before stopping, so any other action on the main controller carries on.
  if (main.IsPlayingName("InvulnerableIdle", true, true)) main.Stop();
}

// The world's frame ends with the player slot's step.
void PedProvider::ProcessPlayerSlot() {
  CPlayerSlot::Update(static_cast<uint32_t>(GetTimeStepInMs()), CFrameTimer::m_timeStep);
}

// While the tutorials pause the game the player's tree runs on their step.
void PedProvider::StepPlayerTree(float dt) {
  if (CPlayerPed* p = FindPlayerPed()) p->actionTree.Update(dt, PedTreeWorld{});
}
