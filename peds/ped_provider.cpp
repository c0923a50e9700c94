/*
 * Answers what the rest of the program asks about peds and makes the changes it orders, by reading
 * and writing ped fields or forwarding to the ped, its mover, the player slot or another service.
 * Plain entities are narrowed to peds through LivePed or CollidingPed, and questions about the
 * player start from FindPlayerPed. Many queries return false, null or a neutral figure when there
 * is no ped, and fill their out parameters only on success; several short ones dereference the ped
 * unchecked and leave that test to the caller. Some results are pointers into the ped itself, so a
 * write through them changes it at once. Certain calls belong together: hold and release for
 * loading, start, step and stop of the balance meter, gather and restore of the saved player.
 */
#include "peds/ped_provider.h"

#include "app/core/const_name_hash.h"
#include "gameplay/mission_triggers.h"
#include "gameplay/player_items.h"
#include "gameplay/snow_tests.h"
#include "acttree/conditions/ground_condition_hooks.h"
#include "acttree/conditions/weapon_condition_hooks.h"
#include "acttree/controller/blur_tracks.h"
#include "acttree/controller/board_model.h"
#include "acttree/controller/action_controller.h"
#include "acttree/controller/damage_tracks.h"
#include "acttree/controller/weapon_fire_tracks.h"
#include "anim/am_floor_reach.h"
#include "anim/am_model.h"
#include "anim/am_ped_motion.h"
#include "camera/camera_world.h"
#include "peds/ped.h"
#include "peds/ped_collision.h"
#include "peds/ped_mover.h"
#include "peds/ped_services.h"
#include "peds/ped_services_state.h"
#include "peds/player_ped.h"
#include "peds/player_slot.h"
#include "peds/player_rewards.h"
#include "peds/saved_player_state.h"
#include "app/core/frame_timer.h"
#include "app/core/pad.h"
#include "app/core/pool.h"
#include "platform/call_record.h"
#include "world/collision/builtin_col_models.h"
#include "world/entities/accessories.h"
#include "world/entities/pools.h"
#include "world/entities/sectors.h"
#include "world/entities/world.h"
#include "world/models/model_indices.h"
#include "world/models/model_info.h"
#include "world/models/ped_model_info.h"
#include "peds/ped_stats.h"
#include "world/collision/col_model.h"
#include "services/ai_service.h"
#include "services/hud_service.h"
#include "world/entities/prop_anim.h"
#include "services/gameplay_service.h"
#include "services/vehicle_service.h"
#include "services/weapon_service.h"
#include "services/script_service.h"
#include "story/missions/gift_requirements.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include "services/pickup_facts.h"
#include "services/school_rule_facts.h"

// A motion with no owner reads 100 for whatever stat is asked. The owner is cast to a ped without
// a check, so a motion passed here must belong to one.
int32_t PedProvider::MotionStat(AM_PedMotion* m, int32_t index) {
  const CPed* p = m ? static_cast<const CPed*>(m->owner) : nullptr;
  return p ? p->GetStat(index) : 100;
}

void PedProvider::LatchFootstep(AM_PedMotion* m, bool left) {
  CPed* p = m ? static_cast<CPed*>(m->owner) : nullptr;
  if (!p) return;
  // The events live in one of two places: in the ped's trees block when it has one, otherwise
  // inside its own action tree. Code that consumes a latched step has to choose with the same test
  // or it will look at the wrong set.
  PedLocomotionEvents& f = p->trees ? p->trees->footsteps : p->actionTree.footsteps;
  if (left)
    f.LatchLeft(true);
  else
    f.LatchRight(true);
}

bool PedProvider::TakeTrackDamage(CPed* victim, float amount, CEntity* attacker) {
  return CPed::TakeDamageThunk(victim, amount, attacker);
}

// Copies the script's description of a hit into the arguments ApplyDamage takes and returns that
// call's verdict. The copy is field by field, so anything added to PedScriptedHit has no effect
// until it is copied here too. The victim must not be null.
bool PedProvider::ApplyScriptedHit(CPed* victim, const PedScriptedHit& s) {
  PedHitArgs a;
  a.damage = s.damage;
  a.point = s.point;
  a.push = s.push;
  a.nodeName = s.nodeName;
  a.param1 = s.param1;
  a.param2 = s.param2;
  a.acceptFriendly = s.acceptFriendly;
  return victim->ApplyDamage(a);
}

void PedProvider::SetPedDead(CPed* ped, int32_t cause, int32_t detail) {
  ped->SetDead(cause, detail);
}

// Mixes a copy with live access: the ground height is the figure at this moment, while the pending
// damage, the attacker and the flag are pointers into the ped. Writing through them changes the
// ped, and they must not be kept longer than the ped exists.
bool PedProvider::PedFall(CPed* ped, PedFallAccess& out) {
  out.groundHeight = ped->groundHeight;
  out.pendingDamage = &ped->pendingFallDamage;
  out.pendingAttacker = &ped->pendingFallAttacker;
  out.noDamageNextFall = &ped->facts.PedFlags[kPedFlagNoDamageNextFall];
  return true;
}

void PedProvider::SetHealthBarFade(CPed* ped, float value, float rate) {
  ped->fadeValue = value;
  ped->fadeRate = rate;
}

CPed* PedProvider::PedOf(CEntity* e) { return LivePed(e); }

CPed* PedProvider::GrapplePartner(CPed* ped) { return ped ? ped->GetGrapplePartner() : nullptr; }
CEntity* PedProvider::TargetOfKind(CPed* ped, int32_t kind) {
  return ped ? ped->GetTargetOfKind(kind, nullptr) : nullptr;
}
bool PedProvider::SpineControlOf(CPed* ped, PedSpineControl& out) {
  if (!ped) return false;
  ped->lookAt.Describe(out);
  return true;
}
void PedProvider::SetLookAtTarget(CPed* ped, CEntity* target) {
  if (ped) ped->lookAt.SetTarget(*ped, target);
}
void PedProvider::SetLookAtPoint(CPed* ped, const CVector& point) {
  if (ped) ped->lookAt.SetPoint(point);
}
// Gives the safe place only for the player and only while the on-beam flag is set. Either output
// may be null when the caller wants just the other one or just the yes or no.
bool PedProvider::BeamSafePlace(CPed* player, CVector* position, float* heading) {
  CPlayerPed* p = FindPlayerPed();
  if (!p || player != p || !p->GetPedFlag(kPedFlagOnBeam)) return false;
  if (position) *position = p->beamSafePosition;
  if (heading) *heading = p->beamSafeHeading;
  return true;
}
// Unlike BeamSafePlace, this succeeds for the player off the beam as well, so the caller has to
// look at onBeam and recorded before relying on the safe position.
bool PedProvider::BeamState(CPed* player, ConditionBeamState* out) {
  CPlayerPed* p = FindPlayerPed();
  if (!p || player != p || !out) return false;
  out->hold = p->beamHold != 0;
  out->onBeam = p->GetPedFlag(kPedFlagOnBeam) != 0;
  out->safePosition = p->beamSafePosition;
  out->safeHeading = p->beamSafeHeading;
  out->recorded = p->beamRecorded;
  return true;
}
bool PedProvider::RailPlayerView(RailPlayer& out) {
  CPlayerPed* p = FindPlayerPed();
  if (!p) return false;
  out.position = p->GetPosition();
  p->GetForward(out.forward);
  // The player code names no grab offset: the probe starts at the player.
  out.grabOffset = CVector();
  out.heading = p->facts.Heading;
  out.playingJump = false;
  return true;
}
PlayerRailState* PedProvider::RailStateOfPlayer() {
  CPlayerPed* p = FindPlayerPed();
  return p ? &p->railState : nullptr;
}
void PedProvider::ResetPlayerRailState() {
  CPlayerPed* p = FindPlayerPed();
  if (!p) return;
  const CEntity* inUse = PropAnimInUse(p);
  // PropAnimInUse returns null for a used object that is not a prop-anim, so the second argument
  // is true only while the player is on a prop-anim with the rail model.
  ClearRailState(p->railState, inUse && inUse->modelIndex == kRailPropModel);
}
void PedProvider::DetachAll(CPed* ped) {
  if (ped) ped->DetachAll();
}

// Expects an existing ped and returns true every time; StatValue is the variant that accepts null
// and reports it.
bool PedProvider::PedStat(CPed* p, int32_t i, int32_t& out) {
  out = p->GetStat(i);
  return true;
}

bool PedProvider::StatValue(CPed* p, int32_t i, float* value) {
  if (!p) return false;
  *value = static_cast<float>(p->GetStat(i));
  return true;
}

int32_t PedProvider::PlayerPhysicalState() { return CPlayerSlot::Get().physicalState; }
void PedProvider::SetPlayerPhysicalState(int32_t state) { CPlayerSlot::SetPhysicalState(state); }
void PedProvider::RefreshPlayerPhysicalState() { CPlayerSlot::RefreshPhysicalState(); }

void PedProvider::SetCameraPedAlpha(CEntity* ped, int32_t alpha) {
  // The clamp has to come before the narrowing to a byte. An alpha of 300 becomes 255 and -5
  // becomes 0, where a bare cast would wrap them to 44 and 251.
  if (ped) ped->SetAlpha(static_cast<uint8_t>(std::clamp(alpha, 0, 255)));
}

int32_t* PedProvider::PedAnimFlag(CPed* p) { return &p->animFlag; }

int32_t* PedProvider::EntityAnimFlag(CEntity* e) {
  CPed* ped = LivePed(e);
  return ped ? &ped->animFlag : nullptr;
}

// The first test keeps two unset indices from matching: if the ped's model and MI_Rat_Ped were
// both negative, equality alone would call the ped a rat.
bool PedProvider::IsRatModel(CPed* p) { return p->modelIndex >= 0 && p->modelIndex == MI_Rat_Ped; }

AM_RenObj* PedProvider::RiddenVehicleModel(CPed* p) {
  return p->vehicle ? p->vehicle->animModel : nullptr;
}

void PedProvider::DropBlendGroup(CPed* p, int32_t group) {
  // There is no early exit, so if the group sits in several slots each of them is reset to an
  // empty slot.
  for (PedAnimGroupSlot& s : p->animGroupSlots)
    if (s.id == group) s = PedAnimGroupSlot{};
}

CEntity* PedProvider::RiddenVehicle(CPed* ped) { return ped->vehicle; }

// The object in use may be something other than a prop-anim, and then this gives null. UsedObject
// and PedUsedProp return it without that filter.
CEntity* PedProvider::PropAnimInUse(CPed* ped) {
  return ped->propInUse && ped->propInUse->IsPropAnim() ? ped->propInUse : nullptr;
}

MotionController* PedProvider::PedMotionController(CPed* ped) { return ped->blendGroup; }

void PedProvider::SetJointDriversActive(CPed* ped) { ped->jointDriversActive = 1; }

bool PedProvider::EyePosition(CPed* ped, CVector* at) {
  // The comma expression stores the eye position and then yields true. Because && stops at the
  // first false operand, nothing is written unless both pointers are set.
  return ped && at && (*at = ped->EyePosition(), true);
}

// Element 0 of headLook is the horizontal value and element 1 the other axis; with no ped the
// answer is 0.5.
float PedProvider::HeadTrackingValue(CPed* ped, bool horizontal) {
  return ped ? ped->headLook[horizontal ? 0 : 1] : 0.5f;
}

// Writes just the heading kept in the facts. SetHeadingNow goes through the entity's own
// SetHeading instead, so the two are not interchangeable.
void PedProvider::SetPedHeading(CPed* ped, float heading) { ped->facts.Heading = heading; }

// Aims both the movement and the facing request along the ped's present forward, flattened to the
// ground, and drops the requested speed to zero, so no earlier wish to move or turn is left. The
// flattened vector is not scaled back to full length: a forward of (0.6, 0, 0.8) is stored as
// (0.6, 0, 0).
void PedProvider::ResetMotionIntention(CPed* ped) {
  CVector f;
  ped->GetForward(f);
  PedActionRequests* r = ped->Requests();
  r->IntentionDirection[0] = f.x;
  r->IntentionDirection[1] = f.y;
  r->IntentionDirection[2] = 0.0f;
  r->FaceDirection[0] = f.x;
  r->FaceDirection[1] = f.y;
  r->FaceDirection[2] = 0.0f;
  r->IntentionSpeed = 0.0f;
}

// An object already in use wins over one merely targeted. The result is null when the ped has
// neither.
CEntity* PedProvider::UsedObject(CPed* ped) {
  if (ped->propInUse) return ped->propInUse;
  return ped->propTarget.Get();
}

CEntity* PedProvider::VehicleOrProp(CPed* ped) {
  return ped->vehicle ? ped->vehicle : ped->propInUse;
}

// Answers for one particular entity: the socket is given only if that entity is the ped's current
// prop target. Asking about any other entity, or with a stored socket of 0 or -1, gives 0, so 0
// reads as no socket.
uint32_t PedProvider::PropTargetSocket(CPed* ped, const CEntity* e) {
  return e && e == ped->propTarget.Get() && ped->propTargetSocket > 0
             ? static_cast<uint32_t>(ped->propTargetSocket)
             : 0u;
}

CEntity* PedProvider::ChooseTarget(CPed* ped, bool, bool) { return ped->GetTarget(); }

bool PedProvider::FireFacts(CPed* ped, PedFireFacts* out) {
  if (!ped || !out) return false;
  out->unlimitedAmmo = ped->unlimitedAmmo != 0;
  out->autoTargetFire = ped->autoTargetFire != 0;
  out->projectileLifetime = ped->projectileLifetime;
  out->propTarget = ped->propTarget.Get();
  out->propTargetSocket = ped->propTargetSocket;
  return true;
}

// Works once per target: the first call returns it and empties the reference, so the next one gets
// null until a new target is forced. This is the ped's own forcedTarget field, separate from the
// forced prop kept in PedPropTargeting.
CEntity* PedProvider::TakeForcedTarget(CPed* ped) {
  CEntity* target = ped ? ped->forcedTarget.Get() : nullptr;
  if (target) ped->forcedTarget.Set(nullptr);
  return target;
}

// Something the ped is in contact with comes first; the prop target is the fallback when there is
// no live contact.
CEntity* PedProvider::ContactObject(CPed* ped) {
  if (!ped) return nullptr;
  return ped->contactObject.Get() ? ped->contactObject.Get() : ped->propTarget.Get();
}

void PedProvider::SetAutoTargetFire(CPed* ped, bool on) {
  if (ped) ped->autoTargetFire = on ? 1 : 0;
}

bool PedProvider::PickupEnabled(CPed* ped) {
  return ped && ped->GetPedFlag(kPedFlagPickupEnabled) != 0;
}

void PedProvider::SetDesiredProp(CPed* ped, int32_t model, int32_t hits) {
  if (!ped) return;
  ped->desiredProp = model;
  ped->desiredPropHits = hits;
}

bool PedProvider::DesiredProp(CPed* ped, int32_t* model, int32_t* hits) {
  if (!ped) return false;
  if (model) *model = ped->desiredProp;
  if (hits) *hits = ped->desiredPropHits;
  return true;
}

bool PedProvider::PropDroppable(CPed* ped) {
  return ped && ped->GetPedFlag(kPedFlagPropDroppable) != 0;
}

void PedProvider::SetWeaponRequest(CPed* ped, int32_t model) {
  if (ped) ped->actionTree.weaponRequest = model;
}

int32_t PedProvider::PendingWeaponRequest(CPed* ped) {
  return ped ? ped->actionTree.weaponRequest : -1;
}

// Reads and clears in one step. Cleared means 0, so a second take gives 0 unless SetWeaponRequest
// ran in between. PendingWeaponRequest looks without clearing, and it answers -1 for a missing ped
// where this answers 0.
int32_t PedProvider::TakeWeaponRequest(CPed* ped) {
  if (!ped) return 0;
  const int32_t model = ped->actionTree.weaponRequest;
  ped->actionTree.weaponRequest = 0;
  return model;
}

// Puts the main context, number 0, back on the ped's own tree bank after something replaced its
// root. Contexts not marked as overridden are left alone, so a repeated call does nothing.
void PedProvider::RestoreTreeRoot(CPed* ped) {
  ActionContext* main = ped ? &ped->actionTree.contexts[0] : nullptr;
  if (!main || !main->RootOverridden) return;
  main->SetRootNode(ped->actionTree.treeBank);
  // Cleared after SetRootNode, so the mark ends at 0 whatever that call does with it.
  main->RootOverridden = 0;
}

CEntity* PedProvider::TargetProp(CPed* ped) { return ped ? ped->propTarget.Get() : nullptr; }

// Only -1 stands for no socket here. The hash is kept in a signed field, so other negative values
// are passed on as hashes and not taken for none.
HashID PedProvider::TargetPropSocket(CPed* ped) {
  return ped && ped->propTargetSocket != -1 ? static_cast<HashID>(ped->propTargetSocket) : 0;
}

// The prop and its socket belong together. TargetPropSocket reads the socket without looking at
// the prop, so changing one without the other would pair a socket with the wrong prop.
void PedProvider::SetTargetProp(CPed* ped, CEntity* prop, HashID socket) {
  if (!ped) return;
  ped->propTarget.Set(prop);
  ped->propTargetSocket = static_cast<int32_t>(socket);
}

void PedProvider::ScanForProps(CPed* ped, float range, bool checkHeight, float height,
                               bool conditionSearch) {
  // UpdatePropTarget takes the height before the height check, the reverse of this method's order.
  // A bool and a float convert into each other silently, so a swapped pair would still compile.
  if (ped) ped->UpdatePropTarget(range, height, checkHeight, conditionSearch);
}

bool PedProvider::SelectProp(CPed* ped, HashID kind, float range, int32_t model, bool allowNonProps,
                             bool, bool) {
  // The last argument has the opposite sense of allowNonProps: allowing other objects passes
  // false. The two unnamed flags play no part in the choice.
  return ped && ped->SelectTargetProp(kind, range, model, !allowNonProps);
}

// True means the ped could be asked, not that something was picked: the prop can still be null
// after a selection that found nothing or once the picked entity is gone.
bool PedProvider::SelectedProp(CPed* ped, CEntity** prop) {
  if (!ped || !prop) return false;
  *prop = ped->propTargeting.selected.Get();
  return true;
}

void PedProvider::ShowPropUseText(CPed* player) {
  if (player && player->propTargeting.prompt)
    svc::Hud().ShowPromptText(player->propTargeting.prompt);
}

void PedProvider::PedTakesProp(CEntity* e, CPropAnim* prop) {
  CPed* ped = LivePed(e);
  if (!ped || !prop) return;
  ped->propInUse = prop;
  // Taking the prop ends the offer to use it. Without this, ShowPropUseText could go on showing
  // the text for a prop the ped already holds.
  ped->propTargeting.prompt = nullptr;
}

CEntity* PedProvider::PedUsedProp(const CPed* ped) { return ped ? ped->propInUse : nullptr; }

// Has to run before a prop's memory goes: PropAnimInUse, PropInUseForward and ReleaseUsedProp
// follow a ped's propInUse with nothing but a null test.
void PedProvider::ForgetProp(CPropAnim* prop) { ForgetPropInAllPeds(prop); }

void PedProvider::SetCaughtFrom(CPed* ped, CEntity* thrower) {
  if (ped) ped->caughtFrom.Set(thrower);
}

bool PedProvider::TakeAimOverride(CPed* ped, CVector* at) {
  return ped && svc::AI().TakeProjectileDestination(ped, at);
}

// The ped keeps the weapon in hand and the one asked for until the weapons
// land: no last weapon.
bool PedProvider::WeaponState(CPed* p, ConditionWeaponState* s) {
  if (!p) return false;
  *s = ConditionWeaponState{};
  s->held = p->heldWeapon;
  s->desired = p->desiredWeapon;
  return true;
}

void PedProvider::SetDesiredWeapon(CPed* p, int32_t model) {
  if (p) p->desiredWeapon = model;
}

bool PedProvider::PlayerExists() { return PedServices().player.has_value(); }

void PedProvider::ClearPlayerActionRequests() {
  plat::RecordCall("PedActionTree::ClearActionRequests");
}

void PedProvider::SetPlayerActionRequest(int, int kind, bool) {
  plat::RecordCall(kind == 2 ? "PedActionTree::SetActionRequest:held"
                             : "PedActionTree::SetActionRequest:released");
}

int32_t PedProvider::PedModelIndex(const CPed* ped) { return ped ? ped->modelIndex : -1; }

bool PedProvider::IsFemale(const CPed* ped) {
  const CBaseModelInfo* info = ped ? CModelInfo::GetModelInfo(ped->modelIndex) : nullptr;
  // The kind must be tested before the downcast, since the sex flag exists only in a ped's model
  // info. A model of another kind, or an index with no info, answers false.
  return info && info->kind == kModelInfoPed &&
         static_cast<const CPedModelInfo*>(info)->sexFlag == 1;
}

bool PedProvider::EmotionTowards(CPed* ped, CPed* other, int32_t* emotion) {
  return svc::AI().EmotionTowards(ped, other, emotion);
}

// Neutral until the peds keep attitude sets.
int32_t PedProvider::AttitudeTowards(const CPed*, int32_t) { return 2; }

bool PedProvider::PlayerPosition(CVector& out) {
  if (!FindPlayerPed()) return false;
  out = FindPlayerPed()->GetPosition();
  return true;
}

float PedProvider::PlayerDepthBelowOrigin() {
  const CPed* player = FindPlayerPed();
  return player ? player->GetDepthBelowOrigin() : 0.0f;
}

// With no ped the answer is 255, fully opaque.
uint8_t PedProvider::PedAlpha(const CPed* ped) { return ped ? ped->alpha : 255; }

void PedProvider::SetPedAlpha(CPed* ped, int32_t alpha, bool lock) {
  if (ped) ped->SetAlpha(alpha, lock);
}

// Buildings only: what a ped stands on, raised on a slope.
bool PedProvider::PedGroundHeight(const CVector& position, float& height) {
  bool found = false;
  const float z =
      CWorld::GetPedGroundHeight(position.x, position.y, position.z, &found, kWorldListBuildings);
  // When no building lies below the position, the caller's height keeps the value it had.
  if (found) height = z;
  return found;
}

// Freezes each ped in the pool while the world loads, or lets them go again. Holding may be
// repeated safely, and releasing touches only peds that were held, so one created in the meantime
// keeps its own gravity.
void PedProvider::HoldPedsForLoading(bool hold) {
  CPool* pool = CPools::GetPedPool();
  // Without a pool the index starts at -1 and the loop body does not run.
  for (int32_t i = pool ? pool->GetCapacity() - 1 : -1; i >= 0; --i) {
    CPed* p = static_cast<CPed*>(pool->GetAt(i));
    if (!p) continue;
    if (hold) {
      // Gravity is remembered on the first hold only. By a second hold it is already switched off,
      // so saving it again would record 0 and the release would leave the ped hanging in the air.
      if (!p->heldForLoading) p->heldGravity = p->physFlagsA & kPhysAGravity;
      p->heldForLoading = 1;
      p->SetEffectedByGravity(false, false);
      // Switching gravity off does not stop a ped that is already moving; its speed has to go as
      // well or it would drift while held.
      p->SetMoveSpeed(CVector{});
    } else if (p->heldForLoading) {
      p->heldForLoading = 0;
      // Its fall starts afresh where it was held.
      p->SetEffectedByGravity(p->heldGravity != 0, false);
    }
  }
}

void PedProvider::PosePlacement(const CPed* ped, CVector& position, float& heading) {
  position = ped->GetPosition();
  heading = ped->facts.Heading;
}
bool PedProvider::FightButes(const CPed* ped, PedBodySpheres& out) {
  // The same fixed count of six walks the bones, the radii and the output pairs, so bone i stays
  // with radius i. A change to the size of one of these arrays has to reach the others and this
  // bound.
  for (int32_t i = 0; i < 6; ++i) out.pairs[i] = {ped->bodyPartBones[i], ped->bodyPartRadii[i]};
  return true;
}

// The world's process and its sweeps ask:
CEntity* PedProvider::PlayerPedEntity() { return FindPlayerPed(); }

bool PedProvider::PlayerAlpha(uint8_t& alpha, bool& fadeOff) {
  const CPed* player = FindPlayerPed();
  if (!player) return false;
  alpha = player->alpha;
  fadeOff = player->alphaFadeOff != 0;
  return true;
}

// The ped's own alpha and fade mark are stored before SetAlpha is called, so that call already
// finds the new values in place.
void PedProvider::SetPlayerAlpha(uint8_t alpha, bool fadeOff) {
  CPed* player = FindPlayerPed();
  if (!player) return;
  player->alpha = alpha;
  player->alphaFadeOff = fadeOff ? 1 : 0;
  player->SetAlpha(alpha);
}

// The model definitions ask:
int32_t PedProvider::FindFaction(const char* name) { return FindPedTypeByName(name); }

// Compares names exactly, case included, and returns the first match when a name occurs twice.
// Empty table entries are stepped over, and a null or unknown name gives -1.
int32_t PedProvider::FindPedStats(const char* name) {
  for (int32_t i = 0; i < PedStatsTable::Count(); ++i)
    if (PedStatsSet* set = PedStatsTable::Get(i); set && name && std::strcmp(set->name, name) == 0)
      return i;
  return -1;
}

// The world's queries, blasts and physical collision ask:
namespace {
// The shared way in for the const queries below: null, non-peds and peds that are not live come
// out as null. The const is cast away to suit LivePed; the one caller that writes through the
// result, SetKnockBack, received a non-const entity.
CPed* CollidingPed(const CEntity* e) {
  return e && e->IsPed() ? LivePed(const_cast<CEntity*>(e)) : nullptr;
}

// Peds whose own collision model stands in for the player (flag 56).
constexpr int32_t kFlagOwnColModel = 56;
}  // namespace

// Counts a ped with no health left as dead even before its dead flag is raised. IsDead looks at
// the flag alone, so the two can differ for a ped at zero health.
bool PedProvider::IsPedDead(const CEntity* e) {
  const CPed* p = CollidingPed(e);
  return p && (p->isDead || p->facts.CurrentHealth <= 0.0f);
}

// Goes by the model index alone, so it needs neither a ped nor a live one. The test for a negative
// index keeps an entity without a model from matching a dog model that is itself unset.
bool PedProvider::IsDogPed(const CEntity* e) {
  return e && e->modelIndex >= 0 &&
         (e->modelIndex == MI_Dog_Pitbull || e->modelIndex == MI_Dog_Pitbull2 ||
          e->modelIndex == MI_Dog_Pitbull3);
}

int32_t PedProvider::RiddenVehicleClass(const CEntity* e) {
  const CPed* p = CollidingPed(e);
  if (!p || !p->vehicle) return -1;
  return svc::Vehicles().VehicleClass(p->vehicle);
}

bool PedProvider::UsesOwnColModel(const CEntity* e) {
  const CPed* p = CollidingPed(e);
  return p && p->GetPedFlag(kFlagOwnColModel) != 0;
}

bool PedProvider::IsBlastExempt(const CEntity* e) {
  const CPed* p = CollidingPed(e);
  return p && p->GetPedFlag(kPedFlagInvulnerable) != 0;
}

// The output sphere is written only on success; for a non-ped or a part the ped cannot place, it
// keeps its old contents.
bool PedProvider::BodyPartSphere(const CEntity* e, int32_t part, CSphere& out) {
  const CPed* p = CollidingPed(e);
  CVector centre;
  float radius = 0.0f;
  if (!p || !p->GetBodyPartSphere(part, centre, radius)) return false;
  // Set takes the radius first and the centre second, the reverse of GetBodyPartSphere's outputs.
  out.Set(radius, centre);
  return true;
}

void PedProvider::SetKnockBack(CEntity* e, float x, float y) {
  // The push is horizontal: the vertical speed is carried over so that a knock neither cancels a
  // fall nor cuts a jump short.
  if (CPed* p = CollidingPed(e)) p->ownVelocity = CVector(x, y, p->ownVelocity.z);
}

bool PedProvider::PoseColModel(const CEntity* e, CColModel*& out) {
  const CPed* p = CollidingPed(e);
  out = p ? BuildPedPoseColModel(p) : nullptr;
  // The return value says nothing about whether a model was built. For anything but a live ped the
  // model is null, so callers have to test it.
  return true;
}

bool PedProvider::IsInOrOn(const CEntity* e, const CEntity* vehicle) {
  const CPed* p = CollidingPed(e);
  return p && vehicle && p->vehicle == vehicle;
}

// Covers both the ped it grapples with and the vehicle it is in, which is wider than IsInOrOn,
// where only the vehicle counts.
bool PedProvider::IsRelatedTo(const CEntity* e, const CEntity* other) {
  const CPed* p = CollidingPed(e);
  return p && other && (p->grapplePartner == other || (p->vehicle && p->vehicle == other));
}

CEntity* PedProvider::PedTarget(const CEntity* e) {
  const CPed* p = CollidingPed(e);
  return p ? p->target : nullptr;
}

// Returns the ped's own record and not a snapshot: later changes to the ped show through the
// pointer, and it must be dropped when the ped goes.
PedConditionFacts* PedProvider::ConditionFacts(CPed* p) { return p ? &p->facts : nullptr; }
ConditionSurfaceSearch* PedProvider::SurfaceSearch(CPed* p) {
  return p ? &p->surfaceSearch : nullptr;
}
PedActionRequests* PedProvider::ActionRequests(CPed* p) { return p ? p->Requests() : nullptr; }
void PedProvider::SetLastAttackTime(CPed* p, uint32_t ms) {
  if (p) p->lastAttackTime = ms;
}
void PedProvider::SetLastBlockTime(CPed* p, uint32_t ms) {
  if (p) p->lastBlockTime = ms;
}
const PedConditionFacts* PedProvider::EntityConditionFacts(CEntity* e) {
  CPed* p = LivePed(e);
  return p ? &p->facts : nullptr;
}
// Two controllers are known, 0 and 1; any other index gives null instead of reading past the
// array.
CPed* PedProvider::ControllerPed(int32_t i) {
  return i == 0 || i == 1 ? PedServices().controllerPeds[i] : nullptr;
}
bool PedProvider::PlayerHasControl() { return PedServices().playerControl; }
ActionContext* PedProvider::TargetContext(CPed* p) {
  return p && p->target ? p->target->context : nullptr;
}
ActionContext* PedProvider::PedContext(CPed* p) { return p ? p->context : nullptr; }
// The vehicle searches spread over the peds' frame slices.
bool PedProvider::PedFrameSlice(CPed* p, int32_t interval, bool* due) {
  *due = p && interval > 0 && p->IsFrameSliceDue(static_cast<uint32_t>(interval));
  // The question counts as answered even for a null ped or an interval of 0 or less: due is then
  // false while the return is still true.
  return true;
}
CEntity* PedProvider::PedEntity(CPed* p) { return p; }
// Checks a pointer that may be stale. It is compared by address with what the pool holds in that
// slot before IsPed reads the object, so a pointer to an emptied slot fails without being
// followed. A slot taken by a new ped at the same address passes, since the pointer then names
// that ped.
bool PedProvider::IsValidPed(const CEntity* entity) {
  CPool* pool = CPools::GetPedPool();
  if (!entity || !pool) return false;
  const int32_t slot = pool->GetIndex(entity);
  return slot >= 0 && pool->GetAt(slot) == entity && entity->IsPed();
}

// Picks among the three controllers, 0 to 2, of the ped's trees block; a ped without that block
// has none here. FinishAmbientOrder stops a controller of the ped's action tree instead.
ActionController* PedProvider::PedController(CPed* p, int32_t which) {
  return p && p->trees && which >= 0 && which < 3 ? &p->trees->controllers[which] : nullptr;
}
CPed* PedProvider::CurrentTargetPed(CPed* p) { return p ? LivePed(p->GetTarget()) : nullptr; }
float PedProvider::BikePathSmoothing(CPed* p) { return p ? p->bikePathSmoothing : 0.0f; }
// The ped is tested first, so a missing ped returns false before the value is written. The output
// pointer itself is not tested and must be valid; the other one-line queries of this form share
// that rule.
bool PedProvider::FrameRandom(CPed* p, float* v) { return p && (*v = p->frameRandom, true); }
bool PedProvider::PunishmentPoints(CPed* p, int32_t* v) {
  return p && (*v = p->punishmentPoints, true);
}
bool PedProvider::GroundNormal(CPed* p, CVector* normal) {
  return p && (*normal = p->lastGroundNormal, true);
}
// A ped keeps one world anchor; whoever anchors it last wins, and a ped never anchored has none.
bool PedProvider::WorldAnchor(CPed* p, CMatrix* out) {
  if (!p || !out || !p->worldAnchorSet) return false;
  *out = p->worldAnchor;
  return true;
}
void PedProvider::SetWorldAnchor(CPed* p, const CMatrix& anchor) {
  if (!p) return;
  p->worldAnchor = anchor;
  // WorldAnchor gives no matrix until this mark is set, which is what tells an anchor that was
  // placed from the field's initial contents.
  p->worldAnchorSet = 1;
}
bool PedProvider::PedWorldAnchor(CPed* p, CMatrix& out) { return WorldAnchor(p, &out); }
void PedProvider::SetPedWorldAnchor(CPed* p, const CMatrix& anchor) { SetWorldAnchor(p, anchor); }
bool PedProvider::PedJointPosition(CPed* p, int32_t joint, CVector* out) {
  return p && out && p->BonePosition(joint, *out);
}
// Gravity, velocity and the sliding fields are handed out as pointers so that the locomotion can
// change the ped directly; the remaining fields are copies that go stale once the ped moves on.
bool PedProvider::LocomotionBody(CPed* p, PedLocomotionBody& out) {
  if (!p) return false;
  out.gravity = &p->gravity;
  out.velocity = &p->ownVelocity;
  out.sliding = &p->sliding;
  out.slideTime = &p->slideTime;
  out.onVehicle = p->motion.groundEntity && p->motion.groundEntity->IsVehicle();
  out.isPlayer = p->IsPlayerType();
  // The corner and wall counts come from one state kept for the player alone. For other peds these
  // two fields keep whatever the caller put in, so the caller should start from a cleared record.
  if (out.isPlayer) {
    const PlayerWallState& wall = GetPlayerWallState();
    out.cornerFrames = wall.cornerFrames;
    out.wallTouches = wall.wallTouches;
  }
  return true;
}
// Gathers what the board's physics needs of its rider. The flags, kick timers and heading are
// pointers it may write through; the ground contact, surface and floor values are copies of this
// moment.
bool PedProvider::BoardRiderState(CPed* p, BoardRider& out) {
  if (!p) return false;
  out.body = p;
  out.isPlayer = p->IsPlayerType();
  out.flags = p->facts.PedFlags;
  out.kickTimer = &p->kickTimer;
  out.lastKickMs = &p->lastKickTime;
  out.heading = &p->facts.Heading;
  CEntity* v = p->skitchVehicle;
  // The flag is tested before the cast because an entity without it may not be a CPhysical. A
  // skitch vehicle that fails the test is reported as none.
  out.skitchVehicle = v && v->GetFlag(kEfPhysical) ? static_cast<CPhysical*>(v) : nullptr;
  out.onGround = p->groundContact.entity != nullptr;
  out.groundNormal = p->lastGroundNormal;
  out.surfaceKind = p->surfaceType;
  // The limit depends on both surfaces in the contact, not on the surface type reported just
  // above.
  out.surfaceFriction =
      svc::Gameplay().AdhesiveLimit(p->groundContact.surfaceA, p->groundContact.surfaceB);
  // A ped may have no floor driver; it then reads as inactive, with a zero offset below.
  out.floorDriverActive = p->floorDriver && p->floorDriver->IsActive();
  out.floorOffset = p->floorDriver ? p->floorDriver->GetPosition() : CVector();
  return true;
}
bool PedProvider::SkateFacts(CEntity* e, SkateSoundFacts& out) {
  CPed* p = LivePed(e);
  if (!p) return false;
  out = SkateSoundFacts{};
  out.boardActive = p->GetPedFlag(kPedFlagOnSkateboard) != 0;
  out.pedType = p->facts.Faction;
  out.turnRate = p->turnSpeed.z;
  const CVector& v = p->moveSpeed;
  // Speed along the ground only, so falling or climbing does not add to it: a move speed of (3, 4,
  // 10) gives 5.
  out.speed2D = std::sqrt(v.x * v.x + v.y * v.y);
  // Only the player's board brakes, on the brake button past the board's own threshold; no
  // ped state holds a skid amount or the second board value.
  out.braking = out.boardActive && p->IsPlayerType() && GetPadButtonValue(6, 0) > 0.1f;
  CVector f;
  p->GetForward(f);
  const float fl = std::sqrt(f.x * f.x + f.y * f.y);
  // The cosine between the way the ped travels and the way it faces, on the ground plane. Moving
  // at (3, 4) while facing (1, 0) gives 3 / (5 * 1) = 0.6. A ped standing still, or one whose
  // forward has no horizontal part, would divide by zero, so the field keeps its default.
  if (out.speed2D > 0.0f && fl > 0.0f)
    out.travelFacingCos = (v.x * f.x + v.y * f.y) / (out.speed2D * fl);
  return true;
}
namespace {
CBalanceMeter* BalanceOf(CPed* p) {
  CPlayerPed* player = FindPlayerPed();
  // The meter belongs to the player ped, so for others there is nothing to balance. Testing p as
  // well matters when there is no player: null would equal null and the meter's address would be
  // taken from a null ped.
  return p && player == p ? &player->balanceMeter : nullptr;
}
}  // namespace
// Prepares and starts the player's balance meter. It returns false for any other ped, and
// StepBalance and StopBalance make the same choice through BalanceOf.
bool PedProvider::StartBalance(CPed* p, const PedBalanceSettings& s) {
  CBalanceMeter* m = BalanceOf(p);
  if (!m) return false;
  m->limit = s.maxAngle;
  m->gain = s.tipGain;
  m->pushRange = s.pushRange;
  m->initialGain = s.recovery;
  m->maximumGain = s.gainLimit;
  m->gainGrowth = s.gainGrowth;
  // The limit, the range and the gains are in place before Start runs, so it begins from this
  // attempt's settings and not from those of the last one.
  m->Start();
  m->active = 1;
  return true;
}
bool PedProvider::StepBalance(CPed* p, float input, bool pumping, float* ratio) {
  CBalanceMeter* m = BalanceOf(p);
  if (!m) return false;
  // Pumping replaces the given input with a full push whose sign is opposite to the meter's
  // position: 0.3 gives -1 and -0.2 gives 1. A position of exactly 0 gives -1.
  if (pumping) input = m->position >= 0.0f ? -1.0f : 1.0f;
  // The player's attribute sets do not name the input's scale yet: full strength.
  m->Update(input, 1.0f, CFrameTimer::m_timeStep);
  // The limit is the whole width of the meter, so the ratio is measured against half of it: with a
  // limit of 60 a position of 15 reports 0.5 and -30 reports -1. A limit of zero reports 0 and
  // avoids the division.
  const float half = 0.5f * m->limit;
  if (ratio) *ratio = half != 0.0f ? m->position / half : 0.0f;
  return true;
}
void PedProvider::StopBalance(CPed* p) {
  // Clears only the active mark; the settings and the position stay until StartBalance sets up the
  // next attempt.
  if (CBalanceMeter* m = BalanceOf(p)) m->active = 0;
}
// A timer never set ends at 0, so it counts as run out.
bool PedProvider::ActionTimerEnd(CPed* p, float* seconds) {
  return p && (*seconds = p->actionTimerEnd, true);
}
void PedProvider::SetActionTimerEnd(CPed* p, float seconds) {
  if (p) p->actionTimerEnd = seconds;
}
bool PedProvider::HasMoney(CPed* p, int32_t hundredths) {
  // A negative sum is refused before the cast, because -1 as an unsigned number would be
  // 4294967295. No ped and a negative sum both answer false.
  return p && hundredths >= 0 && p->HasMoney(static_cast<uint32_t>(hundredths));
}
void PedProvider::AddPedMoney(CPed* p, int32_t hundredths) {
  if (!p) return;
  // A negative amount is spent and the rest is added. The sign is turned in 64 bits because the
  // lowest 32-bit value, -2147483648, has no positive counterpart in 32 bits, while 2147483648
  // does fit the unsigned amount.
  if (hundredths < 0)
    p->SpendMoney(static_cast<uint32_t>(-static_cast<int64_t>(hundredths)));
  else
    p->AddMoney(static_cast<uint32_t>(hundredths));
}
void PedProvider::SetPedPunishmentPoints(CPed* p, int32_t points) {
  if (p) p->SetPunishmentPoints(points);
}
void PedProvider::AddPunishmentPoints(CPed* p, int32_t points) {
  if (p) p->AddPunishmentPoints(points);
}
// The social record is the AI's.
PedSocialFacts* PedProvider::SocialFacts(CPed* p) { return svc::AI().SocialFactsOf(p); }
// Footsteps carry as far as the player's noise, which the AI works out each frame.
bool PedProvider::FootstepNoiseRadius(float* radius) {
  if (!radius) return false;
  *radius = svc::AI().PlayerNoise();
  return true;
}
void PedProvider::AddSpecialLevel(CPed* p, int32_t levels) {
  if (p) p->AddSpecialLevel(levels);
}
bool PedProvider::MeterRates(CPed* p, float* special, float* sprint) {
  if (!p) return false;
  *special = p->specialRate;
  *sprint = p->sprintChargeRate;
  return true;
}
void PedProvider::SetMeterRates(CPed* p, float special, float sprint) {
  if (!p) return;
  p->SetSpecialRate(special);
  p->SetSprintChargeRate(sprint);
}
void PedProvider::AddPedEnergy(CPed* p, float amount) {
  if (p) p->AddEnergy(amount);
}
float* PedProvider::ComboCounter(CPed* p) { return p ? &p->comboCounter : nullptr; }
void PedProvider::AddSpecialPoints(CPed* p, float points) {
  if (p) p->AddSpecialPoints(points, false);
}
void PedProvider::KnockAccessories(CPed* p, float chance) {
  if (p && p->accessories) p->accessories->KnockOff(chance);
}
CPedAccessoryContainer* PedProvider::AccessoryContainer(CEntity* e) {
  CPed* p = LivePed(e);
  return p ? p->accessories : nullptr;
}
AM_RenObj* PedProvider::PedAnimModel(CEntity* e) {
  CPed* p = LivePed(e);
  return p ? p->animModel : nullptr;
}
// Needs a live ped, an animation object, that object's model and a socket with this key. Whichever
// is lacking, the answer is -1, so a caller cannot tell the reasons apart.
int32_t PedProvider::FindPedSocket(CEntity* e, HashID key) {
  CPed* p = LivePed(e);
  int32_t index = -1;
  if (!p || !p->animModel || !p->animModel->model ||
      !::FindModelSocket(p->animModel->model, key, &index))
    return -1;
  return index;
}
bool PedProvider::CanReceiveGift(CPed* p) { return p && p->CanReceiveGift(); }
bool PedProvider::DesiredGift(CPed* p, int32_t* kind) {
  return p && (*kind = p->GetDesiredGift(), true);
}
bool PedProvider::PedFaction(CPed* p, int32_t* f) { return p && (*f = p->facts.Faction, true); }
// Narrows EntityOfKind to live peds: a target of that kind which is a prop or a vehicle gives null
// here, though EntityOfKind returns it.
CPed* PedProvider::PedOfKind(CPed* p, int32_t kind) { return LivePed(EntityOfKind(p, kind)); }
CEntity* PedProvider::EntityOfKind(CPed* p, int32_t kind) {
  return p ? p->GetTargetOfKind(kind, nullptr) : nullptr;
}
CEntity* PedProvider::TargetEntity(CPed* p) { return p ? p->GetTarget() : nullptr; }
void PedProvider::SetPedTarget(CPed* p, CEntity* e, int32_t kind) {
  if (p) p->SetTargetWithKind(e, kind);
}
void PedProvider::SetPedTargetAt(CPed* p, CEntity* e, int32_t kind, const CVector& point) {
  if (p) p->SetTargetAt(e, kind, point);
}
// Without a target there is no point to give: the call returns false and leaves the caller's
// vector as it was.
bool PedProvider::TargetPointWorld(CPed* p, CVector* point) {
  if (!p || !point || !p->GetTarget()) return false;
  *point = p->GetTargetPointWorld();
  return true;
}
void PedProvider::SetPropTarget(CPed* p, CEntity* prop, int32_t data) {
  if (!p) return;
  // The reference is set anew only when the prop changes, but the data is stored each time, so
  // choosing another node on the same prop still takes effect.
  if (p->propTarget.Get() != prop) p->propTarget.Set(prop);
  p->propTargetSocket = data;
}
CEntity* PedProvider::BestTargetEntity(CPed* p) {
  return p ? svc::Weapons().BestTarget(p) : nullptr;
}
CPed* PedProvider::BestTargetPed(CPed* p) { return LivePed(BestTargetEntity(p)); }
CEntity* PedProvider::LockedTarget(CPed* p) {
  CEntity* t = nullptr;
  return p && svc::Weapons().SystemTarget(p, &t) ? t : nullptr;
}
// The system holds the target as forced; null lets the lock go.
void PedProvider::LockTarget(CPed* p, CEntity* e) {
  if (p) svc::Weapons().LockOn(p, e);
}
bool PedProvider::LockHeld(CPed* p) { return p && svc::Weapons().LockButtonHeld(p); }
// The entity flag the scripts set to make an entity untargetable (the
// targeting system's own name for it lives above the peds).
bool PedProvider::NotTargetable(CPed* p) { return p && p->GetFlag(kEfIgnoredByTargetSystem); }
bool PedProvider::AcquireTarget(CPed* p) { return p && p->AcquireTarget() != nullptr; }
bool PedProvider::CanTarget(CPed* p, CPed* other) { return p && p->CanTargetNew(other, 0, true); }
bool PedProvider::IsFriendly(CPed* p, CPed* other) { return p && p->IsFriendly(other); }
bool PedProvider::IsGirlfriend(CPed* p) { return IsRegisteredSweetheart(p); }
int32_t PedProvider::RomanceMask(CPed* p) { return PlayerRomanceMask(p); }
bool PedProvider::AttitudeToFaction(CPed* p, int32_t faction, int32_t* attitude) {
  return p && (*attitude = p->GetAttitudeToType(faction), true);
}
CEntity* PedProvider::TargetVehicle(CPed* p) { return p ? p->targetVehicle : nullptr; }
CEntity* PedProvider::LastVehicle(CPed* p) { return p ? p->lastVehicle.Get() : nullptr; }
int32_t PedProvider::VehicleSeatIndex(CPed* p) { return p ? p->seatIndex : -1; }
void PedProvider::LinkToBike(CPed* p, CEntity* bike) {
  if (p && bike) p->LinkToBike(bike);
}
void PedProvider::EnterVehicle(CPed* p, CEntity* vehicle, bool asDriver) {
  if (p && vehicle) p->EnterVehicle(vehicle, asDriver);
}
// Goes through SetVehicle with null instead of emptying the field, so whatever the ped does on a
// change of vehicle happens on leaving too.
void PedProvider::UnlinkVehicle(CPed* p) {
  if (p) p->SetVehicle(nullptr);
}
void PedProvider::SetTargetVehicle(CPed* p, CEntity* v) {
  if (p) p->targetVehicle = v;
}
void PedProvider::SetTargetLockKind(CPed* p, int32_t kind) {
  if (p) p->targetLockKind = kind;
}
bool PedProvider::AlwaysStrafe(CPed* p) { return p && p->alwaysStrafe; }
CEntity* PedProvider::FirstPersonVehicle(CPed* p) { return p ? p->firstPersonMode : nullptr; }
void PedProvider::SetFirstPersonVehicle(CPed* p, CEntity* v) {
  // Passes the field's address to SetEntitySafeReference, unlike targetVehicle, which is a plain
  // assignment. New code that changes firstPersonMode should come through here.
  if (p) SetEntitySafeReference(&p->firstPersonMode, v);
}
CEntity* PedProvider::DamageSourceEntity(CPed* p) { return p ? p->damageSource : nullptr; }
float PedProvider::VisionRange(CPed* p) { return p ? p->visionRange : 0.0f; }
void PedProvider::SetGrappleTarget(CPed* p, CPed* other) {
  if (!p) return;
  // A ped never grapples itself.
  if (other == p) other = nullptr;
  // The partner is held twice, on the ped and in the facts the conditions read, and the two must
  // agree. Only this ped's side changes; the partner needs a call of its own to point back.
  p->grapplePartner = other;
  p->facts.GrappleTarget = other;
}
CPed* PedProvider::PlayerPed() { return FindPlayerPed(); }
// The meter's cap is one level's worth of points, the ped statistics' figure.
bool PedProvider::PickupCollector(CPed* p, PickupCollectorFacts* out) {
  if (!p || !out) return false;
  *out = PickupCollectorFacts{};
  out->isPlayer = p == FindPlayerPed();
  out->health = p->facts.CurrentHealth;
  out->maxHealth = p->facts.MaxHealth;
  out->specialPoints = p->facts.SpecialMeter;
  out->maxSpecialPoints = p->facts.SpecialPerLevel;
  out->createdBy = p->createdBy;
  return true;
}
void PedProvider::HealPed(CPed* p, float amount) {
  if (p) p->AddHealth(amount);
}
bool PedProvider::CreatedBy(CPed* p, uint8_t* v) { return p && (*v = p->createdBy, true); }
bool PedProvider::IsDead(CPed* p) { return p && p->isDead != 0; }
bool PedProvider::IsAmbient(CPed* p) { return p && p->createdBy == kPedCreatedAmbient; }
// IsPed is tested before the cast, so any entity may be passed, null included. The player is ruled
// out separately.
bool PedProvider::IsAmbientNonPlayerPed(CEntity* e) {
  if (!e || !e->IsPed()) return false;
  const CPed* p = static_cast<const CPed*>(e);
  return p->IsAmbient() && !p->IsPlayerType();
}
int32_t PedProvider::StealthBehavior(CPed* p) { return p ? p->stealthBehaviour : 1; }

// Collects the live peds among those this ped remembers nearby. References to peds that are gone
// are skipped and leave no gap: five remembered with two gone gives a count of three. The loop
// stops at whichever comes first, the remembered count, kNearbyPedMax or the caller's max. The
// count is written even for a null ped, as 0, so its pointer must be valid.
bool PedProvider::NearbyPeds(CPed* p, CPed** out, int32_t max, int32_t* count) {
  int32_t n = 0;
  if (p && out)
    for (int32_t i = 0; i < p->nearbyCount && i < kNearbyPedMax && n < max; ++i)
      if (CPed* q = LivePed(p->nearbyPeds[i].Get())) out[n++] = q;
  *count = n;
  return true;
}
// The bound for walking PedInSlot. Slots below it can be empty and give null, so this is not the
// number of peds alive.
int32_t PedProvider::PedSlotCount() {
  CPool* pool = CPools::GetPedPool();
  return pool ? pool->GetSize() : 0;
}
CPed* PedProvider::PedInSlot(int32_t slot) {
  CPool* pool = CPools::GetPedPool();
  if (!pool || slot < 0) return nullptr;
  // The pool's own slots first: the chain's size is walked only past them.
  if (slot < pool->GetCapacity()) return static_cast<CPed*>(pool->GetAt(slot));
  return slot < pool->GetSize() ? static_cast<CPed*>(pool->GetAt(slot)) : nullptr;
}
// Peds know only whether they stand in water (liquid type 1).
bool PedProvider::PedLiquid(CPed* p, float* surfaceZ, int32_t* type) {
  if (!p || !p->inWater) return false;
  *surfaceZ = p->waterLevel;
  *type = 1;
  return true;
}
CEntity* PedProvider::CurrentVehicle(CPed* p) { return p ? p->vehicle : nullptr; }
uint16_t PedProvider::PedSalt(CPed* p) { return p ? p->salt : 0; }
// A dive is pending while the hit flash counts down from a source's warning.
int32_t PedProvider::DiveSide(CPed* p) {
  return p && p->hitFlashCounter > 0 && p->damageSource ? p->GetDiveSide() : -1;
}
void PedProvider::SetGrappleKind(CPed* p, uint8_t kind) {
  if (p) p->SetPedFlag(kPedFlagGrappleKind, kind);
}

bool PedProvider::PlayerPunishmentPoints(int32_t* points) {
  const CPlayerPed* p = FindPlayerPed();
  return p && (*points = p->punishmentPoints, true);
}

// Footsteps ask: peds know only whether they stand in water until the collision pass gives them a
// surface.
bool PedProvider::FootstepSurface(CEntity* entity, int32_t* special, int32_t* material) {
  CPed* p = LivePed(entity);
  if (!p || !p->inWater) return false;
  if (special) *special = 1;
  if (material) *material = 0;
  return true;
}

// The cameras ask: what the ped record holds today; stances, attachments and
// heads wait for the ped's action states.
bool PedProvider::ReadCameraPedState(const CEntity* entity, CameraPedState& out) {
  // The dynamic cast gives null both for a null entity and for one that is not a ped, so this
  // single test covers the two.
  const auto* ped = dynamic_cast<const CPed*>(entity);
  if (!ped) return false;
  out.target = ped->target;
  out.vehicle = ped->vehicle;
  out.seated = ped->vehicle != nullptr;
  out.vehicleIsBike = false;
  out.inWater = ped->inWater != 0;
  out.onSkateboard = ped->GetPedFlag(kPedFlagOnSkateboard) != 0;
  out.reversedStance = ped->GetPedFlag(kPedFlagGoofyFoot) != 0;
  out.rootPosition = ped->GetPosition();
  // The player's lock is its targeting system's locked target.
  out.lockedOn = ped->IsPlayer() && svc::Weapons().CameraTarget(entity) != nullptr;
  // A ped may have no context, or a context without a controller; either way it counts as not
  // playing a hit.
  const ActionController* tree = ped->context ? ped->context->Controller : nullptr;
  out.playingHitTree = tree && tree->IsPlaying(ConstNameHash("HitTree"), true, true);
  return true;
}

void PedProvider::SetHeadingNow(CEntity* ped, float heading) { ped->SetHeading(heading); }

int32_t PedProvider::PedPoolSize() {
  CPool* pool = CPools::GetPedPool();
  return pool ? pool->GetSize() : 0;
}

// Passes the slot on without a range check, so callers keep it between 0 and PedPoolSize() - 1 and
// expect null for an empty slot. PedInSlot checks the range itself.
CEntity* PedProvider::PedPoolAt(int32_t slot) {
  CPool* pool = CPools::GetPedPool();
  return pool ? static_cast<CPed*>(pool->GetAt(slot)) : nullptr;
}

namespace {
// A value that is not a number would poison the ped's step: the ped keeps its own.
float FiniteOr(float loaded, float kept) { return std::isfinite(loaded) ? loaded : kept; }

// The player slot's share: the money the ped's counter stands in for, the
// curfew state, the class results and grades, respect, errands and
// mini-objectives.
void GatherSavedPlayerSlot(SavedPlayerState& out) {
  const CPlayerSlot::Record& r = CPlayerSlot::Get();
  out.money = r.money;
  out.physicalState = r.physicalState;
  out.classResultFlags = r.statusFlags;
  // The lengths copied are the save's, here and in the three copies below, so the player slot's
  // arrays must hold at least that many elements.
  std::copy_n(r.classGrades, kSaveGrades, out.grades);
  std::copy_n(r.factionRespect, kSaveFactions, out.factionRespect);
  std::copy_n(r.errandAttempts, kSaveErrandCount, out.errandAttempts);
  std::copy_n(r.errandCompletions, kSaveErrandCount, out.errandCompletions);
  for (int32_t i = 0; i < kSaveMiniObjectiveCount; ++i)
    out.miniObjectives[i] = CPlayerSlot::IsMiniObjectiveComplete(i) ? 1 : 0;
}

// Each section's reader hands back the whole record, so only a changed flag
// is set: a mini-objective's callback runs once for the one it completes.
void RestoreSavedPlayerSlot(const SavedPlayerState& s) {
  CPlayerSlot::Record& r = CPlayerSlot::Get();
  // A saved sum outside the allowed range is pulled back into it: -50 becomes 0, and anything
  // above the limit becomes the limit.
  r.money = std::clamp(s.money, 0, CPlayerSlot::kMoneyLimit);
  if (s.physicalState != r.physicalState) CPlayerSlot::SetPhysicalState(s.physicalState);
  r.statusFlags = s.classResultFlags;
  for (int32_t i = 0; i < kSaveGrades; ++i) CPlayerSlot::SetClassGrade(i, s.grades[i]);
  for (int32_t i = 0; i < kSaveFactions; ++i)
    CPlayerSlot::SetFactionRespect(i, s.factionRespect[i]);
  for (int32_t i = 0; i < kSaveErrandCount; ++i) {
    CPlayerSlot::SetErrandAttempts(i, s.errandAttempts[i]);
    CPlayerSlot::SetErrandCompletion(i, s.errandCompletions[i]);
  }
  for (int32_t i = 0; i < kSaveMiniObjectiveCount; ++i) {
    const bool complete = s.miniObjectives[i] != 0;
    if (complete != CPlayerSlot::IsMiniObjectiveComplete(i))
      CPlayerSlot::SetMiniObjectiveComplete(i, complete);
  }
}
}  // namespace

void PedProvider::GatherSavedPlayer(SavedPlayerState& out) {
  GatherSavedPlayerSlot(out);
  const CPlayerPed* p = FindPlayerPed();
  // The slot's share is already stored by now. Without a player ped the remaining fields keep what
  // the caller put there, so a save taken then needs sensible defaults beforehand.
  if (!p) return;
  out.health = p->facts.CurrentHealth;
  out.maxHealth = p->facts.MaxHealth;
  out.punishmentPoints = p->punishmentPoints;
  out.specialMeter = p->facts.SpecialMeter;
  out.specialLevel = p->facts.SpecialLevel;
  out.specialRate = p->specialRate;
  out.position = p->GetPosition();
  out.heading = p->GetHeading();
  for (int32_t i = 0; i < kSaveDamagePairs; ++i) {
    out.damageGiven[i] = p->damageDealtScale[i];
    out.damageTaken[i] = p->damageTakenScale[i];
  }
}

int32_t PedProvider::UnlockSet(int32_t set) { return CPlayerSlot::GetUnlockSet(set); }
void PedProvider::SetUnlockSet(int32_t set, int32_t value) {
  CPlayerSlot::SetUnlockSet(set, value);
}
// Raises the ceiling and leaves the current health alone: 100 of 100 with 20 added becomes 100 of
// 120.
void PedProvider::AddPlayerMaxHealth(float amount) {
  if (CPlayerPed* p = FindPlayerPed()) p->facts.MaxHealth += amount;
}

bool PedProvider::PlayerCoors(CVector* at) {
  if (!FindPlayerPed()) return false;
  float xyz[3];
  FindPlayerCoors(xyz);
  *at = CVector(xyz[0], xyz[1], xyz[2]);
  return true;
}

bool PedProvider::IsOnSnow(CPed* ped) { return IsPedOnSnow(ped); }

bool PedProvider::PlayerHealth(float* health, float* maxHealth) {
  const CPlayerPed* p = FindPlayerPed();
  if (!p) return false;
  *health = p->facts.CurrentHealth;
  *maxHealth = p->facts.MaxHealth;
  return true;
}
// Stores the number as given, with no cap at the maximum health. ChangeHealth is the route through
// the ped's own health methods.
void PedProvider::SetPlayerHealth(float health) {
  if (CPlayerPed* p = FindPlayerPed()) p->facts.CurrentHealth = health;
}
void PedProvider::AddPlayerMoney(int32_t hundredths) {
  // Zero and negative sums are ignored, so money cannot be taken this way; SpendPlayerMoney does
  // that.
  if (CPlayerPed* p = FindPlayerPed(); p && hundredths > 0)
    p->AddMoney(static_cast<uint32_t>(hundredths));
}
bool PedProvider::PlayerMoney(int32_t* hundredths) {
  const CPlayerPed* p = FindPlayerPed();
  if (!p) return false;
  *hundredths = static_cast<int32_t>(p->money);
  return true;
}
// Kinds 0-20 are item types of the player's items, 21 the teddy bear held,
// 22-24 sums of money.
bool PedProvider::PlayerHasGiftItem(int32_t kind, int32_t count) {
  const CPlayerPed* p = FindPlayerPed();
  if (!p) return false;
  if (kind >= 0 && kind <= 20) {
    const int32_t slot = CPlayerItems::FindItemOfType(kind);
    // The count is compared with the one slot FindItemOfType returned. The bear and the sums of
    // money below do not use it.
    return slot >= 0 && CPlayerItems::GetItemCount(slot) >= count;
  }
  if (kind == 21) return MI_teddybear >= 0 && p->heldWeapon == MI_teddybear;
  const int32_t money = GiftMoney(kind);
  // Requiring a positive sum makes a kind without a price fail. Otherwise a sum of 0 would count
  // as something any player can afford.
  return money > 0 && p->money >= static_cast<uint32_t>(money);
}
bool PedProvider::PlayerHasItemOfType(int32_t itemType) {
  return CPlayerItems::FindItemOfType(itemType) >= 0;
}
bool PedProvider::SpendPlayerMoney(int32_t hundredths) {
  CPlayerPed* p = FindPlayerPed();
  // All or nothing: a negative sum, or one the player cannot cover, returns false with the money
  // untouched. The sign is tested before the cast for the same reason as in HasMoney.
  if (!p || hundredths < 0 || !p->HasMoney(static_cast<uint32_t>(hundredths))) return false;
  p->SpendMoney(static_cast<uint32_t>(hundredths));
  return true;
}
void PedProvider::ClearPlayerInvulnerability() {
  if (CPlayerPed* p = FindPlayerPed()) {
    p->SetPedFlag(kPedFlagInvulnerable, 0);
    p->SetPedFlag(kPedFlagImmuneToPlayer, 0);
  }
}

// The saved position is the scripts' to act on; the ped keeps its place.
void PedProvider::RestoreSavedPlayer(const SavedPlayerState& s) {
  RestoreSavedPlayerSlot(s);
  CPlayerPed* p = FindPlayerPed();
  // The slot's share is restored even when there is no player ped to receive the rest.
  if (!p) return;
  p->facts.MaxHealth = FiniteOr(s.maxHealth, p->facts.MaxHealth);
  p->facts.CurrentHealth = FiniteOr(s.health, p->facts.CurrentHealth);
  p->punishmentPoints = std::max(0, s.punishmentPoints);
  p->facts.SpecialMeter = FiniteOr(s.specialMeter, p->facts.SpecialMeter);
  // Whole numbers cannot be infinite or not a number, so they are bounded where the floats go
  // through FiniteOr: a saved level of 9 comes back as 5 and -1 as 0, just as negative punishment
  // points become 0 above.
  p->facts.SpecialLevel = std::clamp(s.specialLevel, 0, 5);
  p->specialRate = FiniteOr(s.specialRate, p->specialRate);
  for (int32_t i = 0; i < kSaveDamagePairs; ++i) {
    p->damageDealtScale[i] = FiniteOr(s.damageGiven[i], p->damageDealtScale[i]);
    p->damageTakenScale[i] = FiniteOr(s.damageTaken[i], p->damageTakenScale[i]);
  }
}

// Input on, the ped's control back: a mission that took it must not keep it.
void PedProvider::GivePlayerControl() { CPlayerSlot::SetPlayerControl(false); }

// The player slot's script-saved value 28 holds the last story mission.
void PedProvider::StoreLastStoryMission(int32_t mission) {
  CPlayerSlot::SetStoredCounter(28, mission);
}

// --- The script host asks, of the peds its scripts hold by handle ---------------

namespace {
// The host's kind for the player: it names the player whatever the handle.
constexpr int32_t kScriptKindPlayer = 3;
}  // namespace

CPed* PedProvider::PedFromScriptHandle(int32_t handle, int32_t kind) {
  if (kind == kScriptKindPlayer) return FindPlayerPed();
  return CPed::FromScriptHandle(handle);
}

int32_t PedProvider::ScriptPedModel(int32_t handle, int32_t kind) {
  const CPed* p = PedFromScriptHandle(handle, kind);
  return p ? p->modelIndex : -1;
}

// A ped in a vehicle simply leaves it (vehicles are not built).
void PedProvider::DeleteScriptPed(int32_t handle, int32_t kind) {
  if (kind == kScriptKindPlayer) return;
  CPed* ped = PedFromScriptHandle(handle, kind);
  // The player can also be reached through an ordinary handle, so testing the kind is not enough;
  // the ped itself is compared as well.
  if (!ped || ped == static_cast<CPed*>(FindPlayerPed())) return;
  ped->vehicle = nullptr;
  // The ped leaves the collision lists while it is still a whole object. RemoveAndDelete ends its
  // life, so it has to come last and the pointer must not be used after it.
  CWorld::RemoveFromCollisionLists(ped);
  CWorld::RemoveAndDelete(ped);
}

bool PedProvider::MoveTo(CPed* ped, const CVector& point, uint32_t flags, float speed,
                         float radius) {
  // The mover is a temporary that is gone when the statement ends, so nothing about the order may
  // be kept in it alone. MoveToBeside makes the same call but names a target entity, which is null
  // here.
  return ped && PedMover(ped).MoveTo(point, flags, speed, radius, nullptr, 0);
}
bool PedProvider::MoveToBeside(CPed* ped, const CVector& point, uint32_t flags, float speed,
                               float radius, CEntity* target) {
  return ped && PedMover(ped).MoveTo(point, flags, speed, radius, target, 0);
}
bool PedProvider::MoveToEntity(CPed* ped, CEntity* entity, uint32_t flags, float speed,
                               float radius) {
  return ped && PedMover(ped).MoveToEntity(entity, flags, speed, radius);
}
void PedProvider::SetStrafing(CPed* ped, bool on) {
  if (ped) ped->SetPedFlag(kPedFlagStrafing, on ? 1 : 0);
}

void PedProvider::FinishAmbientOrder(CPed* ped) {
  if (ped) ped->actionTree.controllers[0].Stop();
}

int32_t PedProvider::HeldWeaponModel(CPed* ped) { return ped ? ped->heldWeapon : -1; }
void PedProvider::StopFollowingLeader(CPed* ped) {
  if (ped) ped->SetPedFlag(kPedFlagFollowingLeader, 0);
}
bool PedProvider::IsJumping(CPed* ped) { return ped && ped->IsJumping(); }
void PedProvider::SetMovingOutOfWay(CPed* ped, bool on) {
  if (ped) ped->SetPedFlag(kPedFlagIsMovingOutOfWay, on ? 1 : 0);
}
void PedProvider::StartFadingOut(CPed* ped) {
  if (ped) ped->fadingOut = 1;
}

void PedProvider::VehicleNotify(CPed* ped) {
  if (ped) ped->OnVehicleNotify();
}

void PedProvider::SetupBodyBlur(CPed* ped, int32_t ghostCount) {
  if (ped) ped->StartMotionBlur(ghostCount);
}
void PedProvider::ConfigureBodyBlur(CPed* ped, const BodyBlurSettings& s) {
  if (ped)
    ped->SetMotionBlurParams(s.interval, s.extra, s.ghostCount, s.largerOpacity, s.smallerOpacity,
                             s.jointCount, s.joints);
}
// Switched off, the trails finish; the flag goes once the ped's has.
void PedProvider::EnableBodyBlur(CPed* ped, bool on) {
  if (ped) ped->StopMotionBlur(on);
}

bool PedProvider::FlashlightOn(const CEntity* ped) {
  return ped && ped->IsPed() && static_cast<const CPed*>(ped)->HoldsLitFlashlight();
}

namespace {
constexpr float kResetGravity = 0.016f;
constexpr int32_t kKeepPropInUseFlag = 65;
// ResetPedState sets these flags to 1 and those of the next list to 0. The clearing runs second,
// so a number in both lists would end cleared; at present none is. Flag 65, which ReleaseUsedProp
// reads, is in neither, so it outlives a reset.
constexpr int32_t kResetRaisedFlags[] = {8, 10, 43, 79, 81};
constexpr int32_t kResetClearedFlags[] = {2,  3,  5,  12, 13, 35, 36, 46,  50,  51,
                                          53, 64, 72, 73, 85, 88, 92, 128, 131, 135};
}  // namespace

// Ends a ped's use of its prop from both sides: the prop-anim drops the ped as a user, and the ped
// drops its pointer unless flag 65 tells it to keep it. A used object that is not a prop-anim has
// no user to remove.
void PedProvider::ReleaseUsedProp(CPed* ped) {
  if (!ped) return;
  if (CEntity* prop = ped->propInUse) {
    if (prop->IsPropAnim()) static_cast<CPropAnim*>(prop)->RemoveUser(ped->AsEntity());
    // With the flag set the pointer stays although the prop-anim has already removed this ped, so
    // a non-null propInUse does not prove that the ped is still registered there.
    if (!ped->GetPedFlag(kKeepPropInUseFlag)) ped->propInUse = nullptr;
  }
  CPlayerPed* playerPed = FindPlayerPed();
  // The target is cleared for the player alone; other peds keep theirs. The prop and its socket go
  // together, with -1 as the value TargetPropSocket reads as none.
  if (playerPed && static_cast<CPed*>(playerPed) == ped) {
    ped->propTarget.Set(nullptr);
    ped->propTargetSocket = -1;
  }
}

// Brings a ped back to a neutral state: out of its grapple, off its prop, fight tokens enabled,
// normal gravity and a fixed set of flags. The player also loses the struggle button and the
// stealth-prop state.
void PedProvider::ResetPedState(CPed* ped) {
  if (!ped) return;
  CPlayerPed* playerPed = FindPlayerPed();
  const bool player = playerPed && static_cast<CPed*>(playerPed) == ped;
  if (player) svc::Hud().HideStruggleButton();
  if (CPed* partner = ped->grapplePartner) {
    // The partner is detached only if it still points back; one that has since grappled with
    // somebody else keeps that hold. The pointer was copied beforehand because detaching may clear
    // the field it came from.
    if (partner->grapplePartner == ped) partner->DetachAll();
    ped->DetachAll();
  }
  ReleaseUsedProp(ped);
  if (player) playerPed->inStealthProp = 0;
  svc::AI().EnableFightTokens(ped);
  // The strength and the switch are separate and both are put back: LocomotionBody hands out a
  // pointer to the strength, and holding for loading turns the switch off.
  ped->gravity = kResetGravity;
  ped->physFlagsA |= kPhysAGravity;
  for (int32_t f : kResetRaisedFlags) ped->SetPedFlag(f, 1);
  for (int32_t f : kResetClearedFlags) ped->SetPedFlag(f, 0);
}

bool PedProvider::FrameSliceDue(CPed* ped, int32_t interval) {
  // A negative interval becomes 0 before the cast; -1 as an unsigned number would be 4294967295
  // and ask for an enormous spread.
  return ped && ped->IsFrameSliceDue(static_cast<uint32_t>(interval > 0 ? interval : 0));
}
CVector* PedProvider::WanderHeading(CPed* ped) { return ped ? &ped->wanderHeading : nullptr; }
const void** PedProvider::WanderResumeNode(CPed* ped) {
  return ped ? &ped->wanderResumeNode : nullptr;
}
uint16_t PedProvider::PedRandomNumber(CPed* ped) { return ped ? ped->salt : 0; }

bool PedProvider::MoveAwayFrom(CPed* ped, const CVector& point, bool, uint32_t flags, float speed,
                               float radius, float nearDistance, float farDistance) {
  // The mover plans afresh from its own state: the first-frame mark is not needed.
  return ped && PedMover(ped).MoveAwayFrom(point, CVector(), flags, speed, radius, nearDistance,
                                           farDistance);
}

// Gives the movement and the facing request the same direction. Unlike ResetMotionIntention it
// keeps the vertical part and leaves the requested speed alone.
void PedProvider::SetMotionDirections(CPed* ped, const CVector& direction) {
  if (!ped) return;
  PedActionRequests& r = *ped->Requests();
  const float d[3] = {direction.x, direction.y, direction.z};
  for (int i = 0; i < 3; ++i) r.IntentionDirection[i] = r.FaceDirection[i] = d[i];
}

// The school rules ask: the flags are the numbered ones the scripts address.
namespace {
constexpr int32_t kFlagMisconduct = 87, kFlagTrespassing = 102, kFlagSkipping = 103,
                  kFlagCurfew = 104, kFlagSnowballsFree = 109, kFlagRulesApply = 117;
}  // namespace

// Takes a full snapshot of one ped for the school rules, starting from a default record so that
// facts with no source, such as a missing model info or stats record, keep their defaults.
bool PedProvider::SchoolRuleFacts(CPed* p, SchoolRulePedFacts* out) {
  if (!p || !out) return false;
  *out = SchoolRulePedFacts{};
  out->entity = p->AsEntity();
  out->faction = p->facts.Faction;
  out->points = p->punishmentPoints;
  out->punishmentTimer = p->punishmentDecayTime;
  out->modelIndex = p->modelIndex;
  const CBaseModelInfo* info = CModelInfo::GetModelInfo(p->modelIndex);
  if (info) out->modelKey = info->nameKey;
  if (info && info->kind == kModelInfoPed) {
    const auto* ped = static_cast<const CPedModelInfo*>(info);
    // Either a resolved index or a key that is merely named counts as a record of the model's own.
    out->ownStatsRecord = ped->pedStats >= 0 || ped->pedStatsKey != 0;
  }
  if (p->statsRecord) out->statsKey = static_cast<HashID>(p->statsRecord->nameKey);
  const CVector at = p->GetPosition();
  out->position[0] = at.x;
  out->position[1] = at.y;
  out->position[2] = at.z;
  // Has to be set before followsPlayer and inStealthProp below, which both read it: the player
  // does not follow itself, and the stealth-prop state belongs to the player alone.
  out->isPlayer = p == FindPlayerPed();
  out->female = IsFemale(p);
  out->scenario = p->IsScenarioPed();
  out->followsPlayer = !out->isPlayer && svc::AI().FollowsPlayer(p);
  out->held = p->IsHeld();
  out->inStealthProp = out->isPlayer && PlayerInStealthProp();
  out->misconduct = p->GetPedFlag(kFlagMisconduct) != 0;
  out->trespassing = p->GetPedFlag(kFlagTrespassing) != 0;
  out->skipping = p->GetPedFlag(kFlagSkipping) != 0;
  out->curfew = p->GetPedFlag(kFlagCurfew) != 0;
  out->snowballsFree = p->GetPedFlag(kFlagSnowballsFree) != 0;
  out->rulesApply = p->GetPedFlag(kFlagRulesApply) != 0;
  out->late = p->lateForClass != 0;
  out->vehicleKind = p->vehicle ? svc::Vehicles().VehicleClass(p->vehicle) : -1;
  out->lastHitWeapon = p->actionState.hitWeapon;
  out->lastHitKind = p->actionState.hitKind;
  out->lastHitAction = p->actionState.hitKey;
  out->lastDamageTime = p->lastHitTime;
  out->heldWeapon = p->heldWeapon;
  return true;
}

// Writes back just the states passed in. Misconduct, free snowballs and whether the rules apply
// are read by SchoolRuleFacts but left untouched here.
void PedProvider::SetSchoolRuleStates(CPed* p, const SchoolRulePedStates& s) {
  if (!p) return;
  p->SetPedFlag(kFlagTrespassing, s.trespassing ? 1 : 0);
  p->SetPedFlag(kFlagSkipping, s.skipping ? 1 : 0);
  p->SetPedFlag(kFlagCurfew, s.curfew ? 1 : 0);
  p->lateForClass = s.late ? 1 : 0;
}

void PedProvider::SetPunishmentTimer(CPed* p, uint32_t gameMs) {
  if (p) p->punishmentDecayTime = gameMs;
}

void PedProvider::SetFleeing(CPed* ped, bool fleeing) {
  if (ped) ped->SetPedFlag(kPedFlagIsFleeing, fleeing ? 1 : 0);
}

void PedProvider::StopMoving(CPed* ped) {
  if (ped) PedMover(ped).Stop();
}

// Tells whether the ped's tether forbids a point. 0 lets it through, 1 means the point is outside
// a tether with no anchor entity, and 2 means it is outside and there is an entity to stay with,
// whose area centre is then stored. The anchor output may be null and is not written for 0 or 1.
int32_t PedProvider::TetherHold(CPed* ped, const CVector& point, CVector* anchor) {
  if (!ped || ped->tether.primary.kind == TetherArea::kNone) return 0;
  const CEntity* held = ped->tether.primary.GetAnchorEntity();
  // If the anchor entity is itself inside the tether, any point is allowed; this comes before
  // Contains, so the point is not even looked at.
  if (held && ped->tether.IsEntityInside(held, 0.0f)) return 0;
  if (ped->tether.Contains(point, 0.0f)) return 0;
  if (!held) return 1;
  if (anchor) *anchor = ped->tether.primary.GetCentre();
  return 2;
}

bool PedProvider::TetherFacts(CPed* ped, PedTetherFacts* out) {
  if (!ped || !out || ped->tether.primary.kind == TetherArea::kNone) return false;
  const TetherArea& area = ped->tether.primary;
  *out = PedTetherFacts{};
  out->kind = area.kind;
  out->radius = area.radius;
  const CVector centre = area.GetCentre();
  out->centre[0] = centre.x;
  out->centre[1] = centre.y;
  out->centre[2] = centre.z;
  // Only a tether on an entity has an anchor to name. Without one, anchorInside below is false,
  // which is not the same as an anchor that has left the area.
  out->anchor = area.kind == TetherArea::kEntity ? area.GetAnchorPed() : nullptr;
  out->anchorInside = out->anchor && ped->tether.IsEntityInside(out->anchor, 0.0f);
  out->moveToTarget = ped->tether.moveToTarget != 0;
  out->speed = ped->tether.speed;
  out->followingLeader = ped->GetPedFlag(kPedFlagFollowingLeader) != 0;
  out->holdingHands = ped->GetPedFlag(kPedFlagHoldingHands) != 0;
  return true;
}

// Returns the ped's own slot, so assigning through the pointer replaces the callback the ped will
// use; hearing picks one slot and sight the other.
ObjectiveCallbackSlot* PedProvider::NotifyCallback(CPed* ped, bool hearing) {
  if (!ped) return nullptr;
  return hearing ? &ped->hearCallback : &ped->sightCallback;
}

void PedProvider::SetPlayerInStealthProp(CPed* player, bool in) {
  CPlayerPed* p = FindPlayerPed();
  if (!p || player != p) return;
  // The way back out is where the player stands now.
  p->stealthExitPoint = p->GetPosition();
  p->stealthExitHeading = p->GetHeading();
  p->inStealthProp = in ? 1 : 0;
}

bool PedProvider::PlayerInStealthProp() {
  const CPlayerPed* p = FindPlayerPed();
  return p && p->inStealthProp != 0;
}

bool PedProvider::PathNodeReachedDistance(CPed* ped, float* distance) {
  // The separate mark tells a ped with no distance of its own from one whose distance happens to
  // be 0.
  if (!ped || !ped->hasPathNodeReachedDistance) return false;
  if (distance) *distance = ped->pathNodeReachedDistance;
  return true;
}

void PedProvider::SetTetherOffset(CPed* ped, const CVector& offset) {
  if (!ped) return;
  ped->tether.primary.offset = offset;
  // Refresh follows the assignment so that it works from the new offset.
  ped->tether.primary.Refresh();
}

void PedProvider::SetTetherRadius(CPed* ped, float radius) {
  // A negative radius is ignored and the old one stays in force.
  if (ped && radius >= 0.0f) ped->tether.primary.radius = radius;
}

void PedProvider::TetherToEntity(CPed* ped, CEntity* entity, float radius) {
  if (ped && entity) ped->tether.SetToEntity(entity, radius, CVector());
}

void PedProvider::ClearTether(CPed* ped) {
  if (ped) ped->tether.Clear();
}

// A counter and not a switch, so several requests can overlap: two calls with 1 and one with -1
// leave 1. Each caller has to take back exactly what it added. AddMoveOutOfWayDisable works the
// same way.
void PedProvider::AddNeverOffscreen(CPed* ped, int32_t delta) {
  if (ped) ped->neverOffscreenCount += delta;
}

void PedProvider::AddMoveOutOfWayDisable(CPed* ped, int32_t delta) {
  if (ped) ped->moveOutOfWayDisableCount += delta;
}

void PedProvider::SetStationary(CPed* ped, bool stationary) {
  if (ped) ped->stationary = stationary ? 1 : 0;
}

uint8_t PedProvider::StationaryFlag(CPed* ped) { return ped ? ped->stationary : 0; }

void PedProvider::ClearLastVehicle(CPed* ped) {
  if (ped) ped->lastVehicle.Set(nullptr);
}

// One of three orders, each through the ped's own method; a value of how that matches none of them
// changes nothing. A reduction takes the amount to remove, not a negative number.
void PedProvider::ChangeHealth(CPed* ped, int32_t how, float amount) {
  if (!ped) return;
  if (how == kHealthSet) ped->SetHealth(amount);
  if (how == kHealthAdd) ped->AddHealth(amount);
  if (how == kHealthReduce) ped->ReduceHealth(amount);
}

// The combat-run flag, the stealth behaviour and the stats kind are not kept
// by the peds yet: they read as off.
bool PedProvider::MusicFacts(CEntity* e, PedMusicFacts* out) {
  CPed* p = e && e->IsPed() ? LivePed(e) : nullptr;
  if (!p || !out) return false;
  *out = PedMusicFacts{};
  out->dead = p->isDead || p->facts.CurrentHealth <= 0.0f;
  out->faction = p->facts.Faction;
  out->inCombat = p->IsInCombat();
  // The survey reads the target only of a ped in combat.
  out->target = out->inCombat ? p->GetTarget() : nullptr;
  out->cheering = p->GetPedFlag(kPedFlagCheering) != 0;
  out->health = p->facts.CurrentHealth;
  out->maxHealth = p->facts.MaxHealth;
  out->weaponModel = p->heldWeapon;
  return true;
}

// No ped state gives a ped a crowd voice yet, so onlookers cheer without shouting.
bool PedProvider::CrowdFacts(CPed* ped, PedCrowdFacts* out) {
  CPed* p = LivePed(ped);
  if (!p || !out) return false;
  *out = PedCrowdFacts{};
  out->entity = p;
  out->cheering = p->GetPedFlag(kPedFlagCheering) != 0;
  return true;
}

void PedProvider::ChoosePlayerReward() { ::ChoosePlayerReward(); }
void PedProvider::StreamPlayerReward() { ::StreamPlayerReward(); }
void PedProvider::GivePlayerReward() { ::GivePlayerReward(); }

bool PedProvider::PedHealth(CPed* ped, float* health, float* maxHealth) {
  const CPed* p = LivePed(ped);
  if (!p || !health || !maxHealth) return false;
  *health = p->facts.CurrentHealth;
  *maxHealth = p->healthRegenCap;
  return true;
}

// Needs both the skitching flag and a vehicle, since either may be left without the other; on
// failure the output is untouched.
bool PedProvider::SkitchVehicleForward(CPed* ped, CVector& out) {
  const CPed* p = LivePed(ped);
  if (!p || !p->GetPedFlag(kPedFlagSkitching) || !p->skitchVehicle) return false;
  p->skitchVehicle->GetForward(out);
  return true;
}

bool PedProvider::PropInUseForward(CPed* ped, CVector& out) {
  const CPed* p = LivePed(ped);
  if (!p || !p->propInUse) return false;
  p->propInUse->GetForward(out);
  return true;
}

void PedProvider::SetRequiredGift(CPed* ped, int32_t item) {
  if (ped) ped->SetRequiredGift(item);
}

void PedProvider::SetGiftRequired(CPed* ped, bool asks) {
  if (ped) ped->giftRequired = asks ? 1 : 0;
}

void PedProvider::SetGiftReceived(CPed* ped) {
  if (!ped) return;
  ped->SetGiftReceived();
  // The use count rises on each call, so this must run once per gift. A ped with no social group,
  // or a group without an entry, has nothing to count.
  if (ped->socialGroup >= 0 && CGiftRequirementTable::Entry(ped->socialGroup))
    ++CGiftRequirementTable::UseCount(ped->socialGroup);
  // The ped's blip goes last and whether or not a use was counted; it is found by the ped's
  // handle.
  svc::Hud().RemoveBlips(2, CPools::GetPedHandle(ped));
}

namespace {
// The world marker of each marker kind 1-5 and its size.
constexpr uint8_t kMarkerTypes[] = {2, 3, 10, 11, 12};
// Matched with kMarkerTypes by position: kind 3 uses index 2, so type 10 at size 5.5. A new kind
// needs an entry in both arrays and a wider range in SetMarkerKind.
constexpr float kMarkerSizes[] = {0.5f, 0.5f, 5.5f, 5.5f, 5.5f};
constexpr int32_t kMarkerKindClear = 6;
}  // namespace

// Remembers the kind on the ped and, for kinds 1 to 5, requests a marker at its eyes as they are
// at this moment. Kind 6 is an order to clear: it is stored as 0 and requests nothing.
void PedProvider::SetMarkerKind(CPed* ped, int32_t kind) {
  if (!ped) return;
  ped->markerKind = kind;
  if (kind == kMarkerKindClear) {
    ped->markerKind = 0;
    return;
  }
  // Other kinds stay stored without a marker. The test also protects the array lookups below,
  // where kind 0 would read index -1.
  if (kind < 1 || kind > 5) return;
  svc::Hud().RequestWorldMarker(kMarkerTypes[kind - 1], ped->EyePosition(), kMarkerSizes[kind - 1],
                                0.0f);
}

// Runs the ped's death callback early for a mission-critical ped and returns true only when it was
// actually called. With onlyMode1 set, a ped in any other callback mode is left out.
bool PedProvider::NotifyMissionCritical(CPed* ped, bool onlyMode1) {
  if (!ped || !ped->GetPedFlag(kPedFlagMissionCritical) || !ped->deathCallback.callback)
    return false;
  if (onlyMode1 && ped->GetPedFlag(kPedFlagMissionCriticalCallbackMode) != 1) return false;
  // The callback stays the ped's: its death may still call it.
  if (!svc::Script().ObjectiveCallbackLive(ped->deathCallback)) return false;
  // Called only after the script service has confirmed the callback as live; one it rejects is not
  // run, and the caller gets false.
  svc::Script().CallObjectiveCallback(ped->deathCallback, ped);
  return true;
}
