#pragma once
// What the rest of the game asks of missions, cutscenes, conversations, speech, the schedule and
// saves (`story/`). Its provider: story/story_provider.
#include "services/service_slot.h"
#include "services/service_types.h"

class StoryService {
 public:
  virtual ~StoryService() = default;

  // The mission, errand, schedule and conversation conditions ask:
  virtual bool ConversationRunning() { return false; }
  virtual int32_t ErrandCompletions(int32_t /*errand*/) { return 0; }
  // The mission with that name key; -1 when none.
  virtual int32_t FindMission(HashID /*key*/) { return -1; }
  // The mission in the primary (0) or secondary (1) running slot; -1 when none.
  virtual int32_t RunningMission(int32_t /*slot*/) { return -1; }
  virtual int32_t CurrentMission() { return -1; }
  virtual int32_t CurrentClassMission() { return -1; }
  virtual bool MissionPassed(int32_t /*mission*/) { return false; }
  virtual bool MissionUnlocked(int32_t /*mission*/) { return false; }
  // How many classes the player skipped; false when nobody counts them.
  virtual bool ClassesSkipped(int32_t* /*count*/) { return false; }
  // The schedule's period of that name; -1 when none.
  virtual int32_t FindPeriod(const char* /*name*/) { return -1; }
  // A period's start and end in minutes of the day.
  virtual bool PeriodMinutes(int32_t /*period*/, int32_t* /*start*/, int32_t* /*end*/) {
    return false;
  }
};

namespace svc {
inline StoryService& Story() { return ServiceSlot<StoryService>::Get(); }
}  // namespace svc
