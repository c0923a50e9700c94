// The car's pre-render effects: its lamps and siren lights as coronas, its exhaust smoke, the
// wheel frames it poses for the renderer and the skid marks of its wheels.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "app/core/frame_timer.h"
#include "app/core/memory_heap.h"
#include "platform/crand.h"
#include "render/coronas.h"
#include "render/ground_lights.h"
#include "render/point_lights.h"
#include "render/objects/rw_objects.h"
#include "render/skidmarks.h"
#include "services/camera_service.h"
#include "services/gameplay_service.h"
#include "services/render_service.h"
#include "tests/support/scoped_service.h"
#include "tests/vehicles/test_vehicle.h"
#include "vehicles/automobile.h"
#include "world/collision/col_model.h"
#include "world/models/model_indices.h"
#include "world/models/model_info.h"
#include "world/models/vehicle_model_info.h"

namespace {

constexpr int32_t kModel = 710;
constexpr float kPi = 3.1415927f;

// Noon and no glare are the defaults, so lamps stay off and the sun does not glint unless a test
// changes the fields.
struct Clock : GameplayService {
  int32_t hour = 12;
  float glare = 0.0f;
  int32_t ClockHour() override { return hour; }
  int32_t ClockMinute() override { return 0; }
  float WeatherSunGlare() override { return glare; }
  // The sun overhead, its core white.
  void TimeCycleSky(SkyTimeCycle& out) override {
    out = SkyTimeCycle{};
    out.sunDirection[0] = out.sunDirection[1] = 0.0f;
    out.sunDirection[2] = 1.0f;
    out.sunCore[0] = out.sunCore[1] = out.sunCore[2] = 255;
  }
};

// The camera stands where the coronas measure from: the origin.
struct OriginCamera : CameraService {
  // With the camera at the origin, the length of a corona's position is also its distance from the
  // camera, which the fading check relies on.
  bool CameraPosition(CVector& out) override {
    out = CVector();
    return true;
  }
};

struct Puff {
  int32_t kind;
  CVector at, velocity;
};
// Keeps the kind, place and velocity of each particle and drops the rest, so a test can count
// puffs and see where they go.
struct Particles : RenderService {
  std::vector<Puff> puffs;
  void AddParticle(int32_t kind, const CVector& point, const CVector& velocity, float, uint32_t,
                   int16_t, uint8_t) override {
    puffs.push_back({kind, point, velocity});
  }
};

// Sets up one vehicle model with handling record 0 for the tests to change. The cars they make
// stay in vehicles_ until teardown.
class CarLampsTest : public VehicleTest {
 protected:
  void SetUp() override {
    VehicleTest::SetUp();
    ResetHandlingManager();
    CModelInfo::Initialise();
    CCoronas::Reset();
    CSkidmarks::Reset();
    ClearLights();
    // A step of 1 makes anything that grows by the time step grow by exactly 1 a frame, such as
    // the siren's phase.
    CFrameTimer::m_timeStep = 1.0f;
    CFrameTimer::m_gameTimeMs = 10000;
    plat::CSRand(1);
    info_ = CModelInfo::AddVehicleModel(kModel, "testlamps", true);
    ASSERT_NE(info_, nullptr);
    info_->handlingIndex = 0;
    info_->wheelScale = 0.5f;
    // One point is given for each pair of lamps or pipes. The other is its mirror image across the
    // car: the twin exhaust at x -0.4 has its second puff at 0.4.
    info_->dummyPositions[0] = CVector(-0.6f, 2.0f, 0.5f);   // head lamps
    info_->dummyPositions[1] = CVector(-0.6f, -2.0f, 0.5f);  // rear lamps
    info_->dummyPositions[6] = CVector(-0.4f, -2.1f, 0.2f);  // exhaust
    info_->dummyPositions[7] = CVector(-0.3f, 0.0f, 1.4f);   // blue siren
    info_->dummyPositions[8] = CVector(0.3f, 0.0f, 1.4f);    // red siren
    HandlingRecord* h = gHandlingManager.GetRecord(0);
    ASSERT_NE(h, nullptr);
    h->frontLightType = 1;
    h->rearLightType = 2;
  }
  void TearDown() override {
    // The cars are deleted before the model table they refer to is shut down. Clearing the list
    // keeps the base teardown from meeting their freed pointers.
    for (CVehicle* v : vehicles_) delete v;
    vehicles_.clear();
    CCoronas::Reset();
    CSkidmarks::Reset();
    CModelInfo::ShutDown();
    VehicleTest::TearDown();
  }
  // A car at (0, y, 0) facing along +y, or toward the camera at the origin.
  CAutomobile* MakeCar(float y, bool facingCamera) {
    auto* c = new CAutomobile(kModel, kCreatedByMission);
    if (!c) return nullptr;
    vehicles_.push_back(c);
    CMatrix m;
    // The car stands up the y axis from the camera, so a half turn points its nose at the origin
    // and no turn shows its rear.
    m.SetRotationZ(facingCamera ? kPi : 0.0f);
    m.position = CVector(0.0f, y, 0.0f);
    c->SetMatrix(m, true);
    c->SetStatus(kStatusAISteered);
    return c;
  }
  // These lists gain entries with each pre-render, so counts hold for one frame only if they are
  // cleared before it.
  static void ClearLights() {
    CPointLights::Clear();
    CGroundLights::Clear();
    CLightCones::Clear();
  }
  // Looks a corona up by its lamp's key and gives null if none is registered. An empty slot has id
  // 0, so a key of 0 must not match.
  static const CRegisteredCorona* Find(uintptr_t key) {
    for (int i = 0; i < CCoronas::kSlots; ++i)
      if (key != 0 && CCoronas::Slot(i).id == key) return &CCoronas::Slot(i);
    return nullptr;
  }
  CVehicleModelInfo* info_ = nullptr;
  Clock clock_;
  OriginCamera camera_;
  // Members are destroyed in reverse order, so the guards, declared after the services, let go of
  // them before they are destroyed.
  ScopedService<GameplayService> clockGuard_{&clock_};
  ScopedService<CameraService> cameraGuard_{&camera_};
};

TEST_F(CarLampsTest, AtNightAnOncomingCarShowsItsHeadLampsButNotItsRearOnesAndNoBrokenOne) {
  clock_.hour = 22;
  CAutomobile* c = MakeCar(40.0f, true);
  ASSERT_NE(c, nullptr);
  c->PreRender();
  EXPECT_NE(c->flags1 & kVehFlags1LightsOn, 0);
  // Seen straight on: size 0.7 x 2, intensity 0.3 + 0.5 of 210 and 195, doubled by the coronas.
  for (int32_t lamp = 0; lamp < 2; ++lamp) {
    const CRegisteredCorona* k = Find(c->LampKey(lamp));
    ASSERT_NE(k, nullptr) << lamp;
    EXPECT_NEAR(k->size, 1.4f, 1e-5f);
    // The colour stops at the top of a byte: 0.8 of 210 is 168 and twice that is 336; 0.8 of 195
    // is 156, doubled 312. Both end at 255.
    EXPECT_EQ(k->red, 255);
    EXPECT_EQ(k->blue, 255);
    EXPECT_EQ(k->texture, CCoronas::Texture(7));
  }
  EXPECT_EQ(Find(c->LampKey(14)), nullptr) << "the rear lamps face away";
  EXPECT_EQ(Find(c->LampKey(15)), nullptr);

  // Without the reset, lamp 1's corona from the first frame would still be found after the lamp is
  // broken.
  CCoronas::Reset();
  c->damage.SetLightState(1, 1);
  c->PreRender();
  EXPECT_NE(Find(c->LampKey(0)), nullptr);
  EXPECT_EQ(Find(c->LampKey(1)), nullptr) << "a broken lamp shows nothing";

  // By day the same car keeps its lamps off again.
  CCoronas::Reset();
  clock_.hour = 12;
  c->PreRender();
  // The flag was set by the night frames, so this shows that daylight clears it.
  EXPECT_EQ(c->flags1 & kVehFlags1LightsOn, 0);
  EXPECT_EQ(Find(c->LampKey(0)), nullptr);
}

// Braking lights the rear lamps in pure red and reversing in near white, with green at 240 as
// well. The distance counts from the lamp, 2 units behind the car's centre: a car at 30 has its
// lamps at about 28, too near to show, and one at 60 has them at about 58, too far.
TEST_F(CarLampsTest, ByDayOnlyTheBrakeAndReversingLampsShowFadingInPast35Units) {
  struct Case {
    const char* what;
    float y, gas, brake;
    bool shown;
    uint8_t green;
  } cases[] = {
      {"braking at 40", 40.0f, 0.0f, 1.0f, true, 0},
      {"reversing at 40", 40.0f, -1.0f, 0.0f, true, 240},
      {"braking beyond their reach", 60.0f, 0.0f, 1.0f, false, 0},
      {"braking within 35", 30.0f, 0.0f, 1.0f, false, 0},
      {"neither", 40.0f, 0.5f, 0.0f, false, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    CCoronas::Reset();
    // Each case makes a new car. The earlier ones stay alive but are not pre-rendered again, so
    // after the reset they add no coronas.
    CAutomobile* c = MakeCar(k.y, false);
    ASSERT_NE(c, nullptr);
    c->gasPedal = k.gas;
    c->brakePedal = k.brake;
    c->PreRender();
    for (int32_t lamp = 14; lamp < 16; ++lamp) {
      const CRegisteredCorona* r = Find(c->LampKey(lamp));
      ASSERT_EQ(r != nullptr, k.shown) << lamp;
      if (!r) continue;
      EXPECT_EQ(r->red, 240);
      EXPECT_EQ(r->green, k.green);
      // Fading in from 35 to 50 units away.
      const float d = r->position.Magnitude();
      // For a car at 40 the lamps are about 38 away: 3 / 15 of 255 is 51. The cast cuts the
      // fraction off, as the tested value must.
      EXPECT_EQ(r->intensity, static_cast<uint8_t>((d - 35.0f) / 15.0f * 255.0f));
      EXPECT_NEAR(r->size, 0.9f, 1e-5f);
    }
    EXPECT_EQ(Find(c->LampKey(0)), nullptr);
  }
  // Seen from ahead, its rear lamps stay dark.
  CCoronas::Reset();
  CAutomobile* c = MakeCar(40.0f, true);
  c->brakePedal = 1.0f;
  c->PreRender();
  EXPECT_EQ(Find(c->LampKey(14)), nullptr);
}

TEST_F(CarLampsTest, ALampKeepsItsKeyAcrossFramesAndAReusedPoolSlotStartsAfresh) {
  CAutomobile* c = MakeCar(40.0f, false);
  ASSERT_NE(c, nullptr);
  const uintptr_t key = c->LampKey(14);
  EXPECT_NE(key, 0u);
  EXPECT_NE(key, c->LampKey(15));
  c->brakePedal = 1.0f;
  c->PreRender();
  c->PreRender();
  int32_t slots = 0;
  // Adds 1 for each slot that holds the key, so a corona registered twice would give 2.
  for (int i = 0; i < CCoronas::kSlots; ++i) slots += CCoronas::Slot(i).id == key;
  EXPECT_EQ(slots, 1) << "the second frame refreshes the first frame's corona";
  const int32_t index = CPools::GetVehiclePool()->GetIndex(c);
  // Taken off the list first, or teardown would delete the car a second time.
  vehicles_.pop_back();
  delete c;
  CAutomobile* again = MakeCar(40.0f, false);
  ASSERT_NE(again, nullptr);
  // The key comparison means something only if the new car really got the old one's pool slot, so
  // that is asserted first.
  ASSERT_EQ(CPools::GetVehiclePool()->GetIndex(again), index);
  EXPECT_NE(again->LampKey(14), key);
  // The coronas were not reset, so the old car's may still be there. The new car must not pick it
  // up as its own.
  EXPECT_EQ(Find(again->LampKey(14)), nullptr);
}

TEST_F(CarLampsTest, APoliceSirenPulsesRedAndBlueAQuarterCycleApart) {
  const int32_t oldPolice = MI_policecar;
  // Makes the fixture's model count as a police car. The index is global and is put back at the
  // end of the test.
  MI_policecar = kModel;
  CAutomobile* c = MakeCar(40.0f, false);
  ASSERT_NE(c, nullptr);
  c->sirenOn = 1;
  // The cycle is 25 long. At 0 and 12.5 both colours stand at half, 127; at 6.25 red is full and
  // blue has no corona at all. Abandoning the car puts the siren out unless it is flagged to stay
  // on, and a wreck has none even then.
  struct Case {
    const char* what;
    float phase;
    uint8_t status, flags3;
    int32_t red, blue;  // alphas; -1 no corona
  } cases[] = {
      {"at the start", 0.0f, kStatusAISteered, 0, 127, 127},
      {"a quarter on", 6.25f, kStatusAISteered, 0, 255, -1},
      {"half on", 12.5f, kStatusAISteered, 0, 127, 127},
      {"past the cycle", 31.25f, kStatusAISteered, 0, 255, -1},
      {"abandoned", 6.25f, kStatusAbandoned, 0, -1, -1},
      {"abandoned, kept on", 6.25f, kStatusAbandoned, kVehFlags3SirenAlwaysOn, 255, -1},
      {"wrecked", 6.25f, kStatusWrecked, kVehFlags3SirenAlwaysOn, -1, -1},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    CCoronas::Reset();
    c->SetStatus(k.status);
    // Assigned whole, so the stay-on flag of one case does not reach the next.
    c->flags3 = k.flags3;
    c->sirenPhase = k.phase;
    c->PreRender();
    const CRegisteredCorona* red = Find(c->LampKey(17));
    const CRegisteredCorona* blue = Find(c->LampKey(19));
    // An alpha is a byte, so -1 cannot be mistaken for a real level.
    EXPECT_EQ(red ? red->intensity : -1, k.red);
    EXPECT_EQ(blue ? blue->intensity : -1, k.blue);
    if (red) {
      EXPECT_EQ(red->red, 255);
      EXPECT_NEAR(red->position.x, 0.3f, 1e-5f);
    }
    if (k.red >= 0) {
      const float wrapped = k.phase > 25.0f ? k.phase - 25.0f : k.phase;
      // For 31.25 the phase first wraps to 6.25 and then gains the step of 1, ending at 7.25.
      EXPECT_FLOAT_EQ(c->sirenPhase, wrapped + 1.0f) << "the phase grows by the time step";
    }
  }
  MI_policecar = oldPolice;
}

TEST_F(CarLampsTest, ExhaustPuffsFollowTheSpeedAndTheHandling) {
  Particles particles;
  ScopedService<RenderService> guard(&particles);
  // Speeds are in units a step: 131 km/h times 0.0055556 is about 0.728, where the smoke has
  // stopped. Flag 0x100 gives a second pipe and 0x100000 takes the exhaust away.
  struct Case {
    const char* what;
    float speedY;  // units a step along the car
    uint32_t flags;
    bool inUse;
    size_t puffs;
  } cases[] = {
      {"slow", 0.0f, 0, true, 1},
      {"fast", 0.2f, 0, true, 1},
      {"twin", 0.2f, 0x100, true, 2},
      {"at 131 km/h", 131.0f * 0.0055556f, 0, true, 0},
      {"without an exhaust", 0.2f, 0x100000, true, 0},
      {"out of use", 0.2f, 0, false, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    gHandlingManager.GetRecord(0)->flags = k.flags;
    CAutomobile* c = MakeCar(40.0f, false);
    ASSERT_NE(c, nullptr);
    c->gasPedal = 1.0f;
    c->gear = 3;  // no extra puff of the low gears
    c->moveSpeed = CVector(0.0f, k.speedY, 0.0f);
    if (!k.inUse) c->flags1 &= ~kVehFlags1Occupied;
    particles.puffs.clear();
    c->PreRender();
    ASSERT_EQ(particles.puffs.size(), k.puffs);
    for (const Puff& p : particles.puffs) {
      EXPECT_EQ(p.kind, 4);
      EXPECT_NEAR(p.at.y, 40.0f - 2.1f, 1e-4f);
      EXPECT_FLOAT_EQ(p.velocity.z, 0.0f);
      if (k.speedY > 0.0f) {
        // Behind a moving car the puff takes the car's own velocity; behind a standing one it
        // drifts backwards at a varying speed, so only a range can be checked.
        EXPECT_FLOAT_EQ(p.velocity.y, k.speedY);
      } else {
        // Backward along the heading at 0.03 to 0.06 a step.
        EXPECT_LE(p.velocity.y, -0.03f);
        EXPECT_GE(p.velocity.y, -0.06f);
      }
    }
    if (k.puffs == 2) EXPECT_NEAR(particles.puffs[1].at.x, 0.4f, 1e-5f);
  }
}

TEST_F(CarLampsTest, TheWheelFramesStandAtTheirHeightTurnedSteeredAndScaled) {
  HandlingRecord& h = *gHandlingManager.GetRecord(0);
  h.wheelTravelLower = -0.1f;
  CAutomobile* c = MakeCar(0.0f, false);
  ASSERT_NE(c, nullptr);
  RwTransformFrame* frames[kCarComponentCount] = {};
  for (int32_t id : {kCarWheelRF, kCarWheelLF, kCarWheelRB, kCarWheelLB}) {
    frames[id] = RwTransformFrame::Create("wheel");
    ASSERT_NE(frames[id], nullptr);
    // The frames start at z -0.3, so finding 0.25 later shows that the wheel's height was written,
    // while y must keep its 1.
    frames[id]->transform.translation = CVector(id < kCarWheelLF ? -0.8f : 0.8f, 1.0f, -0.3f);
    c->components[id] = frames[id];
  }
  c->steerAngle = 0.2f;
  for (float& h2 : c->wheelHeight) h2 = 0.25f;
  c->wheelRotation[kCarWheelRightRear] = 1.0f;
  c->damage.wheelStates[kCarWheelRightRear] = 1;
  c->UpdateWheelPoses();
  // Reads one column of the rotation, which is stored by rows: column 0 is the frame's x axis, 1
  // its y axis and 2 its z axis. An axis is as long as the scale along it.
  auto axis = [](const RwTransformFrame* f, int c2) {
    return CVector(f->transform.rotation[0][c2], f->transform.rotation[1][c2],
                   f->transform.rotation[2][c2]);
  };
  // Right front: steered by 0.6 of a right turn, scaled by the wheel size.
  const CVector rf = axis(frames[kCarWheelRF], 0);
  // The inner wheel turns 0.6 x 0.2 = 0.12, and the wheel scale 0.5 shortens the axis, giving
  // about (0.496, 0.060).
  EXPECT_NEAR(rf.x, 0.5f * std::cos(0.12f), 1e-5f);
  EXPECT_NEAR(rf.y, 0.5f * std::sin(0.12f), 1e-5f);
  // Left front: the full steer angle, turned round to face out.
  const CVector lf = axis(frames[kCarWheelLF], 0);
  // Half a turn reverses both parts of the axis: about (-0.490, -0.099) for the full angle 0.2.
  EXPECT_NEAR(lf.x, -0.5f * std::cos(0.2f), 1e-5f);
  EXPECT_NEAR(lf.y, -0.5f * std::sin(0.2f), 1e-5f);
  // The burst right rear wobbles as it turns.
  CMatrix wobble;
  // The wheel has turned by 1, so the wobble tilts it by 0.3 x sin(1), about 0.25.
  wobble.SetEulerRotation(1.0f, 0.0f, 0.3f * std::sin(1.0f));
  const CVector rb = axis(frames[kCarWheelRB], 1);
  EXPECT_NEAR(rb.x, 0.5f * wobble.forward.x, 1e-5f);
  EXPECT_NEAR(rb.y, 0.5f * wobble.forward.y, 1e-5f);
  EXPECT_NEAR(rb.z, 0.5f * wobble.forward.z, 1e-5f);
  for (int32_t id : {kCarWheelRF, kCarWheelLF, kCarWheelRB, kCarWheelLB}) {
    EXPECT_FLOAT_EQ(frames[id]->transform.translation.z, 0.25f) << id;
    EXPECT_FLOAT_EQ(frames[id]->transform.translation.y, 1.0f) << id;
  }
  // Wide rear wheels are drawn 1.15 times as wide.
  h.flags = 0x1000000;
  // The burst and the turn are undone, so the axes lie straight and the width alone changes: 1.15
  // x 0.5 = 0.575 along x, still 0.5 along z.
  c->damage.wheelStates[kCarWheelRightRear] = 0;
  c->wheelRotation[kCarWheelRightRear] = 0.0f;
  c->UpdateWheelPoses();
  EXPECT_NEAR(axis(frames[kCarWheelRB], 0).x, 1.15f * 0.5f, 1e-5f);
  EXPECT_NEAR(axis(frames[kCarWheelRB], 2).z, 0.5f, 1e-5f);
  for (int32_t id = 0; id < kCarComponentCount; ++id) {
    // The car lives on until teardown, so its pointers are cleared before the frames they name are
    // destroyed.
    c->components[id] = nullptr;
    if (frames[id]) RwTransformFrame::Destroy(frames[id]);
  }
}

TEST_F(CarLampsTest, AKartsDrawnWheelsKeepWithinHalfAUnitBelowTheTravelLimit) {
  const int32_t oldKart = MI_GoCart;
  MI_GoCart = kModel;
  gHandlingManager.GetRecord(0)->wheelTravelLower = -0.1f;
  CAutomobile* c = MakeCar(0.0f, false);
  ASSERT_NE(c, nullptr);
  ASSERT_EQ(c->GetVehicleType(), 7);
  RwTransformFrame* frame = RwTransformFrame::Create("wheel_lb_dummy");
  ASSERT_NE(frame, nullptr);
  c->components[kCarWheelLB] = frame;
  const float heights[][2] = {{0.3f, -0.1f}, {-0.3f, -0.3f}, {-1.0f, -0.6f}};
  for (const auto& [height, drawn] : heights) {
    c->wheelHeight[kCarWheelLeftRear] = height;
    c->UpdateWheelPoses();
    EXPECT_FLOAT_EQ(frame->transform.translation.z, drawn) << height;
  }
  c->components[kCarWheelLB] = nullptr;
  RwTransformFrame::Destroy(frame);
  MI_GoCart = oldKart;
}

// A tyre that skids leaves marks at the two rear wheels only, while spinning or locked tyres mark
// at all four. The noSkid field stops the marks even with the wheels locked.
TEST_F(CarLampsTest, SkiddingRearWheelsAndSpinningOrLockedOnesLayMarks) {
  struct Case {
    const char* what;
    int32_t tyre;
    uint8_t noSkid;
    int32_t marks;  // of the four wheels
  } cases[] = {
      {"gripping", kTyreGripping, 0, 0},
      {"skidding", kTyreSkidding, 0, 2},
      {"spinning", kTyreSpinning, 0, 4},
      {"locked", kTyreLocked, 0, 4},
      {"locked, no skid marks", kTyreLocked, 1, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    CSkidmarks::Reset();
    CAutomobile* c = MakeCar(0.0f, false);
    ASSERT_NE(c, nullptr);
    c->noSkid = k.noSkid;
    for (int32_t i = 0; i < 4; ++i) {
      c->tyreState[i] = k.tyre;
      // Gives each wheel ground contact and a point of its own, so that four marks can grow apart
      // from one another.
      c->groundTimer[i] = 1.0f;
      c->wheelContact[i].point = CVector(static_cast<float>(i), 0.0f, 0.1f);
    }
    c->PreRender();
    int32_t growing = 0;
    for (int i = 0; i < CSkidmarks::kMarks; ++i)
      growing += CSkidmarks::Mark(i).state == CSkidmarks::kGrowing;
    EXPECT_EQ(growing, k.marks);
  }
}

TEST_F(CarLampsTest, TheSunGlintsOnTheRoofSeenAlongTheCarFromFarEnough) {
  CAutomobile* c = MakeCar(0.0f, false);
  ASSERT_NE(c, nullptr);
  // A roof quad 2 x 2 at height 1 as two triangles, and a pair below the origin.
  auto* col = new CColModel();
  ASSERT_NE(col, nullptr);
  col->data = new CColData();
  const CVector corners[] = {{-1, -1, 1},  {1, -1, 1},  {1, 1, 1}, {-1, 1, 1},
                             {-1, -1, -1}, {1, -1, -1}, {1, 1, -1}};
  col->data->vertices = static_cast<CColVertex*>(MemAllocate(sizeof(CColVertex) * 7));
  for (int i = 0; i < 7; ++i) col->data->vertices[i].Set(corners[i]);
  col->data->vertexCount = 7;
  col->data->triangles = static_cast<CColTriangle*>(MemAllocate(sizeof(CColTriangle) * 4));
  // The first two triangles share an edge and make the roof; the last two lie at height -1 and
  // must give no glint.
  col->data->triangles[0] = {0, 1, 2, 0, 0};
  col->data->triangles[1] = {0, 2, 3, 0, 0};
  col->data->triangles[2] = {4, 5, 6, 0, 0};
  col->data->triangles[3] = {4, 6, 5, 0, 0};
  col->data->numTriangles = 4;
  info_->colModel = col;
  // The glareless and scorched cases use the same camera as the first, so the one changed
  // condition decides them. A level of 0 leaves the colour of a glint unchecked.
  struct Case {
    const char* what;
    CVector camera;
    float glare;
    bool glints;
    uint8_t level;  // the corona's red, doubled
  } cases[] = {
      {"behind, far", CVector(0.0f, -40.0f, 2.0f), 1.0f, true, 255},
      {"ahead, halfway in", CVector(0.0f, 21.5f, 1.0f), 1.0f, true, 0},
      {"no glare", CVector(0.0f, -40.0f, 2.0f), 0.0f, false, 0},
      {"too near", CVector(0.0f, -12.0f, 1.0f), 1.0f, false, 0},
      {"from the side", CVector(40.0f, 0.0f, 2.0f), 1.0f, false, 0},
      {"scorched", CVector(0.0f, -40.0f, 2.0f), 1.0f, false, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    CCoronas::Reset();
    clock_.glare = k.glare;
    // Set or cleared in each pass, because all cases share one car.
    c->SetFlag(kEfRenderScorched, std::string(k.what) == "scorched");
    c->AddSunGlints(&k.camera);
    EXPECT_EQ(Find(c->LampKey(29)), nullptr) << "only the pair above the car's origin";
    const CRegisteredCorona* glint = nullptr;
    // Searches every slot rather than asking for key 27, so a glint under a wrong key is found and
    // fails the next check.
    for (int i = 0; i < CCoronas::kSlots; ++i)
      if (CCoronas::Slot(i).id != 0) glint = &CCoronas::Slot(i);
    ASSERT_EQ(glint != nullptr, k.glints);
    if (!glint) continue;
    EXPECT_EQ(glint->id, c->LampKey(27));
    if (k.level) EXPECT_EQ(glint->red, k.level);
    EXPECT_NEAR(glint->size, 0.9f * k.glare, 1e-5f);
  }
  // The model lets go of the collision data before it is deleted, so the model table's shutdown
  // does not meet a freed pointer.
  info_->colModel = nullptr;
  delete col;
}

// Unlike the coronas, these lights do not depend on which way the car faces the camera. Each
// working lamp casts its own ground light, but the head lamps share one point light, which goes
// only when both are broken. An invisible player's car loses the head lamps' ground lights and
// keeps their point light.
TEST_F(CarLampsTest, LitLampsCastGroundLightsAndPointLightsWhereverTheCameraStands) {
  clock_.hour = 22;
  struct Case {
    const char* what;
    bool facing, invisible;
    int32_t broken[2];  // lamps broken, -1 none
    float brake;
    int32_t heads, rears;  // ground lights by kind
    bool headPoint;
  } cases[] = {
      {"oncoming", true, false, {-1, -1}, 0.0f, 2, 2, true},
      {"seen from behind, braking", false, false, {-1, -1}, 1.0f, 2, 2, true},
      {"an invisible player's car", true, true, {-1, -1}, 0.0f, 0, 2, true},
      {"one head lamp broken", true, false, {0, -1}, 0.0f, 1, 2, true},
      {"both head lamps broken", true, false, {0, 1}, 0.0f, 0, 2, false},
      {"a rear lamp broken", true, false, {2, -1}, 0.0f, 2, 1, true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    ClearLights();
    CAutomobile* c = MakeCar(40.0f, k.facing);
    ASSERT_NE(c, nullptr);
    c->brakePedal = k.brake;
    c->SetFlag(kEfInvisiblePlayerCar, k.invisible);
    for (int32_t lamp : k.broken)
      if (lamp >= 0) c->damage.SetLightState(lamp, 1);
    c->PreRender();
    int32_t heads = 0, rears = 0;
    for (int32_t i = 0; i < CGroundLights::Count(); ++i) {
      const CGroundLight& g = CGroundLights::At(i);
      heads += g.kind == 1 + 4;
      rears += g.kind == 2 + 8;
      EXPECT_NEAR(g.up.z, 1.0f, 1e-5f);
    }
    EXPECT_EQ(heads, k.heads);
    EXPECT_EQ(rears, k.rears);
    // The total must equal the two sums, so a ground light of another kind would fail here.
    EXPECT_EQ(CGroundLights::Count(), k.heads + k.rears);
    // The head lamps' spot ahead, lighting fog while the car stands; the red glow behind.
    ASSERT_EQ(CPointLights::Count(), k.headPoint ? 2 : 1);
    const CMatrix& m = c->GetMatrix();
    if (k.headPoint) {
      const CPointLight& head = CPointLights::At(0);
      EXPECT_EQ(head.kind, 1);
      EXPECT_NEAR((head.direction - m.forward).Magnitude(), 0.0f, 1e-5f);
      EXPECT_EQ(head.range, 10.0f);
      EXPECT_EQ(head.fog, 1);
    }
    // The head lamps' light is added first, so the rear one moves to place 0 when both head lamps
    // are broken.
    const CPointLight& rear = CPointLights::At(k.headPoint ? 1 : 0);
    EXPECT_EQ(rear.kind, 0);
    // The glow stands 2.6 behind the centre: at y 42.6 for a car at 40 facing the camera, at 37.4
    // for one facing away.
    EXPECT_NEAR((rear.position - (m.position - m.forward * 2.6f)).Magnitude(), 0.0f, 1e-4f);
    EXPECT_EQ(rear.range, k.brake > 0.0f ? 10.0f : 7.0f);
    EXPECT_FLOAT_EQ(rear.red, k.brake > 0.0f ? 0.5f : 0.3f);
  }
}

// Each of the two rear lamps casts one ground light, of kind 10 when braking and 6 when reversing.
// Forward gas without the brake casts none.
TEST_F(CarLampsTest, ByDayTheBrakeAndReversingLampsLightTheGroundRedAndWhite) {
  struct Case {
    float gas, brake;
    int32_t kind;  // -1 none
  } cases[] = {{0.0f, 1.0f, 2 + 8}, {-1.0f, 0.0f, 2 + 4}, {0.5f, 0.0f, -1}};
  for (const Case& k : cases) {
    ClearLights();
    CAutomobile* c = MakeCar(40.0f, false);
    ASSERT_NE(c, nullptr);
    c->gasPedal = k.gas;
    c->brakePedal = k.brake;
    c->PreRender();
    ASSERT_EQ(CGroundLights::Count(), k.kind < 0 ? 0 : 2) << k.gas;
    for (int32_t i = 0; i < CGroundLights::Count(); ++i)
      EXPECT_EQ(CGroundLights::At(i).kind, k.kind);
    EXPECT_EQ(CPointLights::Count(), 0) << "lamps off: no point lights";
  }
}

TEST_F(CarLampsTest, ASirensLightsAndBeamsFollowItsLevels) {
  const int32_t oldPolice = MI_policecar;
  MI_policecar = kModel;
  CAutomobile* c = MakeCar(40.0f, false);
  ASSERT_NE(c, nullptr);
  c->sirenOn = 1;
  // In each case there are two lights more than beams, and a colour at zero loses its beam: 2 + 1
  // = 3 with one colour lit, 2 + 2 = 4 with both. By day, with no pedal pressed, the car's other
  // lamps add nothing to the count.
  struct Case {
    float phase;
    int32_t lights, beams;
    bool redBeam;
  } cases[] = {
      // A quarter on: red full, blue dark; at the start both at half.
      {6.25f, 3, 1, true},
      {0.0f, 4, 2, true},
      {18.75f, 3, 1, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.phase);
    ClearLights();
    // Set for each case, since a pre-render moves the phase on by the time step.
    c->sirenPhase = k.phase;
    c->PreRender();
    EXPECT_EQ(CPointLights::Count(), k.lights);
    ASSERT_EQ(CLightCones::Count(), k.beams);
    const CLightConeRecord& beam = CLightCones::At(0);
    EXPECT_EQ(beam.red > 0.0f, k.redBeam);
    EXPECT_EQ(beam.blue > 0.0f, !k.redBeam);
    EXPECT_NEAR(beam.direction.Magnitude(), 1.0f, 1e-5f);
  }
  // A quarter on, the red beam points along the forward axis turned three quarters round.
  ClearLights();
  c->sirenPhase = 6.25f;
  c->PreRender();
  ASSERT_EQ(CLightCones::Count(), 1);
  // The car faces +y; three quarters of a turn anticlockwise takes (0, 1) to (1, 0), so the beam
  // points along +x.
  EXPECT_NEAR(CLightCones::At(0).direction.x, 1.0f, 1e-4f);
  EXPECT_NEAR(CLightCones::At(0).width, 1.0f, 1e-5f);
  const CPointLight& plain = CPointLights::At(0);
  EXPECT_EQ(plain.kind, 0);
  EXPECT_FLOAT_EQ(plain.range, 1.5f);
  EXPECT_FLOAT_EQ(plain.red, 10.0f);
  MI_policecar = oldPolice;
}

}  // namespace
