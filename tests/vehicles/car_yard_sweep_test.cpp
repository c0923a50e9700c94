// A car driven through a busy yard at night, with real collision: through peds, past a parked
// car and a crate, a hard stop, on into a wall and the brake. Whatever it meets, every body stays a
// number, the car stays on the ground and in the yard, and what it did shows: peds struck, health
// lost, lamps lit and skid marks laid.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "app/core/frame_timer.h"
#include "peds/ped.h"
#include "render/coronas.h"
#include "render/ground_lights.h"
#include "render/point_lights.h"
#include "render/skidmarks.h"
#include "tests/world/entities/world_col_support.h"
#include "vehicles/automobile.h"
#include "vehicles/handling_manager.h"
#include "world/models/model_info.h"
#include "world/models/vehicle_model_info.h"

namespace {

constexpr int32_t kCarModel = 300;
constexpr int32_t kFloorModel = 301;
constexpr int32_t kWallModel = 302;
constexpr int32_t kCrateModel = 303;
constexpr int32_t kPedModel = 304;
constexpr int32_t kStackModel = 305;
constexpr int32_t kHandlingId = 0;

struct Night : GameplayService {
  int32_t ClockHour() override { return 23; }
  int32_t ClockMinute() override { return 0; }
};
struct CameraBehind : CameraService {
  CVector at{0.0f, -8.0f, 3.0f};
  bool CameraPosition(CVector& out) override {
    out = at;
    return true;
  }
};

bool Finite(const CVector& v) {
  return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

class CarYardTest : public WorldColTest {
 protected:
  void SetUp() override {
    WorldColTest::SetUp();
    ResetHandlingManager();
    gHandlingManager.tyreForceConstant = 0.9f;
    HandlingRecord& h = *gHandlingManager.GetRecord(kHandlingId);
    h.mass = 1500.0f;
    h.turnMass = 3000.0f;
    h.width = 1.9f;
    h.height = 1.4f;
    h.traction = 0.8f;
    h.traction11 = 0.5f;
    h.value9 = 1.0f;
    h.value18 = 0.5f;
    h.value21 = 1.5f;
    h.value22 = 0.2f;
    h.value28 = 0.5f;
    h.value33 = 25.0f;
    h.collisionDamageFactor = 1.0f;
    h.wheelTravelUpper = 0.1f;
    h.wheelTravelLower = -0.15f;
    h.gearTable.driveType = 'R';
    h.gearTable.gearCount = 1;
    h.gearTable.acceleration = 0.005f;
    h.gearTable.topSpeed = 0.8f;
    h.gearTable.SetUp();
    h.steeringLock = 35.0f;
    h.brakingDeceleration = 0.02f;
    h.frontLightType = 1;
    h.rearLightType = 2;
    CFrameTimer::m_gameTimeMs = 10000;
    CCoronas::Reset();
    CSkidmarks::Reset();
    CPointLights::Clear();
    CGroundLights::Clear();

    CVehicleModelInfo* info = CModelInfo::AddVehicleModel(kCarModel, "yardcar", true);
    ASSERT_NE(info, nullptr);
    info->handlingIndex = kHandlingId;
    info->wheelScale = 0.7f;
    info->dummyPositions[0] = CVector(-0.6f, 2.1f, 0.5f);   // head lamps
    info->dummyPositions[1] = CVector(-0.6f, -2.1f, 0.5f);  // rear lamps
    // The body over the wheels; its corners carry the lamp pieces.
    CColModel* body = NewModel(kCarModel);
    body->data->spheres = AllocParts<CColSphere>(6);
    body->data->spheres[0].Set(0.6f, CVector(-0.5f, 1.6f, 0.6f), 0, 9);
    body->data->spheres[1].Set(0.6f, CVector(0.5f, 1.6f, 0.6f), 0, 10);
    body->data->spheres[2].Set(0.8f, CVector(0.0f, 0.5f, 0.6f));
    body->data->spheres[3].Set(0.8f, CVector(0.0f, -0.5f, 0.6f));
    body->data->spheres[4].Set(0.6f, CVector(-0.5f, -1.6f, 0.6f), 0, 11);
    body->data->spheres[5].Set(0.6f, CVector(0.5f, -1.6f, 0.6f), 0, 12);
    body->data->numSpheres = 6;
    FitBounds(body, CVector(-1.1f, -2.2f, -0.2f), CVector(1.1f, 2.2f, 1.4f));

    BoxModel(kFloorModel, CVector(-60.0f, -60.0f, -1.0f), CVector(60.0f, 60.0f, 0.0f));
    Building(kFloorModel, CVector())->SetFlag(kEfCollidable, true);
    BoxModel(kWallModel, CVector(-8.0f, 0.0f, 0.0f), CVector(8.0f, 1.0f, 3.0f));
    Building(kWallModel, CVector(0.0f, 30.0f, 0.0f))->SetFlag(kEfCollidable, true);
    BoxModel(kCrateModel, CVector(-0.4f, -0.4f, 0.0f), CVector(0.4f, 0.4f, 0.8f));
    SphereModel(kPedModel, 0.4f, CVector(0.0f, 0.0f, 0.0f));
  }
  void TearDown() override {
    for (CEntity* e : made_) {
      CWorld::Remove(e);
      delete e;
    }
    made_.clear();
    CCoronas::Reset();
    CSkidmarks::Reset();
    CPointLights::Clear();
    CGroundLights::Clear();
    WorldColTest::TearDown();
  }
  CAutomobile* Car(const CVector& at, uint8_t status) {
    auto* c = new CAutomobile(kCarModel, kCreatedByAmbient);
    if (!c) return nullptr;
    const CVector wheels[4] = {CVector(-0.8f, 1.3f, 0.0f), CVector(-0.8f, -1.3f, 0.0f),
                               CVector(0.8f, 1.3f, 0.0f), CVector(0.8f, -1.3f, 0.0f)};
    c->SetupSuspensionLinesFrom(wheels, 0.7f);
    c->AllocateMatrix();
    c->SetPositionXYZ(at.x, at.y, at.z);
    c->SetFlag(kEfUsesCollision, true);
    c->SetFlag(kEfCollidable, true);
    c->SetStatus(status);
    c->flags1 |= kVehFlags1CanBeDamaged;
    CWorld::Add(c);
    made_.push_back(c);
    return c;
  }
  CPed* Walker(const CVector& at) {
    auto* p = new CPed(-1, kPedCreatedAmbient);
    if (!p) return nullptr;
    p->SetModelIndexNoCreate(kPedModel);
    p->AllocateMatrix();
    p->SetPositionXYZ(at.x, at.y, at.z);
    p->SetFlag(kEfUsesCollision, true);
    // Peds step on their own; the car only sweeps them.
    p->SetFlag(kEfCollidable, false);
    CWorld::Add(p);
    made_.push_back(p);
    return p;
  }
  std::vector<CEntity*> made_;
  Night night_;
  CameraBehind camera_;
  ScopedService<GameplayService> nightGuard_{&night_};
  ScopedService<CameraService> cameraGuard_{&camera_};
};

TEST_F(CarYardTest, ACarDrivenThroughABusyYardStaysSaneAndLeavesItsMarks) {
  CAutomobile* car = Car(CVector(0.0f, 0.0f, 1.0f), 1);
  CAutomobile* parked = Car(CVector(2.3f, 9.0f, 1.0f), kStatusAbandoned);
  ASSERT_TRUE(car && parked);
  CPed* walkers[3] = {Walker(CVector(0.3f, 6.0f, 1.0f)), Walker(CVector(-0.4f, 11.0f, 1.0f)),
                      Walker(CVector(0.0f, 15.0f, 1.0f))};
  for (CPed* p : walkers) ASSERT_NE(p, nullptr);
  CObject* crate = Object(kCrateModel, CVector(-1.6f, 18.0f, 0.0f), true);
  ASSERT_NE(crate, nullptr);
  made_.push_back(crate);

  const float health = car->health;
  bool litLamp = false;
  int32_t marks = 0;
  float furthest = 0.0f;
  float fastest = 0.0f;
  for (int32_t frame = 0; frame < 400; ++frame) {
    CFrameTimer::m_frameCounter = static_cast<uint32_t>(frame + 1);
    CFrameTimer::m_gameTimeMs += 33;
    // On the gas up the yard with a touch of right steer past the parked car, a hard stop, on
    // again into the wall, and the brake.
    const bool braking = (frame >= 170 && frame < 200) || frame >= 360;
    car->gasPedal = braking ? 0.0f : 1.0f;
    car->brakePedal = braking ? 1.0f : 0.0f;
    car->steerAngle = frame >= 60 && frame < 80 ? -0.05f : 0.0f;
    // The cars and the crate step; the peds stand.
    for (CEntity* e : made_)
      if (!e->IsPed()) e->ProcessControl();
    for (CEntity* e : made_)
      if (!e->IsPed()) e->ProcessCollision(0);
    CPointLights::Clear();
    CGroundLights::Clear();
    car->PreRender();
    parked->PreRender();
    CSkidmarks::Update();
    litLamp = litLamp || car->flags1 & kVehFlags1LightsOn;
    for (int32_t i = 0; i < CSkidmarks::kMarks; ++i)
      marks += CSkidmarks::Mark(i).state == CSkidmarks::kGrowing;
    camera_.at = car->GetPosition() + CVector(0.0f, -8.0f, 3.0f);

    for (CEntity* e : made_) {
      ASSERT_TRUE(Finite(e->GetPosition())) << "frame " << frame;
      if (e->GetFlag(kEfPhysical)) {
        const auto* p = static_cast<const CPhysical*>(e);
        ASSERT_TRUE(Finite(p->moveSpeed) && Finite(p->turnSpeed)) << "frame " << frame;
      }
    }
    const CVector& at = car->GetPosition();
    ASSERT_GT(at.z, -0.5f) << "frame " << frame << ": the car fell through the ground";
    ASSERT_LT(at.z, 4.0f) << "frame " << frame;
    ASSERT_LT(at.y, 30.0f) << "frame " << frame << ": the car went into the wall";
    ASSERT_GE(car->health, 0.0f);
    furthest = std::max(furthest, at.y);
    fastest = std::max(fastest, car->moveSpeed.Magnitude());
  }
  EXPECT_GT(furthest, 25.0f) << "the car drove up the yard";
  EXPECT_LT(fastest, 2.0f) << "no body was flung";
  EXPECT_LT(car->health, health) << "the crate and the wall cost health";
  EXPECT_LT(car->moveSpeed.Magnitude(), 0.05f) << "the brake stopped the car";
  int32_t struck = 0;
  for (CPed* p : walkers) struck += p->hitRecorded != 0;
  EXPECT_GE(struck, 1) << "a ped in the car's path was struck";
  EXPECT_TRUE(litLamp) << "the lamps came on at night";
  EXPECT_GT(marks, 0) << "the locked wheels laid skid marks";
  EXPECT_NE(car->GetStatus(), kStatusWrecked);
  // The parked car beside the path stays where it stood, near enough.
  EXPECT_LT((parked->GetPosition() - CVector(2.3f, 9.0f, 0.4f)).Magnitude(), 3.0f);
}

// Full gas into the wall for long enough to creep through it, were the wall soft.
TEST_F(CarYardTest, ACarAtFullGasStaysOutOfAThinWall) {
  CAutomobile* car = Car(CVector(0.0f, 22.0f, 1.0f), 1);
  ASSERT_NE(car, nullptr);
  float furthest = 0.0f;
  for (int32_t frame = 0; frame < 600; ++frame) {
    CFrameTimer::m_frameCounter = static_cast<uint32_t>(frame + 1);
    CFrameTimer::m_gameTimeMs += 33;
    car->gasPedal = 1.0f;
    car->ProcessControl();
    car->ProcessCollision(0);
    furthest = std::max(furthest, car->GetPosition().y);
  }
  // The front spheres' centres sit 1.6 ahead of the car's origin, the wall's near face is at 30:
  // they may press in up to it, never on past.
  EXPECT_LT(furthest, 30.0f - 1.6f + 0.1f);
}

// A stack of crates resting on the ground stands like a wall for a car: it settles, and a car at
// full gas into it is held off while the stack stays put and at rest.
TEST_F(CarYardTest, ARestingCrateStackStaysPutAndHoldsOffACar) {
  BoxModel(kStackModel, CVector(-0.8f, -0.4f, 0.0f), CVector(0.8f, 0.4f, 1.6f));
  CObject* stack = Object(kStackModel, CVector(0.0f, 18.0f, 0.0f), true);
  ASSERT_NE(stack, nullptr);
  made_.push_back(stack);
  CAutomobile* car = Car(CVector(0.0f, 10.0f, 1.0f), 1);
  ASSERT_NE(car, nullptr);
  const CColData& body = *car->GetColModel()->data;
  const CVector mn(-0.8f, 17.6f, 0.0f), mx(0.8f, 18.4f, 1.6f);
  float deepest = 0.0f;
  bool rested = false, reached = false;
  for (int32_t frame = 0; frame < 600; ++frame) {
    CFrameTimer::m_frameCounter = static_cast<uint32_t>(frame + 1);
    CFrameTimer::m_gameTimeMs += 33;
    car->gasPedal = 1.0f;
    for (CEntity* e : made_) e->ProcessControl();
    for (CEntity* e : made_) e->ProcessCollision(0);
    rested = rested || stack->GetFlag(kEfStatic);
    ASSERT_TRUE(Finite(car->GetPosition()) && Finite(car->moveSpeed)) << "frame " << frame;
    for (int32_t i = 0; i < body.numSpheres; ++i) {
      const CVector c = TransformPoint(car->GetMatrix(), body.spheres[i].centre);
      const CVector p(std::clamp(c.x, mn.x, mx.x), std::clamp(c.y, mn.y, mx.y),
                      std::clamp(c.z, mn.z, mx.z));
      const float into = body.spheres[i].radius - (c - p).Magnitude();
      deepest = std::max(deepest, into);
      reached = reached || into > 0.0f;
    }
  }
  EXPECT_TRUE(rested) << "the stack came to rest";
  EXPECT_TRUE(reached) << "the car drove up to it";
  EXPECT_TRUE(stack->GetFlag(kEfStatic)) << "the car's push did not wake it";
  EXPECT_LT((stack->GetPosition() - CVector(0.0f, 18.0f, 0.0f)).Magnitude(), 0.01f);
  EXPECT_LT(deepest, 0.3f) << "the car's body stayed out of the stack";
}

}  // namespace
