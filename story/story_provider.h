#pragma once
// The answers the story: missions, cutscenes, saves give the rest of the game.
#include "services/story_service.h"

class StoryProvider : public StoryService {
 public:
  bool IsCutsceneLoading() override;
  void RemoveEverythingForCutscene() override;
};
