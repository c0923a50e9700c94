#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "anim/am_blend_driver.h"
#include "anim/am_manager.h"
#include "app/core/frame_transform.h"
#include "render/objects/rw_objects.h"

namespace {

constexpr float kDeg = 3.1415927f / 180.0f;

NiTransform At(float x, float y, float z) {
  NiTransform t;
  t.m_Translate = NiPoint3(x, y, z);
  return t;
}

CVector Pos(const NiTransform& t) {
  return CVector(t.m_Translate.x, t.m_Translate.y, t.m_Translate.z);
}

void ExpectAt(const NiTransform& t, const CVector& want, const std::string& what) {
  EXPECT_NEAR(t.m_Translate.x, want.x, 1e-4f) << what;
  EXPECT_NEAR(t.m_Translate.y, want.y, 1e-4f) << what;
  EXPECT_NEAR(t.m_Translate.z, want.z, 1e-4f) << what;
}

// A four-joint limb along x: a parent at -1, the upper joint at 0, the
// middle at 1 and the end at 2, all unturned (hinge axis z); one chain over
// joints 1-2-3 and a socket on the end joint.
struct IKFixture : testing::Test {
  AM_Hierarchy* h = nullptr;
  AM_Model* model = nullptr;
  std::unique_ptr<AM_RenObj> r;
  void SetUp() override {
    ResetAnimationState();
    AM_Manager::Initialise();
    h = AM_Manager::TakeHierarchy();
    h->jointCount = 4;
    h->groups = new AM_AnimGroup[1]();
    h->groupCount = 1;
    h->chains = new AM_IKChainRecord[2]();
    h->chainCount = 2;
    h->chains[0].upperJoint = 1;
    h->chains[0].middleJoint = 2;
    h->chains[0].minReach = 0.0f;
    h->chains[0].maxReach = 1.0f;
    h->chains[1] = h->chains[0];
    h->chains[1].middleJoint = 1;  // ends on joint 2: no socket there
    model = AM_Manager::TakeModel();
    model->hierarchy = h;
    model->socketOffsetCount = 2;
    model->socketOffsets = new AM_SocketOffSet[2];
    model->socketOffsets[0].jointIndex = 1;
    model->socketOffsets[1].jointIndex = 3;
    r = std::make_unique<AM_RenObj>();
    ASSERT_EQ(AM_Manager::CreateRenObj(r.get(), -1, model, false, false), 0);
    Straight();
  }
  void TearDown() override {
    r.reset();
    ResetAnimationState();
  }
  void Straight() {
    for (int j = 0; j < 4; ++j) r->poseHierarchy->joints[j] = At(static_cast<float>(j - 1), 0, 0);
  }
  AM_IKEffector* Effector(const CVector& target) {
    AM_IKEffector* e = nullptr;
    EXPECT_EQ(AM_Manager::CreateIKEffector(r.get(), 0, &e), 0);
    e->targetPosition = target;
    e->flags = kEffectorActive;
    return e;
  }
  const NiTransform& J(int j) const { return r->poseHierarchy->joints[j]; }
  void ExpectBoneLengthsKept() {
    EXPECT_NEAR((Pos(J(1)) - Pos(J(2))).Magnitude(), 1.0f, 1e-4f);
    EXPECT_NEAR((Pos(J(2)) - Pos(J(3))).Magnitude(), 1.0f, 1e-4f);
  }
};

TEST_F(IKFixture, CreateAndDestroyCodes) {
  AM_IKEffector* e = nullptr;
  AM_RenObj bare;
  const int32_t free = AM_Manager::FreeEffectorCount();
  EXPECT_EQ(AM_Manager::CreateIKEffector(nullptr, 0, &e), 22);
  EXPECT_EQ(AM_Manager::CreateIKEffector(r.get(), 0, nullptr), 22);
  EXPECT_EQ(AM_Manager::CreateIKEffector(&bare, 0, &e), 11);
  EXPECT_EQ(AM_Manager::CreateIKEffector(r.get(), 2, &e), 22);  // no such chain
  ASSERT_EQ(AM_Manager::CreateIKEffector(r.get(), 0, &e), 0);
  EXPECT_EQ(e->chain, &h->chains[0]);
  EXPECT_EQ(e->ownSocket, &model->socketOffsets[1]);  // the end joint's socket
  EXPECT_EQ(e->targetRotation.w, 1.0f);
  AM_IKEffector* other = nullptr;
  ASSERT_EQ(AM_Manager::CreateIKEffector(r.get(), 1, &other), 0);
  EXPECT_EQ(other->ownSocket, nullptr);
  EXPECT_EQ(AM_Manager::FreeEffectorCount(), free - 2);
  EXPECT_EQ(r->effectors.Count(), 2);
  EXPECT_EQ(AM_Manager::DestroyIKEffector(&bare, e), 11);
  EXPECT_EQ(AM_Manager::DestroyIKEffector(r.get(), nullptr), 22);
  EXPECT_EQ(AM_Manager::DestroyIKEffector(r.get(), e), 0);
  EXPECT_EQ(AM_Manager::DestroyIKEffector(r.get(), e), 29);  // in no list now
  EXPECT_EQ(AM_Manager::DestroyIKEffector(r.get(), other), 0);
  EXPECT_EQ(AM_Manager::DestroyIKEffector(r.get(), other), 29);  // no effectors
  EXPECT_EQ(AM_Manager::FreeEffectorCount(), free);
}

TEST_F(IKFixture, AllRecordsInUseGive16) {
  AM_IKEffector* e = nullptr;
  int made = 0;
  while (AM_Manager::CreateIKEffector(r.get(), 0, &e) == 0) ++made;
  EXPECT_EQ(made, AM_Manager::kEffectorCapacity);
  EXPECT_EQ(AM_Manager::CreateIKEffector(r.get(), 0, &e), 16);
}

TEST_F(IKFixture, ATargetWithinReachBendsTheLimbOntoIt) {
  // Target (1, 1, 0) from the upper joint at the origin: |T| = sqrt 2, so the
  // angle at the upper joint is 45 degrees and at the middle one 90; the
  // upper bone turns 90 degrees about z in all.
  AM_IKEffector* e = Effector(CVector(1, 1, 0));
  r->jointChangeMask[0] = 0;
  r->SolveIK(e, 0.0f);
  ExpectAt(J(1), CVector(0, 0, 0), "upper");
  ExpectAt(J(2), CVector(0, 1, 0), "middle");
  ExpectAt(J(3), CVector(1, 1, 0), "end");
  ExpectAt(J(0), CVector(-1, 0, 0), "parent");
  EXPECT_NEAR(J(1).m_Rotate.m[1][0], 1.0f, 1e-4f);  // upper x axis along +y
  EXPECT_NEAR(J(2).m_Rotate.m[0][0], 1.0f, 1e-4f);  // middle x axis along +x
  ExpectBoneLengthsKept();
  EXPECT_EQ(r->jointChangeMask[0], 0xEu);
}

TEST_F(IKFixture, ReachLimits) {
  // Targets along +y from the upper joint: beyond reach the end stops on the
  // line at the maximum fraction of the reach (2).
  struct Case {
    const char* name;
    float maxReach;
    float targetY;
    CVector middle;
    float endY;
  };
  const float a = std::acos(0.9f);  // angle at the upper joint for 1.8
  const Case cases[] = {
      {"exactly at full reach straightens the limb", 1.0f, 2.0f, CVector(0, 1, 0), 2.0f},
      {"beyond reach is clamped to full reach", 1.0f, 5.0f, CVector(0, 1, 0), 2.0f},
      {"beyond the maximum fraction stops on the line", 0.9f, 5.0f,
       CVector(-std::sin(a), std::cos(a), 0), 1.8f},
  };
  for (const Case& c : cases) {
    Straight();
    h->chains[0].maxReach = c.maxReach;
    AM_IKEffector* e = Effector(CVector(0, c.targetY, 0));
    r->SolveIK(e, 0.0f);
    ExpectAt(J(2), c.middle, c.name);
    ExpectAt(J(3), CVector(0, c.endY, 0), c.name);
    ExpectBoneLengthsKept();
    AM_Manager::DestroyIKEffector(r.get(), e);
  }
}

TEST_F(IKFixture, FadesMoveTheEndPartOfTheWay) {
  // The limited target is (0, 2, 0); the animated end is (2, 0, 0).
  struct Case {
    const char* name;
    float timer, duration;
    float fraction;
  };
  const Case cases[] = {
      {"steady", 0.0f, 0.0f, 1.0f},
      {"fading in a quarter done", 0.75f, 1.0f, 0.25f},
      {"fading in three quarters done", 0.25f, 1.0f, 0.75f},
      {"fading out with a quarter left", -0.25f, 1.0f, 0.25f},
  };
  for (const Case& c : cases) {
    Straight();
    AM_IKEffector* e = Effector(CVector(0, 5, 0));
    e->fadeTimer = c.timer;
    e->fadeDuration = c.duration;
    r->SolveIK(e, 0.0f);
    const CVector want = CVector(2, 0, 0) + c.fraction * (CVector(0, 2, 0) - CVector(2, 0, 0));
    ExpectAt(J(3), want, c.name);
    ExpectBoneLengthsKept();
    AM_Manager::DestroyIKEffector(r.get(), e);
  }
}

TEST_F(IKFixture, AnEndAlreadyOnTheTargetChangesNothing) {
  AM_IKEffector* e = Effector(CVector(2.0005f, 0, 0));
  r->jointChangeMask[0] = 0;
  r->SolveIK(e, 0.0f);
  for (int j = 0; j < 4; ++j) ExpectAt(J(j), CVector(static_cast<float>(j - 1), 0, 0), "joint");
  EXPECT_EQ(r->jointChangeMask[0], 0u);
}

TEST_F(IKFixture, ARotationTargetTurnsTheEndJoint) {
  AM_IKEffector* e = Effector(CVector(1, 1, 0));
  const float h2 = 45.0f * kDeg;
  e->targetRotation = AM_Quat{std::cos(h2), 0, 0, std::sin(h2)};  // 90 degrees about z
  r->SolveIK(e, 0.0f);
  ExpectAt(J(3), CVector(1, 1, 0), "end");
  EXPECT_NEAR(J(3).m_Rotate.m[1][0], 1.0f, 1e-4f);  // x axis along +y
}

TEST_F(IKFixture, TheParentTurnsAtMostTwentyDegreesTowardsAFarTarget) {
  // From the parent at (-1, 0, 0) the target is straight up +y, 90 degrees
  // away and far beyond the reach extended by the parent bone.
  AM_IKEffector* e = Effector(CVector(-1, 10, 0));
  e->flags |= kEffectorMayTurnParent;
  r->SolveIK(e, 0.0f);
  const float t = 20.0f * kDeg;
  ExpectAt(J(0), CVector(-1, 0, 0), "parent");
  ExpectAt(J(1), CVector(-1 + std::cos(t), std::sin(t), 0), "upper");
  EXPECT_NEAR(J(0).m_Rotate.m[1][0], std::sin(t), 1e-4f);
  ExpectBoneLengthsKept();
}

TEST_F(IKFixture, AnIKGroupDrivesItsEffectorOntoTheMixedTransform) {
  AM_IKEffector* e = Effector(CVector());
  e->flags = 0;
  e->fadeTimer = 0.5f;
  e->fadeDuration = 1.0f;
  IKBlendDriverGroup g(r.get(), e);
  NiTransform base;
  g.GetBaseMatrix(base);
  ExpectAt(base, CVector(2, 0, 0), "base is the end joint");
  g.Apply(false);
  EXPECT_EQ(e->flags & kEffectorActive, 0u);
  EXPECT_EQ(e->fadeTimer, 0.0f);
  IKBlendDriverGroup none(r.get(), nullptr);
  none.Apply(true);  // no effector: nothing happens
}

}  // namespace
