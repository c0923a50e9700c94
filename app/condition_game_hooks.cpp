#include "app/condition_game_hooks.h"

#include "acttree/conditions/condition_hooks.h"
#include "acttree/conditions/presentation_state_hooks.h"
#include "app/core/frame_timer.h"
#include "gameplay/game_clock.h"
#include "hud/hud_component.h"
#include "hud/hud_manager.h"
#include "story/missions/mission_mgr.h"

void InstallConditionGameHooks() {
  ConditionWorldHooks clock = GetConditionWorldHooks();
  clock.isDaytime = [] { return CGameClock::IsDaytime(); };
  clock.gameTimeMs = [] { return CFrameTimer::m_gameTimeMs; };
  SetConditionWorldHooks(clock);

  ConditionHudHooks hud = GetConditionHudHooks();
  hud.componentVisible = [](int32_t kind) {
    const HUDComponent* c = HUDManager::GetComponent(kind);
    return c && c->IsVisible();
  };
  SetConditionHudHooks(hud);

  // The mission table and the clock; the rest of the story's answers wait
  // for their owners (conversations, errands, the schedule, scripts).
  ConditionStoryHooks story = GetConditionStoryHooks();
  story.findMission = [](HashID key) {
    return static_cast<int32_t>(CMissionMgr::FindMission(key));
  };
  story.missionPassed = [](int32_t mission) {
    const CMissionStatus* s = CMissionMgr::GetMissionStatus(mission);
    return s && s->passes > 0;
  };
  story.timeInRange = CGameClock::IsTimeInRange;
  story.clockMinutes = [] { return CGameClock::GetHours() * 60 + CGameClock::GetMinutes(); };
  SetConditionStoryHooks(story);
}
