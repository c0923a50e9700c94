#pragma once
// What the rest of the game asks of missions, cutscenes, conversations, speech, the schedule and
// saves (`story/`). Its provider: story/story_provider.
#include "services/service_slot.h"
#include "services/service_types.h"

class StoryService {
 public:
  virtual ~StoryService() = default;

  // The animated models ask:
  // Cutscene data loaded and not yet playing: bounding spheres follow joint 2,
  // not the root joint 1.
  virtual bool CutsceneSpheresFollowJoint2() { return false; }

  // The action trees' dialog tracks ask:
  // The current dialog line: -1 none, 0 not yet speaking, 1 speaking.
  virtual int32_t DialogLineState() { return -1; }
  // The model of cast member 0..7 of the dialog bank.
  virtual AM_RenObj* DialogCastModel(int32_t /*member*/) { return nullptr; }
};

namespace svc {
inline StoryService& Story() { return ServiceSlot<StoryService>::Get(); }
}  // namespace svc
