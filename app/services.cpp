#include "app/services.h"

#include <optional>

#include "app/game_world_provider.h"
#include "render/render_provider.h"
#include "acttree/action_tree_provider.h"
#include "anim/anim_provider.h"
#include "peds/ped_provider.h"
#include "app/demo_providers.h"
#include "ai/ai_provider.h"
#include "script/script_provider.h"
#include "camera/camera_provider.h"
#include "fx/fx_provider.h"
#include "story/story_provider.h"
#include "weapons/weapon_provider.h"
#include "gameplay/gameplay_provider.h"
#include "hud/hud_provider.h"
#include "vehicles/vehicle_provider.h"
#include "audio/audio_provider.h"
#include "app/shell_provider.h"
#include "minigames/minigame_provider.h"

namespace {
// One registration's providers. Each registration makes them again, and
// with them the state they hold, so a state reset starts from fresh objects.
// When they go, the slots that still hold them return to the neutral answers:
// a question asked after that, in another object's destructor at exit for
// one, never reaches a dead provider.
struct Providers {
  // Bottom layer first: the world's upper folders, the render layer, then
  // the subsystems and the shell.
  GameWorldProvider world;
  RenderProvider render;
  ActionTreeProvider actiontree;
  AnimationProvider animation;
  DemoPedProvider ped;
  DemoAIProvider ai;
  DemoScriptProvider script;
  DemoCameraProvider camera;
  FxProvider effects;
  StoryProvider story;
  WeaponProvider weapons;
  DemoGameplayProvider gameplay;
  HudProvider hud;
  VehicleProvider vehicles;
  DemoAudioProvider audio;
  MinigameProvider minigames;
  ShellProvider shell;

  Providers() {
    ServiceSlot<WorldService>::Set(&world);
    ServiceSlot<RenderService>::Set(&render);
    ServiceSlot<ActionTreeService>::Set(&actiontree);
    ServiceSlot<AnimationService>::Set(&animation);
    ServiceSlot<PedService>::Set(&ped);
    ServiceSlot<AIService>::Set(&ai);
    ServiceSlot<ScriptService>::Set(&script);
    ServiceSlot<CameraService>::Set(&camera);
    ServiceSlot<EffectService>::Set(&effects);
    ServiceSlot<StoryService>::Set(&story);
    ServiceSlot<WeaponService>::Set(&weapons);
    ServiceSlot<GameplayService>::Set(&gameplay);
    ServiceSlot<HudService>::Set(&hud);
    ServiceSlot<VehicleService>::Set(&vehicles);
    ServiceSlot<AudioService>::Set(&audio);
    ServiceSlot<MinigameService>::Set(&minigames);
    ServiceSlot<ShellService>::Set(&shell);
    ped.AdoptState();
    hud.AdoptState();
  }
  ~Providers() {
    Release<WorldService>(world);
    Release<RenderService>(render);
    Release<ActionTreeService>(actiontree);
    Release<AnimationService>(animation);
    Release<PedService>(ped);
    Release<AIService>(ai);
    Release<ScriptService>(script);
    Release<CameraService>(camera);
    Release<EffectService>(effects);
    Release<StoryService>(story);
    Release<WeaponService>(weapons);
    Release<GameplayService>(gameplay);
    Release<HudService>(hud);
    Release<VehicleService>(vehicles);
    Release<AudioService>(audio);
    Release<MinigameService>(minigames);
    Release<ShellService>(shell);
  }

  template <class Service>
  static void Release(Service& provider) {
    if (&ServiceSlot<Service>::Get() == &provider) ServiceSlot<Service>::Set(nullptr);
  }
};

// In static storage rather than on the heap: the game's heaps may be gone by
// the time the last registration is undone. A new registration is made in the
// same storage, so a pointer a test's guard saved still names the provider.
std::optional<Providers> g_providers;
}  // namespace

void RegisterServices() {
  g_providers.reset();
  g_providers.emplace();
}
