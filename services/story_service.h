#pragma once
// What the rest of the game asks of missions, cutscenes, conversations, speech, the schedule and
// saves (`story/`). Its provider: story/story_provider.
#include "services/service_slot.h"
#include "services/service_types.h"

class StoryService {
 public:
  virtual ~StoryService() = default;

  // A bump between peds asks:
  // The second special animal or a non-player mission ped on either side.
  virtual bool IsMissionBumpPair(const CPed* /*a*/, const CPed* /*b*/) { return false; }
  // The ped speaks with a female voice.
  virtual bool HasFemaleVoice(const CPed* /*ped*/) { return false; }
  // The two bumped peds say their lines.
  virtual void BumpSpeech(CPed* /*a*/, CPed* /*b*/) {}

  // The peds' statistics table asks:
  // The index of the mission with the name key; -1 when absent.
  virtual int32_t FindMission(HashID /*key*/) { return -1; }

  // The HUD asks:
  // A tutorial pause holds: the HUD's flashes count real time.
  virtual bool TutorialPauseHolds() { return false; }
};

namespace svc {
inline StoryService& Story() { return ServiceSlot<StoryService>::Get(); }
}  // namespace svc
