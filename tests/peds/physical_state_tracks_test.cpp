/*
 * Drives single tracks by hand against one ped: a test writes the track's parameters into its
 * Image() by byte offset, calls Start with the ped's first context, and then Update or End where
 * they matter. Results are read back from the ped's state, requests and flags, or from counters
 * that the fake services raise. Heading 0 faces +y and positive angles turn toward -x, so a
 * heading h points along (-sin h, cos h), on which several expected values rest.
 */
#include "acttree/controller/physical_state_tracks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <string>

#include "peds/ped.h"
#include "peds/ped_provider.h"
#include "services/hud_service.h"
#include "services/minigame_service.h"
#include "tests/support/scoped_service.h"

namespace {
constexpr float kPi = 3.14159265358979f;

int g_anchorsSet = 0;
int g_struggleShown = 0;
int g_struggleHidden = 0;
bool g_dodgeball = false;

struct AnchorPeds : PedProvider {
  void SetPedWorldAnchor(CPed*, const CMatrix&) override { ++g_anchorsSet; }
};
struct StruggleHud : HudService {
  void ShowStruggleButton(int32_t, const char*, int32_t, const uint8_t*) override {
    ++g_struggleShown;
  }
  void HideStruggleButton() override { ++g_struggleHidden; }
};
struct Dodgeball : MinigameService {
  bool DodgeballRunning() override { return g_dodgeball; }
};

// The fakes come before the guards and the guards before ped, so the ped is built and destroyed
// with the services in place. SetUp zeroes the counters because they are globals shared by the
// tests.
class PhysicalStateTracksTest : public ::testing::Test {
 protected:
  AnchorPeds pedProvider_;
  StruggleHud hud_;
  Dodgeball games_;
  ScopedService<PedService> peds_{&pedProvider_};
  ScopedService<HudService> huds_{&hud_};
  ScopedService<MinigameService> minigames_{&games_};
  CPed ped;
  ActionContext* Context() { return &ped.actionTree.contexts[0]; }
  void SetUp() override {
    g_anchorsSet = g_struggleShown = g_struggleHidden = 0;
    g_dodgeball = false;
    ped.SetHeading(0.0f);
  }
  void MakePlayer() { ped.facts.Faction = PedConditionFacts::kPlayerFaction; }
};

TEST_F(PhysicalStateTracksTest, DefaultGravityTrackSwitchesGravityOffAndSetsItsValue) {
  ped.gravity = 0.5f;
  GravityTrack t;
  t.Start(Context());
  EXPECT_EQ(ped.physFlagsA & kPhysAGravity, 0);
  EXPECT_FLOAT_EQ(ped.gravity, 0.016f);
  EXPECT_FALSE(t.Update(0.02f));  // ends at once
  // The flag is read at Start, so the same track started again now switches gravity on.
  t.Image().Set<uint8_t>(offsetof(GravityTrackImage, affected), 1);
  t.Start(Context());
  EXPECT_NE(ped.physFlagsA & kPhysAGravity, 0);
}

TEST_F(PhysicalStateTracksTest, AddForcePushesTheBikeARiderRidesNotTheRider) {
  struct Case {
    const char* name;
    bool riding;
  };
  for (const Case& c : {Case{"on foot", false}, Case{"riding", true}}) {
    SCOPED_TRACE(c.name);
    CPed bike;
    // Both cases share ped, and the first one pushes it.
    ped.moveSpeed = CVector();
    ped.vehicle = c.riding ? &bike : nullptr;
    AddForceTrack t;
    // The extra 4 bytes pick the second float, y. The impulse of 70 must give a speed of 1 along
    // the rider's forward; the bike's own heading is not set.
    t.Image().Set<float>(offsetof(AddForceTrackImage, impulse) + 4, 70.0f);  // forward, own axes
    ped.SetHeading(kPi / 2.0f);                                              // forward is -x
    t.Start(Context());
    CPhysical& pushed = c.riding ? static_cast<CPhysical&>(bike) : ped;
    EXPECT_NEAR(pushed.moveSpeed.x, -1.0f, 1e-5f);
    if (c.riding) EXPECT_FLOAT_EQ(ped.moveSpeed.MagnitudeSqr(), 0.0f);
    // The bike dies with this pass of the loop, so the pointer must not outlast it.
    ped.vehicle = nullptr;
  }
}

TEST_F(PhysicalStateTracksTest, GoofyFootSwitchesOnlyBeyondTheDeadBand) {
  struct Case {
    float speed;
    int32_t goofyBefore, goofyAfter;
  };
  // At 0.004 either way the flag keeps its value; at 0.006 forward it becomes 0 and at 0.006
  // backward 1, whatever it was before.
  const Case cases[] = {{0.004f, 1, 1},  {-0.004f, 0, 0}, {0.006f, 1, 0},
                        {-0.006f, 0, 1}, {0.006f, 0, 0},  {-0.006f, 1, 1}};
  for (const Case& c : cases) {
    ped.facts.PedFlags[93] = c.goofyBefore;
    ped.moveSpeed = CVector(0.0f, c.speed, 0.0f);
    AllowSwitchGoofyFootTrack t;
    t.Start(Context());
    EXPECT_EQ(ped.facts.PedFlags[93], c.goofyAfter) << c.speed << " from " << c.goofyBefore;
  }
}

TEST_F(PhysicalStateTracksTest, DefaultOrientOffSetTurnsAboutAndResetsTheIntention) {
  ped.SetHeading(0.3f);
  OrientOffSetTrack t;
  t.Start(Context());
  // 0.3 plus half a turn is 3.44, beyond pi, so a full turn comes off: about -2.84. The intention
  // then points along (0.30, -0.96), while the image keeps the old facing.
  const float expected = 0.3f - kPi;  // wrapped
  EXPECT_NEAR(ped.GetHeading(), expected, 1e-4f);
  EXPECT_NEAR(ped.facts.Heading, expected, 1e-4f);
  EXPECT_NEAR(t.Image().Get<float>(offsetof(OrientOffSetTrackImage, facing)), 0.3f, 1e-4f);
  EXPECT_NEAR(ped.requests.IntentionDirection[0], -std::sin(expected), 1e-4f);
  EXPECT_NEAR(ped.requests.IntentionDirection[1], std::cos(expected), 1e-4f);
}

TEST_F(PhysicalStateTracksTest, SetMotionIntentionTurnsFromTheFacing) {
  ped.SetHeading(0.0f);
  SetMotionIntentionTrack t;
  t.Image().Set<float>(offsetof(SetMotionIntentionTrackImage, angle), kPi / 2.0f);
  t.Start(Context());
  EXPECT_NEAR(ped.requests.IntentionDirection[0], -1.0f, 1e-5f);
  EXPECT_NEAR(ped.requests.IntentionDirection[1], 0.0f, 1e-5f);
}

TEST_F(PhysicalStateTracksTest, SetPosRotPlacesAndTurnsAndEndsAtOnce) {
  SetPosRotTrack t;
  t.Image().Set<float>(offsetof(SetPosRotTrackImage, position), 5.0f);
  // This angle is in degrees, unlike the radians of SetMotionIntentionTrack: 90 must become pi /
  // 2.
  t.Image().Set<float>(offsetof(SetPosRotTrackImage, heading), 90.0f);
  EXPECT_FALSE(t.Start(Context()));
  EXPECT_FLOAT_EQ(ped.GetPosition().x, 5.0f);
  EXPECT_NEAR(ped.GetHeading(), kPi / 2.0f, 1e-5f);
}

TEST_F(PhysicalStateTracksTest, OnlyThePlayerSetsItsWorldAnchor) {
  SetWorldAnchorTrack t;
  t.Start(Context());
  EXPECT_EQ(g_anchorsSet, 0);
  MakePlayer();
  t.Start(Context());
  EXPECT_EQ(g_anchorsSet, 1);
}

TEST_F(PhysicalStateTracksTest, TheStrugglePromptShowsForThePlayerOrInDodgeball) {
  struct Case {
    const char* name;
    bool player, dodgeball;
    int shown;
  };
  for (const Case& c : {Case{"ped", false, false, 0}, Case{"player", true, false, 1},
                        Case{"dodgeball", false, true, 1}}) {
    SCOPED_TRACE(c.name);
    g_struggleShown = g_struggleHidden = 0;
    ped.facts.Faction = c.player ? PedConditionFacts::kPlayerFaction : 0;
    g_dodgeball = c.dodgeball;
    StruggleButtonOnTrack on;
    on.Start(Context());
    EXPECT_FALSE(on.Update(0.02f));
    on.End();
    EXPECT_EQ(g_struggleShown, c.shown);
    StruggleButtonOffTrack off;
    off.Start(Context());
    off.End();
    // Hiding is bound by the same condition as showing: for the plain ped neither call is made.
    EXPECT_EQ(g_struggleHidden, c.shown);
  }
}

TEST_F(PhysicalStateTracksTest, StruggleOffRunsOnOnlyWithItsFlag) {
  StruggleButtonOffTrack t;
  t.Start(Context());
  EXPECT_FALSE(t.Update(0.02f));
  // Written after Start, so Update has to look at the image itself.
  t.Image().Set<uint8_t>(offsetof(StruggleButtonOffTrackImage, keepRunning), 1);
  EXPECT_TRUE(t.Update(0.02f));
}

TEST_F(PhysicalStateTracksTest, HoldStateKeepsItsNodeUntilItsEnd) {
  HoldStateTrack t;
  EXPECT_TRUE(t.KeepAlive());
  EXPECT_FALSE(t.Start(Context()));
  EXPECT_TRUE(t.Update(0.02f));
  EXPECT_TRUE(t.End());
}

TEST_F(PhysicalStateTracksTest, GrappleReleaseLetsBothGo) {
  CPed partner;
  ped.SetGrappleTarget(&partner);
  partner.SetGrappleTarget(&ped);
  ASSERT_EQ(ped.GetGrapplePartner(), &partner);
  TargetGrappleReleaseTrack t;
  // Started on one ped, it has to clear both ends. The partner is a local that dies before ped, so
  // a link left on ped would dangle.
  t.Start(Context());
  EXPECT_EQ(ped.GetGrapplePartner(), nullptr);
  EXPECT_EQ(partner.GetGrapplePartner(), nullptr);
}
}  // namespace
