/*
 * Checks how cutscene objects and bike attachments get their position, their render object and
 * their model references. A cutscene object is placed by ProcessControl, either from an attached
 * frame or, without one, from an animated joint that the animation service reports. The two paths
 * treat the sector lists differently: following a frame leaves the links alone, while following a
 * joint links the object anew. Services are replaced through scoped guards, so each replacement
 * lasts only for its block.
 */
#include "render/objects/entity_draw_test_control.h"
#include "world/entities/cutscene_object.h"

#include <gtest/gtest.h>

#include "render/objects/rw_objects.h"
#include "tests/support/world_fixture.h"
#include "world/entities/bike_attachment.h"

namespace {

class CutsceneObjectTest : public WorldTest {
 protected:
  // The atomic gives SetModel and SetModelIndex something to create a render object from.
  void SetUp() override {
    WorldTest::SetUp();
    AddSphereModel(60, 1.0f);
    model_ = static_cast<CSimpleModelInfo*>(CModelInfo::GetModelInfo(60));
    model_->SetAtomic(RwMeshInstance::Create("m60"));
  }
  CSimpleModelInfo* model_ = nullptr;
};

TEST_F(CutsceneObjectTest, ConstructionAndPool) {
  auto* c = new CCutsceneObject;
  ASSERT_NE(c, nullptr);
  EXPECT_TRUE(CPools::GetCutSceneObjectPool()->Contains(c));
  EXPECT_EQ(c->GetStatus(), 2);
  EXPECT_FALSE(c->GetFlag(kEfCollidable));
  EXPECT_TRUE(c->GetFlag(kEfCutsceneObject));
  EXPECT_EQ(c->creatorKind, 4);
  EXPECT_EQ(c->jointIndex, -1);
  EXPECT_EQ(c->animModel, &c->model);
  int32_t kind = -1, slot = -1;
  CPools::GetEntityPoolSlot(c, kind, slot);
  EXPECT_EQ(kind, kPoolKindCutsceneObject);
  EXPECT_EQ(slot, 0);
  delete c;
}

// The child's world position is the sum of both translations, (100, 5, 0). The object takes it but
// stays listed in the sector of (10, 10), so its sector does not tell where it is while a frame
// carries it.
TEST_F(CutsceneObjectTest, AttachedToAFrameFollowsItWithoutReAdding) {
  auto* c = new CCutsceneObject;
  c->SetModelIndexNoCreate(60);
  c->SetPositionXYZ(10.0f, 10.0f, 0.0f);
  CWorld::Add(c);
  RwTransformFrame* parent = RwTransformFrame::Create("parent");
  RwTransformFrame* child = RwTransformFrame::Create("child");
  RwTransformFrame::AddChild(parent, child);
  parent->transform.translation = CVector(100.0f, 0.0f, 0.0f);
  child->transform.translation = CVector(0.0f, 5.0f, 0.0f);
  c->attachedFrame = child;
  const int32_t nodes = Used(CPools::GetPtrNodePool());
  plat::ClearRecordedCalls();
  c->ProcessControl();
  EXPECT_FLOAT_EQ(c->GetPosition().x, 100.0f);
  EXPECT_FLOAT_EQ(c->GetPosition().y, 5.0f);
  EXPECT_EQ(Used(CPools::GetPtrNodePool()), nodes);
  EXPECT_EQ(GetPtrNodeEntity(GetSector(18, 18)->lists[kSectorListObjects]), c);
  // With localTransform set, PreRender takes the child's own translation without the parent's, so
  // x becomes 0 instead of 100.
  c->localTransform = 1;
  c->PreRender();
  EXPECT_FLOAT_EQ(c->GetPosition().x, 0.0f);
  RwTransformFrame::DestroyHierarchy(parent);
  // The object does not own the frame, so its pointer is cleared once the hierarchy is gone.
  c->attachedFrame = nullptr;
}

TEST_F(CutsceneObjectTest, WithoutAFrameMovesToItsJointAndReLinks) {
  struct Joints : AnimationService {
    bool AnimatedJointPosition(CEntity*, int32_t joint, CVector& out) override {
      // Only joint 3 gives x = 210, which shows that the object's own jointIndex reached the
      // service.
      out = CVector(joint == 3 ? 210.0f : 0.0f, 210.0f, 1.0f);
      return true;
    }
  } joints;
  ScopedService<AnimationService> guard{&joints};
  auto* c = new CCutsceneObject;
  c->SetModelIndexNoCreate(60);
  c->jointIndex = 3;
  c->SetPositionXYZ(10.0f, 10.0f, 0.0f);
  CWorld::Add(c);
  c->ProcessControl();
  EXPECT_FLOAT_EQ(c->GetPosition().x, 210.0f);
  // The old sector must be empty and the new one filled. From 10 to 210 the object moves four
  // sectors along each axis.
  EXPECT_EQ(GetSector(18, 18)->lists[kSectorListObjects], nullptr);
  EXPECT_EQ(GetPtrNodeEntity(GetSector(22, 22)->lists[kSectorListObjects]), c);
}

TEST_F(CutsceneObjectTest, HiddenCutsceneObjectDrawsNothing) {
  auto* c = new CCutsceneObject;
  c->SetModelIndex(60, true);
  ClearInterimEntityDraws();
  // The render object exists all along, so the flag alone keeps Render from drawing.
  c->SetFlag(kEfNotDrawnAsObject, true);
  c->Render();
  EXPECT_TRUE(InterimEntityDraws().empty());
  c->SetFlag(kEfNotDrawnAsObject, false);
  c->Render();
  EXPECT_EQ(InterimEntityDraws().size(), 1u);
  ClearInterimEntityDraws();
  delete c;
}

// SetModel(-1) has to undo everything SetModel did: the render object, the model index, the
// reference on the model and the attachment handle, which goes to the animation service before it
// is zeroed.
TEST_F(CutsceneObjectTest, BikeAttachmentSetModelMinusOneLeavesNothing) {
  auto* a = new CBikeAttachment;
  EXPECT_EQ(a->animModel, &a->model);
  a->SetModel(60);
  ASSERT_NE(a->rwObject, nullptr);
  EXPECT_EQ(model_->refCount, 1);
  a->attachmentHandle = 9;
  struct Detacher : AnimationService {
    void DetachAnimatedModel(CEntity*, int32_t handle) override { detachedHandle = handle; }
    int32_t detachedHandle = 0;
  } animation;
  {
    ScopedService<AnimationService> guard{&animation};
    a->SetModel(-1);
  }
  EXPECT_EQ(a->rwObject, nullptr);
  EXPECT_EQ(a->modelIndex, -1);
  EXPECT_EQ(a->attachmentHandle, 0);
  EXPECT_EQ(model_->refCount, 0);
  EXPECT_EQ(animation.detachedHandle, 9);
  // Destroyed with a model: one release only.
  a->SetModel(60);
  // The building holds a second reference, so a double release by the attachment would show as 0
  // instead of 1.
  auto* other = new CBuilding;
  other->SetModelIndex(60, true);
  EXPECT_EQ(model_->refCount, 2);
  delete a;
  EXPECT_EQ(model_->refCount, 1);
  delete other;
}

}  // namespace
