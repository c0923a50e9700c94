#pragma once
// Generated from the kind table: the kinds whose classes are still to come.
#define ACT_PENDING_TRACK_CLASSES(X) \
  X(AttackPropTrack)                 \
  X(AttackVehicleTrack)              \
  X(ManageTargetsTrack)              \
  X(CMissionDoorTriggerTrack)        \
  X(CMissionButtonTriggerTrack)      \
  X(BikeSoundStateTrack)             \
  X(ProjectileCoverTrack)            \
  X(PropEntityFlagsTrack)            \
  X(WaitForTargetLocoTrack)          \
  X(PropSetUsageStateTrack)          \
  X(PropReleaseUsageStateTrack)      \
  X(ScreenFxDizzyTrack)              \
  X(UpdateFirstPersonTrack)          \
  X(RenderFirstPersonTrack)          \
  X(SetTargetAsGrappleTargetTrack)

#define ACT_PENDING_CONDITION_CLASSES(X)
