#pragma once
// The action trees' sound-loop tracks: a loop started or stopped on the
// context's ped, its prop or a point, and the loops a ped requested stopped
// when its tree cleans up after it. Each asks the audio service at Start and
// ends at once.
#include "acttree/controller/physical_state_tracks.h"

class SoundLoopTrack : public ContextTrack {
 public:
  SoundLoopTrack();
  bool Start(ActionContext* context) override;
  bool Update(float dt) override;
};

class CleanupDeadSoundLoopsTrack : public ContextTrack {
 public:
  CleanupDeadSoundLoopsTrack();
  bool Start(ActionContext* context) override;
  bool Update(float dt) override;
};
