/*
 * Checks how a bike drives its animated model: the joints and callbacks it binds, the pose it
 * writes for wheels, bars and last joint, its lean matrix, its shift sound and the animation
 * lookup. The fixture's bikes come without model data, so tests build small AM_ records on the
 * stack and hang them on the bike by hand. Those records die before the fixture's bikes do, so a
 * test has to undo the links, or delete the bike, before it returns.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "anim/am_hierarchy.h"
#include "anim/am_model.h"
#include "anim/am_renobj.h"
#include "app/core/frame_timer.h"
#include "app/core/name_hash.h"
#include "services/audio_service.h"
#include "tests/support/scoped_service.h"
#include "tests/vehicles/test_vehicle.h"
#include "vehicles/bike.h"
#include "vehicles/vehicle_provider.h"

namespace {

class BikeModelTest : public VehicleTest {
 protected:
  // The base SetUp runs first and the handling record is filled on top of it. A time step of 1
  // makes a rate per step equal to the change seen after one call.
  void SetUp() override {
    VehicleTest::SetUp();
    HandlingRecord& h = SetUpTestBikeHandling();
    h.value21 = 1.0f;
    h.brakingDeceleration = 0.05f;
    CFrameTimer::m_timeStep = 1.0f;
  }
  // Model index -1 supplies no wheels, so their places and size are set by hand before Initialise.
  // The bike goes on vehicles_, so a test that deletes it must take it off that list first.
  CBike* MakeBike() {
    auto* b = new CBike(-1, kCreatedByAmbient);
    b->wheelModelPosition[0] = CVector(0.0f, 0.6f, 0.3f);
    b->wheelModelPosition[1] = CVector(0.0f, -0.6f, 0.3f);
    // This is a diameter: the spin test below divides the ground speed by 0.3.
    b->wheelSize = 0.6f;
    b->Initialise(kFirstBikeHandlingId);
    vehicles_.push_back(b);
    return b;
  }
  // Joints 0 handlebars, 1 front wheel, 2 rear wheel, 3 the body under the bike.
  static std::unique_ptr<AM_PoseHierarchy> FourJoints() {
    auto p = std::make_unique<AM_PoseHierarchy>();
    p->jointCount = 4;
    // With identity rotations to start from, any rotation found after posing was put there by the
    // test or by the bike.
    for (uint32_t i = 0; i < 4; ++i) p->joints[i].MakeIdentity();
    p->joints[0].m_Translate = NiPoint3{0.0f, 0.6f, 0.9f};
    p->joints[1].m_Translate = NiPoint3{0.0f, 0.6f, 0.3f};
    p->joints[2].m_Translate = NiPoint3{0.0f, -0.6f, 0.3f};
    p->joints[3].m_Translate = NiPoint3{0.0f, 0.0f, 0.5f};
    return p;
  }
  // Writes the joint numbers of FourJoints straight into the bike, so posing can be tested without
  // sockets or BindAnimatedModel.
  static void SetJoints(CBike& b) {
    b.joints[kBikeJointHandlebars] = 0;
    b.joints[kBikeJointFrontWheel] = 1;
    b.joints[kBikeJointRearWheel] = 2;
  }
};

// The sockets are listed in another order than the joint numbers they carry, so a binding by
// position instead of by name hash would give wrong numbers.
TEST_F(BikeModelTest, TheAnimatedModelIsHookedToTheBikeAndLetGoWithIt) {
  AM_Socket sockets[3] = {AM_Socket(ComputeNameHash("Front_Wheel"), 7),
                          AM_Socket(ComputeNameHash("Handlebars"), 5),
                          AM_Socket(ComputeNameHash("Rear_Wheel"), 9)};
  AM_Hierarchy hierarchy;
  hierarchy.jointSockets = sockets;
  hierarchy.jointCount = 3;
  AM_Model model;
  model.hierarchy = &hierarchy;
  AM_RenObj instance;
  instance.model = &model;

  CBike* b = MakeBike();
  b->animModel = &instance;
  b->BindAnimatedModel();
  EXPECT_EQ(b->joints[kBikeJointHandlebars], 5);
  EXPECT_EQ(b->joints[kBikeJointFrontWheel], 7);
  EXPECT_EQ(b->joints[kBikeJointRearWheel], 9);
  EXPECT_EQ(b->joints[kBikeJointFrontMud], -1);  // absent
  EXPECT_EQ(instance.poseCallback, &CBike::AnimUpdateCallback);
  EXPECT_EQ(instance.userData, b);
  // The instance is given addresses inside the bike itself, which is why they must be gone once
  // the bike is deleted.
  EXPECT_EQ(instance.rootMotionOut, &b->rootMotionTranslation.x);
  EXPECT_EQ(instance.rootRotationOut, b->rootMotionRotation);

  // The bike is deleted here, while the instance on the stack is still alive for the destructor to
  // reach. It leaves the list first so that it is not deleted twice.
  vehicles_.pop_back();
  delete b;
  EXPECT_EQ(instance.poseCallback, nullptr);
  EXPECT_EQ(instance.userData, nullptr);
  EXPECT_EQ(instance.rootMotionOut, nullptr);
  EXPECT_EQ(instance.rootRotationOut, nullptr);

  // Locals are destroyed in reverse order and the socket array is not on the heap, so the records
  // are unlinked before their destructors run.
  instance.model = nullptr;
  model.hierarchy = nullptr;
  hierarchy.jointSockets = nullptr;
  hierarchy.jointCount = 0;
}

TEST_F(BikeModelTest, ABikeWithoutAnimatedModelHasNoJointsAndRestingRootMotion) {
  CBike* b = MakeBike();
  b->BindAnimatedModel();
  for (int32_t j : b->joints) EXPECT_EQ(j, -1);
  // The fourth element is the scalar part, so the resting rotation is the identity quaternion and
  // not four zeros.
  EXPECT_EQ(b->rootMotionRotation[3], 1.0f);
  EXPECT_EQ(b->rootMotionTranslation.Magnitude(), 0.0f);
  b->PlayBaseAnim();  // nothing to play on
}

// Types without a base animation of their own, here 13 and 0, share the plain one. EXPECT_STREQ
// compares the text, not the pointers.
TEST_F(BikeModelTest, TheBaseAnimationFollowsTheBikeType) {
  EXPECT_STREQ(CBike::BaseAnimName(3), "PROPS\\COPBIKE_BASE");
  EXPECT_STREQ(CBike::BaseAnimName(8), "PROPS\\SCOOTER_BASE");
  EXPECT_STREQ(CBike::BaseAnimName(13), "PROPS\\BASE");
  EXPECT_STREQ(CBike::BaseAnimName(0), "PROPS\\BASE");
}

TEST_F(BikeModelTest, WheelsSpinByTheGroundSpeedUnlessTheBikeRestsOnThem) {
  struct Case {
    CVector move;
    float ratio;
    float gas;
    float spin;
  };
  // Rolling forward at 0.1 on wheels of radius 0.3; a creep on compressed wheels is rest; the
  // same creep in the air, or driven, still turns them.
  const Case cases[] = {{CVector(0.0f, 0.1f, 0.0f), 0.5f, 0.0f, -0.1f / 0.3f},
                        {CVector(0.0f, 0.003f, 0.0f), 0.5f, 0.0f, 0.0f},
                        {CVector(0.0f, 0.003f, 0.0f), 1.0f, 0.0f, -0.01f},
                        {CVector(0.0f, 0.003f, 0.0f), 0.5f, 1.0f, -0.01f}};
  for (const Case& c : cases) {
    // A new bike for each case starts with its wheel angle at 0, so after one step of length 1 the
    // angle equals the spin. For the creep that is 0.003 / 0.3 = 0.01, negative for rolling
    // forward.
    CBike* b = MakeBike();
    b->moveSpeed = c.move;
    b->compression[0] = b->compression[1] = c.ratio;
    b->gasPedal = c.gas;
    b->throttleScale = 1.0f;
    auto pose = FourJoints();
    SetJoints(*b);
    b->PoseWheelsAndHandlebars(*pose, 1.0f);
    EXPECT_NEAR(b->wheelAngle[0], c.spin, 1e-5f);
    EXPECT_NEAR(b->wheelAngle[1], c.spin, 1e-5f);
    EXPECT_NEAR(b->wheelSpin[0], c.spin, 1e-5f);
    // The rear wheel turns about its own x axis by its angle.
    EXPECT_NEAR(pose->joints[2].m_Rotate.GetEntry(2, 1), std::sin(c.spin), 1e-5f);
    EXPECT_NEAR(pose->joints[2].m_Rotate.GetEntry(1, 1), std::cos(c.spin), 1e-5f);
  }
}

TEST_F(BikeModelTest, TheFrontWheelFollowsTheHandlebarsAndKeepsItsPlace) {
  CBike* b = MakeBike();
  b->moveSpeed = CVector(0.0f, 0.1f, 0.0f);
  auto pose = FourJoints();
  SetJoints(*b);
  // Bars turned 30 degrees about z.
  const float a = 0.5235988f;
  // The three points are the columns of the matrix, that is the turned x, y and z axes, so entry
  // (1, 0) is the y part of the x axis, sin(a).
  pose->joints[0].m_Rotate =
      NiMatrix3(NiPoint3{std::cos(a), std::sin(a), 0.0f}, NiPoint3{-std::sin(a), std::cos(a), 0.0f},
                NiPoint3{0.0f, 0.0f, 1.0f});
  b->PoseWheelsAndHandlebars(*pose, 1.0f);
  const NiTransform& w = pose->joints[1];
  // The wheel's axle is the bars' x axis; its other axes are turned by the wheel angle.
  EXPECT_NEAR(w.m_Rotate.GetEntry(0, 0), std::cos(a), 1e-5f);
  EXPECT_NEAR(w.m_Rotate.GetEntry(1, 0), std::sin(a), 1e-5f);
  EXPECT_NEAR(w.m_Rotate.GetEntry(2, 0), 0.0f, 1e-5f);
  EXPECT_NEAR(w.m_Rotate.GetEntry(2, 1), std::sin(b->wheelAngle[0]), 1e-5f);
  // The wheel hangs straight below the bars, 0.6 down along z, so a turn about z leaves its place
  // as it was.
  EXPECT_NEAR(w.m_Translate.y, 0.6f, 1e-5f);
  EXPECT_NEAR(w.m_Translate.z, 0.3f, 1e-5f);
}

TEST_F(BikeModelTest, TheLastJointKeepsOnlyItsHeadingAndSitsDownByTheHeight) {
  CBike* b = MakeBike();
  auto pose = FourJoints();
  SetJoints(*b);
  // Heading 0.4 with a pitch of 0.3 about x.
  const float h = 0.4f, p = 0.3f;
  const NiMatrix3 yaw(NiPoint3{std::cos(h), std::sin(h), 0.0f},
                      NiPoint3{-std::sin(h), std::cos(h), 0.0f}, NiPoint3{0.0f, 0.0f, 1.0f});
  const NiMatrix3 pitch(NiPoint3{1.0f, 0.0f, 0.0f}, NiPoint3{0.0f, std::cos(p), std::sin(p)},
                        NiPoint3{0.0f, -std::sin(p), std::cos(p)});
  // The pitch is applied first, then the yaw. The x column stays (cos h, sin h, 0) whatever the
  // pitch, so the heading can still be read from the product.
  pose->joints[3].m_Rotate = yaw * pitch;
  b->PoseWheelsAndHandlebars(*pose, 1.0f);
  const NiTransform& t = pose->joints[3];
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(t.m_Rotate.GetEntry(r, c), yaw.GetEntry(r, c), 1e-5f);
  EXPECT_NEAR(t.m_Translate.z, 0.5f - b->GetHeightAboveRoad(), 1e-5f);
}

}  // namespace

namespace {

TEST_F(BikeModelTest, TheLeanMatrixTiltsTheBodyAboutItsLength) {
  CBike* b = MakeBike();
  struct Case {
    float lean;
  };
  for (const Case c : {Case{0.0f}, Case{0.3f}, Case{-0.5f}}) {
    b->leanAngle = c.lean;
    // The angle is written directly, so the matrix is marked stale by hand; UpdateLeanMatrix sets
    // the mark again.
    b->leanMatrixValid = 0;
    b->UpdateLeanMatrix();
    EXPECT_EQ(b->leanMatrixValid, 1);
    const CMatrix& l = b->leanMatrix;
    // The pitch depends on the size of the lean and not its side: a lean of -0.5 gives -0.025, and
    // so does 0.5.
    const float a = -0.05f * std::fabs(c.lean);
    // The body rolls by the lean (up leaves z toward x) and pitches a little down.
    EXPECT_NEAR(l.up.x, std::cos(a) * std::sin(c.lean), 1e-5f);
    EXPECT_NEAR(l.right.z, -std::sin(c.lean), 1e-5f);
    EXPECT_NEAR(l.forward.z, std::sin(a) * std::cos(c.lean), 1e-5f);
    EXPECT_NEAR(DotProduct(l.right, l.up), 0.0f, 1e-5f);
    EXPECT_NEAR(DotProduct(l.forward, l.up), 0.0f, 1e-5f);
    EXPECT_NEAR(l.up.Magnitude(), 1.0f, 1e-5f);
    // The lean sinks the body by its lean height, which the world scan hands
    // the pose; upright it is 0, and the same either way over.
    const CColModel* col = b->GetColModel();
    // The lowest point of the collision box is negative when it lies below the origin. With a
    // bottom of -0.5 and a lean of 0.5 the body sinks by 0.5 * (1 - 0.878), about 0.061.
    const float bottom = col ? col->boundingMin.z : 0.0f;
    EXPECT_NEAR(b->LeanHeight(), -bottom * (1.0f - std::cos(c.lean)), 1e-6f);
    EXPECT_GE(b->LeanHeight(), 0.0f);
    EXPECT_NEAR((b->GetMatrix().position - l.position).z, b->LeanHeight(), 1e-5f);
    VehicleProvider provider;
    EXPECT_FLOAT_EQ(provider.BikeLeanHeight(b), b->LeanHeight());
  }
}

// Counts the shift sound by its name and ignores other sounds.
struct ShiftHeard : AudioService {
  int shifts = 0;
  void PlaySoundAt(const char* name, const CVector&) override {
    if (std::string(name) == "BikeShift") ++shifts;
  }
};

// The same ped sits on the bike in the last two steps, so it is the status, not the driver, that
// decides whether the click is heard.
TEST_F(BikeModelTest, OnlyThePlayersBikeClicksAtAShift) {
  ShiftHeard heard;
  ScopedService<AudioService> guard{&heard};
  CBike* b = MakeBike();
  b->OnGearChange();  // nobody rides it
  EXPECT_EQ(heard.shifts, 0);
  CPed* p = Ped();
  b->SetDriver(p);
  b->SetStatus(kStatusPlayer);
  b->OnGearChange();
  EXPECT_EQ(heard.shifts, 1);
  b->SetStatus(kStatusAISteered);
  b->OnGearChange();
  EXPECT_EQ(heard.shifts, 1);
  b->RemoveDriver();
}

TEST_F(BikeModelTest, TheChannelAnimationIsAnsweredFromTheBikesOwnInstance) {
  CBike* b = MakeBike();
  ASSERT_NE(b, nullptr);
  AM_RenObj* const own = b->animModel;
  EXPECT_EQ(own, CVehicle::AnimInstanceOfSlot(CPools::GetVehiclePool()->GetIndex(b)));
  ASSERT_NE(own, nullptr);
  VehicleProvider p;
  // Neither variable starts at a value that a case expects, so an answer that was not written
  // shows up.
  int32_t playing = 7, named = 7;
  // No track on channel 0, or no hierarchy: no answer.
  EXPECT_FALSE(p.ChannelAnimation(b, ComputeNameHash("Base"), &playing, &named));

  AM_Animation anims[2];
  anims[0].nameKey = ComputeNameHash("Base");
  anims[1].nameKey = ComputeNameHash("Wobble");
  // There is no key data behind this pointer. It is just a non-null address, so nothing may read
  // through it.
  AM_KeyData* const someKeys = reinterpret_cast<AM_KeyData*>(&anims[0]);
  anims[0].keyData = anims[1].keyData = someKeys;
  AM_Hierarchy hierarchy;
  hierarchy.animations = anims;
  hierarchy.animationCount = 2;
  AM_Model model;
  model.hierarchy = &hierarchy;
  AM_AnimTrack track;
  AM_RenObj instance;
  instance.channels[0] = &track;
  b->animModel = &instance;
  EXPECT_FALSE(p.ChannelAnimation(b, ComputeNameHash("Base"), &playing, &named));
  instance.model = &model;

  // The answers are indices into the hierarchy's animations: the one playing on channel 0 and the
  // one with the asked name, each -1 when there is none.
  struct Case {
    const char* what;
    AM_Animation* current;
    const char* name;
    int32_t playing, named;
  } cases[] = {{"plays the asked one", &anims[1], "Wobble", 1, 1},
               {"plays another", &anims[0], "Wobble", 0, 1},
               {"plays nothing, asked for an absent name", nullptr, "Nope", -1, -1}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    track.layers[0].animation = k.current;
    ASSERT_TRUE(p.ChannelAnimation(b, ComputeNameHash(k.name), &playing, &named));
    EXPECT_EQ(playing, k.playing);
    EXPECT_EQ(named, k.named);
  }
  // The test's own records are not the hierarchy's or the instance's to free.
  instance.channels[0] = nullptr;
  instance.model = nullptr;
  hierarchy.animations = nullptr;
  hierarchy.animationCount = 0;
  // The local instance dies when the test returns, before the fixture's bike, so the bike gets its
  // own instance back.
  b->animModel = own;
  EXPECT_FALSE(p.ChannelAnimation(nullptr, 0, &playing, &named));
}

}  // namespace
