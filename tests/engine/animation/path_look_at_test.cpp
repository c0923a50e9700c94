/*
 * Exercises path-following and look-at animation, both as interpolators queried directly for a
 * transform and as controllers that write to a scene node. The helpers at the top turn plain key
 * lists into key data. Path data says where to be, while percentage data turns a time into a place
 * along the path. The look-at tests share a small scene of a root with two children, whose
 * positions have to be brought up to date before anything looks at them. The closing tests send
 * whole scenes through save, load and clone, and check that links between objects end up inside
 * the new scene.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/animation/ni_key_data.h"
#include "engine/animation/ni_key_interpolators.h"
#include "engine/animation/ni_look_at_interpolator.h"
#include "engine/animation/ni_path_controllers.h"
#include "engine/animation/ni_path_interpolator.h"
#include "engine/animation/ni_transform_controller.h"
#include "engine/core/ni_av_object_palette.h"
#include "engine/core/ni_node.h"
#include "tests/engine/core/scene_fixtures.h"
#include "tests/support/engine_scope.h"

namespace {

class PathLookAtTest : public EngineTest {};

using Curve = NiPathCurve;

// Allocates the keys through the operations row for linear positions, because the distance between
// two keys is row.KeySize and not something the caller can assume. The filled array is handed to
// the new data object and is not freed here. The data object itself comes back as a raw pointer,
// so the caller has to pass it straight to an owner.
NiPosData* LinearPath(const std::vector<std::pair<float, NiPoint3>>& keys) {
  const NiKeyOperations& row = NiKeyOperationTable::Row(NiKeyContent::POS, NiKeyType::LINEAR);
  NiKey* array = row.NewArray(uint32_t(keys.size()));
  for (size_t i = 0; i < keys.size(); ++i) {
    auto* k = NiKeyAt<NiPosKey>(array, uint32_t(i), row.KeySize);
    k->m_fTime = keys[i].first;
    k->m_kValue = keys[i].second;
  }
  auto* data = new NiPosData;
  data->ReplaceKeys(array, uint32_t(keys.size()), NiKeyType::LINEAR);
  return data;
}

// Float counterpart of LinearPath, used both for percentage curves and for roll keys. The row must
// be the FLOAT one, since it decides the allocation as well as the stride that NiKeyAt steps by.
NiFloatData* LinearFloats(const std::vector<std::pair<float, float>>& keys) {
  const NiKeyOperations& row = NiKeyOperationTable::Row(NiKeyContent::FLOAT, NiKeyType::LINEAR);
  NiKey* array = row.NewArray(uint32_t(keys.size()));
  for (size_t i = 0; i < keys.size(); ++i) {
    auto* k = NiKeyAt<NiFloatKey>(array, uint32_t(i), row.KeySize);
    k->m_fTime = keys[i].first;
    k->m_fValue = keys[i].second;
  }
  auto* data = new NiFloatData;
  data->ReplaceKeys(array, uint32_t(keys.size()), NiKeyType::LINEAR);
  return data;
}

// Percentage = time, over a wide span.
NiFloatData* PercentIsTime() { return LinearFloats({{-4, -4}, {4, 4}}); }

// Compares each component on its own with an absolute tolerance, so a failure names the axis that
// is off.
void ExpectNear(const NiPoint3& got, const NiPoint3& want, float tolerance = 1e-3f) {
  EXPECT_NEAR(got.x, want.x, tolerance);
  EXPECT_NEAR(got.y, want.y, tolerance);
  EXPECT_NEAR(got.z, want.z, tolerance);
}

// Walks the object's controller list from its head and returns the first one that casts to T, or
// null. With two controllers of one type on an object, only the one nearer the head would be
// found.
template <class T>
T* FindController(NiObjectNET* object) {
  for (NiTimeController* c = object->GetControllers(); c; c = c->GetNext())
    if (auto* found = NiDynamicCast<T>(c)) return found;
  return nullptr;
}

// Shortens a point to two decimals for trace messages; snprintf cuts off whatever does not fit the
// buffer.
std::string Text(const NiPoint3& p) {
  char b[64];
  std::snprintf(b, sizeof b, "(%.2f,%.2f,%.2f)", p.x, p.y, p.z);
  return b;
}

TEST_F(PathLookAtTest, PathPositionsByKeyTimeAndByArcLength) {
  // A bend: 10 along X in the first half of the key times, 10 along Y in
  // the second. Both segments are as long, so the two searches agree.
  struct Case {
    bool constantSpeed;
    float percentage;
    NiPoint3 want;
  };
  // The two modes treat percentages outside 0 to 1 differently. By time they clamp: -1 gives the
  // first key and 3 the last. At constant speed they wrap: 1.25 becomes 0.25 and gives (5,0,0),
  // -0.25 becomes 0.75 and gives (10,5,0). Exactly 1 is not wrapped to 0 but stays at the end of
  // the path.
  const Case cases[] = {
      {false, 0.25f, {5, 0, 0}},  {false, 0.75f, {10, 5, 0}}, {false, -1.0f, {0, 0, 0}},
      {false, 3.0f, {10, 10, 0}}, {true, 1.0f, {10, 10, 0}},  {true, 0.25f, {5, 0, 0}},
      {true, 1.25f, {5, 0, 0}},   {true, -0.25f, {10, 5, 0}}, {true, 0.75f, {10, 5, 0}},
      {true, 0.0f, {0, 0, 0}},    {true, 0.5f, {10, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.constantSpeed ? "constant " : "by time ") +
                 std::to_string(c.percentage));
    // A new interpolator for each case keeps a result cached for an earlier time out of the next
    // one. The percentage curve returns its own time between -4 and 4, so the case's percentage
    // can be passed as the time below.
    NiPointer<NiPathInterpolator> path = new NiPathInterpolator(
        LinearPath({{0, {0, 0, 0}}, {0.5f, {10, 0, 0}}, {1, {10, 10, 0}}}), PercentIsTime());
    path->SetPathFlags(c.constantSpeed ? Curve::PATH_CONSTANT_SPEED : 0);
    NiQuatTransform out;
    // A marker value: it must still be there after the update, which shows that the scale was not
    // written.
    out.m_fScale = 3.0f;
    ASSERT_TRUE(path->UpdateTransform(c.percentage, nullptr, out));
    ExpectNear(out.m_kTranslate, c.want);
    // No follow: rotation and scale stay the caller's.
    EXPECT_FALSE(out.IsRotateValid());
    EXPECT_EQ(out.m_fScale, 3.0f);
  }
  // A constant-speed path of one straight segment: half way is the middle.
  NiPointer<NiPathInterpolator> line =
      new NiPathInterpolator(LinearPath({{0, {0, 0, 0}}, {7, {4, 2, 0}}}), PercentIsTime());
  line->SetPathFlags(Curve::PATH_CONSTANT_SPEED);
  // The segment from (0,0,0) to (4,2,0) has length sqrt(16 + 4). Its last key lies at time 7, so a
  // search by key time at 0.5 would land near (0.29,0.14,0); only a search by length gives the
  // middle, (2,1,0).
  EXPECT_NEAR(line->ComputeArcLengthTable(), std::sqrt(20.0f), 1e-4f);
  NiQuatTransform out;
  ASSERT_TRUE(line->UpdateTransform(0.5f, nullptr, out));
  ExpectNear(out.m_kTranslate, {2, 1, 0});
}

TEST_F(PathLookAtTest, FollowFrameAxesFlipAndBank) {
  constexpr float kAngle = 0.5f;
  struct Case {
    const char* name;
    uint16_t flags;
    // Index of the local axis laid along the motion: 0 is X, 1 is Y, 2 is Z. It is separate from
    // the column that gets checked, so a case can also look at an axis that does not follow the
    // path.
    int16_t axis;
    int column;     // which column of the rotation ...
    NiPoint3 want;  // ... points where
  };
  const uint16_t follow = Curve::PATH_FOLLOW;
  const Case cases[] = {
      {"X along motion", follow, 0, 0, {1, 0, 0}},
      {"Z along motion", follow, 2, 2, {1, 0, 0}},
      {"Y along motion", follow, 1, 1, {1, 0, 0}},
      {"flip: X against motion", uint16_t(follow | Curve::PATH_FLIP), 0, 0, {-1, 0, 0}},
      {"flip keeps Z up", uint16_t(follow | Curve::PATH_FLIP), 0, 2, {0, 0, 1}},
      {"bank keeps the tangent", uint16_t(follow | Curve::PATH_BANK), 0, 0, {1, 0, 0}},
      // A straight path has maximum curvature 0: the full angle everywhere,
      // turned as the engine's axis rotations turn.
      {"bank rolls Y",
       uint16_t(follow | Curve::PATH_BANK),
       0,
       1,
       {0, std::cos(kAngle), -std::sin(kAngle)}},
  };
  // The path runs straight along +X in every case, so the tangent is (1,0,0) at whatever time is
  // asked. Flip reverses X but keeps Z up, which makes it a half turn around Z and not a mirror
  // image. Bank rolls around the tangent: with 0.5 radians the Y column becomes about (0, 0.88,
  // -0.48) while X stays where it was.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NiPointer<NiPathInterpolator> path =
        new NiPathInterpolator(LinearPath({{0, {0, 0, 0}}, {1, {10, 0, 0}}}), PercentIsTime());
    path->SetPathFlags(c.flags);
    path->GetCurve().m_sFollowAxis = c.axis;
    // Set for all cases, including those without PATH_BANK.
    path->GetCurve().m_fMaxBankAngle = kAngle;
    NiQuatTransform out;
    ASSERT_TRUE(path->UpdateTransform(0.3f, nullptr, out));
    ASSERT_TRUE(out.IsRotateValid());
    // The columns of the rotation are the directions its local axes end up pointing in, so one
    // column answers where one axis went.
    const NiPoint3 column = NiRotationMatrixOf(out.m_kRotate).GetColumn(c.column);
    ExpectNear(column, c.want);
    // The same time again answers from the cache.
    NiQuatTransform again;
    ASSERT_TRUE(path->UpdateTransform(0.3f, nullptr, again));
    EXPECT_TRUE(again.m_kRotate == out.m_kRotate);
  }
}

TEST_F(PathLookAtTest, PathWithoutDataAnswersFalseAndKeepsOut) {
  NiPointer<NiPathInterpolator> path = new NiPathInterpolator(nullptr, PercentIsTime());
  // Starts with valid, recognisable values, so that a failed update that writes to the output
  // would be noticed.
  NiQuatTransform out(NiPoint3(1, 2, 3), NiQuaternion(1, 0, 0, 0), 2.0f);
  EXPECT_FALSE(path->UpdateTransform(0.5f, nullptr, out));
  EXPECT_EQ(out.m_kTranslate, NiPoint3(1, 2, 3));
  // Nothing produced yet: the same time answers invalid.
  path->SetPathData(LinearPath({{0, {0, 0, 0}}, {1, {1, 0, 0}}}));
  // -FLT_MAX matches the time the interpolator holds before it has produced anything. The query is
  // therefore answered from the still empty cache although path data is now present, and that
  // empty value does overwrite the output, unlike the failure above.
  EXPECT_FALSE(path->UpdateTransform(-FLT_MAX, nullptr, out));
  EXPECT_FALSE(out.IsTranslateValid());
  float begin = 0, end = 0;
  // The range comes from the percentage keys, -4 to 4, and not from the path keys, which run from
  // 0 to 1: time enters through the percentage curve.
  path->GetKeyTimeRange(begin, end);
  EXPECT_EQ(begin, -4.0f);
  EXPECT_EQ(end, 4.0f);
  // A single-key path sits on its key.
  NiPointer<NiPathInterpolator> one =
      new NiPathInterpolator(LinearPath({{0, {3, 3, 3}}}), PercentIsTime());
  for (uint16_t flags : {uint16_t(0), uint16_t(Curve::PATH_CONSTANT_SPEED | Curve::PATH_FOLLOW)}) {
    one->SetPathFlags(flags);
    NiQuatTransform at;
    // Adding the flags to the time makes the second pass ask for a new time. With 0.5 twice, the
    // second answer could come from the cache and the constant-speed and follow branch would go
    // untested.
    ASSERT_TRUE(one->UpdateTransform(0.5f + flags, nullptr, at));
    EXPECT_EQ(at.m_kTranslate, NiPoint3(3, 3, 3));
  }
}

// --- Look-at ---

struct LookScene {
  // Only the root is held by a smart pointer. The two children are raw pointers that stay valid
  // because the root owns them once attached, so they must not be used after the scene is gone.
  NiPointer<NiNode> root = new NiNode;
  NiNode* object = new NiNode;
  NiNode* target = new NiNode;
  LookScene(const NiPoint3& at) {
    root->SetName("root");
    object->SetName("object");
    target->SetName("target");
    root->AttachChild(object);
    root->AttachChild(target);
    target->SetTranslate(at);
    // Setting a translation alone changes just the local transform; this update carries it into
    // the world transform before a test looks at the target.
    root->Update(0);
  }
};

TEST_F(PathLookAtTest, LookAtTurnsTheChosenAxis) {
  struct Case {
    NiLookAtInterpolator::Axis axis;
    // Without flip the chosen axis points away from the target: with the target at (5,0,0) the X
    // column is (-1,0,0). With flip it points at the target and the column is (1,0,0).
    bool flip;
    NiPoint3 at;
    int column;
    NiPoint3 want;
  };
  // The up reference matters when the view direction is vertical, so those rows check the Y column
  // as well. The last row puts the target about 0.014 away. Looking there without flip would give
  // X near (-0.71,-0.71,0), so the expected (1,0,0) can only come from the identity.
  const Case cases[] = {
      {NiLookAtInterpolator::X, false, {5, 0, 0}, 0, {-1, 0, 0}},
      {NiLookAtInterpolator::X, true, {5, 0, 0}, 0, {1, 0, 0}},
      {NiLookAtInterpolator::Y, true, {0, 5, 0}, 1, {0, 1, 0}},
      {NiLookAtInterpolator::Z, true, {0, -5, 0}, 2, {0, -1, 0}},
      {NiLookAtInterpolator::Z, false, {3, 0, 0}, 2, {-1, 0, 0}},
      // Straight above: Y becomes the up reference.
      {NiLookAtInterpolator::Z, true, {0, 0, 5}, 2, {0, 0, 1}},
      {NiLookAtInterpolator::Z, true, {0, 0, 5}, 1, {0, 1, 0}},
      {NiLookAtInterpolator::Z, true, {0, 0, -5}, 1, {0, 1, 0}},
      // Too close to look anywhere: the identity.
      {NiLookAtInterpolator::X, false, {0.01f, 0.01f, 0}, 0, {1, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Text(c.at) + " axis " + std::to_string(c.axis) + (c.flip ? " flip" : ""));
    LookScene scene(c.at);
    NiPointer<NiLookAtInterpolator> look = new NiLookAtInterpolator(scene.target, c.axis, c.flip);
    // The result depends on where the target is and not on the time alone, so an unchanged time is
    // no reason to skip the update.
    EXPECT_TRUE(look->NeedsEveryUpdate());
    NiQuatTransform out;
    // The second argument is the object that does the looking; the direction runs between it and
    // the target.
    ASSERT_TRUE(look->UpdateTransform(1, scene.object, out));
    // Without sub-interpolators only the rotation is produced.
    EXPECT_FALSE(out.IsTranslateValid());
    EXPECT_FALSE(out.IsScaleValid());
    const NiMatrix3 m = NiRotationMatrixOf(out.m_kRotate);
    ExpectNear(m.GetColumn(c.column), c.want);
    // Always a proper rotation.
    ExpectNear(m.GetColumn(0).Cross(m.GetColumn(1)), m.GetColumn(2));
  }
}

TEST_F(PathLookAtTest, LookAtRollTranslationAndScale) {
  // Two interpolators look at the same target with the same axis and flip. The plain one supplies
  // the reference rotation, so the difference between the results is due to the added sources.
  LookScene scene({0, 5, 0});
  NiPointer<NiLookAtInterpolator> plain =
      new NiLookAtInterpolator(scene.target, NiLookAtInterpolator::Z, true);
  NiPointer<NiLookAtInterpolator> look =
      new NiLookAtInterpolator(scene.target, NiLookAtInterpolator::Z, true);
  // The roll is in radians; this constant is a quarter turn.
  look->SetRollSource(new NiFloatInterpolator(1.5707964f));
  look->SetScaleSource(new NiFloatInterpolator(2.0f));
  look->SetTranslationSource(new NiPoint3Interpolator(NiPoint3(0, 0, 0)));
  NiQuatTransform a, b;
  ASSERT_TRUE(plain->UpdateTransform(1, scene.object, a));
  ASSERT_TRUE(look->UpdateTransform(1, scene.object, b));
  // A quarter roll turns the first column into the second.
  ExpectNear(NiRotationMatrixOf(b.m_kRotate).GetColumn(0),
             NiRotationMatrixOf(a.m_kRotate).GetColumn(1));
  EXPECT_EQ(b.m_fScale, 2.0f);
  EXPECT_EQ(b.m_kTranslate, NiPoint3(0, 0, 0));
  // A failing source makes the value invalid.
  look->SetScaleSource(new NiFloatInterpolator);
  // One failing source costs the whole result: the rotation and translation could still be
  // computed, yet the update answers false and the stored value ends up with no valid part.
  EXPECT_FALSE(look->UpdateTransform(2, scene.object, b));
  EXPECT_TRUE(look->GetTransformValue().IsFullyInvalid());
  // No target: false and fully invalid.
  NiPointer<NiLookAtInterpolator> none = new NiLookAtInterpolator;
  // Begins fully valid to show that a missing target clears the output. A path interpolator
  // without data behaves the other way and leaves the output as it was.
  NiQuatTransform out(NiPoint3(1, 1, 1), NiQuaternion(1, 0, 0, 0), 1);
  EXPECT_FALSE(none->UpdateTransform(1, scene.object, out));
  EXPECT_TRUE(out.IsFullyInvalid());
}

TEST_F(PathLookAtTest, LookAtBindsByNameAndDetachesClones) {
  LookScene scene({5, 0, 0});
  NiPointer<NiLookAtInterpolator> look =
      new NiLookAtInterpolator(scene.target, NiLookAtInterpolator::X, false);
  look->SetRollSource(new NiFloatInterpolator(LinearFloats({{1, 0}, {3, 1}})));
  float begin = 0, end = 0;
  // The look-at itself has no keys, so the range 1 to 3 is that of its roll source.
  look->GetKeyTimeRange(begin, end);
  EXPECT_EQ(begin, 1.0f);
  EXPECT_EQ(end, 3.0f);
  // The clone keeps the target's name in place of the pointer, which lets it be bound to a
  // different scene later. Its roll source is a copy as well, so the two interpolators do not
  // share it.
  NiPointer<NiInterpolator> detached = look->CloneForTimeRange(1, 3);
  auto* clone = NiDynamicCast<NiLookAtInterpolator>(detached);
  ASSERT_NE(clone, nullptr);
  EXPECT_EQ(clone->GetLookAt(), nullptr);
  EXPECT_STREQ(clone->GetLookAtName().c_str(), "target");
  ASSERT_NE(clone->GetRollSource(), nullptr);
  EXPECT_NE(clone->GetRollSource(), look->GetRollSource());
  NiPointer<NiDefaultAVObjectPalette> palette = new NiDefaultAVObjectPalette(scene.root);
  // Binding asks the palette for the stored name, "target", and fills the pointer in again from
  // the object found under the root.
  EXPECT_TRUE(clone->BindTargets(palette));
  EXPECT_EQ(clone->GetLookAt(), scene.target);
  // A target without a name cannot be detached.
  scene.target->SetName(nullptr);
  // Unbinding swaps the pointer for the object's name. Without a name the link could not be
  // restored, so the call fails and keeps the pointer. The old name is not kept either: afterwards
  // the stored name is empty.
  EXPECT_FALSE(clone->UnbindTargets());
  EXPECT_EQ(clone->GetLookAt(), scene.target);
  EXPECT_FALSE(clone->GetLookAtName().Exists());
  NiPointer<NiLookAtInterpolator> lost = new NiLookAtInterpolator;
  // Neither a pointer nor a name to search for, so binding has nothing to resolve and reports
  // failure.
  EXPECT_FALSE(lost->BindTargets(palette));
}

// --- Controllers ---

TEST_F(PathLookAtTest, PathControllerPlacesItsTarget) {
  NiPointer<NiNode> node = new NiNode;
  node->SetScale(2.0f);
  auto* path = new NiPathController;
  path->SetPathData(LinearPath({{0, {0, 0, 0}}, {1, {0, 10, 0}}}));
  // Maps time 0 to 1 straight onto percentage 0 to 1, so an update at 0.5 lands halfway between
  // the two path keys, at (0,5,0).
  path->SetPctData(LinearFloats({{0, 0}, {1, 1}}));
  path->SetBeginKeyTime(0);
  path->SetEndKeyTime(1);
  // Setting the target also puts the controller in the node's controller list, which is how
  // cloning the node further down brings a controller along.
  path->SetTarget(node);
  EXPECT_TRUE(path->TargetIsRequiredType());
  const NiMatrix3 before = node->GetRotate();
  path->Update(0.5f);
  ExpectNear(node->GetTranslate(), {0, 5, 0});
  EXPECT_TRUE(node->GetRotate() == before);
  EXPECT_EQ(node->GetScale(), 2.0f);
  // The same time again writes nothing.
  node->SetTranslate(NiPoint3(9, 9, 9));
  path->Update(0.5f);
  EXPECT_EQ(node->GetTranslate(), NiPoint3(9, 9, 9));
  path->SetPathFlags(Curve::PATH_FOLLOW);
  // Uses a new time on purpose, because an update at 0.5 would be skipped and the follow flag
  // would show no effect. The path runs along +Y, so the X axis, which follows by default, has to
  // point there.
  path->Update(0.25f);
  ExpectNear(node->GetRotate().GetColumn(0), {0, 1, 0});
  // A clone has keys of its own.
  NiPointer<NiNode> copy = static_cast<NiNode*>(node->Clone());
  auto* cloned = FindController<NiPathController>(copy);
  ASSERT_NE(cloned, nullptr);
  // Compared before the clone's key is changed below, since the two differ from then on.
  EXPECT_TRUE(cloned->IsEqualTo(path));
  EXPECT_NE(cloned->GetPathData(), path->GetPathData());
  // Moves the second path key of the clone only. The original still having (0,10,0) there proves
  // that the key array itself was copied, not just the pointer to it.
  NiKeyAt<NiPosKey>(cloned->GetPathData()->GetKeys(), 1, cloned->GetPathData()->GetKeySize())
      ->m_kValue = NiPoint3(5, 5, 5);
  EXPECT_EQ(NiKeyAt<NiPosKey>(path->GetPathData()->GetKeys(), 1, path->GetPathData()->GetKeySize())
                ->m_kValue,
            NiPoint3(0, 10, 0));
}

TEST_F(PathLookAtTest, LookAtControllerFollowsEveryUpdate) {
  struct Case {
    const char* name;
    NiPoint3 at;
    int column;
    NiPoint3 want;
  };
  const Case cases[] = {
      {"along +X", {4, 0, 0}, 2, {1, 0, 0}},
      {"straight above", {0, 0, 4}, 1, {0, 1, 0}},
      // Below keeps Z as the up reference, which then has no length.
      {"straight below", {0, 0, -4}, 1, {0, 0, 0}},
      {"same place", {0, 0, 0}, 0, {1, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LookScene scene(c.at);
    auto* look = new NiLookAtController;
    // A new look-at controller does not ask for a scaled time, in line with having to run even
    // when the time stands still.
    EXPECT_FALSE(look->GetFlags() & NiTimeController::COMPUTE_SCALED_TIME_MASK);
    // The flags word holds flip in its lowest bit and the axis above it, hence the shift by one.
    look->SetLookAtFlags(NiLookAtInterpolator::FLIP | (NiLookAtInterpolator::Z << 1));
    look->SetLookAt(scene.target);
    look->SetTarget(scene.object);
    look->Update(1);
    ExpectNear(scene.object->GetRotate().GetColumn(c.column), c.want);
  }
  // The look-at object moves; the same time still turns the target.
  LookScene scene({4, 0, 0});
  auto* look = new NiLookAtController;
  look->SetLookAtFlags(NiLookAtInterpolator::FLIP | (NiLookAtInterpolator::Z << 1));
  look->SetLookAt(scene.target);
  look->SetTarget(scene.object);
  look->Update(1);
  scene.target->SetTranslate(NiPoint3(0, 4, 0));
  scene.root->Update(0);
  // Time 1 was already used. A controller that skipped repeated times would leave Z at (1,0,0),
  // while the moved target asks for (0,1,0).
  look->Update(1);
  ExpectNear(scene.object->GetRotate().GetColumn(2), {0, 1, 0});
  // Axis value 3 leaves the rotation alone; so does an inactive controller.
  scene.target->SetTranslate(NiPoint3(-4, 0, 0));
  scene.root->Update(0);
  // 6 is axis value 3 with the flip bit clear. The target now lies along -X, so if the rotation
  // were written, Z would no longer point along +Y.
  look->SetLookAtFlags(6);
  look->Update(2);
  ExpectNear(scene.object->GetRotate().GetColumn(2), {0, 1, 0});
  // Restores working flags first, so that in the next update being inactive is the only thing that
  // can stop the turn.
  look->SetLookAtFlags(NiLookAtInterpolator::FLIP | (NiLookAtInterpolator::Z << 1));
  look->SetActive(false);
  look->Update(3);
  ExpectNear(scene.object->GetRotate().GetColumn(2), {0, 1, 0});
}

TEST_F(PathLookAtTest, ALookAtObjectOutsideTheLoadedSceneIsForgotten) {
  // Covers both holders of a look-at link, each with and without another owner for the target. The
  // link does not keep its target alive, so when nothing else in the loaded scene does, it has to
  // become null instead of pointing at a released object.
  for (bool interpolated : {false, true})
    for (bool kept : {false, true}) {
      SCOPED_TRACE(std::string(interpolated ? "interpolator, " : "controller, ") +
                   (kept ? "held by a node of the scene" : "held by nothing"));
      LookScene scene({5, 0, 0});
      NiPointer<NiNode> outside = new NiNode;
      outside->SetName("outside");
      // The controller's target is written out; the interpolator's only links to it.
      auto* look = new NiLookAtController;
      look->SetLookAt(outside);
      look->SetTarget(scene.object);
      if (interpolated) {
        auto* transform = new NiTransformController;
        transform->SetInterpolator(
            new NiLookAtInterpolator(outside, NiLookAtInterpolator::Z, false));
        transform->SetTarget(scene.object);
      }
      // The same object also listed as a child keeps it alive in the load.
      if (kept) scene.target->AttachChild(outside);
      const std::vector<uint8_t> bytes = SaveScene(scene.root);
      NiObjectPtr loaded = LoadScene(bytes);
      ASSERT_NE(loaded, nullptr);
      auto* root = static_cast<NiNode*>(loaded.Get());
      auto* object = root->GetObjectByName("object");
      // Looked up in the loaded scene, since the link must lead to the loaded copy and not to the
      // object that was saved.
      NiAVObject* want = kept ? root->GetObjectByName("outside") : nullptr;
      auto* looker = FindController<NiLookAtController>(object);
      ASSERT_NE(looker, nullptr);
      EXPECT_EQ(looker->GetLookAt(), want);
      EXPECT_EQ(looker->GetTarget(), object);
      if (interpolated) {
        auto* transform = FindController<NiTransformController>(object);
        ASSERT_NE(transform, nullptr);
        auto* interp = NiDynamicCast<NiLookAtInterpolator>(transform->GetInterpolator());
        ASSERT_NE(interp, nullptr);
        EXPECT_EQ(interp->GetLookAt(), want);
        root->Update(1);  // reads the target when there is one
      }
      // Saves the loaded scene once more, so that a link which has become null is also written and
      // read back.
      NiObjectPtr again = LoadScene(SaveScene(loaded));
      ASSERT_NE(again, nullptr);
      EXPECT_TRUE(again->IsEqualTo(loaded));
    }
}

TEST_F(PathLookAtTest, RecordsSaveLoadAndClone) {
  LookScene scene({5, 0, 0});
  auto* path = new NiPathController;
  // This path and the path interpolator below use different flags, so between them six flags pass
  // through a save.
  path->SetPathFlags(Curve::PATH_FOLLOW | Curve::PATH_CONSTANT_SPEED | Curve::PATH_BANK);
  path->SetPathData(LinearPath({{0, {0, 0, 0}}, {1, {3, 4, 0}}, {2, {3, 4, 5}}}));
  path->SetPctData(LinearFloats({{0, 0}, {2, 1}}));
  // Has to come after SetPathData, because it measures those keys. The segments are 5 and 5 long,
  // which gives the total of 10 expected at the end of the test.
  path->GetCurve().ComputeArcLengthTable();
  path->GetCurve().m_fMaxBankAngle = 0.25f;
  path->GetCurve().m_iBankDir = -1;
  path->SetTarget(scene.object);
  auto* look = new NiLookAtController;
  // 3 is the flip bit plus axis value 1.
  look->SetLookAtFlags(3);
  look->SetLookAt(scene.target);
  // The controller looks at the very node it is attached to, so the link leads back to its own
  // holder and must still do so in each copy.
  look->SetTarget(scene.target);
  auto* transform = new NiTransformController;
  auto* lookAt = new NiLookAtInterpolator(scene.target, NiLookAtInterpolator::Y, true);
  lookAt->SetRollSource(new NiFloatInterpolator(0.5f));
  transform->SetInterpolator(lookAt);
  transform->SetTarget(scene.root);
  auto* follow = new NiTransformController;
  auto* pathInterp = new NiPathInterpolator(LinearPath({{0, {0, 0, 0}}, {1, {1, 1, 1}}}),
                                            LinearFloats({{0, 0}, {1, 1}}));
  pathInterp->SetPathFlags(Curve::PATH_NO_WRAP | Curve::PATH_TABLE_STALE | Curve::PATH_FLIP);
  follow->SetInterpolator(pathInterp);
  follow->SetTarget(scene.target);

  const std::vector<uint8_t> bytes = SaveScene(scene.root);
  ASSERT_FALSE(bytes.empty());
  NiObjectPtr loaded = LoadScene(bytes);
  ASSERT_NE(loaded, nullptr);
  EXPECT_TRUE(loaded->IsEqualTo(scene.root));
  // Saving the loaded scene has to give the same bytes, which is stricter than IsEqualTo: record
  // order and each stored field must match too.
  EXPECT_EQ(SaveScene(loaded), bytes);
  NiObjectPtr copy = scene.root->Clone();
  ASSERT_NE(copy, nullptr);
  EXPECT_TRUE(copy->IsEqualTo(scene.root));
  // The same checks serve the loaded scene and the clone. Comparing with the target found inside
  // each copy catches a link that still leads to the original scene.
  for (NiObject* o : {loaded.Get(), copy.Get()}) {
    auto* root = static_cast<NiNode*>(o);
    auto* target = root->GetObjectByName("target");
    auto* transform = FindController<NiTransformController>(root);
    ASSERT_NE(transform, nullptr);
    auto* interp = NiDynamicCast<NiLookAtInterpolator>(transform->GetInterpolator());
    ASSERT_NE(interp, nullptr);
    EXPECT_EQ(interp->GetLookAt(), target);
    auto* looker = FindController<NiLookAtController>(target);
    ASSERT_NE(looker, nullptr);
    EXPECT_EQ(looker->GetLookAt(), target);
  }
  auto* loadedPath = FindController<NiPathController>(
      static_cast<NiNode*>(loaded.Get())->GetObjectByName("object"));
  ASSERT_NE(loadedPath, nullptr);
  EXPECT_NEAR(loadedPath->GetCurve().m_fTotalLength, 10.0f, 1e-3f);
}

}  // namespace
