#pragma once
// Generated from the kind table: the kinds whose classes are still to come.
#define ACT_PENDING_TRACK_CLASSES(X) \
  X(ManageTargetsTrack)              \
  X(CMissionDoorTriggerTrack)        \
  X(CMissionButtonTriggerTrack)      \
  X(BikeSoundStateTrack)             \
  X(ProjectileCoverTrack)            \
  X(PropEntityFlagsTrack)            \
  X(ScreenFxDizzyTrack)              \
  X(SetTargetAsGrappleTargetTrack)

#define ACT_PENDING_CONDITION_CLASSES(X)
