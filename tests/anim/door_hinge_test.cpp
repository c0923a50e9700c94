// A door turns about joint 1 of its posed hierarchy, the carnival curtain about joint 10; a
// door without that joint keeps its own position as the hinge.
#include <gtest/gtest.h>

#include <memory>

#include "anim/am_renobj.h"
#include "anim/anim_provider.h"
#include "world/entities/pools.h"
#include "world/entities/prop_anim.h"
#include "world/models/model_info.h"
#include "world/models/panim_model_info.h"

namespace {
// Runs the hinge lookup over one shared pose, changing the door's model index and the joint count
// from row to row. A hinge is reported only when the wanted joint's index is below the count.
TEST(DoorHinge, TheHingeIsTheDoorsJointOneOrTheCurtainsJointTen) {
  constexpr int32_t kDoorModel = 6601, kCurtainModel = 6602;
  CPools::Initialise();
  CModelInfo::Initialise();
  ASSERT_NE(CModelInfo::AddPAnimModel(kDoorModel, "hinge_door"), nullptr);
  ASSERT_NE(CModelInfo::AddPAnimModel(kCurtainModel, "CarnCurt"), nullptr);
  auto pose = std::make_unique<AM_PoseHierarchy>();
  pose->jointCount = 11;
  // The x of each joint equals its index, so the x of the hinge tells which joint was read.
  for (uint32_t i = 0; i < pose->jointCount; ++i)
    pose->joints[i].m_Translate = NiPoint3(static_cast<float>(i), 2.0f, 3.0f);
  auto model = std::make_unique<AM_RenObj>();
  model->flags |= kRenObjRegistered;
  model->poseHierarchy = pose.get();
  AnimationProvider anim;
  const struct {
    const char* name;
    int32_t modelIndex;
    uint32_t joints;
    bool found;
    float x;
  } rows[] = {{"a door", kDoorModel, 11, true, 1.0f},
              {"the curtain", kCurtainModel, 11, true, 10.0f},
              {"the curtain short of joint 10", kCurtainModel, 10, false, 0.0f},
              {"a door of one joint", kDoorModel, 1, false, 0.0f}};
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    auto* door = new CPropAnim(r.modelIndex, nullptr);
    door->SetModelIndexNoCreate(r.modelIndex);
    // Only the count shrinks; the joint data stays in the array. With a count of 10 the last index
    // is 9, so the curtain's joint 10 must be refused although its translation is still there.
    pose->jointCount = r.joints;
    door->animModel = model.get();
    // No joint has an x of -7, so finding it afterwards shows that a failed lookup left the output
    // alone.
    CVector hinge(-7.0f, -7.0f, -7.0f);
    EXPECT_EQ(anim.DoorHinge(door, hinge), r.found);
    EXPECT_FLOAT_EQ(hinge.x, r.found ? r.x : -7.0f);
    // The rows share the instance and the unique_ptr owns it, so the door lets go of it before
    // being deleted.
    door->animModel = nullptr;
    delete door;
  }
  auto* bare = new CPropAnim(kDoorModel, nullptr);
  CVector hinge;
  EXPECT_FALSE(anim.DoorHinge(bare, hinge));
  EXPECT_FALSE(anim.DoorHinge(nullptr, hinge));
  delete bare;
  CModelInfo::ShutDown();
  CPools::ShutDown();
}
}  // namespace
