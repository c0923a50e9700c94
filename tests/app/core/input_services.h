#pragma once
// The services the pads and the user-input manager ask, each put back to its
// neutral answers for the length of a test: no player, no front end, no area
// transition, nothing consumed.
#include "services/camera_service.h"
#include "services/gameplay_service.h"
#include "services/hud_service.h"
#include "services/ped_service.h"
#include "services/script_service.h"
#include "services/shell_service.h"
#include "services/world_service.h"
#include "tests/support/scoped_service.h"

struct NeutralInputServices {
  ScopedService<HudService> hud;
  ScopedService<WorldService> world;
  ScopedService<ShellService> shell;
  ScopedService<PedService> peds;
  ScopedService<ScriptService> script;
  ScopedService<GameplayService> gameplay;
  ScopedService<CameraService> camera;
};
