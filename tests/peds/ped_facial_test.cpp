// The face of a talking ped: ramps, the eye, eyelid, mouth and eyebrow
// states, and the facial tracks' rows applied to them.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "anim/am_hierarchy.h"
#include "anim/am_model.h"
#include "anim/am_renobj.h"
#include "app/core/frame_timer.h"
#include "app/core/name_hash.h"
#include "engine/core/ni_matrix3.h"
#include "peds/ped.h"
#include "peds/ped_facial.h"
#include "platform/crand.h"
#include "world/entities/pools.h"

namespace {

// The ramp starts at 0 and SetTarget signs the rate by direction. At 5 a second, 0.1 s gives 0.5.
// The next 0.2 s would reach 1.5, so Step has to clamp to 1 and zero the rate. Going down, -5 over
// a whole second would land at -4 and stops at 0.25 instead.
TEST(FacialRampTest, StepsTowardsItsTargetAndStopsThere) {
  CFacialRamp r;
  r.SetTarget(1.0f, 5.0f);
  EXPECT_FLOAT_EQ(r.rate, 5.0f);
  r.Step(0.1f);
  EXPECT_FLOAT_EQ(r.current, 0.5f);
  r.Step(0.2f);
  EXPECT_FLOAT_EQ(r.current, 1.0f);
  EXPECT_FLOAT_EQ(r.rate, 0.0f);
  r.SetTarget(0.25f, 5.0f);
  EXPECT_FLOAT_EQ(r.rate, -5.0f);
  r.Step(1.0f);
  EXPECT_FLOAT_EQ(r.current, 0.25f);
  r.Step(1.0f);  // a zero rate does nothing
  EXPECT_FLOAT_EQ(r.current, 0.25f);
}

// Enabling is idempotent: pointers to the face stay good across a second call. The four speeds are
// the per-part defaults that the ramps take as their rate, and -1 marks a brow slot with no
// animation.
TEST(FacialStateTest, EnablingTwiceKeepsTheFirstStateAndDisablingNoneDoesNothing) {
  CPed ped;
  ped.EnableFacialAnimation(false);
  EXPECT_EQ(ped.GetFacialAnimation(), nullptr);
  ped.EnableFacialAnimation(true);
  CFacialAnimation* first = ped.GetFacialAnimation();
  ASSERT_NE(first, nullptr);
  ped.EnableFacialAnimation(true);
  EXPECT_EQ(ped.GetFacialAnimation(), first);
  EXPECT_EQ(first->ped, &ped);
  EXPECT_FLOAT_EQ(first->eyeLid.speed, 10.0f);
  EXPECT_FLOAT_EQ(first->eye.speed, 6.0f);
  EXPECT_FLOAT_EQ(first->mouth.speed, 5.0f);
  EXPECT_FLOAT_EQ(first->eyeBrow.speed, 1.0f);
  EXPECT_EQ(first->eyeBrow.animations[0], -1);
  ped.EnableFacialAnimation(false);
  EXPECT_EQ(ped.GetFacialAnimation(), nullptr);
}

// With a lip handle the opening follows the second argument of Update directly. A face's mouth
// speed of 5 would cover only 0.1 in 0.02 s, yet 0.8 is there after one update. Handle 0 returns
// the mouth to mode 0.
TEST(FacialStateTest, LipSyncModeReadsThePlaybackAndAStoppedOneCloses) {
  CFacialMouth mouth;
  mouth.SetLipHandle(7);
  EXPECT_EQ(mouth.mode, 1);
  mouth.Update(0.02f, 0.8f);
  EXPECT_FLOAT_EQ(mouth.opening.current, 0.8f);
  mouth.Update(0.02f, 0.0f);  // the handle stopped: the table reads 0
  EXPECT_FLOAT_EQ(mouth.opening.current, 0.0f);
  mouth.SetLipHandle(0);
  EXPECT_EQ(mouth.mode, 0);
}

// A duration of 0 holds the expression however far the clock runs. Otherwise the end is inclusive:
// with 500 ms, expression 2 is still there at 499 and gone at 500, when both expression and
// duration fall back to 0.
TEST(FacialStateTest, AnExpressionTimesOutUnlessItsDurationIsZero) {
  CFrameTimer::m_gameTimeMs = 1000;
  CFacialEyeBrow brow;
  brow.SetExpression(3, 0);
  CFrameTimer::m_gameTimeMs = 1000000;
  brow.Timeout();
  EXPECT_EQ(brow.expression, 3);
  brow.SetExpression(2, 500);
  CFrameTimer::m_gameTimeMs += 499;
  brow.Timeout();
  EXPECT_EQ(brow.expression, 2);
  CFrameTimer::m_gameTimeMs += 1;
  brow.Timeout();
  EXPECT_EQ(brow.expression, 0);
  EXPECT_EQ(brow.expressionDuration, 0);
}

// Seeding makes the random draws repeatable, but the checks use only the ranges, lower bound
// included and upper bound excluded, so they hold for other seeds too.
TEST(FacialStateTest, EyeModesDrawTheirIntervals) {
  plat::CSRand(5);
  CFacialEye eye;
  // An interval of -1 asks for a drawn one. The sign of the sideways target may come out either
  // way, so only its size is compared.
  eye.SetMode(1, 0.5f, -1);
  EXPECT_GE(eye.interval, kFacialEyeIntervalMin);
  EXPECT_LT(eye.interval, kFacialEyeIntervalMax);
  EXPECT_FLOAT_EQ(std::fabs(eye.x.target), 0.5f);
  eye.SetMode(0, 0.5f, 1000);
  EXPECT_EQ(eye.interval, 3000);  // mode 0 triples it

  CFacialEyeLid lid;
  lid.rateDivisor = 2.0f;
  // The divisor shortens a drawn blink interval, so 2 halves both bounds. An interval given
  // outright, as 1234 below, is kept undivided although the divisor is still 2.
  lid.SetMode(0, kFacialTrackInterval);
  EXPECT_GE(lid.blinkInterval, kFacialBlinkIntervalMin / 2);
  EXPECT_LT(lid.blinkInterval, kFacialBlinkIntervalMax / 2);
  lid.SetMode(2, 1234);
  EXPECT_EQ(lid.blinkInterval, 1234);
}

// One facial track row and what it must leave behind. The check is a plain function pointer, so
// the lambdas in the table cannot capture anything.
struct RowCase {
  const char* name;
  int32_t kind, mode;
  float value;
  bool ending;
  void (*check)(const CFacialAnimation&);
};
// GoogleTest finds this by argument-dependent lookup and prints the case's name on failure instead
// of the struct's raw bytes.
void PrintTo(const RowCase& c, std::ostream* os) { *os << c.name; }

class FacialRowTest : public ::testing::TestWithParam<RowCase> {};

TEST_P(FacialRowTest, AppliesItsRow) {
  const RowCase& c = GetParam();
  CFacialAnimation face(nullptr);
  // Starting from expression 2 tells a row that sets nothing (still 2) from one that resets the
  // brow (0).
  face.eyeBrow.SetExpression(2, 0);
  // The three values differ, so a check shows which one a row reads: a look takes the first two,
  // the eye speed the third.
  const float values[3] = {c.value, -c.value, 9.0f};
  ApplyFacialTrackRow(face, c.kind, c.mode, values, c.ending);
  c.check(face);
}

// Kinds 0 to 3 are eye, lid, brow and mouth. A brow value is truncated to an integer, so 4.9 gives
// expression 4, while 5.0 is refused and the earlier expression stays.
INSTANTIATE_TEST_SUITE_P(
    Rows, FacialRowTest,
    ::testing::Values(
        RowCase{"EyeLooks", 0, 2, 0.3f, false,
                [](const CFacialAnimation& f) {
                  // The row's mode is not the eye's own: row mode 2 puts the eye in mode 4.
                  EXPECT_EQ(f.eye.mode, 4);
                  EXPECT_FLOAT_EQ(f.eye.x.target, 0.3f);
                  EXPECT_FLOAT_EQ(f.eye.y.target, -0.3f);
                }},
        RowCase{"EyeSpeed", 0, 3, 0.3f, false,
                [](const CFacialAnimation& f) { EXPECT_FLOAT_EQ(f.eye.speed, 9.0f); }},
        RowCase{"EyeLookEnds", 0, 2, 0.3f, true,
                [](const CFacialAnimation& f) {
                  // An ending look ignores the row's values: y goes back to 0 rather than to -0.3.
                  EXPECT_EQ(f.eye.mode, 3);
                  EXPECT_FLOAT_EQ(f.eye.y.target, 0.0f);
                }},
        RowCase{"LidHeld", 1, 2, 0.7f, false,
                [](const CFacialAnimation& f) {
                  EXPECT_EQ(f.eyeLid.mode, 2);
                  EXPECT_FLOAT_EQ(f.eyeLid.lid.target, 0.7f);
                  // The rate is the lid's default speed, positive because the lid opens its ramp
                  // below 0.7.
                  EXPECT_FLOAT_EQ(f.eyeLid.lid.rate, 10.0f);
                }},
        RowCase{"LidDivisor", 1, 3, 4.0f, false,
                [](const CFacialAnimation& f) { EXPECT_FLOAT_EQ(f.eyeLid.rateDivisor, 4.0f); }},
        RowCase{"BrowExpression", 2, 3, 4.9f, false,
                [](const CFacialAnimation& f) { EXPECT_EQ(f.eyeBrow.expression, 4); }},
        RowCase{"BrowFiveSetsNothing", 2, 3, 5.0f, false,
                [](const CFacialAnimation& f) { EXPECT_EQ(f.eyeBrow.expression, 2); }},
        RowCase{"BrowEnds", 2, 3, 1.0f, true,
                [](const CFacialAnimation& f) { EXPECT_EQ(f.eyeBrow.expression, 0); }},
        RowCase{"MouthHeld", 3, 2, 0.6f, false,
                [](const CFacialAnimation& f) {
                  EXPECT_EQ(f.mouth.mode, 2);
                  EXPECT_FLOAT_EQ(f.mouth.opening.target, 0.6f);
                }},
        RowCase{"MouthEnds", 3, 2, 0.6f, true,
                [](const CFacialAnimation& f) {
                  // The ending row drops the held 0.6 and gives the mouth back to mode 0 with a
                  // closed target.
                  EXPECT_EQ(f.mouth.mode, 0);
                  EXPECT_FLOAT_EQ(f.mouth.opening.target, 0.0f);
                }}),
    [](const ::testing::TestParamInfo<RowCase>& i) { return std::string(i.param.name); });
}  // namespace

namespace {

// A three-joint skeleton ("Root", "Jaw", "Eyes", or other names) posed at
// rest, as the pose callback sees a ped's animated model.
struct FaceRig {
  // The instance points at the model and the pose, and the model at the hierarchy, all inside this
  // rig, so a copied rig would still refer to the first one.
  AM_Hierarchy hierarchy;
  AM_Model model;
  AM_RenObj instance;
  std::unique_ptr<AM_PoseHierarchy> pose = std::make_unique<AM_PoseHierarchy>();
  explicit FaceRig(const char* const (&names)[3]) {
    hierarchy.jointCount = 3;
    // Only the hash of each name is stored, with its joint index. The array comes from new[], so a
    // test that removes it must use delete[].
    hierarchy.jointSockets = new AM_Socket[3];
    for (int32_t j = 0; j < 3; ++j)
      hierarchy.jointSockets[j] = AM_Socket(ComputeNameHash(names[j]), j);
    model.hierarchy = &hierarchy;
    pose->jointCount = 3;
    instance.model = &model;
    instance.poseHierarchy = pose.get();
  }
  const NiMatrix3& Rotation(int32_t j) const { return pose->joints[j].m_Rotate; }
};

// The expected matrix comes from the same MakeRotation, so the sign convention is shared. An angle
// of 0 gives the identity about whichever axis, which is how unturned joints are checked.
void ExpectRotation(const NiMatrix3& got, float radians, const NiPoint3& axis) {
  NiMatrix3 want;
  want.MakeRotation(radians, axis);
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(got.m[r][c], want.m[r][c], 1e-5f) << r << "," << c;
}

TEST(FacialPoseTest, AnOpenMouthTurnsTheJawAndTheEyesJoint) {
  FaceRig rig({"Root", "Jaw", "Eyes"});
  EXPECT_EQ(FindJointIndex(&rig.instance, "Jaw"), 1);
  EXPECT_EQ(FindJointIndex(&rig.instance, "Nose"), -1);
  EXPECT_EQ(FindJointIndex(nullptr, "Jaw"), -1);
  CPed ped;
  CFacialAnimation face(&ped);
  face.mouth.SetMode(2);
  // Current and target are equal, so the ramp has nowhere to move and the pose sees exactly half
  // an opening.
  face.mouth.opening.current = face.mouth.opening.target = 0.5f;
  ApplyFacialPose(face, rig.instance, 0.0f, 0.0f);
  EXPECT_EQ(face.jawJoint, 1);
  EXPECT_EQ(face.eyesJoint, 2);
  // Without the player's set: 4 and 7 degrees at a full opening.
  constexpr float kDeg = 3.14159265f / 180.0f;
  // Half of 4 degrees is 2 about z for the jaw, and half of 7 is 3.5 about x for the eyes, both
  // negative. The root must stay unturned.
  ExpectRotation(rig.Rotation(1), -2.0f * kDeg, NiPoint3(0.0f, 0.0f, 1.0f));
  ExpectRotation(rig.Rotation(2), -3.5f * kDeg, NiPoint3(1.0f, 0.0f, 0.0f));
  ExpectRotation(rig.Rotation(0), 0.0f, NiPoint3(0.0f, 0.0f, 1.0f));
}

TEST(FacialPoseTest, AHierarchyReadWithoutJointNamesHasNoJoints) {
  FaceRig rig({"Root", "Jaw", "Eyes"});
  delete[] rig.hierarchy.jointSockets;
  // The joint count is still 3, so lookups must test the socket array itself and not rely on the
  // count.
  rig.hierarchy.jointSockets = nullptr;
  EXPECT_EQ(FindJointIndex(&rig.instance, "Jaw"), -1);
  EXPECT_EQ(GetModelSocket(&rig.model, 1), nullptr);
}

TEST(FacialPoseTest, AModelWithoutTheJointsOrAHeadDirSocketIsLeftAlone) {
  FaceRig rig({"Root", "Spine", "Head"});
  CPed ped;
  CFacialAnimation face(&ped);
  // A full opening would visibly turn the joints if they were found, so the identity checks below
  // mean something.
  face.mouth.opening.current = 1.0f;
  ApplyFacialPose(face, rig.instance, 0.0f, 0.0f);
  EXPECT_EQ(face.jawJoint, -1);
  EXPECT_EQ(face.eyesJoint, -1);
  for (int32_t j = 0; j < 3; ++j) ExpectRotation(rig.Rotation(j), 0.0f, NiPoint3(0, 0, 1));
  // No "HeadDir" socket: both head-look fractions stay at the middle.
  ped.headLook[0] = ped.headLook[1] = 0.0f;
  // Both fractions were set to 0 just before, so 0.5 proves that the call writes the middle.
  ped.ComputeHeadLook();
  EXPECT_EQ(ped.headLook[0], 0.5f);
  EXPECT_EQ(ped.headLook[1], 0.5f);
}

// A pooled ped's face is its pool slot's: the slot's next ped gets it back,
// made again, field for field as a face new to an unpooled ped.
TEST(FacialStateTest, APooledPedsFaceComesBackNewForTheSlotsNextPed) {
  CPools::Initialise();
  CFrameTimer::m_gameTimeMs = 4000;
  CPed* first = new CPed(-1, kPedCreatedAmbient);
  ASSERT_NE(first, nullptr);
  first->EnableFacialAnimation(true);
  CFacialAnimation* used = first->GetFacialAnimation();
  ASSERT_NE(used, nullptr);
  // Each part of the face is moved off its defaults here, so that a field carried over to the next
  // ped shows up as a difference.
  used->eyeBrow.SetExpression(3, 500);
  used->eyeBrow.animations[1] = 9;
  used->mouth.SetLipHandle(12);
  used->eye.SetMode(1, 0.4f, 700);
  used->SetEyeLidTarget(1.0f);
  used->jawJoint = 4;
  // Kept as a bare address because the ped is gone after the delete; it is only compared, not
  // dereferenced.
  void* const slot = first;
  delete first;
  // The clock moves on so that a start time left over from the first ped would differ from that of
  // a face made now.
  CFrameTimer::m_gameTimeMs = 5000;
  CPed* second = new CPed(-1, kPedCreatedAmbient);
  ASSERT_EQ(static_cast<void*>(second), slot);  // the slot let go of is the next one taken
  second->EnableFacialAnimation(true);
  CFacialAnimation* again = second->GetFacialAnimation();
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again, used);
  // This unpooled ped gives the reference values, so the test need not repeat the defaults as
  // literals.
  CPed loose;
  loose.EnableFacialAnimation(true);
  const CFacialAnimation& fresh = *loose.GetFacialAnimation();
  EXPECT_EQ(again->ped, second);
  // The brow has its own pointer to the ped, which must be renewed as well. It is compared with
  // the second ped, since the reference face's points at the loose one.
  EXPECT_EQ(again->eyeBrow.ped, second);
  EXPECT_EQ(again->eyeBrow.expressionStart, fresh.eyeBrow.expressionStart);
  EXPECT_EQ(again->eyeBrow.expression, fresh.eyeBrow.expression);
  EXPECT_EQ(again->eyeBrow.expressionDuration, fresh.eyeBrow.expressionDuration);
  for (int32_t i = 0; i < 3; ++i)
    EXPECT_EQ(again->eyeBrow.animations[i], fresh.eyeBrow.animations[i]);
  EXPECT_EQ(again->mouth.lipHandle, fresh.mouth.lipHandle);
  EXPECT_EQ(again->mouth.mode, fresh.mouth.mode);
  EXPECT_EQ(again->eye.mode, fresh.eye.mode);
  EXPECT_EQ(again->eye.x.target, fresh.eye.x.target);
  EXPECT_EQ(again->eye.interval, fresh.eye.interval);
  EXPECT_EQ(again->eyeLid.lid.target, fresh.eyeLid.lid.target);
  EXPECT_EQ(again->eyeLid.lid.rate, fresh.eyeLid.lid.rate);
  EXPECT_EQ(again->jawJoint, fresh.jawJoint);
  EXPECT_EQ(again->eyesJoint, fresh.eyesJoint);
  second->EnableFacialAnimation(false);
  EXPECT_EQ(second->GetFacialAnimation(), nullptr);
  // The pooled ped goes back to its pool before the pools are shut down.
  delete second;
  CPools::ShutDown();
}

}  // namespace
