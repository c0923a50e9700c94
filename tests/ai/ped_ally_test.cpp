/*
 * Checks the links between leading and following peds: how a chain is built, who may be recruited,
 * what breaks a link, and what the AI service and the radar see of it. Each test makes peds in the
 * AI test world, changes their ally records directly or through the service, and reads the links
 * back, often from both ends. Strikes depend on the time between hits, so the frame clock is set
 * by hand before them. The records are released before the base fixture tears the world down.
 */
#include "ai/population/ped_ally.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "ai/ai_provider.h"
#include "app/core/frame_timer.h"
#include "peds/ped.h"
#include "services/ai_service.h"
#include "services/hud_service.h"
#include "tests/ai/ai_world_support.h"
#include "tests/support/scoped_service.h"
#include "world/entities/pools.h"

namespace {

constexpr int32_t kStudent = 6;
constexpr int32_t kTeacher = 8;
// An attitude of 4 lets a ped be recruited without force; the tests below show that 2 is not
// enough.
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
    // A failed creation is passed on as null, for the caller's ASSERT_TRUE to catch before a
    // record is read.
    if (p) p->SetAttitudeToType(kStudent, kAdore);
    return p;
  }
  // The result is dereferenced unchecked, so callers assert their peds first. It is also used on
  // freshly made peds, for which FindPedAllyInfo may still give null.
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
  // A ped has one direct ally, so taking d lets b go. The link from b to c is cut as well, and c
  // ends up without a leader instead of staying with b.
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
  // The teacher was made by Follower and so adores students, yet is refused: the faction alone
  // blocks it. The next ped fails on attitude, having only 2. Passing true overrides the teacher's
  // refusal.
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
  // The first hit gives strike 1. The one at 20300 comes 300 ms later, under half a second, and is
  // not counted. The one at 22300 falls inside the window, gives strike 2 and ends the link on
  // both sides.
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
  // The call returns false because b does not follow a, but it still has an effect: b loses its
  // own ally c. A false result therefore does not mean that nothing changed.
  EXPECT_FALSE(Of(a).DismissAlly(b));
  EXPECT_FALSE(Of(b).HasAlly());
  EXPECT_FALSE(Of(c).HasLeader());
}

TEST_F(PedAllyTest, AFollowerThatGoesLeavesNoLink) {
  CPed* a = MakePed(CVector(), 0.0f);
  CPed* b = Follower();
  ASSERT_TRUE(a && b);
  ASSERT_TRUE(Of(a).RecruitAlly(b, false));
  // The fixture's list must forget b before the delete, or it would keep a dangling pointer for
  // later use.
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
  // With autoEngage at 0 the ped still follows, but RecruitedAlly answers false: it needs both the
  // link and the flag.
  Of(b).autoEngage = 0;
  EXPECT_FALSE(svc::AI().RecruitedAlly(b));
  // The morale a track sets is read back while the ped follows.
  int32_t morale = -1;
  Of(b).morale = 2;
  ASSERT_TRUE(svc::AI().AllyMorale(b, &morale));
  EXPECT_EQ(morale, 2);
  // Once the link is gone the morale can no longer be read, even though it was set on the record.
  Of(b).LeaveLeader();
  EXPECT_FALSE(svc::AI().AllyMorale(b, &morale));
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
  // This is 3000 ms after the first counted hit, inside the window of half a second to ten
  // seconds, so it is the second strike and the leader loses its ally.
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
  // The ped that was hit comes first and the hitter second. The two hits are 1000 ms apart, so
  // both count.
  svc::AI().NoteHit(b, a);
  CFrameTimer::m_gameTimeMs = 41000;
  svc::AI().NoteHit(b, a);
  EXPECT_FALSE(Of(b).HasLeader());
}

}  // namespace

namespace {

// Records the blips asked for and removed, and hands out ids counting up from 40, so a test can
// tell which follower got which marker.
class BlipHud : public HudService {
 public:
  int32_t AddPedBlip(int32_t pedHandle, int32_t icon) override {
    added.push_back({pedHandle, icon});
    return next++;
  }
  void RemoveBlip(int32_t blip) override { removed.push_back(blip); }
  std::vector<std::pair<int32_t, int32_t>> added;
  std::vector<int32_t> removed;
  int32_t next = 40;
};

// Only the player's followers, down the whole chain, show on the radar; the
// marker goes when the follower is let go.
// What the bumps and the steering ask of the chains.
TEST_F(PedAllyTest, TheServiceAnswersForTheChains) {
  // A ped of faction 13 counts as the player here, which is what makes FollowsPlayer true further
  // down the chain.
  CPed* player = MakePed(CVector(), 0.0f, 13);
  CPed* b = Follower();
  CPed* c = Follower();
  CPed* stranger = MakePed(CVector(), 0.0f);
  ASSERT_TRUE(player && b && c && stranger);
  ASSERT_TRUE(Of(player).RecruitAlly(b, true));
  ASSERT_TRUE(Of(b).RecruitAlly(c, true));
  AIService& ai = svc::AI();
  EXPECT_TRUE(ai.FollowsPlayer(c));
  EXPECT_FALSE(ai.FollowsPlayer(stranger));
  EXPECT_TRUE(ai.InAllyChain(c, player));
  EXPECT_FALSE(ai.InAllyChain(c, stranger));
  // A ped is not in a chain with itself, even when it belongs to one.
  EXPECT_FALSE(ai.InAllyChain(c, c));
  EXPECT_TRUE(ai.HasLeader(b));
  EXPECT_FALSE(ai.HasLeader(player));
  Of(player).DismissAllAllies();
  EXPECT_FALSE(ai.FollowsPlayer(c));
  EXPECT_FALSE(ai.HasLeader(b));
}

TEST_F(PedAllyTest, ThePlayersFollowersShowOnTheRadarUntilReleased) {
  BlipHud hud;
  // The guard is declared after the hud, so it is destroyed first and the service does not outlive
  // its object.
  ScopedService<HudService> guard(&hud);
  CPed* player = MakePed(CVector(), 0.0f, 13);
  CPed* other = MakePed(CVector(), 0.0f);
  CPed* b = Follower();
  CPed* c = Follower();
  CPed* d = Follower();
  ASSERT_TRUE(player && other && b && c && d);
  ASSERT_TRUE(Of(other).RecruitAlly(d, true));
  EXPECT_TRUE(hud.added.empty());
  EXPECT_EQ(Of(d).radarBlip, -1);
  ASSERT_TRUE(Of(player).RecruitAlly(b, true));
  ASSERT_TRUE(Of(b).RecruitAlly(c, true));
  ASSERT_EQ(hud.added.size(), 2u);
  EXPECT_EQ(hud.added[0], std::make_pair(int32_t(CPools::GetPedHandle(b)), 5));
  EXPECT_EQ(hud.added[1], std::make_pair(int32_t(CPools::GetPedHandle(c)), 5));
  EXPECT_EQ(Of(b).radarBlip, 40);
  EXPECT_EQ(Of(c).radarBlip, 41);
  Of(player).DismissAllAllies();
  // Blips are removed from the bottom of the chain up: c's 41 goes before b's 40.
  EXPECT_EQ(hud.removed, (std::vector<int32_t>{41, 40}));
  EXPECT_EQ(Of(b).radarBlip, -1);
  EXPECT_EQ(Of(c).radarBlip, -1);
}

TEST_F(PedAllyTest, TheTracksButtonsReachTheRecords) {
  // A second provider beside the fixture's still reaches the same records, as the reads through Of
  // below show.
  AIProvider ai;
  CPed* a = MakePed(CVector(), 0.0f);
  CPed* b = MakePed(CVector(), 0.0f);
  // Without a leader a state or morale changes nothing.
  ai.SetAllyState(b, 3);
  EXPECT_EQ(FindPedAllyInfo(b), nullptr);
  ai.RecruitAlly(a, b, true);
  ASSERT_EQ(Of(a).Ally(), b);
  ai.SetAllyState(b, 2);
  ai.SetAllyMorale(b, 7);
  EXPECT_EQ(Of(b).behaviour, 2);
  EXPECT_EQ(Of(b).morale, 7);
  ai.LeaveLeader(b);
  EXPECT_EQ(Of(a).Ally(), nullptr);
  // Recruited again because LeaveLeader has just cut the link, and DismissAllAllies needs one to
  // break.
  ai.RecruitAlly(a, b, true);
  ai.DismissAllAllies(a);
  EXPECT_EQ(Of(a).Ally(), nullptr);
}
}  // namespace
