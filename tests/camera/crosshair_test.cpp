// What the cameras ask of the crosshair, the reticle and the targeting
// system: a switch clears the reticle and hides the crosshair, the follow
// camera shows the lock-on crosshair at the target's aim point, and the
// offset camera's aim is on target when the line from the muzzle is clear.
#include <gtest/gtest.h>

#include "camera/offset_camera.h"
#include "services/weapon_service.h"
#include "tests/camera/camera_fixture.h"

namespace {

struct CrosshairRecord {
  int32_t reticleCalls = 0, hides = 0, shows = 0;
  bool reticleOn = true;
  int32_t reticleType = 0;
  CameraCrosshair last;
  CEntity* target = nullptr;
  CVector aim;
  float lock = 0.0f;
  bool hasMuzzle = false;
  CVector muzzle;
};

CrosshairRecord& Rec() {
  static CrosshairRecord r;
  return r;
}

// The weapons' answers, recorded.
struct RecordingWeapons : WeaponService {
  void SetReticle(bool on, int32_t type, const char*) override {
    ++Rec().reticleCalls;
    Rec().reticleOn = on;
    Rec().reticleType = type;
  }
  void HideCrosshair() override { ++Rec().hides; }
  void ShowCrosshair(const CameraCrosshair& c) override {
    ++Rec().shows;
    Rec().last = c;
  }
  CEntity* CameraTarget(const CEntity*) override { return Rec().target; }
  CEntity* BestCameraTarget(const CEntity*) override { return Rec().target; }
  bool TargetAimPoint(const CEntity*, CVector& at, float& lock) override {
    if (!Rec().target) return false;
    at = Rec().aim;
    lock = Rec().lock;
    return true;
  }
  bool Muzzle(const CEntity*, CVector& at) override {
    at = Rec().muzzle;
    return Rec().hasMuzzle;
  }
};

class CrosshairTest : public CameraTest {
 protected:
  void SetUp() override {
    CameraTest::SetUp();
    Rec() = CrosshairRecord{};
  }
  RecordingWeapons weapons_;
  ScopedService<WeaponService> weaponGuard_{&weapons_};
};

TEST_F(CrosshairTest, ASwitchClearsTheReticleAndHidesTheCrosshair) {
  TheCamera.SetDesiredController(5, 0, true, nullptr, 0);
  EXPECT_GE(Rec().reticleCalls, 1);
  EXPECT_FALSE(Rec().reticleOn);
  EXPECT_EQ(Rec().reticleType, -1);
  EXPECT_GE(Rec().hides, 1);
}

TEST_F(CrosshairTest, TheLockOnCrosshairSitsAtTheAimPointAndShrinksWithTheLock) {
  Frame();
  EXPECT_EQ(Rec().shows, 0);  // no target
  Rec().target = ped_;
  Rec().aim = CVector(1.0f, 2.0f, 3.0f);
  Rec().lock = 0.5f;
  Frame();
  EXPECT_EQ(Rec().shows, 0);  // not locked on
  CameraTestPedRecord().state.lockedOn = true;
  Frame();
  ASSERT_EQ(Rec().shows, 1);
  EXPECT_TRUE(Rec().last.atPoint);
  EXPECT_EQ(Rec().last.point.y, 2.0f);
  EXPECT_FLOAT_EQ(Rec().last.size, 1.5f);
}

TEST_F(CrosshairTest, TheOffsetAimIsOnTargetWhenTheMuzzleLineIsClear) {
  TheCamera.SetDesiredController(kCameraSlotOffset, 0, true, nullptr, 0);
  auto& offset = *static_cast<OffsetCameraController*>(TheCamera.GetController(13));
  Frame();
  EXPECT_FALSE(offset.onTarget);  // no weapon: no muzzle
  Rec().hasMuzzle = true;
  Rec().muzzle = CVector(0.0f, 0.0f, 2.0f);
  Rec().target = ped_;
  Rec().aim = CVector(0.0f, 10.0f, 1.0f);
  Frame();
  EXPECT_TRUE(offset.onTarget);
  CameraTestPlanes().push_back({CVector(0.0f, 5.0f, 0.0f), CVector(0.0f, -1.0f, 0.0f)});
  Frame();
  EXPECT_FALSE(offset.onTarget);
}

}  // namespace
