#pragma once
// The answers the story: missions, cutscenes, saves give the rest of the game.
#include "services/story_service.h"

class StoryProvider : public StoryService {
 public:
  // The animated models ask:
  bool CutsceneSpheresFollowJoint2() override;
  // The world's placement files ask:
  bool PlacementConditionMet(uint32_t kind, uint32_t key) override;
  bool IsCutsceneLoading() override;
  void RemoveEverythingForCutscene() override;
  // The mission, errand, schedule and conversation conditions ask:
  int32_t FindMission(HashID key) override;
  bool MissionPassed(int32_t mission) override;

  // The game clock asks:
  bool ConversationRunning() override;
  bool CutsceneRunning() override;
  bool AnyMissionActive() override;
  bool MissionStopsClock() override;

  // The missions ask of the conversations:
  void EndConversation() override;
};
