#pragma once
// What the rest of the game asks of missions, cutscenes, conversations, speech, the schedule and
// saves (`story/`). Its provider: story/story_provider.
#include "services/service_slot.h"
#include "services/service_types.h"

class StoryService {
 public:
  virtual ~StoryService() = default;

  // The action-tree conditions ask, of speech (a null ped asks about anyone):
  virtual bool IsSpeaking(CPed*) { return false; }
  virtual bool IsSpeechPreloaded(int32_t /*event*/, int32_t /*line*/, CPed*) { return false; }
  virtual bool HasSpeechForEvent(int32_t /*event*/, CPed*) { return false; }

  // The ally, gift and conversation conditions ask, of missions and conversations:
  virtual bool MissionForbidsAllies() { return false; }
  // The gift kind of the first requirement that will apply to the ped's model once missions
  // still open are passed; false when none.
  virtual bool FutureGift(CPed*, int16_t* /*kind*/) { return false; }
  virtual bool InConversation(CPed*) { return false; }
  // The ped's conversation status and mood; false while no one knows.
  virtual bool ConversationStatus(CPed*, int32_t* /*status*/) { return false; }
  virtual bool ConversationMood(CPed*, int32_t* /*mood*/) { return false; }
};

namespace svc {
inline StoryService& Story() { return ServiceSlot<StoryService>::Get(); }
}  // namespace svc
