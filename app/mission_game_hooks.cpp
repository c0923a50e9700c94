/*
 * Copies the current hook set, replaces four entries and writes the set back, so the other entries
 * keep their values. Each lambda reads the timer or transition state when called, not at install.
 */
#include "app/mission_game_hooks.h"

#include "app/core/frame_timer.h"
#include "hud/hud_manager.h"
#include "script/mission_commands.h"
#include "story/missions/mission_hooks.h"
#include "world/region/area_transitions.h"

void InstallMissionGameHooks() {
  MissionWorldHooks world = GetMissionWorldHooks();
  world.frameStep = [] { return CFrameTimer::GetFrameDeltaSeconds(); };
  world.gameTimeMs = [] { return CFrameTimer::m_gameTimeMs; };
  world.realTimeMs = [] { return static_cast<uint32_t>(CFrameTimer::m_realTimeMs); };
  world.areaTransitionInProgress = [] { return AreaTransitionManager::IsTransitionInProgress(); };
  SetMissionWorldHooks(world);
}
