#include "app/hook_wiring.h"

#include "acttree/action_tree_services.h"
#include "acttree/nodes/butes_tree.h"
#include "anim/am_manager.h"
#include "app/demo_phases.h"
#include "app/game.h"
#include "app/game_loop.h"
#include "app/game_logic.h"
#include "app/loading_screen.h"
#include "app/services.h"
#include "camera/camera_manager.h"
#include "camera/camera_world.h"
#include "frontend/front_end.h"
#include "frontend/front_end_draw.h"
#include "gameplay/gameplay_services.h"
#include "hud/hud_manager.h"
#include "peds/ped_services.h"
#include "render/screen_device.h"
#include "render/zelko_main.h"
#include "script/action_tree_file_list.h"
#include "script/ped_create_commands.h"
#include "script/ped_lifetime_commands.h"
#include "ai/ai_services.h"
#include "ai/paths/attitude_manager.h"
#include "ai/paths/excluder_manager.h"
#include "ai/paths/stimulus_manager.h"
#include "acttree/controller/controller_tracks.h"
#include "app/core/frame_timer.h"
#include "app/core/pad.h"
#include "peds/ped.h"
#include "peds/ped_damage.h"
#include "peds/ped_targets.h"
#include "peds/player_ped.h"
#include "script/ped_movement_commands.h"
#include "script/camera_commands.h"
#include "script/player_commands.h"
#include "script/script_mgr.h"
#include "world/entities/world_collision.h"
#include "world/region/area_transitions.h"
#include "world/region/placement_hooks.h"
#include "world/streaming/streaming_info.h"
#include "world/models/model_info.h"

namespace {

// What the scripts' ped creation asks of the AI, now that it stands.
void InstallPedOwnerHooks() {}

}  // namespace

void WireAllHooks() {
  RegisterServices();
  // The subsystems.
  InstallScriptPedHooks();
  InstallAnimationHooks();
  InstallPedOwnerHooks();
  // The renderer's device library: the screen's chosen back end.
  InstallScreenDeviceSystem();
  // The save-slot summary names the save's area from the shell's table.
  SetSaveSlotAreaNames(GetAreaName);
  // The shell, and the demo's phase table with its stand-in hooks.
  InstallDemoPhases();
}
