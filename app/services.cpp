#include "app/services.h"

#include "world/region/world_provider.h"
#include "render/render_provider.h"
#include "acttree/action_tree_provider.h"
#include "anim/anim_provider.h"
#include "peds/ped_provider.h"
#include "app/demo_providers.h"
#include "ai/ai_provider.h"
#include "script/script_provider.h"
#include "camera/camera_provider.h"
#include "story/story_provider.h"
#include "gameplay/gameplay_provider.h"
#include "hud/hud_provider.h"
#include "audio/audio_provider.h"
#include "app/shell_provider.h"
#include "app/demo_providers.h"

void RegisterServices() {
  // Bottom layer first: the world's upper folders, the render layer, then the
  // subsystems and the shell. The effects, vehicles, weapons and minigames
  // are not built: their slots keep the neutral answers.
  static WorldProvider world;
  ServiceSlot<WorldService>::Set(&world);
  static RenderProvider render;
  ServiceSlot<RenderService>::Set(&render);
  static ActionTreeProvider actiontree;
  ServiceSlot<ActionTreeService>::Set(&actiontree);
  static AnimationProvider animation;
  ServiceSlot<AnimationService>::Set(&animation);
  static DemoPedProvider ped;
  ServiceSlot<PedService>::Set(&ped);
  static DemoAIProvider ai;
  ServiceSlot<AIService>::Set(&ai);
  static ScriptProvider script;
  ServiceSlot<ScriptService>::Set(&script);
  static CameraProvider camera;
  ServiceSlot<CameraService>::Set(&camera);
  static StoryProvider story;
  ServiceSlot<StoryService>::Set(&story);
  static GameplayProvider gameplay;
  ServiceSlot<GameplayService>::Set(&gameplay);
  static HudProvider hud;
  ServiceSlot<HudService>::Set(&hud);
  static AudioProvider audio;
  ServiceSlot<AudioService>::Set(&audio);
  static ShellProvider shell;
  ServiceSlot<ShellService>::Set(&shell);
}
