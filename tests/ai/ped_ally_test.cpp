#include "ai/population/ped_ally.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "ai/ai_provider.h"
#include "app/core/frame_timer.h"
#include "peds/ped.h"
#include "tests/ai/ai_world_support.h"

namespace {

constexpr int32_t kStudent = 6;
constexpr int32_t kTeacher = 8;
constexpr int32_t kAdore = 4;

class PedAllyTest : public AiWorldTest {
 protected:
  void TearDown() override {
    ReleaseAllPedAllyInfo();
    AiWorldTest::TearDown();
  }
  // An ambient ped that adores students.
  CPed* Follower(int32_t faction = kStudent) {
    CPed* p = MakePed(CVector(), 0.0f, faction);
    if (p) p->SetAttitudeToType(kStudent, kAdore);
    return p;
  }
  static CPedAllyInfo& Of(CPed* p) { return *GetPedAllyInfo(p); }

  ScopedProvider<AIService, AIProvider> ai_;
};

TEST_F(PedAllyTest, RecruitingLinksBothWaysAndAChainHasOneTop) {
  CPed* a = MakePed(CVector(), 0.0f);
  CPed* b = Follower();
  CPed* c = Follower();
  ASSERT_TRUE(a && b && c);
  ASSERT_TRUE(Of(a).RecruitAlly(b, false));
  ASSERT_TRUE(Of(b).RecruitAlly(c, false));
  EXPECT_EQ(Of(a).Ally(), b);
  EXPECT_EQ(Of(b).Leader(), a);
  EXPECT_EQ(Of(c).GetTopLeader(), a);
  EXPECT_TRUE(Of(a).IsAllyBelow(c));
  EXPECT_TRUE(Of(c).IsInChain(a));
  EXPECT_FALSE(Of(c).HasPlayerLeader());
  // Already below in the chain: true, and nothing changes.
  EXPECT_TRUE(Of(a).RecruitAlly(c, false));
  EXPECT_EQ(Of(a).Ally(), b);
  EXPECT_EQ(Of(c).Leader(), b);
  // A leader up the chain is never taken on as a follower.
  EXPECT_FALSE(Of(c).RecruitAlly(a, true));
}

TEST_F(PedAllyTest, ANewAllyDismissesTheOldOneWithItsOwnAlly) {
  CPed* a = MakePed(CVector(), 0.0f);
  CPed* b = Follower();
  CPed* c = Follower();
  CPed* d = Follower();
  ASSERT_TRUE(a && b && c && d);
  ASSERT_TRUE(Of(a).RecruitAlly(b, false));
  ASSERT_TRUE(Of(b).RecruitAlly(c, false));
  ASSERT_TRUE(Of(a).RecruitAlly(d, false));
  EXPECT_EQ(Of(a).Ally(), d);
  EXPECT_FALSE(Of(b).HasLeader());
  EXPECT_FALSE(Of(b).HasAlly());
  EXPECT_FALSE(Of(c).HasLeader());
}

TEST_F(PedAllyTest, ATeacherComesOnlyByForceAndAFriendOnlyWhenAdoring) {
  CPed* a = MakePed(CVector(), 0.0f);
  CPed* teacher = Follower(kTeacher);
  CPed* cool = MakePed(CVector(), 0.0f);
  ASSERT_TRUE(a && teacher && cool);
  cool->SetAttitudeToType(kStudent, 2);
  EXPECT_FALSE(Of(a).RecruitAlly(teacher, false));
  EXPECT_FALSE(Of(a).RecruitAlly(cool, false));
  EXPECT_TRUE(Of(a).RecruitAlly(teacher, true));
  EXPECT_EQ(Of(teacher).Leader(), a);
  // Recruited, the follower adores its leader's faction.
  EXPECT_EQ(teacher->GetAttitudeToType(kStudent), kAdore);
}

TEST_F(PedAllyTest, TwoHitsFromTheLeaderHalfASecondToTenApartSendTheFollowerAway) {
  CPed* a = MakePed(CVector(), 0.0f);
  CPed* b = Follower();
  ASSERT_TRUE(a && b);
  ASSERT_TRUE(Of(a).RecruitAlly(b, false));
  CFrameTimer::m_gameTimeMs = 20000;
  Of(b).OnHitBy(a);
  CFrameTimer::m_gameTimeMs = 20300;
  Of(b).OnHitBy(a);
  EXPECT_EQ(Of(b).strikes, 1);
  EXPECT_EQ(Of(b).Leader(), a);
  CFrameTimer::m_gameTimeMs = 22300;
  Of(b).OnHitBy(a);
  EXPECT_EQ(Of(b).strikes, 2);
  EXPECT_FALSE(Of(b).HasLeader());
  EXPECT_FALSE(Of(a).HasAlly());
}

TEST_F(PedAllyTest, DismissingAStrangerFailsButItsOwnAllyGoes) {
  CPed* a = MakePed(CVector(), 0.0f);
  CPed* b = MakePed(CVector(), 0.0f);
  CPed* c = Follower();
  ASSERT_TRUE(a && b && c);
  ASSERT_TRUE(Of(b).RecruitAlly(c, false));
  EXPECT_FALSE(Of(a).DismissAlly(b));
  EXPECT_FALSE(Of(b).HasAlly());
  EXPECT_FALSE(Of(c).HasLeader());
}

TEST_F(PedAllyTest, AFollowerThatGoesLeavesNoLink) {
  CPed* a = MakePed(CVector(), 0.0f);
  CPed* b = Follower();
  ASSERT_TRUE(a && b);
  ASSERT_TRUE(Of(a).RecruitAlly(b, false));
  peds_.erase(std::find(peds_.begin(), peds_.end(), b));
  delete b;
  EXPECT_FALSE(Of(a).HasAlly());
}

}  // namespace

namespace {

TEST_F(PedAllyTest, TheServiceTellsAFollowersLeaderStateAndWhetherItJoinsFights) {
  CPed* a = MakePed(CVector(), 0.0f);
  CPed* b = Follower();
  ASSERT_TRUE(a && b);
  int32_t state = -1;
  EXPECT_FALSE(svc::AI().AllyState(b, &state));
  EXPECT_FALSE(svc::AI().RecruitedAlly(b));
  ASSERT_TRUE(Of(a).RecruitAlly(b, false));
  EXPECT_EQ(svc::AI().AllyLeader(b), a);
  EXPECT_EQ(svc::AI().AllyFollower(a), b);
  ASSERT_TRUE(svc::AI().AllyState(b, &state));
  EXPECT_EQ(state, kAllyFollow);
  EXPECT_TRUE(svc::AI().RecruitedAlly(b));
  Of(b).autoEngage = 0;
  EXPECT_FALSE(svc::AI().RecruitedAlly(b));
}

}  // namespace

namespace {

TEST_F(PedAllyTest, ALeaderHittingAFollowersFriendTwiceSendsItAway) {
  constexpr int32_t kNerd = 1;
  CPed* leader = MakePed(CVector(), 0.0f);
  CPed* follower = Follower(kNerd);
  CPed* friendOf = MakePed(CVector(2, 0, 0), 0.0f, kNerd);
  CPed* stranger = MakePed(CVector(4, 0, 0), 0.0f, kStudent);
  ASSERT_TRUE(leader && follower && friendOf && stranger);
  ASSERT_TRUE(Of(leader).RecruitAlly(follower, false));
  CFrameTimer::m_gameTimeMs = 30000;
  // A student is never a friend whose hurt counts.
  svc::AI().NoteHit(stranger, leader);
  EXPECT_EQ(Of(follower).strikes, 0);
  svc::AI().NoteHit(friendOf, leader);
  EXPECT_EQ(Of(follower).strikes, 1);
  EXPECT_EQ(Of(follower).Leader(), leader);
  CFrameTimer::m_gameTimeMs = 33000;
  svc::AI().NoteHit(friendOf, leader);
  EXPECT_EQ(Of(follower).strikes, 2);
  EXPECT_FALSE(Of(leader).HasAlly());
}

TEST_F(PedAllyTest, HitsFromTheLeaderReachTheFollowerThroughTheService) {
  CPed* a = MakePed(CVector(), 0.0f);
  CPed* b = Follower();
  ASSERT_TRUE(a && b);
  ASSERT_TRUE(Of(a).RecruitAlly(b, false));
  CFrameTimer::m_gameTimeMs = 40000;
  svc::AI().NoteHit(b, a);
  CFrameTimer::m_gameTimeMs = 41000;
  svc::AI().NoteHit(b, a);
  EXPECT_FALSE(Of(b).HasLeader());
}

}  // namespace
