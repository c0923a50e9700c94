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

  // The mission-manager and cutscene conditions ask:
  // The state of the mission in slot 0 (primary) or 1 (secondary); false when empty.
  virtual bool SlotMissionState(int32_t /*slot*/, int32_t* /*state*/) { return false; }
  virtual bool AnyMissionActive() { return false; }
  // Whether the slot is active and runs that mission.
  virtual bool SlotRunsMission(int32_t /*slot*/, int32_t /*mission*/) { return false; }
  // Successes over every mission; false when nobody counts them.
  virtual bool TotalSuccessCount(int32_t* /*count*/) { return false; }
  virtual bool MissionStatus(int32_t /*mission*/, uint16_t* /*successCount*/, uint32_t* /*flags*/) {
    return false;
  }
  // The answer to whether the running mission may be left; false when nobody answers.
  virtual bool AskExitMission(bool /*ask*/, int32_t* /*answer*/) { return false; }
  virtual bool CanLaunchMission() { return false; }
  virtual bool ClassMissionActive() { return false; }
  virtual bool IsMissionRunning(int32_t /*mission*/) { return false; }
  virtual bool CutsceneRunning() { return false; }
};

namespace svc {
inline StoryService& Story() { return ServiceSlot<StoryService>::Get(); }
}  // namespace svc
