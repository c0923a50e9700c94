/*
 * Runs hit reaction, heading, partner placement and IK attachment tracks on a ped with a small
 * hand-built animated model, and checks its heading and position, the speed of its animation layer
 * and the state of an effector. A test stores a hit in the action state with HitFrom where one is
 * needed, fills the track's image, then calls Start and steps Update in seconds. SetUp builds the
 * model through AM_Manager, whose state is shared by the whole program, so the state is reset both
 * before and after each test.
 */
#include "acttree/controller/hit_sync_tracks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <map>
#include <vector>
#include <string>

#include "acttree/controller/damage_tracks.h"
#include "anim/am_manager.h"
#include "anim/am_model.h"
#include "app/core/name_hash.h"
#include "peds/ped.h"
#include "peds/ped_provider.h"
#include "peds/ped_services.h"
#include "tests/support/scoped_service.h"
#include "world/entities/pools.h"

namespace {
using Img = AnimationTrackImage;
using HitImg = HitAnimationTrackImage;

// A ped whose animated model has "hit" (2 s) and the base animation.
class HitSyncTrackTest : public ::testing::Test {
 protected:
  ScopedProvider<PedService, PedProvider> peds_;
  AM_KeyData keys_{};
  AM_Hierarchy* h = nullptr;
  AM_Model* model = nullptr;
  AM_RenObj r;
  CPed ped;

  void SetUp() override {
    ResetAnimationState();
    AM_Manager::Initialise();
    h = AM_Manager::TakeHierarchy();
    h->jointCount = 1;
    const char* names[] = {"hit", "C_PLAYER\\BASE"};
    h->animations = new AM_Animation[2]();
    h->animationCount = 2;
    for (int i = 0; i < 2; ++i) {
      AM_Animation& a = h->animations[i];
      a.hierarchy = h;
      a.duration = 2.0f;
      a.defaultFadeTime = 0.25f;
      a.nameKey = ComputeNameHash(names[i]);
      a.keyData = &keys_;
    }
    h->groups = new AM_AnimGroup[1]();
    h->groupCount = 1;
    h->groups[0].flags = kGroupKept | kGroupResident;
    h->weightSets = new AM_JointWeightSet[1]();
    h->weightSetCount = 1;
    model = AM_Manager::TakeModel();
    model->hierarchy = h;
    ASSERT_EQ(AM_Manager::CreateRenObj(&r, -1, model, false, false), 0);
    ped.animModel = &r;
    ped.SetStat(AnimationTrack::kSpeedStat, 100);
  }
  void TearDown() override {
    // The ped is a member and outlives this call, so it must not keep pointing at the render
    // object released next.
    ped.animModel = nullptr;
    AM_Manager::ReleaseRenObj(&r, false);
    ResetAnimationState();
  }
  ActionContext* Context() { return &ped.actionTree.contexts[0]; }
  PedActionState& Hit() { return *Context()->ActionState; }
  // A hit from the attacker side `from` (unit push direction towards the ped).
  void HitFrom(const CVector& push, float reaction, float distance, float time) {
    // Takes a direction in the ground plane here, not a place. Callers pass a reaction time of -1
    // for a hit that has none.
    float* s = Hit().HitSourcePosition();
    s[0] = push.x;
    s[1] = push.y;
    s[2] = 0.0f;
    Hit().stunTime = reaction;
    Hit().hitValueA = distance;
    Hit().hitValueB = time;
  }
  static void Name(Track& t, const char* name) {
    t.Image().Set<uint32_t>(offsetof(Img, animKey), ComputeNameHash(name));
  }
};

struct RescaleCase {
  const char* name;
  // Start fits the rest of the animation into the time left until the reaction ends: (2 - 0.5) /
  // (1 - 0.5) = 3. The rate stays 1 where no such quotient makes sense: nothing is left after a
  // point at 2.0, a reaction of 0.5 leaves no time after the point, and -1 means no reaction time.
  float point, reaction;
  float rate;
};

class HitAnimationRescaleTest : public HitSyncTrackTest,
                                public ::testing::WithParamInterface<RescaleCase> {};

TEST_P(HitAnimationRescaleTest, RestOfTheAnimationEndsAtTheReactionTime) {
  const RescaleCase& c = GetParam();
  ASSERT_NE(Context()->ActionState, nullptr);
  HitFrom(CVector(0, 1, 0), c.reaction, 0.0f, 0.0f);
  HitAnimationTrack t;
  Name(t, "hit");
  t.Image().Set<float>(offsetof(HitImg, rescalePoint), c.point);
  ASSERT_TRUE(t.Start(Context()));
  EXPECT_FLOAT_EQ(t.Image().Get<float>(offsetof(HitImg, rateAfter)), c.rate);
  // Past the rescale point the rescaled rate plays.
  r.GetAnimTrack(0)->layers[0].time = std::fmin(c.point, 1.5f);
  ASSERT_TRUE(t.Update(0.02f));
  EXPECT_FLOAT_EQ(r.GetAnimTrack(0)->layers[0].speed, c.rate);
}

// "hit" lasts 2 s.
INSTANTIATE_TEST_SUITE_P(Cases, HitAnimationRescaleTest,
                         ::testing::Values(RescaleCase{"Rescaled", 0.5f, 1.0f, 3.0f},
                                           RescaleCase{"PointAtTheEnd", 2.0f, 3.0f, 1.0f},
                                           RescaleCase{"ReactionBeforeThePoint", 0.5f, 0.5f, 1.0f},
                                           RescaleCase{"NoReactionTime", 0.5f, -1.0f, 1.0f}),
                         [](const ::testing::TestParamInfo<RescaleCase>& i) {
                           return std::string(i.param.name);
                         });

TEST_F(HitSyncTrackTest, HitAnimationFacesTheHitAndPushesAway) {
  // Pushed along +x: the ped turns to face the attacker at -x, or away from
  // it, whichever is nearer its facing, and slides along +x.
  ped.SetPositionXYZ(0, 0, 0);
  // Headings grow from +y towards -x. From 0.3, facing the attacker at pi/2 is a turn of 1.27 and
  // facing away at -pi/2 one of 1.87, so the ped turns to the attacker.
  ped.SetHeading(0.3f);  // facing roughly +y, a little towards -x
  HitFrom(CVector(1, 0, 0), -1.0f, 0.5f, 0.0f);
  HitAnimationTrack t;
  Name(t, "hit");
  ASSERT_TRUE(t.Start(Context()));
  CVector f;
  ped.GetForward(f);
  EXPECT_NEAR(f.x, -1.0f, 1e-5f);  // facing the attacker
  EXPECT_NEAR(ped.facts.Heading, ped.GetHeading(), 1e-6f);
  ASSERT_TRUE(t.Update(0.02f));  // a push time of 0 pushes at once
  EXPECT_NEAR(ped.GetPosition().x, 0.5f, 1e-5f);
  EXPECT_FLOAT_EQ(t.Image().Get<float>(offsetof(HitImg, pushLeft)), 0.0f);
  ASSERT_TRUE(t.Update(0.02f));
  EXPECT_NEAR(ped.GetPosition().x, 0.5f, 1e-5f);
}

TEST_F(HitSyncTrackTest, HitAnimationSpreadsThePushOverItsTime) {
  ped.SetPositionXYZ(0, 0, 0);
  ped.SetHeading(3.1415927f);  // facing -y, the way the push goes
  HitFrom(CVector(0, -1, 0), -1.0f, 1.0f, 0.5f);
  HitAnimationTrack t;
  Name(t, "hit");
  ASSERT_TRUE(t.Start(Context()));
  // The push of 1.0 over 0.5 s goes at 0.2 an update, so five updates use it up and the sixth adds
  // nothing.
  for (int i = 0; i < 5; ++i) ASSERT_TRUE(t.Update(0.1f));
  EXPECT_NEAR(ped.GetPosition().y, -1.0f, 1e-4f);
  ASSERT_TRUE(t.Update(0.1f));
  EXPECT_NEAR(ped.GetPosition().y, -1.0f, 1e-4f);
}

TEST_F(HitSyncTrackTest, HitAnimationPublishesItsValues) {
  HitAnimationTrack t;
  Name(t, "hit");
  t.Image().Set<uint8_t>(offsetof(HitImg, publish), 1);
  t.Image().Set<float>(offsetof(HitImg, publishReaction), 1.5f);
  t.Image().Set<float>(offsetof(HitImg, publishPushTime), 0.25f);
  t.Image().Set<float>(offsetof(HitImg, publishPushDistance), 0.75f);
  // No hit was stored before this: with publish set, Start takes the track's own values, writes
  // them to the action state and uses the 1.5 as its reaction time.
  ASSERT_TRUE(t.Start(Context()));
  EXPECT_FLOAT_EQ(Hit().stunTime, 1.5f);
  EXPECT_FLOAT_EQ(Hit().hitValueB, 0.25f);
  EXPECT_FLOAT_EQ(Hit().hitValueA, 0.75f);
  EXPECT_FLOAT_EQ(t.Image().Get<float>(offsetof(HitImg, reactionTime)), 1.5f);
}

TEST_F(HitSyncTrackTest, SyncTurnsAlongTheLastHit) {
  struct Case {
    int32_t kind;
    float offset;
    float heading;
  };
  // The push along +x has the heading -pi/2.
  const Case cases[] = {{0, 0.0f, -1.5707964f}, {1, 1.5707964f, 0.0f}, {6, 3.1415927f, 1.5707964f}};
  // Each kind here adds its offset to the heading of the push: -pi/2 + pi/2 = 0 and -pi/2 + pi =
  // pi/2. The hit is stored again for each row, and the track is done at its first update.
  for (const Case& c : cases) {
    HitFrom(CVector(1, 0, 0), -1.0f, 0.0f, 0.0f);
    SyncTrack t;
    t.Image().Set<int32_t>(offsetof(SyncTrackImage, kind), c.kind);
    t.Image().Set<float>(offsetof(SyncTrackImage, headingOffset), c.offset);
    ASSERT_TRUE(t.Start(Context()));
    SCOPED_TRACE(c.kind);
    EXPECT_NEAR(ped.facts.Heading, c.heading, 1e-5f);
    EXPECT_FALSE(t.Update(0.02f));
  }
}

TEST_F(HitSyncTrackTest, TargetSyncPutsThePartnerInPlace) {
  // The inner block destroys the partner and the tracks before ShutDown, so they do not outlive
  // the pools.
  CPools::Initialise();
  {
    CPed partner;
    ped.SetPositionXYZ(1, 2, 0);
    ped.SetHeading(0.0f);
    ped.SetGrappleTarget(&partner);
    ASSERT_EQ(ped.GetGrapplePartner(), &partner);
    TargetSyncTrack t;
    // Four bytes into the offset is its y, which is forward in the ped's own axes. At heading 0
    // forward is +y, so from (1, 2) the partner lands at (1, 2.8).
    t.Image().Set<float>(offsetof(TargetSyncTrackImage, offset) + 4, 0.8f);  // 0.8 ahead
    EXPECT_EQ(t.Image().Get<float>(offsetof(TargetSyncTrackImage, headingOffset)), 3.1415927f);
    t.Start(Context());
    EXPECT_NEAR(partner.GetPosition().x, 1.0f, 1e-5f);
    EXPECT_NEAR(partner.GetPosition().y, 2.8f, 1e-5f);
    EXPECT_NEAR(std::fabs(partner.facts.Heading), 3.1415927f, 1e-5f);  // facing the ped
    ped.SetGrappleTarget(nullptr);
    // Without a partner nothing moves.
    TargetSyncTrack none;
    none.Start(Context());
  }
  CPools::ShutDown();
}

TEST_F(HitSyncTrackTest, IkAttachConnectsTheEffectorToTheTargetsJoint) {
  // The ped's package has the chain "L_Arm" (joints 0-1); its model has one
  // effector made from it. The target is the ped itself, whose joint
  // "Prop_R" is joint 0.
  h->jointCount = 3;
  h->chains = new AM_IKChainRecord[1]();
  h->chainCount = 1;
  std::snprintf(h->chains[0].name, sizeof h->chains[0].name, "L_Arm");
  h->chains[0].upperJoint = 0;
  h->chains[0].middleJoint = 1;
  h->jointSockets = new AM_Socket[3];
  h->jointSockets[0] = AM_Socket(ComputeNameHash("Prop_R"), 0);
  h->jointSockets[2] = AM_Socket(ComputeNameHash("Hand_L"), 2);
  AM_IKEffector* effector = nullptr;
  ASSERT_EQ(AM_Manager::CreateIKEffector(&r, 0, &effector), 0);
  // The tree text the tracks' name slots point into.
  const char* names[] = {"R_Arm", "L_Arm", "l_arm", "Prop_R", "Spine", "Hand_L", "L_ARM"};
  std::vector<uint8_t> bytes = {0};
  std::map<std::string, uint32_t> slot;
  for (const char* n : names) {
    // Read before the name is appended, so it is where the name begins: 1 for R_Arm, after the
    // leading zero byte, and 7 for L_Arm.
    slot[n] = TreeBody::TextSlot(static_cast<uint32_t>(bytes.size()));
    bytes.insert(bytes.end(), n, n + std::strlen(n) + 1);
  }
  // Built once the last name is in, because a growing vector may move its storage and leave data()
  // pointing at the old one.
  TreeBody body(bytes.data(), static_cast<uint32_t>(bytes.size()));
  auto setText = [&](Track& t, uint32_t offset, const char* n) {
    t.SetTemplate(TrackTemplate{&body, 0});
    t.Image().Set<uint32_t>(offset, slot[n]);
  };
  struct Case {
    const char* name;
    const char* effector;
    const char* joint;
    bool attached;
  };
  // The name l_arm finds the chain L_Arm, so effector names match without regard to case. Hand_L
  // is refused because it is the arm's own end joint.
  const Case cases[] = {{"NoSuchEffector", "R_Arm", "Prop_R", false},
                        {"NoSuchJoint", "L_Arm", "Spine", false},
                        {"OwnEndJointRefused", "l_arm", "Hand_L", false},
                        {"Attached", "l_arm", "Prop_R", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // All rows share one effector, so an attachment is cleared before the next row looks for one.
    effector->flags = 0;
    effector->targetSocket = nullptr;
    effector->targetInstance = nullptr;
    AttachIKTrack t;
    t.Image().Set<int32_t>(offsetof(AttachIKTrackImage, target), 0);
    setText(t, offsetof(AttachIKTrackImage, effector), c.effector);
    setText(t, offsetof(AttachIKTrackImage, joint), c.joint);
    EXPECT_TRUE(t.Start(Context()));
    EXPECT_FALSE(t.Update(0.02f));
    EXPECT_EQ((effector->flags & kEffectorActive) != 0, c.attached);
    EXPECT_EQ(effector->targetSocket, c.attached ? &h->jointSockets[0] : nullptr);
  }
  // Relies on the last row above having left the effector attached.
  DetachIKTrack d;
  setText(d, offsetof(DetachIKTrackImage, effector), "L_ARM");
  effector->targetPosition = CVector(1, 2, 3);
  EXPECT_TRUE(d.Start(Context()));
  EXPECT_EQ(effector->flags & kEffectorActive, 0u);
  EXPECT_EQ(effector->targetPosition.x, 0.0f);
  // Kind 4 only switches the foot placement on.
  AttachIKTrack feet;
  feet.Image().Set<int32_t>(offsetof(AttachIKTrackImage, target), 4);
  // Cleared first, so the 1 read below comes from the track.
  ped.SetPedFlag(kPedFlagFootPlacementOn, 0);
  EXPECT_TRUE(feet.Start(Context()));
  EXPECT_EQ(ped.GetPedFlag(kPedFlagFootPlacementOn), 1);
}

}  // namespace
