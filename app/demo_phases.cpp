#include "app/demo_phases.h"

#include "app/demo_areas.h"
#include "app/demo_ai.h"
#include "app/demo_mission.h"
#include "app/demo_scene.h"
#include "app/demo_sound.h"
#include "app/demo_walk.h"
#include "app/demo_world.h"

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
  p.beforeStreaming = StepDemoWalk;
  p.audioStepped = StepDemoSound;
  p.worldListsSubmitted = SubmitDemoScene;
  p.frameEnd = [] {
    PressDemoWalkPad();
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
  };
}

void RunDemoPhase(void (*DemoPhases::*phase)()) {
  if (void (*run)() = GetDemoPhases().*phase) run();
}
