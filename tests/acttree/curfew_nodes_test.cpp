// The curfew's nodes on the player's main controller: the exhausted collapse breaks a grapple
// and plays the ladder fall for a climber, the collapse on foot, and nothing in a vehicle or a
// stealth prop; the pass-out takes the player's control away.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "acttree/action_tree_provider.h"
#include "controller_test_support.h"
#include "services/shell_service.h"
#include "tests/support/scoped_service.h"

namespace {

// Stand-ins the service hands over; never dereferenced.
alignas(16) unsigned char g_playerBytes[16];
alignas(16) unsigned char g_partnerBytes[16];
CPed* const kPlayer = reinterpret_cast<CPed*>(g_playerBytes);
CPed* const kPartner = reinterpret_cast<CPed*>(g_partnerBytes);
// The same storage as kPlayer under the type the provider takes, so a ped derived from this
// pointer compares equal to kPlayer in the fakes.
CPlayerPed* const kSlotPlayer = reinterpret_cast<CPlayerPed*>(g_playerBytes);

// Answers for the player alone. A null partner means no grapple, a null main means no controller,
// and detached keeps the order of the DetachAll calls so a test can compare it.
struct CurfewPeds : PedService {
  ActionController* main = nullptr;
  CPed* partner = nullptr;
  bool inVehicle = false;
  bool inStealthProp = false;
  std::vector<CPed*> detached;
  CPed* PlayerPed() override { return kPlayer; }
  CPed* GrapplePartner(CPed* ped) override { return ped == kPlayer ? partner : nullptr; }
  void DetachAll(CPed* ped) override { detached.push_back(ped); }
  // Only controller 0 of the player is handed out; asking for another index or another ped gives
  // null, and the collapse would then play nowhere.
  ActionController* PedController(CPed* ped, int32_t which) override {
    return ped == kPlayer && which == 0 ? main : nullptr;
  }
  bool PlayerInVehicle() override { return inVehicle; }
  bool PlayerInStealthProp() override { return inStealthProp; }
};

// Keeps each switch of input control in order, so a test sees both the value and how often it was
// set.
struct CurfewShell : ShellService {
  std::vector<bool> control;
  void SetPlayerInputControl(bool on) override { control.push_back(on); }
};

class CurfewNodesTest : public ActTreeTest {
 protected:
  void SetUp() override {
    ActTreeTest::SetUp();
    // The track kind has to be registered before LoadTrees, because the templates name it by key
    // only.
    LogTrack::Register();
    // The log is static and would otherwise carry entries over from an earlier test.
    LogTrack::log.clear();
    LoadTrees();
    peds.main = &controller;
  }
  void TearDown() override {
    // The controller lets go of its node and tracks while the trees they came from still exist;
    // the base teardown comes after.
    controller.Reset();
    ActTreeTest::TearDown();
  }
  // The two trees' nodes the curfew plays, and a climb to be on.
  void LoadTrees() {
    ActTreeWriter player;
    // Keep-alive with a life of -1 makes LogTrack's Update return true for ever, so each leaf
    // stays current until something else stops it. Ids 1, 2 and 3 tell climb, collapse and fall
    // apart in the log.
    const int climb = AddLogTrack(&player, 1, true, 0.0f, -1.0f, -1);
    const int collapse = AddLogTrack(&player, 2, true, 0.0f, -1.0f, -1);
    // The nesting spells the path at which the collapse is looked up, from Player down to
    // Exhausted_Collapse_LoadCheck. Renaming or moving a bank here makes the lookup fail and the
    // on-foot row play nothing.
    player.SetRoot(
        ActNodeSpec::Bank("Player")
            .Add(ActNodeSpec::Leaf("Climb_ON_BOT").Plays(climb))
            .Add(
                ActNodeSpec::Bank("Default_KEY")
                    .Add(
                        ActNodeSpec::Bank("Locomotion")
                            .Add(
                                ActNodeSpec::Bank("GlobalLoco")
                                    .Add(
                                        ActNodeSpec::Bank("Locomotion")
                                            .Add(
                                                ActNodeSpec::Bank("LocomotionExecutes")
                                                    .Add(
                                                        ActNodeSpec::Bank("Exhausted_Collapse")
                                                            .Add(ActNodeSpec::Leaf(
                                                                     "Exhausted_Collapse_LoadCheck")
                                                                     .Plays(collapse)))))))));
    ASSERT_NE(Load(player.Build()), nullptr);
    ActTreeWriter ladder;
    const int fall = AddLogTrack(&ladder, 3, true, 0.0f, -1.0f, -1);
    ladder.SetRoot(ActNodeSpec::Bank("Ladder").Add(
        ActNodeSpec::Bank("Ladder_Damage")
            .Add(ActNodeSpec::Bank("Fall").Add(ActNodeSpec::Leaf("Into_Fall").Plays(fall)))));
    ASSERT_NE(Load(ladder.Build()), nullptr);
  }
  // Puts the controller on the climb leaf and proves it is playing, so that a later check that it
  // stopped means something.
  void Climb() {
    ActionNode* climb = FindActionNode("/Global/Player/Climb_ON_BOT", nullptr);
    ASSERT_NE(climb, nullptr);
    controller.PlayNode(climb);
    ASSERT_TRUE(controller.IsPlayingName("Climb_ON_BOT", true, true));
  }
  bool Playing(const char* name) const { return controller.IsPlayingName(name, true, true); }

  ActionController controller;
  CurfewPeds peds;
  CurfewShell shell;
  // The guards are declared after the fakes they point to and so are destroyed before them; the
  // fakes outlive their time as services.
  ScopedService<PedService> pedsGuard{&peds};
  ScopedService<ShellService> shellGuard{&shell};
  ActionTreeProvider provider;
};

TEST_F(CurfewNodesTest, TheCollapseBreaksTheGrappleAndPlaysByWhereThePlayerIs) {
  struct Case {
    const char* name;
    bool climbing, inVehicle, inStealthProp;
    const char* plays;  // null: nothing plays after the stop
    int32_t backMs;     // how far the exhausted timer goes back
  };
  // The rows also fix the precedence: a climber falls even with the vehicle flag set, returning
  // 400, while the same flag without a climb gives 0 and no node.
  const Case cases[] = {
      {"on foot", false, false, false, "Exhausted_Collapse_LoadCheck", 1400},
      {"on a ladder", true, false, false, "Into_Fall", 400},
      {"on a ladder in a vehicle", true, true, false, "Into_Fall", 400},
      {"in a vehicle", false, true, false, nullptr, 0},
      {"in a stealth prop", false, false, true, nullptr, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // All rows share one fixture, so the node and the detach list of the previous row are cleared
    // first.
    controller.Reset();
    peds.detached.clear();
    // A partner is present in every row, so both peds must be detached even where no node plays
    // afterwards.
    peds.partner = kPartner;
    peds.inVehicle = c.inVehicle;
    peds.inStealthProp = c.inStealthProp;
    if (c.climbing) Climb();
    EXPECT_EQ(provider.CurfewCollapse(kSlotPlayer), c.backMs);
    EXPECT_EQ(peds.detached, (std::vector<CPed*>{kPlayer, kPartner}));
    EXPECT_FALSE(Playing("Climb_ON_BOT"));
    if (c.plays) {
      EXPECT_TRUE(Playing(c.plays));
    } else {
      EXPECT_EQ(controller.CurrentNode, nullptr);
    }
  }
}

// Detaching does not depend on a controller: the player is still let go and only the wait becomes
// 0. With a null player not even that happens, so the list stays empty.
TEST_F(CurfewNodesTest, WithoutAPartnerOrAControllerOnlyThePlayerIsDetached) {
  peds.partner = nullptr;
  peds.main = nullptr;
  EXPECT_EQ(provider.CurfewCollapse(kSlotPlayer), 0);
  EXPECT_EQ(peds.detached, (std::vector<CPed*>{kPlayer}));
  peds.detached.clear();
  EXPECT_EQ(provider.CurfewCollapse(nullptr), 0);
  EXPECT_TRUE(peds.detached.empty());
}

TEST_F(CurfewNodesTest, AMissingNodeIsLoggedAndNothingPlays) {
  // Replaces the trees SetUp loaded with a system that has none, so the controller is there but
  // the node lookup fails.
  ShutdownActionTrees();
  StartTreeSystemWithoutArchive();
  controller.Reset();
  EXPECT_EQ(provider.CurfewCollapse(kSlotPlayer), 0) << "nothing plays: no wait";
  EXPECT_EQ(controller.CurrentNode, nullptr);
  // Searches for part of the message, so whatever surrounds it on the log line does not matter.
  bool logged = false;
  for (const std::string& line : plat::RecentLogLines())
    logged = logged || line.find("curfew: no node") != std::string::npos;
  EXPECT_TRUE(logged);
}

TEST_F(CurfewNodesTest, ThePassOutTakesThePlayersControlAway) {
  provider.CurfewPassOut(kSlotPlayer);
  provider.CurfewPassOut(nullptr);
  // Two calls leave one entry: the null player changes nothing, and the real one switches control
  // off once.
  EXPECT_EQ(shell.control, (std::vector<bool>{false}));
}

}  // namespace
