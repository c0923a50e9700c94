/*
 * Checks the controllers that move scene nodes: what an update writes, when it runs, how records
 * load and save, and what cloning keeps. A typical test gives a controller a target and an
 * interpolator, calls Update with a time and reads the node's transform back. Record tests build
 * bytes for several file versions, or save a live scene, then load the result and compare.
 * Fixtures deriving from TransformControllerTest register the loaders for this; ApplyValue works
 * in memory and does without. A probing interpolator and two small controllers defined here make
 * calls visible or fill in virtual methods.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <string>
#include <vector>

#include "engine/animation/ni_blend_accum_transform_interpolator.h"
#include "engine/animation/ni_key_interpolators.h"
#include "engine/animation/ni_transform_controller.h"
#include "engine/animation/ni_transform_interpolator.h"
#include "engine/core/ni_node.h"
#include "engine/core/ni_stream.h"
#include "engine/core/ni_value_extra_data.h"
#include "tests/engine/core/scene_fixtures.h"
#include "tests/support/engine_scope.h"
#include "tools/lib/nif_bytes_builder.h"

namespace {

// A quarter turn about z with w first: the parts are the cosine and sine of 45 degrees. The matrix
// entry m[1][0] is 2wz = 2 * 0.7071 * 0.7071 = 1, the rotateZ expected in the table below.
const NiQuaternion kQuarterZ(0.70710678f, 0, 0, 0.70710678f);

// Remembers the times it is asked for; optionally asks for every update.
class ProbeInterpolator : public NiTransformInterpolator {
 public:
  explicit ProbeInterpolator(const NiQuatTransform& pose, bool everyUpdate = false)
      : NiTransformInterpolator(pose), everyUpdate_(everyUpdate) {}
  bool UpdateTransform(float time, NiObjectNET* target, NiQuatTransform& value) override {
    // The time is noted before forwarding, and the base gets 0 instead, so the -FLT_MAX of a
    // managed update does not reach it.
    times.push_back(time);
    return NiTransformInterpolator::UpdateTransform(0, target, value);
  }
  bool NeedsEveryUpdate() const override { return everyUpdate_; }
  std::vector<float> times;

 private:
  bool everyUpdate_;
};

// Sets the translation alone. A default NiQuatTransform writes nothing, as the NothingValid case
// expects, so rotation and scale stay as the target has them.
NiQuatTransform Translation(float x) {
  NiQuatTransform t;
  t.m_kTranslate = NiPoint3(x, 0, 0);
  return t;
}

class TransformControllerTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    NiRegisterKeyDataLoaders();
    NiRegisterTransformInterpolatorLoader();
    NiRegisterBlendInterpolatorLoaders();
    NiRegisterTransformControllerLoaders();
  }
};

// --- Writing values ---

struct ApplyCase {
  const char* name;
  NiQuatTransform value;
  NiPoint3 translate;
  float rotateZ;  // sine of the target's turn about z
  float scale;
};

void PrintTo(const ApplyCase& c, std::ostream* os) { *os << c.name; }

class ApplyValue : public EngineTest, public ::testing::WithParamInterface<ApplyCase> {};

TEST_P(ApplyValue, OnlyValidPartsAreWritten) {
  const ApplyCase& c = GetParam();
  NiPointer<NiNode> node = new NiNode;
  // These starting values differ from those in the table's poses, so a part that is left alone
  // shows as 9, 9, 9 or 3.
  node->SetTranslate(NiPoint3(9, 9, 9));
  node->SetScale(3);
  NiPointer<NiTransformController> controller = new NiTransformController;
  controller->SetInterpolator(new NiTransformInterpolator(c.value));
  controller->SetTarget(node);
  controller->RecomputeKeyTimeRange();  // a pose spans 0 to 0
  controller->Update(1);
  EXPECT_EQ(node->GetTranslate(), c.translate);
  EXPECT_NEAR(node->GetRotate().m[1][0], c.rotateZ, 1e-6f);
  EXPECT_EQ(node->GetScale(), c.scale);
}

// An invalid part keeps the starting value: OnlyRotation changes m[1][0] to 1 while the position
// stays 9, 9, 9 and the scale 3. A scale of -2 is written as 2.
INSTANTIATE_TEST_SUITE_P(
    Table, ApplyValue,
    ::testing::Values(ApplyCase{"Everything", NiQuatTransform(NiPoint3(1, 2, 3), kQuarterZ, 2),
                                NiPoint3(1, 2, 3), 1, 2},
                      ApplyCase{"OnlyRotation",
                                NiQuatTransform(NiInterpolator::INVALID_POINT3, kQuarterZ,
                                                NiQuatTransform::INVALID),
                                NiPoint3(9, 9, 9), 1, 3},
                      ApplyCase{"NegativeScaleIsItsSize",
                                NiQuatTransform(NiInterpolator::INVALID_POINT3,
                                                NiInterpolator::INVALID_QUATERNION, -2),
                                NiPoint3(9, 9, 9), 0, 2},
                      ApplyCase{"NothingValid", NiQuatTransform(), NiPoint3(9, 9, 9), 0, 3}),
    [](const ::testing::TestParamInfo<ApplyCase>& info) { return std::string(info.param.name); });

// --- The update frame ---

TEST_F(TransformControllerTest, UpdatesFollowActivityTimeAndManager) {
  NiPointer<NiNode> node = new NiNode;
  NiPointer<NiTransformController> controller = new NiTransformController;
  controller->SetTarget(node);
  controller->SetBeginKeyTime(0);
  controller->SetEndKeyTime(10);
  // This raw pointer takes no reference: the probe lives as long as the controller keeps it, and
  // must not be read after eager takes its place.
  auto* probe = new ProbeInterpolator(Translation(1));
  controller->SetInterpolator(probe);
  controller->Update(2);
  controller->Update(2);  // same time: skipped
  EXPECT_EQ(probe->times, std::vector<float>({2}));
  controller->SetActive(false);
  controller->Update(3);  // inactive: skipped
  EXPECT_EQ(probe->times.size(), 1u);
  // The controller is still inactive here. Manager control overrides both that and the skip for a
  // repeated time, so two calls at 3 add two entries of -FLT_MAX.
  controller->SetManagerControlled(true);
  controller->Update(3);
  controller->Update(3);  // a manager's controller runs every time, with no time of its own
  EXPECT_EQ(probe->times, std::vector<float>({2, -FLT_MAX, -FLT_MAX}));

  auto* eager = new ProbeInterpolator(Translation(1), true);
  controller->SetManagerControlled(false);
  controller->SetInterpolator(eager);
  controller->Update(4);  // inactive, but the interpolator asks for every update
  EXPECT_EQ(eager->times.size(), 1u);
}

TEST_F(TransformControllerTest, SlotsPosesBlendsAndRanges) {
  NiPointer<NiNode> node = new NiNode;
  node->SetTranslate(NiPoint3(1, 2, 3));
  node->SetScale(2);
  NiPointer<NiTransformController> controller = new NiTransformController;
  controller->SetTarget(node);
  // With one target there is one slot: it has no ID, and a name it does not know still maps to
  // index 0. The multi-target controller further down does look names up.
  EXPECT_EQ(controller->GetInterpolatorCount(), 1);
  EXPECT_EQ(controller->GetInterpolatorID(0), nullptr);
  EXPECT_EQ(controller->GetInterpolatorIndex("anything"), 0);
  EXPECT_TRUE(controller->TargetIsRequiredType());

  // The pose is filled from the target's transform at the time of the call. After the node moves
  // to 4, 5, 6, CopyTargetValueToPose brings the same object up to date.
  NiPointer<NiInterpolator> pose = controller->MakePoseInterpolator(0);
  auto* transformPose = NiDynamicCast<NiTransformInterpolator>(pose.Get());
  ASSERT_NE(transformPose, nullptr);
  EXPECT_EQ(transformPose->GetPoseValue().m_kTranslate, NiPoint3(1, 2, 3));
  EXPECT_EQ(transformPose->GetPoseValue().m_kRotate, NiQuaternion(1, 0, 0, 0));
  EXPECT_EQ(transformPose->GetPoseValue().m_fScale, 2.0f);

  node->SetTranslate(NiPoint3(4, 5, 6));
  controller->CopyTargetValueToPose(transformPose, 0);
  EXPECT_EQ(transformPose->GetPoseValue().m_kTranslate, NiPoint3(4, 5, 6));
  NiPointer<NiFloatInterpolator> other = new NiFloatInterpolator(1.0f);
  // An interpolator of the wrong kind is left as it was, so the float pose keeps its 1.
  controller->CopyTargetValueToPose(other, 0);
  EXPECT_EQ(other->GetPoseValue(), 1.0f);
  EXPECT_TRUE(controller->AcceptsInterpolator(transformPose, 0));
  EXPECT_FALSE(controller->AcceptsInterpolator(other, 0));

  // The arguments are slot, manager control, accumulation, weight threshold and array size. The
  // third picks the class: false gives the plain blend, true the accumulating one.
  NiPointer<NiBlendInterpolator> plain = controller->MakeBlendInterpolator(0, true, false, 0.5f, 3);
  EXPECT_TRUE(plain->IsExactKindOf(&NiBlendTransformInterpolator::ms_RTTI));
  EXPECT_TRUE(plain->GetManagerControlled());
  EXPECT_EQ(plain->GetArraySize(), 3);
  EXPECT_EQ(plain->GetWeightThreshold(), 0.5f);
  NiPointer<NiBlendInterpolator> accum = controller->MakeBlendInterpolator(0, true, true, 0, 2);
  EXPECT_TRUE(accum->IsExactKindOf(&NiBlendAccumTransformInterpolator::ms_RTTI));

  // Key range from the interpolator, kept while a manager drives.
  auto* keyed = new NiTransformInterpolator(new NiTransformData);
  // The data has no keys, so the range is 0 to 0. The begin time of 4 set afterwards is a marker:
  // a recompute that took effect under a manager would put it back to 0.
  controller->SetInterpolator(keyed);
  controller->RecomputeKeyTimeRange();
  EXPECT_EQ(controller->GetBeginKeyTime(), 0.0f);
  EXPECT_EQ(controller->GetEndKeyTime(), 0.0f);
  controller->SetBeginKeyTime(4);
  controller->SetManagerControlled(true);
  controller->RecomputeKeyTimeRange();
  EXPECT_EQ(controller->GetBeginKeyTime(), 4.0f);
}

// --- Records ---

void TimeControllerPart(NifBytes& b, uint16_t flags, uint32_t target) {
  b.U32(kNifNullLink).U16(flags).F32(1).F32(0).F32(0).F32(2).U32(target);
}

// managedByte and oldData choose the record layout. The test does not derive them from the
// version, so a new row must set them to agree with it.
struct RecordCase {
  const char* name;
  uint32_t version;
  bool managedByte;
  bool oldData;
  uint16_t flags;
  bool wantManaged;
};

void PrintTo(const RecordCase& c, std::ostream* os) { *os << c.name; }

class TransformControllerRecords : public TransformControllerTest,
                                   public ::testing::WithParamInterface<RecordCase> {};

TEST_P(TransformControllerRecords, LoadAcrossVersions) {
  const RecordCase& c = GetParam();
  NifFileSpec spec;
  const uint32_t v = c.version;
  spec.version = v;
  // The four bytes of the version, high to low, become the dotted text: 0x0A01006A gives
  // 10.1.0.106.
  spec.headerLine = "Zuridoze File Format, Version " + std::to_string(v >> 24) + "." +
                    std::to_string((v >> 16) & 0xFF) + "." + std::to_string((v >> 8) & 0xFF) + "." +
                    std::to_string(v & 0xFF);
  spec.classes = {"NiTransformController", "NiTransformInterpolator", "NiTransformData"};
  const bool groups = v <= NifVersion(10, 1, 0, 113);
  NifBytes controller;
  if (groups) controller.U32(0);
  TimeControllerPart(controller, c.flags, kNifNullLink);
  if (c.managedByte) controller.U8(1);
  // Link 1 is the second entry of spec.objects. Its class is entry 1 or 2 of spec.classes,
  // depending on whether it is an interpolator or key data.
  controller.U32(1);  // the interpolator, or the old key data
  NifBytes second;
  if (groups) second.U32(0);
  if (c.oldData) {
    // Key data: one translation key (linear), no rotation, no scale.
    second.U32(0).U32(1).U32(1).F32(0).F32(5).F32(6).F32(7).U32(0);
    spec.objects = {{0, controller.Bytes()}, {2, second.Bytes()}};
  } else {
    second.F32(5).F32(6).F32(7).F32(1).F32(0).F32(0).F32(0).F32(1);
    if (v < NifVersion(10, 1, 0, 110)) second.U8(1).U8(1).U8(1);
    second.U32(kNifNullLink);
    spec.objects = {{0, controller.Bytes()}, {1, second.Bytes()}};
  }
  spec.top = {0};
  const std::vector<uint8_t> bytes = BuildNifFile(spec);
  NiStream in;
  ASSERT_TRUE(in.LoadFromBuffer(bytes.data(), uint32_t(bytes.size())));
  EXPECT_EQ(in.GetErrorCode(), 0u);
  auto* loaded = NiDynamicCast<NiTransformController>(in.GetObjectAt(0));
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(loaded->GetManagerControlled(), c.wantManaged);
  // For the old layout the link led to key data, so the interpolator found here was made while
  // loading.
  auto* interp = NiDynamicCast<NiTransformInterpolator>(loaded->GetInterpolator());
  ASSERT_NE(interp, nullptr);
  // The old single key was folded into a pose.
  EXPECT_EQ(interp->GetData(), nullptr);
  EXPECT_EQ(interp->GetPoseValue().m_kTranslate, NiPoint3(5, 6, 7));
  EXPECT_EQ(loaded->GetFlags() & NiTimeController::COMPUTE_SCALED_TIME_MASK,
            NiTimeController::COMPUTE_SCALED_TIME_MASK);

  NiPointer<NiObject> again = LoadScene(SaveScene(loaded));
  ASSERT_NE(again, nullptr);
  EXPECT_TRUE(again->IsEqualTo(loaded));
}

INSTANTIATE_TEST_SUITE_P(
    Table, TransformControllerRecords,
    ::testing::Values(
        RecordCase{"Current", NifVersion(20, 3, 0, 9), false, false, 0x6C, true},
        RecordCase{"FlagsWordCarriesTheBit", NifVersion(10, 1, 0, 109), false, false, 0x6C, true},
        RecordCase{"SeparateManagedByte", NifVersion(10, 1, 0, 106), true, false, 0x4C, true},
        RecordCase{"OldKeyDataIsWrappedAndTheBitCleared", NifVersion(10, 1, 0, 103), false, true,
                   0x6C, false}),
    [](const ::testing::TestParamInfo<RecordCase>& info) { return std::string(info.param.name); });

// --- Several targets ---

NiNode* Named(const char* name) {
  auto* n = new NiNode;
  n->SetName(name);
  // A multi-target controller passes over targets without SELECTIVE_UPDATE, as MultiTargetSlots
  // shows, so nodes that are to be driven need the flag. The cast narrows the int that | yields.
  n->SetFlags(uint16_t(n->GetFlags() | NiAVObject::SELECTIVE_UPDATE));
  return n;
}

TEST_F(TransformControllerTest, MultiTargetSlots) {
  NiPointer<NiNode> root = Named("root");
  NiNode* a = Named("Bip01");
  NiNode* b = Named("Bip02");
  root->AttachChild(a);
  root->AttachChild(b);
  NiPointer<NiMultiTargetTransformController> multi = new NiMultiTargetTransformController;
  EXPECT_EQ(multi->AddTarget(a), NiInterpController::INVALID_INDEX);  // no slots yet
  multi->SetTargetCount(3);
  // Slots are filled in order, so a gets 0 and b gets 1. Adding also marks the node as driven by a
  // sequence.
  EXPECT_EQ(multi->AddTarget(a), 0);
  EXPECT_EQ(multi->AddTarget(b), 1);
  EXPECT_TRUE(a->GetFlags() & NiAVObject::DRIVEN_BY_SEQUENCE);
  EXPECT_EQ(multi->GetInterpolatorIndex("Bip02"), 1);
  EXPECT_EQ(multi->GetInterpolatorIndex("bip02"), NiInterpController::INVALID_INDEX);
  EXPECT_EQ(multi->GetInterpolatorIndex(nullptr), NiInterpController::INVALID_INDEX);
  EXPECT_STREQ(multi->GetInterpolatorID(0), "Bip01");
  EXPECT_EQ(multi->GetInterpolatorID(2), nullptr);
  // The slot already has a blend interpolator, so the call returns that one instead of creating
  // another.
  EXPECT_EQ(multi->MakeBlendInterpolator(1, false, true, 0, 2), multi->GetInterpolator(1));
  EXPECT_EQ(multi->AddTarget(root), 2);
  EXPECT_EQ(multi->AddTarget(root), NiInterpController::INVALID_INDEX);  // full
  multi->SetTarget(root);

  // Each slot's blend writes its target every call, time changed or not;
  // a target switched off keeps its transform.
  auto* blend = static_cast<NiBlendTransformInterpolator*>(multi->GetInterpolator(0));
  blend->AddInterpolator(new NiTransformInterpolator(Translation(4)), 1, 0, 1);
  static_cast<NiBlendInterpolator*>(multi->GetInterpolator(1))
      ->AddInterpolator(new NiTransformInterpolator(Translation(5)), 1, 0, 1);
  b->SetFlags(uint16_t(b->GetFlags() & ~NiAVObject::SELECTIVE_UPDATE));
  multi->Update(1);
  EXPECT_EQ(a->GetTranslate().x, 4.0f);
  EXPECT_EQ(b->GetTranslate().x, 0.0f);
  // The reset to 0 makes a skipped write visible. An unmanaged single-target controller would
  // ignore the repeated time of 1, but here the blend writes 4 again.
  a->SetTranslate(NiPoint3(0, 0, 0));
  multi->Update(1);
  EXPECT_EQ(a->GetTranslate().x, 4.0f);
  multi->RecomputeKeyTimeRange();
  EXPECT_EQ(multi->GetBeginKeyTime(), 0.0f);
  EXPECT_EQ(multi->GetEndKeyTime(), 0.0f);
}

TEST_F(TransformControllerTest, MultiTargetRecordsAndClones) {
  NiPointer<NiNode> root = Named("root");
  NiNode* a = Named("a");
  root->AttachChild(a);
  NiPointer<NiNode> stranger = Named("stranger");
  NiPointer<NiMultiTargetTransformController> multi = new NiMultiTargetTransformController;
  multi->SetTargetCount(2);
  multi->AddTarget(a);
  multi->AddTarget(stranger);  // not under the controller's target
  multi->SetTarget(root);

  NiStream out;
  // Both nodes go into the file, so the null target 1 after loading comes from stranger lying
  // outside the controller's target, not from a node that was not saved.
  out.InsertObject(root);
  out.InsertObject(stranger);
  uint8_t* buffer = nullptr;
  uint32_t size = 0;
  ASSERT_TRUE(out.SaveToBuffer(buffer, size));
  NiStream in;
  ASSERT_TRUE(in.LoadFromBuffer(buffer, size));
  // SaveToBuffer leaves the buffer to the caller, who frees it with NiMemFree. The loaded objects
  // are read afterwards, so they must not point into it.
  NiMemFree(buffer);
  auto* loadedRoot = NiDynamicCast<NiNode>(in.GetObjectAt(0));
  ASSERT_NE(loadedRoot, nullptr);
  auto* loaded = NiDynamicCast<NiMultiTargetTransformController>(loadedRoot->GetControllers());
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(loaded->GetInterpolatorCount(), 2);
  EXPECT_EQ(loaded->GetTargetAt(0), loadedRoot->GetAt(0));
  EXPECT_EQ(loaded->GetTargetAt(1), nullptr);

  // Saved without its own target, it writes no targets: they could not be
  // kept on reading.
  NiPointer<NiObject> alone = LoadScene(SaveScene(multi));
  auto* aloneMulti = NiDynamicCast<NiMultiTargetTransformController>(alone.Get());
  ASSERT_NE(aloneMulti, nullptr);
  EXPECT_EQ(aloneMulti->GetInterpolatorCount(), 2);
  EXPECT_EQ(aloneMulti->GetTargetAt(0), nullptr);
  // The loaded controller has already lost its targets, and multi writes none when saved by
  // itself, so both saves must give the same bytes.
  EXPECT_EQ(SaveScene(aloneMulti), SaveScene(multi));

  // Cloning redirects links that lead into the cloned tree: the controller's target becomes copy
  // and slot 0 its child. The node stranger is outside that tree, so slot 1 is null.
  NiPointer<NiNode> copy = NiDynamicCast<NiNode>(root->Clone());
  ASSERT_NE(copy, nullptr);
  auto* cloned = NiDynamicCast<NiMultiTargetTransformController>(copy->GetControllers());
  ASSERT_NE(cloned, nullptr);
  EXPECT_NE(cloned, multi.Get());
  EXPECT_EQ(cloned->GetTarget(), copy.Get());
  EXPECT_EQ(cloned->GetTargetAt(0), copy->GetAt(0));
  EXPECT_EQ(cloned->GetTargetAt(1), nullptr);  // not cloned
}

// --- Roll ---

TEST_F(TransformControllerTest, RollAddsUpAboutZ) {
  NiPointer<NiNode> node = new NiNode;
  NiPointer<NiRollController> roll = new NiRollController;
  roll->SetBeginKeyTime(0);
  roll->SetEndKeyTime(10);
  // Keys are allocated through the operation table, so the array fits its content and type. The
  // LINEAR given to ReplaceKeys must agree with this row.
  const NiKeyOperations& row = NiKeyOperationTable::Row(NiKeyContent::FLOAT, NiKeyType::LINEAR);
  NiKey* keys = row.NewArray(1);
  static_cast<NiFloatKey*>(keys)->m_fTime = 0;
  static_cast<NiFloatKey*>(keys)->m_fValue = 0.5f;
  auto* data = new NiFloatData;
  data->ReplaceKeys(keys, 1, NiKeyType::LINEAR);
  roll->SetFloatData(data);
  roll->SetTarget(node);
  EXPECT_TRUE(roll->TargetIsRequiredType());
  // The single key gives 0.5 radians at both times, and an update that runs adds it to the node's
  // turn. The repeated 2 is skipped, so the total is 0.5 + 0.5 = 1; a third roll would make it
  // 1.5.
  roll->Update(1);
  roll->Update(2);
  roll->Update(2);
  EXPECT_NEAR(node->GetRotate().m[1][0], std::sin(1.0f), 1e-6f);
  EXPECT_NEAR(node->GetRotate().m[0][0], std::cos(1.0f), 1e-6f);

  NiPointer<NiRollController> copy = NiDynamicCast<NiRollController>(roll->Clone());
  ASSERT_NE(copy, nullptr);
  ASSERT_NE(copy->GetFloatData(), nullptr);
  EXPECT_NE(copy->GetFloatData(), roll->GetFloatData());
  EXPECT_TRUE(copy->GetFloatData()->IsEqualTo(roll->GetFloatData()));
  EXPECT_EQ(copy->GetTarget(), nullptr);  // its target was not cloned

  NiPointer<NiRollController> empty = new NiRollController;
  NiPointer<NiNode> still = new NiNode;
  empty->SetTarget(still);
  empty->Update(1);  // no keys: the empty evaluation's 0
  EXPECT_EQ(still->GetRotate().m[0][0], 1.0f);
}

// --- The value-kind bases and extra data ---

class TestFloatController : public NiFloatInterpController {
 public:
  // A test changes this between calls to see that the value is read afresh: 3 for
  // MakePoseInterpolator, then 4 for CopyTargetValueToPose.
  float targetValue = 3;
  bool AcceptsTarget(const NiObjectNET* target) const override { return target != nullptr; }
  void GetTargetFloatValue(float& value) const override { value = targetValue; }
  void Update(float) override {}
};

// A concrete controller with RTTI and cloning, which the test by name needs: NiDynamicCast has to
// pick it out of a controller list, and a cloned node has to get controllers of this same type.
class TestExtraDataController : public NiExtraDataController {
  NiDeclareRTTI;

 public:
  static NiObject* CreateObject() { return new TestExtraDataController; }
  void Update(float) override {}
  NiInterpolator* MakePoseInterpolator(uint16_t) override { return new NiFloatInterpolator(); }
  void CopyTargetValueToPose(NiInterpolator*, uint16_t) override {}
  NiBlendInterpolator* MakeBlendInterpolator(uint16_t, bool m, bool, float w, uint8_t n) override {
    return new NiBlendFloatInterpolator(m, w, n);
  }
  bool AcceptsInterpolator(const NiInterpolator* i, uint16_t) const override {
    return i && i->ProducesFloat();
  }
  NiObject* CreateClone(NiCloningContext& context) override {
    auto* clone = new TestExtraDataController;
    // CopyMembers carries over the inherited state, including the extra data name by which the
    // test finds the clone.
    CopyMembers(clone, context);
    return clone;
  }
};
NiImplementRTTI(TestExtraDataController, NiExtraDataController);

TEST_F(TransformControllerTest, TypedBasesMakeTheirKinds) {
  NiPointer<TestFloatController> controller = new TestFloatController;
  NiPointer<NiInterpolator> pose = controller->MakePoseInterpolator(0);
  ASSERT_TRUE(pose->IsExactKindOf(&NiFloatInterpolator::ms_RTTI));
  EXPECT_EQ(static_cast<NiFloatInterpolator*>(pose.Get())->GetPoseValue(), 3.0f);
  controller->targetValue = 4;
  controller->CopyTargetValueToPose(pose, 0);
  EXPECT_EQ(static_cast<NiFloatInterpolator*>(pose.Get())->GetPoseValue(), 4.0f);
  // Accumulation is asked for, yet the float base still returns its plain blend.
  NiPointer<NiBlendInterpolator> blend = controller->MakeBlendInterpolator(0, true, true, 0, 2);
  EXPECT_TRUE(blend->IsExactKindOf(&NiBlendFloatInterpolator::ms_RTTI));
  NiPointer<NiInterpolator> flag = new NiBoolInterpolator(true);
  EXPECT_FALSE(controller->AcceptsInterpolator(flag, 0));
  EXPECT_TRUE(controller->AcceptsInterpolator(pose, 0));
}

TEST_F(TransformControllerTest, ExtraDataControllersFindTheirDataByName) {
  NiPointer<NiNode> root = Named("root");
  root->AddExtraData("Weight", new NiFloatExtraData(1));
  root->AddExtraData("Other", new NiFloatExtraData(2));
  NiPointer<TestExtraDataController> weight = new TestExtraDataController;
  NiPointer<TestExtraDataController> other = new TestExtraDataController;
  // The name decides which extra data a controller drives, so it is set before SetTarget. Without
  // a name the target is refused.
  weight->SetExtraDataName("Weight");
  other->SetExtraDataName("Other");
  EXPECT_TRUE(weight->AcceptsTarget(root));
  NiPointer<TestExtraDataController> nameless = new TestExtraDataController;
  EXPECT_FALSE(nameless->AcceptsTarget(root));
  weight->SetTarget(root);
  other->SetTarget(root);
  // Two controllers of one class share this node, so their IDs must differ as text to tell them
  // apart.
  EXPECT_STRNE(weight->GetControllerID(), other->GetControllerID());
  EXPECT_EQ(weight->GetExtraData(), root->GetExtraData("Weight"));

  NiPointer<NiNode> copy = NiDynamicCast<NiNode>(root->Clone());
  ASSERT_NE(copy, nullptr);
  TestExtraDataController* cloned = nullptr;
  for (NiTimeController* c = copy->GetControllers(); c; c = c->GetNext())
    if (auto* e = NiDynamicCast<TestExtraDataController>(c))
      if (e->GetExtraDataName() == NiFixedString("Weight")) cloned = e;
  ASSERT_NE(cloned, nullptr);
  // The cloned controller must use the copy's extra data; if it kept root's, driving the copy
  // would change root.
  EXPECT_EQ(cloned->GetExtraData(), copy->GetExtraData("Weight"));
  EXPECT_NE(cloned->GetExtraData(), root->GetExtraData("Weight"));

  NiViewerStringsArray lines;
  nameless->AddDescriptionStrings(&lines);
  std::vector<std::string> got;
  for (uint32_t i = 0; i < lines.GetSize(); ++i) got.emplace_back(lines.GetAt(i));
  // The name has to be the last line of the description, while the manager flag may stand anywhere
  // in it.
  EXPECT_EQ(got.back(), "Extra Data Name = NULL");
  EXPECT_NE(std::find(got.begin(), got.end(), "IsManagerControlled = false"), got.end());
}

}  // namespace
