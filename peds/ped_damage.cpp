/*
 * Decides whether a hit on a ped counts, records it for the action trees and, in separate calls,
 * takes health away. An entity hit is converted to PedHitArgs, then passes through attacker
 * substitution, ally rules, registration, refusals, the hit record, scaling and the choice of
 * reaction. The scaled damage is left pending in the action state, and TakeDamage or ReduceHealth
 * lowers health. The order matters, because hit times, flags and the previous record are read
 * before they are overwritten. Health reaching 0 fires a one-shot death callback.
 */
#include "peds/ped_damage.h"

#include <cmath>

#include "acttree/controller/action_controller.h"
#include "acttree/nodes/action_node.h"
#include "app/core/frame_timer.h"
#include "app/core/name_hash.h"
#include "app/core/pad.h"
#include "peds/ped.h"
#include "peds/ped_services.h"
#include "peds/ped_services_state.h"
#include "peds/player_ped.h"
#include "peds/player_slot.h"
#include "services/action_tree_service.h"
#include "services/ai_service.h"
#include "services/camera_service.h"
#include "services/gameplay_service.h"
#include "services/script_service.h"
#include "services/weapon_service.h"
#include "services/animation_service.h"
#include "world/entities/safe_ref.h"
#include "world/models/model_info.h"
#include "world/models/model_indices.h"
#include "world/collision/builtin_col_models.h"
#include "world/entities/world_collision.h"
#include "services/vehicle_service.h"

namespace {
constexpr float kPi = 3.14159265358979f;
// Flags the hit code reads that have no other name here.
constexpr int32_t kFlagKeepsProp = 44;
constexpr int32_t kFlagNoHitPass = 13;
constexpr int32_t kShoveReturnMs = 100;
constexpr int32_t kRecentHitMs = 5000;
// The two grapple weapons whose hits a grappled partner may still share.
constexpr int32_t kGrappleWeaponA = -2;
constexpr int32_t kGrappleWeaponB = -3;

uint32_t Now() { return CFrameTimer::m_gameTimeMs; }

float WrapAngle(float a) {
  while (a > kPi) a -= 2.0f * kPi;
  while (a < -kPi) a += 2.0f * kPi;
  return a;
}

// Heading of a flat direction, forward = (-sin h, cos h).
float HeadingOf(const CVector& d) { return std::atan2(-d.x, d.y); }

CVector Backward(const CPed& p) {
  const float h = p.facts.Heading;
  return CVector(std::sin(h), -std::cos(h), 0.0f);
}

int32_t Attitude(const CPed* ped, int32_t type) { return ped->GetAttitudeToType(type); }

bool InAllyChain(const CPed* ped, const CPed* other) {
  return other && other != ped && svc::AI().InAllyChain(ped, other);
}

bool HitNodeIs(const CPed* ped, const char* name) {
  // Compares with the name recorded in this ped's own last hit, so for an attacker it asks what
  // last struck the attacker, not what it is playing now.
  return ped->actionTree.actionState.hitKey == ComputeNameHash(name);
}

bool Grappling(const CPed* ped) { return ped->GetGrapplePartner() != nullptr; }
}  // namespace

bool PedRidesCar(const CPed* ped, bool notMowerOrKart) {
  if (!ped || !ped->vehicle || svc::Vehicles().VehicleClass(ped->vehicle) != 0) return false;
  if (!notMowerOrKart) return true;
  const int32_t type = svc::Vehicles().VehicleType(ped->vehicle);
  return type != 6 && type != 7;
}

bool PedDrivesVehicle(const CPed* ped) {
  return ped && ped->vehicle && svc::Vehicles().Driver(ped->vehicle) == ped;
}

uint8_t HitDirectionBits(float a, bool driver) {
  const float q = kPi / 4.0f;
  // A driver's quarter-circle sectors give one bit: 0 rad gives code 1, value 2, and 1 rad gives
  // code 4, value 16.
  if (driver) {
    int32_t code;
    if (std::fabs(a) <= q)
      code = 1;
    else if (std::fabs(a) >= 3.0f * q)
      code = 2;
    else
      code = a >= 0.0f ? 4 : 3;
    return static_cast<uint8_t>(1u << code);
  }
  // Front or back and side are combined: 0.5 rad gives codes 1 and 3, value 10, and -2 rad gives
  // codes 2 and 4, value 20. A positive angle is code 3 here but 4 for a driver.
  const int32_t ahead = std::fabs(a) <= kPi / 2.0f ? 1 : 2;
  const int32_t side = a > 0.0f ? 3 : 4;
  return static_cast<uint8_t>((1u << ahead) | (1u << side));
}

int32_t HitScaleSlot(int32_t kind, bool hitFlag, bool unarmed) {
  // The order settles overlaps: an unarmed hit of kind 4 with the flag uses slot 3, and an unarmed
  // hit of kind 2 uses slot 0, not the unarmed slot 2.
  if (hitFlag && kind == 4) return 3;
  if (kind == 2 || kind == 3) return 0;
  if (kind == 1 || unarmed) return 2;
  return -1;
}

float ScaleHitDamage(float damage, int32_t kind, bool hitFlag, bool unarmed,
                     const float* attackerDealt, const float* victimTaken) {
  const int32_t slot = HitScaleSlot(kind, hitFlag, unarmed);
  if (slot < 0) return damage;
  // For 10 damage, a dealt scale of 1.25 gives 12.5, rounded up to 13; a taken scale of 0.5 then
  // gives 6.5, rounded down to 6.
  if (attackerDealt) damage = std::ceil(attackerDealt[slot] * damage);
  return std::floor(victimTaken[slot] * damage);
}

// --- Health ---

void CPed::SetHealth(float value) {
  // A minHealth above 0 keeps the ped from reaching 0, so the death callback does not fire.
  facts.CurrentHealth = value > minHealth ? value : minHealth;
  if (facts.CurrentHealth <= 0.0f) CallDeathCallback(false);
}

void CPed::ReduceHealth(float amount) {
  float h = facts.CurrentHealth - amount;
  // Clamped to 0 before minHealth is applied, so a negative minHealth cannot let health fall below
  // 0.
  if (h < 0.0f) h = 0.0f;
  if (h < minHealth) h = minHealth;
  facts.CurrentHealth = h;
  if (h <= 0.0f) CallDeathCallback(false);
}

void CPed::CallDeathCallback(bool force) {
  if ((isDead && !force) || !deathCallback.callback) return;
  // Emptied first, so a ped hurt again before the scripts' step is not called twice.
  ObjectiveCallbackSlot held = deathCallback;
  deathCallback = ObjectiveCallbackSlot{};
  svc::Script().DeathCallbackDue(held, this);
}

void CPed::RecordAttacker(CEntity* attacker) {
  lastAttacker.Set(attacker);
  lastAttackerTime = 0.0f;
}

bool CPed::IsScenarioPed() const {
  return GetPedFlag(kPedFlagScenarioFlag) != 0 || svc::AI().UsesScenarioPoint(this);
}

bool CPed::IsPlayer() const {
  const CPed* player = FindPlayerPed();
  // With no player ped to compare against, the ped's own type decides.
  return player ? player == this : IsPlayerType();
}

bool CPed::GetBodyPartSphere(int32_t part, CVector& centre, float& radius) const {
  const bool special =
      modelIndex >= 0 && (modelIndex == MI_Rat_Ped || modelIndex == MI_Dog_Pitbull ||
                          modelIndex == MI_Dog_Pitbull2 || modelIndex == MI_Dog_Pitbull3);
  // Parts below 0 are refused here and parts above 5 are answered next, so the arrays below are
  // indexed only with 0 to 5. On a false return the outputs are left as they were.
  if (part < 0) return false;
  if (special || part > 5) {
    centre = GetPosition();
    radius = kPedColRadius;
    return true;
  }
  const CColModel* standard = GetBuiltInColModel(kColModelPed);
  const bool posed =
      !GetFlag(kEfOffScreen) && bodyPartBones[part] >= 0 && bodyPartBones[part] < BoneCount();
  if (posed) {
    BonePosition(bodyPartBones[part], centre);
    radius = bodyPartRadii[part];
    return true;
  }
  // Without a pose the body is the standard ped spheres: parts 1, 2 and 4
  // sit on spheres 1, 2 and 0.
  static constexpr int32_t kStandInSphere[6] = {-1, 1, 2, -1, 0, -1};
  const int32_t s = kStandInSphere[part];
  if (s < 0 || !standard || !standard->data || s >= standard->data->numSpheres) return false;
  centre = GetPosition() + standard->data->spheres[s].centre;
  radius = kPedColRadius;
  return true;
}

// --- Hits ---

bool CPed::ApplyDamage(const EntityDamage& hit) {
  PedHitArgs a;
  a.damage = hit.amount;
  a.value2 = hit.value;
  a.attacker = hit.attacker && hit.attacker->IsPed() ? LivePed(hit.attacker) : nullptr;
  a.weapon = hit.weapon;
  a.point = hit.hitPosition;
  // A thing that is no ped pushes from where it came from.
  CVector push;
  // The vector is declared outside this branch because the arguments keep a pointer to it until
  // the nested call returns.
  if (!a.attacker && hit.attacker && !hit.hitDirection) {
    push = GetPosition() - hit.attacker->GetPosition();
    a.push = &push;
  } else {
    a.push = hit.hitDirection;
  }
  a.hitFlag = hit.flag ? 1 : 0;
  // A body part that does not fit the signed 8-bit field is passed as -1.
  a.sphere = static_cast<int8_t>(hit.bodyPart >= 0 && hit.bodyPart < 128 ? hit.bodyPart : -1);
  return ApplyDamage(a);
}

bool CPed::ApplyDamage(const PedHitArgs& in) {
  PedHitArgs hit = in;
  PedActionState& state = actionTree.actionState;
  CPed* attacker = hit.attacker;
  // The earlier hit is saved here because registration overwrites both fields, while the shove
  // test and the stimuli need the time since that hit.
  const bool hadHit = hitRecorded != 0;
  const uint32_t previousHit = lastHitTime;
  // 1. A grappler's partner strikes on its behalf.
  if (attacker && attacker->actionTree.controllers[0].IsPlayingName("RCV", true, false)) {
    CPed* partner = attacker->GetGrapplePartner();
    if (partner && partner != this) attacker = partner;
  }
  // 2. A shove returned at once has no attacker; scenario peds take no harm
  // from other peds.
  if (attacker) {
    // The time tested is that of this ped's own last hit: within 100 ms of it, an attacker whose
    // last recorded hit was a shove is dropped, so later steps treat the hit as having no
    // attacker.
    if (HitNodeIs(attacker, "SHOVE") && hadHit &&
        Now() - previousHit < static_cast<uint32_t>(kShoveReturnMs)) {
      attacker = nullptr;
    } else if (!attacker->IsPlayer() && IsScenarioPed()) {
      hit.damage = 0.0f;
    }
  }
  // Worked out after the substitutions above, so player rules follow the final attacker, not the
  // one passed in.
  const bool byPlayer = attacker && attacker->IsPlayer();
  // 3. Allies.
  if (!hit.forced && InAllyChain(this, attacker)) {
    if (!byPlayer) return false;
    // A player can hurt an ally only while locked on to it. Accepting the hit as friendly then
    // gets it past the attitude test among the refusals.
    if (!svc::Weapons().IsPlayersLockedTarget(this)) return false;
    hit.acceptFriendly = true;
  }
  // 4.
  SetPedFlag(kPedFlagWaitingForCollision, 0);
  // This and the registration below come before the refusals, so a hit that is later refused has
  // already released the animation groups and may have updated the hit time and attacker.
  ReleaseAllAnimGroups();
  hitFlashCounter = -30;
  SetEntitySafeReference(&damageSource, nullptr);
  // 5.
  if (hit.registerHit) {
    lastHitTime = Now();
    hitRecorded = 1;
    svc::AI().NoteHit(this, attacker);
    if (byPlayer) {
      if (GetPedFlag(kPedFlagHitByPlayerOnce))
        SetPedFlag(kPedFlagHitByPlayerTwice, 1);
      else
        SetPedFlag(kPedFlagHitByPlayerOnce, 1);
    }
    if (attacker) {
      RecordAttacker(attacker);
      if (createdBy == kPedCreatedAmbient && attacker != this && PedRidesCar(this, false))
        SetAttitudeToType(attacker->facts.Faction, 0);
    }
  }
  // 6. The carried player loses health directly.
  const bool carried = IsPlayer() && firstPersonMode;
  // A carried player loses 15 percent of the unscaled damage at once, so 20 costs 3. Unless
  // forced, the hit is refused further down, after this payment.
  if (carried && GetPedFlag(kPedFlagTakeDamageWhenAttached) && !GetPedFlag(kPedFlagInvulnerable)) {
    ReduceHealth(hit.damage * 0.15f);
    if (facts.CurrentHealth <= 0.0f) {
      // The reference is emptied before the nested hit so that `carried` is false there.
      // Otherwise, with health still at 0, the call would enter this branch again without end.
      SetEntitySafeReference(&firstPersonMode, nullptr);
      PedHitArgs plain;
      plain.damage = 100.0f;
      return ApplyDamage(plain);
    }
  }
  // 7. Refusals.
  if (!hit.forced) {
    if (GetPedFlag(kPedFlagInvulnerable)) return false;
    if (GetPedFlag(kPedFlagUnhittable) && !IsPlayer()) return false;
    if (byPlayer && GetPedFlag(kPedFlagImmuneToPlayer)) return false;
    if (!hit.acceptFriendly && attacker && hit.weapon == -1 &&
        Attitude(attacker, facts.Faction) == 4)
      return false;
    if (carried) return false;
    // Only a real partner is let through: with no partner and no attacker
    // the two nulls must not match.
    const bool fromPartner = attacker && attacker == GetGrapplePartner();
    // While an earlier hit waits with HitTime at 0, only a stronger one replaces it: with 10
    // pending, another 10 is refused and 12 gets through. Hits from the grapple partner are
    // exempt.
    if (state.flagByte && state.HitTime == 0.0f && !(hit.damage > state.damagePending) &&
        !fromPartner)
      return false;
  }
  // 8. Any hit with an attacker takes the ped off its prop.
  if (propInUse && attacker && !GetPedFlag(kFlagKeepsProp) && !GetPedFlag(kPedFlagOnBeam) &&
      !GetPedFlag(kFlagNoHitPass))
    propInUse = nullptr;
  // 9. Push direction and relative angle.
  CVector d = Backward(*this);
  // The attacker's position takes precedence over a supplied push, and with neither the ped is
  // pushed backward.
  if (attacker)
    d = GetPosition() - attacker->GetPosition();
  else if (hit.push)
    d = *hit.push;
  // Two peds at the same spot give a zero vector, which has no direction to normalise.
  if (d.MagnitudeSqr() > 0.0f) d.Normalise();
  // Measured from the ped's heading to the direction back towards the source. Facing +y, an
  // attacker straight ahead gives 0, and one on the +x side gives about +1.57.
  const float a = hit.angle != 0.0f
                      ? hit.angle
                      : WrapAngle(facts.Heading - HeadingOf(CVector(-d.x, -d.y, 0.0f)));
  // 10. The hit record.
  state.hitValueA = -1.0f;
  state.hitValueB = 0.0f;
  state.flagByte = 1;
  state.resetByte1 = hit.hitFlag;
  if (attacker || hit.push) {
    // Despite their names, both fields receive directions: the first the unit push, the second the
    // supplied push at its own length. With no attacker or push they keep their old values.
    const CVector p = hit.push ? *hit.push : d;
    state.HitSourcePosition()[0] = d.x;
    state.HitSourcePosition()[1] = d.y;
    state.HitSourcePosition()[2] = d.z;
    state.hitPosition[0] = p.x;
    state.hitPosition[1] = p.y;
    state.hitPosition[2] = p.z;
  }
  const CVector at = hit.point ? *hit.point : CVector();
  state.HitPoint()[0] = at.x;
  state.HitPoint()[1] = at.y;
  state.HitPoint()[2] = at.z;
  state.hitKey = hit.nodeName ? ComputeNameHash(hit.nodeName) : 0;
  if (attacker && attacker != this && state.hitKey != ComputeNameHash("NULL"))
    attacker->hasHitSomeone = 1;
  // 11. Directions.
  state.Attacker = attacker == this ? nullptr : attacker;
  // A non-zero HitTime means the last hit was already taken up, so its time moves to SecondHitTime
  // and its direction bits go. While it is still 0, the new bits join those of the waiting hit.
  if (state.HitTime != 0.0f) {
    state.SecondHitTime = state.HitTime;
    state.HitTime = 0.0f;
    state.HitFlags = 0;
  }
  const bool driver = PedDrivesVehicle(this);
  state.HitFlags = static_cast<uint8_t>(state.HitFlags | HitDirectionBits(a, driver));
  // 12.
  state.hitWeapon = static_cast<int16_t>(hit.weapon);
  state.hitKind = hit.kind;
  actionTree.contexts[1].ActionState = actionTree.contexts[0].ActionState;
  // 13. Scaling.
  const bool unarmed = hit.weapon == -1;
  float damage = hit.damage;
  // The player's fist factor is applied before the scales, so the rounding works on the raised or
  // lowered value.
  if (unarmed && byPlayer)
    damage *= svc::Gameplay().PlayerFistFactor(CPlayerSlot::GetPhysicalState());
  damage = ScaleHitDamage(damage, hit.kind, hit.hitFlag != 0, unarmed,
                          attacker ? attacker->damageDealtScale : nullptr, damageTakenScale);
  // 14.
  if (byPlayer) svc::Gameplay().CountPlayerHit(hit.weapon);
  // 15.
  state.damagePending = damage;
  state.attackPower = hit.value2;
  state.stunTime = hit.param1;
  state.playTimeMark = hit.param2;
  state.hitSphere = hit.sphere;
  // 16. The reaction.
  const bool noReaction = PedRidesCar(this, true) && PedDrivesVehicle(this) && !GetFlag(57);
  if (!noReaction) {
    ActionController& main = actionTree.controllers[0];
    // A reaction node given by the caller takes precedence over the ped's hit bank and skips the
    // pass to a grapple partner.
    if (hit.node) {
      ActionNode* chosen = hit.node->SelectPlayable(&actionTree.contexts[0]);
      if (hit.queueNode)
        main.QueueNodeTracks(chosen);
      else
        main.PlayNode(chosen);
      main.StartDueTracks(0.0f, true);
      // A tiny non-zero time marks the hit as taken up, so the pending-damage refusal does not
      // hold back the next one.
      state.HitTime = 0.0001f;
    } else if (actionTree.hitBank) {
      CPed* partner = GetGrapplePartner();
      if (partner && partner->GetGrapplePartner() == this && !partner->GetPedFlag(kFlagNoHitPass)) {
        const bool grappleWeapon =
            (hit.weapon == kGrappleWeaponA && hit.hitFlag) || hit.weapon == kGrappleWeaponB;
        const PedActionState& ps = partner->actionTree.actionState;
        // These tests stop the two partners passing one hit back and forth. An ordinary hit is not
        // returned to the partner that sent it, and a grapple hit is not passed when the partner
        // already has the same weapon waiting at HitTime 0.
        if ((!grappleWeapon && partner != attacker) ||
            (grappleWeapon && (ps.hitWeapon != hit.weapon || ps.HitTime > 0.0f))) {
          PedHitArgs pass = hit;
          // The partner gets the reaction only; the damage stays with the ped that was struck.
          pass.damage = 0.0f;
          pass.attacker = this;
          pass.node = nullptr;
          pass.queueNode = false;
          pass.acceptFriendly = true;
          partner->ApplyDamage(pass);
        }
      }
      // An idle controller is first given a node from the ped's main tree, so that the hit node is
      // requested on top of a running one.
      if (!main.CurrentNode && actionTree.treeBank)
        main.PlayNode(actionTree.treeBank->SelectPlayable(&actionTree.contexts[0]));
      if (ActionNode* chosen = actionTree.hitBank->SelectPlayable(&actionTree.contexts[0]))
        main.RequestNode(chosen);
    }
  }
  // 17.
  if (IsPlayer())
    StartPadVibration(0, 40, (25 * static_cast<int32_t>(150.0f * damage)) & 0xFF, true);
  // 18.
  svc::Script().PedDamagedEvent(this, attacker);
  // 19. Stimuli.
  if (attacker && hit.registerHit && unarmed) {
    const bool fighting = svc::ActionTrees().InCombatNode(this) || Grappling(this) ||
                          (IsPlayer() && attacker->actionTree.actionState.Attacker == this);
    if (fighting) {
      // Uses the saved time, since the current hit has already replaced lastHitTime. Stimulus 5
      // needs a second hit within 5 s or an attacker targeting this ped; stimulus 4 needs only
      // that the ped is not grappling.
      const bool recent = hadHit && Now() - previousHit < static_cast<uint32_t>(kRecentHitMs);
      if (recent || attacker->target == this) svc::AI().AddStimulus(5, attacker, this);
      if (!Grappling(this)) svc::AI().AddStimulus(4, attacker, this);
    }
  }
  // 20. The held weapon's charge goes.
  weaponCharge = -100.0f;
  // True means that the hit was recorded, not that health was lost.
  return true;
}

bool CPed::TakeDamage(float amount, CEntity* attackerEntity) {
  CPed* attacker = attackerEntity && attackerEntity->IsPed() ? LivePed(attackerEntity) : nullptr;
  lastHitTime = Now();
  hitRecorded = 1;
  // The hit is noted before the refusals, so an invulnerable ped still registers it. Unlike
  // ApplyDamage, the unhittable flag here protects the player too.
  svc::AI().NoteHit(this, attacker);
  const bool byPlayer = attacker && attacker->IsPlayer();
  if (byPlayer && !GetPedFlag(kPedFlagHitByPlayerOnce)) SetPedFlag(kPedFlagHitByPlayerOnce, 1);
  if (GetPedFlag(kPedFlagInvulnerable) || GetPedFlag(kPedFlagUnhittable)) return false;
  if (byPlayer && GetPedFlag(kPedFlagImmuneToPlayer)) return false;
  if (IsPlayer()) svc::Camera().LeaveCloseModesForFollow();
  // The cheat takes the whole of the current health first, and the ordinary amount then meets the
  // same floor. The death callback cannot fire twice for this, because its slot is emptied on the
  // first call.
  if (byPlayer && !IsPlayer() && svc::Gameplay().OneHitCheat()) ReduceHealth(facts.CurrentHealth);
  ReduceHealth(amount);
  return true;
}

bool CPed::TakeDamageThunk(CPed* ped, float amount, CEntity* attacker) {
  return ped && ped->TakeDamage(amount, attacker);
}
