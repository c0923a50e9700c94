#pragma once
// Generated from the kind table: the kinds whose classes are still to come.
#define ACT_PENDING_TRACK_CLASSES(X) \
  X(CMissionDoorTriggerTrack)        \
  X(CMissionButtonTriggerTrack)      \
  X(BikeSoundStateTrack)             \
  X(PropEntityFlagsTrack)            \
  X(PropSetUsageStateTrack)          \
  X(PropReleaseUsageStateTrack)      \
  X(ScreenFxDizzyTrack)              \
  X(UpdateFirstPersonTrack)          \
  X(RenderFirstPersonTrack)

#define ACT_PENDING_CONDITION_CLASSES(X)
