// The shell's wiring reaches every owner: with the tables emptied, wiring
// (and the state reset, which wires last) fills one entry of each owner's
// share again.
#include "app/hook_wiring.h"

#include <gtest/gtest.h>

#include "app/game_state.h"
#include "services/story_service.h"
#include "services/gameplay_service.h"
#include "services/ped_service.h"
#include "services/hud_service.h"
#include "services/world_service.h"
#include "services/action_tree_service.h"
#include "services/audio_service.h"
#include "tests/support/scoped_hooks.h"
#include "tests/support/scoped_service.h"

namespace {

// Another test source defines a type and a table with these same names. The unnamed namespace
// gives each its own copy, so both can be linked into one program.
struct OwnerProbe {
  const char* owner;
  bool (*filled)();
};

// A probe either checks that one entry of a hook table is not null or that a service has a
// provider. Where two owners fill one table, each gets an entry of its own: currentArea stands for
// the prop areas and takeDoor for the doors. One entry set does not show that the rest of a table
// is set.
const OwnerProbe kProbes[] = {
    {"prop placement", [] { return GetPropAnimPlacementHooks().triggerPropModel != nullptr; }},
    {"prop areas", [] { return GetPropAnimAreaHooks().currentArea != nullptr; }},
    {"doors for the areas", [] { return GetPropAnimAreaHooks().takeDoor != nullptr; }},
    {"collision models", [] { return ServiceSlot<WorldService>::HasProvider(); }},
    {"area transitions", [] { return ServiceSlot<WorldService>::HasProvider(); }},
    {"areas for rides", [] { return GetRideAreaHooks().currentArea != nullptr; }},
    {"attribute sets", [] { return GetModelAttributeHooks().findButes != nullptr; }},
    {"prop model trees", [] { return GetPropModelActionTreeHooks().findActionNode != nullptr; }},
    {"prop controllers", [] { return GetPropAnimControllerHooks().createController != nullptr; }},
    {"usable props", [] { return ServiceSlot<ActionTreeService>::HasProvider(); }},
    {"animation", [] { return GetAnimGroupHooks().group != nullptr; }},
    {"animation for props", [] { return GetPropModelAnimationHooks().findAnimations != nullptr; }},
    {"cutscenes for animation", [] { return ServiceSlot<StoryService>::HasProvider(); }},
    {"peds", [] { return GetActionTreePedHooks().facts != nullptr; }},
    {"ped definitions", [] { return GetModelPedHooks().findPedStats != nullptr; }},
    {"player for the pads", [] { return ServiceSlot<PedService>::HasProvider(); }},
    {"camera", [] { return GetOcclusionHooks().getCamera != nullptr; }},
    {"season", [] { return GetModelGameplayHooks().season != nullptr; }},
    {"leaf season", [] { return ServiceSlot<GameplayService>::HasProvider(); }},
    {"front end", [] { return ServiceSlot<HudService>::HasProvider(); }},
    {"demo areas", [] { return GetAreaCameraHooks().startFade != nullptr; }},
    {"demo walk",
     [] {
       // This probe calls through the service and counts the returned bool; the speed written here
       // is dropped.
       CVector speed;
       return svc::Peds().PlayerSpeed(speed);
     }},
    {"script manager", [] { return GetPoolsScriptHooks().shutdownScripts != nullptr; }},
    {"loading screen", [] { return GetPoolsLoadingScreenHooks().drawFadeOverlay != nullptr; }},
    {"missions' clocks", [] { return GetMissionWorldHooks().frameStep != nullptr; }},
    {"loading screen for props",
     [] { return GetPropModelLoadingScreenHooks().showLoadingScreen != nullptr; }},
    {"sound for props", [] { return ServiceSlot<AudioService>::HasProvider(); }},
    {"sound for areas", [] { return GetAreaAudioHooks().areaChanged != nullptr; }},
    {"missions for the clock", [] { return ServiceSlot<StoryService>::HasProvider(); }},
    {"player for the save block", [] { return GetSaveBlockPlayerHooks().gather != nullptr; }},
    {"HUD screens for the clock", [] { return ServiceSlot<HudService>::HasProvider(); }},
    {"peds for conditions", [] { return GetConditionPedHooks().entityOfKind != nullptr; }},
    {"places for conditions", [] { return GetConditionPlaceHooks().findPointList != nullptr; }},
    {"clocks for conditions", [] { return GetConditionWorldHooks().gameTimeMs != nullptr; }},
    {"scripts for objectives", [] { return GetObjectiveScriptHooks().call != nullptr; }},
};

// A probe and its member belong together: a table or service that is probed but not emptied here
// could still hold what earlier wiring put in, and ExpectEmpty would fail. The members are
// destroyed in reverse order of declaration after each test, which puts the earlier contents back.
class HookWiringTest : public ::testing::Test {
 protected:
  // Every table a probe reads, empty for the test and put back after it;
  // every service a probe asks about, neutral likewise.
  ScopedService<WorldService> world_;
  // Services are emptied by a guard without an argument, while hook tables are given an explicit
  // empty value to hold during the test.
  ScopedService<PedService> pedService_;
  ScopedService<HudService> hud_;
  // The braces make a table whose probed entry is null, which is what the matching probe reads as
  // not filled. The same holds for the other hook tables below.
  ScopedHooks<AreaCameraHooks> areaCamera_{AreaCameraHooks{}};
  ScopedHooks<ConditionPedHooks> conditionPeds_{ConditionPedHooks{}};
  ScopedHooks<ConditionPlaceHooks> conditionPlaces_{ConditionPlaceHooks{}};
  ScopedHooks<ConditionWorldHooks> conditionClock_{ConditionWorldHooks{}};
  ScopedHooks<PropAnimControllerHooks> propControllers_{PropAnimControllerHooks{}};
  ScopedService<ActionTreeService> actionTrees_;
  ScopedHooks<PropAnimPlacementHooks> propPlacement_{PropAnimPlacementHooks{}};
  ScopedHooks<PropAnimAreaHooks> propAreas_{PropAnimAreaHooks{}};
  ScopedHooks<ObjectiveScriptHooks> objectiveScripts_{ObjectiveScriptHooks{}};
  ScopedHooks<RideAreaHooks> rides_{RideAreaHooks{}};
  ScopedHooks<ModelAttributeHooks> modelAttributes_{ModelAttributeHooks{}};
  ScopedHooks<PropModelActionTreeHooks> propModelTrees_{PropModelActionTreeHooks{}};
  ScopedHooks<ModelGameplayHooks> modelGameplay_{ModelGameplayHooks{}};
  ScopedService<GameplayService> gameplayService_;
  ScopedHooks<AnimGroupHooks> anim_{AnimGroupHooks{}};
  ScopedHooks<PropModelAnimationHooks> propAnimation_{PropModelAnimationHooks{}};
  ScopedService<StoryService> story_;
  ScopedHooks<ActionTreePedHooks> peds_{ActionTreePedHooks{}};
  ScopedHooks<ModelPedHooks> pedDefinitions_{ModelPedHooks{}};
  ScopedHooks<OcclusionHooks> occlusion_{OcclusionHooks{}};
  ScopedHooks<PoolsScriptHooks> poolScripts_{PoolsScriptHooks{}};
  ScopedHooks<PoolsLoadingScreenHooks> poolLoading_{PoolsLoadingScreenHooks{}};
  ScopedHooks<PropModelLoadingScreenHooks> propLoading_{PropModelLoadingScreenHooks{}};
  ScopedHooks<SaveBlockPlayerHooks> savePlayer_{SaveBlockPlayerHooks{}};
  ScopedHooks<AreaAudioHooks> areaAudio_{AreaAudioHooks{}};
  ScopedService<AudioService> audio_;
  ScopedHooks<MissionWorldHooks> missionWorld_{MissionWorldHooks{}};

  // Goes through the whole table even after a failure and prints the owner's name, so one run
  // shows which shares were already filled.
  static void ExpectEmpty() {
    for (const OwnerProbe& p : kProbes) EXPECT_FALSE(p.filled()) << p.owner;
  }
  // The counterpart for after the wiring: an owner whose share was forgotten is reported by name,
  // and the owners after it are still checked.
  static void ExpectFilled() {
    for (const OwnerProbe& p : kProbes) EXPECT_TRUE(p.filled()) << p.owner;
  }
};

TEST_F(HookWiringTest, WiringFillsEveryOwnersShare) {
  // Without this check a table that was filled from the start would let the test pass even if the
  // wiring left it out.
  ExpectEmpty();
  WireAllHooks();
  ExpectFilled();
}

// Covers the order inside the reset: hooks wired before some later step emptied the tables would
// be missing here, although WireAllHooks alone passes its own test.
TEST_F(HookWiringTest, TheStateResetWiresLast) {
  ExpectEmpty();
  // The test does not call WireAllHooks itself, so the filled tables can only come from the reset.
  ResetAllGameState();
  ExpectFilled();
}

}  // namespace
