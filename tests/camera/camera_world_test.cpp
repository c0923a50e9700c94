// The cameras' world queries look past every entity they are told to
// ignore: a rider on a bike with a wall behind it still finds the wall.
#include <gtest/gtest.h>

#include "camera/camera_world.h"
#include "services/ped_service.h"
#include "services/vehicle_service.h"
#include "world/entities/sectors.h"
#include "world/entities/sphere_probe.h"
#include "tests/world/entities/world_col_support.h"

namespace {

class TestBike : public CPhysical {
 public:
  TestBike() { SetType(kEntityTypeVehicle); }
  static void* operator new(size_t size) noexcept {
    CPool* pool = CPools::GetVehiclePool();
    return pool && size <= static_cast<size_t>(pool->GetObjectSize()) ? pool->New() : nullptr;
  }
  static void operator delete(void* p) {
    if (p && CPools::GetVehiclePool()) CPools::GetVehiclePool()->Delete(p);
  }
};

class CameraWorldTest : public WorldColTest {
 protected:
  struct Vehicles : VehicleService {
    int32_t VehicleClass(const CEntity*) override { return 1; }
  } vehicles_;
  ScopedService<VehicleService> vehiclesGuard_{&vehicles_};

  void SetUp() override {
    WorldColTest::SetUp();
    SetCameraCollisionQueries(CameraCollisionQueries{});
    // The bike round the origin, a wall 4 behind it (−y), the rider seated.
    BoxModel(40, CVector(-0.4f, -1.0f, 0.0f), CVector(0.4f, 1.0f, 1.2f));
    BoxModel(41, CVector(-5.0f, -0.25f, 0.0f), CVector(5.0f, 0.25f, 5.0f));
    SphereModel(42, 0.4f);
    CModelInfo::AddPedModel(72, "rider", false);
    CModelInfo::GetModelInfo(72)->SetColModel(CModelInfo::GetModelInfo(42)->colModel, false);
    bike_ = new TestBike;
    ASSERT_NE(bike_, nullptr);
    bike_->SetModelIndexNoCreate(40);
    bike_->AllocateMatrix();
    bike_->SetPositionXYZ(0.0f, 0.0f, 0.0f);
    bike_->SetFlag(kEfCollidable, true);
    CWorld::Add(bike_);
    wall_ = Building(41, CVector(0.0f, -4.0f, 0.0f));
    rider_ = Ped(72, CVector(0.0f, 0.0f, 1.0f));
    // The rider first, as the cameras list them; the bike second.
    ignore_.Add(rider_);
    ignore_.Add(bike_);
  }
  TestBike* bike_ = nullptr;
  CBuilding* wall_ = nullptr;
  TestPed* rider_ = nullptr;
  CameraIgnoreList ignore_;
};

TEST_F(CameraWorldTest, TheSweepLooksPastTheBikeToTheWall) {
  float fraction = 2.0f;
  ASSERT_TRUE(CameraSweepSphere(CVector(0.0f, 3.0f, 1.0f), CVector(0.0f, -8.0f, 1.0f), 0.3f,
                                ignore_, &fraction));
  // The sphere touches the wall's face (y = −3.75) with its centre at −3.45.
  EXPECT_NEAR(fraction, 6.45f / 11.0f, 1e-3f);
  CameraIgnoreList riderOnly;
  riderOnly.Add(rider_);
  ASSERT_TRUE(CameraSweepSphere(CVector(0.0f, 3.0f, 1.0f), CVector(0.0f, -8.0f, 1.0f), 0.3f,
                                riderOnly, &fraction));
  EXPECT_NEAR(fraction, 1.7f / 11.0f, 1e-3f) << "the bike itself when it is not ignored";
}

TEST_F(CameraWorldTest, TheLineLooksPastTheBikeToTheWall) {
  CVector hit;
  ASSERT_TRUE(CameraLineHit(CVector(0.0f, 3.0f, 1.0f), CVector(0.0f, -8.0f, 1.0f), ignore_, &hit));
  EXPECT_NEAR(hit.y, -3.75f, 1e-3f);
  EXPECT_FALSE(CameraLineHit(CVector(0.0f, 3.0f, 1.0f), CVector(0.0f, -3.0f, 1.0f), ignore_, &hit));
}

TEST_F(CameraWorldTest, TheCapsuleReportsTheWallNotTheBike) {
  CameraCapsuleContact contacts[kCameraContactMax];
  const int32_t n = CameraCapsuleContacts(CVector(0.0f, 0.5f, 1.0f), CVector(0.0f, -3.6f, 1.0f),
                                          0.3f, ignore_, contacts, kCameraContactMax);
  ASSERT_EQ(n, 1);
  // Out of the wall towards the capsule, 0.15 deep.
  EXPECT_NEAR(contacts[0].normal.y, 1.0f, 1e-4f);
  EXPECT_NEAR(contacts[0].depth, 0.15f, 1e-3f);
}

}  // namespace

// A held read asks the peds once for its entity and answers as a plain read
// did; other entities, and reads once the scope has gone, are asked afresh.
TEST_F(CameraWorldTest, AHeldReadAsksThePedsOnceForItsEntity) {
  struct CountingPeds : PedService {
    int32_t asks = 0;
    float head = 1.5f;
    bool ReadCameraPedState(const CEntity*, CameraPedState& out) override {
      ++asks;
      out.crouching = true;
      return true;
    }
    void ReadCameraPedBody(const CEntity*, CameraPedState& out) override { out.headHeight = head; }
  } peds;
  ScopedService<PedService> pedsGuard{&peds};
  TestPed* other = Ped(72, CVector(3.0f, 0.0f, 1.0f));
  CameraPedState plain, held;
  ASSERT_TRUE(ReadCameraPed(rider_, &plain));
  EXPECT_EQ(peds.asks, 1);
  {
    const CameraPedReadScope scope(rider_);
    for (int32_t i = 0; i < 3; ++i) {
      held = CameraPedState{};
      ASSERT_TRUE(ReadCameraPed(rider_, &held));
      EXPECT_TRUE(held.crouching);
      EXPECT_EQ(held.headHeight, plain.headHeight);
    }
    EXPECT_EQ(peds.asks, 2);
    CameraPedState o;
    EXPECT_TRUE(ReadCameraPed(other, &o));
    EXPECT_TRUE(ReadCameraPed(other, &o));
    EXPECT_EQ(peds.asks, 4);
    // The bike is no ped, held or not.
    EXPECT_FALSE(ReadCameraPed(bike_, &o));
    EXPECT_EQ(peds.asks, 4);
  }
  peds.head = 2.0f;
  ASSERT_TRUE(ReadCameraPed(rider_, &held));
  EXPECT_EQ(held.headHeight, 2.0f);
  EXPECT_EQ(peds.asks, 5);
  {
    const CameraPedReadScope scope(bike_);
    CameraPedState o;
    EXPECT_FALSE(ReadCameraPed(bike_, &o));
    EXPECT_FALSE(ReadCameraPed(bike_, &o));
    EXPECT_TRUE(ReadCameraPed(rider_, &o));
    EXPECT_EQ(peds.asks, 6);
  }
}

// Held contacts answer a question asked again in the scope as the walk did, and step the
// query stamp as the walk steps it; a new question, a new scope or none asks the world.
TEST_F(CameraWorldTest, HeldContactsAnswerAsTheWalkDid) {
  InitSphereProbe();
  const CVector atWall(0.0f, -3.5f, 1.0f), clear(0.0f, 8.5f, 1.0f);
  CameraContact plain[kCameraContactMax], held[kCameraContactMax];
  int32_t plainSecond = -1, heldSecond = -1;
  const uint16_t s0 = GetQueryStamp();
  const int32_t n =
      CameraSphereContacts(atWall, 0.5f, ignore_, plain, kCameraContactMax, &plainSecond);
  ASSERT_GE(n, 1);
  const uint16_t walkSteps = static_cast<uint16_t>(GetQueryStamp() - s0);
  ASSERT_EQ(walkSteps, 1);
  auto same = [&](int32_t count) {
    for (int32_t i = 0; i < count; ++i) {
      EXPECT_EQ(held[i].point.y, plain[i].point.y) << i;
      EXPECT_EQ(held[i].normal.y, plain[i].normal.y) << i;
      EXPECT_EQ(held[i].separation, plain[i].separation) << i;
      EXPECT_EQ(held[i].model, plain[i].model) << i;
    }
  };
  CBuilding* second = nullptr;
  {
    const CameraContactsScope scope;
    for (int32_t i = 0; i < 3; ++i) {
      const uint16_t before = GetQueryStamp();
      ASSERT_EQ(CameraSphereContacts(atWall, 0.5f, ignore_, held, kCameraContactMax, &heldSecond),
                n);
      EXPECT_EQ(static_cast<uint16_t>(GetQueryStamp() - before), walkSteps) << i;
      EXPECT_EQ(heldSecond, plainSecond);
      same(n);
    }
    // Another centre is asked of the world, and finds what is there now.
    EXPECT_EQ(CameraSphereContacts(clear, 0.5f, ignore_, held, kCameraContactMax, nullptr), 0);
    second = Building(41, CVector(0.0f, 8.0f, 0.0f));
    const uint16_t before = GetQueryStamp();
    EXPECT_GE(CameraSphereContacts(atWall + CVector(0.0f, 11.5f, 0.0f), 0.5f, ignore_, held,
                                   kCameraContactMax, nullptr),
              1);
    EXPECT_EQ(static_cast<uint16_t>(GetQueryStamp() - before), walkSteps);
    CameraIgnoreList riderOnly;
    riderOnly.Add(rider_);
    EXPECT_EQ(CameraSphereContacts(atWall, 0.5f, riderOnly, held, kCameraContactMax, nullptr), n);
  }
  // Out of the scope and in a new one the walk is asked again and sees the world as it is.
  CWorld::Remove(wall_);
  EXPECT_EQ(CameraSphereContacts(atWall, 0.5f, ignore_, held, kCameraContactMax, nullptr), 0);
  CWorld::Add(wall_);
  {
    const CameraContactsScope scope;
    ASSERT_EQ(CameraSphereContacts(atWall, 0.5f, ignore_, held, kCameraContactMax, nullptr), n);
    CWorld::Remove(wall_);
  }
  {
    const CameraContactsScope scope;
    EXPECT_EQ(CameraSphereContacts(atWall, 0.5f, ignore_, held, kCameraContactMax, nullptr), 0);
  }
  CWorld::Add(wall_);
  (void)second;
  ShutdownSphereProbe();
}
