#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "ai/navigation/dynamic_obstacles.h"
#include "ai/navigation/ped_navigator.h"
#include "ai/navigation/ped_steering.h"
#include "app/core/frame_timer.h"
#include "app/core/general_maths.h"
#include "peds/ped.h"
#include "platform/crand.h"
#include "tests/ai/navigation/nav_mesh_support.h"

namespace {

float FlatDistance(const CVector& a, const CVector& b) { return std::hypot(a.x - b.x, a.y - b.y); }

class SteeringTest : public NavMeshTest {
 protected:
  void SetUp() override {
    NavMeshTest::SetUp();
    CFrameTimer::m_gameTimeMs = 10000;
    CFrameTimer::m_frameCounter = 100;
    plat::CSRand(7);
  }
  void TearDown() override {
    ReleaseAllPedNavigators();
    for (CPed* p : peds_) delete p;
    peds_.clear();
    NavMeshTest::TearDown();
  }
  // A ped walking at `speed` units a second along `heading` (0 faces +y).
  CPed* Walker(const CVector& at, float heading, float speed) {
    CPed* p = new CPed(-1, kPedCreatedAmbient);
    p->SetPositionXYZ(at.x, at.y, at.z);
    p->SetHeading(heading);
    const CVector f = HeadingToForward(heading);
    p->SetMoveSpeed(CVector(f.x * speed / 50.0f, f.y * speed / 50.0f, 0.0f));
    peds_.push_back(p);
    return p;
  }
  // A square obstacle of half-size `half` at (x, y), its corners counter-clockwise.
  DynamicObstacle& Box(float x, float y, float half) {
    obstacles_.emplace_back();
    DynamicObstacle& o = obstacles_.back();
    o.entity = Walker(CVector(x, y, 0.0f), 0.0f, 0.0f);
    const float xs[4] = {x - half, x + half, x + half, x - half};
    const float ys[4] = {y - half, y - half, y + half, y + half};
    for (int32_t i = 0; i < 4; ++i) {
      o.cornerX[i] = xs[i];
      o.cornerY[i] = ys[i];
    }
    o.cornerCount = 4;
    o.centre[0] = x;
    o.centre[1] = y;
    o.boxMin[0] = x - half;
    o.boxMin[1] = y - half;
    o.boxMax[0] = x + half;
    o.boxMax[1] = y + half;
    o.zLow = -1.0f;
    o.zHigh = 2.0f;
    o.radius = half * 1.4143f;
    return o;
  }
  static void Keep(PedSteering& s, std::vector<DynamicObstacle*> list) {
    s.obstacleCount = 0;
    for (DynamicObstacle* o : list) s.nearbyObstacles[s.obstacleCount++] = o;
  }
  static void Near(CPed* p, std::vector<CPed*> others) {
    p->nearbyCount = 0;
    for (CPed* o : others) p->nearbyPeds[p->nearbyCount++].Set(o->AsEntity());
  }
  std::vector<CPed*> peds_;
  std::deque<DynamicObstacle> obstacles_;
};

struct ObstacleCase {
  const char* name;
  float offsets[2];    // x of each obstacle (NaN: none)
  int32_t expectSide;  // +1 passes right (+x), -1 passes left
};
void PrintTo(const ObstacleCase& c, std::ostream* os) { *os << c.name; }

class SteeringObstacleTest : public SteeringTest,
                             public ::testing::WithParamInterface<ObstacleCase> {};

// Walking up +y at one unit a second toward (0, 10).
TEST_P(SteeringObstacleTest, GoesRoundOnTheCheaperSide) {
  const ObstacleCase& c = GetParam();
  CPed* p = Walker(CVector(0, 0, 0), 0.0f, 1.0f);
  PedSteering s(p);
  std::vector<DynamicObstacle*> list;
  for (float x : c.offsets)
    if (!std::isnan(x)) list.push_back(&Box(x, 4.0f, 0.5f));
  Keep(s, list);
  CVector d(0, 1, 0);
  s.Steer(CVector(0, 10, 0), d, nullptr, 1.0f, false);
  EXPECT_TRUE(s.flags & PedSteering::kFlagObstacle);
  EXPECT_EQ(s.speed, 1.0f);
  EXPECT_NEAR(std::hypot(d.x, d.y), 1.0f, 1e-5f);
  if (c.expectSide > 0)
    EXPECT_GT(d.x, 0.05f) << d.x << "," << d.y;
  else
    EXPECT_LT(d.x, -0.05f) << d.x << "," << d.y;
  EXPECT_EQ((s.flags & PedSteering::kFlagRight) != 0, c.expectSide > 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, SteeringObstacleTest,
                         ::testing::Values(
                             // Most of the box on the left: round its right.
                             ObstacleCase{"OneAheadLeaningLeft", {-0.2f, NAN}, +1},
                             ObstacleCase{"OneAheadLeaningRight", {0.2f, NAN}, -1},
                             // A gap straight ahead between two boxes still goes round one side.
                             ObstacleCase{"GapBetweenTwo", {-0.7f, 0.75f}, -1}),
                         [](const ::testing::TestParamInfo<ObstacleCase>& info) {
                           return std::string(info.param.name);
                         });

TEST_F(SteeringTest, AClearWayLeavesTheDirectionAlone) {
  CPed* p = Walker(CVector(0, 0, 0), 0.0f, 1.0f);
  PedSteering s(p);
  Keep(s, {&Box(3.0f, 4.0f, 0.5f)});
  CVector d(0, 1, 0);
  s.Steer(CVector(0, 10, 0), d, nullptr, 1.0f, false);
  EXPECT_EQ(d.x, 0.0f);
  EXPECT_EQ(d.y, 1.0f);
  EXPECT_EQ(s.flags & PedSteering::kAvoidingMask, 0);
}

// A location off every mesh fails both sides' clearance: both lock for two to
// four seconds and the ped stands only with a ped close by.
TEST_F(SteeringTest, BothSidesLockedStopsNearAPedElseWalksStraight) {
  struct Case {
    float other;  // distance of a standing ped behind the walker
    float speed;
  };
  for (const Case& c : {Case{1.2f, 0.0f}, Case{1.8f, 1.0f}}) {
    CPed* p = Walker(CVector(0, 0, 0), 0.0f, 1.0f);
    CPed* q = Walker(CVector(c.other, -0.5f, 0), 0.0f, 0.0f);
    Near(p, {q});
    PedSteering s(p);
    Keep(s, {&Box(-0.2f, 4.0f, 0.5f)});
    WalkableLocation nowhere;
    CVector d(0, 1, 0);
    const uint32_t now = CFrameTimer::m_gameTimeMs;
    s.Steer(CVector(0, 10, 0), d, &nowhere, 1.0f, false);
    EXPECT_TRUE(s.flags & PedSteering::kFlagStop);
    for (uint32_t lock : {s.leftLockedUntil, s.rightLockedUntil}) {
      EXPECT_GE(lock, now + 2000);
      EXPECT_LE(lock, now + 3998);
    }
    EXPECT_EQ(s.speed, c.speed) << c.other;
    EXPECT_EQ(s.blocked, c.speed == 0.0f ? 1 : 0);
    EXPECT_NEAR(d.x, 0.0f, 1e-6f);
    EXPECT_NEAR(d.y, 1.0f, 1e-6f);
    // Still locked a frame later: no new side is tried.
    CFrameTimer::m_gameTimeMs += 1500;
    d = CVector(0, 1, 0);
    s.Steer(CVector(0, 10, 0), d, &nowhere, 1.0f, false);
    EXPECT_TRUE(s.flags & PedSteering::kFlagStop);
    CFrameTimer::m_gameTimeMs = now;
  }
}

TEST_F(SteeringTest, APedDrivingACarNearbyCancelsAvoidance) {
  CPed* p = Walker(CVector(0, 0, 0), 0.0f, 1.0f);
  CPed* driver = Walker(CVector(6, 2, 0), 0.0f, 0.0f);
  CPed* car = Walker(CVector(6, 2, 0), 0.0f, 0.0f);
  driver->vehicle = car->AsEntity();
  driver->seated = 1;
  Near(p, {driver});
  PedSteering s(p);
  Keep(s, {&Box(-0.2f, 4.0f, 0.5f)});
  CVector d(0, 1, 0);
  s.Steer(CVector(0, 10, 0), d, nullptr, 1.0f, false);
  EXPECT_EQ(d.x, 0.0f);
  EXPECT_EQ(d.y, 1.0f);
  // Out of reach it no longer matters.
  driver->SetPositionXYZ(12, 2, 0);
  s.Steer(CVector(0, 10, 0), d, nullptr, 1.0f, false);
  EXPECT_GT(d.x, 0.05f);
  driver->vehicle = nullptr;
  driver->seated = 0;
}

// The side holds against small changes for a second, then follows the costs.
TEST_F(SteeringTest, TheSideHoldsUnderTheHysteresisForASecond) {
  CPed* p = Walker(CVector(0, 0, 0), 0.0f, 1.0f);
  PedSteering s(p);
  DynamicObstacle& box = Box(-0.05f, 4.0f, 0.5f);
  Keep(s, {&box});
  CVector d(0, 1, 0);
  s.Steer(CVector(0, 10, 0), d, nullptr, 1.0f, false);
  ASSERT_TRUE(s.flags & PedSteering::kFlagRight);
  const uint32_t choices = s.sideChoices;
  // Nudged a little to the right: left is now cheaper, but within the hysteresis.
  auto shift = [&box](float dx) {
    for (float& x : box.cornerX) x += dx;
    box.centre[0] += dx;
  };
  shift(0.1f);
  CFrameTimer::m_gameTimeMs += 500;
  d = CVector(0, 1, 0);
  s.Steer(CVector(0, 10, 0), d, nullptr, 1.0f, false);
  EXPECT_TRUE(s.flags & PedSteering::kFlagRight);
  EXPECT_GT(d.x, 0.0f);
  EXPECT_EQ(s.sideChoices, choices);
  CFrameTimer::m_gameTimeMs += 600;
  d = CVector(0, 1, 0);
  s.Steer(CVector(0, 10, 0), d, nullptr, 1.0f, false);
  EXPECT_FALSE(s.flags & PedSteering::kFlagRight);
  EXPECT_LT(d.x, 0.0f);
  EXPECT_EQ(s.sideChoices, choices + 1);
}

// Two peds meeting head-on each keep to a side and pass without touching.
TEST_F(SteeringTest, TwoPedsMeetingHeadOnPassOnOppositeSides) {
  const float kPi = 3.14159265f;
  CPed* a = Walker(CVector(0, 0, 0), 0.0f, 1.2f);
  CPed* b = Walker(CVector(0.05f, 12, 0), kPi, 1.2f);
  Near(a, {b});
  Near(b, {a});
  a->navigator.destination = CVector(0, 14, 0);
  a->navigator.desiredSpeed = 1.2f;
  b->navigator.destination = CVector(0.05f, -2, 0);
  b->navigator.desiredSpeed = 1.2f;
  PedSteering sa(a), sb(b);
  float closest = 1e9f;
  for (int32_t frame = 0; frame < 400; ++frame) {
    CFrameTimer::m_gameTimeMs += 33;
    for (auto [p, s] : {std::pair{a, &sa}, std::pair{b, &sb}}) {
      CVector d = p->navigator.destination - p->GetPosition();
      d.z = 0;
      if (std::hypot(d.x, d.y) < 0.3f) continue;
      d.Normalise();
      s->Steer(p->navigator.destination, d, nullptr, 1.2f, false);
      const float step = s->speed / 30.0f;
      CVector at = p->GetPosition();
      p->SetPositionXYZ(at.x + d.x * step, at.y + d.y * step, at.z);
      p->SetHeading(std::atan2(-d.x, d.y));
      p->SetMoveSpeed(CVector(d.x * s->speed / 50.0f, d.y * s->speed / 50.0f, 0.0f));
    }
    closest = std::min(closest, FlatDistance(a->GetPosition(), b->GetPosition()));
  }
  EXPECT_GT(closest, a->GetRadius() + b->GetRadius());
  EXPECT_GT(a->GetPosition().y, 13.0f);
  EXPECT_LT(b->GetPosition().y, -1.0f);
  EXPECT_GT(sa.sideChoices, 0u);
  EXPECT_GT(sb.sideChoices, 0u);
}

TEST_F(SteeringTest, PushesAPointOutOfAnObstacle) {
  CPed* p = Walker(CVector(0, 0, 0), 0.0f, 1.0f);
  PedSteering s(p);
  Keep(s, {&Box(0.0f, 4.0f, 0.5f)});
  CVector inside(0.0f, 3.7f, 0.0f);
  ASSERT_TRUE(s.PushPointOutOfObstacles(inside, 0.3f));
  // Out through the nearest (lower) edge, clear by the radius.
  EXPECT_NEAR(inside.y, 3.5f - 0.35f, 1e-4f);
  CVector far(5.0f, 4.0f, 0.0f);
  EXPECT_FALSE(s.PushPointOutOfObstacles(far, 0.3f));
}

// The contact helpers over hand-worked geometry: a ped of radius 0.5 at the
// origin walking four units up +y.
TEST_F(SteeringTest, ContactTimesAlongThePath) {
  SteeringPass& pass = CurrentSteeringPass();
  pass = SteeringPass{};
  pass.radius = 0.5f;
  pass.segmentStart = CVector(0, 0, 0);
  pass.segment = CVector(0, 4, 0);
  // A circle of radius 1 centred 2 ahead: touched at 1 of 4.
  EXPECT_FLOAT_EQ(steering::PathContactTime(CVector(0, 2, 0), 1.0f), 0.25f);
  EXPECT_EQ(steering::PathContactTime(CVector(3, 2, 0), 1.0f), -1.0f);
  // An edge across the path at y = 2 (facing down): the ped's front meets it at 1.5.
  EXPECT_FLOAT_EQ(steering::EdgeContactTime(CVector(1, 2, 0), CVector(-1, 2, 0)), 0.375f);
  // Beyond the path's end: no contact.
  EXPECT_EQ(steering::EdgeContactTime(CVector(1, 6, 0), CVector(-1, 6, 0)), -1.0f);
  EXPECT_FLOAT_EQ(steering::CollisionCost(0.05f, -0.5f, 0.0f), 0.025f + 1.0f + 4.0f);
}

}  // namespace
