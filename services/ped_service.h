#pragma once
// What the rest of the game asks of the peds and the player (`peds/`).
// Its provider: peds/ped_provider.
#include "services/service_slot.h"
#include "services/service_types.h"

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
  // The vehicle the ped rides, else its other vehicle link.
  virtual CEntity* RiddenVehicle(CPed* /*ped*/) { return nullptr; }
  // The prop-anim the ped uses.
  virtual CEntity* PropAnimInUse(CPed* /*ped*/) { return nullptr; }
  // The motion controller that holds the ped's joint drivers.
  virtual MotionController* PedMotionController(CPed* /*ped*/) { return nullptr; }
  virtual void SetJointDriversActive(CPed* /*ped*/) {}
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
  // Whether the ped's frame slice for an interval of frames is due; unknown
  // counts as due.
  virtual bool FrameSliceDue(CPed* /*ped*/, int32_t /*interval*/) { return true; }
  virtual void VehicleNotify(CPed* /*ped*/) {}
  // The ped's wander record.
  virtual CVector* WanderHeading(CPed* /*ped*/) { return nullptr; }
  virtual const void** WanderResumeNode(CPed* /*ped*/) { return nullptr; }
  virtual uint16_t PedRandomNumber(CPed* /*ped*/) { return 0; }
  virtual bool RidesBike(CPed* /*ped*/) { return false; }
  // The speed of a wander objective; false when the current one is not.
  virtual bool WanderObjectiveSpeed(CPed* /*ped*/, float* /*speed*/) { return false; }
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

  // The IPL store asks:
  // The model of the prop-anim the player holds; while it holds, a prop-anim of that model keeps
  // its IPL loaded.
  virtual bool PlayerHoldsPropModel(int32_t& /*model*/) { return false; }
  // A ped's control step asks:
  // Sets the player's motion intention once a frame, as the AI does other
  // peds' (the player's own control step is not built yet).
  virtual void SteerPlayer(CPed* /*player*/) {}

  // The stimuli ask:
  // The ped is a dog.
  virtual bool IsDog(const CPed* /*ped*/) { return false; }
  // The action-tree conditions ask, of the ped's trees and timers:
  // The node of the ped's main tree (its path's node or its override).
  virtual ActionNode* MainTreeNode(CPed*) { return nullptr; }
  // Game seconds when the ped's action timer runs out; false when never set.
  virtual bool ActionTimerEnd(CPed*, float* /*seconds*/) { return false; }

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
  // The prop the ped targets.
  virtual CEntity* TargetProp(CPed*) { return nullptr; }
  // The melee attack's phase and the game milliseconds it ends; false while no one knows.
  virtual bool AttackPhase(CPed*, int32_t* /*phase*/, uint32_t* /*endMs*/) { return false; }
  virtual uint8_t CollisionStartFlag(CPed*) { return 0; }
  virtual uint8_t HitReactionEndFlag(CPed*) { return 0; }
  virtual uint8_t AttackedFlag(CPed*) { return 0; }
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
  virtual bool FightButes(const CPed* /*ped*/, FightCollisionButes& /*out*/) { return false; }
  // The world's entities ask:
  // Whether a pointer is a live ped of the ped pool.
  virtual bool IsValidPed(const CEntity* /*entity*/) { return false; }
  // Whether a ped is talking in an active conversation (it stays on screen).
  virtual bool InActiveConversation(const CEntity* /*ped*/) { return false; }
  // Whether a ped holds a lit flashlight (its beam widens its visibility).
  virtual bool FlashlightOn(const CEntity* /*ped*/) { return false; }
  // Whether an entity is the player's ped.
  virtual bool IsPlayerPed(const CEntity* /*entity*/) { return false; }

  // The world's weather effect asks:
  // Where the player is and whether in a vehicle; false: no player.
  virtual bool PlayerPositionAndVehicle(CVector& /*out*/, bool& /*inVehicle*/) { return false; }

  // The world's points of interest ask:
  // The ped forgets its POI without telling the POI back.
  virtual void ClearPedPOI(CEntity* /*ped*/) {}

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
  // The ped a pad controls.
  virtual void SetPadPed(int32_t /*pad*/, CPed* /*ped*/) {}
};

namespace svc {
inline PedService& Peds() { return ServiceSlot<PedService>::Get(); }
}  // namespace svc
