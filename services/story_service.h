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
};

namespace svc {
inline StoryService& Story() { return ServiceSlot<StoryService>::Get(); }
}  // namespace svc
