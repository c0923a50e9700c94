#include "story/story_provider.h"

#include "story/cutscenes/cutscene_mgr.h"

bool StoryProvider::IsCutsceneLoading() { return CCutsceneMgr::IsLoading(); }

void StoryProvider::RemoveEverythingForCutscene() {
  CCutsceneMgr::RemoveEverythingBecauseCutsceneDoesntFitInMemory();
}
