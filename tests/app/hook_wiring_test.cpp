// The shell's wiring reaches every owner: with the tables emptied, wiring
// (and the state reset, which wires last) fills one entry of each owner's
// share again.
#include "app/hook_wiring.h"

#include <gtest/gtest.h>

#include "app/game_state.h"
#include "services/world_service.h"
#include "tests/support/scoped_hooks.h"
#include "tests/support/scoped_service.h"

namespace {

struct OwnerProbe {
  const char* owner;
  bool (*filled)();
};

const OwnerProbe kProbes[] = {
    {"prop placement", [] { return GetPropAnimPlacementHooks().triggerPropModel != nullptr; }},
    {"prop areas", [] { return GetPropAnimAreaHooks().currentArea != nullptr; }},
    {"doors for the areas", [] { return GetPropAnimAreaHooks().takeDoor != nullptr; }},
    {"collision models", [] { return ServiceSlot<WorldService>::HasProvider(); }},
    {"area transitions", [] { return GetInputAreaHooks().areaTransitionRunning != nullptr; }},
    {"areas for rides", [] { return GetRideAreaHooks().currentArea != nullptr; }},
    {"attribute sets", [] { return GetModelAttributeHooks().findButes != nullptr; }},
    {"prop model trees", [] { return GetPropModelActionTreeHooks().findActionNode != nullptr; }},
    {"prop controllers", [] { return GetPropAnimControllerHooks().createController != nullptr; }},
    {"usable props", [] { return GetObjectPropHooks().notifyUsableProp != nullptr; }},
    {"animation", [] { return GetAnimGroupHooks().group != nullptr; }},
    {"animation for props", [] { return GetPropModelAnimationHooks().findAnimations != nullptr; }},
    {"cutscenes for animation",
     [] { return GetAnimCutsceneHooks().sphereFollowsJoint2 != nullptr; }},
    {"peds", [] { return GetActionTreePedHooks().facts != nullptr; }},
    {"ped definitions", [] { return GetModelPedHooks().findPedStats != nullptr; }},
    {"player for the pads", [] { return GetInputPlayerHooks().playerExists != nullptr; }},
    {"camera", [] { return GetOcclusionHooks().getCamera != nullptr; }},
    {"season", [] { return GetModelGameplayHooks().season != nullptr; }},
    {"leaf season", [] { return GetLeafEffectGameplayHooks().season != nullptr; }},
    {"front end", [] { return GetInputFrontEndHooks().frontEndActive != nullptr; }},
    {"demo areas", [] { return GetAreaCameraHooks().startFade != nullptr; }},
    {"demo walk", [] { return GetStreamingPlayerHooks().playerSpeed != nullptr; }},
    {"script tree list", [] { return GetActionTreeScriptHooks().branchLoaded != nullptr; }},
    {"script manager", [] { return GetPoolsScriptHooks().shutdownScripts != nullptr; }},
    {"loading screen", [] { return GetPoolsLoadingScreenHooks().drawFadeOverlay != nullptr; }},
    {"missions' clocks", [] { return GetMissionWorldHooks().frameStep != nullptr; }},
    {"loading screen for props",
     [] { return GetPropModelLoadingScreenHooks().showLoadingScreen != nullptr; }},
    {"sound for props", [] { return GetPropAnimSoundHooks().playSoundAt != nullptr; }},
    {"sound for areas", [] { return GetAreaAudioHooks().areaChanged != nullptr; }},
    {"missions for the clock", [] { return GetGameClockStoryHooks().missionActive != nullptr; }},
    {"player for the save block", [] { return GetSaveBlockPlayerHooks().gather != nullptr; }},
    {"HUD screens for the clock",
     [] { return GetGameClockPresentationHooks().clockStoppingHudVisible != nullptr; }},
    {"peds for conditions", [] { return GetConditionPedHooks().entityOfKind != nullptr; }},
    {"places for conditions", [] { return GetConditionPlaceHooks().findPointList != nullptr; }},
    {"sounds for attribute sets", [] { return GetButesResolveHooks().soundId != nullptr; }},
    {"clocks for conditions", [] { return GetConditionWorldHooks().gameTimeMs != nullptr; }},
    {"scripts for objectives", [] { return GetObjectiveScriptHooks().call != nullptr; }},
};

class HookWiringTest : public ::testing::Test {
 protected:
  // Every table a probe reads, empty for the test and put back after it.
  ScopedHooks<AreaCameraHooks> areaCamera_{AreaCameraHooks{}};
  ScopedHooks<ConditionPedHooks> conditionPeds_{ConditionPedHooks{}};
  ScopedHooks<ConditionPlaceHooks> conditionPlaces_{ConditionPlaceHooks{}};
  ScopedHooks<ButesResolveHooks> butesResolve_{ButesResolveHooks{}};
  ScopedHooks<ConditionWorldHooks> conditionClock_{ConditionWorldHooks{}};
  ScopedHooks<PropAnimControllerHooks> propControllers_{PropAnimControllerHooks{}};
  ScopedHooks<ObjectPropHooks> objectProps_{ObjectPropHooks{}};
  ScopedHooks<PropAnimPlacementHooks> propPlacement_{PropAnimPlacementHooks{}};
  ScopedHooks<PropAnimAreaHooks> propAreas_{PropAnimAreaHooks{}};
  ScopedService<WorldService> world_;
  ScopedHooks<StreamingCameraHooks> streamingCamera_{StreamingCameraHooks{}};
  ScopedHooks<StreamingPlayerHooks> streamingPlayer_{StreamingPlayerHooks{}};
  ScopedHooks<InputAreaHooks> inputArea_{InputAreaHooks{}};
  ScopedHooks<ObjectiveScriptHooks> objectiveScripts_{ObjectiveScriptHooks{}};
  ScopedHooks<InputPlayerHooks> inputPlayer_{InputPlayerHooks{}};
  ScopedHooks<InputFrontEndHooks> inputFrontEnd_{InputFrontEndHooks{}};
  ScopedHooks<RideAreaHooks> rides_{RideAreaHooks{}};
  ScopedHooks<ModelAttributeHooks> modelAttributes_{ModelAttributeHooks{}};
  ScopedHooks<PropModelActionTreeHooks> propModelTrees_{PropModelActionTreeHooks{}};
  ScopedHooks<ModelGameplayHooks> modelGameplay_{ModelGameplayHooks{}};
  ScopedHooks<LeafEffectGameplayHooks> leafGameplay_{LeafEffectGameplayHooks{}};
  ScopedHooks<AnimGroupHooks> anim_{AnimGroupHooks{}};
  ScopedHooks<PropModelAnimationHooks> propAnimation_{PropModelAnimationHooks{}};
  ScopedHooks<AnimCutsceneHooks> cutsceneAnimation_{AnimCutsceneHooks{}};
  ScopedHooks<ActionTreePedHooks> peds_{ActionTreePedHooks{}};
  ScopedHooks<ModelPedHooks> pedDefinitions_{ModelPedHooks{}};
  ScopedHooks<OcclusionHooks> occlusion_{OcclusionHooks{}};
  ScopedHooks<ActionTreeScriptHooks> trees_{ActionTreeScriptHooks{}};
  ScopedHooks<PoolsScriptHooks> poolScripts_{PoolsScriptHooks{}};
  ScopedHooks<PoolsLoadingScreenHooks> poolLoading_{PoolsLoadingScreenHooks{}};
  ScopedHooks<PropModelLoadingScreenHooks> propLoading_{PropModelLoadingScreenHooks{}};
  ScopedHooks<GameClockStoryHooks> clockStory_{GameClockStoryHooks{}};
  ScopedHooks<GameClockPresentationHooks> clockShow_{GameClockPresentationHooks{}};
  ScopedHooks<SaveBlockPlayerHooks> savePlayer_{SaveBlockPlayerHooks{}};
  ScopedHooks<AreaAudioHooks> areaAudio_{AreaAudioHooks{}};
  ScopedHooks<PropAnimSoundHooks> propSound_{PropAnimSoundHooks{}};
  ScopedHooks<MissionWorldHooks> missionWorld_{MissionWorldHooks{}};

  static void ExpectEmpty() {
    for (const OwnerProbe& p : kProbes) EXPECT_FALSE(p.filled()) << p.owner;
  }
  static void ExpectFilled() {
    for (const OwnerProbe& p : kProbes) EXPECT_TRUE(p.filled()) << p.owner;
  }
};

TEST_F(HookWiringTest, WiringFillsEveryOwnersShare) {
  ExpectEmpty();
  WireAllHooks();
  ExpectFilled();
}

TEST_F(HookWiringTest, TheStateResetWiresLast) {
  ExpectEmpty();
  ResetAllGameState();
  ExpectFilled();
}

}  // namespace
