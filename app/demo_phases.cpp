#include "app/demo_phases.h"

#include <cstring>
#include <string>

#include "app/demo_areas.h"
#include "app/demo_ai.h"
#include "app/demo_bike.h"
#include "app/demo_menus.h"
#include "app/demo_mission.h"
#include "app/demo_ped_cycles.h"
#include "app/demo_scene.h"
#include "app/demo_sound.h"
#include "app/demo_throw.h"
#include "app/demo_walk.h"
#include "app/demo_world.h"
#include "frontend/front_end.h"
#include "platform/log.h"

namespace {
// The walk is done by frame 45; the door's transition follows.
constexpr uint32_t kWalkFrames = 60;
// The mission passes 25 frames after its start.
constexpr uint32_t kMissionFrames = 40;
// The engine test scene's box, drawn with its two-pass effect.
constexpr uint32_t kEffectBoxFrames = 30;
// The clock reaches noon.
constexpr uint32_t kYardFrames = 170;
// The lock, the throw at frame 30 and its flight, then the lock let go.
constexpr uint32_t kThrowFrames = 150;
// The pause menu opened, Options opened and left, the menu closed.
constexpr uint32_t kMenusFrames = 60;
// The walk to the bike, the ride with its hop, the stop and the get-off.
constexpr uint32_t kBikeFrames = 300;
// Ahead, to the right and back, a third each.
constexpr uint32_t kPedCyclesFrames = 90;
// As GAME_FRAMES is bounded.
constexpr uint32_t kMaxScreenshotFrame = 100000000;

// The timeline. A later show adds its row before the yard, which stays last:
// the default run ends free-roaming in the yard at noon.
const DemoPhaseRow kTimeline[] = {
    // The scripted stick walks the player out to the shed, home and into the
    // dormitory's door.
    {"walk", 1, kWalkFrames, StepDemoWalk},
    // The demo mission, started on the phase's first frame: its student walks
    // to the goal and it passes. The player stands.
    {"mission", 1 + kWalkFrames, kMissionFrames, StartDemoMission},
    // The camera on the engine test scene's checkered box, lit and rimmed by
    // its effect's two passes. The player stands.
    {"effect-box", 1 + kWalkFrames + kMissionFrames, kEffectBoxFrames, nullptr},
    // The player holds the lock on the nearest ped, throws a ball at its aim
    // point and lets the lock go.
    {"throw", 1 + kWalkFrames + kMissionFrames + kEffectBoxFrames, kThrowFrames, StepDemoThrow},
    // The pause menu, stepped down to Options, which opens and is left; the
    // menu closes and play goes on.
    {"menus", 1 + kWalkFrames + kMissionFrames + kEffectBoxFrames + kThrowFrames, kMenusFrames,
     StepDemoMenus},
    // The player walks to the demo bike, rides it down a slab of ground with
    // a turn each way and a hop, stops and gets off; the bike stays there.
    {"bike", 1 + kWalkFrames + kMissionFrames + kEffectBoxFrames + kThrowFrames + kMenusFrames,
     kBikeFrames, StepDemoBike},
    // The player, facing one way, walks ahead, steps to its right and backs
    // up beside the civilians: its forward, sideways and backward cycles.
    {"ped-cycles",
     1 + kWalkFrames + kMissionFrames + kEffectBoxFrames + kThrowFrames + kMenusFrames +
         kBikeFrames,
     kPedCyclesFrames, StepDemoPedCycles},
    // Free roaming in the yard until noon.
    {"yard",
     1 + kWalkFrames + kMissionFrames + kEffectBoxFrames + kThrowFrames + kMenusFrames +
         kBikeFrames + kPedCyclesFrames,
     kYardFrames, nullptr},
};
constexpr size_t kRows = sizeof kTimeline / sizeof kTimeline[0];

// The scripted input of the phase that holds the frame being played (the
// front end has counted it before the game's update).
void StepPhaseInput() {
  const DemoPhaseRow* row = DemoPhaseAt(HeadlessFramesRun());
  if (row && row->input) row->input();
}
}  // namespace

const DemoPhaseRow* GetDemoTimeline(size_t* count) {
  *count = kRows;
  return kTimeline;
}

uint32_t DemoTimelineFrames() {
  return kTimeline[kRows - 1].firstFrame + kTimeline[kRows - 1].frames - 1;
}

const DemoPhaseRow* DemoPhaseAt(uint32_t frame) {
  for (const DemoPhaseRow& row : kTimeline)
    if (frame >= row.firstFrame && frame - row.firstFrame < row.frames) return &row;
  return nullptr;
}

std::optional<uint32_t> ReadScreenshotFrame(const char* text) {
  if (!text || !*text) return std::nullopt;
  for (const DemoPhaseRow& row : kTimeline)
    if (std::strcmp(text, row.name) == 0) return row.firstFrame + row.frames - 1;
  uint64_t frame = 0;
  const char* c = text;
  for (; *c >= '0' && *c <= '9' && frame <= kMaxScreenshotFrame; ++c)
    frame = frame * 10 + (*c - '0');
  if (*c == 0 && frame >= 1 && frame <= kMaxScreenshotFrame) return static_cast<uint32_t>(frame);
  std::string names;
  for (const DemoPhaseRow& row : kTimeline)
    names += (names.empty() ? "" : ", ") + std::string(row.name);
  plat::Log(
      "game: GAME_SCREENSHOT_FRAME='%s' is neither a phase (%s) nor a frame from 1 to %u; "
      "the last frame is drawn",
      plat::PrintableName(text).c_str(), names.c_str(), kMaxScreenshotFrame);
  return std::nullopt;
}

DemoPhases& GetDemoPhases() {
  static DemoPhases phases;
  return phases;
}

void InstallDemoPhases() {
  DemoPhases& p = GetDemoPhases();
  p.audioStarted = StartDemoSound;
  p.gameStarted = [] {
    PlaceDemoWorldEntities();
    LoadDemoDoors();
    SpawnDemoWalker();
    DropBallOnCivilian();
    StartDemoPedAI();
    // Without the walk the demo's door transition is asked at once.
    if (!IsDemoWalkEnabled()) RequestDemoAreaTransition();
  };
  p.beforeStreaming = StepPhaseInput;
  p.audioStepped = StepDemoSound;
  p.worldListsSubmitted = SubmitDemoScene;
  p.frameEnd = [] {
    PressDemoWalkPad();
    PressDemoMenuPad();
    StepDemoScene();
    NoteDemoMission();
    StepDemoPedAI();
  };
  // The scene's geometry holds the renderer's device objects: it goes while
  // the application, and so the renderer, still stands.
  p.beforeAudioShutdown = [] {
    StopDemoSound();
    ReleaseDemoScene();
  };
  p.beforeEngineShutdown = ReleaseDemoScene;
  p.resetState = [] {
    ResetDemoWalkState();
    ResetDemoSceneState();
    ResetDemoSoundState();
    ResetDemoMissionState();
    ResetDemoPedAIState();
    ResetDemoThrowState();
    ResetDemoPedCyclesState();
    ResetDemoMenuState();
    ResetDemoBikeState();
  };
}

void RunDemoPhase(void (*DemoPhases::*phase)()) {
  if (void (*run)() = GetDemoPhases().*phase) run();
}
