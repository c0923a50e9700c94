#include "app/game_wiring.h"

#include "anim/am_manager.h"
#include "app/demo_phases.h"
#include "app/game_logic.h"
#include "app/services.h"
#include "frontend/front_end_draw.h"
#include "render/screen_device.h"

void WireGame() {
  RegisterServices();
  // Streamed animation groups convert through the animation manager.
  InstallAnimationHooks();
  // The renderer's device library: the screen's chosen back end.
  InstallScreenDeviceSystem();
  // The save-slot summary names the save's area from the shell's table.
  SetSaveSlotAreaNames(GetAreaName);
  // The shell, and the demo's phase table.
  InstallDemoPhases();
}
