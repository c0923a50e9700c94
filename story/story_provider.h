#pragma once
// The answers the story: missions, cutscenes, saves give the rest of the game.
#include "services/story_service.h"

class StoryProvider : public StoryService {
 public:
  // The mission, errand, schedule and conversation conditions ask:
  int32_t FindMission(HashID key) override;
  bool MissionPassed(int32_t mission) override;
};
