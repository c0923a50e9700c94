// The shell's wiring reaches every owner: with the services emptied, wiring
// (and the state reset, which wires last) answers one question of each
// owner's share again.
#include "app/game_wiring.h"

#include <gtest/gtest.h>

#include "app/core/random_generator.h"
#include "app/core/vector.h"
#include "app/game_state.h"
#include "hud/hud_state.h"
#include "peds/ped_services_state.h"
#include "services/story_service.h"
#include "services/gameplay_service.h"
#include "services/ped_service.h"
#include "services/hud_service.h"
#include "services/world_service.h"
#include "services/action_tree_service.h"
#include "services/audio_service.h"
#include "services/script_service.h"
#include "services/shell_service.h"
#include "services/animation_service.h"
#include "services/shell_service.h"
#include "services/camera_service.h"
#include "tests/support/scoped_service.h"
#include "world/streaming/streaming_kinds.h"

namespace {

// The owner name is printed when a probe fails. The probe is a plain function pointer, so the
// lambdas in the table cannot capture anything.
struct OwnerProbe {
  const char* owner;
  bool (*filled)();
};

// Most probes ask whether a service has a provider, and several owners share one service, so their
// probes pass or fail together. The others put a question through the service and count its
// answer.
const OwnerProbe kProbes[] = {
    {"prop placement", [] { return ServiceSlot<WorldService>::HasProvider(); }},
    {"prop areas",
     [] {
       // The probe judges the returned bool; the area itself is not looked at, so its starting
       // value does not matter. With the service emptied the answer must be false, or ExpectEmpty
       // fails.
       int32_t area = -1;
       return svc::World().TransitionArea(area);
     }},
    {"doors for the areas", [] { return ServiceSlot<WorldService>::HasProvider(); }},
    {"collision models", [] { return ServiceSlot<WorldService>::HasProvider(); }},
    {"area transitions", [] { return ServiceSlot<WorldService>::HasProvider(); }},
    {"areas for rides",
     [] {
       int32_t area = -1;
       return svc::World().TransitionArea(area);
     }},
    {"attribute sets", [] { return ServiceSlot<ActionTreeService>::HasProvider(); }},
    {"prop model trees", [] { return ServiceSlot<ActionTreeService>::HasProvider(); }},
    {"prop controllers", [] { return ServiceSlot<ActionTreeService>::HasProvider(); }},
    {"usable props", [] { return ServiceSlot<ActionTreeService>::HasProvider(); }},
    {"animation", [] { return ServiceSlot<AnimationService>::HasProvider(); }},
    {"animation for props", [] { return ServiceSlot<AnimationService>::HasProvider(); }},
    {"cutscenes for animation", [] { return ServiceSlot<StoryService>::HasProvider(); }},
    {"peds", [] { return ServiceSlot<PedService>::HasProvider(); }},
    {"ped definitions", [] { return ServiceSlot<PedService>::HasProvider(); }},
    {"player for the pads", [] { return ServiceSlot<PedService>::HasProvider(); }},
    {"camera", [] { return ServiceSlot<CameraService>::HasProvider(); }},
    {"season", [] { return ServiceSlot<GameplayService>::HasProvider(); }},
    {"leaf season", [] { return ServiceSlot<GameplayService>::HasProvider(); }},
    {"front end", [] { return ServiceSlot<HudService>::HasProvider(); }},
    {"demo areas",
     [] {
       // The return value says whether the question was answered, while this variable would say
       // whether the screen is black. The probe uses the first and drops the second.
       bool black = false;
       return svc::Camera().ScreenBlack(black);
     }},
    {"demo walk",
     [] {
       CVector speed;
       return svc::Peds().PlayerSpeed(speed);
     }},
    {"script manager", [] { return ServiceSlot<ScriptService>::HasProvider(); }},
    {"loading screen", [] { return ServiceSlot<ShellService>::HasProvider(); }},
    {"loading screen for props", [] { return ServiceSlot<ShellService>::HasProvider(); }},
    {"sound for props", [] { return ServiceSlot<AudioService>::HasProvider(); }},
    {"sound for areas", [] { return ServiceSlot<AudioService>::HasProvider(); }},
    {"missions for the clock", [] { return ServiceSlot<StoryService>::HasProvider(); }},
    {"player for the save block", [] { return ServiceSlot<PedService>::HasProvider(); }},
    {"HUD screens for the clock", [] { return ServiceSlot<HudService>::HasProvider(); }},
    {"peds for conditions", [] { return ServiceSlot<PedService>::HasProvider(); }},
    {"places for conditions", [] { return ServiceSlot<WorldService>::HasProvider(); }},
    {"clocks for conditions", [] { return ServiceSlot<GameplayService>::HasProvider(); }},
};

// GoogleTest builds a new fixture object for each test, so the services are emptied anew every
// time and put back when the members are destroyed. A probe that asks about a further service
// needs a member here too, or ExpectEmpty may meet a provider left by earlier wiring.
class GameWiringTest : public ::testing::Test {
 protected:
  // Every table a probe reads, empty for the test and put back after it;
  // every service a probe asks about, neutral likewise.
  ScopedService<WorldService> world_;
  ScopedService<PedService> pedService_;
  ScopedService<HudService> hud_;
  ScopedService<ActionTreeService> actionTrees_;
  ScopedService<GameplayService> gameplayService_;
  ScopedService<AnimationService> animation_;
  ScopedService<StoryService> story_;
  ScopedService<CameraService> camera_;
  ScopedService<ScriptService> script_;
  ScopedService<ShellService> shell_;
  ScopedService<AudioService> audio_;

  // EXPECT is used rather than ASSERT, so one run names all the owners that fail instead of
  // stopping at the first.
  static void ExpectEmpty() {
    for (const OwnerProbe& p : kProbes) EXPECT_FALSE(p.filled()) << p.owner;
  }
  static void ExpectFilled() {
    for (const OwnerProbe& p : kProbes) EXPECT_TRUE(p.filled()) << p.owner;
  }
};

TEST_F(GameWiringTest, WiringFillsEveryOwnersShare) {
  // Checked before the wiring, so that the filled result afterwards can only come from WireGame.
  ExpectEmpty();
  WireGame();
  ExpectFilled();
}

// If the reset cleared the services after wiring them, the probes would come back empty here.
TEST_F(GameWiringTest, TheStateResetWiresLast) {
  ExpectEmpty();
  ResetAllGameState();
  ExpectFilled();
}

// The peds' and the HUD's state belong to their providers: a reset makes
// the providers again, and with them state that nothing cleared by hand.
TEST_F(GameWiringTest, TheStateResetMakesTheProvidersStateAgain) {
  // The fixture left the services neutral, so this first reset puts the providers in place whose
  // state is changed below.
  ResetAllGameState();
  // These four values differ from the ones expected after the second reset, so a field carried
  // over would be seen.
  PedServices().playerControl = false;
  PedServices().civilianRecord.reactions = 7;
  CurrentHudState().signsOpened = 2;
  CurrentHudState().visibleAtLastDraw = 3;
  ResetAllGameState();
  EXPECT_TRUE(PedServices().playerControl);
  EXPECT_EQ(PedServices().civilianRecord.reactions, 0u);
  EXPECT_EQ(CurrentHudState().signsOpened, 0);
  EXPECT_EQ(CurrentHudState().visibleAtLastDraw, 0);
}

// The one action-tree reference table: the state reset forgets its names and counts.
TEST_F(GameWiringTest, TheStateResetClearsTheActionTreeReferences) {
  ResetAllGameState();
  // The index is kept to ask for the same entry after the reset: it must then have no name and no
  // uses, and the lookup by name must give -1.
  const int32_t tree = ActTreeRefPoolAdd("Door");
  ASSERT_GE(tree, 0);
  ActTreeRefPoolSetUses(tree, 2);
  ResetAllGameState();
  EXPECT_EQ(ActTreeRefPoolFind("Door"), -1);
  EXPECT_EQ(ActTreeRefPoolName(tree), nullptr);
  EXPECT_EQ(ActTreeRefPoolUses(tree), 0);
}

// Both random streams start again where a fresh process starts, so a second
// run in one process draws what the first drew.
TEST_F(GameWiringTest, TheStateResetRestartsBothRandomStreams) {
  ResetAllGameState();
  const uint32_t seed = g_randomGenerator.GetSeed();
  const uint64_t start = HashAllGameState();
  // One draw has to change the hash. Without this check, the equal hashes at the end could also
  // mean that the hash leaves the generator out.
  g_randomGenerator.NextFloat();
  EXPECT_NE(HashAllGameState(), start);
  ResetAllGameState();
  EXPECT_EQ(g_randomGenerator.GetSeed(), seed);
  EXPECT_EQ(HashAllGameState(), start);
}

}  // namespace
