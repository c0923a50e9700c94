#include "app/mission_game_hooks.h"

#include "app/core/frame_timer.h"
#include "app/game_logic.h"
#include "app/game_loop.h"
#include "hud/hud_manager.h"
#include "peds/player_slot.h"
#include "render/render_services.h"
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
  // The mission commands reach the shell's restart flag and respawn overrides.
  MissionCommandHooks commands = GetMissionCommandHooks();
  commands.takeGameRestarted = [] {
    const bool restarted = g_bGameRestarted != 0;
    g_bGameRestarted = 0;
    return restarted;
  };
  commands.overrideRespawn = [](int32_t kind, float x, float y, float z, float heading,
                                int32_t area) {
    g_GameLogic.SetMissionOverride(kind == 0, CVector(x, y, z), heading, area);
  };
  commands.resetRespawnOverrides = [] { g_GameLogic.ResetRespawnOverrides(); };
  // The game-wide switches: the transitions keep both permissions, the frame
  // pacing its lock.
  commands.allowAreaTransitions = AreaTransitionManager::SetEnabled;
  commands.allowAmbientTransitions = SetAmbientTransitionsAllowed;
  commands.lockFps30 = SetLockFPS30;
  SetMissionCommandHooks(commands);
  PlayerSlotHooks slot = GetPlayerSlotHooks();
  slot.miniObjectiveCallback = RunMiniObjectiveCallback;
  SetPlayerSlotHooks(slot);
}
