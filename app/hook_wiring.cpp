#include "app/hook_wiring.h"

#include "acttree/action_tree_services.h"
#include "acttree/controller/prop_anim_controller.h"
#include "anim/am_manager.h"
#include "app/audio_game_hooks.h"
#include "app/clock_game_hooks.h"
#include "app/condition_game_hooks.h"
#include "app/demo_phases.h"
#include "app/game.h"
#include "app/game_logic.h"
#include "app/loading_screen.h"
#include "app/mission_game_hooks.h"
#include "app/player_save_hooks.h"
#include "audio/audio_manager.h"
#include "camera/camera_manager.h"
#include "camera/camera_world.h"
#include "frontend/front_end.h"
#include "frontend/front_end_draw.h"
#include "gameplay/gameplay_services.h"
#include "peds/ped_condition_services.h"
#include "hud/hud_manager.h"
#include "peds/ped_services.h"
#include "script/action_tree_file_list.h"
#include "ai/ai_services.h"
#include "script/script_mgr.h"
#include "story/cutscenes/cutscene_mgr.h"
#include "story/story_state.h"
#include "world/queries/world_collision_hooks.h"
#include "world/region/area_transitions.h"
#include "world/region/placement_hooks.h"
#include "world/streaming/streaming_info.h"

namespace {

// The cutscene manager's flags as animated models' bounding spheres read
// them. Its stand-in never plays a cutscene, so the second of its playing
// flags is always clear: loaded data alone moves the sphere to joint 2.
void InstallCutsceneAnimationHooks() {
  AnimCutsceneHooks hooks;
  hooks.sphereFollowsJoint2 = [] { return CCutsceneMgr::s_dataLoaded != 0; };
  SetAnimCutsceneHooks(hooks);
}

}  // namespace

void WireAllHooks() {
  // The world, folder by folder as they stand on each other: streaming,
  // entities, queries, region streaming and the areas.
  InstallEntityColModelHooks();
  InstallPlacementHooks();
  InstallAreaTransitionHooks();
  // The subsystems.
  InstallActionTreeServiceHooks();
  InstallPropAnimControllerHooks();
  InstallObjectPropHooks();
  InstallScriptActionTreeHooks();
  InstallScriptManagerHooks();
  InstallAnimationHooks();
  InstallPedHooks();
  InstallPedConditionHooks();
  InstallAIHooks();
  InstallCameraHooks();
  CameraShellHooks cameraShell;
  cameraShell.currentAreaExterior = [] { return IsExteriorArea(GetCurrentArea()); };
  SetCameraShellHooks(cameraShell);
  InstallGameplayHooks();
  InstallFrontEndHooks();
  // The save-slot summary names the save's area from the shell's table.
  SetSaveSlotAreaNames(GetAreaName);
  InstallHudHooks();
  InstallStoryHooks();
  InstallCutsceneAnimationHooks();
  InstallAudioHooks();
  InstallAudioGameHooks();
  InstallMissionGameHooks();
  InstallClockGameHooks();
  InstallPlayerSaveHooks();
  InstallConditionGameHooks();
  // The shell, and the demo's phase table with its stand-in hooks.
  InstallGameHooks();
  InstallLoadingScreenHooks();
  InstallDemoPhases();
}
