#include <gtest/gtest.h>

#include <vector>

#include "peds/ped.h"
#include "render/objects/rw_objects.h"
#include "services/ai_service.h"
#include "services/camera_service.h"
#include "services/ped_service.h"
#include "services/weapon_service.h"
#include "tests/support/case_names.h"
#include "tests/support/scoped_service.h"
#include "world/entities/pools.h"

namespace {

// The camera at the origin with the given draw-distance factor.
struct FixedCamera : CameraService {
  float factor = 1.0f;
  bool Position(CVector& out) override {
    out = CVector(0.0f, 0.0f, 0.0f);
    return true;
  }
  float LodDistanceMultiplier() override { return factor; }
};

struct DrawCase {
  const char* name;
  bool inCar;
  bool player;
  float distance;  // from the camera, along x
  float factor;    // the camera's draw-distance factor
  bool drawn;
};

class PedRenderTest : public ::testing::TestWithParam<DrawCase> {
 protected:
  void SetUp() override { CPools::Initialise(); }
  void TearDown() override { CPools::ShutDown(); }
  FixedCamera camera;
  ScopedService<CameraService> cameraGuard{&camera};
  ScopedService<AIService> noAi;
  ScopedService<PedService> noPeds;
};

// A ped in a car is drawn only within 25 times the draw-distance factor of
// the camera; the player, and a ped on foot, always.
TEST_P(PedRenderTest, APedInACarFarFromTheCameraIsLeftOut) {
  const DrawCase& c = GetParam();
  camera.factor = c.factor;
  CPed* ped = new CPed(-1, kPedCreatedAmbient);
  CPed* car = new CPed(-1, kPedCreatedAmbient);  // any entity that is not a bike
  ASSERT_NE(ped, nullptr);
  ASSERT_NE(car, nullptr);
  if (c.player) ped->facts.Faction = kPedTypePlayer1;
  if (c.inCar) ped->vehicle = car;
  ped->SetPositionXYZ(c.distance, 0.0f, 0.0f);
  RwClumpModel* body = RwClumpModel::Create();
  ped->rwObject = body;
  const int32_t before = CEntity::s_drawCount;
  ped->Render();
  EXPECT_EQ(CEntity::s_drawCount - before, c.drawn ? 1 : 0);
  ped->vehicle = nullptr;
  ped->rwObject = nullptr;
  RwClumpModel::Destroy(body);
  delete car;
  delete ped;
}

INSTANTIATE_TEST_SUITE_P(
    Table, PedRenderTest,
    ::testing::Values(DrawCase{"OnFootFarAway", false, false, 300.0f, 1.0f, true},
                      DrawCase{"InACarWithinRange", true, false, 24.0f, 1.0f, true},
                      DrawCase{"InACarBeyondRange", true, false, 26.0f, 1.0f, false},
                      DrawCase{"InACarWithinAWiderFactor", true, false, 30.0f, 1.5f, true},
                      DrawCase{"InACarBeyondANarrowerFactor", true, false, 20.0f, 0.5f, false},
                      DrawCase{"ThePlayerInACarFarAway", true, true, 30.0f, 1.0f, true}),
    CaseName());

// A ped without a render object draws nothing.
TEST_F(PedRenderTest, APedWithoutABodyDrawsNothing) {
  CPed* ped = new CPed(-1, kPedCreatedAmbient);
  ASSERT_NE(ped, nullptr);
  const int32_t before = CEntity::s_drawCount;
  ped->Render();
  EXPECT_EQ(CEntity::s_drawCount, before);
  delete ped;
}

}  // namespace

// A ped moved without its frame being synced is drawn where it stands, not
// where its frame last was.
TEST_F(PedRenderTest, APedIsDrawnFromItsOwnPlace) {
  CPed* ped = new CPed(-1, kPedCreatedAmbient);
  ASSERT_NE(ped, nullptr);
  RwClumpModel* body = RwClumpModel::Create("root");
  ASSERT_NE(body->frame, nullptr);
  ped->rwObject = body;
  ped->SetPositionXYZ(-3.0f, 7.0f, 0.7f);
  body->frame->transform.translation = CVector(0.0f, 0.0f, 0.0f);
  ped->Render();
  const CVector& at = body->frame->transform.translation;
  EXPECT_FLOAT_EQ(at.x, -3.0f);
  EXPECT_FLOAT_EQ(at.y, 7.0f);
  EXPECT_FLOAT_EQ(at.z, 0.7f);
  ped->rwObject = nullptr;
  RwClumpModel::Destroy(body);
  delete ped;
}

namespace {

// What the ped's draw asks of the weapons, in order.
struct AttachmentLog : WeaponService {
  std::vector<int32_t> steps;  // an alpha given, or -1 for the accessories drawn
  void SetPedAttachmentsAlpha(CEntity*, uint8_t alpha) override { steps.push_back(alpha); }
  void RenderWeaponAccessories(CEntity*) override { steps.push_back(-1); }
};

// What a ped carries is drawn in the ped's alpha and given back full alpha after.
TEST_F(PedRenderTest, WhatAPedCarriesIsDrawnInItsAlpha) {
  AttachmentLog weapons;
  ScopedService<WeaponService> weaponsGuard{&weapons};
  CPed* ped = new CPed(-1, kPedCreatedAmbient);
  ASSERT_NE(ped, nullptr);
  RwClumpModel* body = RwClumpModel::Create();
  ped->rwObject = body;
  ped->SetAlpha(90, false);
  ped->Render();
  EXPECT_EQ(weapons.steps, (std::vector<int32_t>{90, -1, 255}));
  ped->rwObject = nullptr;
  RwClumpModel::Destroy(body);
  delete ped;
}

}  // namespace

namespace {

struct PoseLog : WeaponService {
  std::vector<CPed*> posed;
  void UpdateHeldWeaponPose(CPed* ped) override { posed.push_back(ped); }
};

// The ped's pose step refreshes the pose of the weapon it holds too.
TEST_F(PedRenderTest, APedsPoseStepPosesItsHeldWeapon) {
  PoseLog weapons;
  ScopedService<WeaponService> weaponsGuard{&weapons};
  CPed* ped = new CPed(-1, kPedCreatedAmbient);
  ASSERT_NE(ped, nullptr);
  ped->UpdateAnimPose();
  EXPECT_EQ(weapons.posed, std::vector<CPed*>{ped});
  delete ped;
}

}  // namespace
