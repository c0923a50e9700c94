// The ped's ghosting: its records' trails, the body-blur track driving them
// through the peds' service, the accessories' records and the draw.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "acttree/controller/blur_tracks.h"
#include "acttree/core/kind_images.h"
#include "acttree/nodes/action_context.h"
#include "app/core/frame_timer.h"
#include "peds/ped.h"
#include "peds/ped_motion_blur.h"
#include "peds/ped_provider.h"
#include "render/objects/rw_objects.h"
#include "services/ai_service.h"
#include "services/camera_service.h"
#include "services/ped_service.h"
#include "tests/support/case_names.h"
#include "tests/support/scoped_service.h"
#include "world/entities/accessories.h"
#include "world/entities/pools.h"
#include "world/entities/safe_ref.h"

namespace {

struct TrailCase {
  const char* name;
  float interval;
  int32_t count;
  float frameSeconds;
  int32_t framesRunning;
  std::vector<int32_t> ghostsRunning;    // after each running frame
  std::vector<int32_t> ghostsFinishing;  // after each frame once told to finish
};

class BlurTrailTest : public ::testing::TestWithParam<TrailCase> {};

// A running trail takes a ghost an interval up to its count; a finished one
// lets one go an interval and says so when none is left.
TEST_P(BlurTrailTest, GhostsComeAndGoByTheInterval) {
  const TrailCase& c = GetParam();
  PedBlurRecord r;
  r.Start(c.count, PedBlurRecord::kModePed);
  r.SetParams(c.interval, 0.0f, c.count, 80.0f, 0.0f);
  uint32_t frame = 1;
  std::vector<int32_t> seen;
  for (int32_t i = 0; i < c.framesRunning; ++i) {
    EXPECT_FALSE(r.Draw(frame++, c.frameSeconds));
    seen.push_back(r.ghosts);
  }
  EXPECT_EQ(seen, c.ghostsRunning);
  r.Finish();
  seen.clear();
  bool finished = false;
  for (size_t i = 0; i < c.ghostsFinishing.size(); ++i) {
    finished = r.Draw(frame++, c.frameSeconds);
    seen.push_back(r.ghosts);
    EXPECT_EQ(finished, i + 1 == c.ghostsFinishing.size()) << "frame " << i;
  }
  EXPECT_EQ(seen, c.ghostsFinishing);
  EXPECT_TRUE(finished);
}

INSTANTIATE_TEST_SUITE_P(
    Table, BlurTrailTest,
    ::testing::Values(TrailCase{"OneGhostAFrame", 0.05f, 3, 0.05f, 4, {1, 2, 3, 3}, {2, 1, 0}},
                      TrailCase{"EveryOtherFrame", 0.1f, 2, 0.05f, 4, {0, 1, 1, 2}, {2, 1, 1, 0}},
                      TrailCase{"ALongFrameTakesSeveral", 0.05f, 6, 0.15f, 2, {3, 6}, {3, 0}},
                      TrailCase{"NoIntervalIsEachFrame", 0.0f, 2, 0.03f, 3, {1, 2, 2}, {1, 0}},
                      TrailCase{"NoGhostsFinishesAtOnce", 0.05f, 0, 0.05f, 1, {0}, {0}}),
    CaseName());

TEST(BlurRecordTest, ASecondDrawInOneFrameChangesNothingAndTheJointsAreHeld) {
  PedBlurRecord r;
  r.Start(6, PedBlurRecord::kModePed);
  const int32_t joints[6] = {20, 28, 3, 4, 5, 6};
  r.SetParams(0.05f, 0.0f, 6, 80.0f, 0.0f, 6, joints);
  EXPECT_EQ(r.jointCount, 4) << "four joints at most";
  EXPECT_EQ(r.joints[1], 28);
  r.SetParams(0.05f, 0.0f, 6, 80.0f, 0.0f, 2, nullptr);
  EXPECT_EQ(r.jointCount, 0) << "no list, no joints";
  r.Draw(7, 0.05f);
  r.Draw(7, 0.05f);
  EXPECT_EQ(r.ghosts, 1);
}

// Whatever a track's record gives, a frame takes at most the count's ghosts.
TEST(BlurRecordTest, OddIntervalsAndTimesKeepTheTrailInBounds) {
  struct Odd {
    float interval, seconds;
    int32_t ghosts;
  } cases[] = {{1e-30f, 0.05f, 3}, {std::nanf(""), 0.05f, 1}, {0.05f, std::nanf(""), 0},
               {0.05f, -1.0f, 0},  {0.05f, 1e30f, 3},         {1e30f, 0.05f, 0}};
  for (const Odd& c : cases) {
    PedBlurRecord r;
    r.Start(3, PedBlurRecord::kModePed);
    r.SetParams(c.interval, 0.0f, 3, 80.0f, 0.0f);
    r.Draw(1, c.seconds);
    EXPECT_EQ(r.ghosts, c.ghosts) << c.interval << " " << c.seconds;
    EXPECT_TRUE(r.clock >= 0.0f) << c.interval << " " << c.seconds;
  }
}

// A ped's containers as the test sets them.
struct AccessoryPeds : PedProvider {
  CPedAccessoryContainer* box = nullptr;
  CPedAccessoryContainer* AccessoryContainer(CEntity*) override { return box; }
};

struct CameraOfKind : CameraService {
  int32_t kind = 1;
  bool CameraMode(int32_t* mode) override {
    *mode = kind;
    return true;
  }
};

class PedMotionBlurTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CPools::Initialise();
    ped = new CPed(-1, kPedCreatedAmbient);
    ASSERT_NE(ped, nullptr);
    context.Ped = ped;
  }
  void TearDown() override {
    delete ped;
    CPools::ShutDown();
  }
  AccessoryPeds peds;
  ScopedService<PedService> pedsGuard{&peds};
  ScopedService<AIService> noAi;
  CPed* ped = nullptr;
  ActionContext context;
};

// The body-blur track starts the ped's and its weapon's records, sets them,
// the ped's own with its joints, and switches the flag on; its end finishes
// the trails, and the flag goes with the ped's trail.
TEST_F(PedMotionBlurTest, TheBodyBlurTrackRunsThePedsRecordsThroughItsService) {
  BodyMotionBlurTrack t;
  ASSERT_TRUE(t.Start(&context));
  PedBlurRecord* own = ped->blurRecords[CPed::kBlurPed];
  PedBlurRecord* weapon = ped->blurRecords[CPed::kBlurWeapon];
  ASSERT_TRUE(own && weapon);
  EXPECT_EQ(ped->blurRecords[CPed::kBlurAccessory], nullptr) << "no accessory, no record";
  EXPECT_EQ(own->mode, PedBlurRecord::kModePed);
  EXPECT_EQ(weapon->mode, PedBlurRecord::kModeAttachment);
  EXPECT_EQ(own->startValue, 6);
  EXPECT_FLOAT_EQ(own->interval, 0.05f);
  EXPECT_EQ(own->count, 6);
  EXPECT_FLOAT_EQ(own->firstOpacity, 80.0f);
  EXPECT_EQ(own->jointCount, 2);
  EXPECT_EQ(own->joints[0], 20);
  EXPECT_EQ(own->joints[1], 28);
  EXPECT_EQ(weapon->count, 6);
  EXPECT_EQ(weapon->jointCount, 0) << "the joints are the body's";
  EXPECT_EQ(ped->motionBlur, 1);
  uint32_t frame = 1;
  ped->DrawMotionBlur(frame++, 0.05f, false);
  ped->DrawMotionBlur(frame++, 0.05f, false);
  EXPECT_EQ(own->ghosts, 2);
  ASSERT_TRUE(t.End());
  EXPECT_TRUE(own->finishing && weapon->finishing);
  EXPECT_EQ(ped->motionBlur, 1) << "the trail is still there";
  ped->DrawMotionBlur(frame++, 0.05f, false);
  EXPECT_EQ(ped->motionBlur, 1);
  ped->DrawMotionBlur(frame++, 0.05f, false);
  EXPECT_EQ(ped->motionBlur, 0);
  // Started again, the same records run afresh.
  ped->StartMotionBlur(3);
  EXPECT_EQ(ped->blurRecords[CPed::kBlurPed], own);
  EXPECT_FALSE(own->finishing);
  EXPECT_EQ(own->ghosts, 0);
}

// An accessory's record is made with the ped's, made from the ped's on its
// first draw when the accessory came later, and goes when the accessory does.
TEST_F(PedMotionBlurTest, AnAccessorysRecordFollowsTheAccessory) {
  CPedAccessoryContainer box;
  peds.box = &box;
  CAccessory* hat = new CAccessory;
  CAccessory* glasses = new CAccessory;
  ASSERT_TRUE(hat && glasses);
  box.slots[0] = hat;
  ped->StartMotionBlur(4);
  EXPECT_NE(ped->blurRecords[CPed::kBlurAccessory], nullptr);
  EXPECT_EQ(ped->blurRecords[CPed::kBlurAccessory + 1], nullptr);
  const int32_t joints[2] = {20, 28};
  ped->SetMotionBlurParams(0.1f, 0.5f, 4, 90.0f, 10.0f, 2, joints);
  EXPECT_FLOAT_EQ(ped->blurRecords[CPed::kBlurAccessory]->lastOpacity, 10.0f);
  EXPECT_EQ(ped->blurRecords[CPed::kBlurAccessory]->jointCount, 0);
  ped->StopMotionBlur(true);
  // The hat goes, the glasses come.
  box.slots[0] = nullptr;
  box.slots[1] = glasses;
  ped->DrawMotionBlur(1, 0.1f, false);
  EXPECT_EQ(ped->blurRecords[CPed::kBlurAccessory], nullptr);
  PedBlurRecord* made = ped->blurRecords[CPed::kBlurAccessory + 1];
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->mode, PedBlurRecord::kModeAttachment);
  EXPECT_EQ(made->startValue, 4);
  EXPECT_FLOAT_EQ(made->interval, 0.1f);
  EXPECT_FLOAT_EQ(made->firstOpacity, 90.0f);
  EXPECT_EQ(made->ghosts, 1) << "drawn on the frame it was made";
  // Drawing the body alone leaves the accessories' records as they are.
  box.slots[1] = nullptr;
  ped->DrawMotionBlur(2, 0.1f, true);
  EXPECT_EQ(ped->blurRecords[CPed::kBlurAccessory + 1], made);
  box.slots[1] = nullptr;
  delete hat;
  delete glasses;
}

// Setting and finishing records that were never made does nothing, and a
// flag without the ped's record goes at the next draw.
TEST_F(PedMotionBlurTest, NoRecordsNoTrail) {
  const int32_t joints[1] = {20};
  ped->SetMotionBlurParams(0.05f, 0.0f, 6, 80.0f, 0.0f, 1, joints);
  ped->StopMotionBlur(false);
  for (PedBlurRecord* r : ped->blurRecords) EXPECT_EQ(r, nullptr);
  ped->StopMotionBlur(true);
  ped->DrawMotionBlur(1, 0.05f, false);
  EXPECT_EQ(ped->motionBlur, 0);
}

struct RiderCase {
  const char* name;
  bool player;
  bool carried;
  int32_t cameraKind;
  bool drawn;
};

class PedRiderDrawTest : public PedMotionBlurTest, public ::testing::WithParamInterface<RiderCase> {
 protected:
  CameraOfKind camera;
  ScopedService<CameraService> cameraGuard{&camera};
};

// The player a vehicle carries is not drawn while the first-person camera
// looks out of its eyes; its blur trail still runs.
TEST_P(PedRiderDrawTest, TheCarriedPlayerIsUnseenInTheFirstPersonCamera) {
  const RiderCase& c = GetParam();
  camera.kind = c.cameraKind;
  CPed* car = new CPed(-1, kPedCreatedAmbient);
  ASSERT_NE(car, nullptr);
  if (c.player) ped->facts.Faction = kPedTypePlayer1;
  if (c.carried) SetEntitySafeReference(&ped->firstPersonMode, car);
  RwClumpModel* body = RwClumpModel::Create();
  ped->rwObject = body;
  ped->StartMotionBlur(6);
  ped->SetMotionBlurParams(0.04f, 0.0f, 6, 80.0f, 0.0f, 0, nullptr);
  ped->StopMotionBlur(true);
  const uint32_t savedFrame = CFrameTimer::m_frameCounter;
  const float savedStep = CFrameTimer::m_timeStep;
  CFrameTimer::m_frameCounter = 40;
  CFrameTimer::m_timeStep = 2.5f;  // 0.05 s: one interval and a bit
  const int32_t before = CEntity::s_drawCount;
  ped->Render();
  EXPECT_EQ(CEntity::s_drawCount - before, c.drawn ? 1 : 0);
  EXPECT_EQ(ped->blurRecords[CPed::kBlurPed]->ghosts, 1);
  CFrameTimer::m_frameCounter = savedFrame;
  CFrameTimer::m_timeStep = savedStep;
  SetEntitySafeReference(&ped->firstPersonMode, nullptr);
  ped->rwObject = nullptr;
  RwClumpModel::Destroy(body);
  delete car;
}

INSTANTIATE_TEST_SUITE_P(
    Table, PedRiderDrawTest,
    ::testing::Values(RiderCase{"CarriedPlayerFirstPerson", true, true, 2, false},
                      RiderCase{"CarriedPlayerFollowCamera", true, true, 1, true},
                      RiderCase{"PlayerOnFootFirstPerson", true, false, 2, true},
                      RiderCase{"AnotherPedFirstPerson", false, true, 2, true}),
    CaseName());

}  // namespace
