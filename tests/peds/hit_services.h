#pragma once
// The services a hit on a ped asks, all on their neutral answers for the
// length of a test, so no provider another test left behind answers.
#include "services/action_tree_service.h"
#include "services/ai_service.h"
#include "services/camera_service.h"
#include "services/gameplay_service.h"
#include "services/script_service.h"
#include "services/weapon_service.h"
#include "tests/support/scoped_service.h"

struct NeutralHitServices {
  ScopedService<AIService> ai;
  ScopedService<WeaponService> weapons;
  ScopedService<GameplayService> gameplay;
  ScopedService<CameraService> camera;
  ScopedService<ActionTreeService> actionTrees;
  ScopedService<ScriptService> script;
};
