#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/animation/ni_animation_library.h"
#include "engine/animation/ni_bspline_interpolators.h"
#include "engine/animation/ni_geom_morpher_controller.h"
#include "engine/animation/ni_key_interpolators.h"
#include "engine/animation/ni_transform_controller.h"
#include "engine/core/ni_node.h"
#include "engine/core/ni_stream.h"
#include "tests/support/engine_libraries.h"
#include "tests/support/engine_scope.h"
#include "tools/lib/demo_scenes.h"

namespace {

class AnimationLibraryTest : public EngineTest {};

TEST_F(AnimationLibraryTest, StartUpFilledTheKeyTableOnce) {
  EXPECT_FALSE(NiRegisterKeyOperations());
  EXPECT_EQ(NiKeyOperationTable::KeySize(NiKeyContent::ROT, NiKeyType::TCB) != 0, true);
}

TEST_F(AnimationLibraryTest, InitTeachesTheReaderAndShutdownForgets) {
  NiAnimationLibraryShutdown();
  EXPECT_FALSE(NiAnimationLibraryIsInitialised());
  EXPECT_EQ(NiStream::GetLoader("NiKeyframeController"), nullptr);
  NiAnimationLibraryShutdown();  // nothing to undo

  NiAnimationLibraryInit();
  NiAnimationLibraryInit();  // once only
  EXPECT_TRUE(NiAnimationLibraryIsInitialised());
  EXPECT_STREQ(NiAnimationEndKeyName(), "end");
  EXPECT_STREQ(NiAnimationStartKeyName(), "start");
  struct Made {
    const char* name;
    const NiClassRecord* record;
  };
  for (const Made& m :
       {Made{"NiKeyframeController", &NiTransformController::ms_RTTI},
        Made{"NiKeyframeData", &NiTransformData::ms_RTTI}, Made{"NiVisData", &NiBoolData::ms_RTTI},
        Made{"NiFloatInterpolator", &NiFloatInterpolator::ms_RTTI},
        Made{"NiRollController", &NiRollController::ms_RTTI},
        Made{"NiMorphData", &NiMorphData::ms_RTTI},
        Made{"NiGeomMorpherController", &NiGeomMorpherController::ms_RTTI},
        Made{"NiBSplineBasisData", &NiBSplineBasisData::ms_RTTI},
        Made{"NiBSplineCompTransformInterpolator", &NiBSplineCompTransformInterpolator::ms_RTTI}}) {
    SCOPED_TRACE(m.name);
    NiStream::CreateFunction create = NiStream::GetLoader(m.name);
    ASSERT_NE(create, nullptr);
    NiPointer<NiObject> made = create();
    EXPECT_EQ(made->GetClassRecord(), m.record);
  }

  NiAnimationLibraryShutdown();
  EXPECT_EQ(NiStream::GetLoader("NiTransformInterpolator"), nullptr);
  EXPECT_EQ(static_cast<const char*>(NiAnimationEndKeyName()), nullptr);
}

TEST_F(AnimationLibraryTest, OlderFilesLoseTheirRollControllersThroughTheTree) {
  NiPointer<NiNode> root = new NiNode;
  auto* child = new NiNode;
  root->AttachChild(child);
  NiPointer<NiTransformController> kept = new NiTransformController;
  kept->SetTarget(child);
  NiPointer<NiRollController> rootRoll = new NiRollController;
  rootRoll->SetTarget(root);
  NiPointer<NiRollController> childRoll = new NiRollController;
  childRoll->SetTarget(child);
  ASSERT_EQ(child->GetControllers(), childRoll.Get());

  NiConvertOldAnimationObject(root);
  EXPECT_EQ(root->GetControllers(), nullptr);
  EXPECT_EQ(child->GetControllers(), kept.Get());
  EXPECT_EQ(kept->GetNext(), nullptr);
  NiConvertOldAnimationObject(nullptr);  // not a scene object: nothing
}

}  // namespace

namespace {

struct MoverCase {
  const char* name;
  float time;
  float y;
};
void PrintTo(const MoverCase& c, std::ostream* os) { *os << c.name; }

class DemoMover : public EngineTest, public ::testing::WithParamInterface<MoverCase> {};

// The demo tree's moving box, read back through the library's loaders, stands
// where its keys put it at the time the scene is updated to.
TEST_P(DemoMover, StandsWhereItsKeysSay) {
  NiAnimationLibraryInit();
  const std::vector<uint8_t> bytes = BuildDemoSceneBytes(1, 1, 1, true);
  NiStream stream;
  ASSERT_TRUE(stream.LoadFromBuffer(bytes.data(), uint32_t(bytes.size())));
  NiNodePtr root = NiDynamicCast<NiNode>(stream.GetObjectAt(0));
  ASSERT_NE(root, nullptr);
  NiAVObject* mover = root->GetObjectByName(kDemoSceneMover);
  ASSERT_NE(mover, nullptr);
  root->Update(GetParam().time);
  EXPECT_NEAR(mover->GetTranslate().y, GetParam().y, 1e-5f);
  EXPECT_EQ(mover->GetTranslate().x, 16.0f);
}

INSTANTIATE_TEST_SUITE_P(
    Table, DemoMover,
    ::testing::Values(MoverCase{"AtTheStart", 0.0f, -3.0f}, MoverCase{"HalfWayOut", 0.5f, 0.0f},
                      MoverCase{"FarSide", 1.0f, 3.0f}, MoverCase{"OnTheWayBack", 1.5f, 0.0f},
                      MoverCase{"SecondLoop", 2.25f, -1.5f}),
    [](const ::testing::TestParamInfo<MoverCase>& info) { return std::string(info.param.name); });

}  // namespace
