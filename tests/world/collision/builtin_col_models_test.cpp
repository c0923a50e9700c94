/*
 * Checks the built-in collision models: bounds and part counts against a table, the parts of a few
 * models, the door lookup, and the pose model that is refitted to a ped's bones. The models are
 * shared global state, which the fixture builds before each test and shuts down after it. The pose
 * test puts fake ped and animation services in place, and the builder takes the ped's placement,
 * sphere sizes and bone positions from them.
 */
#include "world/collision/builtin_col_models.h"

#include <gtest/gtest.h>

#include <cmath>

#include "services/animation_service.h"
#include "services/ped_service.h"
#include "tests/support/scoped_service.h"

namespace {

// The service guards are members, so they are constructed before SetUp builds the models and
// destroyed only after TearDown has shut them down.
class BuiltInTest : public ::testing::Test {
 protected:
  ScopedService<PedService> peds_;
  ScopedService<AnimationService> animation_;
  void SetUp() override { CColModel::InitialiseBuiltInModels(); }
  void TearDown() override { ShutdownBuiltInColModels(); }
};

// Compares with EXPECT_FLOAT_EQ, so each component may differ by a few float steps. A failure is
// reported at a line in here, not at the caller, so loops need a trace to tell which item failed.
void ExpectVec(const CVector& v, float x, float y, float z) {
  EXPECT_FLOAT_EQ(v.x, x);
  EXPECT_FLOAT_EQ(v.y, y);
  EXPECT_FLOAT_EQ(v.z, z);
}

TEST_F(BuiltInTest, BoundsOfEveryModel) {
  struct Row {
    // Rows are matched to models by index, so their order is part of the test. Too many rows will
    // not compile, but a raised count with no new row still does.
    CVector centre;
    float radius;
    CVector mn, mx;
    int spheres, boxes;
  } rows[kBuiltInColModelCount] = {
      {{0, 0, 0}, 10, {-10, -10, -10}, {10, 10, 10}, 0, 0},
      {{0, 0, 1}, 1, {-0.35f, -0.35f, 0}, {0.35f, 0.35f, 1.9f}, 4, 0},
      {{0, 0, 1}, 1, {-0.35f, -0.35f, 0}, {0.35f, 0.35f, 1.9f}, 2, 0},
      {{0, 0, 1}, 1, {-0.35f, -0.35f, 0}, {0.35f, 0.35f, 1.9f}, 3, 0},
      {{0, 0, 1}, 1, {-0.35f, -0.35f, 0}, {0.35f, 0.35f, 1.25f}, 2, 0},
      {{0, 0, 1}, 1, {-0.35f, -0.35f, 0}, {0.35f, 0.35f, 0.35f}, 1, 0},
      {{0, 0, 1}, 1, {-0.35f, -0.35f, 0}, {0.35f, 0.35f, 1.25f}, 6, 0},
      {{0, 0, 0}, 2, {-0.4f, -1, -0.25f}, {0.4f, 1.2f, 0.5f}, 4, 0},
      {{0, 0, 0}, 0.9f, {-0.6f, -0.6f, -0.6f}, {0.6f, 0.6f, 0.6f}, 1, 0},
      {{-1.3f, 0.747161f, 1.25356f}, 1.46f, {-1.37f, 0, 0}, {-1.26f, 1.3f, 2.50715f}, 0, 1},
      {{1.3f, 0.7f, 1.25356f}, 1.46f, {1.23f, 0, 0}, {1.37f, 1.3f, 2.50715f}, 0, 1},
      {{0, 0.747161f, 1.25356f}, 1.46f, {-0.109f, 0, 0}, {0.109f, 1.49426f, 2.50715f}, 0, 1},
      {{0, 0.7f, 1.3f}, 2, {-1.34f, -0.1f, -0.1f}, {1.34f, 1.34f, 2.57f}, 0, 2},
      {{0.673f, 0.763f, 0.85f}, 1.6f, {0.546f, 0, -0.2f}, {0.755f, 1.524f, 1.864f}, 0, 1},
      {{0, 0.5f, 1.4f}, 1.5f, {-1.1f, -0.1f, 0}, {1, 1.1f, 2.5f}, 0, 2},
  };
  for (int i = 0; i < kBuiltInColModelCount; ++i) {
    SCOPED_TRACE(i);
    const CColModel* m = GetBuiltInColModel(i);
    // Fatal, because the lines below dereference the model.
    ASSERT_NE(m, nullptr);
    ExpectVec(m->boundingSphere.centre, rows[i].centre.x, rows[i].centre.y, rows[i].centre.z);
    EXPECT_FLOAT_EQ(m->boundingSphere.radius, rows[i].radius);
    ExpectVec(m->boundingMin, rows[i].mn.x, rows[i].mn.y, rows[i].mn.z);
    ExpectVec(m->boundingMax, rows[i].mx.x, rows[i].mx.y, rows[i].mx.z);
    EXPECT_EQ(m->colSlot, 0);
    EXPECT_EQ(m->entity, nullptr);
    // Model 0 has no part data at all, so the loop must move on before the count checks
    // dereference it.
    if (i == 0) {
      EXPECT_EQ(m->data, nullptr);
      continue;
    }
    EXPECT_EQ(m->data->numSpheres, rows[i].spheres);
    EXPECT_EQ(m->data->numBoxes, rows[i].boxes);
    EXPECT_EQ(m->hasParts, 1);
  }
  EXPECT_EQ(GetEmptyColModel(), GetBuiltInColModel(0));
  // Door numbers start at 1: door 1 is model 9 and door 6 is model 14, while 0 and 7 on either
  // side give null.
  EXPECT_EQ(GetDoorColModel(1), GetBuiltInColModel(9));
  EXPECT_EQ(GetDoorColModel(6), GetBuiltInColModel(14));
  EXPECT_EQ(GetDoorColModel(0), nullptr);
  EXPECT_EQ(GetDoorColModel(7), nullptr);
}

TEST_F(BuiltInTest, PartsOfThePedAndDoorModels) {
  const CColData& ped = *GetBuiltInColModel(kColModelPed)->data;
  EXPECT_EQ(&ped, g_pedColData);
  EXPECT_EQ(ped.numLines, 0);  // the lines exist but are not counted
  ASSERT_NE(ped.lines, nullptr);
  // The two ends mirror each other in x, each about one unit from the z axis, since 0.707² +
  // 0.707² is about 1.
  ExpectVec(ped.lines[0].end, -0.707f, 0.707f, 0.95f);
  ExpectVec(ped.lines[1].end, 0.707f, 0.707f, 0.95f);
  // The first three spheres stack from z = 0 to 1.9. Their centres are 0.6 apart and their
  // diameter is 0.7, so neighbours overlap by 0.1.
  const float z[4] = {0.35f, 0.95f, 1.55f, 1.1f};
  const float r[4] = {0.35f, 0.35f, 0.35f, 0.54f};
  for (int i = 0; i < 4; ++i) {
    ExpectVec(ped.spheres[i].centre, 0, 0, z[i]);
    EXPECT_FLOAT_EQ(ped.spheres[i].radius, r[i]);
    EXPECT_EQ(ped.spheres[i].surface, kSurfacePed);
  }
  const CColData& lying = *GetBuiltInColModel(kColModelPedLying)->data;
  const uint8_t pieces[4] = {4, 1, 0, 6};
  // This body is laid out along y at one height, where the standing one runs up z.
  const float ys[4] = {-0.4f, -0.1f, 0.25f, 0.65f};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(lying.spheres[i].piece, pieces[i]);
    ExpectVec(lying.spheres[i].centre, 0, ys[i], 0.1f);
  }
  EXPECT_FLOAT_EQ(lying.spheres[3].radius, 0.3f);
  EXPECT_EQ(GetBuiltInColModel(kColModelPanelSphere)->data->spheres[0].surface, kSurfaceCarPanel);
  EXPECT_FLOAT_EQ(GetBuiltInColModel(kColModelPedLow)->data->spheres[1].centre.z, 0.9f);
  const CColData& door4 = *GetDoorColModel(4)->data;
  ExpectVec(door4.boxes[0].min, -1.3f, 0, 0);
  ExpectVec(door4.boxes[0].max, -1.173f, 1.262f, 2.546f);
  ExpectVec(door4.boxes[1].min, 1.185f, 0, 0);
  ExpectVec(door4.boxes[1].max, 1.29f, 1.29f, 2.546f);
  EXPECT_EQ(door4.boxes[1].surface, kSurfaceCarPanel);
  // The box starts at x = -1.4 while the table has -1.37 as this model's bounding minimum, so
  // bounds and boxes are separate values and neither can be worked out from the other.
  ExpectVec(GetDoorColModel(1)->data->boxes[0].min, -1.4f, 0, 0);
  ExpectVec(GetDoorColModel(3)->data->boxes[0].max, 0.045f, 1.49426f, 2.50715f);
  ExpectVec(GetDoorColModel(6)->data->boxes[1].max, 1, 1, 2.4f);
}

// A ped at (10, 20, 0) facing heading pi/2 (-x), with eight bones; with
// `wide` set, its own Butes.
struct PosePeds : PedService {
  bool wide = false;
  void PosePlacement(const CPed*, CVector& p, float& h) override {
    p = CVector(10, 20, 0);
    h = 1.5707963f;
  }
  bool FightButes(const CPed*, PedBodySpheres& out) override {
    // With false returned, out stays untouched and the test expects the default sphere sizes.
    if (!wide) return false;
    out = kDefaultPedBodySpheres;
    out.pairs[5] = {6, 0.6f};   // the bone one unit toward -x
    out.pairs[4] = {40, 0.2f};  // no such bone: the ped's position
    return true;
  }
};
// Bone i stands at z = 1 + 0.1 * i above the ped, except that bone 6 is also moved one unit toward
// -x, to (9, 20, 1.6).
struct BonesAnimation : AnimationService {
  int32_t PedBoneCount(const CPed*) override { return 8; }
  void PedBonePosition(const CPed*, int32_t i, CVector& out) override {
    out = CVector(10 + (i == 6 ? -1.0f : 0.0f), 20, 1.0f + i * 0.1f);
  }
};

TEST_F(BuiltInTest, ThePoseModelFollowsTheBonesInThePedsFrame) {
  // No Butes and every bone at the ped: R is the first sphere's radius.
  PosePeds peds;
  // Declared after the fake it points to, so the guard is destroyed first. A null ped will do
  // below because the fakes never look at it.
  ScopedService<PedService> pedGuard{&peds};
  CColModel* pose = BuildPedPoseColModel(nullptr);
  ASSERT_EQ(pose, GetBuiltInColModel(kColModelPedPose));
  EXPECT_FLOAT_EQ(pose->boundingSphere.radius, kDefaultPedBodySpheres.pairs[0].radius);
  ExpectVec(pose->boundingMin, -0.35f, -0.35f, 0);
  ExpectVec(pose->boundingMax, 0.35f, 0.35f, 0.35f);

  BonesAnimation animation;
  ScopedService<AnimationService> animationGuard{&animation};
  peds.wide = true;
  BuildPedPoseColModel(nullptr);
  const CColSphere* s = g_pedPoseSpheres;
  // Facing -x in the world: a bone one unit toward -x lies straight ahead, on +y.
  EXPECT_NEAR(s[5].centre.x, 0.0f, 1e-5f);
  EXPECT_NEAR(s[5].centre.y, 1.0f, 1e-5f);
  EXPECT_NEAR(s[5].centre.z, 1.6f, 1e-5f);
  ExpectVec(s[4].centre, 0, 0, 0);
  const float far = std::sqrt(1.0f + 1.6f * 1.6f);
  // The radius is the distance to the farthest centre plus that sphere's own radius: sqrt(1 +
  // 2.56) is about 1.887, and 0.6 more gives about 2.487. The other bones reach 1.7 at most.
  EXPECT_NEAR(pose->boundingSphere.radius, far + 0.6f, 1e-5f);
}

}  // namespace
