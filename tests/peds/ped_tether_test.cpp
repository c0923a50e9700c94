/*
 * Checks the area a PedTether keeps a ped to, set to a point, an entity or a trigger, with an
 * optional hole cut by the anti-tether. Contains and ClampToPrimary are tried on either side of
 * the limit. An entity tether needs Refresh to follow its anchor and to notice that it is gone.
 */
#include "peds/ped_tether.h"

#include <gtest/gtest.h>

#include <cmath>

#include "peds/ped.h"
#include "services/world_service.h"
#include "tests/support/scoped_service.h"
#include "world/entities/object.h"
#include "world/entities/pools.h"
#include "world/entities/safe_ref.h"

namespace {

class PedTetherTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CPools::Initialise();
    InitSafeReferences();
    ped = new CPed(-1, kPedCreatedAmbient);
    ASSERT_NE(ped, nullptr);
  }
  void TearDown() override {
    delete ped;
    CPools::ShutDown();
  }
  CPed* ped = nullptr;
  ScopedService<WorldService> noWorld_;
};

TEST_F(PedTetherTest, CircleHoldsItsLimitAndClampsToIt) {
  PedTether& t = ped->tether;
  EXPECT_FLOAT_EQ(t.tetherReturnMargin, 1.5f);
  t.moveToCentre = 1;
  t.SetToPoint(CVector(0, 0, 0), 10.0f);
  EXPECT_EQ(t.tetherChanged, 1);
  EXPECT_EQ(t.moveToCentre, 0);
  struct Case {
    float distance, margin;
    bool inside;
  };
  // The limit is the radius plus the margin and itself counts as inside: 10 - 0.3 gives 9.7, which
  // holds 9.7 but not 9.71.
  const Case cases[] = {{10.0f, 0.0f, true},
                        {10.001f, 0.0f, false},
                        {9.7f, -0.3f, true},
                        {9.71f, -0.3f, false},
                        {11.0f, 1.0f, true}};
  for (const Case& c : cases)
    EXPECT_EQ(t.Contains(CVector(c.distance, 0, 0), c.margin), c.inside)
        << c.distance << " margin " << c.margin;
  CVector far(0.0f, 20.0f, 0.0f);
  EXPECT_TRUE(t.ClampToPrimary(far, -0.3f));
  EXPECT_NEAR(far.y, 9.7f, 1e-5f);
  EXPECT_FLOAT_EQ(far.x, 0.0f);
  // A margin below minus the radius clamps onto the centre.
  CVector beyond(0.0f, 20.0f, 0.0f);
  // 10 - 15 would be -5; the limit stops at 0, so the point does not land on the far side of the
  // centre.
  EXPECT_TRUE(t.ClampToPrimary(beyond, -15.0f));
  EXPECT_FLOAT_EQ(beyond.y, 0.0f);
}

TEST_F(PedTetherTest, AntiTetherCutsAHoleInTheArea) {
  PedTether& t = ped->tether;
  t.SetToPoint(CVector(0, 0, 0), 10.0f);
  t.SetAntiToPoint(CVector(3, 0, 0), 1.0f);
  // This point is 0.5 from the hole's centre, within its radius of 1, though well inside the main
  // circle.
  EXPECT_FALSE(t.Contains(CVector(3.5f, 0, 0), 0.0f));
  EXPECT_TRUE(t.Contains(CVector(-3.5f, 0, 0), 0.0f));
  ped->SetPositionXYZ(3.2f, 0.0f, 0.0f);
  EXPECT_FALSE(t.IsPedInside(0.0f));
  t.ClearAnti();
  EXPECT_TRUE(t.IsPedInside(0.0f));
  // No area at all holds everything.
  t.Clear();
  EXPECT_TRUE(t.Contains(CVector(1000, 0, 0), 0.0f));
  EXPECT_FALSE(t.IsEntityInside(nullptr, 0.0f));
}

TEST_F(PedTetherTest, EntityTetherFollowsItsAnchorAndEndsWithIt) {
  auto* anchor = new CObject;
  ASSERT_NE(anchor, nullptr);
  anchor->SetPositionXYZ(50.0f, 0.0f, 0.0f);
  PedTether& t = ped->tether;
  t.SetToEntity(anchor, 5.0f, CVector(0.0f, 2.0f, 0.0f));
  EXPECT_EQ(t.primary.kind, TetherArea::kEntity);
  EXPECT_FLOAT_EQ(t.primary.GetCentre().x, 50.0f);
  EXPECT_FLOAT_EQ(t.primary.GetCentre().y, 2.0f);
  anchor->SetPositionXYZ(60.0f, 0.0f, 0.0f);
  t.Refresh();
  // The centre is the anchor plus the offset, (60, 2), so the point is 4.9 away and within 5;
  // without the offset it would be 6.9 away.
  EXPECT_TRUE(t.Contains(CVector(60.0f, 6.9f, 0.0f), 0.0f));
  delete anchor;
  t.Refresh();
  EXPECT_EQ(t.primary.kind, TetherArea::kNone);
  EXPECT_TRUE(t.Contains(CVector(-500.0f, 0.0f, 0.0f), 0.0f));
}

TEST_F(PedTetherTest, MissingTriggerHoldsEverything) {
  PedTether& t = ped->tether;
  // No world service is present yet, so trigger 7 cannot be found and the tether limits nothing.
  t.SetToTrigger(7);
  EXPECT_FLOAT_EQ(t.primary.radius, 0.0f);
  CVector p(100.0f, 0.0f, 0.0f);
  EXPECT_TRUE(t.Contains(p, 0.0f));
  EXPECT_TRUE(t.ClampToPrimary(p, 0.0f));
  struct FakeTriggers : WorldService {
    int32_t asked = -2;
    bool TriggerExists(int32_t i) override { return i == 7; }
    bool TriggerContains(int32_t i, const CVector& at, float) override {
      asked = i;
      return at.x < 10.0f;
    }
  } triggers;
  ScopedService<WorldService> guard{&triggers};
  // The trigger now exists and decides: 100 is not below 10. It also shows that the clamp above
  // did not pull the point in.
  EXPECT_FALSE(t.Contains(p, 0.0f));
  EXPECT_EQ(triggers.asked, 7);
}

}  // namespace
