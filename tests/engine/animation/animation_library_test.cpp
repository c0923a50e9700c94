/*
 * Checks what the animation library registers and how it converts older scenes. Starting it
 * teaches the stream reader a loader for each class name, and shutting it down removes them again.
 * Conversion takes one root object, walks down its children and rewrites their controller lists,
 * dropping roll controllers or turning look-at and path controllers into interpolators on
 * transform controllers. The last tests load a demo scene through those loaders and check where
 * its moving box stands at given times.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/animation/ni_animation_library.h"
#include "engine/animation/ni_bspline_interpolators.h"
#include "engine/animation/ni_geom_morpher_controller.h"
#include "engine/animation/ni_key_interpolators.h"
#include "engine/animation/ni_look_at_interpolator.h"
#include "engine/animation/ni_path_controllers.h"
#include "engine/animation/ni_path_interpolator.h"
#include "engine/animation/ni_property_controllers.h"
#include "engine/animation/ni_transform_interpolator.h"
#include "engine/animation/ni_transform_controller.h"
#include "engine/core/ni_node.h"
#include "engine/core/ni_stream.h"
#include "tests/support/engine_libraries.h"
#include "tests/support/engine_scope.h"
#include "tools/lib/demo_scenes.h"

namespace {

class AnimationLibraryTest : public EngineTest {};

TEST_F(AnimationLibraryTest, StartUpFilledTheKeyTableOnce) {
  // False means the table was already filled, so a second registration changes nothing.
  EXPECT_FALSE(NiRegisterKeyOperations());
  EXPECT_EQ(NiKeyOperationTable::KeySize(NiKeyContent::ROT, NiKeyType::TCB) != 0, true);
}

TEST_F(AnimationLibraryTest, InitTeachesTheReaderAndShutdownForgets) {
  // Shutting down first gives a known state whatever ran before, so the checks after Init show its
  // own effect.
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
  // Some names are older ones that must produce a current class: NiKeyframeController makes a
  // NiTransformController, and NiVisData a NiBoolData.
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
    // The smart pointer releases each made object at the end of its pass.
    NiPointer<NiObject> made = create();
    EXPECT_EQ(made->GetClassRecord(), m.record);
  }

  NiAnimationLibraryShutdown();
  EXPECT_EQ(NiStream::GetLoader("NiTransformInterpolator"), nullptr);
  // The cast picks the plain character pointer, since the check is for null and not for an empty
  // text.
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
  // SetTarget puts a controller at the head of its target's list, so the one attached last comes
  // first. The tests below depend on this when they lay out their lists.
  ASSERT_EQ(child->GetControllers(), childRoll.Get());

  NiConvertOldAnimationObject(root);
  EXPECT_EQ(root->GetControllers(), nullptr);
  // Only the root was passed in, so this shows that the walk reaches children and that removing
  // the head keeps the rest of the list linked.
  EXPECT_EQ(child->GetControllers(), kept.Get());
  EXPECT_EQ(kept->GetNext(), nullptr);
  NiConvertOldAnimationObject(nullptr);  // not a scene object: nothing
}

// An older file's look-at controller becomes a transform controller with a
// look-at interpolator that keeps the old keys' translation and scale, the
// roll joins it, and a path controller becomes a transform controller with
// a path interpolator in its place in the list.
TEST_F(AnimationLibraryTest, OlderControllersBecomeInterpolators) {
  NiPointer<NiNode> root = new NiNode;
  auto* child = new NiNode;
  auto* other = new NiNode;
  root->AttachChild(child);
  root->AttachChild(other);

  NiPointer<NiTransformData> data = new NiTransformData;
  // Only position keys are given, which is why the converted interpolator later has a translation
  // source but no scale source.
  NiKey* pos = NiKeyOperationTable::Row(NiKeyContent::POS, NiKeyType::LINEAR).NewArray(2);
  NiKeyAt<NiPosKey>(pos, 1, sizeof(NiPosKey))->m_fTime = 1.0f;
  data->ReplacePosKeys(pos, 2, NiKeyType::LINEAR);
  NiPointer<NiTransformController> keyed = new NiTransformController;
  keyed->SetInterpolator(new NiTransformInterpolator(data), 0);
  keyed->SetTarget(child);
  NiPointer<NiRollController> roll = new NiRollController;
  roll->SetTarget(child);
  NiPointer<NiLookAtController> lookAt = new NiLookAtController;
  lookAt->SetLookAtFlags(0x0005);  // flip, axis 2
  lookAt->SetLookAt(other);
  lookAt->SetFrequency(2.0f);
  // The attachment order matters: the look-at must end up ahead of the roll and keyed controllers
  // for this layout to be tested.
  lookAt->SetTarget(child);  // the list: look-at, roll, keyed

  NiPointer<NiPathController> path = new NiPathController;
  path->SetPathFlags(0x0061);
  path->SetTarget(other);
  NiPointer<NiVisController> after = new NiVisController;
  after->SetTarget(other);  // the list: vis, path

  // A single call converts both children, as they hang under the same root.
  NiConvertOldAnimationObject(root);

  // The look-at found the keyed controller and took its translation keys;
  // the roll then joined the look-at interpolator.
  ASSERT_EQ(child->GetControllers(), keyed.Get());
  EXPECT_EQ(keyed->GetNext(), nullptr);
  auto* made = NiDynamicCast<NiLookAtInterpolator>(keyed->GetInterpolator(0));
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->GetLookAt(), other);
  EXPECT_EQ(made->GetLookAtFlags(), 0x0005);
  EXPECT_NE(made->GetTranslationSource(), nullptr);
  EXPECT_EQ(made->GetScaleSource(), nullptr);
  EXPECT_NE(made->GetRollSource(), nullptr);
  // The position keys were moved into the new interpolator, not copied, so the old data is left
  // with none.
  EXPECT_EQ(data->GetNumPosKeys(), 0u);

  NiTimeController* first = other->GetControllers();
  ASSERT_EQ(first, after.Get());
  // The replacement takes the path controller's place after the vis controller, so the order of
  // the list is unchanged.
  auto* moved = NiDynamicCast<NiTransformController>(first->GetNext());
  ASSERT_NE(moved, nullptr);
  EXPECT_EQ(moved->GetNext(), nullptr);
  auto* pathInterp = NiDynamicCast<NiPathInterpolator>(moved->GetInterpolator(0));
  ASSERT_NE(pathInterp, nullptr);
  // The mask leaves bit 0 out of the comparison: 0x61 & 0x7E is 0x60, so just the remaining flag
  // bits must carry over.
  EXPECT_EQ(pathInterp->GetPathFlags() & 0x7E, 0x60);
  EXPECT_EQ(moved->GetTarget(), other);
}

}  // namespace

namespace {

struct MoverCase {
  const char* name;
  float time;
  float y;
};
// GoogleTest finds this by argument lookup and prints the case name instead of the raw bytes of
// the struct.
void PrintTo(const MoverCase& c, std::ostream* os) { *os << c.name; }

class DemoMover : public EngineTest, public ::testing::WithParamInterface<MoverCase> {};

// The demo tree's moving box, read back through the library's loaders, stands
// where its keys put it at the time the scene is updated to.
TEST_P(DemoMover, StandsWhereItsKeysSay) {
  // Another test may have left the library shut down, and starting it twice is harmless, so each
  // case starts it itself.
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
  // The keys move the box along Y alone, so X must keep its value exactly.
  EXPECT_EQ(mover->GetTranslate().x, 16.0f);
}

INSTANTIATE_TEST_SUITE_P(
    Table, DemoMover,
    ::testing::Values(MoverCase{"AtTheStart", 0.0f, -3.0f}, MoverCase{"HalfWayOut", 0.5f, 0.0f},
                      MoverCase{"FarSide", 1.0f, 3.0f}, MoverCase{"OnTheWayBack", 1.5f, 0.0f},
                      MoverCase{"SecondLoop", 2.25f, -1.5f}),
    [](const ::testing::TestParamInfo<MoverCase>& info) { return std::string(info.param.name); });

}  // namespace
