#pragma once
// What the rest of the game asks of the peds and the player (`peds/`).
// Its provider: peds/ped_provider.
#include "services/service_slot.h"
#include "services/service_types.h"

// One ped as the interactive music's survey of the player's situation
// counts it.
struct PedMusicFacts {
  bool dead = false;
  bool skipped = false;  // a model the survey leaves out
  int32_t faction = 12;
  bool inCombat = false;
  CEntity* target = nullptr;
  bool combatRun = false;
  bool cheering = false;
  bool stealth = false;
  float health = 0.0f;
  float maxHealth = 0.0f;
  int32_t weaponModel = -1;
  int32_t statsKind = 0;  // of its model's stats record, 0-4
};

// One ped as the fight crowd's survey of the onlookers sees it.
struct PedCrowdFacts {
  CEntity* entity = nullptr;
  bool cheering = false;
  bool crowdVoice = false;  // it may shout at the fight it watches
};

// A ped on a skateboard as its rolling and skidding sounds read it.
struct SkateSoundFacts {
  bool boardActive = false;
  int32_t pedType = 0;
  float turnRate = 0.0f;  // about the vertical axis
  float speed2D = 0.0f;
  bool braking = false;
  float skidAmount = 0.0f;
  bool secondBoardValue = false;  // set: no skid is heard
  float travelFacingCos = 1.0f;   // of the angle between the travel and the facing
};

// What the locomotion tracks move on a ped: its gravity per time step and its
// locomotion velocity (jumps, slides and buoyancy add to it).
struct PedLocomotionBody {
  float* gravity = nullptr;
  CVector* velocity = nullptr;
  // The slide's state, and what it is slowed by: standing on a vehicle and,
  // for the player, the wall contacts (corner frames, steep touches).
  uint8_t* sliding = nullptr;
  float* slideTime = nullptr;
  bool onVehicle = false;
  bool isPlayer = false;
  int32_t cornerFrames = 0;
  int32_t wallTouches = 0;
};

// How ChangeHealth changes a ped's health.
constexpr int32_t kHealthSet = 0;
constexpr int32_t kHealthAdd = 1;
constexpr int32_t kHealthReduce = 2;

// The player's outfit as the speech handlers' clothing comments read it: the
// style of the item in each slot (-1 for none), whether the head slot holds
// the plain head, the tattoo count, the torso item's flags and the outfit's
// dominant style.
struct SpeechOutfitFacts {
  int32_t headStyle = -1;
  int32_t torsoStyle = -1;
  int32_t legsStyle = -1;
  int32_t feetStyle = -1;
  bool plainHead = false;
  int32_t tattoos = 0;
  uint32_t torsoFlags = 0;
  int32_t dominantStyle = -1;
};

// The ped's tether as the tether track reads it: the primary area's kind, radius and centre,
// the ped anchoring it (null when none) and whether that anchor is inside, the script's
// options, and the leader links the facing rules look at.
struct PedTetherFacts {
  int32_t kind = 0;
  float radius = 0.0f;
  float centre[3] = {0.0f, 0.0f, 0.0f};
  CPed* anchor = nullptr;
  bool anchorInside = false;
  bool moveToTarget = false;
  float speed = 0.0f;
  bool followingLeader = false;
  bool holdingHands = false;
};

class PedService {
 public:
  virtual ~PedService() = default;

  // The animated models' motion tracks ask, of the ped that owns a motion block:
  // A statistic of the ped (100 is the norm).
  virtual int32_t MotionStat(AM_PedMotion* /*motion*/, int32_t /*index*/) { return 100; }
  // The cycle passed a footstep mark of the left or the right foot.
  virtual void LatchFootstep(AM_PedMotion* /*motion*/, bool /*left*/) {}

  // The action trees' damage tracks ask:
  // The ped's damage entry; false when the ped ignores the damage.
  virtual bool TakeTrackDamage(CPed* /*victim*/, float /*amount*/, CEntity* /*attacker*/) {
    return false;
  }
  // A scripted hit a node deals the ped; false when it is refused.
  virtual bool ApplyScriptedHit(CPed* /*victim*/, const PedScriptedHit& /*hit*/) { return false; }
  virtual void SetPedDead(CPed* /*ped*/, int32_t /*cause*/, int32_t /*detail*/) {}
  // The fall the ped is in; false when it has no fall record.
  virtual bool PedFall(CPed* /*ped*/, PedFallAccess& /*out*/) { return false; }
  // The health bar's blend value and its rate per second.
  virtual void SetHealthBarFade(CPed* /*ped*/, float /*value*/, float /*rate*/) {}
  // Stops the ped's speech (unless its flag 13 holds it) and its own loops.
  virtual void SilencePed(CPed* /*ped*/) {}
  // The ped behind an entity; null for other entities.
  virtual CPed* PedOf(CEntity* /*entity*/) { return nullptr; }
  // The ped this ped grapples or is grappled by; null when none.
  virtual CPed* GrapplePartner(CPed* /*ped*/) { return nullptr; }
  // Drops the ped's attachment, grapple partner, bike link, targeting and motion driver.
  virtual void DetachAll(CPed* /*ped*/) {}

  // The action trees' animation tracks and joint drivers ask:
  // A statistic of the ped; false when unknown (each asker keeps its own
  // default: the animation tracks 100, the circulating tracks 0).
  virtual bool PedStat(CPed* /*ped*/, int32_t /*index*/, int32_t& /*out*/) { return false; }
  // The ped's animation-flag word; null when it has none.
  virtual int32_t* PedAnimFlag(CPed* /*ped*/) { return nullptr; }
  // The animation-flag word of an entity; null when it has none.
  virtual int32_t* EntityAnimFlag(CEntity* /*entity*/) { return nullptr; }
  virtual bool IsRatModel(CPed* /*ped*/) { return false; }
  // The model of the vehicle the ped rides, else of its other vehicle link.
  virtual AM_RenObj* RiddenVehicleModel(CPed* /*ped*/) { return nullptr; }
  // Takes the group out of the ped's four blend-animation slots.
  virtual void DropBlendGroup(CPed* /*ped*/, int32_t /*group*/) {}
  // The animated models ask: holds the group in one of the ped's four slots while one is free.
  virtual void HoldPedAnimGroup(CPed* /*ped*/, int32_t /*group*/) {}
  // The vehicle the ped rides, else its other vehicle link.
  virtual CEntity* RiddenVehicle(CPed* /*ped*/) { return nullptr; }
  // The prop-anim the ped uses.
  virtual CEntity* PropAnimInUse(CPed* /*ped*/) { return nullptr; }
  // The motion controller that holds the ped's joint drivers.
  virtual MotionController* PedMotionController(CPed* /*ped*/) { return nullptr; }
  virtual void SetJointDriversActive(CPed* /*ped*/) {}
  // The ped's locomotion body; false without one.
  virtual bool LocomotionBody(CPed* /*ped*/, PedLocomotionBody& /*out*/) { return false; }
  // The ped's head-tracking value on one axis: 0..1, 0.5 facing ahead.
  virtual float HeadTrackingValue(CPed* /*ped*/, bool /*horizontal*/) { return 0.5f; }
  // The ped's world anchor; false without one.
  virtual bool PedWorldAnchor(CPed* /*ped*/, CMatrix& /*out*/) { return false; }
  virtual void SetPedWorldAnchor(CPed* /*ped*/, const CMatrix& /*anchor*/) {}

  // The action trees' sync and facing tracks ask:
  // The ped's heading (its facing).
  virtual void SetPedHeading(CPed* /*ped*/, float /*heading*/) {}
  // The motion intention back to standing and facing where the ped faces.
  virtual void ResetMotionIntention(CPed* /*ped*/) {}
  // The ped's other vehicle link, and the object it acts on.
  virtual CEntity* OtherVehicle(CPed* /*ped*/) { return nullptr; }
  virtual CEntity* UsedObject(CPed* /*ped*/) { return nullptr; }
  // The vehicle the ped rides, else the prop it uses.
  virtual CEntity* VehicleOrProp(CPed* /*ped*/) { return nullptr; }
  // The socket the ped's prop target names when `entity` is that target.
  virtual uint32_t PropTargetSocket(CPed* /*ped*/, const CEntity* /*entity*/) { return 0; }
  // Where the ped approaches from; false when it has no approach.
  virtual bool ApproachDirection(CPed* /*ped*/, CVector& /*out*/) { return false; }
  // A face-heading objective at the front of the ped's queue.
  virtual void FaceHeadingObjective(CPed* /*ped*/, float /*heading*/) {}
  // Targeting: the lock button held, the free aim, the target chosen (the
  // explicit, locked, social or best one) and what the ped shows of it.
  virtual bool LockHeld(CPed* /*ped*/) { return false; }
  virtual void SetAimDirection(CPed* /*ped*/, const CVector& /*direction*/) {}
  virtual CEntity* ChooseTarget(CPed* /*ped*/, bool /*locking*/, bool /*refresh*/) {
    return nullptr;
  }
  virtual void SetFacingTarget(CPed* /*ped*/, uint8_t /*value*/) {}
  virtual void SetLookAtTarget(CPed* /*ped*/, CEntity* /*target*/) {}
  // The look-at record's target point; the zero vector lets the head go.
  virtual void SetLookAtPoint(CPed* /*ped*/, const CVector& /*point*/) {}
  virtual void SetTargetWeight(CPed* /*ped*/, float /*weight*/) {}
  virtual void SetAimFlag(CPed* /*ped*/, uint8_t /*value*/) {}
  // The player aims at a ped (stimulus 12), on its slice, with a weapon.
  virtual void AimedAt(CPed* /*ped*/, CEntity* /*target*/) {}
  // How far the ped's stick pushes (0 none, 1 full).
  virtual float MoveInput(CPed* /*ped*/) { return 0.0f; }

  // The action trees' blur tracks ask, of the ped's pose and ghosting:
  // The world position of a joint of the ped's pose; false without one.
  virtual bool PedJointPosition(CPed* /*ped*/, int32_t /*joint*/, CVector* /*out*/) {
    return false;
  }
  // A socket of the ped's model, else of a model attached to the ped.
  virtual bool PedSocketPosition(CPed* /*ped*/, const char* /*name*/, CVector* /*out*/) {
    return false;
  }
  // Where the ped stands; false when it cannot say.
  virtual bool PedPosition(CPed* /*ped*/, CVector& /*out*/) { return false; }
  // Makes the ghosting when missing, configures body, weapon and
  // accessories, and switches it.
  virtual void SetupBodyBlur(CPed* /*ped*/, int32_t /*ghostCount*/) {}
  virtual void ConfigureBodyBlur(CPed* /*ped*/, const BodyBlurSettings& /*settings*/) {}
  virtual void EnableBodyBlur(CPed* /*ped*/, bool /*on*/) {}

  // The action trees' melee collision track asks:
  // The attacker's melee record: phase 1 with the two start flags and the
  // attacking flag; a later phase and its end; the end of the attack (flag
  // and phase 0, the AI state's attack time).
  virtual void BeginAttack(CPed* /*ped*/, uint32_t /*phaseEndMs*/) {}
  virtual void SetAttackPhase(CPed* /*ped*/, int32_t /*phase*/, uint32_t /*phaseEndMs*/) {}
  virtual void EndAttack(CPed* /*ped*/) {}
  // Seconds left of the animation on the ped's first channel (0 without).
  virtual float AnimationRemaining(CPed* /*ped*/) { return 0.0f; }
  // The type of the vehicle the ped is on when it is not wrecked.
  virtual bool RidingVehicleType(CPed* /*ped*/, int32_t* /*type*/) { return false; }
  // The victim's melee damage; true when it is accepted.
  virtual bool ApplyMeleeDamage(CEntity* /*victim*/, const CollisionDamage& /*damage*/) {
    return false;
  }
  virtual void SetGrappleKind(CPed* /*ped*/, uint8_t /*kind*/) {}
  virtual void KnockAccessories(CPed* /*ped*/, float /*value*/) {}
  virtual void AddSpecialPoints(CPed* /*ped*/, float /*points*/) {}

  // The action trees' circulating tracks ask:
  // The ped's movement order; false when it is not taken.
  virtual bool MoveTo(CPed* /*ped*/, const CVector& /*point*/, uint32_t /*flags*/, float /*speed*/,
                      float /*radius*/) {
    return false;
  }
  // The ped's movement order away from a point; false when it is not taken.
  virtual bool MoveAwayFrom(CPed* /*ped*/, const CVector& /*point*/, bool /*firstFrame*/,
                            uint32_t /*flags*/, float /*speed*/, float /*radius*/,
                            float /*nearDistance*/, float /*farDistance*/) {
    return false;
  }
  // The ped's fleeing flag.
  virtual void SetFleeing(CPed* /*ped*/, bool /*fleeing*/) {}
  // The target-relative locomotion tracks ask: a movement order that keeps `target` in view,
  // and the strafing flag, which keeps the ped facing its given way while it moves.
  virtual bool MoveToBeside(CPed* /*ped*/, const CVector& /*point*/, uint32_t /*flags*/,
                            float /*speed*/, float /*radius*/, CEntity* /*target*/) {
    return false;
  }
  // A movement order to an entity; a ped is met where it is heading.
  virtual bool MoveToEntity(CPed* /*ped*/, CEntity* /*entity*/, uint32_t /*flags*/, float /*speed*/,
                            float /*radius*/) {
    return false;
  }
  virtual void SetStrafing(CPed* /*ped*/, bool /*on*/) {}
  // The fight and cover tracks claim the spot they send the ped to, for this frame; other peds
  // keep clear of a ped's spot (the claimed one, else where it started its frame).
  virtual void ClaimSpot(CPed* /*ped*/, const CVector& /*spot*/) {}
  virtual bool PedSpotOf(CPed* /*ped*/, CVector* /*spot*/) { return false; }
  // Points the move and face directions of the ped's motion intention.
  virtual void SetMotionDirections(CPed* /*ped*/, const CVector& /*direction*/) {}
  // The path and tether tracks ask, of the ped's movement order and tether:
  virtual void StopMoving(CPed* /*ped*/) {}
  // Whether a move to `point` keeps within the ped's tether: 0 it does (no tether, its anchor
  // inside, or the point inside), 1 it would not, 2 it would not and `anchor` is the centre of
  // the tether's entity-anchored area.
  virtual int32_t TetherHold(CPed* /*ped*/, const CVector& /*point*/, CVector* /*anchor*/) {
    return 0;
  }
  // The dock track asks: the model of the weapon the ped holds (-1 none), and the ped
  // leaving: it stops following its leader, and fades out to be removed.
  virtual int32_t HeldWeaponModel(CPed* /*ped*/) { return -1; }
  virtual void StopFollowingLeader(CPed* /*ped*/) {}
  // The seek track asks: the ped steps out of the way while near its spot.
  virtual void SetMovingOutOfWay(CPed* /*ped*/, bool /*on*/) {}
  // The jump track asks: the ped is in the air of a jump.
  virtual bool IsJumping(CPed* /*ped*/) { return false; }
  virtual void StartFadingOut(CPed* /*ped*/) {}
  // Puts the ped back to a clean physical and behavioural state (the reset track).
  virtual void ResetPedState(CPed* /*ped*/) {}
  // The tether track asks: false while the primary area is unset; the primary area's
  // anchor offset and radius for the node's lifetime.
  virtual bool TetherFacts(CPed* /*ped*/, PedTetherFacts* /*out*/) { return false; }
  // The path tracks ask: the distance at which the ped counts a path point as reached; false
  // while no script has set one.
  virtual bool PathNodeReachedDistance(CPed* /*ped*/, float* /*distance*/) { return false; }
  // The notify tracks ask: the ped's script function for seeing the player or (`hearing`)
  // hearing a stimulus; null for a ped the peds do not know.
  virtual ObjectiveCallbackSlot* NotifyCallback(CPed* /*ped*/, bool /*hearing*/) { return nullptr; }
  // The player goes into a stealth prop or out of one; where it stands and its heading are
  // kept as the way out.
  virtual void SetPlayerInStealthProp(CPed* /*player*/, bool /*in*/) {}
  virtual void SetTetherOffset(CPed* /*ped*/, const CVector& /*offset*/) {}
  virtual void SetTetherRadius(CPed* /*ped*/, float /*radius*/) {}
  virtual void TetherToEntity(CPed* /*ped*/, CEntity* /*entity*/, float /*radius*/) {}
  virtual void ClearTether(CPed* /*ped*/) {}
  // The small AI tracks ask: the ped's counters (on screen while the first is above 0; no
  // stepping out of the way while the second is), its stationary flag, its last vehicle, and
  // its health set, added up to its maximum or taken off down to its minimum.
  virtual void AddNeverOffscreen(CPed* /*ped*/, int32_t /*delta*/) {}
  virtual void AddMoveOutOfWayDisable(CPed* /*ped*/, int32_t /*delta*/) {}
  virtual void SetStationary(CPed* /*ped*/, bool /*stationary*/) {}
  virtual void ClearLastVehicle(CPed* /*ped*/) {}
  virtual void ChangeHealth(CPed* /*ped*/, int32_t /*how*/, float /*amount*/) {}
  // Whether the ped's frame slice for an interval of frames is due; unknown
  // counts as due.
  virtual bool FrameSliceDue(CPed* /*ped*/, int32_t /*interval*/) { return true; }
  virtual void VehicleNotify(CPed* /*ped*/) {}
  // The ped's wander record.
  virtual CVector* WanderHeading(CPed* /*ped*/) { return nullptr; }
  virtual const void** WanderResumeNode(CPed* /*ped*/) { return nullptr; }
  virtual uint16_t PedRandomNumber(CPed* /*ped*/) { return 0; }
  virtual bool RidesBike(CPed* /*ped*/) { return false; }
  // The ped's current target when it is a ped: its position, right vector,
  // velocity (its vehicle's when it rides one), whether it sits in an
  // automobile, and this ped's attitude to its type; false without one or
  // when the target is the ped itself.
  virtual bool TargetPed(CPed* /*ped*/, CVector& /*position*/, CVector& /*right*/,
                         CVector& /*velocity*/, bool& /*inAutomobile*/, int32_t& /*attitude*/) {
    return false;
  }
  // Region streaming asks:
  // Where the player stands, and its speed for the sweep of sectors; false when there is none.
  virtual bool PlayerPosition(CVector& /*out*/) { return false; }
  virtual bool PlayerSpeed(CVector& /*out*/) { return false; }
  // While the player rides above the level, the models hidden up there are not asked for.
  virtual bool PlayerInVehicleAboveLevel() { return false; }
  // The audio manager's heartbeat asks: the player's heartbeat state is on and its second
  // heartbeat value is 0 (the heartbeat sound plays then).
  virtual bool PlayerHeartbeatSounds() { return false; }
  // The weather letters ask: the player slot's second-winter value (1: the winter letter
  // gives way to the second winter's).
  virtual int32_t PlayerSecondWinter() { return 0; }

  // The IPL store asks:
  // The model of the prop-anim the player holds; while it holds, a prop-anim of that model keeps
  // its IPL loaded.
  virtual bool PlayerHoldsPropModel(int32_t& /*model*/) { return false; }
  // The stimuli ask:
  // The ped is a dog.
  virtual bool IsDog(const CPed* /*ped*/) { return false; }
  // The tagging meter asks: the player's tag object has gone (the tag ends).
  virtual bool PlayerTagObjectGone() { return false; }
  // The action-tree conditions ask, of the ped's trees and timers:
  // The node of the ped's main tree (its path's node or its override).
  virtual ActionNode* MainTreeNode(CPed*) { return nullptr; }
  // Game seconds when the ped's action timer runs out; false when never set.
  virtual bool ActionTimerEnd(CPed*, float* /*seconds*/) { return false; }
  virtual void SetActionTimerEnd(CPed*, float /*seconds*/) {}

  // The social conditions ask, of the ped's social record:
  // The social part of the ped's emotion record; null when it keeps none.
  virtual PedSocialFacts* SocialFacts(CPed*) { return nullptr; }
  // The name key of the statistics record the ped's model names.
  virtual bool StatsKey(CPed*, HashID* /*key*/) { return false; }

  // The ally, gift and perception conditions ask, of a ped and the player:
  // 1 at construction; the scripts change it.
  virtual int32_t StealthBehavior(CPed*) { return 1; }
  // The head bone's world position; false without one (each asker keeps its own fallback).
  virtual bool EyePosition(CPed*, CVector* /*at*/) { return false; }
  // The player's vehicle's position while the player drives, else the player's.
  virtual bool PlayerCoors(CVector* /*at*/) { return false; }
  virtual bool CanReceiveGift(CPed*) { return false; }
  // The gift kind the ped wants (0 while busy); false while no one knows.
  virtual bool DesiredGift(CPed*, int32_t* /*kind*/) { return false; }
  virtual bool PlayerHasGiftItem(int32_t /*kind*/, int32_t /*count*/) { return false; }
  virtual uint8_t StationaryFlag(CPed*) { return 0; }
  virtual bool IsTriggerPed(CPed*) { return false; }

  // The combat, target and threat conditions ask, of what collision, the melee tracks and the
  // damage code leave on the ped:
  // Set while the ped touches its own target.
  virtual bool TargetContact(CPed*) { return false; }
  // How far the ped moved in the last frame.
  virtual bool FrameMove(CPed*, CVector* /*move*/) { return false; }
  // The fire tracks ask, of the firing ped:
  // Its ammunition, auto-target and projectile-lifetime settings and its prop target.
  virtual bool FireFacts(CPed* /*ped*/, PedFireFacts* /*out*/) { return false; }
  // The forced target, used once: the reference goes as it is taken.
  virtual CEntity* TakeForcedTarget(CPed* /*ped*/) { return nullptr; }
  // The first queued aim point, moving the queue up; false when it is empty.
  virtual bool TakeAimOverride(CPed* /*ped*/, CVector* /*at*/) { return false; }
  // With its root override set, the tree plays from the bank's root again.
  virtual void RestoreTreeRoot(CPed* /*ped*/) {}
  // The weapon-state tracks ask:
  // The object touching the ped, else its prop target.
  virtual CEntity* ContactObject(CPed* /*ped*/) { return nullptr; }
  virtual void SetAutoTargetFire(CPed* /*ped*/, bool /*on*/) {}
  virtual bool PickupEnabled(CPed* /*ped*/) { return false; }
  // The prop the ped is to take in hand next (-1 none) and the hits it has taken.
  virtual void SetDesiredProp(CPed* /*ped*/, int32_t /*model*/, int32_t /*hits*/) {}
  // The prop the ped is to take in hand next, with its hits; false without a ped.
  virtual bool DesiredProp(CPed* /*ped*/, int32_t* /*model*/, int32_t* /*hits*/) { return false; }
  // The ped may let go of its props.
  virtual bool PropDroppable(CPed* /*ped*/) { return false; }
  // The weapon the AI or a track asked the ped's tree for (-1 none); Take leaves 0.
  virtual void SetWeaponRequest(CPed* /*ped*/, int32_t /*model*/) {}
  virtual int32_t TakeWeaponRequest(CPed* /*ped*/) { return 0; }
  // The same request looked at and left in place.
  virtual int32_t PendingWeaponRequest(CPed* /*ped*/) { return -1; }
  // Who threw what the ped caught.
  virtual void SetCaughtFrom(CPed* /*ped*/, CEntity* /*thrower*/) {}
  // The prop the ped targets.
  virtual CEntity* TargetProp(CPed*) { return nullptr; }
  // The melee attack's phase and the game milliseconds it ends; false while no one knows.
  virtual bool AttackPhase(CPed*, int32_t* /*phase*/, uint32_t* /*endMs*/) { return false; }
  virtual uint8_t CollisionStartFlag(CPed*) { return 0; }
  virtual uint8_t HitReactionEndFlag(CPed*) { return 0; }
  virtual uint8_t AttackedFlag(CPed*) { return 0; }
  // The wait-for-target step: the ped stands on its spot.
  virtual void ClearAttackedFlag(CPed*) {}
  virtual uint8_t NoticesProjectiles(CPed*) { return 0; }
  // The ped's emotion (0 aggressive .. 8 very friendly) towards a ped.
  virtual bool EmotionTowards(CPed*, CPed* /*other*/, int32_t* /*emotion*/) { return false; }

  // The ped-state conditions ask, of a ped's own records:
  // The sphere-hit record: false while no sphere was hit.
  virtual bool SphereHit(CPed*, int8_t* /*sphere*/) { return false; }
  // The ped's node cooldowns; null when it keeps none.
  virtual PedNodeCooldowns* NodeCooldowns(CPed*) { return nullptr; }
  virtual bool UsingDoor(CPed*) { return false; }
  // The model flag byte of the ped's model information, and the four reserved special models.
  virtual bool ModelFlag(CPed*) { return false; }
  virtual bool ReservedModel(CPed*) { return false; }
  virtual bool HasMoney(CPed*, int32_t /*hundredths*/) { return false; }
  // The money, meter and combo tracks ask, of any ped: money in hundredths (a negative amount is
  // spent), punishment points, special levels, the two meter fill rates, energy and the combo
  // counter (null: no ped).
  virtual void AddPedMoney(CPed*, int32_t /*hundredths*/) {}
  virtual void SetPedPunishmentPoints(CPed*, int32_t /*points*/) {}
  // Points given as an offence (warnings and the player's statistics follow them).
  virtual void AddPunishmentPoints(CPed*, int32_t /*points*/) {}
  virtual void AddSpecialLevel(CPed*, int32_t /*levels*/) {}
  virtual bool MeterRates(CPed*, float* /*special*/, float* /*sprint*/) { return false; }
  virtual void SetMeterRates(CPed*, float /*special*/, float /*sprint*/) {}
  virtual void AddPedEnergy(CPed*, float /*amount*/) {}
  virtual float* ComboCounter(CPed*) { return nullptr; }

  // The ground, surface and mounting conditions ask, of the ped's body and footing:
  // The normal of the ground the ped last stood on.
  virtual bool GroundNormal(CPed*, CVector* /*normal*/) { return false; }
  virtual bool WorldAnchor(CPed*, CMatrix* /*out*/) { return false; }
  virtual void SetWorldAnchor(CPed*, const CMatrix& /*anchor*/) {}
  virtual bool IsOnSnow(CPed*) { return false; }
  // The ped's last snow or surface search; null when it keeps none.
  virtual ConditionSurfaceSearch* SurfaceSearch(CPed*) { return nullptr; }
  // The on-foot power slide, set and decayed by the locomotion track.
  virtual bool PowerSlide(CPed*, float* /*amount*/) { return false; }
  // The beam state the player keeps.
  virtual bool BeamState(CPed* /*player*/, ConditionBeamState*) { return false; }
  // The ledge probe's frame (third axis the ledge normal, position the ledge point) for the four
  // option bytes.
  virtual bool LedgeProbe(CPed*, const uint8_t* /*options*/, CMatrix* /*frame*/) { return false; }

  // The weapon conditions ask, of the ped's weapons:
  // Desired, held and last weapon models and the held weapon object's record.
  virtual bool WeaponState(CPed*, ConditionWeaponState*) { return false; }
  virtual void SetDesiredWeapon(CPed*, int32_t /*model*/) {}
  // The weapon selector asks: the player is in a weapon-locking state (no
  // cycling, no wheel); its attributes bar a weapon model (their restricted
  // flag set and the model not allowed).
  virtual bool PlayerWeaponLocking() { return false; }
  virtual bool PlayerBarsWeapon(int32_t /*model*/) { return false; }
  // The pads and the user-input manager ask:
  // A player ped stands in the world.
  virtual bool PlayerExists() { return false; }
  // The player drives or rides something.
  virtual bool PlayerInVehicle() { return false; }
  // What the player rides is a bike.
  virtual bool PlayerOnBike() { return false; }
  // The player is unarmed, or the player's action state value is 300.
  virtual bool PlayerUnarmed() { return false; }
  // The state of the player's vehicle (96: the stick is not clamped to the circle).
  virtual int32_t PlayerVehicleState() { return 0; }
  // Drops every request the buttons made of the player's action tree.
  virtual void ClearPlayerActionRequests() {}
  // The request a logical button drives: kind 2 held, 3 released. A locked
  // button's request also gets the largest timing values.
  virtual void SetPlayerActionRequest(int /*button*/, int /*kind*/, bool /*locked*/) {}

  // The story's gift table and persistent entities ask:
  // The ped's model index; -1 for none.
  virtual int32_t PedModelIndex(const CPed* /*ped*/) { return -1; }
  // The ped's model is a female one.
  virtual bool IsFemale(const CPed* /*ped*/) { return false; }
  // The ped's attitude towards peds of a type.
  virtual int32_t AttitudeTowards(const CPed* /*ped*/, int32_t /*pedType*/) { return 0; }
  // PlayerPosition, above.
  // Every ped of the pool held still without gravity while the world around
  // the player loads, or let go with the gravity it had.
  virtual void HoldPedsForLoading(bool /*hold*/) {}

  // The game-completion categories ask of the player's wardrobe:
  // Items owned, the two counts the clothing statistic subtracts and the
  // wardrobe's total item count; false when unknown.
  virtual bool ClothingCounts(int32_t& /*owned*/, int32_t& /*first*/, int32_t& /*second*/,
                              int32_t& /*total*/) {
    return false;
  }
  // Objects and prop-anims ask:
  // The entity answerable for an attacker's damage (its driver, its owner).
  virtual CEntity* ResponsibleOf(CEntity* attacker) { return attacker; }
  // PlayerInVehicleAboveLevel, above: objects ask it too.

  // Vehicle records ask:
  // The model index and colours of the player's vehicle; false when none.
  virtual bool PlayerVehicle(int32_t& /*model*/, uint8_t& /*primary*/, uint8_t& /*secondary*/) {
    return false;
  }

  // The pose collision model asks:
  // A ped's matrix position and heading, or its placement's without a matrix.
  virtual void PosePlacement(const CPed* /*ped*/, CVector& /*position*/, float& /*heading*/) {}
  // A ped's fight collision spheres; false when its model has none of its own.
  virtual bool FightButes(const CPed* /*ped*/, PedBodySpheres& /*out*/) { return false; }
  // The world's entities ask:
  // Whether a pointer is a live ped of the ped pool.
  virtual bool IsValidPed(const CEntity* /*entity*/) { return false; }
  // Whether a ped is talking in an active conversation (it stays on screen).
  virtual bool InActiveConversation(const CEntity* /*ped*/) { return false; }
  // Whether a ped holds a lit flashlight (its beam widens its visibility).
  virtual bool FlashlightOn(const CEntity* /*ped*/) { return false; }
  // Whether an entity is the player's ped.
  virtual bool IsPlayerPed(const CEntity* /*entity*/) { return false; }
  // The speech manager asks, of a ped speaker: its speech-mute word, its
  // dampened word and its speech marker are set.
  virtual bool SpeechMuted(const CEntity* /*ped*/) { return false; }
  virtual bool SpeechDampened(const CEntity* /*ped*/) { return false; }
  virtual bool SpeechMarked(const CEntity* /*ped*/) { return false; }
  // The speech handlers ask, of a ped speaker: the game time (ms) of its
  // recent speech event, -1 for none; its pursuit word; whether both its busy
  // words are set; and the player's outfit as the clothing comments read it.
  virtual int32_t RecentSpeechEventMs(const CEntity* /*ped*/) { return -1; }
  virtual bool PursuitWord(const CEntity* /*ped*/) { return false; }
  virtual bool SpeechBusyWords(const CEntity* /*ped*/) { return false; }
  virtual bool PlayerOutfitForSpeech(SpeechOutfitFacts* /*out*/) { return false; }

  // The world's weather effect asks:
  // Where the player is and whether in a vehicle; false: no player.
  virtual bool PlayerPositionAndVehicle(CVector& /*out*/, bool& /*inVehicle*/) { return false; }

  // The world's points of interest ask:
  // The ped forgets its POI without telling the POI back.
  virtual void ClearPedPOI(CEntity* /*ped*/) {}

  // The world's process and its sweeps ask:
  // The player's ped as an entity; null when there is none.
  virtual CEntity* PlayerPedEntity() { return nullptr; }
  // The mirror's view asks: the player ped's draw alpha and whether its
  // fading is off (false: no player), and sets them.
  virtual bool PlayerAlpha(uint8_t& /*alpha*/, bool& /*fadeOff*/) { return false; }
  virtual void SetPlayerAlpha(uint8_t /*alpha*/, bool /*fadeOff*/) {}
  // The world scan asks: whether the ped is of the kind shown only once fully
  // faded in (kind 13), with whether its fade byte has reached 255.
  virtual bool ShownOnlyFadedIn(const CEntity* /*ped*/, bool& /*fadedIn*/) { return false; }
  // The ped keeps where it stood before this frame's moves.
  virtual void StorePedLastPosition(CEntity* /*ped*/) {}
  // A ped in a vehicle, or the player with an attachment target: it follows what it rides.
  virtual bool PedRides(CEntity* /*ped*/) { return false; }
  virtual void UpdatePedFromRide(CEntity* /*ped*/) {}
  // A ped's step after the late collision pass.
  virtual void PedPostCollision(CEntity* /*ped*/) {}
  // The player slot's step at the end of the world's frame.
  virtual void ProcessPlayerSlot() {}
  // The player slot's mini-objective flags, which statistics complete.
  virtual bool IsMiniObjectiveComplete(int32_t /*objective*/) { return false; }
  virtual void CompleteMiniObjective(int32_t /*objective*/) {}
  // The grade of one class in the player's record; 0 outside the classes.
  virtual int32_t ClassGrade(int32_t /*cls*/) { return 0; }
  // The player's rail state cleared before the prop-anims near the camera run.
  virtual void ResetPlayerRailState() {}
  // An ambient ped that is not the player (ped type 13): a fallen one is deleted.
  virtual bool IsAmbientNonPlayerPed(CEntity* /*ped*/) { return false; }
  // An ambient ped without its never-clear flag: clearing an area takes it.
  virtual bool IsClearablePed(CEntity* /*ped*/) { return false; }

  // Doors and their users ask (the peds' door code; IsPlayerPed, above):
  // The player as the doors see it.
  virtual CEntity* PlayerAsDoorUser() { return nullptr; }
  virtual bool IsActionContextBusy(CEntity* /*ped*/) { return false; }
  virtual bool IsRatOrDog(CEntity* /*ped*/) { return false; }
  // The attack target's position while the ped's objective is an attack (kind 7).
  virtual bool AttackTarget(CEntity* /*ped*/, CVector& /*target*/) { return false; }
  virtual bool HasAttachmentLink(CEntity* /*ped*/) { return false; }
  // Whether what the player is attached to lets it through doors.
  virtual bool AttachedEntityAllowsDoors(CEntity* /*ped*/) { return true; }
  // The ped's door link (null clears it) with its contact flag, and how hard it pushes.
  virtual void SetDoorLink(CEntity* /*ped*/, CEntity* /*door*/, bool /*contact*/) {}
  virtual void SetDoorContactAmount(CEntity* /*ped*/, float /*amount*/) {}
  // The player pushes a door the areas took: unless it plays "PedPropsActions", it targets the
  // "Outside" socket, uses the door and plays the ped-use bank.
  virtual void PlayerUsesDoor(CPropAnim* /*door*/) {}
  // The rail prop: the player as the rail sees it, its rail state (null: none) and what a
  // grab does to it.
  virtual bool RailPlayerView(RailPlayer& /*out*/) { return false; }
  virtual PlayerRailState* RailStateOfPlayer() { return nullptr; }
  virtual void ResetRailPedValue() {}
  virtual void SetPlayerAttachMatrix(const CMatrix& /*m*/) {}
  // Mounts the prop (plays the node its bank selects for the player).
  virtual void MountProp(CEntity* /*prop*/) {}

  // The rides ask of the player:
  // The prop the player uses; null for none.
  virtual CEntity* PlayerUsedProp() { return nullptr; }
  // Draws the player with flag word 45 cleared and 11 set for the call.
  virtual void DrawPlayerOnRide() {}

  // Accessories ask:
  // The ped's accessory container; null for none.
  virtual CPedAccessoryContainer* AccessoryContainer(CEntity* /*ped*/) { return nullptr; }
  // The ped's animated model; null for none.
  virtual AM_RenObj* PedAnimModel(CEntity* /*ped*/) { return nullptr; }
  // The socket of the ped's animated-model description with that name key; -1 for none.
  virtual int32_t FindPedSocket(CEntity* /*ped*/, HashID /*key*/) { return -1; }

  // Prop-anims ask:
  // The ped side of taking a prop: its used prop, the mover's prop model, the using-prop flag.
  virtual void PedTakesProp(CEntity* /*ped*/, CPropAnim* /*prop*/) {}
  // What a ped holds: its used prop, grabbed entity, target and vehicle; null for none.
  virtual CEntity* PedUsedProp(const CPed* /*ped*/) { return nullptr; }
  // The ped stops using its prop-anim: the prop loses its user, the ped its reference unless it
  // keeps its props, and the player its prop target too.
  virtual void ReleaseUsedProp(CPed* /*ped*/) {}
  virtual CEntity* PedGrabbedEntity(const CPed* /*ped*/) { return nullptr; }
  virtual CEntity* PedTargetEntity(const CPed* /*ped*/) { return nullptr; }
  virtual CEntity* PedVehicle(const CPed* /*ped*/) { return nullptr; }
  // The prop's ped users stop (only the prop's own, or every one).
  virtual void StopPedUsers(CPropAnim* /*prop*/, bool /*onlyMine*/) {}
  // The peds forget a prop that goes.
  virtual void ForgetProp(CPropAnim* /*prop*/) {}

  // The model definitions ask:
  // The faction and the ped statistics entry of a name; -1 when unknown.
  virtual int32_t FindFaction(const char* /*name*/) { return -1; }
  virtual int32_t FindPedStats(const char* /*name*/) { return -1; }

  // The world's queries, blasts and physical collision ask (of a ped entity):
  virtual bool IsPedDead(const CEntity* /*ped*/) { return false; }
  virtual bool IsDogPed(const CEntity* /*ped*/) { return false; }
  // The class of the vehicle the ped rides: 0 car, 1 bike; -1 on foot.
  virtual int32_t RiddenVehicleClass(const CEntity* /*ped*/) { return -1; }
  // The ped asks to be tested against its own collision model.
  virtual bool UsesOwnColModel(const CEntity* /*ped*/) { return false; }
  virtual bool IsBlastExempt(const CEntity* /*ped*/) { return false; }
  // Body part 0-5 as a world sphere; false when the ped has none.
  virtual bool BodyPartSphere(const CEntity* /*ped*/, int32_t /*part*/, CSphere& /*out*/) {
    return false;
  }
  virtual void SetKnockBack(CEntity* /*ped*/, float /*x*/, float /*y*/) {}
  // The entity's collision sphere against the ped's body parts.
  virtual void TestSphereAgainstPed(CEntity* /*ped*/, CEntity* /*entity*/,
                                    const CMatrix& /*query*/) {}
  // The pose model rebuilt for the ped; false: the ped's own model serves.
  virtual bool PoseColModel(const CEntity* /*ped*/, CColModel*& /*out*/) { return false; }
  virtual bool PedIgnores(const CEntity* /*ped*/, const CEntity* /*other*/) { return false; }
  virtual bool IsInOrOn(const CEntity* /*ped*/, const CEntity* /*vehicle*/) { return false; }
  virtual bool VehicleRuleSkips(const CEntity* /*ped*/, const CEntity* /*vehicle*/) {
    return false;
  }
  // Peds pass through each other.
  virtual bool PedPedCollisionOff() { return false; }
  // The ped's state; -1 when unknown.
  virtual int32_t PedStateOf(const CEntity* /*ped*/) { return -1; }
  virtual bool IsRelatedTo(const CEntity* /*ped*/, const CEntity* /*other*/) { return false; }
  // The ped's current target, and its touched-target mark.
  virtual CEntity* PedTarget(const CEntity* /*ped*/) { return nullptr; }
  virtual void SetTouchedTarget(CEntity* /*ped*/) {}

  // The action trees' tracks and conditions ask, of a ped's tree records:
  // The ped's condition facts; null when it keeps none.
  virtual PedConditionFacts* ConditionFacts(CPed* /*ped*/) { return nullptr; }
  // The ped's action requests; null when it keeps none.
  virtual PedActionRequests* ActionRequests(CPed* /*ped*/) { return nullptr; }
  // The game time of the ped's last attack and last block.
  virtual void SetLastAttackTime(CPed* /*ped*/, uint32_t /*ms*/) {}
  virtual void SetLastBlockTime(CPed* /*ped*/, uint32_t /*ms*/) {}
  // The facts of an entity that is a ped; null for other entities.
  virtual const PedConditionFacts* EntityConditionFacts(CEntity* /*entity*/) { return nullptr; }
  // The ped bound to game controller 0 or 1.
  virtual CPed* ControllerPed(int32_t /*controller*/) { return nullptr; }
  // False while the player's control is taken away.
  virtual bool PlayerHasControl() { return true; }
  // The action context (context 0) of the ped's current target entity.
  virtual ActionContext* TargetContext(CPed* /*ped*/) { return nullptr; }
  // The request slot the action map gives a button (0..19); false without an action map.
  virtual bool ButtonSlot(int32_t /*button*/, int32_t* /*slot*/) { return false; }
  // The ped's own action context (its context 0).
  virtual ActionContext* PedContext(CPed* /*ped*/) { return nullptr; }
  // Whether the ped's frame slice for an interval of frames is due; false when unknown (each
  // asker keeps its own fallback).
  virtual bool PedFrameSlice(CPed* /*ped*/, int32_t /*interval*/, bool* /*due*/) { return false; }
  virtual void TakeGrappleLead(CPed* /*ped*/, bool /*lead*/, bool /*withSound*/) {}
  // The action name key of the door the ped uses, when that door is an animated prop with a
  // prop action.
  virtual bool DoorActionKey(CPed* /*ped*/, HashID* /*key*/) { return false; }
  // The ped as a world entity (its position and heading).
  virtual CEntity* PedEntity(CPed* /*ped*/) { return nullptr; }

  // The action-tree conditions ask, of a ped's targets, standing and surroundings:
  // The ped's controllers: 0 main, 1 AI, 2 facial; null when none.
  virtual ActionController* PedController(CPed* /*ped*/, int32_t /*which*/) { return nullptr; }
  // The ped's target and its targeting system's best target, each only when it is a ped.
  virtual CPed* CurrentTargetPed(CPed* /*ped*/) { return nullptr; }
  // The racing track asks: the script's path smoothing of the ped's bike riding.
  virtual float BikePathSmoothing(CPed* /*ped*/) { return 0.0f; }
  virtual CPed* BestTargetPed(CPed* /*ped*/) { return nullptr; }
  // The ped's random number of this update, in [0, 1].
  virtual bool FrameRandom(CPed* /*ped*/, float* /*value*/) { return false; }
  // Whether the target's combat slots give the ped an attack place.
  virtual bool HoldsAttackRights(CPed* /*target*/, CPed* /*ped*/) { return false; }
  // Whether someone holds the right to attack this ped.
  virtual bool AttackRightsTaken(CPed* /*ped*/) { return false; }
  virtual bool StatValue(CPed* /*ped*/, int32_t /*index*/, float* /*value*/) { return false; }
  virtual bool FightClass(CPed* /*ped*/, int32_t* /*value*/) { return false; }
  // The character size of the ped's model (0 small .. 4 huge).
  virtual bool CharacterSize(CPed* /*ped*/, int32_t* /*value*/) { return false; }
  virtual bool PunishmentPoints(CPed* /*ped*/, int32_t* /*value*/) { return false; }
  // Game milliseconds of the ped's last attack (0), block (1) or evade (2), and setting one.
  virtual bool LastActionTime(CPed* /*ped*/, int32_t /*which*/, uint32_t* /*ms*/) { return false; }
  virtual void MarkActionTime(CPed* /*ped*/, int32_t /*which*/, uint32_t /*nowMs*/) {}
  // The entity of a kind (0 target, 1 grapple target, 2 focus, 8 best target, 9 last attacker,
  // 10 toss target...), as a ped or as any entity.
  virtual CPed* PedOfKind(CPed* /*ped*/, int32_t /*kind*/) { return nullptr; }
  virtual CEntity* EntityOfKind(CPed* /*ped*/, int32_t /*kind*/) { return nullptr; }
  // Whether the ped's AI state holds a sensed entity, and that entity when it is a ped.
  virtual bool HasSensedEntity(CPed* /*ped*/) { return false; }
  virtual CPed* SensedPed(CPed* /*ped*/) { return nullptr; }
  virtual bool PedFaction(CPed* /*ped*/, int32_t* /*faction*/) { return false; }
  // The ped's attitude (0 abhor .. 4 adore) towards a faction; false when unknown.
  virtual bool AttitudeToFaction(CPed* /*ped*/, int32_t /*faction*/, int32_t* /*attitude*/) {
    return false;
  }
  // A faction's opinion (0 like, 1 neutral, 2 dislike) of a clothing type (0..9, 10 tattoos).
  virtual bool ClothingOpinion(int32_t /*faction*/, int32_t /*type*/, int32_t* /*opinion*/) {
    return false;
  }
  // The target, the targeting system's best and locked targets, of any type.
  virtual CEntity* TargetEntity(CPed* /*ped*/) { return nullptr; }
  virtual CEntity* BestTargetEntity(CPed* /*ped*/) { return nullptr; }
  virtual CEntity* LockedTarget(CPed* /*ped*/) { return nullptr; }
  // Targets the entity at the point (0, 0, 0); mode 0 is the plain target.
  virtual void SetPedTarget(CPed* /*ped*/, CEntity* /*target*/, int32_t /*mode*/) {}
  // Targets the entity at a point in its own frame, and that point in the world (false
  // without a target).
  virtual void SetPedTargetAt(CPed* /*ped*/, CEntity* /*target*/, int32_t /*mode*/,
                              const CVector& /*point*/) {}
  virtual bool TargetPointWorld(CPed* /*ped*/, CVector* /*point*/) { return false; }
  // The prop the ped works on, with its data (a socket key or 0).
  virtual void SetPropTarget(CPed* /*ped*/, CEntity* /*prop*/, int32_t /*data*/) {}
  virtual void LockTarget(CPed* /*ped*/, CEntity* /*target*/) {}
  virtual void SetGrappleTarget(CPed* /*ped*/, CPed* /*other*/) {}
  virtual CPed* PlayerPed() { return nullptr; }
  virtual bool CreatedBy(CPed* /*ped*/, uint8_t* /*kind*/) { return false; }
  virtual bool IsScenarioPed(CPed* /*ped*/) { return false; }
  virtual bool IsDead(CPed* /*ped*/) { return false; }
  virtual bool NotTargetable(CPed* /*ped*/) { return false; }
  virtual bool ModelKey(CPed* /*ped*/, HashID* /*key*/) { return false; }
  virtual uint16_t PedSalt(CPed* /*ped*/) { return 0; }
  // The side to dive to, -1 while no dive is pending.
  virtual int32_t DiveSide(CPed* /*ped*/) { return -1; }
  // The nearby-ped list, nearest first, and how many were written; false when the ped keeps no
  // list (an asker may then walk the pool).
  virtual bool NearbyPeds(CPed* /*ped*/, CPed** /*out*/, int32_t /*max*/, int32_t* /*count*/) {
    return false;
  }
  virtual bool BodyPartSphere(CPed* /*ped*/, int32_t /*part*/, CVector* /*centre*/,
                              float* /*radius*/) {
    return false;
  }
  // Lets the ped pick a target: true when it has one afterwards.
  virtual bool AcquireTarget(CPed* /*ped*/) { return false; }
  virtual bool CanTarget(CPed* /*ped*/, CPed* /*other*/) { return false; }
  virtual bool IsFriendly(CPed* /*ped*/, CPed* /*other*/) { return false; }
  virtual bool IsGirlfriend(CPed* /*ped*/) { return false; }
  // The bit of the ped's model among the player's romance candidates; 0 for none.
  virtual int32_t RomanceMask(CPed* /*ped*/) { return 0; }
  virtual bool IsAmbient(CPed* /*ped*/) { return false; }
  // The chapter's season asks, as the seasonal models change: every ambient ped deleted.
  virtual void DeleteAmbientPeds() {}
  // The cheats ask, of the player:
  // Its health and maximum health; false when there is no player.
  virtual bool PlayerHealth(float* /*health*/, float* /*maxHealth*/) { return false; }
  virtual void SetPlayerHealth(float /*health*/) {}
  // Money (in hundredths) added to the player's.
  virtual void AddPlayerMoney(int32_t /*hundredths*/) {}
  // The shops ask: the player's money (false: no player), and a purchase
  // taken from it (false: no player or not enough).
  virtual bool PlayerMoney(int32_t* /*hundredths*/) { return false; }
  virtual bool SpendPlayerMoney(int32_t /*hundredths*/) { return false; }
  // The restarted player loses both flags that make it ignore damage.
  virtual void ClearPlayerInvulnerability() {}
  // How far a footstep is heard; false when nobody says.
  virtual bool FootstepNoiseRadius(float* /*radius*/) { return false; }
  // The ped pool, slot by slot; null for free slots.
  virtual int32_t PedSlotCount() { return 0; }
  virtual CPed* PedInSlot(int32_t /*slot*/) { return nullptr; }
  virtual bool AnchorToVehicle(CPed* /*ped*/) { return false; }
  // The liquid the ped is in; false while it is in none.
  virtual bool PedLiquid(CPed* /*ped*/, float* /*surfaceZ*/, int32_t* /*type*/) { return false; }
  virtual bool SurfaceType(CPed* /*ped*/, int32_t* /*surface*/) { return false; }
  // The ped's current, last and target vehicles.
  virtual CEntity* CurrentVehicle(CPed* /*ped*/) { return nullptr; }
  virtual CEntity* LastVehicle(CPed* /*ped*/) { return nullptr; }
  virtual CEntity* TargetVehicle(CPed* /*ped*/) { return nullptr; }
  virtual void SetTargetVehicle(CPed* /*ped*/, CEntity* /*vehicle*/) {}
  // The fighting tracks ask: the lock kind of the ped's target; the scripts' always-strafe mark.
  virtual void SetTargetLockKind(CPed* /*ped*/, int32_t /*kind*/) {}
  virtual bool AlwaysStrafe(CPed* /*ped*/) { return false; }
  // The vehicle that carries the player as a first-person passenger (registered); null for none.
  virtual CEntity* FirstPersonVehicle(CPed* /*ped*/) { return nullptr; }
  virtual void SetFirstPersonVehicle(CPed* /*ped*/, CEntity* /*vehicle*/) {}
  // The boarding tracks ask: the seat the ped holds (-1 none); the ped's links made and undone.
  virtual int32_t VehicleSeatIndex(CPed* /*ped*/) { return -1; }
  virtual void LinkToBike(CPed* /*ped*/, CEntity* /*bike*/) {}
  virtual void EnterVehicle(CPed* /*ped*/, CEntity* /*vehicle*/, bool /*asDriver*/) {}
  virtual void UnlinkVehicle(CPed* /*ped*/) {}
  // The facing tracks ask: the entity that last knocked the ped down, and how far it sees.
  virtual CEntity* DamageSourceEntity(CPed* /*ped*/) { return nullptr; }
  virtual float VisionRange(CPed* /*ped*/) { return 0.0f; }

  // The action-tree state and wardrobe conditions ask, of the player:
  // 0 normal, 1 fatigued, 2 tired.
  virtual int32_t PlayerPhysicalState() { return 0; }
  // The player items ask: a soda drunk while the player is worn out.
  virtual void PlayerDrinksSoda() {}
  // The player-state tracks ask: the state set (held to 0-2), and the rest outside the small
  // hours that may drop a raised state by one.
  virtual void SetPlayerPhysicalState(int32_t /*state*/) {}
  virtual void RefreshPlayerPhysicalState() {}
  virtual bool PlayerInStealthProp() { return false; }
  // Interactive music asks: a ped of the player ped's list has stealth
  // behaviour; the player ped's evading flag; the player holds a weapon.
  virtual bool PlayerListHasStealthPed() { return false; }
  virtual bool PlayerEvading() { return false; }
  virtual bool PlayerHoldsWeapon() { return false; }
  // False when there is no player ped.
  virtual bool PlayerPunishmentPoints(int32_t* /*points*/) { return false; }
  virtual bool PlayerHasItemOfType(int32_t /*itemType*/) { return false; }
  // How many of an item model the player carries; false when nobody counts.
  virtual bool PlayerItemCount(int32_t /*modelIndex*/, int32_t* /*count*/) { return false; }
  virtual bool IsWearingOutfit(HashID /*outfit*/) { return false; }
  // Slot 0..5: the worn piece's name key, style, warmth and flag byte.
  virtual bool WornPiece(int32_t /*slot*/, HashID* /*piece*/, int8_t* /*style*/, int8_t* /*warmth*/,
                         uint8_t* /*flags*/) {
    return false;
  }
  // The warmth of the six worn slots added up; false while nobody keeps the wardrobe.
  virtual bool WornWarmth(int32_t* /*total*/) { return false; }
  // Slot 0..5: the worn piece's clothing type (0..9); false when the slot has none.
  virtual bool WornClothingType(int32_t /*slot*/, int32_t* /*type*/) { return false; }
  virtual bool HasTattoo() { return false; }

  // Footsteps ask:
  // The surface under the entity (its ride's for a ped on a board or vehicle): the special-surface
  // value (1 water, 2, 3; 0 none) and the material number; false: no surface known.
  virtual bool FootstepSurface(CEntity* /*entity*/, int32_t* /*special*/, int32_t* /*material*/) {
    return false;
  }
  // The player walks in socks (shod steps sound as sock steps).
  virtual bool PlayerInSockFeet(CEntity* /*player*/) { return false; }
  // The ped moves with its stealth behaviour (the quiet footstep curve).
  virtual bool HasStealthBehaviour(CEntity* /*ped*/) { return false; }

  // The sound banks ask:
  // The player wears the outfit of that name key (the mascot's has its own bank).
  virtual bool PlayerWearingOutfit(uint32_t /*key*/) { return false; }
  // PlayerInVehicleAboveLevel, above: the trigger banks wait while it holds.

  // The restarts ask:
  // The player's heading in radians.
  virtual float PlayerHeading() { return 0.0f; }
  // The player's two restart flags.
  virtual bool PlayerRestartFlag(int32_t /*which*/) { return false; }
  // The wake-up spot the player remembers; false when none.
  virtual bool RememberedWakeUp(CVector& /*position*/, float& /*heading*/) { return false; }
  // The ground a ped would stand on at a position; false without a ground test.
  virtual bool PedGroundHeight(const CVector& /*position*/, float& /*height*/) { return false; }
  virtual float PlayerDepthBelowOrigin() { return 0.0f; }
  // The player's reset steps on a restart.
  virtual void ResetPlayerForRestart(uint8_t /*reason*/, bool /*forced*/) {}

  // The ped commands ask:
  // The ped's draw alpha.
  virtual void SetPedAlpha(CPed* /*ped*/, int32_t /*alpha*/, bool /*flag*/) {}
  // The dock track asks: the alpha last given to the ped.
  virtual uint8_t PedAlpha(const CPed* /*ped*/) { return 255; }
  // The ped a pad controls.
  virtual void SetPadPed(int32_t /*pad*/, CPed* /*ped*/) {}

  // The movement orders ask:
  // A finish-when-ambient order completing stops the ped's main action controller and marks its
  // physical record.
  virtual void FinishAmbientOrder(CPed* /*ped*/) {}

  // The balance track asks, of the player's balance record (other peds keep none):
  // Configures it and starts it with a random push; false without one.
  virtual bool StartBalance(CPed* /*ped*/, const PedBalanceSettings& /*settings*/) { return false; }
  // One step with the stick's input, or, while the rider pumps the pedals, with the input
  // that pushes upright; the angle after it as a share of half the maximum angle.
  virtual bool StepBalance(CPed* /*ped*/, float /*input*/, bool /*pumping*/, float* /*ratio*/) {
    return false;
  }
  virtual void StopBalance(CPed* /*ped*/) {}

  // The spine tracks ask, of the ped's look-at control:
  // Its enable count, weight, bone, flag word and weight set; false while the ped has none.
  virtual bool SpineControlOf(CPed* /*ped*/, PedSpineControl& /*out*/) { return false; }
  // The entity the ped's target query gives for a target kind; null when none.
  virtual CEntity* TargetOfKind(CPed* /*ped*/, int32_t /*kind*/) { return nullptr; }

  // The beam tracks ask, of the player on a balance beam:
  // Where it is put back on the beam and facing which way; false while it is not on one.
  virtual bool BeamSafePlace(CPed* /*player*/, CVector* /*position*/, float* /*heading*/) {
    return false;
  }

  // The board model asks:
  // The ped as a board rider (body, flags, kick timer, footing); false without one.
  virtual bool BoardRiderState(CPed* /*ped*/, BoardRider& /*out*/) { return false; }
  // The skateboard's sounds ask, of a riding ped; false: nothing known.
  virtual bool SkateFacts(CEntity* /*ped*/, SkateSoundFacts& /*out*/) { return false; }

  // The stick track asks, of the ped and the player:
  // What the stick needs to know of the ped; false: nothing known.
  virtual bool StickPedState(CPed* /*ped*/, ControllerPedState& /*out*/) { return false; }
  // The player's stick limit is on, its gain and its limit (degrees).
  virtual bool UsesStickLimit() { return false; }
  virtual float StickGain() { return 1.0f; }
  virtual float StickLimitDegrees() { return 180.0f; }
  // A random float in [lo, hi]; without peds, lo.
  virtual float RandomInRange(float lo, float /*hi*/) { return lo; }

  // Area transitions ask (PlayerPosition and PlayerHeading, above, too):
  // The player's running actions dropped before it is moved.
  virtual void ResetPlayerActions() {}
  // Holds the player still while a transition runs, and lets it go.
  virtual void FreezePlayer(bool /*frozen*/) {}
  // Puts the player (or the player's vehicle) at a position on the ground; without the peds the
  // player stays.
  virtual void TeleportPlayer(const CVector& /*position*/, float /*heading*/) {}
  // The peds' own steps once the current area has changed.
  virtual void PedsAreaChanged() {}

  // The cameras ask (PlayerPedEntity, above, too):
  // The ped as the cameras read it; false when the entity is not read as a ped.
  virtual bool ReadCameraPedState(const CEntity* /*ped*/, CameraPedState& /*out*/) { return false; }
  // Adds the stance, attack, climb, hang and grab flags, the animated root and head, the
  // attachment, the lock, ducking, busy and a held ranged weapon to a state read above.
  virtual void ReadCameraPedBody(const CEntity* /*ped*/, CameraPedState& /*inOut*/) {}
  // The ped's draw alpha, 0-255, as the cameras fade it out of their way.
  virtual void SetCameraPedAlpha(CEntity* /*ped*/, int32_t /*alpha*/) {}
  // Turns the ped to the heading at once.
  virtual void SetHeadingNow(CEntity* /*ped*/, float /*heading*/) {}
  // The ped pool's slots, and the ped in one (null for a free slot).
  virtual int32_t PedPoolSize() { return 0; }
  virtual CEntity* PedPoolAt(int32_t /*slot*/) { return nullptr; }
  // False for a slot that holds no ped.
  virtual bool MusicFacts(CEntity* /*ped*/, PedMusicFacts* /*out*/) { return false; }
  // The fight crowd asks, of a ped of the player's nearby list; false for no live ped.
  virtual bool CrowdFacts(CPed* /*ped*/, PedCrowdFacts* /*out*/) { return false; }

  // The tattoo parlour asks:
  // Makes the clothing manager and the shop screens (the parlour's screen goes to HUDTattoo).
  virtual void InitialiseClothing() {}
  // Clears the player's shop interrupt as the parlour opens.
  virtual void ClearShopInterrupt() {}

  // The HUD asks, of the player:
  // The player's view-mode word is non-zero; false when unknown (the HUD's restricted flag
  // stays as the frame code left it).
  virtual bool PlayerViewRestricted(bool& /*restricted*/) { return false; }
  // The flag the photo and collectible code read, set while the view is not restricted.
  virtual void SetPlayerPhotoFlag(bool /*on*/) {}

  // Ped creation asks:
  // What a civilian's class gives it when it is made (trees, statistics, the idle default
  // objective); none: the bare ped.
  virtual void SetUpCivilian(CPed* /*ped*/) {}

  // The collectibles and a loaded game ask:
  // Every rubber band is collected: the player's rubber-band ball.
  virtual void SetRubberBandBallFlag() {}
  // The player's weapon inventory: the rubber-band ball ran out; its regain timer starts.
  virtual void StartRubberBandBallRegain() {}
  // The unlocks ask of the player slot: its script-saved values 0-28 (-1 outside; a write
  // outside is ignored), and the health upgrade grows the player's maximum health.
  virtual int32_t UnlockSet(int32_t /*set*/) { return -1; }
  virtual void SetUnlockSet(int32_t /*set*/, int32_t /*value*/) {}
  virtual void AddPlayerMaxHealth(float /*amount*/) {}

  // The save block asks of the player:
  // Copies the player's own fields into the saved state (the slot's stay as they are).
  virtual void GatherSavedPlayer(SavedPlayerState& /*out*/) {}
  virtual void RestoreSavedPlayer(const SavedPlayerState& /*state*/) {}
  // The handle of the prop the player saves at; 0 when none.
  virtual uintptr_t PlayerSavePoint() { return 0; }
  // A loaded game's clothing: the player's model built again.
  virtual void RebuildPlayerModel() {}
  // The display came back changed: the cutscene player object's torso painted again.
  virtual void RepaintCutscenePlayer() {}

  // The prop and hit conditions ask, of the ped's prop search, targeted prop and pickups:
  // Looks for props around the ped.
  virtual void ScanForProps(CPed* /*ped*/, float /*range*/, bool /*optionA*/, float /*height*/,
                            bool /*optionB*/) {}
  // Picks a prop from the last scan (model -1 any); false when none fits.
  virtual bool SelectProp(CPed* /*ped*/, HashID /*spawner*/, float /*range*/, int32_t /*model*/,
                          bool /*allowNonProps*/, bool /*accept1*/, bool /*accept2*/) {
    return false;
  }
  // What the last selection picked (null for none); false while no one knows, and the
  // condition leaves the evaluated entity alone.
  virtual bool SelectedProp(CPed* /*ped*/, CEntity** /*prop*/) { return false; }
  // The player is shown the prop's use prompt.
  virtual void ShowPropUseText(CPed* /*player*/) {}
  // The socket the ped's targeted prop (TargetProp, above) is targeted at; 0 none.
  virtual HashID TargetPropSocket(CPed* /*ped*/) { return 0; }
  virtual void SetTargetProp(CPed* /*ped*/, CEntity* /*prop*/, HashID /*socket*/) {}
  // The sockets a ped's feet sync to.
  virtual int32_t FeetSyncSocketCount() { return 0; }
  virtual HashID FeetSyncSocketKey(int32_t /*index*/) { return 0; }
  // The model indices of the ped's attached props (-1 an empty model); false while no one knows.
  virtual bool AttachedPropModels(CPed* /*ped*/, int32_t* /*out*/, int32_t /*max*/,
                                  int32_t* /*count*/) {
    return false;
  }
  // What the ped may pick up (0 nothing), and whether projectiles count.
  virtual int32_t PickupPermission(CPed* /*ped*/) { return 0; }
  virtual bool MayPickUpProjectiles(CPed* /*ped*/) { return false; }
  // The weapon is among the ped's statistics' weapons.
  virtual bool HasStatWeapon(CPed* /*ped*/, int32_t /*weapon*/) { return false; }

  // The missions ask, of the player and the peds (PlayerInStealthProp, PlayerInVehicle and
  // TeleportPlayer, above, too):
  // The peds' mission states back to none, at a mission's set-up and its end.
  virtual void ResetPedMissionStates() {}
  // The player's on-a-mission flag cleared as a mission starts and finishes.
  virtual void ClearPlayerMissionFlag() {}
  // The player's values a mission may change put back.
  virtual void ResetPlayerMissionValues() {}
  // The player leaves the invulnerable idle it is held in while a mission starts or asks.
  virtual void StopInvulnerableIdle() {}
  // The player's control given back as a mission finishes.
  virtual void GivePlayerControl() {}
  // The player's action tree stepped while the tutorials pause the game.
  virtual void StepPlayerTree(float /*dt*/) {}
  // A passed story mission kept as the last one (the player slot's script-saved value 28).
  virtual void StoreLastStoryMission(int32_t /*mission*/) {}

  // The script host asks, of the peds its scripts hold by handle:
  // The ped a handle names (kind 3: the player whatever the handle); null for none.
  virtual CPed* PedFromScriptHandle(int32_t /*handle*/, int32_t /*kind*/) { return nullptr; }
  // The model the ped was made from; -1 for none.
  virtual int32_t ScriptPedModel(int32_t /*handle*/, int32_t /*kind*/) { return -1; }
  // Takes the ped out of the world and deletes it; never the player.
  virtual void DeleteScriptPed(int32_t /*handle*/, int32_t /*kind*/) {}

  // The pickups ask of the ped that takes one (AddSpecialPoints, above, too):
  // Its health, special points, creator and the player's touch-collect switch; false for none.
  virtual bool PickupCollector(CPed* /*ped*/, PickupCollectorFacts* /*out*/) { return false; }
  virtual void HealPed(CPed* /*ped*/, float /*amount*/) {}
  // The story's tracks ask:
  // The ped's script handle; -1 for none.
  virtual int32_t PedScriptHandle(const CPed* /*ped*/) { return -1; }
  virtual bool InSocialExchange(const CPed* /*ped*/) { return false; }
  // The player slot's control hold put on or released.
  virtual void SetPlayerControlHold(bool /*on*/) {}
  // The player's do-not-render flag, and its render-state word.
  virtual void SetPlayerDoNotRender(bool /*on*/) {}
  virtual void SetPlayerRenderState(int32_t /*state*/) {}

  // The school-rule tracker asks (school_rule_facts.h):
  // What the rules read of the ped; false for none.
  virtual bool SchoolRuleFacts(CPed* /*ped*/, SchoolRulePedFacts* /*out*/) { return false; }
  // The trespassing, skipping, curfew flags and the late field after the state walk.
  virtual void SetSchoolRuleStates(CPed* /*ped*/, const SchoolRulePedStates& /*states*/) {}
  // Points are charged through AddPunishmentPoints; this is the ped's punishment timer.
  virtual void SetPunishmentTimer(CPed* /*ped*/, uint32_t /*gameMs*/) {}

  // The mission character triggers ask:
  // A trigger ped of the model made at the place and heading, given the weapon model (-1 none),
  // invulnerable and ignoring attacks; its script handle, -1 while its models stream in.
  virtual int32_t CreateTriggerPed(int32_t /*model*/, int32_t /*weaponModel*/,
                                   const CVector& /*at*/, float /*heading*/) {
    return -1;
  }
  // Each frame: the ped stays invulnerable, plays its node (null none) and wears the trigger's
  // marker; and the ped put back on the ground at its place.
  virtual void KeepTriggerPed(CPed* /*ped*/, const void* /*node*/, int32_t /*icon*/,
                              int32_t /*mission*/) {}
  virtual void PutTriggerPedBack(CPed* /*ped*/, const CVector& /*at*/) {}
  // The player's ped type, whose attitude the trigger ped is asked.
  virtual int32_t PlayerPedType() { return 13; }
  // The player may talk to the ped: not on the ground, not grappling, and it can see the ped.
  virtual bool PlayerMayTalkTo(CPed* /*ped*/) { return true; }
  // The mission vehicle triggers ask: the player is busy in a grapple.
  virtual bool PlayerGrappling() { return false; }

  // The effect tracks ask, of the ped's seven effect slots (a socket by its name key):
  // The slot an effect was hung in; -1 when none was (no socket, no free slot, none made).
  virtual int32_t AttachPedEffect(CPed* /*ped*/, int32_t /*effect*/, HashID /*socket*/) {
    return -1;
  }
  // On the socket of the ped's model nearest the point.
  virtual int32_t AttachPedEffectNearPoint(CPed* /*ped*/, int32_t /*effect*/,
                                           const CVector& /*point*/) {
    return -1;
  }
  // Takes the effect off the socket: killed for a fade of 0, else faded, and with
  // `stopEmitting` no new particles. False: no such effect was on it.
  virtual bool DetachPedEffect(CPed* /*ped*/, int32_t /*effect*/, HashID /*socket*/,
                               float /*fadeSeconds*/, bool /*stopEmitting*/) {
    return false;
  }
  // The reward tracks ask: the player slot's pending reward chosen at random, its model
  // streamed, and given to the player.
  virtual void ChoosePlayerReward() {}
  virtual void StreamPlayerReward() {}
  virtual void GivePlayerReward() {}
  // The armour-bonus track asks: the ped's health and maximum health; false for none.
  virtual bool PedHealth(CPed* /*ped*/, float* /*health*/, float* /*maxHealth*/) { return false; }
  // The camera-limit track asks: the forward vector of the vehicle a skitching ped holds on to,
  // and of the prop it uses; false when it has none.
  virtual bool SkitchVehicleForward(CPed* /*ped*/, CVector& /*out*/) { return false; }
  virtual bool PropInUseForward(CPed* /*ped*/, CVector& /*out*/) { return false; }
  // The gift tracks ask, of a ped's gift state: the item it asks for, whether it asks for a gift
  // at all, and the gift taken (its gift-requirement entry counts it, its gift blips go).
  virtual void SetRequiredGift(CPed* /*ped*/, int32_t /*item*/) {}
  virtual void SetGiftRequired(CPed* /*ped*/, bool /*asks*/) {}
  virtual void SetGiftReceived(CPed* /*ped*/) {}
  // The overhead-icon track asks: the ped's marker kind kept and its world marker asked for.
  virtual void SetMarkerKind(CPed* /*ped*/, int32_t /*kind*/) {}
  // The mission-critical track asks: a mission-critical ped's script callback called with its
  // handle (with `onlyMode1`, only in callback mode 1); false when nothing was called.
  virtual bool NotifyMissionCritical(CPed* /*ped*/, bool /*onlyMode1*/) { return false; }

  // The action trees ask when a bank unloads: every ped playing a node of it, or rooted in it,
  // has its tree names cleared and its tree bound again.
  virtual void ResetPedsUsingBank(void* /*bank*/) {}
};

namespace svc {
inline PedService& Peds() { return ServiceSlot<PedService>::Get(); }
}  // namespace svc
