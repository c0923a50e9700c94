#pragma once
// What the rest of the game asks of missions, cutscenes, conversations, speech, the schedule and
// saves (`story/`). Its provider: story/story_provider.
#include "services/service_slot.h"
#include "services/service_types.h"

class StoryService {
 public:
  virtual ~StoryService() = default;

  // The main heap asks, before it gives up on a request:
  // A cutscene is being loaded.
  virtual bool IsCutsceneLoading() { return false; }
  // Removes everything a loading cutscene can do without.
  virtual void RemoveEverythingForCutscene() {}
};

namespace svc {
inline StoryService& Story() { return ServiceSlot<StoryService>::Get(); }
}  // namespace svc
