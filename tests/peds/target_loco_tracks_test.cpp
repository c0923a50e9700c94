#include "acttree/controller/target_loco_tracks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "acttree/controller/ped_action_tree.h"
#include "acttree/nodes/action_context.h"
#include "peds/ped.h"
#include "peds/ped_provider.h"
#include "services/ai_service.h"
#include "services/ped_service.h"
#include "tests/support/scoped_service.h"
#include "tests/support/world_fixture.h"

namespace {

struct Order {
  int count = 0;
  CVector point;
  uint32_t flags = 0;
  float speed = 0.0f, radius = 0.0f;
  CEntity* target = nullptr;
};
Order g_order;
bool g_orderResult = true;
CEntity* g_target = nullptr;
CPed* g_player = nullptr;
CEntity* g_partner = nullptr;
bool g_kissable = false;

struct LocoPeds : PedProvider {
  bool MoveTo(CPed*, const CVector& point, uint32_t flags, float speed, float radius) override {
    g_order = {g_order.count + 1, point, flags, speed, radius, nullptr};
    return g_orderResult;
  }
  bool MoveToBeside(CPed*, const CVector& point, uint32_t flags, float speed, float radius,
                    CEntity* target) override {
    g_order = {g_order.count + 1, point, flags, speed, radius, target};
    return g_orderResult;
  }
  CEntity* TargetEntity(CPed*) override { return g_target; }
  CPed* PlayerPed() override { return g_player; }
};

struct LocoAI : AIService {
  CEntity* SocialPartner(const CPed*) override { return g_partner; }
  bool IsReadyToBeKissed(CPed*) override { return g_kissable; }
};

class TargetLocoTest : public WorldTest {
 protected:
  LocoPeds pedProvider_;
  LocoAI ai_;
  ScopedService<PedService> peds_{&pedProvider_};
  ScopedService<AIService> ais_{&ai_};
  CPed ped, other;
  ActionContext* Context() { return &ped.actionTree.contexts[0]; }
  PedActionRequests& Requests() { return *ped.Requests(); }
  bool Strafing() const { return ped.GetPedFlag(kPedFlagStrafing) != 0; }
  void SetUp() override {
    WorldTest::SetUp();
    g_order = Order{};
    g_orderResult = true;
    g_target = nullptr;
    g_player = nullptr;
    g_partner = nullptr;
    g_kissable = false;
    ped.SetHeading(0.0f);  // forward +y
    ped.SetPositionXYZ(0.0f, 0.0f, 0.0f);
  }
};

// k = (5 + 0.8) / 2 = 2.9 from the target, towards the ped; within 2k the ped holds and strafes.
struct KeepCase {
  const char* name;
  float targetY;
  bool orderOk;
  bool kissable;
  float destY;
  uint32_t flags;
  bool strafing;
};
class KeepDistanceTest : public TargetLocoTest, public ::testing::WithParamInterface<KeepCase> {};

TEST_P(KeepDistanceTest, ThePedHoversAtASocialDistance) {
  const KeepCase& c = GetParam();
  other.SetPositionXYZ(0.0f, c.targetY, 0.0f);
  g_target = &other;
  g_orderResult = c.orderOk;
  CPed player;
  g_player = &player;
  g_partner = &player;
  g_kissable = c.kissable;
  Requests().IntentionSpeed = 0.7f;
  Requests().FaceDirection[0] = 5.0f;
  KeepDistanceLocoTrack t;
  EXPECT_TRUE(t.KeepAlive());
  ped.SetPedFlag(kPedFlagStrafing, 1);
  t.Start(Context());
  EXPECT_FALSE(Strafing());
  EXPECT_TRUE(t.Update(0.02f));
  ASSERT_EQ(g_order.count, 1);
  EXPECT_NEAR(g_order.point.y, c.destY, 1e-4f);
  EXPECT_EQ(g_order.flags, c.flags);
  EXPECT_FLOAT_EQ(g_order.speed, 1.0f);
  EXPECT_NEAR(g_order.radius, c.targetY - c.destY, 1e-4f);
  EXPECT_EQ(Strafing(), c.strafing);
  // Facing the target while strafing or when the order failed; the stop only for a failure.
  const bool faces = c.strafing || !c.orderOk;
  EXPECT_FLOAT_EQ(Requests().FaceDirection[0], faces ? 0.0f : 5.0f);
  if (faces) EXPECT_FLOAT_EQ(Requests().FaceDirection[1], 1.0f);
  EXPECT_FLOAT_EQ(Requests().IntentionSpeed, c.orderOk ? 0.7f : 0.0f);
  t.End();
  EXPECT_FALSE(Strafing());
}

INSTANTIATE_TEST_SUITE_P(
    Keep, KeepDistanceTest,
    ::testing::Values(KeepCase{"FarApproaches", 10.0f, true, false, 7.1f, 0x18u, false},
                      KeepCase{"CloseHoldsAndStrafes", 4.0f, true, false, 1.1f, 0x10u, true},
                      KeepCase{"FailedOrderStopsFacingIt", 4.0f, false, false, 1.1f, 0x10u, false},
                      // (2.6 + 0.8) / 2 = 1.7 while the player may kiss it.
                      KeepCase{"KissCloser", 4.0f, true, true, 2.3f, 0x18u, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TargetLocoTest, NoTargetEndsEveryTrack) {
  KeepDistanceLocoTrack keep;
  keep.Start(Context());
  EXPECT_FALSE(keep.Update(0.02f));
  CircleAroundTargetLocoTrack circle;
  circle.Start(Context());
  EXPECT_FALSE(circle.Update(0.02f));
  EXPECT_EQ(g_order.count, 0);
}

// Ped at the origin, target 5 ahead: the bearing from the target is pi; one step of 0.35 rad
// either way puts the aim point on the circle of radius 5 round the target.
TEST_F(TargetLocoTest, CirclingStepsTheBearingRoundTheTarget) {
  other.SetPositionXYZ(0.0f, 5.0f, 0.0f);
  g_target = &other;
  for (bool clockwise : {true, false}) {
    CircleAroundTargetLocoTrack t;
    t.Image().Set<uint8_t>(32, clockwise ? 1 : 0);
    t.Image().Set<float>(24, 4.0f);
    t.Start(Context());
    g_orderResult = clockwise;
    EXPECT_EQ(t.Update(0.02f), clockwise);
    const float b = 3.14159265f + (clockwise ? 0.35f : -0.35f);
    EXPECT_NEAR(g_order.point.x, 4.0f * std::sin(b), 1e-4f);
    EXPECT_NEAR(g_order.point.y, 5.0f + 4.0f * std::cos(b), 1e-4f);
    EXPECT_EQ(g_order.flags, 0x18u);
    EXPECT_FLOAT_EQ(g_order.speed, 1.5f);
    EXPECT_FLOAT_EQ(g_order.radius, 0.0f);
    EXPECT_EQ(g_order.target, &other);
  }
}

}  // namespace
