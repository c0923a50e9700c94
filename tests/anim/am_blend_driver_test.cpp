/*
 * Exercises the weighted blending of pose drivers in two layers. The plain tests step one driver
 * by hand and watch its weight, timer and state. The fixture tests put reference-counted drivers
 * into a group, enable it and call Process, then read the combined rotation and position or the
 * recorded Apply calls. A group has to be enabled before Process does any work, and Reset disables
 * it again and unreadies the drivers it holds. Process takes no time argument, so the fixture sets
 * the frame timer's global step and clock first.
 */
#include "anim/am_blend_driver.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "app/core/frame_timer.h"
#include "app/core/frame_transform.h"

namespace {

// A unit quaternion, w first, holds the cosine and sine of half the angle, hence 360 and not 180
// in the divisor. For 90 degrees h is about 0.785, giving (0.707, 0, 0, 0.707).
NiQuaternion AboutZ(float degrees) {
  const float h = degrees * 3.1415927f / 360.0f;
  return NiQuaternion(std::cos(h), 0.0f, 0.0f, std::sin(h));
}

// A driver proposing a fixed rotation and position.
class FixedDriver : public BlendDriverBasic {
 public:
  FixedDriver(const NiQuaternion& q, const CVector& p, int* destroyed = nullptr)
      : q_(q), p_(p), destroyed_(destroyed) {}
  // The counter is written from the destructor, so it must outlive the driver. The tests declare
  // it before the group for that reason.
  ~FixedDriver() override {
    if (destroyed_) ++*destroyed_;
  }
  NiQuaternion GetRotation() const override { return q_; }
  CVector GetPosition() const override { return p_; }
  // Straight to full weight, ready for the frame.
  FixedDriver* On(float weight = 1.0f) {
    SetTargetWeight(weight);
    SetState(kBlendOn);
    SetReady(true);
    return this;
  }

 private:
  NiQuaternion q_;
  CVector p_;
  int* destroyed_;
};

// A group over a fixed base transform that records its applications.
class RecordingGroup : public BlendDriverGroup {
 public:
  RecordingGroup() { base.m_Translate = NiPoint3(0, 0, 0); }
  // Only the flag is kept. The blended pose is read through CombinedRotation and CombinedPosition
  // instead.
  void Apply(bool apply) override { applied.push_back(apply); }
  void GetBaseMatrix(NiTransform& out) const override { out = base; }
  NiTransform base;
  std::vector<bool> applied;
};

struct BlendFixture : testing::Test {
  void SetUp() override {
    CFrameTimer::m_timeStep = 1.0f;  // 0.02 s a frame
    CFrameTimer::m_gameTimeMs = 1000;
  }
};

TEST(BlendDriverWeights, ANewDriverReachesFullWeightOneUpdateAfterItsBlendIn) {
  BlendDriverBasic d;
  EXPECT_EQ(d.GetState(), kBlendingIn);
  // The weight is taken from the timer as it stood before the step, so the first update still
  // gives 0. With steps of 0.05 the next two give 0.5 and 1, and only the third turns the state to
  // on.
  const float expected[] = {0.0f, 0.5f, 1.0f};
  for (float w : expected) {
    d.Update(0.05f);
    EXPECT_FLOAT_EQ(d.GetWeight(), w);
  }
  EXPECT_EQ(d.GetState(), kBlendOn);
}

TEST(BlendDriverWeights, BlendInFromHalfwayOutResumesAtTheMatchingTimer) {
  BlendDriverBasic d;
  d.SetState(kBlendOn);
  // An update of zero length lets the weight settle at its target before the fade starts.
  d.Update(0.0f);
  d.BlendOut();
  // The weight trails the timer by one update here too: three steps of 0.025 give 1, 0.75 and 0.5.
  for (int i = 0; i < 3; ++i) d.Update(0.025f);
  ASSERT_NEAR(d.GetWeight(), 0.5f, 1e-6f);
  EXPECT_EQ(d.BlendIn(), kBlendingIn);
  // Half weight lies halfway along the blend-in, so the timer resumes at 0.05 and the weight does
  // not jump.
  EXPECT_NEAR(d.BlendTimer(), 0.05f, 1e-6f);
}

TEST(BlendDriverWeights, EdgeCases) {
  struct Case {
    const char* name;
    int startState;
    float blendIn, blendOut;
    int action;  // 0 none, 1 BlendIn, 2 BlendOut
    int stateAfter;
    float weightAfterUpdate;
  };
  const Case cases[] = {
      {"blend out when off stays off", kBlendOff, 0.1f, 0.1f, 2, kBlendOff, 0.0f},
      {"blend in when on stays on", kBlendOn, 0.1f, 0.1f, 1, kBlendOn, 1.0f},
      {"instant blend in jumps to the target", kBlendOff, 0.01f, 0.1f, 1, kBlendOn, 1.0f},
      {"instant blend out drops to zero and off", kBlendOn, 0.1f, 0.01f, 2, kBlendOff, 0.0f},
  };
  // The instant rows use a blend time of 0.01, shorter than the 0.02 step, so the blend is over
  // within the single update that follows the action. The zero-length update before it settles the
  // starting weight.
  for (const Case& c : cases) {
    BlendDriverBasic d;
    d.SetBlendInTime(c.blendIn);
    d.SetBlendOutTime(c.blendOut);
    d.SetState(c.startState);
    d.Update(0.0f);
    if (c.action == 1) d.BlendIn();
    if (c.action == 2) d.BlendOut();
    d.Update(0.02f);
    EXPECT_EQ(d.GetState(), c.stateAfter) << c.name;
    EXPECT_FLOAT_EQ(d.GetWeight(), c.weightAfterUpdate) << c.name;
  }
}

// Matching a timer to a weight by the ratio of weight to target would be 0/0 here. That gives NaN,
// which would spread into every later weight, so both fade directions are checked.
TEST(BlendDriverWeights, AZeroTargetWeightDoesNotDivide) {
  BlendDriverBasic d;
  d.SetTargetWeight(0.0f);
  d.SetState(kBlendingOut);
  EXPECT_FALSE(std::isnan(d.BlendTimer()));
  d.SetState(kBlendingIn);
  EXPECT_FALSE(std::isnan(d.BlendTimer()));
}

TEST_F(BlendFixture, OneDriverMixesByItsWeight) {
  // A blend at 0, 0.5 and 1 of a 90-degree turn and a move to (2, 4, 6).
  struct Case {
    float weight;
    float degrees;
    CVector position;
  };
  const Case cases[] = {
      {0.0f, 0.0f, CVector(0, 0, 0)},
      {0.5f, 45.0f, CVector(1, 2, 3)},
      {1.0f, 90.0f, CVector(2, 4, 6)},
  };
  for (const Case& c : cases) {
    RecordingGroup g;
    // A new driver starts with no references, and the group's slot takes the first one. The test
    // therefore never deletes it.
    g.AddDriver((new FixedDriver(AboutZ(90), CVector(2, 4, 6)))->On(c.weight));
    g.Enable();
    g.Process();
    const NiQuaternion q = g.CombinedRotation();
    const NiQuaternion want = AboutZ(c.degrees);
    // q and -q are the same rotation, so the absolute dot product is compared with 1.
    EXPECT_NEAR(std::fabs(NiQuaternion::Dot(q, want)), 1.0f, 1e-4f) << "weight " << c.weight;
    EXPECT_NEAR(g.CombinedPosition().x, c.position.x, 1e-5f) << "weight " << c.weight;
    EXPECT_NEAR(g.CombinedPosition().y, c.position.y, 1e-5f) << "weight " << c.weight;
    EXPECT_NEAR(g.CombinedPosition().z, c.position.z, 1e-5f) << "weight " << c.weight;
  }
}

TEST_F(BlendFixture, TwoEqualDriversOfOneKindAverageAndApplyAtHalf) {
  RecordingGroup g;
  g.AddDriver((new FixedDriver(AboutZ(0), CVector(4, 0, 0)))->On(0.5f));
  g.AddDriver((new FixedDriver(AboutZ(120), CVector(0, 4, 0)))->On(0.5f));
  g.Enable();
  g.Process();
  // Kind rotation half-way (60 degrees), then half of that from the base.
  EXPECT_NEAR(std::fabs(NiQuaternion::Dot(g.CombinedRotation(), AboutZ(30))), 1.0f, 1e-4f);
  // The positions average to (2, 2, 0), and half of that from the origin is (1, 1, 0). The two
  // weights of 0.5 are averaged for the kind, not summed to 1.
  EXPECT_NEAR(g.CombinedPosition().x, 1.0f, 1e-5f);
  EXPECT_NEAR(g.CombinedPosition().y, 1.0f, 1e-5f);
  ASSERT_EQ(g.applied.size(), 1u);
  EXPECT_TRUE(g.applied[0]);
}

TEST_F(BlendFixture, TheLowerKindIsAppliedLastAndWins) {
  RecordingGroup g;
  FixedDriver* low = (new FixedDriver(AboutZ(90), CVector(1, 0, 0)))->On();
  FixedDriver* high = (new FixedDriver(AboutZ(-90), CVector(0, 1, 0)))->On();
  high->SetKind(3);
  // The higher kind goes into the earlier slot, so the result shows that kind decides the order
  // and not the order of adding. At full weight the later kind replaces the earlier one
  // completely.
  g.AddDriver(high);
  g.AddDriver(low);
  g.Enable();
  g.Process();
  EXPECT_NEAR(std::fabs(NiQuaternion::Dot(g.CombinedRotation(), AboutZ(90))), 1.0f, 1e-4f);
  EXPECT_NEAR(g.CombinedPosition().x, 1.0f, 1e-5f);
  EXPECT_NEAR(g.CombinedPosition().y, 0.0f, 1e-5f);
}

TEST_F(BlendFixture, AFadedOutDriverIsDroppedAfterOneLastApplyOfNothing) {
  int destroyed = 0;
  RecordingGroup g;
  FixedDriver* d = (new FixedDriver(AboutZ(0), CVector(), &destroyed))->On();
  g.AddDriver(d);
  d->SetBlendOutTime(0.0f);
  d->BlendOut();
  g.Enable();
  g.Process();
  // The group held the only reference, so dropping the driver destroys it and d must not be used
  // after Process.
  EXPECT_EQ(destroyed, 1);
  EXPECT_FALSE(g.HasDrivers());
  ASSERT_EQ(g.applied.size(), 1u);
  EXPECT_FALSE(g.applied[0]);
  g.Reset();
  g.Process();  // not enabled after a reset
  EXPECT_EQ(g.applied.size(), 1u);
}

TEST_F(BlendFixture, ProcessRules) {
  struct Case {
    const char* name;
    bool enabled;
    bool ready;
    int processes;
    size_t applies;
  };
  const Case cases[] = {
      {"disabled group does nothing", false, true, 1, 0},
      {"a driver not ready holds the animated pose", true, false, 1, 0},
      {"one update per reset, at most two applies", true, true, 3, 2},
  };
  for (const Case& c : cases) {
    RecordingGroup g;
    FixedDriver* d = (new FixedDriver(AboutZ(0), CVector()))->On();
    // On() has already marked the driver ready, so the row's value has to be set after it.
    d->SetReady(c.ready);
    g.AddDriver(d);
    if (c.enabled) g.Enable();
    for (int i = 0; i < c.processes; ++i) g.Process();
    EXPECT_EQ(g.applied.size(), c.applies) << c.name;
  }
}

TEST_F(BlendFixture, SlotsHoldReferencesAndAFullGroupIgnoresMore) {
  int destroyed = 0;
  RecordingGroup g;
  FixedDriver* kept = new FixedDriver(AboutZ(0), CVector(), &destroyed);
  kept->AddRef();  // the owner's reference
  EXPECT_EQ(g.AddDriver(kept), kBlendingIn);
  EXPECT_EQ(kept->RefCount(), 2);
  EXPECT_EQ(kept->OwnerGroup(), &g);
  EXPECT_EQ(g.AddDriver(kept), 0);  // already in slot 0
  for (int i = 1; i < BlendDriverGroup::kSlots; ++i)
    g.AddDriver(new FixedDriver(AboutZ(0), CVector(), &destroyed));
  // This driver lives on the stack and has no reference of its own. It is fit only for a group
  // that is full and refuses it, because a slot's last release would delete it.
  FixedDriver extra(AboutZ(0), CVector());
  EXPECT_EQ(g.AddDriver(&extra), BlendDriverGroup::kSlots);
  EXPECT_EQ(extra.OwnerGroup(), nullptr);
  g.RemoveDriver(kept);
  EXPECT_EQ(kept->RefCount(), 1);
  EXPECT_EQ(kept->OwnerGroup(), nullptr);
  g.RemoveAll();
  // The loop filled slots 1 to 7, and those seven are destroyed here. The first driver has already
  // left the group and lives on through the owner's reference until the Release below.
  EXPECT_EQ(destroyed, 7);
  kept->Release();
  EXPECT_EQ(destroyed, 8);
}

TEST_F(BlendFixture, ThePreviousPositionIsKeptOnlyWhileTheGroupHadDrivers) {
  RecordingGroup g;
  g.AddDriver((new FixedDriver(AboutZ(0), CVector(1, 2, 3)))->On());
  g.Enable();
  g.Process();
  // There was no earlier frame with drivers, so the previous position holds the invalid marker and
  // not the origin, which would be a valid place.
  EXPECT_EQ(g.PreviousPosition().x, BlendDriverGroup::kInvalidPosition);
  g.Reset();
  g.Enable();
  // One 0.02 s frame later. The second Process hands the first one's result on as the previous
  // position and stores this time with it.
  CFrameTimer::m_gameTimeMs = 1020;
  g.Process();
  EXPECT_EQ(g.PreviousPosition().y, 2.0f);
  EXPECT_EQ(g.PreviousTimeMs(), 1020u);
}

}  // namespace

TEST_F(BlendFixture, HoldingADriverFollowsEveryWayInAndOut) {
  RecordingGroup g;
  EXPECT_FALSE(g.HoldsDriver());
  FixedDriver* kept = (new FixedDriver(AboutZ(0), CVector()))->On();
  // This reference keeps the driver alive through both removals, so it can be added again at the
  // end.
  kept->AddRef();
  g.AddDriver(kept);
  g.AddDriver(kept);  // the same driver again takes no second slot
  EXPECT_TRUE(g.HoldsDriver());
  // A reset unreadies what the group holds.
  g.Reset();
  EXPECT_FALSE(kept->IsReady());
  g.RemoveDriver(kept);
  EXPECT_FALSE(g.HoldsDriver());
  FixedDriver extra(AboutZ(0), CVector());
  // One pass more than there are slots. The last pass offers the stack driver once the group is
  // full, so it is never taken.
  for (int i = 0; i < BlendDriverGroup::kSlots + 1; ++i)
    g.AddDriver(i == BlendDriverGroup::kSlots ? &extra
                                              : (new FixedDriver(AboutZ(0), CVector()))->On());
  EXPECT_TRUE(g.HoldsDriver());
  g.RemoveAll();
  EXPECT_FALSE(g.HoldsDriver());
  // A faded-out driver dropped in the update.
  FixedDriver* fading = (new FixedDriver(AboutZ(0), CVector()))->On();
  g.AddDriver(fading);
  fading->SetBlendOutTime(0.0f);
  fading->BlendOut();
  // The Reset above disabled the group. Without this call the update that drops the faded driver
  // would not run.
  g.Enable();
  g.Process();
  EXPECT_FALSE(g.HoldsDriver());
  g.AddDriver(kept);
  EXPECT_TRUE(g.HoldsDriver());
  g.RemoveAll();
  kept->Release();
}
