/*
 * Checks how WrestleTrack scores a spot and how its update turns the distance to the opponent into
 * movement requests. The fixture supplies the opponent and the mat through fake services, sets the
 * game time and starts the track; a test then moves the peds or the clock by hand and calls
 * Update. Nothing here moves the wrestler in answer to a request, so its position stays where the
 * test put it and the results show the track's decisions alone.
 */
#include "acttree/controller/wrestle_track.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <string>

#include "acttree/controller/ped_action_tree.h"
#include "acttree/nodes/action_context.h"
#include "app/core/frame_timer.h"
#include "peds/ped.h"
#include "peds/ped_provider.h"
#include "services/ped_service.h"
#include "services/script_service.h"
#include "tests/support/scoped_service.h"
#include "tests/support/world_fixture.h"

namespace {

CEntity* g_opponent = nullptr;
bool g_mat = false;
CVector g_lo, g_hi;

struct WrestlePeds : PedProvider {
  CEntity* BestTargetEntity(CPed*) override { return g_opponent; }
};
struct WrestleScript : ScriptService {
  bool ScriptRectangle(CVector* lo, CVector* hi) override {
    *lo = g_lo;
    *hi = g_hi;
    // The corners are filled in even when there is no mat; the return value is what tells the
    // track whether to use them.
    return g_mat;
  }
};

class WrestleTest : public WorldTest {
 protected:
  WrestlePeds pedProvider_;
  WrestleScript script_;
  ScopedService<PedService> peds_{&pedProvider_};
  ScopedService<ScriptService> scripts_{&script_};
  CPed ped, opponent;
  WrestleTrack track;
  // Reads the ped's requests afresh at each call, so a check sees what the latest Update or End
  // left there.
  const PedActionRequests& R() { return *ped.Requests(); }
  void SetUp() override {
    WorldTest::SetUp();
    // The opponent is a member of this test's fixture, so the global has to be pointed at it anew
    // for every test.
    g_opponent = &opponent;
    g_mat = false;
    g_lo = CVector(-5, -5, 0);
    g_hi = CVector(5, 5, 0);
    ped.SetPositionXYZ(0, 0, 0);
    CFrameTimer::m_gameTimeMs = 5000;
    ASSERT_TRUE(track.Start(&ped.actionTree.contexts[0]));
  }
};

TEST_F(WrestleTest, ASpotScoresAgainstTheMatTheOpponentAndTheCentre) {
  // Edge and corner margins are 1 and 2 units deep. At (4.5, 0) the edge costs 0.5 and the centre
  // distance 0.01 * 4.5 = 0.045. At (4, 4) the edges cost nothing, the corner costs about 0.293
  // and the centre distance about 0.057.
  struct Case {
    const char* name;
    bool mat;
    CVector spot;
    bool withOpponent;
    float score;
  };
  opponent.SetPositionXYZ(0, 3, 0);
  const Case cases[] = {
      {"NoMatNoOpponent", false, CVector(9, 9, 0), false, 0.0f},
      {"Centre", true, CVector(0, 0, 0), false, 0.0f},
      // 0.5 into the edge margin, and 4.5 from the centre.
      {"NearAnEdge", true, CVector(4.5f, 0, 0), false, -0.5f - 0.045f},
      // 1.414 from the corner, on both margins' inner lines, 5.657 from the centre.
      {"NearACorner", true, CVector(4, 4, 0), false,
       -(2.0f - std::sqrt(2.0f)) / 2.0f - 0.01f * std::sqrt(32.0f)},
      // The opponent 0.5 away costs half the weight; moving off it earns 0.5 x cos.
      {"OnTheOpponent", false, CVector(0, 2.5f, 0), true, -0.5f + 0.5f * -1.0f},
      {"AwayFromIt", false, CVector(0, -1, 0), true, 0.5f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    g_mat = c.mat;
    // The second argument is where the wrestler stands, which gives the direction of the move.
    // From the origin, (0, 2.5) heads straight at the opponent, cosine -1, for a total of -1; (0,
    // -1) heads straight away, cosine 1, and earns 0.5.
    EXPECT_NEAR(track.Score(c.spot, CVector(0, 0, 0), c.withOpponent ? &opponent : nullptr),
                c.score, 1e-4f);
  }
}

TEST_F(WrestleTest, TheWrestlerClosesHoldsOrBacksAway) {
  struct Case {
    float opponentY;
    float moveY;  // 0: stands
    float speed;
  };
  for (const Case& c : {Case{3.0f, 1.0f, 1.0f}, Case{1.5f, 0.0f, 0.0f}}) {
    SCOPED_TRACE(c.opponentY);
    opponent.SetPositionXYZ(0, c.opponentY, 0);
    EXPECT_TRUE(track.Update(0.0f));
    EXPECT_FLOAT_EQ(R().IntentionDirection[1], c.moveY);
    EXPECT_FLOAT_EQ(R().IntentionSpeed, c.speed);
    EXPECT_FLOAT_EQ(R().FaceDirection[1], 1.0f);
    // A zero pick time means that no spot has been chosen: closing in and holding need no
    // destination.
    EXPECT_EQ(track.Image().Get<uint32_t>(offsetof(WrestleTrackImage, pickMs)), 0u);
  }
  EXPECT_TRUE(ped.GetPedFlag(kPedFlagStrafing));
  // Too close: it picks the best spot away from the opponent and keeps it for a second.
  opponent.SetPositionXYZ(0, 0.5f, 0);
  EXPECT_TRUE(track.Update(0.0f));
  EXPECT_EQ(track.Image().Get<uint32_t>(offsetof(WrestleTrackImage, pickMs)), 5000u);
  // The y component sits one 4-byte float after the start of the destination.
  const float destY = track.Image().Get<float>(offsetof(WrestleTrackImage, destination) + 4);
  EXPECT_FLOAT_EQ(destY, -1.5f) << "the nearer of two equal spots";
  EXPECT_FLOAT_EQ(R().IntentionDirection[1], -1.0f);
  // The opponent is now far enough away to be approached, so any further retreat comes from the
  // kept pick. At 5999 only 999 ms have passed since 5000; at 6000 the full second is up and the
  // wrestler closes in again.
  opponent.SetPositionXYZ(0, 5.0f, 0);
  CFrameTimer::m_gameTimeMs = 5999;
  EXPECT_TRUE(track.Update(0.0f));
  EXPECT_FLOAT_EQ(R().IntentionDirection[1], -1.0f) << "still on the way to its pick";
  CFrameTimer::m_gameTimeMs = 6000;
  EXPECT_TRUE(track.Update(0.0f));
  EXPECT_FLOAT_EQ(R().IntentionDirection[1], 1.0f);
  EXPECT_TRUE(track.End());
  EXPECT_FALSE(ped.GetPedFlag(kPedFlagStrafing));
  EXPECT_FLOAT_EQ(R().IntentionSpeed, 0.0f);
}

TEST_F(WrestleTest, ASpotNearTheMatsEdgeMovesTheWrestlerInside) {
  g_mat = true;
  ped.SetPositionXYZ(4.8f, 0, 0);
  // At this distance the previous test's wrestler stood still, so the move comes from the mat: x =
  // 4.8 is just 0.2 inside the edge, which costs 0.8 of the edge weight.
  opponent.SetPositionXYZ(3.3f, 0, 0);  // held at 1.5
  EXPECT_TRUE(track.Update(0.0f));
  const auto d = offsetof(WrestleTrackImage, destination);
  EXPECT_LT(track.Image().Get<float>(d), 4.0f);
  EXPECT_GT(track.Score(CVector(track.Image().Get<float>(d), track.Image().Get<float>(d + 4), 0),
                        CVector(4.8f, 0, 0), &opponent),
            track.Score(CVector(4.8f, 0, 0), CVector(4.8f, 0, 0), &opponent));
  g_opponent = nullptr;
  EXPECT_TRUE(track.Update(0.0f)) << "no opponent changes nothing";
}

}  // namespace
