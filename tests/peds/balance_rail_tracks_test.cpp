/*
 * Runs the balance, beam, rail and spine tracks against a fake ped service and checks what they
 * write. A test fills in a track's image, calls Start with a context, then Update and in some
 * cases End. The fake answers from globals and hands out their addresses, so a track's writes land
 * where the test can read them. Time comes from different places: the sway and the fade follow the
 * game clock, the beam move the controller's elapsed time, and the rail driver the step passed to
 * Update.
 */
#include "acttree/controller/balance_rail_tracks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <vector>

#include "acttree/controller/action_controller.h"
#include "app/core/frame_timer.h"
#include "app/core/general_maths.h"
#include "peds/ped.h"
#include "peds/ped_provider.h"
#include "tests/support/scoped_service.h"
#include "tests/support/world_fixture.h"
#include "world/entities/prop_anim.h"
#include "world/entities/rail.h"
#include "world/entities/rail_prop.h"

namespace {
// What the fake ped service answers with. SetUp resets the ratio, the start count, the beam flag
// and the rail state, but the look values carry over between tests, so the spine tests set their
// own starting values.
float g_ratio = 0.0f;
int g_balanceStarts = 0;
bool g_onBeam = true;
CVector g_safePosition(10.0f, 0.0f, 0.0f);
float g_safeHeading = 1.0f;
PlayerRailState g_rail;
uint8_t g_lookCount = 0;
float g_lookWeight = 1.0f;
int32_t g_lookBone = -1;
uint32_t g_lookFlags = 0;
const void* g_lookButes = nullptr;

struct RidePeds : PedProvider {
  bool StartBalance(CPed*, const PedBalanceSettings&) override {
    ++g_balanceStarts;
    return true;
  }
  // Succeeds whatever the ratio, so when a player's balance ends in these tests, the track has
  // decided it from the ratio.
  bool StepBalance(CPed*, float, bool, float* ratio) override {
    *ratio = g_ratio;
    return true;
  }
  bool BeamSafePlace(CPed*, CVector* position, float* heading) override {
    *position = g_safePosition;
    *heading = g_safeHeading;
    return g_onBeam;
  }
  PlayerRailState* RailStateOfPlayer() override { return &g_rail; }
  bool SpineControlOf(CPed*, PedSpineControl& out) override {
    out.enableCount = &g_lookCount;
    out.weight = &g_lookWeight;
    out.bone = &g_lookBone;
    out.flags = &g_lookFlags;
    out.weightButes = &g_lookButes;
    return true;
  }
};

class BalanceRailTracksTest : public WorldTest {
 protected:
  RidePeds pedProvider_;
  // Declared after the provider it points to, so it is destroyed first and never outlives it.
  ScopedService<PedService> peds_{&pedProvider_};
  CPed ped;
  ActionController controller;
  // Starts outside 0 to 1, so a track that fails to write its value is noticed.
  float parametric = -1.0f;
  ActionContext* Context() {
    ActionContext* c = &ped.actionTree.contexts[0];
    c->Controller = &controller;
    c->Parametric = &parametric;
    return c;
  }
  void SetUp() override {
    WorldTest::SetUp();
    RailPools::ShutDown();
    RailPools::Initialise();
    g_ratio = 0.0f;
    g_balanceStarts = 0;
    g_onBeam = true;
    // Also drops the segment pointer, which could otherwise lead into a rail of an earlier test.
    g_rail = PlayerRailState{};
    ped.facts.Faction = PedConditionFacts::kPlayerFaction;
    CFrameTimer::m_timeStep = 1.0f;
  }
  void TearDown() override {
    RailPools::ShutDown();
    WorldTest::TearDown();
  }
};

// Steps of 50 ms over seven seconds sample the sway finely enough to come within 0.001 of both
// extremes. The start count stays 0 because the meter is armed for the player only.
TEST_F(BalanceRailTracksTest, ANonPlayerBalanceNeverEndsAndSwaysBetweenThreeAndSevenTenths) {
  ped.facts.Faction = 0;
  BalanceMeterTrack t;
  t.Start(Context());
  EXPECT_EQ(g_balanceStarts, 0);
  float lo = 1.0f, hi = 0.0f;
  for (uint32_t ms = 0; ms < 7000; ms += 50) {
    CFrameTimer::m_gameTimeMs = ms;
    ASSERT_TRUE(t.Update(0.02f));
    lo = std::min(lo, parametric);
    hi = std::max(hi, parametric);
  }
  EXPECT_NEAR(lo, 0.3f, 1e-3f);
  EXPECT_NEAR(hi, 0.7f, 1e-3f);
}

TEST_F(BalanceRailTracksTest, ThePlayersBalanceWritesItsValueAndEndsAtTheLimit) {
  struct Case {
    float ratio;
    uint8_t unmirrored;
    float value;
    bool runs;
  };
  // The value is 0.5 - ratio / 2, or 0.5 + ratio / 2 when unmirrored: -0.5 gives 0.75, and 1 gives
  // 0 mirrored but 1 unmirrored. The track ends once the ratio reaches 1 either way; 0.99 still
  // runs.
  const Case cases[] = {{0.0f, 0, 0.5f, true},  {0.99f, 0, 0.005f, true}, {1.0f, 0, 0.0f, false},
                        {1.0f, 1, 1.0f, false}, {-0.5f, 0, 0.75f, true},  {-1.0f, 1, 0.0f, false}};
  for (const Case& c : cases) {
    BalanceMeterTrack t;
    t.Image().Set<uint8_t>(offsetof(BalanceMeterTrackImage, writeValue), 1);
    t.Image().Set<uint8_t>(offsetof(BalanceMeterTrackImage, unmirrored), c.unmirrored);
    t.Start(Context());
    g_ratio = c.ratio;
    EXPECT_EQ(t.Update(0.02f), c.runs) << c.ratio;
    EXPECT_NEAR(parametric, c.value, 1e-5f) << c.ratio;
  }
  EXPECT_EQ(g_balanceStarts, 6);
}

TEST_F(BalanceRailTracksTest, TheBeamMoveRunsOverItsWindowAndHoldsAtTheSafePlace) {
  ped.SetPositionXYZ(0.0f, 0.0f, 0.0f);
  BeamMoveToSafePosTrack t;
  t.Image().Set<uint8_t>(offsetof(BeamMoveToSafePosTrackImage, instant), 0);
  t.Image().Set<float>(offsetof(BeamMoveToSafePosTrackImage, start), 1.0f);
  t.Image().Set<float>(offsetof(BeamMoveToSafePosTrackImage, duration), 2.0f);
  ASSERT_TRUE(t.Start(Context()));
  // The window is 1 to 3, so time 2 is halfway and gives x = 5 of 10. Before the window the ped
  // stays put, and past it the ped is held at 10 while the track keeps running.
  const std::pair<float, float> steps[] = {
      {0.5f, 0.0f}, {1.0f, 0.0f}, {2.0f, 5.0f}, {3.0f, 10.0f}, {3.5f, 10.0f}};
  for (const auto& [time, x] : steps) {
    controller.Elapsed = time;
    EXPECT_TRUE(t.Update(0.02f));
    EXPECT_NEAR(ped.GetPosition().x, x, 1e-4f) << time;
  }
  // Moved off the target first, to show that End itself puts the ped on the safe place.
  ped.SetPositionXYZ(3.0f, 0.0f, 0.0f);
  t.End();
  EXPECT_FLOAT_EQ(ped.GetPosition().x, 10.0f);
  g_onBeam = false;
  EXPECT_FALSE(t.Update(0.02f));
}

TEST_F(BalanceRailTracksTest, BeamTracksRefuseAnyoneButThePlayerOnTheBeam) {
  ped.facts.Faction = 0;
  BeamMoveToSafePosTrack move;
  EXPECT_FALSE(move.Start(Context()));
  BeamOrientToSafeHeadingTrack turn;
  EXPECT_FALSE(turn.Start(Context()));
  ped.facts.Faction = PedConditionFacts::kPlayerFaction;
  EXPECT_TRUE(turn.Start(Context()));  // instant by default
  EXPECT_NEAR(ped.GetHeading(), g_safeHeading, 1e-5f);
}

// A rail prop owning a rail through the points.
CPropAnim* RailProp(const std::vector<CVector>& points) {
  // The prop finds its rail by pool number, so the rail pools must be initialised before this is
  // called. The caller deletes the prop.
  RailBuilder b;
  for (size_t i = 0; i < points.size(); ++i)
    EXPECT_TRUE(b.AddRecord(i == 0 ? 0 : 1, points[i].x, points[i].y, points[i].z));
  auto* prop = new CPropAnim(kRailPropModel, nullptr);
  prop->railIndex = static_cast<uint8_t>(RailPools::NumberOf(b.GetRail()));
  return prop;
}

TEST_F(BalanceRailTracksTest, TheRailDriverWalksSeveralSegmentsInOneUpdateTurningToEach) {
  CPropAnim* prop =
      RailProp({CVector(0, 0, 0), CVector(1, 0, 0), CVector(1, 1, 0), CVector(1, 5, 0)});
  RailPointList* rail = RailPools::RailOfNumber(prop->railIndex);
  g_rail.railProp = prop;
  g_rail.segmentStart = rail->GetFirstPoint();
  ped.SetPositionXYZ(0.0f, 0.0f, -0.2f);  // the anchor stands in for where the grab left it
  RailDriverTrack t;
  t.Image().Set<float>(offsetof(RailDriverTrackImage, speed), 2.5f);
  ASSERT_TRUE(t.Start(Context()));
  EXPECT_NEAR(ped.GetPosition().z, 0.0f, 1e-5f);  // raised by the ride height
  // The step carries 2.5 x 1 = 2.5 units, enough to pass two points in a single update.
  ASSERT_TRUE(t.Update(1.0f));
  // To the first point (from 0.2 below it), 1 along y, then the rest into the third
  // segment, heading along +y.
  const float rest = 2.5f - std::sqrt(1.04f) - 1.0f;
  // The rest is 2.5 - 1.0198 - 1 = 0.4802, which puts y at 1.4802. The ped stays 0.2 above the
  // rail, whose points are at height 0.
  EXPECT_NEAR(ped.GetPosition().x, 1.0f, 1e-4f);
  EXPECT_NEAR(ped.GetPosition().y, 1.0f + rest, 1e-4f);
  EXPECT_NEAR(ped.GetPosition().z, 0.2f, 1e-4f);
  EXPECT_NEAR(ped.GetHeading(), GetHeadingFromOrigin(CVector(0, 1, 0)), 1e-4f);
  EXPECT_EQ(t.PointsPassed(), 2);
  // To the rail's end: the track ends there.
  EXPECT_FALSE(t.Update(10.0f));
  // End lets go of the rail prop but does not delete it; the test still owns it.
  t.End();
  EXPECT_EQ(g_rail.railProp, nullptr);
  delete prop;
}

TEST_F(BalanceRailTracksTest, TheRailDriverEndsWithoutARailProp) {
  RailDriverTrack t;
  ASSERT_TRUE(t.Start(Context()));
  EXPECT_FALSE(t.Update(0.1f));
}
TEST_F(BalanceRailTracksTest, SpineControlCountsItselfInAndOutAndSetsItsFlags) {
  g_lookCount = 2;
  g_lookFlags = 0x10 | 0x1;  // the explicit-target bit stays
  SpineControlTrack t;
  t.Image().Set<uint8_t>(offsetof(SpineControlTrackImage, lookAlongMotion), 1);
  t.Image().Set<uint8_t>(offsetof(SpineControlTrackImage, targetNeedsView), 3);
  t.Image().Set<int32_t>(offsetof(SpineControlTrackImage, bone), 7);
  t.Start(Context());
  EXPECT_EQ(g_lookCount, 3);
  // The flags go from 0x11 to 0x1A: the old 0x1 is cleared, while 0x2 and 0x8 are set from the
  // image.
  EXPECT_EQ(g_lookFlags, 0x10u | 0x2u | 0x8u);
  EXPECT_EQ(g_lookBone, 7);
  EXPECT_TRUE(t.Update(0.02f));
  t.End();
  EXPECT_EQ(g_lookCount, 2);
}

TEST_F(BalanceRailTracksTest, SpineDisableFadesTheWeightOutAndEndRestoresIt) {
  struct Case {
    float fade;
    uint32_t afterMs;
    float atStart, weight;
  };
  // The weight falls linearly over the fade time in seconds: 250 ms of 0.5 s leaves 0.5, and 500
  // ms leaves 0. With no fade time it is already 0 after Start.
  for (const Case& c : {Case{0.0f, 100, 0.0f, 0.0f}, Case{0.5f, 250, 1.0f, 0.5f},
                        Case{0.5f, 500, 1.0f, 0.0f}, Case{0.5f, 0, 1.0f, 1.0f}}) {
    g_lookWeight = 1.0f;
    CFrameTimer::m_gameTimeMs = 1000;
    SpineControlDisableTrack t;
    t.Image().Set<float>(offsetof(SpineControlDisableTrackImage, fadeTime), c.fade);
    t.Start(Context());
    EXPECT_FLOAT_EQ(g_lookWeight, c.atStart) << c.fade;
    CFrameTimer::m_gameTimeMs = 1000 + c.afterMs;
    EXPECT_TRUE(t.Update(0.02f));
    EXPECT_NEAR(g_lookWeight, c.weight, 1e-5f) << c.fade << " after " << c.afterMs;
    t.End();
    EXPECT_FLOAT_EQ(g_lookWeight, 1.0f);
  }
}
}  // namespace
