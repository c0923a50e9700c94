#pragma once
// Generated from the kind table: the kinds whose classes are still to come.
#define ACT_PENDING_TRACK_CLASSES(X) \
  X(CMissionDoorTriggerTrack)        \
  X(CMissionButtonTriggerTrack)      \
  X(BikeSoundStateTrack)             \
  X(PropEntityFlagsTrack)            \
  X(ScreenFxDizzyTrack)

#define ACT_PENDING_CONDITION_CLASSES(X)
