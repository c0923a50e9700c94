// Entities whose model has an animated description get their render object
// from the animated-model manager and hand it back there.
#include <gtest/gtest.h>

#include "anim/am_manager.h"
#include "anim/anim_provider.h"
#include "tests/support/anim_records.h"
#include "tests/support/world_fixture.h"
#include "world/entities/bike_attachment.h"
#include "world/entities/object.h"
#include "world/models/model_info.h"
#include "world/models/panim_model_info.h"

namespace {

constexpr int32_t kSwing = 71;

// Publishes one animated model under kSwing. The model info, the description and the clump are
// separate here, and clump_ is not yet the description's render object, so a test decides when to
// lend it.
class AnimatedEntityTest : public WorldTest {
 protected:
  ScopedProvider<AnimationService, AnimationProvider> animation_;
  void SetUp() override {
    WorldTest::SetUp();
    ResetAnimationState();
    AM_Manager::Initialise();
    info_ = CModelInfo::AddPAnimModel(kSwing, "swing");
    ASSERT_NE(info_, nullptr);
    model_ = LoadTestModel("models\\wprops\\swing", {"Seat"});
    ASSERT_NE(model_, nullptr);
    clump_ = RwClumpModel::Create("swing");
    info_->amModel = model_;
  }
  // The model info lets go of its description before the animation state is reset, so it is not
  // left pointing at it.
  void TearDown() override {
    if (info_) info_->amModel = nullptr;
    ResetAnimationState();
    RwClumpModel::Destroy(clump_);
    WorldTest::TearDown();
  }
  CPAnimModelInfo* info_ = nullptr;
  AM_Model* model_ = nullptr;
  RwClumpModel* clump_ = nullptr;
};

TEST_F(AnimatedEntityTest, TheInstanceMakesAndTakesBackTheRenderObject) {
  CBikeAttachment a;
  a.SetModel(kSwing);
  EXPECT_EQ(a.rwObject, nullptr);  // the description has no render object yet
  EXPECT_FALSE(a.model.flags & kRenObjRegistered);
  a.SetModel(-1);
  // The description only borrows the fixture's clump; the next SetModel must build its own copy
  // from it.
  model_->renderObject = clump_;
  a.SetModel(kSwing);
  ASSERT_NE(a.rwObject, nullptr);
  EXPECT_TRUE(a.model.flags & kRenObjRegistered);
  EXPECT_EQ(a.rwObject, a.model.renderObject);
  EXPECT_NE(a.model.renderObject, clump_);  // its own copy
  EXPECT_EQ(model_->refCount, 1u);
  // Counted while both the fixture's clump and the copy are alive, so a drop of exactly one means
  // that Detach freed the copy alone.
  const int32_t clumps = RwClumpModel::LiveCount();
  a.Detach();
  EXPECT_EQ(a.rwObject, nullptr);
  EXPECT_FALSE(a.model.flags & kRenObjRegistered);
  EXPECT_EQ(model_->refCount, 0u);
  EXPECT_EQ(RwClumpModel::LiveCount(), clumps - 1);
  model_->renderObject = nullptr;
}

TEST_F(AnimatedEntityTest, RootMotionGoesIntoAnObjectsMoveSpeed) {
  CObject object;
  AM_RenObj instance;
  ASSERT_EQ(AM_Manager::CreateRenObj(&instance, -1, model_, true, false), 0);
  object.animModel = &instance;
  svc::Animation().EnableRootMotion(&object);
  EXPECT_TRUE(instance.flags & kRenObjRootLocked);
  EXPECT_EQ(instance.rootMotionOut, &object.moveSpeed.x);
  // instance is declared after object and so is destroyed first; the pointer must be gone before
  // the object's destructor runs.
  object.animModel = nullptr;
}

}  // namespace
