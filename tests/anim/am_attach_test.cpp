/*
 * Checks what attaching, detaching and releasing animated instances does to the records that link
 * them. An attachment ties a carried instance to a holder and marks it as driven, while an
 * effector on a holder's IK chain may aim at another instance. Both kinds of record come from the
 * manager's limited pools, so the tests compare free counts as well as the instances' own lists.
 * Each test builds its instances from one shared model after the fixture has initialised the
 * manager.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "anim/am_manager.h"
#include "render/objects/rw_objects.h"

namespace {

NiTransform Moved(float x, float y, float z) {
  NiTransform t;
  t.m_Translate = NiPoint3(x, y, z);
  return t;
}

// Instances of a three-joint model with one IK chain (joints 0-1-2) and a
// socket on joint 2, each with a clump of its own.
struct AttachFixture : testing::Test {
  AM_Hierarchy* h = nullptr;
  AM_Model* model = nullptr;
  RwClumpModel* clump = nullptr;
  // The reset comes before Initialise so that nothing left by an earlier test counts against the
  // pools. The hierarchy, model and clump must be linked before Make, which creates instances from
  // this model.
  void SetUp() override {
    ResetAnimationState();
    AM_Manager::Initialise();
    h = AM_Manager::TakeHierarchy();
    h->jointCount = 3;
    h->groups = new AM_AnimGroup[1]();
    h->groupCount = 1;
    h->chains = new AM_IKChainRecord[1]();
    h->chainCount = 1;
    h->chains[0].upperJoint = 0;
    h->chains[0].middleJoint = 1;
    model = AM_Manager::TakeModel();
    model->hierarchy = h;
    model->socketOffsetCount = 1;
    model->socketOffsets = new AM_SocketOffSet[1];
    model->socketOffsets[0].jointIndex = 2;
    clump = RwClumpModel::Create("body");
    model->renderObject = clump;
  }
  // The animation state goes first, while the clump that the model's renderObject points to still
  // exists.
  void TearDown() override {
    ResetAnimationState();
    RwClumpModel::Destroy(clump);
  }
  // Joint j is placed at (0, 0, j), so a position read back tells which joint it came from. EXPECT
  // is used because an ASSERT cannot return from a function that has a result.
  std::unique_ptr<AM_RenObj> Make() {
    auto r = std::make_unique<AM_RenObj>();
    EXPECT_EQ(AM_Manager::CreateRenObj(r.get(), -1, model, false, false), 0);
    for (int j = 0; j < 3; ++j) r->poseHierarchy->joints[j] = Moved(0, 0, static_cast<float>(j));
    return r;
  }
};

TEST_F(AttachFixture, AFullPoolRefusesWith16AndChangesNothing) {
  auto holder = Make();
  auto carried = Make();
  std::vector<NiTransform> held(AM_Manager::kAttachmentCapacity);
  // Each attachment takes a transform and no carried instance, so one holder can use up the whole
  // pool and carried stays untouched until the refused call.
  for (NiTransform& t : held) {
    AM_Attachment* a = nullptr;
    ASSERT_EQ(AM_Manager::AttachModel(holder.get(), 0, nullptr, &a, nullptr, nullptr, &t), 0);
  }
  EXPECT_EQ(AM_Manager::FreeAttachmentCount(), 0);
  // Starts as null so that the check after the refusal shows the output pointer was not written.
  AM_Attachment* a = nullptr;
  EXPECT_EQ(AM_Manager::AttachModel(holder.get(), 0, nullptr, &a, nullptr, carried.get(), nullptr),
            16);
  EXPECT_EQ(a, nullptr);
  EXPECT_FALSE(carried->flags & kRenObjDriven);
  EXPECT_EQ(carried->holder, nullptr);
  EXPECT_EQ(holder->attachments.Count(), static_cast<uint32_t>(AM_Manager::kAttachmentCapacity));
}

TEST_F(AttachFixture, DetachingAnInstanceDestroysOnlyTheEffectorsAimingAtIt) {
  auto holder = Make();
  auto carried = Make();
  auto other = Make();
  AM_Attachment* a = nullptr;
  ASSERT_EQ(AM_Manager::AttachModel(holder.get(), 0, nullptr, &a, nullptr, carried.get(), nullptr),
            0);
  AM_IKEffector* atCarried = nullptr;
  AM_IKEffector* atOther = nullptr;
  AM_IKEffector* atNothing = nullptr;
  ASSERT_EQ(AM_Manager::CreateIKEffector(holder.get(), 0, &atCarried), 0);
  ASSERT_EQ(AM_Manager::CreateIKEffector(holder.get(), 0, &atOther), 0);
  ASSERT_EQ(AM_Manager::CreateIKEffector(holder.get(), 0, &atNothing), 0);
  atCarried->targetInstance = carried.get();
  atOther->targetInstance = other.get();
  // Counted after all three effectors are taken, so free + 1 means that exactly one came back.
  const int32_t free = AM_Manager::FreeEffectorCount();
  struct Case {
    const char* how;
    bool byRecord;
  } cases[] = {{"DetachInstance", false}, {"DetachModel", true}};
  // The first round undoes the attachment made above. The second attaches again and replaces the
  // destroyed effector, which brings the pool back to the same count, so both ways of detaching
  // must meet the same expectations. The effector without a target must survive too: a null target
  // is no match.
  for (const Case& c : cases) {
    if (c.byRecord) {
      ASSERT_EQ(
          AM_Manager::AttachModel(holder.get(), 0, nullptr, &a, nullptr, carried.get(), nullptr),
          0);
      ASSERT_EQ(AM_Manager::CreateIKEffector(holder.get(), 0, &atCarried), 0);
      atCarried->targetInstance = carried.get();
      EXPECT_EQ(AM_Manager::DetachModel(holder.get(), a), 0) << c.how;
    } else {
      EXPECT_EQ(AM_Manager::DetachInstance(holder.get(), carried.get()), 0) << c.how;
    }
    EXPECT_EQ(AM_Manager::FreeEffectorCount(), free + 1) << c.how;
    EXPECT_EQ(holder->effectors.Count(), 2u) << c.how;
    EXPECT_TRUE(holder->effectors.Find(atOther)) << c.how;
    EXPECT_TRUE(holder->effectors.Find(atNothing)) << c.how;
    EXPECT_FALSE(carried->flags & kRenObjDriven) << c.how;
  }
}

TEST_F(AttachFixture, ReleasingATargetLeavesItsAimersAtTheirLastPosition) {
  auto aimer = Make();
  auto target = Make();
  AM_IKEffector* e = nullptr;
  ASSERT_EQ(AM_Manager::CreateIKEffector(aimer.get(), 0, &e), 0);
  e->targetInstance = target.get();
  e->targetSocket = &model->socketOffsets[0];
  // This update works out targetPosition from the target's socket, giving a real position to
  // compare with after the release.
  UpdateEffectorTarget(*e, aimer.get(), 0.0f);
  const CVector last = e->targetPosition;
  ASSERT_EQ(AM_Manager::ReleaseRenObj(target.get(), false), 0);
  // Releasing the target clears both pointers in an effector that belongs to another instance. The
  // next update then has no target to follow and must keep the stored position.
  EXPECT_EQ(e->targetInstance, nullptr);
  EXPECT_EQ(e->targetSocket, nullptr);
  UpdateEffectorTarget(*e, aimer.get(), 0.0f);
  EXPECT_EQ(e->targetPosition.x, last.x);
  EXPECT_EQ(e->targetPosition.z, last.z);
}

TEST_F(AttachFixture, AttachingToAnAdvancedHolderPlacesTheInstanceThisFrame) {
  auto holder = Make();
  auto carried = Make();
  // The holder's joint 2 moves to x = 5 while the carried one starts at (0, 0, 2). z is 2 in both,
  // so x is the value that shows the instance was placed.
  holder->poseHierarchy->joints[2] = Moved(5, 0, 2);
  // Marks the holder as already advanced, the state in which attaching has to place the carried
  // instance at once.
  holder->flags |= kRenObjAdvanced;
  int posed = 0;
  carried->userData = &posed;
  // The callback captures nothing, so the counter reaches it through userData. The check asks for
  // at least one call, not an exact number.
  carried->poseCallback = [](AM_RenObj*, void* user) { ++*static_cast<int*>(user); };
  AM_Attachment* a = nullptr;
  AM_Socket* grip = &model->socketOffsets[0];
  ASSERT_EQ(AM_Manager::AttachModel(holder.get(), 0, nullptr, &a, grip, carried.get(), nullptr), 0);
  // The carried joint 2 (its grip) lies on the holder's joint 2 at once.
  const NiPoint3& t = carried->poseHierarchy->joints[2].m_Translate;
  EXPECT_NEAR(t.x, 5.0f, 1e-5f);
  EXPECT_NEAR(t.z, 2.0f, 1e-5f);
  EXPECT_GE(posed, 1);
  // Animated for the frame and driven again.
  EXPECT_TRUE(carried->flags & kRenObjAdvanced);
  EXPECT_TRUE(carried->flags & kRenObjDriven);
  EXPECT_EQ(carried->holder, holder.get());
}

}  // namespace
