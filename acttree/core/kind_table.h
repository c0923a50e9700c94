/*
 * Three list macros each take another macro as X and apply it to every row, so one row feeds both
 * a compile-time check and an entry in a constant array. The lists are expanded first with a
 * static_assert macro that compares each image struct with its stated size, then with per-family
 * macros that build kActKinds in the order tracks, attribute sets, conditions. FindActKind is
 * declared to return a row of that kind by family and registered name. The helper macros are
 * undefined after use, while the three list macros stay defined so that other code can expand the
 * same rows with an X of its own. A row added to a list therefore reaches both the checks and the
 * array without a second edit.
 */
#pragma once
// The one table of registered track, condition and attribute-set kinds. The
// registry, the image layout checks and the tree writer all read it.
//
// A row: registered name, class, image struct, object size in bytes. The
// object image (dispatch slot first) is what tree files store for a condition
// and what track templates patch by offset, so each size and field offset is
// part of the file format.
#include <cstddef>
#include <cstdint>

#include "acttree/core/condition_images.h"
#include "acttree/core/economy_track_images.h"
#include "acttree/core/effect_track_images.h"
#include "acttree/core/errand_track_images.h"
#include "acttree/core/fight_track_images.h"
#include "acttree/core/first_person_track_images.h"
#include "acttree/core/gift_item_track_images.h"
#include "acttree/core/hud_track_images.h"
#include "acttree/core/kind_images.h"
#include "acttree/core/player_feedback_track_images.h"
#include "acttree/core/prop_track_images.h"
#include "acttree/core/action_request_track_images.h"
#include "acttree/core/camera_track_images.h"
#include "acttree/core/riding_kind_images.h"
#include "acttree/core/social_kind_images.h"
#include "acttree/core/sound_track_images.h"
#include "acttree/core/story_track_images.h"
#include "acttree/core/weapon_track_images.h"

// Tracks, in registration order.
#define ACT_TRACK_KINDS(X)                                                                        \
  X(ActionRequest, ActionRequestTrack, ActionRequestTrackImage, 44)                               \
  X(ActionNodeRequest, ActionNodeRequestTrack, ActionNodeRequestTrackImage, 40)                   \
  X(ActivateDoor, ActivateDoorTrack, ContextTrackImage, 28)                                       \
  X(NISobject, NISobjectTrack, NISobjectTrackImage, 188)                                          \
  X(AttachedEffect, AddAttachedEffectTrack, AddAttachedEffectTrackImage, 40)                      \
  X(DetachEffect, DetachEffectTrack, DetachEffectTrackImage, 40)                                  \
  X(fxBreath, BreathTrack, BreathTrackImage, 64)                                                  \
  X(fxCeiling, FXCeilingTrack, FXCeilingTrackImage, 32)                                           \
  X(fxDecal, FXDecalTrack, FXDecalTrackImage, 40)                                                 \
  X(fxWaterRipples, FXWaterRipplesTrack, FXWaterRipplesTrackImage, 48)                            \
  X(GroundImpact, GroundImpactTrack, GroundImpactTrackImage, 36)                                  \
  X(WallImpact, WallImpactTrack, WallImpactTrackImage, 40)                                        \
  X(FXWeaponImpact, FXWeaponImpactTrack, FXWeaponImpactTrackImage, 48)                            \
  X(AddForce, AddForceTrack, AddForceTrackImage, 44)                                              \
  X(AddTurnForce, AddTurnForceTrack, AddTurnForceTrackImage, 52)                                  \
  X(AIUpdate, AIUpdateTrack, ContextTrackImage, 28)                                               \
  X(Animation, AnimationTrack, AnimationTrackImage, 88)                                           \
  X(AnimationDriverSteer, AnimationDriverSteerTrack, AnimationDriverSteerTrackImage, 44)          \
  X(AnimationDriverStruggle, AnimationDriverStruggleTrack, StruggleMeterTrackImage, 108)          \
  X(AnimationDriverTargetSync, AnimationDriverTargetSyncTrack,                                    \
    AnimationDriverTargetSyncTrackImage, 28)                                                      \
  X(ParametricAnimationController, ParametricAnimationControllerTrack,                            \
    ParametricAnimationControllerTrackImage, 56)                                                  \
  X(AIAimParametricTrack, AIAimParametricTrack, AIAimParametricTrackImage, 80)                    \
  X(ParametricTracker, ParametricTrackerTrack, ParametricTrackerTrackImage, 48)                   \
  X(SpudCannonFireController, SpudCannonFireControllerTrack, SpudCannonFireTrackImage, 64)        \
  X(AnimationGroupRelease, AnimationGroupReleaseTrack, AnimationGroupReleaseTrackImage, 32)       \
  X(AnimationDoorControl, AnimationDoorControlTrack, AnimationDoorControlTrackImage, 40)          \
  X(AnimationLocoSync, AnimationLocoSyncTrack, AnimationLocoSyncTrackImage, 72)                   \
  X(AnimationParametric, AnimationParametricTrack, AnimationParametricTrackImage, 96)             \
  X(AnimationReverseParametric, AnimationReverseParametricTrack,                                  \
    AnimationReverseParametricTrackImage, 104)                                                    \
  X(AttackOnBike, AttackOnBikeTrack, ContextTrackImage, 28)                                       \
  X(StealBike, StealBikeTrack, ContextTrackImage, 28)                                             \
  X(Attack, AttackTrack, AttackTrackImage, 64)                                                    \
  X(AttackProp, AttackPropTrack, AttackPropTrackImage, 32)                                        \
  X(AttackVehicle, AttackVehicleTrack, AttackVehicleTrackImage, 40)                               \
  X(AttackPropObjective, AttackPropObjectiveTrack, AttackPropObjectiveTrackImage, 32)             \
  X(AttackVehicleObjective, AttackVehicleObjectiveTrack, ContextTrackImage, 28)                   \
  X(AttackObjective, AttackObjectiveTrack, AttackObjectiveTrackImage, 36)                         \
  X(Block, BlockTrack, BlockTrackImage, 40)                                                       \
  X(CheerFight, CheerFightTrack, CheerFightTrackImage, 120)                                       \
  X(Collision, CollisionTrack, CollisionTrackImage, 540)                                          \
  X(CombatLoco, CombatLocoTrack, CombatLocoTrackImage, 128)                                       \
  X(Controller, ControllerTrack, ControllerTrackImage, 72)                                        \
  X(CreateStimulus, CreateStimulusTrack, CreateStimulusTrackImage, 36)                            \
  X(ClearStimulus, ClearStimulusTrack, ContextTrackImage, 28)                                     \
  X(Damage, DamageTrack, DamageTrackImage, 48)                                                    \
  X(DamageFalling, FallingDamageTrack, FallingDamageTrackImage, 76)                               \
  X(DamageFallingHandle, FallingDamageHandleTrack, FallingDamageHandleTrackImage, 32)             \
  X(DeteriorateAttitudeToAttacker, DeteriorateAttitudeToAttackerTrack, ContextTrackImage, 28)     \
  X(DisableFightTokens, DisableFightTokensTrack, DisableFightTokensTrackImage, 32)                \
  X(Dock, DockTrack, DockTrackImage, 44)                                                          \
  X(EnableFightTokens, EnableFightTokensTrack, EnableFightTokensTrackImage, 28)                   \
  X(Evade, EvadeTrack, EvadeTrackImage, 32)                                                       \
  X(Death, DeathTrack, DeathTrackImage, 32)                                                       \
  X(Execute, ExecuteTrack, ExecuteTrackImage, 52)                                                 \
  X(ExecuteDoor, ExecuteDoorTrack, ExecuteDoorTrackImage, 36)                                     \
  X(FaceHitDirection, FaceHitDirectionTrack, ContextTrackImage, 28)                               \
  X(FaceObjective, FaceObjectiveTrack, ContextTrackImage, 28)                                     \
  X(FaceStimulus, FaceStimulusTrack, ContextTrackImage, 28)                                       \
  X(FaceTarget, FaceTargetTrack, FaceTargetTrackImage, 52)                                        \
  X(FaceVehicleForEntry, FaceVehicleForEntryTrack, FaceVehicleForEntryTrackImage, 36)             \
  X(FaceDiveEntity, FaceDiveEntityTrack, ContextTrackImage, 28)                                   \
  X(LookAround, LookAroundTrack, LookAroundTrackImage, 32)                                        \
  X(Flee, FleeTrack, FleeTrackImage, 60)                                                          \
  X(FollowFocus, FollowFocusTrack, FollowFocusTrackImage, 36)                                     \
  X(FollowFocusOnBike, FollowFocusOnBikeTrack, FollowOnBikeTrackImage, 40)                        \
  X(FollowTargetOnBike, FollowTargetOnBikeTrack, FollowOnBikeTrackImage, 40)                      \
  X(FollowPath, FollowPathTrack, FollowPathTrackImage, 104)                                       \
  X(FleeOnPathOnBike, FleeOnPathOnBikeTrack, PathTrackImage, 96)                                  \
  X(FleeOnRoadOnBike, FleeOnRoadOnBikeTrack, FleeOnRoadOnBikeTrackImage, 40)                      \
  X(VehicleFlagForAction, VehicleFlagForActionTrack, VehicleFlagForActionTrackImage, 36)          \
  X(GetOffVehicle, GetOffVehicleTrack, GetOffVehicleTrackImage, 56)                               \
  X(GetOnVehicle, GetOnVehicleTrack, GetOnVehicleTrackImage, 36)                                  \
  X(FPPassengerGetOn, FPPassengerGetOnTrack, FPPassengerTrackImage, 28)                           \
  X(FPPassengerGetOff, FPPassengerGetOffTrack, FPPassengerTrackImage, 28)                         \
  X(FreezeBike, FreezeBikeTrack, FreezeBikeTrackImage, 32)                                        \
  X(BlendBikeToPos, BlendBikeToPosTrack, BlendBikeToPosTrackImage, 68)                            \
  X(GiveTargetToFocus, GiveTargetToFocusTrack, ContextTrackImage, 28)                             \
  X(GivePunishmentPointsToTarget, GivePunishmentPointsToTargetTrack, PunishmentPointsTrackImage,  \
    36)                                                                                           \
  X(Gravity, GravityTrack, GravityTrackImage, 36)                                                 \
  X(Greet, GreetTrack, ContextTrackImage, 28)                                                     \
  X(Wrestle, WrestleTrack, WrestleTrackImage, 84)                                                 \
  X(HaltVehicle, HaltVehicleTrack, ContextTrackImage, 28)                                         \
  X(DamageHandle, HandleDamageTrack, HandleDamageTrackImage, 36)                                  \
  X(HangOut, HangOutTrack, HangOutTrackImage, 40)                                                 \
  X(Spectator, SpectatorTrack, SpectatorTrackImage, 36)                                           \
  X(HitAnimation, HitAnimationTrack, HitAnimationTrackImage, 128)                                 \
  X(HitReact, HitReactTrack, HitReactTrackImage, 64)                                              \
  X(Idle, IdleTrack, IdleTrackImage, 28)                                                          \
  X(IkAttach, AttachIKTrack, AttachIKTrackImage, 40)                                              \
  X(IkDetach, DetachIKTrack, DetachIKTrackImage, 32)                                              \
  X(JointDriver, JointDriverTrack, JointDriverTrackImage, 124)                                    \
  X(JointDriverParametric, JointDriverParametricTrack, JointDriverParametricTrackImage, 132)      \
  X(Locomotion, LocomotionTrack, LocomotionTrackImage, 164)                                       \
  X(LocomotionAnimationNew, LocomotionAnimationNewTrack, LocomotionAnimationNewTrackImage, 52)    \
  X(LocomotionCycle, LocomotionCycleTrack, LocomotionCycleTrackImage, 32)                         \
  X(LocomotionEvent, LocomotionEventTrack, LocomotionEventTrackImage, 60)                         \
  X(LocomotionLiquid, LocomotionLiquidTrack, LocomotionLiquidTrackImage, 44)                      \
  X(LocomotionRetard, LocomotionRetardTrack, LocomotionRetardTrackImage, 36)                      \
  X(LocomotionSlide, LocomotionSlideTrack, LocomotionSlideTrackImage, 36)                         \
  X(LocomotionJump, LocomotionJumpTrack, LocomotionJumpTrackImage, 84)                            \
  X(ManageTargets, ManageTargetsTrack, ManageTargetsTrackImage, 40)                               \
  X(Mission, MissionTrack, MissionTrackImage, 40)                                                 \
  X(MissionCharTriggerTrack, CMissionCharTriggerTrack, MissionCharTriggerTrackImage, 84)          \
  X(MissionVehicleTrigger, CMissionVehicleTriggerTrack, MissionVehicleTriggerTrackImage, 68)      \
  X(MissionDoorLockTrack, CMissionDoorLockTrack, MissionDoorLockTrackImage, 44)                   \
  X(MissionDoorTriggerTrack, CMissionDoorTriggerTrack, PendingTrackImage<24>, 24)                 \
  X(MissionButtonTrigger, CMissionButtonTriggerTrack, PendingTrackImage<24>, 24)                  \
  X(MissionData, CMissionData, MissionDataImage, 76)                                              \
  X(MotionBlur, MotionBlurTrack, MotionBlurTrackImage, 92)                                        \
  X(BodyMotionBlur, BodyMotionBlurTrack, BodyMotionBlurTrackImage, 80)                            \
  X(MoveAwayFromStimulus, MoveAwayFromStimulusTrack, MoveAwayFromStimulusTrackImage, 36)          \
  X(MoveObjective, MoveObjectiveTrack, MoveObjectiveTrackImage, 44)                               \
  X(MoveToStimulus, MoveToStimulusTrack, MoveToStimulusTrackImage, 52)                            \
  X(AddWanderObjective, AddWanderObjectiveTrack, ContextTrackImage, 28)                           \
  X(RemoveObjective, RemoveObjectiveTrack, ObjectiveKindTrackImage, 32)                           \
  X(InvestigateArea, InvestigateAreaTrack, InvestigateAreaTrackImage, 68)                         \
  X(MoveToCurrentPlayerPosition, MoveToCurrentPlayerPositionTrack,                                \
    MoveToCurrentPlayerPositionTrackImage, 48)                                                    \
  X(MoveToVehicle, MoveToVehicleTrack, ContextTrackImage, 28)                                     \
  X(MoveToPOI, MoveToPOITrack, MoveToPOITrackImage, 36)                                           \
  X(ClearPOI, ClearPOITrack, ContextTrackImage, 28)                                               \
  X(IncreasePlayerPhysicalState, IncrPlayerPhysicalStateTrack, ContextTrackImage, 28)             \
  X(DecreasePlayerPhysicalState, DecrPlayerPhysicalStateTrack, ContextTrackImage, 28)             \
  X(ResetPlayerPhysicalState, ResetPlayerPhysicalStateTrack, ContextTrackImage, 28)               \
  X(RefreshPlayerPhysicalState, RefreshPlayerPhysicalStateTrack, ContextTrackImage, 28)           \
  X(BikeSoundStateTrack, BikeSoundStateTrack, PendingTrackImage<24>, 24)                          \
  X(Opportunity, OpportunityTrack, OpportunityTrackImage, 76)                                     \
  X(OpportunityStruggle, OpportunityStruggleTrack, OpportunityStruggleTrackImage, 92)             \
  X(OpportunityElseAction, OpportunityElseActionTrack, OpportunityElseActionTrackImage, 84)       \
  X(OpportunityRandomLatch, OpportunityRandomLatchTrack, OpportunityRandomLatchTrackImage, 88)    \
  X(AllowSwitchGoofyFoot, AllowSwitchGoofyFootTrack, ContextTrackImage, 28)                       \
  X(OrientOffSet, OrientOffSetTrack, OrientOffSetTrackImage, 68)                                  \
  X(Play, PlayTrack, PlayTrackImage, 48)                                                          \
  X(PlayOnTarget, TargetPlayTrack, PlayOnTargetTrackImage, 48)                                    \
  X(TargetGrappleRelease, TargetGrappleReleaseTrack, TargetGrappleReleaseTrackImage, 32)          \
  X(Pedal, PedalTrack, PedalTrackImage, 56)                                                       \
  X(Steer, SteerTrack, SteerTrackImage, 40)                                                       \
  X(Coast, CoastTrack, TwoFloatTrackImage, 36)                                                    \
  X(SpeedUp, SpeedUpTrack, TwoFloatTrackImage, 36)                                                \
  X(Sprint, SprintTrack, OneFloatTrackImage, 32)                                                  \
  X(Brake, BrakeTrack, OneFloatTrackImage, 32)                                                    \
  X(SetDesiredSpeed, SetDesiredSpeedTrack, OneFloatTrackImage, 32)                                \
  X(Hop, HopTrack, OneFloatTrackImage, 32)                                                        \
  X(Print, PrintTrack, PrintTrackImage, 36)                                                       \
  X(ProjectileCover, ProjectileCoverTrack, ProjectileCoverTrackImage, 124)                        \
  X(PurchaseItem, PurchaseItemTrack, ContextTrackImage, 28)                                       \
  X(PursuitLoco, PursuitLocoTrack, PursuitLocoTrackImage, 72)                                     \
  X(Race, RaceTrack, RaceTrackImage, 32)                                                          \
  X(RandomDiceRoll, RandomDiceRollTrack, RandomDiceRollTrackImage, 28)                            \
  X(RangedWeaponFire, RangedWeaponFireTrack, RangedWeaponFireTrackImage, 64)                      \
  X(PassBall, PassBallTrack, PassBallTrackImage, 36)                                              \
  X(ReleaseFightToken, ReleaseFightTokenTrack, ReleaseFightTokenTrackImage, 32)                   \
  X(RideAround, RideAroundTrack, RideAroundTrackImage, 52)                                        \
  X(ScriptedAmbient, ScriptedAmbientTrack, ContextTrackImage, 28)                                 \
  X(SeekEntityPosition, SeekEntityPositionTrack, SeekEntityPositionTrackImage, 84)                \
  X(Sequence, SequenceTrack, SequenceTrackImage, 44)                                              \
  X(SetTarget, SetTargetTrack, ContextTrackImage, 28)                                             \
  X(SetHealth, SetHealthTrack, SetHealthTrackImage, 36)                                           \
  X(ChaseLoco, ChaseLocoTrack, ChaseLocoTrackImage, 44)                                           \
  X(SetStationary, SetStationaryTrack, ByteParamTrackImage, 32)                                   \
  X(SitDown, SitDownTrack, SitDownTrackImage, 40)                                                 \
  X(SetPedFlags, PedFlagsTrack, PedFlagsTrackImage, 36)                                           \
  X(SetEntityFlags, EntityFlagsTrack, EntityFlagsTrackImage, 36)                                  \
  X(SetVehicleEntityFlags, SetVehicleEntityFlagsTrack, EntityFlagsTrackImage, 36)                 \
  X(PedReset, PedResetTrack, ContextTrackImage, 28)                                               \
  X(SoundFX, SoundTrack, SoundTrackImage, 44)                                                     \
  X(SoundFXRecycle, SoundRecycleTrack, SoundRecycleTrackImage, 56)                                \
  X(DialogSoundFX, DialogSoundFXTrack, DialogSoundFXTrackImage, 56)                               \
  X(SoundFXParametric, SoundParametricTrack, SoundParametricTrackImage, 60)                       \
  X(SoundFX2D, SoundTrack2D, SoundTrack2DImage, 40)                                               \
  X(SoundLoop, SoundLoopTrack, SoundLoopTrackImage, 48)                                           \
  X(EmitterEnable, EmitterEnableTrack, SoundNameWordTrackImage, 36)                               \
  X(SoundTimedBankLoad, SoundTimedBankLoadTrack, SoundNameWordTrackImage, 36)                     \
  X(SpeechTrack, SpeechTrack, SpeechTrackImage, 76)                                               \
  X(SoundStream, SoundStreamTrack, SoundStreamTrackImage, 48)                                     \
  X(SoundPreloadStream, SoundPreloadStreamTrack, SoundPreloadStreamTrackImage, 48)                \
  X(SoundStreamFadeout, SoundStreamFadeoutTrack, SoundWordTrackImage, 32)                         \
  X(SoundPlayPreloadStream, PlayPreloadStreamTrack, SoundWordTrackImage, 32)                      \
  X(SoundAmbienceOn, SoundAmbienceOnTrack, ContextTrackImage, 28)                                 \
  X(SoundAmbienceOff, SoundAmbienceOffTrack, ContextTrackImage, 28)                               \
  X(SoundClearSpeechFilterTrack, SoundClearSpeechFilterTrack, ContextTrackImage, 28)              \
  X(SoundSetSpeechPriorityFilterTrack, SoundSetSpeechPriorityFilterTrack,                         \
    SpeechPriorityFilterTrackImage, 32)                                                           \
  X(SoundAddSpeechPriorityFilterTrack, SoundAddSpeechPriorityFilterTrack,                         \
    SpeechPriorityFilterTrackImage, 32)                                                           \
  X(SoundRemoveSpeechPriorityFilterTrack, SoundRemoveSpeechPriorityFilterTrack,                   \
    SpeechPriorityFilterTrackImage, 32)                                                           \
  X(StruggleButtonOn, StruggleButtonOnTrack, StruggleButtonOnTrackImage, 44)                      \
  X(StruggleButtonOff, StruggleButtonOffTrack, StruggleButtonOffTrackImage, 32)                   \
  X(SetPunishmentPoints, SetPunishmentPointsTrack, IntAmountTrackImage, 32)                       \
  X(HUDScreenFade, HudScreenFadeTrack, HudScreenFadeTrackImage, 36)                               \
  X(SoundCrowdCheer, CrowdCheerTrack, ContextTrackImage, 28)                                      \
  X(SoundCrowdBoo, CrowdBooTrack, ContextTrackImage, 28)                                          \
  X(SoundCrowdAddExcitement, CrowdExciteTrack, ContextTrackImage, 28)                             \
  X(SoundCrowdAddRelax, CrowdRelaxTrack, ContextTrackImage, 28)                                   \
  X(HudComponentVisibility, HUDComponentVisiblityTrack, HudComponentVisibilityTrackImage, 36)     \
  X(HudComponentFlashing, HUDComponentFlashingTrack, HudComponentFlashingTrackImage, 36)          \
  X(HUDFlashBlip, HUDFlashBlipTrack, HudWordTrackImage, 32)                                       \
  X(WeaponWheelOff, WeaponWheelOffTrack, HudWordTrackImage, 32)                                   \
  X(HudFlashMoney, HudFlashMoneyTrack, HudFlashMoneyTrackImage, 28)                               \
  X(HUDSetTagShape, HUDSetTagShapeTrack, HudWordTrackImage, 32)                                   \
  X(ForceFeedback, VibrationTrack, VibrationTrackImage, 44)                                       \
  X(RadarBlip, AddRadarBlipTrack, AddRadarBlipTrackImage, 60)                                     \
  X(AttributesForCash, AttributesForCashTrack, AttributesForCashTrackImage, 48)                   \
  X(AddMoney, AddMoneyTrack, FloatAmountTrackImage, 32)                                           \
  X(HoldState, HoldStateTrack, ContextTrackImage, 28)                                             \
  X(Spawn, SpawnTrack, SpawnTrackImage, 188)                                                      \
  X(SpecialIncrementCharge, SpecialIncrementChargeTrack, ChargeRateTrackImage, 36)                \
  X(SpecialIncreaseTrack, SpecialIncreaseTrack, IntAmountTrackImage, 32)                          \
  X(SprintIncrementCharge, SprintIncrementChargeTrack, ChargeRateTrackImage, 36)                  \
  X(SprintIncreaseTrack, SprintIncreaseTrack, SprintIncreaseTrackImage, 36)                       \
  X(SpecialPointsAddTrack, SpecialPointsAddTrack, IntAmountTrackImage, 32)                        \
  X(ComboCounterAddTrack, ComboCounterAddTrack, FloatAmountTrackImage, 32)                        \
  X(ComboCounterSetTrack, ComboCounterSetTrack, FloatAmountTrackImage, 32)                        \
  X(TransferComboToSpecialTrack, TransferComboToSpecialTrack, ContextTrackImage, 28)              \
  X(Sync, SyncTrack, SyncTrackImage, 68)                                                          \
  X(WorldAnchorSet, SetWorldAnchorTrack, ContextTrackImage, 28)                                   \
  X(AttemptAnchorToVehicle, AttemptAnchorToVehicleTrack, ContextTrackImage, 28)                   \
  X(DamageTarget, TargetDamageTrack, TargetDamageTrackImage, 52)                                  \
  X(Target, TargetFaceTrack, TargetFaceTrackImage, 76)                                            \
  X(TargetSync, TargetSyncTrack, TargetSyncTrackImage, 56)                                        \
  X(Teacher, TeacherTrack, ContextTrackImage, 28)                                                 \
  X(VehicleAnimation, VehicleAnimationTrack, VehicleAnimationTrackImage, 96)                      \
  X(PickUpBike, PickUpBikeTrack, PickUpBikeTrackImage, 32)                                        \
  X(VehicleAnimationParametric, VehicleAnimationParametricTrack, AnimationParametricTrackImage,   \
    96)                                                                                           \
  X(Wander, WanderTrack, WanderTrackImage, 48)                                                    \
  X(WarnTarget, WarnTargetTrack, WarnTargetTrackImage, 36)                                        \
  X(WarnTarget2, WarnTarget2Track, ContextTrackImage, 28)                                         \
  X(PropSetInTransition, PropSetInTransitionTrack, PropKeyTrackImage, 32)                         \
  X(PropAnimation, PropAnimationTrack, PropAnimationTrackImage, 104)                              \
  X(PropAnimationParametric, PropAnimationParametricTrack, PropParametricTrackImage, 100)         \
  X(PropTagEffect, PropTagEffectTrack, PropTagEffectTrackImage, 40)                               \
  X(PropTagged, PropTaggedTrack, PropTaggedTrackImage, 56)                                        \
  X(PropTagCompleted, PropTagCompletedTrack, PropBareTrackImage, 24)                              \
  X(PropEffect, PropEffectTrack, PropEffectTrackImage, 48)                                        \
  X(PropWeaponFire, PropWeaponFireTrack, PropWeaponFireTrackImage, 52)                            \
  X(PropInteract, PropInteractTrack, PropContextTrackImage, 28)                                   \
  X(PropFlags, PropFlagsTrack, PropFlagsTrackImage, 32)                                           \
  X(PlayOnProp, PlayOnPropTrack, SequenceTrackImage, 44)                                          \
  X(PropSetPedAction, PropSetPedActionTrack, SequenceTrackImage, 44)                              \
  X(PropGeometry, PropGeometryTrack, PropGeometryTrackImage, 60)                                  \
  X(PropEntityFlagsTrack, PropEntityFlagsTrack, PendingTrackImage<24>, 24)                        \
  X(PropRotateProxy, PropRotateProxyTrack, PropRotateProxyTrackImage, 36)                         \
  X(PropCollision, PropCollisionTrack, PropCollisionTrackImage, 536)                              \
  X(GameTimer, GameTimerTrack, GameTimerTrackImage, 44)                                           \
  X(CameraFreeze, CameraFreezeTrack, CameraFreezeTrackImage, 32)                                  \
  X(GuardLoco, GuardLocoTrack, GuardLocoTrackImage, 56)                                           \
  X(KeepDistanceLoco, KeepDistanceLocoTrack, KeepDistanceLocoTrackImage, 40)                      \
  X(TetherLoco, TetherLocoTrack, TetherLocoTrackImage, 208)                                       \
  X(GenerateDynamicPOI, GenerateDynamicPOITrack, GenerateDynamicPOITrackImage, 32)                \
  X(JoinDynamicPOI, JoinDynamicPOITrack, ContextTrackImage, 28)                                   \
  X(WaitForTargetLoco, WaitForTargetLocoTrack, WaitForTargetLocoTrackImage, 72)                   \
  X(ClearObjectives, ClearObjectivesTrack, ContextTrackImage, 28)                                 \
  X(CircleAroundTargetLoco, CircleAroundTargetLocoTrack, CircleAroundTargetLocoTrackImage, 40)    \
  X(OnBikeDash, OnBikeDashTrack, OnBikeDashTrackImage, 48)                                        \
  X(RailDriver, RailDriverTrack, RailDriverTrackImage, 76)                                        \
  X(FleeObjective, FleeObjectiveTrack, FleeObjectiveTrackImage, 32)                               \
  X(SeekToPickup, SeekToPickupTrack, ContextTrackImage, 28)                                       \
  X(SetActionTimer, SetActionTimerTrack, SetActionTimerTrackImage, 32)                            \
  X(SetPosRot, SetPosRotTrack, SetPosRotTrackImage, 44)                                           \
  X(PropSetUsageState, PropSetUsageStateTrack, PropSetUsageStateTrackImage, 36)                   \
  X(PropReleaseUsageState, PropReleaseUsageStateTrack, ContextTrackImage, 28)                     \
  X(NotifyOnSightPlayer, NotifyOnSightPlayerTrack, ContextTrackImage, 28)                         \
  X(NotifyOnHear, NotifyOnHearTrack, ContextTrackImage, 28)                                       \
  X(SetInStealthProp, SetInStealthPropTrack, SetInStealthPropTrackImage, 32)                      \
  X(JumpLoco, JumpLocoTrack, JumpLocoTrackImage, 48)                                              \
  X(RatLoco, RatLocoTrack, RatLocoTrackImage, 120)                                                \
  X(ShopSetState, ShopSetStateTrack, IntAmountTrackImage, 32)                                     \
  X(SeekToSnow, SeekToSnowTrack, SeekToSnowTrackImage, 44)                                        \
  X(PlayCatchObjective, PlayCatchObjectiveTrack, BallObjectiveTrackImage, 32)                     \
  X(PassBallObjective, PassBallObjectiveTrack, BallObjectiveTrackImage, 32)                       \
  X(ReceiveBallObjective, ReceiveBallObjectiveTrack, BallObjectiveTrackImage, 32)                 \
  X(RecruitAlly, RecruitAllyTrack, ContextTrackImage, 28)                                         \
  X(DismissAlly, DismissAllyTrack, ContextTrackImage, 28)                                         \
  X(NeverOffscreen, NeverOffscreenTrack, ByteParamTrackImage, 32)                                 \
  X(Socialize, SocializeTrack, ContextTrackImage, 28)                                             \
  X(SocializeActionComplete, SocializeActionCompleteTrack, ContextTrackImage, 28)                 \
  X(PlayerSocializing, PlayerSocializingTrack, PlayerSocializingTrackImage, 40)                   \
  X(SetEmotionTowardsTarget, SetEmotionTowardsTargetTrack, SocialIntTrackImage, 32)               \
  X(SetEmotionTowardsPlayer, SetEmotionTowardsPlayerTrack, SocialIntTrackImage, 32)               \
  X(SetWantsToSocializeWithTarget, SetWantsToSocializeWithTargetTrack,                            \
    SetWantsToSocializeWithTargetTrackImage, 40)                                                  \
  X(CreateGiftRewardPickup, CreateGiftRewardPickupTrack, ContextTrackImage, 28)                   \
  X(TargetNearestCar, TargetNearestCarTrack, ContextTrackImage, 28)                               \
  X(TargetPlayer, TargetPlayerTrack, ContextTrackImage, 28)                                       \
  X(SetOverheadIcon, SetOverheadIconTrack, SetOverheadIconTrackImage, 36)                         \
  X(AcceptGift, AcceptGiftTrack, ContextTrackImage, 28)                                           \
  X(RemoveItem, RemoveItemTrack, GiftWordTrackImage, 32)                                          \
  X(StatSetAsInt, StatSetAsIntTrack, StatSetTrackImage, 40)                                       \
  X(StatSetAsFloat, StatSetAsFloatTrack, StatSetTrackImage, 40)                                   \
  X(StatAddToInt, StatAddToIntTrack, StatSetTrackImage, 40)                                       \
  X(StatAddToFloat, StatAddToFloatTrack, StatSetTrackImage, 40)                                   \
  X(ClearCurrentStimulus, ClearCurrentStimulusTrack, ContextTrackImage, 28)                       \
  X(SetTargetSemaphore, SetTargetSemaphoreTrack, SetTargetSemaphoreTrackImage, 32)                \
  X(EvadeGrenade, EvadeGrenadeTrack, EvadeGrenadeTrackImage, 72)                                  \
  X(EvadeProjectile, EvadeProjectileTrack, EvadeProjectileTrackImage, 92)                         \
  X(RecruitAllySelf, RecruitAllySelfTrack, RecruitAllySelfTrackImage, 32)                         \
  X(DismissAllySelf, DismissAllySelfTrack, ContextTrackImage, 28)                                 \
  X(ActionRegisterButtonHistory, ActionRegisterButtonHistoryTrack,                                \
    ActionRegisterButtonHistoryTrackImage, 52)                                                    \
  X(SetMyTargetToMyLeadersTarget, SetMyTargetToMyLeadersTargetTrack, ContextTrackImage, 28)       \
  X(AttackMyLeadersTarget, AttackMyLeadersTargetTrack, AttackMyLeadersTargetTrackImage, 32)       \
  X(SeekToSurface, SeekToSurfaceTrack, ContextTrackImage, 28)                                     \
  X(BalanceMeter, BalanceMeterTrack, BalanceMeterTrackImage, 60)                                  \
  X(PropAlterObstacle, PropAlterObstacleTrack, PropByteTrackImage, 32)                            \
  X(TutorialShowMessage, CTutorialShowMessageTrack, TutorialShowMessageTrackImage, 36)            \
  X(TutorialCompleteActive, CTutorialCompleteActiveTrack, TutorialCompleteActiveTrackImage, 28)   \
  X(TutorialPause, CTutorialPauseTrack, TutorialTrackImage, 32)                                   \
  X(TutorialStart, CTutorialStartTrack, TutorialTrackImage, 32)                                   \
  X(PedSetConversationStance, PedSetConversationStanceTrack, PedSetConversationStanceTrackImage,  \
    40)                                                                                           \
  X(CameraGetParametric, CameraGetParametricTrack, AxisParametricTrackImage, 32)                  \
  X(OffsetCameraMirror180, OffsetCameraMirror180Track, ContextTrackImage, 28)                     \
  X(SetCanAcceptGift, SetCanAcceptGiftTrack, SetCanAcceptGiftTrackImage, 36)                      \
  X(DisableMoveOutOfWay, DisableMoveOutOfWayTrack, ContextTrackImage, 28)                         \
  X(EquipRangedWeapon, EquipRangedWeaponTrack, ContextTrackImage, 28)                             \
  X(CameraShot, CameraShotTrack, CameraShotTrackImage, 36)                                        \
  X(CameraShake, CameraShakeTrack, CameraShakeTrackImage, 92)                                     \
  X(Cinematic, CinematicTrack, CinematicTrackImage, 52)                                           \
  X(DialogLine, DialogLineTrack, DialogLineTrackImage, 104)                                       \
  X(DialogAnimation, DialogAnimationTrack, DialogAnimationTrackImage, 96)                         \
  X(DialogShot, DialogShotTrack, DialogShotTrackImage, 48)                                        \
  X(FacialEye, FacialEyeTrack, FacialEyeTrackImage, 44)                                           \
  X(FacialEyeLid, FacialEyeLidTrack, FacialValueTrackImage, 40)                                   \
  X(FacialEyeBrow, FacialEyeBrowTrack, FacialValueTrackImage, 40)                                 \
  X(FacialMouth, FacialMouthTrack, FacialValueTrackImage, 40)                                     \
  X(Menu, MenuTrack, MenuTrackImage, 24)                                                          \
  X(Script, ScriptTrack, ScriptTrackImage, 64)                                                    \
  X(ScreenFxDizzyTrack, ScreenFxDizzyTrack, PendingTrackImage<24>, 24)                            \
  X(CameraPath, CameraPathTrack, CameraPathTrackImage, 40)                                        \
  X(CameraCutscenePath, CameraCutscenePathTrack, CameraCutscenePathTrackImage, 44)                \
  X(TextLine, TextLineTrack, TextLineTrackImage, 32)                                              \
  X(Text, TextTrack, TextTrackImage, 68)                                                          \
  X(TextGood, DrawTextTrack, DrawTextTrackImage, 36)                                              \
  X(CameraXYZ, CameraXYZTrack, CameraXYZTrackImage, 104)                                          \
  X(CameraFadeSetup, CameraFadeSetupTrack, CameraFadeSetupTrackImage, 40)                         \
  X(WeaponAnimation, WeaponAnimationTrack, WeaponAnimationTrackImage, 496)                        \
  X(WeaponCollision, WeaponCollisionTrack, WeaponCollisionTrackImage, 560)                        \
  X(WeaponFire, WeaponFireTrack, WeaponFireTrackImage, 76)                                        \
  X(WeaponFireSpecificOrientation, WeaponFireSpecificOrientationTrack,                            \
    WeaponFireSpecificOrientationTrackImage, 88)                                                  \
  X(WeaponImpulse, WeaponImpulseTrack, WeaponImpulseTrackImage, 36)                               \
  X(WeaponTargetImpulse, WeaponTargetImpulseTrack, WeaponTargetImpulseTrackImage, 44)             \
  X(WeaponMinigameImpulse, WeaponMinigameImpulseTrack, WeaponMinigameImpulseTrackImage, 60)       \
  X(ExtinguisherFire, ExtinguisherFireTrack, WeaponSprayTrackImage, 40)                           \
  X(PoisonSprayFire, PoisonSprayFireTrack, WeaponSprayTrackImage, 40)                             \
  X(WeaponFX, WeaponFXTrack, WeaponFXTrackImage, 48)                                              \
  X(WeaponIncrementCharge, WeaponIncrementChargeTrack, ContextTrackImage, 28)                     \
  X(WeaponSetCharge, WeaponSetChargeTrack, WeaponWordTrackImage, 32)                              \
  X(PropStartLife, PropStartLifeTrack, WeaponContextTrackImage, 28)                               \
  X(WeaponFireRotation, WeaponFireRotationTrack, WeaponFireVectorTrackImage, 40)                  \
  X(WeaponFireOffset, WeaponFireOffsetTrack, WeaponFireVectorTrackImage, 40)                      \
  X(WeaponFireStartOffset, WeaponFireStartOffsetTrack, WeaponFireVectorTrackImage, 40)            \
  X(AmmoChange, AmmoChangeTrack, WeaponWordTrackImage, 32)                                        \
  X(SetWeaponInfo, SetWeaponInfoTrack, SetWeaponInfoTrackImage, 80)                               \
  X(AmmoAttachment, AmmoAttachmentTrack, AmmoAttachmentTrackImage, 52)                            \
  X(ProjectilePickup, ProjectilePickupTrack, WeaponContextTrackImage, 28)                         \
  X(WeaponFireFrisbee, WeaponFireFrisbeeTrack, WeaponFireFrisbeeTrackImage, 48)                   \
  X(TargetLock, CPedTargetLockTrack, WeaponByteTrackImage, 32)                                    \
  X(ExecuteOnTarget, ExecuteOnTargetTrack, SequenceTrackImage, 44)                                \
  X(Trace, CTraceTrack, PrintTrackImage, 36)                                                      \
  X(PropPickup, PropPickupTrack, PropContextTrackImage, 28)                                       \
  X(PropAttach, PropAttachTrack, PropAttachTrackImage, 40)                                        \
  X(PropSetSocket, PropSetSocketTrack, PropSetSocketTrackImage, 40)                               \
  X(PropDetach, PropDetachTrack, PropDetachTrackImage, 36)                                        \
  X(PropAttachEx, PropAttachExTrack, PropAttachExTrackImage, 44)                                  \
  X(PropDetachEx, PropDetachExTrack, PropKeyTrackImage, 32)                                       \
  X(PropAttachToProp, PropAttachToPropTrack, PropAttachToPropTrackImage, 48)                      \
  X(PropRemoveAttachment, PropRemoveAttachmentTrack, PropKeyTrackImage, 32)                       \
  X(PropScatterAttachment, PropScatterAttachmentTrack, PropScatterAttachmentTrackImage, 64)       \
  X(PropGetDesired, PropGetDesiredTrack, PropContextTrackImage, 28)                               \
  X(PropSetDesired, PropSetDesiredTrack, PropSetDesiredTrackImage, 36)                            \
  X(PropSpawn, PropSpawnTrack, PropSpawnTrackImage, 36)                                           \
  X(UpdateFirstPerson, UpdateFirstPersonTrack, UpdateFirstPersonTrackImage, 108)                  \
  X(RenderFirstPerson, RenderFirstPersonTrack, RenderFirstPersonTrackImage, 40)                   \
  X(CameraIrisControl, CameraIrisControlTrack, CameraIrisControlTrackImage, 52)                   \
  X(CameraSet, SetCameraTrack, SetCameraTrackImage, 40)                                           \
  X(CameraLock, CameraLockTrack, CameraLockTrackImage, 32)                                        \
  X(CameraSetDesiredActive, CameraSetDesiredActiveTrack, CameraSetDesiredActiveTrackImage, 28)    \
  X(CameraZoomControl, CameraZoomControlTrack, CameraZoomControlTrackImage, 80)                   \
  X(CameraSetLimit, CameraSetLimitTrack, CameraSetLimitTrackImage, 64)                            \
  X(CameraFade, CameraFadeTrack, CameraFadeTrackImage, 36)                                        \
  X(SetWeaponFlags, SetWeaponFlagsTrack, SetWeaponFlagsTrackImage, 36)                            \
  X(WeaponSpawnDamageEffect, WeaponSpawnDamageEffectTrack, TrackBaseImage, 24)                    \
  X(WeaponSetNextDamageLevel, WeaponSetNextDamageLevelTrack, TrackBaseImage, 24)                  \
  X(SetSocialWaitTime, SetSocialWaitTimeTrack, SocialIntTrackImage, 32)                           \
  X(AISocialSpeechEvent, AISocialSpeechEventTrack, SocialSpeechEventTrackImage, 60)               \
  X(PlayerSocialSpeechEvent, PlayerSocialSpeechEventTrack, SocialSpeechEventTrackImage, 60)       \
  X(SoundFadeWithCamera, SoundFadeWithCameraTrack, SoundFadeWithCameraTrackImage, 32)             \
  X(MusicAllowPlayDuringCutscenes, MusicAllowPlayDuringCutscenesTrack, SoundWordTrackImage, 32)   \
  X(StopSocializing, StopSocializingTrack, ContextTrackImage, 28)                                 \
  X(IncKissCount, IncKissCountTrack, ContextTrackImage, 28)                                       \
  X(GiveArmorBonus, GiveArmorBonusTrack, GiveArmorBonusTrackImage, 32)                            \
  X(GiveItemToPlayer, GiveItemToPlayerTrack, GiveItemToPlayerTrackImage, 36)                      \
  X(BeamMoveToSafePos, BeamMoveToSafePosTrack, BeamMoveToSafePosTrackImage, 80)                   \
  X(BeamOrientToSafeHeading, BeamOrientToSafeHeadingTrack, BeamOrientToSafeHeadingTrackImage, 56) \
  X(ClearCurrentObjective, ClearCurrentObjectiveTrack, ObjectiveKindTrackImage, 32)               \
  X(WeaponFireAmmo, WeaponFireAmmoTrack, WeaponFireAmmoTrackImage, 32)                            \
  X(WeaponScale, WeaponScaleTrack, WeaponScaleTrackImage, 64)                                     \
  X(PropUseText, PropUseTextTrack, PropUseTextTrackImage, 32)                                     \
  X(CameraLookatPlayer, CameraLookatPlayerTrack, CameraLookatPlayerTrackImage, 32)                \
  X(PropSetTargetSocket, PropSetTargetSocketTrack, PropSetTargetSocketTrackImage, 28)             \
  X(TargetOverrideReset, TargetOverrideResetTrack, ContextTrackImage, 28)                         \
  X(TargetAttackRightsAcquire, TargetAttackRightsAcquireTrack, BareTrackImage, 24)                \
  X(TargetAttackRightsRelease, TargetAttackRightsReleaseTrack, BareTrackImage, 24)                \
  X(TandemHelperClear, TandemHelperClearTrack, TrackBaseImage, 24)                                \
  X(NotifyOnMissionCritical, NotifyOnMissionCriticalTrack, NotifyOnMissionCriticalTrackImage, 32) \
  X(EndMission, EndMissionTrack, EndMissionTrackImage, 32)                                        \
  X(AnimationDriverRotation, AnimationDriverRotationTrack, TurnDriverTrackImage, 60)              \
  X(HeadtrackGetParametric, HeadtrackGetParametricTrack, AxisParametricTrackImage, 32)            \
  X(ClearLastVehicleUsed, ClearLastVehicleUsedTrack, ContextTrackImage, 28)                       \
  X(CameraSetSafeZone, CameraSetSafeZoneTrack, CameraSetSafeZoneTrackImage, 56)                   \
  X(CameraSetStartPointPullback, CameraSetStartPointPullbackTrack,                                \
    CameraSetStartPointPullbackTrackImage, 36)                                                    \
  X(RemoveAllQueuedSpeech, RemoveAllQueuedSpeechTrack, RemoveAllQueuedSpeechTrackImage, 32)       \
  X(DialogJointDriver, DialogJointDriverTrack, DialogJointDriverTrackImage, 128)                  \
  X(DialogActionNodeRequest, DialogActionNodeRequestTrack, DialogActionNodeRequestTrackImage, 48) \
  X(TetherToTarget, TetherToTarget, TetherToTargetTrackImage, 32)                                 \
  X(TetherClear, TetherClear, ContextTrackImage, 28)                                              \
  X(DialogAttachedEffect, DialogAddAttachedEffectTrack, DialogAddAttachedEffectTrackImage, 48)    \
  X(DialogFxDecal, DialogFXDecalTrack, DialogFXDecalTrackImage, 48)                               \
  X(SetAllyState, SetAllyStateTrack, AllyValueTrackImage, 28)                                     \
  X(SetAllyMorale, SetAllyMoraleTrack, AllyValueTrackImage, 28)                                   \
  X(SetMotionIntention, SetMotionIntentionTrack, SetMotionIntentionTrackImage, 32)                \
  X(CleanupDeadSoundLoops, CleanupDeadSoundLoopsTrack, ContextTrackImage, 28)                     \
  X(TargetClear, TargetClearTrack, ContextTrackImage, 28)                                         \
  X(PropAttemptDoorTransition, PropAttemptDoorTransitionTrack, PropBareTrackImage, 24)            \
  X(SaveGameTrack, SaveGameTrack, ContextTrackImage, 28)                                          \
  X(SpeechStartTrack, SpeechStartTrack, ContextTrackImage, 28)                                    \
  X(SpineControl, SpineControlTrack, SpineControlTrackImage, 40)                                  \
  X(SpineControlDisable, SpineControlDisableTrack, SpineControlDisableTrackImage, 36)             \
  X(SpineControlSetTarget, SpineControlSetTargetTrack, SpineControlSetTargetTrackImage, 36)       \
  X(SelectBestDirTossTarget, SelectBestDirTossTargetTrack, WeaponSpareByteTrackImage, 28)         \
  X(PropAttachPropAnimation, PropAttachPropAnimationTrack, PropHungAnimationTrackImage, 116)      \
  X(PropAnimAttachToPropAnim, PropAnimAttachToPropAnimTrack, PropAnimHangTrackImage, 52)          \
  X(PropAnimRemoveAttachment, PropAnimRemoveAttachmentTrack, PropAnimUnhangTrackImage, 40)        \
  X(PropTransferOwnership, PropTransferOwnershipTrack, PropOneByteTrackImage, 28)                 \
  X(RewardPlayer, RewardPlayerTrack, ContextTrackImage, 28)                                       \
  X(GivePlayerReward, GivePlayerRewardTrack, ContextTrackImage, 28)                               \
  X(AddBlip, AddBlipTrack, ContextTrackImage, 28)                                                 \
  X(ClearBlip, ClearBlipTrack, ContextTrackImage, 28)                                             \
  X(SlingerObjective, SlingerObjectiveTrack, BallObjectiveTrackImage, 32)                         \
  X(WeaponRemoveCollisionProjectile, WeaponRemoveCollisionProjectileTrack, TrackBaseImage, 24)    \
  X(CompletionDisplay, CompletionDisplayTrack, CompletionDisplayTrackImage, 48)                   \
  X(GivePunishmentPointsToPlayer, GivePunishmentPointsToPlayerTrack, PunishmentPointsTrackImage,  \
    36)                                                                                           \
  X(WeaponPlayerFireAutoTarget, WeaponPlayerFireAutoTargetTrack, WeaponByteTrackImage, 32)        \
  X(usePelvisForHealthMeter, usePelvisForHealthMeterTrack, UsePelvisForHealthMeterTrackImage, 40) \
  X(AttackTimerReset, AttackTimerResetTrack, AttackTimerResetTrackImage, 32)                      \
  X(PunishableTargetThreatened, PunishableTargetThreatenedTrack, ContextTrackImage, 28)           \
  X(CancelConversation, CancelConversationTrack, CancelConversationTrackImage, 24)                \
  X(RegisterAsGirlfriend, RegisterAsGirlfriendTrack, RegisterAsGirlfriendTrackImage, 32)          \
  X(DeteriorateAttitudeToTarget, DeteriorateAttitudeToTargetTrack, ContextTrackImage, 28)         \
  X(SetTargetAsGrappleTarget, SetTargetAsGrappleTargetTrack, SetTargetAsGrappleTargetTrackImage,  \
    64)                                                                                           \
  X(PropSaveLockerState, PropSaveLockerStateTrack, PropBareTrackImage, 24)                        \
  X(ChangeDay, ChangeDayTrack, ChangeDayTrackImage, 32)

// Attribute sets, registered after the tracks into the same registry.
#define ACT_BUTES_KINDS(X)                                                  \
  X(FightCamButes, FightCamButes, ButesImage<208>, 208)                     \
  X(CoasterCamButes, CoasterCamButes, ButesImage<136>, 136)                 \
  X(VehicleCamButes, VehicleCamButes, ButesImage<136>, 136)                 \
  X(FollowCam3Butes, FollowCam3Butes, ButesImage<248>, 248)                 \
  X(DodgeballCamButes, DodgeballCamButes, ButesImage<64>, 64)               \
  X(DodgeballPhysicsButes, DodgeballPhysicsButes, ButesImage<84>, 84)       \
  X(DodgeballAIButes, DodgeballAIButes, ButesImage<188>, 188)               \
  X(DodgeballAIRampButes, DodgeballAIRampButes, ButesImage<40>, 40)         \
  X(DodgeballGameButes, DodgeballGameButes, ButesImage<92>, 92)             \
  X(AIButes, AIButes, ButesImage<168>, 168)                                 \
  X(FightCollisionButes, FightCollisionButes, ButesImage<72>, 72)           \
  X(ButtonTriggerButes, ButtonTriggerButes, ButesImage<40>, 40)             \
  X(TimePeriodButes, TimePeriodButes, TimePeriodButesImage, 56)             \
  X(TimeCycleButes, TimeCycleButes, TimeCycleButesImage, 44)                \
  X(DodgeballArenaButes, DodgeballArenaButes, ButesImage<52>, 52)           \
  X(DebugPlayerButes, DebugPlayerButes, ButesImage<48>, 48)                 \
  X(PlayerButes, PlayerButes, ButesImage<292>, 292)                         \
  X(FrisbeeButes, FrisbeeButes, ButesImage<64>, 64)                         \
  X(FirstPersonCamButes, FirstPersonCamButes, ButesImage<60>, 60)           \
  X(OffsetCamButes, OffsetCamButes, ButesImage<156>, 156)                   \
  X(ProjectileButes, ProjectileButes, ProjectileButesImage, 344)            \
  X(CrosshairButes, CrosshairButes, ButesImage<68>, 68)                     \
  X(ActionMapButes, ActionMapButes, ButesImage<104>, 104)                   \
  X(PickupButes, PickupButes, ButesImage<48>, 48)                           \
  X(ObjectButes, ObjectButes, ObjectButesImage, 164)                        \
  X(CinematicButes, CinematicButes, ButesImage<92>, 92)                     \
  X(MenuButes, MenuButes, ButesImage<140>, 140)                             \
  X(CinematicShotButes, CinematicShotButes, ButesImage<84>, 84)             \
  X(CinematicShotGroupButes, CinematicShotGroupButes, ButesImage<64>, 64)   \
  X(StimulusButes, StimulusButes, ButesImage<56>, 56)                       \
  X(PunishmentButes, PunishmentButes, ButesImage<48>, 48)                   \
  X(PropButes, PropButes, ButesImage<144>, 144)                             \
  X(PropExtraButes, PropExtraButes, ButesImage<68>, 68)                     \
  X(PickupListButes, PickupListButes, ButesImage<80>, 80)                   \
  X(BikeButes, BikeButes, ButesImage<140>, 140)                             \
  X(PhotoButes, PhotoButes, ButesImage<136>, 136)                           \
  X(TaggingButes, TaggingButes, ButesImage<64>, 64)                         \
  X(SurfaceSoundRangeButes, SurfaceSoundRangeButes, ButesImage<288>, 288)   \
  X(AreaTransitionButes, AreaTransitionButes, ButesImage<40>, 40)           \
  X(TrafficButes, TrafficButes, ButesImage<40>, 40)                         \
  X(PlayerAwarenessButes, PlayerAwarenessButes, ButesImage<56>, 56)         \
  X(StoreCamButes, StoreCamButes, ButesImage<52>, 52)                       \
  X(SoccerPButes, SoccerPButes, ButesImage<92>, 92)                         \
  X(RadarButes, RadarButes, ButesImage<48>, 48)                             \
  X(ArmWrestlingButes, ArmWrestlingButes, ButesImage<40>, 40)               \
  X(MiscGameButes, MiscGameButes, ButesImage<28>, 28)                       \
  X(ArcadeRaceCameraButes, ArcadeRaceCameraButes, ButesImage<36>, 36)       \
  X(GlobalSpineControlButes, GlobalSpineControlButes, ButesImage<124>, 124) \
  X(SpineControlWeightButes, SpineControlWeightButes, ButesImage<72>, 72)

// Conditions, in registration order.
#define ACT_CONDITION_KINDS(X)                                                                     \
  X(CameraAllowScriptedChange, ConditionCameraAllowScriptedChange, ConditionBaseImage, 4)          \
  X(WeaponDesired, ConditionWeaponDesired, ConditionWeaponNameImage, 16)                           \
  X(WeaponDesiredSocket, ConditionWeaponDesiredSocket, ConditionTwoKeysImage, 12)                  \
  X(WeaponDesiredIsEquiped, ConditionWeaponDesiredIsEquiped, ConditionBaseImage, 4)                \
  X(WeaponDesiredIsFocusWeapon, ConditionWeaponDesiredIsFocusWeapon, ConditionByteImage, 8)        \
  X(WeaponEquiped, ConditionWeaponEquiped, ConditionWeaponEquipedImage, 16)                        \
  X(WeaponEquipedType, ConditionWeaponEquipedType, ConditionIntByteImage, 12)                      \
  X(WeaponEquipedSocket, ConditionWeaponEquipedSocket, ConditionWeaponSocketImage, 16)             \
  X(WeaponLast, ConditionLastWeapon, ConditionWeaponNameImage, 16)                                 \
  X(WeaponDamaged, ConditionWeaponDamaged, ConditionBaseImage, 4)                                  \
  X(WeaponAmmo, ConditionWeaponAmmo, ConditionWeaponAmmoImage, 16)                                 \
  X(WeaponCount, ConditionWeaponCount, ConditionWeaponCountImage, 20)                              \
  X(PropAttached, ConditionPropAttached, ConditionNameImage12, 12)                                 \
  X(WeaponModelRequest, ConditionWeaponModelRequest, ConditionWeaponRequestImage, 12)              \
  X(CollisionWeaponType, ConditionCollisionWeaponType, ConditionCollisionWeaponImage, 20)          \
  X(AltWeaponCollisionType, ConditionAltWeaponCollisionType, ConditionBaseImage, 4)                \
  X(DamageFromExplosion, ConditionDamageFromExplosion, ConditionBaseImage, 4)                      \
  X(DamageFromBurningFire, ConditionDamageFromBurningFire, ConditionBaseImage, 4)                  \
  X(FireInRange, ConditionFireInRange, ConditionFloatImage, 8)                                     \
  X(WeaponIsThrowable, ConditionWeaponIsThrowable, ConditionBaseImage, 4)                          \
  X(CameraBlending, ConditionCameraBlending, ConditionBaseImage, 4)                                \
  X(TargetProp, ConditionTargetProp, ConditionTargetPropImage, 44)                                 \
  X(WeaponNeedInit, ConditionWeaponNeedInit, ConditionBaseImage, 4)                                \
  X(WeaponIsInventory, ConditionWeaponIsInventory, ConditionBaseImage, 4)                          \
  X(WeaponHudActive, ConditionWeaponHudActive, ConditionBaseImage, 4)                              \
  X(WeaponHudLocked, ConditionWeaponHudLocked, ConditionBaseImage, 4)                              \
  X(WeaponWheelOn, ConditionWeaponWheelOn, ConditionBaseImage, 4)                                  \
  X(HudComponentVisible, ConditionHudComponentVisible, ConditionRecordImage<8>, 8)                 \
  X(PropLifeTime, ConditionPropLifeTime, ConditionFloatCompareImage, 12)                           \
  X(PropSpecialState, ConditionPropSpecialState, ConditionIntImage, 8)                             \
  X(PropTargetHeight, ConditionPropTargetHeight, ConditionPropHeightImage, 16)                     \
  X(TargetProjectile, ConditionTargetProjectile, ConditionTargetProjectileImage, 20)               \
  X(CameraDesired, ConditionCameraDesired, ConditionRecordImage<8>, 8)                             \
  X(CameraActive, ConditionCameraActive, ConditionRecordImage<8>, 8)                               \
  X(CameraLocked, ConditionCameraLocked, ConditionBaseImage, 4)                                    \
  X(CameraInWidescreen, ConditionCameraInWidescreen, ConditionBaseImage, 4)                        \
  X(ButtonState, ConditionButtonState, ConditionRecordImage<12>, 12)                               \
  X(CameraDesiredReset, ConditionCameraDesiredReset, ConditionBaseImage, 4)                        \
  X(HasEnoughCash, ConditionHasCash, ConditionFloatImage, 8)                                       \
  X(EvaluatedEntityType, ConditionEvaluatedEntityType, ConditionNameCacheImage, 12)                \
  X(GetProjectileOwner, ConditionGetProjectileOwner, ConditionBaseImage, 4)                        \
  X(GetPassingPed, ConditionGetPassingPed, ConditionByteImage, 8)                                  \
  X(EntityIsModel, ConditionEntityIsModel, ConditionNameCacheImage, 12)                            \
  X(EntitySpeed, ConditionEntitySpeed, ConditionFloatCompareImage, 12)                             \
  X(CatchProjectile, CatchProjectileCond, ConditionCatchProjectileImage, 36)                       \
  X(AttackPower, AttackPowerCond, ConditionFloatCompareImage, 12)                                  \
  X(PropTargetInteractive, ConditionTargetInteractiveProp, ConditionInteractivePropImage, 24)      \
  X(PedNearPropSocket, ConditionPedNearPropSocket, ConditionPropSocketImage, 36)                   \
  X(PropHealth, ConditionPropHealth, ConditionFloatCompareImage, 12)                               \
  X(PropIsPlaying, ConditionPropIsPlaying, ConditionIsPlayingImage, 12)                            \
  X(PropFlags, ConditionPropFlags, ConditionIntImage, 8)                                           \
  X(PropTagPercentage, ConditionPropTagPercentage, ConditionFloatCompareImage, 12)                 \
  X(PropModelLoaded, ConditionPropModelLoaded, ConditionKeyByteImage, 12)                          \
  X(ActionNodePlayTime, ConditionActionNodePlayTime, ConditionFloatCompareImage, 12)               \
  X(ActionNodePlayTimePast, ConditionActionNodePlayTimePast, ConditionBaseImage, 4)                \
  X(ActionRequest, ConditionActionIntentionActionRequest, ConditionActionRequestImage, 24)         \
  X(ActionNodeRequest, ConditionIntentionActionNodeRequest, ConditionBaseImage, 4)                 \
  X(ActionRequestButton, ConditionActionRequestButton, ConditionActionRequestImage, 24)            \
  X(AcquireAuthorityFocus, ConditionAcquireAuthorityFocus, ConditionBaseImage, 4)                  \
  X(AcquireFactionFocus, ConditionAcquireFactionFocus, ConditionBaseImage, 4)                      \
  X(AcquirePOI, ConditionAcquirePOI, ConditionFloatImage, 8)                                       \
  X(AcquirePunishableTarget, ConditionAcquirePunishableTarget, ConditionBaseImage, 4)              \
  X(AcquireRandomTargetInGroup, ConditionAcquireRandomTargetInGroup, ConditionBaseImage, 4)        \
  X(AcquireFocus, ConditionAcquireFocus, ConditionBaseImage, 4)                                    \
  X(AcquireTarget, ConditionAcquireTarget, ConditionBaseImage, 4)                                  \
  X(AIConditionGroup, ConditionAIConditionGroup, ConditionGroupImage, 8)                           \
  X(AIIsPlaying, ConditionAIIsPlaying, ConditionIsPlayingImage, 12)                                \
  X(AnimationGroupLoaded, ConditionAnimationGroupLoaded, ConditionAnimGroupLoadedImage, 16)        \
  X(AnimationParametric, ConditionAnimationParametric, ConditionFloatCompareImage, 12)             \
  X(CutsceneSoundLoaded, ConditionCutsceneSoundLoaded, ConditionIntImage, 8)                       \
  X(IsMusicStreamLoaded, ConditionIsMusicStreamLoaded, ConditionIntImage, 8)                       \
  X(IsSoundBankLoaded, ConditionIsSoundBankLoaded, ConditionSoundBankImage, 12)                    \
  X(IsSpeechBusy, ConditionIsSpeechBusy, ConditionByteImage, 8)                                    \
  X(IsSpeechPreloaded, ConditionIsSpeechPreloaded, ConditionSpeechPreloadedImage, 16)              \
  X(IsSpeechStreamFree, ConditionIsSpeechStreamFree, ConditionBaseImage, 4)                        \
  X(HasSpeechEvent, ConditionHasSpeechEvent, ConditionIntImage, 8)                                 \
  X(Attacked, ConditionAttacked, ConditionFloatImage, 8)                                           \
  X(AttackRole, ConditionAttackRole, ConditionIntImage, 8)                                         \
  X(AttackPhase, ConditionAttackPhase, ConditionAttackPhaseImage, 12)                              \
  X(AttackTimer, ConditionAttackTimerPlayTime, ConditionTimerImage, 16)                            \
  X(AttacksDisabled, ConditionAttacksDisabled, ConditionBaseImage, 4)                              \
  X(BlockTimer, ConditionBlockTimerPlayTime, ConditionTimerImage, 16)                              \
  X(EvadeTimer, ConditionEvadeTimerPlayTime, ConditionTimerImage, 16)                              \
  X(CollisionStart, ConditionCollisionStart, ConditionBaseImage, 4)                                \
  X(CharacterSize, ConditionCharacterSize, ConditionIntImage, 8)                                   \
  X(TargetRelativeCharacterSize, ConditionTargetRelativeCharacterSize, ConditionOpThenIntImage,    \
    12)                                                                                            \
  X(HitReactionEnd, ConditionHitReactionEnd, ConditionBaseImage, 4)                                \
  X(ConditionFlag, ConditionCollisionFlag, ConditionKeyImage, 8)                                   \
  X(ConditionGroup, ConditionGroupCondition, ConditionGroupImage, 8)                               \
  X(Controller, ConditionController, ConditionControllerImage, 8)                                  \
  X(DistToTarget, ConditionDistToTarget, ConditionFloatImage, 8)                                   \
  X(EngageDistance, ConditionEngageDistance, ConditionTwoBytesImage, 8)                            \
  X(FactionScan, ConditionFactionScan, ConditionFactionScanImage, 16)                              \
  X(FactionNear, ConditionFactionNear, ConditionFloatImage, 8)                                     \
  X(FindTandemHelper, ConditionFindTandemHelper, ConditionBaseImage, 4)                            \
  X(IsTandemHelper, ConditionIsTandemHelper, ConditionBaseImage, 4)                                \
  X(False, ConditionFalse, ConditionBaseImage, 4)                                                  \
  X(FightToken, ConditionFightToken, ConditionBaseImage, 4)                                        \
  X(HaveIAttacked, ConditionHaveIAttacked, ConditionBaseImage, 4)                                  \
  X(HavePOI, ConditionHavePOI, ConditionBaseImage, 4)                                              \
  X(HavePOIOfType, ConditionHavePOIOfType, ConditionIntImage, 8)                                   \
  X(FightClass, ConditionFightClass, ConditionIntImage, 8)                                         \
  X(FocusAttacked, ConditionFocusAttacked, ConditionFloatImage, 8)                                 \
  X(GrapplingHookAnchord, ConditionGrapplingHookAnchord, ConditionLedgeImage, 16)                  \
  X(ClassSkipped, CClassSkippedCond, ConditionRecordImage<12>, 12)                                 \
  X(FirstPerson, ConditionFirstPerson, ConditionBaseImage, 4)                                      \
  X(PathValid, ConditionHavePath, ConditionBaseImage, 4)                                           \
  X(HasSweptSphereCollision, ConditionHasSweptSphereCollision, ConditionSweptSphereImage, 44)      \
  X(Health, ConditionHealth, ConditionFloatCompareImage, 12)                                       \
  X(PercentageHealth, ConditionPercentageHealth, ConditionFloatCompareImage, 12)                   \
  X(PercentageSpecial, ConditionPercentageSpecial, ConditionFloatCompareImage, 12)                 \
  X(Damage, ConditionDamage, ConditionFloatCompareImage, 12)                                       \
  X(DamagePending, ConditionDamagePending, ConditionFloatCompareImage, 12)                         \
  X(HasActionNode, ConditionHasActionNode, ConditionKeyImage, 8)                                   \
  X(OpeningBranchChildHasChild, ConditionOpeningBranchChildHasChild, ConditionTwoKeysImage, 12)    \
  X(WallHitDirection, ConditionWallHitDirection, ConditionIntImage, 8)                             \
  X(PedIsInOutfit, ConditionPedIsInOutfit, ConditionKeyImage, 8)                                   \
  X(HitByPed, ConditionHitByPed, ConditionHitByPedImage, 8)                                        \
  X(HitTime, ConditionHitTime, ConditionHitTimeImage, 16)                                          \
  X(HitLocation, ConditionHitFlag, ConditionHitFlagImage, 12)                                      \
  X(HitStunTime, ConditionHitStunTime, ConditionFloatCompareImage, 12)                             \
  X(HitStunFinished, ConditionHitStunFinished, ConditionBaseImage, 4)                              \
  X(HitFlagClear, ConditionHitFlagClear, ConditionBaseImage, 4)                                    \
  X(IgnoreAttacks, ConditionIgnoreAttacks, ConditionBaseImage, 4)                                  \
  X(InAttackCone, ConditionInAttackCone, ConditionBaseImage, 4)                                    \
  X(InBikeRace, ConditionInBikeRace, ConditionBaseImage, 4)                                        \
  X(VisibleArea, ConditionVisibleArea, ConditionIntImage, 8)                                       \
  X(LiquidLevel, ConditionLiquidLevel, ConditionFloatCompareImage, 12)                             \
  X(LiquidType, ConditionLiquidType, ConditionIntImage, 8)                                         \
  X(SurfaceHardness, ConditionSurfaceHardness, ConditionIntImage, 8)                               \
  X(IsAuthority, ConditionIsAuthority, ConditionBaseImage, 4)                                      \
  X(IsFemale, ConditionIsFemale, ConditionBaseImage, 4)                                            \
  X(IsHangingOut, ConditionIsHangingOut, ConditionBaseImage, 4)                                    \
  X(IsHealthAtHumiliationLevel, ConditionIsHealthAtHumiliationLevel, ConditionBaseImage, 4)        \
  X(IsInFactionWithStimulusObject, ConditionIsInFactionWithStimulusObject, ConditionBaseImage, 4)  \
  X(IsMissionSpecific, ConditionIsMissionSpecific, ConditionBaseImage, 4)                          \
  X(IsScriptedAmbient, ConditionIsScriptedAmbient, ConditionBaseImage, 4)                          \
  X(IsTargetAttackRightsTaken, ConditionIsTargetAttackRightsTaken, ConditionBaseImage, 4)          \
  X(IsStationary, ConditionIsStationary, ConditionBaseImage, 4)                                    \
  X(IsStimulusObject, ConditionIsStimulusObject, ConditionBaseImage, 4)                            \
  X(InCombatZone, ConditionInCombatZone, ConditionIntFloatImage, 12)                               \
  X(JoinCombatZone, ConditionJoinCombatZone, ConditionTwoIntsImage, 12)                            \
  X(WeaponLastHitBy, ConditionWeaponLastHitBy, ConditionKeyImage, 8)                               \
  X(MePlaying, ConditionMePlaying, ConditionIsPlayingImage, 12)                                    \
  X(MePlayingDefaultNeutralState, ConditionMePlayingDefaultNeutralState, ConditionIntImage, 8)     \
  X(IsDayTime, ConditionIsDayTime, ConditionBaseImage, 4)                                          \
  X(MotionCycle, ConditionMotionCycle, ConditionFloatCompareImage, 12)                             \
  X(MotionIntention, ConditionMotionIntentionDirection, ConditionMotionIntentionImage, 12)         \
  X(MotionIntentionSpeed, ConditionMotionIntentionSpeed, ConditionFloatCompareImage, 12)           \
  X(NearbyDockLocation, ConditionNearbyDockLocation, ConditionBaseImage, 4)                        \
  X(NearbyFleeDockLocation, ConditionNearbyFleeDockLocation, ConditionFloatImage, 8)               \
  X(NOT, ConditionNOT, ConditionBaseImage, 4)                                                      \
  X(OR, ConditionOR, ConditionBaseImage, 4)                                                        \
  X(Objective, ConditionObjective, ConditionIntImage, 8)                                           \
  X(InCar, ConditionInCar, ConditionBaseImage, 4)                                                  \
  X(OnBike, ConditionOnBike, ConditionBaseImage, 4)                                                \
  X(OnVehicleOfClass, ConditionOnVehicleOfClass, ConditionIntImage, 8)                             \
  X(PedFightingSystem, ConditionPedFightingSystem, ConditionIntImage, 8)                           \
  X(PedFlags, ConditionPedFlags, ConditionIntImage, 8)                                             \
  X(SetPedFlags, ConditionSetPedFlags, ConditionSetPedFlagsImage, 12)                              \
  X(PedModelID, ConditionPedModelID, ConditionKeyImage, 8)                                         \
  X(PedType, ConditionPedType, ConditionIntImage, 8)                                               \
  X(PedIsDriver, ConditionPedIsDriver, ConditionBaseImage, 4)                                      \
  X(Print, ConditionPrint, ConditionPrintImage, 8)                                                 \
  X(ProjectileThreat, ConditionProjectile, ConditionFloatImage, 8)                                 \
  X(Random, ConditionRandom, ConditionRandomImage, 20)                                             \
  X(WeightedRandom, ConditionWeightedRandom, ConditionWeightedRandomImage, 16)                     \
  X(RangeToTarget, ConditionRangeToTarget, ConditionFloatCompareImage, 12)                         \
  X(TimeSincePedalling, ConditionTimeSincePedalling, ConditionIntCompareImage, 12)                 \
  X(BikeSprintAmount, ConditionBikeSprintAmount, ConditionFloatCompareImage, 12)                   \
  X(RangeToFocus, ConditionRangeToFocus, ConditionFloatCompareImage, 12)                           \
  X(RangeToObjectiveVehicle, ConditionRangeToObjectiveVehicle, ConditionFloatCompareImage, 12)     \
  X(SensePlayer, ConditionSensePlayer, ConditionBaseImage, 4)                                      \
  X(SensePlayerDuration, ConditionSensePlayerDuration, ConditionFloatImage, 8)                     \
  X(HearPlayerFootsteps, ConditionHearPlayerFootsteps, ConditionIntImage, 8)                       \
  X(SenseAttacker, ConditionSenseAttacker, ConditionBaseImage, 4)                                  \
  X(SizeOfGroup, ConditionSizeOfGroup, ConditionIntCompareImage, 12)                               \
  X(Special, ConditionSpecial, ConditionFloatCompareImage, 12)                                     \
  X(Sprint, ConditionSprint, ConditionFloatCompareImage, 12)                                       \
  X(SpecialPoints, ConditionSpecialPoints, ConditionIntCompareImage, 12)                           \
  X(Stat, ConditionStat, ConditionStatChanceImage, 24)                                             \
  X(FocusConditionGroup, ConditionFocusConditionGroup, ConditionGroupImage, 8)                     \
  X(PedConditionGroup, ConditionPedConditionGroup, ConditionGroupImage, 8)                         \
  X(AttackerConditionGroup, ConditionAttackerConditionGroup, ConditionGroupImage, 8)               \
  X(Stimulus, ConditionStimulus, ConditionStimulusImage, 16)                                       \
  X(StimulusRepeated, ConditionStimulusRepeated, ConditionIntImage, 8)                             \
  X(TargetedByTarget, ConditionTargetedByTarget, ConditionBaseImage, 4)                            \
  X(TargetedByPlayer, ConditionTargetedByPlayer, ConditionBaseImage, 4)                            \
  X(TargetPlayersGF, ConditionTargetPlayersGF, ConditionBaseImage, 4)                              \
  X(TargetConditionGroup, ConditionTargetConditionGroup, ConditionTargetGroupImage, 12)            \
  X(TargetFaction, ConditionTargetFaction, ConditionIntImage, 8)                                   \
  X(TargetFriendsAttacker, ConditionTargetFriendsAttacker, ConditionBaseImage, 4)                  \
  X(TargetMastersAttacker, ConditionTargetMastersAttacker, ConditionBaseImage, 4)                  \
  X(TargetHealth, ConditionTargetHealth, ConditionFloatCompareImage, 12)                           \
  X(TargetIsVisible, ConditionTargetIsVisible, ConditionBaseImage, 4)                              \
  X(TargetPlaying, ConditionTargetPlaying, ConditionIsPlayingImage, 12)                            \
  X(TargetPlayTime, ConditionTargetPlayTime, ConditionFloatCompareImage, 12)                       \
  X(TargetRelativeOrientation, ConditionTargetRelativeOrientation,                                 \
    ConditionRelativeOrientationImage, 16)                                                         \
  X(TargetRelativePosition, ConditionTargetRelativePosition, ConditionTargetRelativePositionImage, \
    24)                                                                                            \
  X(TargetRelativePedCollisionSpheres, ConditionTargetRelativePedCollisionSpheres,                 \
    ConditionThreeFloatsImage, 16)                                                                 \
  X(TargetRelativePositionInsideBox, ConditionTargetRelativePositionInsideBox,                     \
    ConditionInsideBoxImage, 32)                                                                   \
  X(TargetsPunishPoints, ConditionTargetsPunishmentPoints, ConditionFloatCompareImage, 12)         \
  X(TargetStimulusSubject, ConditionTargetStimulusSubject, ConditionBaseImage, 4)                  \
  X(TargetStimulusObject, ConditionTargetStimulusObject, ConditionBaseImage, 4)                    \
  X(TargetStimulusEntitySubject, ConditionTargetStimulusEntitySubject, ConditionBaseImage, 4)      \
  X(TargetStimulusEntityObject, ConditionTargetStimulusEntityObject, ConditionBaseImage, 4)        \
  X(TargetVehicle, ConditionTargetVehicle, ConditionTargetVehicleImage, 16)                        \
  X(TargetVehicleCar, ConditionTargetVehicleCar, ConditionTargetVehicleCarImage, 12)               \
  X(TargetVehicleBike, ConditionTargetVehicleBike, ConditionTargetVehicleImage, 16)                \
  X(AttemptAnchorToVehicle, ConditionAttemptAnchorToVehicle, ConditionBaseImage, 4)                \
  X(RelativePosition, ConditionRelativePosition, ConditionRelativePositionImage, 16)               \
  X(VehicleWheelsOnGround, ConditionVehicleWheelsOnGround, ConditionIntImage, 8)                   \
  X(TargetVehicleIsPlaying, ConditionTargetVehicleIsPlaying, ConditionKeyImage, 8)                 \
  X(InTriggerVolume, ConditionInTriggerVolume, ConditionKeyImage, 8)                               \
  X(PlayerInTriggerVolume, ConditionPlayerInTriggerVolume, ConditionKeyImage, 8)                   \
  X(NearPoint, ConditionNearPoint, ConditionNearPointImage, 16)                                    \
  X(MissionCond, CMissionCond, ConditionRecordImage<12>, 12)                                       \
  X(ErrandCond, CErrandCond, ConditionRecordImage<8>, 8)                                           \
  X(MissionUnlocked, CMissionUnlockedCond, ConditionRecordImage<12>, 12)                           \
  X(TimeCond, CTimeCond, ConditionRecordImage<20>, 20)                                             \
  X(PeriodCond, CPeriodCond, ConditionRecordImage<20>, 20)                                         \
  X(DayCond, CDayCond, ConditionRecordImage<12>, 12)                                               \
  X(LuaCond, CLuaCond, ConditionRecordImage<20>, 20)                                               \
  X(ConversationActive, CConversationActiveCond, ConditionRecordImage<8>, 8)                       \
  X(IsPlayer, ConditionIsPlayer, ConditionBaseImage, 4)                                            \
  X(PedIsTrigger, ConditionPedIsTrigger, ConditionBaseImage, 4)                                    \
  X(DriveForce, ConditionDriveForce, ConditionFloatCompareImage, 12)                               \
  X(LastSurfaceOn, ConditionLastSurfaceOn, ConditionIntImage, 8)                                   \
  X(SurfaceGrade, ConditionSurfaceGrade, ConditionFloatCompareImage, 12)                           \
  X(Season, ConditionSeason, ConditionSeasonImage, 12)                                             \
  X(OnMission, ConditionOnMission, ConditionKeyImage, 8)                                           \
  X(DistToGround, ConditionDistToGround, ConditionFloatCompareImage, 12)                           \
  X(MissionSuccessCount, ConditionMissionSuccessCount, ConditionMissionSuccessCountImage, 20)      \
  X(IsTargetOnBike, ConditionIsTargetOnBike, ConditionBaseImage, 4)                                \
  X(IsFocusOnBike, ConditionIsFocusOnBike, ConditionBaseImage, 4)                                  \
  X(IsObjectiveVehicleOwner, ConditionIsObjectiveVehicleOwner, ConditionBaseImage, 4)              \
  X(LineOfFireClear, ConditionLineOfFireClear, ConditionByteImage, 8)                              \
  X(IsGuarding, ConditionIsGuarding, ConditionBaseImage, 4)                                        \
  X(IsTargetCrouching, ConditionIsTargetCrouching, ConditionBaseImage, 4)                          \
  X(IsTargetOutOfReach, ConditionIsTargetOutOfReach, ConditionTwoFloatsImage, 12)                  \
  X(IsStealthMissionChar, ConditionIsStealthMissionChar, ConditionBaseImage, 4)                    \
  X(Spotted, ConditionSpotted, ConditionIntImage, 8)                                               \
  X(WantToBeStealthy, ConditionWantToBeStealthy, ConditionFloatImage, 8)                           \
  X(IsTethered, ConditionIsTethered, ConditionBaseImage, 4)                                        \
  X(IsInsideTether, ConditionIsInsideTether, ConditionBaseImage, 4)                                \
  X(IsTargetInRange, ConditionIsTargetInRange, ConditionTwoIntsImage, 12)                          \
  X(HaveDynamicPOI, ConditionHaveDynamicPOI, ConditionBaseImage, 4)                                \
  X(Clothing, ConditionClothing, ConditionClothingImage, 16)                                       \
  X(TargetClothing, ConditionTargetClothing, ConditionOpinionImage, 12)                            \
  X(ClothingStyle, ConditionClothingStyle, ConditionClothingStyleImage, 16)                        \
  X(ClothingWarmthFactor, ConditionClothingWarmthFactor, ConditionOpThenIntImage, 12)              \
  X(ClothingSpecialKiss, ConditionClothingSpecialKiss, ConditionBaseImage, 4)                      \
  X(TargetRelativeHeight, ConditionTargetRelativeHeight, ConditionTargetRelativeHeightImage, 16)   \
  X(IsTargetProp, ConditionIsTargetProp, ConditionBaseImage, 4)                                    \
  X(Interval, ConditionInterval, ConditionIntImage, 8)                                             \
  X(CheckActionTimer, ConditionCheckActionTimer, ConditionBaseImage, 4)                            \
  X(MissionCanLaunch, ConditionCanLaunchMission, ConditionBaseImage, 4)                            \
  X(CanSecondaryMissionPlay, ConditionCanSecondaryMissionPlay, ConditionSecondaryMissionImage, 12) \
  X(MissionInClass, ConditionInClass, ConditionBaseImage, 4)                                       \
  X(IsPlayerNearby, ConditionIsPlayerNearby, ConditionFloatImage, 8)                               \
  X(IsHungUp, ConditionIsHungUp, ConditionBaseImage, 4)                                            \
  X(NeedsToDive, ConditionNeedsToDive, ConditionByteImage, 8)                                      \
  X(HasNewAudibleStimulus, ConditionHasNewAudibleStimulus, ConditionIntImage, 8)                   \
  X(TargetProxyProp, ConditionTargetProxyProp, ConditionProxyPropImage, 16)                        \
  X(CanPropSetUsageState, ConditionCanPropSetUsageState, ConditionIntImage, 8)                     \
  X(StealthBehavior, ConditionStealthBehavior, ConditionIntImage, 8)                               \
  X(TargetVehicleIs, ConditionTargetVehicleIs, ConditionIntImage, 8)                               \
  X(TargetVehicleIsLastVehicleUsed, ConditionTargetVehicleIsLastVehicleUsed, ConditionBaseImage,   \
    4)                                                                                             \
  X(TargetVehicleOwnerDifferentFaction, ConditionTargetVehicleOwnerDifferentFaction,               \
    ConditionBaseImage, 4)                                                                         \
  X(TargetVehicleIsAlreadyOccupied, ConditionTargetVehicleIsAlreadyOccupied, ConditionBaseImage,   \
    4)                                                                                             \
  X(TargetMyTargetsVehicle, ConditionTargetMyTargetsVehicle, ConditionBaseImage, 4)                \
  X(IsOnSnow, ConditionIsOnSnow, ConditionBaseImage, 4)                                            \
  X(FindSnow, ConditionFindSnow, ConditionFloatImage, 8)                                           \
  X(RunningAttack, ConditionRunningAttack, ConditionTwoFloatsImage, 12)                            \
  X(IsAllyLeader, ConditionIsAllyLeader, ConditionBaseImage, 4)                                    \
  X(IsAllyFollower, ConditionIsAllyFollower, ConditionBaseImage, 4)                                \
  X(IsTargetAlly, ConditionIsTargetAlly, ConditionBaseImage, 4)                                    \
  X(CanRecruitTarget, ConditionCanRecruitTarget, ConditionBaseImage, 4)                            \
  X(ShouldSocialize, ConditionShouldSocialize, ConditionBaseImage, 4)                              \
  X(IsSocialTarget, ConditionIsSocialTarget, ConditionBaseImage, 4)                                \
  X(SocialAnimIs, ConditionSocialAnimIs, ConditionIntImage, 8)                                     \
  X(SocialEmotionIs, ConditionSocialEmotionIs, ConditionIntImage, 8)                               \
  X(HumiliationGroupIs, ConditionHumiliationGroupIs, ConditionIntImage, 8)                         \
  X(IsSocializing, ConditionIsSocializing, ConditionByteImage, 8)                                  \
  X(IsSocializingWithPlayer, ConditionIsSocializingWithPlayer, ConditionBaseImage, 4)              \
  X(IsWantingToSocialize, ConditionIsWantingToSocialize, ConditionBaseImage, 4)                    \
  X(IsEmotionTowardsTarget, ConditionIsEmotionTowardsTarget, ConditionIntImage, 8)                 \
  X(IsEmotionTowardsPlayer, ConditionIsEmotionTowardsPlayer, ConditionIntImage, 8)                 \
  X(IsSocialStateWait, ConditionIsSocialStateWait, ConditionBaseImage, 4)                          \
  X(IsSocialStateAct, ConditionIsSocialStateAct, ConditionBaseImage, 4)                            \
  X(IsSocialInitialReaction, ConditionIsSocialInitialReaction, ConditionBaseImage, 4)              \
  X(IsSocialInitialAction, ConditionIsSocialInitialAction, ConditionBaseImage, 4)                  \
  X(IsReadyToBeKissed, ConditionIsReadyToBeKissed, ConditionBaseImage, 4)                          \
  X(SocialTypeFAT, ConditionSocialTypeFAT, ConditionBaseImage, 4)                                  \
  X(SocialTypeGIRL, ConditionSocialTypeGIRL, ConditionBaseImage, 4)                                \
  X(SocialTypeZELKO, ConditionSocialTypeZELKO, ConditionBaseImage, 4)                              \
  X(SocialTypeNERD, ConditionSocialTypeNERD, ConditionBaseImage, 4)                                \
  X(SocialTypeAUTH, ConditionSocialTypeAUTH, ConditionBaseImage, 4)                                \
  X(SocialTypeGEN, ConditionSocialTypeGEN, ConditionBaseImage, 4)                                  \
  X(SocialTypeOLD, ConditionSocialTypeOLD, ConditionBaseImage, 4)                                  \
  X(SocialTypeNERDGIRL, ConditionSocialTypeNERDGIRL, ConditionBaseImage, 4)                        \
  X(IsKissCount, ConditionIsKissCount, ConditionIntCompareImage, 12)                               \
  X(TimeOfLastSocialAction, ConditionTimeOfLastSocialAction, ConditionIntCompareImage, 12)         \
  X(IsTargetBusySocializing, ConditionIsTargetBusySocializing, ConditionBaseImage, 4)              \
  X(HaveIAssaultedTargetPed, ConditionHaveIAssaultedTargetPed, ConditionBaseImage, 4)              \
  X(HaveIHarassedTargetPed, ConditionHaveIHarassedTargetPed, ConditionBaseImage, 4)                \
  X(HaveIDismissedTargetPed, ConditionHaveIDismissedTargetPed, ConditionBaseImage, 4)              \
  X(IsStimulusPriority, ConditionIsStimulusPriority, ConditionIntCompareImage, 12)                 \
  X(IsStrafing, ConditionIsStrafing, ConditionBaseImage, 4)                                        \
  X(TargetAttacker, ConditionTargetAttacker, ConditionBaseImage, 4)                                \
  X(TargetByType, ConditionTargetByType, ConditionTargetByTypeImage, 12)                           \
  X(BikeIsLocked, ConditionBikeIsLocked, ConditionBaseImage, 4)                                    \
  X(BikeIsUpright, ConditionBikeIsUpright, ConditionBaseImage, 4)                                  \
  X(WillAcceptGift, ConditionWillAcceptGift, ConditionBaseImage, 4)                                \
  X(PlayerHasRequiredGift, ConditionPlayerHasRequiredGift, ConditionIntByteImage, 12)              \
  X(StatInt, ConditionStatInt, ConditionStatImage, 16)                                             \
  X(StatFloat, ConditionStatFloat, ConditionStatImage, 16)                                         \
  X(CheckTargetSemaphore, ConditionCheckTargetSemaphore, ConditionBaseImage, 4)                    \
  X(DetectGrenade, ConditionDetectGrenade, ConditionBaseImage, 4)                                  \
  X(DetectProjectile, ConditionDetectProjectile, ConditionBaseImage, 4)                            \
  X(InTriggerVolumeOfType, ConditionInTriggerVolumeOfType, ConditionIntImage, 8)                   \
  X(IsVehicleInRange, ConditionIsVehicleInRange, ConditionVehicleInRangeImage, 12)                 \
  X(InGuardRadius, ConditionInGuardRadius, ConditionFloatImage, 8)                                 \
  X(AllyLeaderConditionGroup, ConditionAllyLeaderConditionGroup, ConditionGroupImage, 8)           \
  X(AllyFollowerConditionGroup, ConditionAllyFollowerConditionGroup, ConditionGroupImage, 8)       \
  X(IsMissionActive, ConditionMissionActive, ConditionBaseImage, 4)                                \
  X(CanAcquireAlly, ConditionCanAcquireAlly, ConditionByteImage, 8)                                \
  X(Steering, ConditionSteering, ConditionFloatCompareImage, 12)                                   \
  X(SteeringFraction, ConditionSteeringFraction, ConditionFloatCompareImage, 12)                   \
  X(CheckWeather, ConditionCheckWeatherType, ConditionIntImage, 8)                                 \
  X(IsSpectator, ConditionIsSpectator, ConditionBaseImage, 4)                                      \
  X(IsParametricStatic, ConditionIsParametricStatic, ConditionBaseImage, 4)                        \
  X(TargetAlly, ConditionTargetAlly, ConditionBaseImage, 4)                                        \
  X(FindSurface, ConditionFindSurface, ConditionFindSurfaceImage, 16)                              \
  X(InWeaponRange, ConditionInWeaponRange, ConditionBaseImage, 4)                                  \
  X(TargetPed, ConditionTargetPed, ConditionTargetPedImage, 16)                                    \
  X(BalanceMeterPosition, ConditionBalanceMeterPosition, ConditionFloatCompareImage, 12)           \
  X(IsPlayerFatigued, ConditionIsPlayerFatigued, ConditionBaseImage, 4)                            \
  X(IsPlayerTired, ConditionIsPlayerTired, ConditionBaseImage, 4)                                  \
  X(TargetColliding, ConditionTargetColliding, ConditionBaseImage, 4)                              \
  X(PedInConversation, ConditionPedInConversation, ConditionBaseImage, 4)                          \
  X(PedConversationStatus, ConditionPedConversationStatus, ConditionIntImage, 8)                   \
  X(PedConversationMood, ConditionPedConversationMood, ConditionIntImage, 8)                       \
  X(CanPathToEntity, CanPathToEntityCond, ConditionTwoBytesImage, 8)                               \
  X(IsPatrolPed, ConditionIsPatrolPed, ConditionBaseImage, 4)                                      \
  X(PlayerIsInStealthProp, ConditionPlayerIsInStealthProp, ConditionBaseImage, 4)                  \
  X(HasLineOfSightToPlayer, ConditionHasLineOfSightToPlayer, ConditionBaseImage, 4)                \
  X(ParametricTime, ConditionParametricTime, ConditionFloatCompareImage, 12)                       \
  X(PedGroundDist, PedGroundDistCond, ConditionFloatCompareImage, 12)                              \
  X(PedVelocity, PedVelocityCond, ConditionPedVelocityImage, 16)                                   \
  X(HasRangedWeapon, ConditionHasRangedWeapon, ConditionBaseImage, 4)                              \
  X(HasTXDLoaded, ConditionHasTXDLoaded, ConditionKeyByteImage, 12)                                \
  X(PedSphereHit, ConditionPedSphereHit, ConditionIntImage, 8)                                     \
  X(IsRumbleModeAmbient, ConditionIsRumbleMode_Ambient, ConditionBaseImage, 4)                     \
  X(IsRumbleModeMission, ConditionIsRumbleMode_Mission, ConditionBaseImage, 4)                     \
  X(IsScenarioPed, ConditionIsScenarioPed, ConditionBaseImage, 4)                                  \
  X(HasCompletedScenarioObj, ConditionHasCompletedScenarioObj, ConditionBaseImage, 4)              \
  X(SocialScriptCallback, ConditionSocialScriptCallback, ConditionBaseImage, 4)                    \
  X(UseSocialOverride, ConditionUseSocialOverride, ConditionIntImage, 8)                           \
  X(PlayerUseSocialOverride, ConditionPlayerUseSocialOverride, ConditionIntImage, 8)               \
  X(SocialActionInterrupted, ConditionSocialActionInterrupted, ConditionBaseImage, 4)              \
  X(CanGetOffVehicleHereLeft, ConditionCanGetOffVehicleHereLeft, ConditionBaseImage, 4)            \
  X(CanGetOffVehicleHere, ConditionCanGetOffVehicleHere, ConditionBaseImage, 4)                    \
  X(CanGetOnVehicleHere, ConditionCanGetOnVehicleHere, ConditionBaseImage, 4)                      \
  X(CanGetOnVehicleLeftSide, ConditionCanGetOnVehicleLeftSide, ConditionBaseImage, 4)              \
  X(CanGetOnVehicleRightSide, ConditionCanGetOnVehicleRightSide, ConditionBaseImage, 4)            \
  X(TestRequiredGiftType, ConditionTestRequiredGiftType, ConditionIntImage, 8)                     \
  X(TestFutureGiftType, ConditionTestFutureGiftType, ConditionIntImage, 8)                         \
  X(HasGiftItemOfType, ConditionHasGiftItemOfType, ConditionIntImage, 8)                           \
  X(HasPlayerMaxItems, ConditionHasPlayerMaxItems, ConditionTwoKeysImage, 12)                      \
  X(PlayerHasItemCount, ConditionPlayerHasItemCount, ConditionItemCountImage, 16)                  \
  X(IsPowerSliding, ConditionIsPowerSliding, ConditionBaseImage, 4)                                \
  X(ShouldAllowApology, ConditionShouldAllowApology, ConditionBaseImage, 4)                        \
  X(BeamLateralDeviation, ConditionBeamLateralDeviation, ConditionFloatCompareImage, 12)           \
  X(BeamLateralPosition, ConditionBeamLateralPosition, ConditionIntImage, 8)                       \
  X(WeaponFlags, ConditionWeaponFlags, ConditionTwoIntsImage, 12)                                  \
  X(WeaponCanBeUsedOnBike, ConditionWeaponCanBeUsedOnBike, ConditionBaseImage, 4)                  \
  X(PropModelID, ConditionPropModelID, ConditionKeyImage, 8)                                       \
  X(PropUniqueID, ConditionPropUniqueID, ConditionKeyImage, 8)                                     \
  X(VehicleHitOrientation, ConditionVehicleHitOrientation, ConditionHitOrientationImage, 16)       \
  X(PlayerHasPunishmentPoints, ConditionPlayerHasPunishmentPoints, ConditionIntCompareImage, 12)   \
  X(TargetPropClearOfPeds, ConditionTargetPropClearOfPeds, ConditionPropClearanceImage, 12)        \
  X(POIClearOfPeds, ConditionPOIClearOfPeds, ConditionFloatImage, 8)                               \
  X(PropDisplayUseText, ConditionPropDisplayUseText, ConditionBaseImage, 4)                        \
  X(AllyIsInCombat, ConditionAllyIsInCombat, ConditionBaseImage, 4)                                \
  X(HasAllyState, ConditionAllyState, ConditionIntImage, 8)                                        \
  X(HasAllyMorale, ConditionAllyMorale, ConditionIntImage, 8)                                      \
  X(MissionAvailable, ConditionMissionAvailable, ConditionKeyImage, 8)                             \
  X(PropPedIsUsingMe, ConditionPropPedIsUsingMe, ConditionBaseImage, 4)                            \
  X(LastMission, ConditionLastMission, ConditionRecordImage<16>, 16)                               \
  X(NumWeapons, ConditionNumWeapons, ConditionIntCompareImage, 12)                                 \
  X(CameraFading, ConditionCameraFading, ConditionBaseImage, 4)                                    \
  X(HasGrappleTarget, ConditionHasGrappleTarget, ConditionBaseImage, 4)                            \
  X(HasNodeCooldown, ConditionHasNodeCooldown, ConditionFloatImage, 8)                             \
  X(IsIgnoreTruants, ConditionIsIgnoreTruants, ConditionBaseImage, 4)                              \
  X(ThisNodeIsPlaying, ConditionThisNodeIsPlaying, ConditionFloatImage, 8)                         \
  X(ThisNodeIsNotPlaying, ConditionThisNodeIsNotPlaying, ConditionFloatImage, 8)                   \
  X(PlayerHasTarget, ConditionPlayerHasTarget, ConditionBaseImage, 4)                              \
  X(TargetMyTargetsProp, ConditionTargetMyTargetsProp, ConditionBaseImage, 4)                      \
  X(NumAuthorityInPursuit, ConditionNumAuthorityInPursuit, ConditionIntCompareImage, 12)           \
  X(IsTagWaiting, ConditionIsTagWaiting, ConditionBaseImage, 4)                                    \
  X(IsTagDrawing, ConditionIsTagDrawing, ConditionBaseImage, 4)                                    \
  X(IsNISorCutsceneRunning, ConditionIsNISorCutsceneRunning, ConditionTwoBytesImage, 8)            \
  X(IsPlayerFacingMirror, ConditionIsPlayerFacingMirror, ConditionFloatImage, 8)                   \
  X(PropTargetIsTwoHanded, ConditionPropTargetIsTwoHanded, ConditionBaseImage, 4)                  \
  X(ObjectiveOfType, ConditionObjectiveOfType, ConditionIntImage, 8)                               \
  X(SenseTargetNow, ConditionSenseTargetNow, ConditionBaseImage, 4)                                \
  X(IsWeaponFiredWhenDropped, ConditionIsWeaponFiredWhenDropped, ConditionBaseImage, 4)            \
  X(IsElderly, ConditionIsElderly, ConditionBaseImage, 4)                                          \
  X(IsRegisteredAsGirlfriend, ConditionIsRegisteredAsGirlfriend, ConditionBaseImage, 4)            \
  X(IsInFight, ConditionIsInFight, ConditionBaseImage, 4)                                          \
  X(ScriptSaveData, ConditionScriptSaveData, ConditionScriptSaveDataImage, 16)                     \
  X(PlayerHasPunishmentOfType, ConditionPlayerHasPunishmentOfType, ConditionIntImage, 8)           \
  X(IsMiniObjectiveComplete, ConditionIsMiniObjectiveComplete, ConditionIntImage, 8)               \
  X(IsAvoiding, ConditionIsAvoiding, ConditionAvoidingImage, 12)                                   \
  X(FrontEndActive, ConditionFrontEndActive, ConditionFrontEndActiveImage, 12)                     \
  X(PedHasNumAttackers, ConditionPedHasNumAttackers, ConditionIntCompareImage, 12)                 \
  X(IsTakingPictureFreeze, ConditionIsTakingPictureFreeze, ConditionBaseImage, 4)                  \
  X(IsUsingDoor, ConditionIsUsingDoor, ConditionBaseImage, 4)

// Ties the number written in a row to the real struct, so a field added to an image without
// updating the row stops the build. For Attack it becomes static_assert(sizeof(AttackTrackImage)
// == (64), "AttackTrack" " image size"), and the two adjacent literals join into the message. Only
// the total is compared: swapping two fields of equal width still compiles, although it moves the
// offsets that templates patch. The semicolon sits inside the macro because the rows in a list
// have no separator between them. The first parameter, name, is not used here.
#define ACT_KIND_SIZE_CHECK(name, cls, image, size) \
  static_assert(sizeof(image) == (size), #cls " image size");
// Runs at namespace scope, so each source file that includes this header checks all the rows
// again, at no run-time cost. The check and the array take the size from the same row, so a size
// in kActKinds cannot drift from its image struct. Conditions with ConditionBaseImage must come to
// exactly 4 bytes, which means the leading dispatch slot has to be 4 bytes wide; a native pointer
// there would fail the check on a build with 8-byte pointers. Template images such as
// ButesImage<208> pass as one macro argument because they hold no top-level comma; one with two
// template arguments would be split and break the row.
ACT_TRACK_KINDS(ACT_KIND_SIZE_CHECK)
ACT_BUTES_KINDS(ACT_KIND_SIZE_CHECK)
ACT_CONDITION_KINDS(ACT_KIND_SIZE_CHECK)
#undef ACT_KIND_SIZE_CHECK

enum class ActKindFamily : uint8_t { Track, Butes, Condition };

// One row as seen at run time. It is a plain aggregate filled by position from the ACT_KIND_INFO
// macros, so the field order here and the order inside those braces must change together. Swapping
// name and className in only one of the two places would still compile, since both are const
// char*, and lookups would then compare against the wrong string. The image struct's type is not
// kept, only its size, so code that needs the fields has to expand the list macros or name the
// struct itself.
struct ActKindInfo {
  // Part of the key, because a registered name alone can be ambiguous. AnimationParametric is both
  // a track (AnimationParametricTrack, 96 bytes) and a condition (ConditionAnimationParametric, 12
  // bytes), and ActionRequest, Controller, Sprint and PropFlags are shared by those two families
  // in the same way. A search that ignored this field would stop at the track, since tracks come
  // first in the array.
  ActKindFamily family;
  // Made with the # operator from the first argument of the row, so it is the exact spelling in
  // the list, including case: fxDecal and usePelvisForHealthMeter start in lower case, while
  // FXWeaponImpact does not. The operand of # is not macro-expanded, so rows named False, NOT or
  // OR keep their text even where such a macro is defined. It points to a string literal, which
  // lives for the whole program and must not be freed or written to.
  const char* name;  // registered name
  // Also a string literal, taken from the second argument. In this header the class is only ever
  // turned into text, so it need not be declared here and a misspelled class name would not be
  // caught by the compiler. It cannot be derived from the registered name: DamageFalling maps to
  // FallingDamageTrack, IkAttach to AttachIKTrack and SoundFX to SoundTrack, whereas attribute
  // sets such as AIButes use one spelling for both.
  const char* className;
  // Size in bytes of the whole image, with the dispatch slot counted in. A condition of 4 bytes,
  // such as InCar, therefore has no room for parameters after the slot, and one of 8, such as
  // PedType, has 4 bytes left. The value is the literal from the row, which the checks above have
  // already matched against sizeof of the image struct. Brace initialization rejects a constant
  // that does not fit in uint32_t, so a negative size would not compile.
  uint32_t objectSize;
};

// Builds one array element and drops the image argument, which only the size check needs. The row
// for Attack becomes {ActKindFamily::Track, "Attack", "AttackTrack", 64}, with the comma included.
// That trailing comma is what separates one row from the next, and the last track from the first
// attribute set, because neither the lists nor the array definition supplies any.
#define ACT_KIND_INFO_TRACK(name, cls, image, size) {ActKindFamily::Track, #name, #cls, size},
// A separate macro per family is needed because a row has just four arguments and none of them
// says which family it belongs to; the family is fixed by which macro the list is expanded with.
// FollowCam3Butes gives {ActKindFamily::Butes, "FollowCam3Butes", "FollowCam3Butes", 248}, and its
// ButesImage<248> argument is discarded. Expanding a list with the wrong one of these macros would
// compile and silently label all its rows with the wrong family.
#define ACT_KIND_INFO_BUTES(name, cls, image, size) {ActKindFamily::Butes, #name, #cls, size},
// HitLocation, for example, becomes {ActKindFamily::Condition, "HitLocation", "ConditionHitFlag",
// 12}. Conditions are the last block of the array, so the comma after the final row is left with
// nothing behind it, which a braced initializer list allows.
#define ACT_KIND_INFO_CONDITION(name, cls, image, size) \
  {ActKindFamily::Condition, #name, #cls, size},
// The array length is deduced from the rows, so there is no count to maintain. Each family forms
// one unbroken block: index 0 is the ActionRequest track, the first attribute set follows the
// ChangeDay track, and the first condition, CameraAllowScriptedChange, follows
// SpineControlWeightButes. Within a block the order is that of the list, so inserting a row in the
// middle shifts the index of every row after it, including those of later families. Being
// constexpr, the contents are ready before any dynamic initialization runs, and inline makes all
// source files share one array, so a row's address is the same everywhere.
inline constexpr ActKindInfo kActKinds[] = {ACT_TRACK_KINDS(ACT_KIND_INFO_TRACK) ACT_BUTES_KINDS(
    ACT_KIND_INFO_BUTES) ACT_CONDITION_KINDS(ACT_KIND_INFO_CONDITION)};
#undef ACT_KIND_INFO_TRACK
#undef ACT_KIND_INFO_BUTES
#undef ACT_KIND_INFO_CONDITION

// The row of a registered name within a family; null when none.
const ActKindInfo* FindActKind(ActKindFamily family, const char* name);
