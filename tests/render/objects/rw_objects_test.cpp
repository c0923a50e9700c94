/*
 * Checks the frame tree and what hangs on it: dirty marking and the flush that derives world
 * transforms, linking, cloning and destroying frames, atomics and clumps that sit on them, and
 * counted textures. Tests build small trees, change local transforms, run SyncDirtyFrames and
 * compare the worlds with values worked out by hand. The dirty list and the live counts are static
 * state shared between tests, so a test must free what it makes and leave no frame listed. Compose
 * is checked apart, against a plainly written product.
 */
#include "render/objects/rw_objects.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>
#include <random>

#include "engine/core/ni_node.h"
#include "engine/core/ni_texturing_property.h"
#include "engine/core/ni_tri_shape.h"
#include "platform/log.h"

namespace {

// A leak check around the test body: the live counts taken before it must be met again after it,
// and the dirty list must be empty. A test whose last steps may mark a frame therefore ends with a
// flush.
class RwObjectsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    plat::SetLogMuted(true);
    RwTransformFrame::SyncDirtyFrames();
    frames_ = RwTransformFrame::LiveCount();
    atomics_ = RwMeshInstance::LiveCount();
    clumps_ = RwClumpModel::LiveCount();
    textures_ = RwTexture::LiveCount();
  }
  void TearDown() override {
    EXPECT_EQ(RwTransformFrame::LiveCount(), frames_);
    EXPECT_EQ(RwMeshInstance::LiveCount(), atomics_);
    EXPECT_EQ(RwClumpModel::LiveCount(), clumps_);
    EXPECT_EQ(RwTexture::LiveCount(), textures_);
    EXPECT_EQ(RwTransformFrame::DirtyFrameCount(), 0);
    plat::SetLogMuted(false);
  }
  int32_t frames_ = 0, atomics_ = 0, clumps_ = 0, textures_ = 0;
};

// A chain root > arm > hand, each one unit along x from its parent, the root
// turned a quarter about z and at (5, 0, 0).
struct FrameChain {
  RwTransformFrame* root = RwTransformFrame::Create("root");
  RwTransformFrame* arm = RwTransformFrame::Create("arm");
  RwTransformFrame* hand = RwTransformFrame::Create("hand");
  FrameChain() {
    RwTransformFrame::AddChild(root, arm);
    RwTransformFrame::AddChild(arm, hand);
    // GetMatrix gives the local transform by reference, so the writes below go straight into it
    // and MarkDirty follows as a separate step. Row 0 becomes (0, -1, 0) and row 1 (1, 0, 0),
    // which sends (1, 0, 0) to (0, 1, 0).
    RwTransform& r = RwTransformFrame::GetMatrix(root);
    r.rotation[0][0] = r.rotation[1][1] = 0.0f;
    r.rotation[0][1] = -1.0f;
    r.rotation[1][0] = 1.0f;
    r.translation = CVector(5, 0, 0);
    RwTransformFrame::MarkDirty(root);
    // With the root at (5, 0, 0) and x turned to y, the arm's world lands at (5, 1, 0) and the
    // hand's at (5, 2, 0).
    RwTransformFrame::Translate(arm, CVector(1, 0, 0), rwCOMBINEREPLACE);
    RwTransformFrame::Translate(hand, CVector(1, 0, 0), rwCOMBINEREPLACE);
  }
  // Frees the three frames from the top, so a test that uses the chain must not destroy arm or
  // hand itself.
  ~FrameChain() { RwTransformFrame::DestroyHierarchy(root); }
};

// Counts the sync calls it gets.
int g_syncCalls = 0;
RwBaseObject* CountSync(RwBaseObject* object) {
  ++g_syncCalls;
  return object;
}

// Takes its object off its frame on its sync call.
RwBaseObject* LeaveFrame(RwBaseObject* object) {
  ++g_syncCalls;
  RwBaseObject::SetFrame(object, nullptr);
  return object;
}

// The list changes while the flush walks it. A walk by plain index would lose b: a sits at 0, its
// removal slides b from 1 to 0, and the next step looks at 1, past the end.
TEST_F(RwObjectsTest, ASyncCallbackThatTakesItsObjectOffSkipsNoneOfTheOthers) {
  RwTransformFrame* here = RwTransformFrame::Create();
  RwMeshInstance* a = RwMeshInstance::Create();
  RwMeshInstance* b = RwMeshInstance::Create();
  RwBaseObject::AttachToFrame(a, here);
  RwBaseObject::AttachToFrame(b, here);
  // A new frame starts unlisted and nothing here calls MarkDirty, so attaching is what lists it.
  // The callbacks just have to be in place before the flush.
  a->syncCallback = LeaveFrame;
  b->syncCallback = CountSync;
  g_syncCalls = 0;
  RwTransformFrame::SyncDirtyFrames();
  // a left on its call; b, now first in the list, still got its own.
  EXPECT_EQ(a->frame, nullptr);
  EXPECT_EQ(here->objects.size(), 1u);
  EXPECT_EQ(g_syncCalls, 2);
  RwMeshInstance::Destroy(a);
  RwMeshInstance::Destroy(b);
  RwTransformFrame::Destroy(here);
}

TEST_F(RwObjectsTest, TheFlushDerivesWorldTransformsAndSyncsEveryObjectBelow) {
  FrameChain c;
  RwMeshInstance* onHand = RwMeshInstance::Create();
  RwBaseObject::AttachToFrame(onHand, c.hand);
  onHand->syncCallback = CountSync;
  g_syncCalls = 0;
  // Two frames of one hierarchy: its top frame is listed once.
  EXPECT_EQ(RwTransformFrame::DirtyFrameCount(), 1);
  // The two low bits stand on the top frame of a listed hierarchy. The arm was moved as well but
  // carries neither, since the listing goes to its root.
  EXPECT_EQ(c.root->syncFlags & 3, 3);
  EXPECT_EQ(c.arm->syncFlags & 3, 0);
  RwTransformFrame::SyncDirtyFrames();
  EXPECT_EQ(RwTransformFrame::DirtyFrameCount(), 0);
  EXPECT_FALSE(RwTransformFrame::IsDirty(c.hand));
  EXPECT_EQ(g_syncCalls, 1);
  // The hand's world: (5, 0, 0) + the quarter turn of (2, 0, 0).
  EXPECT_FLOAT_EQ(c.hand->world.translation.x, 5.0f);
  EXPECT_FLOAT_EQ(c.hand->world.translation.y, 2.0f);
  for (RwTransformFrame* f : {c.root, c.arm, c.hand}) EXPECT_EQ(f->syncFlags & 0x0F, 0);

  // Reading a world brings it up to date but leaves the hierarchy listed:
  // the objects still get their sync call at the next flush.
  RwTransformFrame::Translate(c.arm, CVector(3, 0, 0), rwCOMBINEREPLACE);
  EXPECT_FLOAT_EQ(RwTransformFrame::GetWorldTransform(c.hand).translation.y, 4.0f);
  EXPECT_EQ(RwTransformFrame::DirtyFrameCount(), 1);
  EXPECT_TRUE(RwTransformFrame::IsDirty(c.hand));
  EXPECT_EQ(g_syncCalls, 1);
  RwTransformFrame::SyncDirtyFrames();
  EXPECT_EQ(g_syncCalls, 2);
  EXPECT_FLOAT_EQ(c.hand->world.translation.y, 4.0f);
  RwMeshInstance::Destroy(onHand);
}

// AddChild puts the new child in front, so b comes before a. The clone walks that order and again
// adds in front: b's copy goes in first and a's ends up ahead of it. Code that depends on sibling
// order must allow for this; cloning the clone would put b first again.
TEST_F(RwObjectsTest, ChildOrderIsNewestFirstAndCloningReversesIt) {
  RwTransformFrame* top = RwTransformFrame::Create("top");
  RwTransformFrame* a = RwTransformFrame::Create("a");
  RwTransformFrame* b = RwTransformFrame::Create("b");
  RwTransformFrame::AddChild(top, a);
  RwTransformFrame::AddChild(top, b);
  EXPECT_EQ(RwTransformFrame::GetFirstChild(top), b);
  std::vector<HashID> order;
  RwTransformFrame::ForEachChild(
      top,
      [](RwTransformFrame* f, void* d) {
        static_cast<std::vector<HashID>*>(d)->push_back(f->nameKey);
        return f;
      },
      &order);
  EXPECT_EQ(order, (std::vector<HashID>{ComputeNameHash("b"), ComputeNameHash("a")}));
  RwTransformFrame* copy = RwTransformFrame::CloneHierarchy(top);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(RwTransformFrame::GetFirstChild(copy)->nameKey, ComputeNameHash("a"));
  EXPECT_EQ(RwTransformFrame::GetFirstChild(copy)->root, copy);
  EXPECT_EQ(copy->parent, nullptr);
  EXPECT_TRUE(RwTransformFrame::IsDirty(copy));
  int32_t count = 0;
  // Called directly on the top frame, the callback counts that frame and those below it: top, a
  // and b make 3.
  RwTransformFrame::CountFramesCallback(copy, &count);
  EXPECT_EQ(count, 3);
  RwTransformFrame::DestroyHierarchy(copy);
  RwTransformFrame::DestroyHierarchy(top);
  RwTransformFrame::SyncDirtyFrames();
}

// The list holds top frames. Linking a listed frame under another must move the entry to the new
// top, not add a second one, because loose's world now has to be derived from other's.
TEST_F(RwObjectsTest, AddingADirtyTopFrameMovesTheListingToTheNewHierarchy) {
  RwTransformFrame* other = RwTransformFrame::Create("other");
  RwTransformFrame* loose = RwTransformFrame::Create("loose");
  RwTransformFrame::MarkDirty(loose);
  EXPECT_EQ(RwTransformFrame::DirtyFrameCount(), 1);
  RwTransformFrame::AddChild(other, loose);
  EXPECT_EQ(RwTransformFrame::DirtyFrameCount(), 1);
  EXPECT_EQ(other->syncFlags & 3, 3);
  // Bits 0 and 1 now stand on other. Bits 2 and 3 stay on loose, whose own world is still to be
  // derived, which leaves 0x0C.
  EXPECT_EQ(loose->syncFlags & 0x0F, 0x0C);
  EXPECT_EQ(loose->root, other);
  RwTransformFrame::SyncDirtyFrames();
  // Taken out again: a top frame of its own, listed, its own world to derive.
  RwTransformFrame::RemoveChild(loose);
  EXPECT_EQ(loose->root, loose);
  EXPECT_EQ(loose->syncFlags & 0x0F, 0x0F);
  EXPECT_EQ(RwTransformFrame::DirtyFrameCount(), 1);
  // loose is still listed here and no flush follows, so the dirty count of 0 in TearDown also
  // checks that Destroy takes a frame off the list.
  RwTransformFrame::Destroy(loose);
  RwTransformFrame::Destroy(other);
}

// Three links must be undone when the middle frame goes: the parent's child entry, the child's
// parent and root, and the frame pointer of the attached atomic. One left over would point at
// freed storage.
TEST_F(RwObjectsTest, DestroyingAFrameFreesItAloneAndLeavesItsChildrenOnTop) {
  RwTransformFrame* root = RwTransformFrame::Create("root");
  RwTransformFrame* arm = RwTransformFrame::Create("arm");
  RwTransformFrame* hand = RwTransformFrame::Create("hand");
  RwTransformFrame::AddChild(root, arm);
  RwTransformFrame::AddChild(arm, hand);
  RwTransformFrame::SyncDirtyFrames();
  RwMeshInstance* onArm = RwMeshInstance::Create();
  RwBaseObject::AttachToFrame(onArm, arm);
  RwTransformFrame::Destroy(arm);
  EXPECT_TRUE(root->children.empty());
  EXPECT_EQ(hand->parent, nullptr);
  EXPECT_EQ(hand->root, hand);
  // The atomic is not freed, and no longer points at the freed frame.
  EXPECT_EQ(onArm->frame, nullptr);
  RwMeshInstance::Destroy(onArm);
  RwTransformFrame::Destroy(hand);
  RwTransformFrame::Destroy(root);
  RwTransformFrame::SyncDirtyFrames();
}

// A frame made after others were freed (their storage is kept for new ones)
// starts as new: no parent, children, objects, skin or old fields, its own
// root and the name it was given.
TEST_F(RwObjectsTest, AFrameMadeAfterOthersWereFreedStartsAsNew) {
  // This name, the fields set below and the links must not survive into a later frame that gets
  // the same storage. The values differ from the defaults, such as nodeId 7 against -1, so a
  // missed reset shows.
  RwTransformFrame* root = RwTransformFrame::Create("a_long_bone_name_past_the_short_buffer");
  RwTransformFrame* arm = RwTransformFrame::Create("arm");
  RwTransformFrame::AddChild(root, arm);
  RwMeshInstance* onArm = RwMeshInstance::Create();
  RwBaseObject::AttachToFrame(onArm, arm);
  arm->nodeId = 7;
  arm->userWord = 9;
  arm->flags = 3;
  arm->worldSupplied = 1;
  arm->skin = new RwSkin{5};
  RwTransformFrame::SyncDirtyFrames();
  RwMeshInstance::Destroy(onArm);
  RwTransformFrame::DestroyHierarchy(root);
  // One short name, then none. The frame is freed at the end of the pass, so the null pass can
  // meet storage that has just held a name; it must give an empty name and key 0.
  for (const char* name : {"hand", static_cast<const char*>(nullptr)}) {
    RwTransformFrame* fresh = RwTransformFrame::Create(name);
    EXPECT_EQ(fresh->parent, nullptr);
    EXPECT_EQ(fresh->root, fresh);
    EXPECT_TRUE(fresh->children.empty());
    EXPECT_TRUE(fresh->objects.empty());
    EXPECT_EQ(fresh->skin, nullptr);
    EXPECT_EQ(fresh->nodeId, -1);
    EXPECT_EQ(fresh->userWord, 0u);
    EXPECT_EQ(fresh->flags, 0u);
    EXPECT_EQ(fresh->worldSupplied, 0);
    EXPECT_EQ(fresh->syncFlags, 0);
    EXPECT_EQ(fresh->name, name ? name : "");
    EXPECT_EQ(fresh->nameKey, name ? ComputeNameHash(name) : 0u);
    RwTransformFrame::Destroy(fresh);
  }
  RwTransformFrame::SyncDirtyFrames();
}

struct CombineCase {
  const char* name;
  int32_t mode;
  float x, y;  // the translation after a quarter turn combined into (1, 0, 0)
};

class RwCombineTest : public RwObjectsTest, public ::testing::WithParamInterface<CombineCase> {};

TEST_P(RwCombineTest, RotateCombinesByTheMode) {
  RwTransformFrame* f = RwTransformFrame::Create();
  RwTransformFrame::Translate(f, CVector(1, 0, 0), rwCOMBINEREPLACE);
  // −degrees about +z: a turn of −90 in the engine's own sense.
  RwTransformFrame::Rotate(f, CVector(0, 0, 2), 90.0f, GetParam().mode);
  const RwTransform& m = RwTransformFrame::GetMatrix(f);
  EXPECT_NEAR(m.translation.x, GetParam().x, 1e-6f);
  EXPECT_NEAR(m.translation.y, GetParam().y, 1e-6f);
  EXPECT_NEAR(m.scale, 1.0f, 1e-6f);
  RwTransformFrame::Destroy(f);
  RwTransformFrame::SyncDirtyFrames();
}

// Takes the expected turn from the engine's own matrix, so the sense of rotation is not written
// down a second time here. The angle is in radians: -90 * 3.1415927 / 180 is about -1.5708.
NiMatrix3 EngineTurn() {
  NiMatrix3 m;
  m.MakeRotation(-90.0f * 3.1415927f / 180.0f, 0.0f, 0.0f, 1.0f);
  return m;
}

// Replace drops the old move, leaving (0, 0). Preconcat turns first and moves after, so the move
// stays (1, 0). Postconcat moves first and turns after, which carries (1, 0, 0) onto the first
// column of the turn, hence m[0][0] and m[1][0].
INSTANTIATE_TEST_SUITE_P(
    Modes, RwCombineTest,
    ::testing::Values(CombineCase{"replace", rwCOMBINEREPLACE, 0.0f, 0.0f},
                      CombineCase{"local_first", rwCOMBINEPRECONCAT, 1.0f, 0.0f},
                      CombineCase{"given_last", rwCOMBINEPOSTCONCAT, EngineTurn().m[0][0],
                                  EngineTurn().m[1][0]}),
    [](const ::testing::TestParamInfo<CombineCase>& i) { return std::string(i.param.name); });

// The product written out as the sums of three products, left to right.
RwTransform PlainCompose(const RwTransform& a, const RwTransform& b) {
  RwTransform out;
  for (int i = 0; i < 3; ++i)
    for (int k = 0; k < 3; ++k)
      out.rotation[i][k] = a.rotation[i][0] * b.rotation[0][k] +
                           a.rotation[i][1] * b.rotation[1][k] +
                           a.rotation[i][2] * b.rotation[2][k];
  // b applies first, so its offset is scaled and turned by a before a's own offset is added. With
  // a as a quarter turn at (5, 0, 0), scale 1, and b moved by (1, 0, 0), the result is (5, 0, 0) +
  // (0, 1, 0) = (5, 1, 0).
  const CVector& t = b.translation;
  out.translation = CVector(
      a.translation.x +
          a.scale * (a.rotation[0][0] * t.x + a.rotation[0][1] * t.y + a.rotation[0][2] * t.z),
      a.translation.y +
          a.scale * (a.rotation[1][0] * t.x + a.rotation[1][1] * t.y + a.rotation[1][2] * t.z),
      a.translation.z +
          a.scale * (a.rotation[2][0] * t.x + a.rotation[2][1] * t.y + a.rotation[2][2] * t.z));
  out.scale = a.scale * b.scale;
  return out;
}

// Compares bits, not values, because == takes -0.0 for 0.0 and rejects two equal NaNs. Float
// addition rounds differently when regrouped, so a rewritten Compose must keep the order of the
// sums and not just the formula.
TEST(RwTransformTest, ComposeGivesThePlainProductsBitForBit) {
  // Values whose sums round differently by order, tiny and huge ones, signed
  // zeros and the non-finite, mixed at random.
  const float special[] = {0.0f,
                           -0.0f,
                           1.0f,
                           -1.0f,
                           1e-40f,
                           -3e-39f,
                           1e30f,
                           -3.4e38f,
                           0.1f,
                           1.0f / 3.0f,
                           std::numeric_limits<float>::infinity(),
                           std::numeric_limits<float>::quiet_NaN()};
  std::mt19937 random(77);
  std::uniform_real_distribution<float> spread(-1000.0f, 1000.0f);
  // Both ends are included, so pick gives 0 to 36 for the 12 special values. An index below 12
  // chooses a special, about one draw in three; the other 25 give a random number, shrunk by 1e-3
  // when the index is odd.
  std::uniform_int_distribution<int> pick(0, 3 * int(std::size(special)));
  auto value = [&] {
    const int i = pick(random);
    return i < int(std::size(special)) ? special[i] : spread(random) * (i % 2 ? 1e-3f : 1.0f);
  };
  auto fill = [&](RwTransform& t) {
    for (auto& row : t.rotation)
      for (float& v : row) v = value();
    t.translation = CVector(value(), value(), value());
    t.scale = value();
  };
  for (int n = 0; n < 20000; ++n) {
    RwTransform a, b;
    fill(a);
    fill(b);
    const RwTransform got = RwTransform::Compose(a, b), want = PlainCompose(a, b);
    // Reads a transform as 13 floats in a row: 9 of rotation, 3 of translation and 1 of scale.
    // This counts on RwTransform holding them end to end from the rotation on; a field put between
    // them would upset the loop.
    const float* g = &got.rotation[0][0];
    const float* w = &want.rotation[0][0];
    // Where two NaNs meet, which one comes out rests on the operands' order,
    // which the compiler may swap: any NaN stands for a NaN.
    for (int k = 0; k < 13; ++k)
      ASSERT_TRUE(std::memcmp(g + k, w + k, sizeof(float)) == 0 ||
                  (std::isnan(g[k]) && std::isnan(w[k])))
          << "case " << n << ", value " << k << ": " << g[k] << " against " << w[k];
  }
}

// Scale multiplies into the rotation matrix and leaves the uniform scale field at 1.
// Orthonormalize brings the matrix back to unit length, 3 to 1 here, and so wipes out a scale
// applied this way.
TEST_F(RwObjectsTest, ScaleAndOrthonormalizeWorkOnTheLocalRotation) {
  RwTransformFrame* f = RwTransformFrame::Create();
  RwTransformFrame::Scale(f, CVector(2, 3, 4), rwCOMBINEPOSTCONCAT);
  EXPECT_EQ(f->transform.rotation[1][1], 3.0f);
  EXPECT_EQ(f->transform.scale, 1.0f);
  RwTransformFrame::Orthonormalize(f);
  EXPECT_NEAR(f->transform.rotation[1][1], 1.0f, 1e-6f);
  EXPECT_TRUE(RwTransformFrame::IsDirty(f));
  RwTransformFrame::Destroy(f);
  RwTransformFrame::SyncDirtyFrames();
}

// With worldSupplied set, the flush keeps the world that was written and does not derive it.
// Marking an ancestor leaves that in force; marking the frame itself ends it.
TEST_F(RwObjectsTest, ASuppliedWorldTransformStandsUntilTheFrameIsMarked) {
  FrameChain c;
  RwTransformFrame::SyncDirtyFrames();
  c.arm->world.translation = CVector(9, 9, 9);
  c.arm->worldSupplied = 1;
  RwTransformFrame::MarkDirty(c.root);
  RwTransformFrame::SyncDirtyFrames();
  // Kept, and the hand below it follows it.
  EXPECT_EQ(c.arm->world.translation.x, 9.0f);
  EXPECT_FLOAT_EQ(c.hand->world.translation.x, 9.0f);
  // The hand is derived from the kept world, whose rotation is still the quarter turn of the first
  // flush: (9, 9, 9) + (0, 1, 0) = (9, 10, 9).
  EXPECT_FLOAT_EQ(c.hand->world.translation.y, 10.0f);
  RwTransformFrame::MarkDirty(c.arm);
  EXPECT_FALSE(c.arm->worldSupplied);
  RwTransformFrame::SyncDirtyFrames();
  EXPECT_FLOAT_EQ(c.arm->world.translation.y, 1.0f);
}

// A clump top > arm with two atomics: one on the arm, one on the top.
struct TwoAtomicClump {
  RwClumpModel* clump = RwClumpModel::Create("top");
  RwTransformFrame* arm = RwTransformFrame::Create("arm");
  RwMeshInstance* first = nullptr;
  RwMeshInstance* second = nullptr;
  TwoAtomicClump() {
    RwTransformFrame::AddChild(clump->frame, arm);
    first = RwClumpModel::CreateAtomic(clump, arm);
    second = RwClumpModel::CreateAtomic(clump, clump->frame);
    first->ownerWord = 7;
    first->name = "body";
  }
  // Destroying the clump frees its frames and atomics as well, so arm, first and second are plain
  // pointers that a test must not free.
  ~TwoAtomicClump() { RwClumpModel::Destroy(clump); }
};

TEST_F(RwObjectsTest, ClumpCloneRebuildsTheFramesAndLeavesTheSourceRootsAlone) {
  {
    // The block ends the clump's life before the final flush. At function scope its destructor
    // would run after that flush, and a frame it marked could stay listed.
    TwoAtomicClump s;
    s.arm->skin = new RwSkin{7};
    s.arm->hierarchyId = 4;
    s.clump->hasSkin = 1;
    RwClumpModel* copy = RwClumpModel::Clone(s.clump);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(RwClumpModel::CountAtomics(copy), 2);
    // Two frames in the source and two in the copy: cloning leaves no extra frame behind.
    EXPECT_EQ(RwTransformFrame::LiveCount(), frames_ + 4);
    // Source roots point at the source top again.
    EXPECT_EQ(s.arm->root, s.clump->frame);
    EXPECT_EQ(s.clump->frame->root, s.clump->frame);
    RwTransformFrame* copyArm = RwTransformFrame::GetFirstChild(copy->frame);
    ASSERT_NE(copyArm, nullptr);
    EXPECT_EQ(copyArm->hierarchyId, 4);
    // The copy has a skin of its own, so the two clumps can be destroyed independently.
    EXPECT_NE(copyArm->skin, s.arm->skin);
    EXPECT_EQ(RwClumpModel::FindSkin(copy), copyArm->skin);
    EXPECT_TRUE(RwClumpModel::IsSkinned(copy));
    // The same order, each atomic on the copy of its frame.
    RwMeshInstance* a = copy->atomics[0];
    EXPECT_EQ(a->frame, copyArm);
    EXPECT_EQ(a->ownerWord, 7u);
    EXPECT_EQ(a->name, "body");
    EXPECT_EQ(a->clump, copy);
    EXPECT_EQ(copy->atomics[1]->frame, copy->frame);
    EXPECT_EQ(RwTransformFrame::GetFirstObject(copyArm), a);
    RwClumpModel::Destroy(copy);
  }
  RwTransformFrame::SyncDirtyFrames();
}

int g_renders = 0;
RwMeshInstance* CountRender(RwMeshInstance* atomic) {
  ++g_renders;
  return atomic;
}
// A null result stands for failure, which the clump's Render passes on as its own null result.
RwMeshInstance* FailRender(RwMeshInstance*) { return nullptr; }

TEST_F(RwObjectsTest, ClumpRenderCopiesAlphaToAllButDrawsOnlyThoseWithTheDrawBit) {
  {
    TwoAtomicClump s;
    EXPECT_EQ(s.first->objectFlags, 5);
    RwMeshInstance::SetRenderCallback(s.first, CountRender);
    RwMeshInstance::SetRenderCallback(s.second, CountRender);
    RwMeshInstance::SetVisible(s.second, false);
    s.clump->alpha = 90.0f;
    g_renders = 0;
    EXPECT_EQ(RwClumpModel::Render(s.clump), s.clump);
    EXPECT_EQ(g_renders, 1);
    EXPECT_EQ(s.second->alpha, 90);
    EXPECT_EQ(s.first->alpha, 90);
    RwMeshInstance::SetRenderCallback(s.first, FailRender);
    EXPECT_EQ(RwClumpModel::Render(s.clump), nullptr);
    RwMeshInstance::SetRenderCallback(s.first, nullptr);
    EXPECT_EQ(RwMeshInstance::GetRenderCallback(s.first), &RwMeshInstance::DefaultRender);
  }
  RwTransformFrame::SyncDirtyFrames();
}

// The numbers tell the sources apart. The object's bound ends at (7, 8, 9) with radius 0, the
// atomic's own sphere has radius 1.5, and the frame scales by 2 along one axis. Centre x 7 and
// radius 1.5 * 2 = 3 show that centre and radius come from different places.
TEST_F(RwObjectsTest, AtomicSpheresComeFromItsObjectsBound) {
  RwMeshInstance* atomic = RwMeshInstance::Create("ball");
  NiNode* node = new NiNode;
  node->SetWorldBound(NiBound(NiPoint3(1, 2, 3), 4.0f));
  // SetObject updates the object: a node's bound comes from its children,
  // so the test reads the sphere the update leaves.
  RwMeshInstance::SetObject(atomic, node);
  EXPECT_EQ(atomic->object.Get(), node);
  const NiBound bound = node->GetWorldBound();
  EXPECT_EQ(atomic->boundingSphere.radius, bound.m_fRadius);
  node->SetWorldBound(NiBound(NiPoint3(7, 8, 9), 0.0f));
  RwTransformFrame::Scale(atomic->frame, CVector(2, 1, 1), rwCOMBINEPOSTCONCAT);
  atomic->boundingSphere.radius = 1.5f;
  // No flush comes before this read, yet the new scale counts, so the frame's world is brought up
  // to date on demand. The read also clears the sphere-dirty bit checked below.
  const RwSphere world = RwMeshInstance::GetWorldBoundingSphere(atomic);
  // Centre always from the object; radius scaled by the largest column.
  EXPECT_EQ(world.centre.x, 7.0f);
  EXPECT_EQ(world.centre.z, 9.0f);
  EXPECT_FLOAT_EQ(world.radius, 3.0f);
  EXPECT_EQ(atomic->syncFlags & kAtomicSphereDirty, 0);
  // The atomic was made with a frame, which the test does not free. Destroy must take that frame
  // along, or the frame count in TearDown would be one too high.
  RwMeshInstance::Destroy(atomic);
  RwTransformFrame::SyncDirtyFrames();
}

// Settings are copied, while what ties an atomic to its place starts fresh: no frame, a new serial
// and a last submitted frame of 0.
TEST_F(RwObjectsTest, AtomicCloneCopiesItsSettingsButNotItsFrame) {
  RwClumpModel* clump = RwClumpModel::Create();
  RwMeshInstance* loose = RwMeshInstance::Create("wheel");
  loose->alpha = 40;
  loose->txdSlot = 3;
  loose->renderFloat[1] = 0.5f;
  RwMeshInstance* copy = RwMeshInstance::Clone(loose);
  EXPECT_EQ(copy->frame, nullptr);
  EXPECT_EQ(copy->alpha, 40);
  EXPECT_EQ(copy->txdSlot, 3);
  EXPECT_EQ(copy->renderFloat[1], 0.5f);
  EXPECT_EQ(copy->lastSubmittedFrame, 0);
  EXPECT_NE(copy->serial, loose->serial);
  RwClumpModel::AddAtomic(clump, loose);
  EXPECT_EQ(RwMeshInstance::GetClump(loose), clump);
  RwMeshInstance::Destroy(loose);  // leaves the clump first
  EXPECT_TRUE(clump->atomics.empty());
  RwClumpModel::AddAtomic(clump, copy);
  EXPECT_EQ(RwClumpModel::GetFirstAtomic(clump), copy);
  RwClumpModel::Destroy(clump);
  RwTransformFrame::SyncDirtyFrames();
}

// The clone's leaves carry their own property states, or they draw with no
// textures; the object keeps the source's world bound.
TEST_F(RwObjectsTest, AtomicCloneGivesItsObjectsLeavesTheirPropertiesAndBound) {
  RwMeshInstance* atomic = RwMeshInstance::Create("yard");
  auto* root = new NiNode;
  auto* hidden = new NiNode;
  hidden->SetAppCulled(true);
  hidden->AttachChild(new NiTriShape(new NiTriShapeData));
  auto* shape = new NiTriShape(new NiTriShapeData);
  auto* texturing = new NiTexturingProperty;
  shape->AddProperty(texturing);
  root->AttachChild(shape);
  root->AttachChild(hidden);
  // Set directly and not through SetObject, so the source gets no update here and the property
  // state found on the clone's leaf must come from Clone itself.
  atomic->object = root;
  root->SetWorldBound(NiBound(NiPoint3(1, 2, 3), 4.0f));
  RwMeshInstance* copy = RwMeshInstance::Clone(atomic);
  ASSERT_NE(copy->object.Get(), nullptr);
  EXPECT_EQ(copy->object->GetWorldBound().m_kCenter.y, 2.0f);
  EXPECT_EQ(copy->object->GetWorldBound().m_fRadius, 4.0f);
  // The hidden subtree's leaf is left out.
  ASSERT_EQ(copy->object->m_kGeometryBelow.size(), 1u);
  NiGeometry* leaf = copy->object->m_kGeometryBelow[0];
  EXPECT_NE(leaf, shape);
  ASSERT_NE(leaf->GetPropertyState(), nullptr);
  EXPECT_NE((*leaf->GetPropertyState())[NiProperty::TEXTURING], nullptr);
  RwMeshInstance::Destroy(copy);
  RwMeshInstance::Destroy(atomic);
}

// Create starts with one reference and AddRef makes two. Destroy gives back one, so the texture is
// still live after the first call and goes with the second.
TEST_F(RwObjectsTest, TextureLivesUntilItsLastReference) {
  RwTexture* texture = RwTexture::Create("corona");
  RwTexture::AddRef(texture);
  RwTexture::Destroy(texture);
  EXPECT_EQ(RwTexture::LiveCount(), textures_ + 1);
  RwTexture::Destroy(texture);
  EXPECT_EQ(RwTexture::LiveCount(), textures_);
}

}  // namespace

namespace {
// A quarter turn about z, at (5, 0, 0), with a mirrored scale.
RwTransform TurnedAndMirrored() {
  RwTransform t;
  t.rotation[0][0] = t.rotation[1][1] = 0.0f;
  t.rotation[0][1] = -1.0f;
  t.rotation[1][0] = 1.0f;
  t.translation = CVector(5, 0, 0);
  t.scale = -2.0f;
  return t;
}
}  // namespace

// SetObjectTransform returns the object it placed, so null means there was nothing to move: no
// atomic, or one with no object yet. The scale loses its sign, -2 to 2, and the rotation is copied
// unchanged, so the mirroring does not reach the object.
TEST_F(RwObjectsTest, AnAtomicsObjectTakesTheGivenTransformWithAPositiveScale) {
  RwMeshInstance* atomic = RwMeshInstance::Create();
  EXPECT_EQ(RwMeshInstance::SetObjectTransform(atomic, TurnedAndMirrored()), nullptr)
      << "no object to place";
  EXPECT_EQ(RwMeshInstance::SetObjectTransform(nullptr, TurnedAndMirrored()), nullptr);
  NiNode* node = new NiNode;
  RwMeshInstance::SetObject(atomic, node);
  EXPECT_EQ(RwMeshInstance::SetObjectTransform(atomic, TurnedAndMirrored()), node);
  const NiTransform& local = node->GetLocalTransform();
  EXPECT_EQ(local.m_fScale, 2.0f);
  EXPECT_EQ(local.m_Translate.x, 5.0f);
  EXPECT_EQ(local.m_Rotate.m[0][1], -1.0f);
  EXPECT_EQ(local.m_Rotate.m[1][0], 1.0f);
  RwMeshInstance::Destroy(atomic);
  RwTransformFrame::SyncDirtyFrames();
}

TEST_F(RwObjectsTest, PlacingAClumpPutsTheFirstAtomicAtTheClumpAndTheRestBelowIt) {
  RwClumpModel* clump = RwClumpModel::Create("top");
  RwTransformFrame* arm = RwTransformFrame::Create("arm");
  RwTransformFrame::AddChild(clump->frame, arm);
  RwTransformFrame::GetMatrix(clump->frame) = TurnedAndMirrored();
  RwTransformFrame::Translate(arm, CVector(1, 0, 0), rwCOMBINEREPLACE);
  NiNode* hidden = new NiNode;
  NiNode* onArm = new NiNode;
  NiNode* onTop = new NiNode;
  // Oldest first: the newest, on the clump's frame, is the clump's first.
  RwMeshInstance::SetObject(RwClumpModel::CreateAtomic(clump, arm), hidden);
  RwMeshInstance::SetObject(RwClumpModel::CreateAtomic(clump, arm), onArm);
  RwMeshInstance::SetObject(RwClumpModel::CreateAtomic(clump, clump->frame), onTop);
  hidden->SetAppCulled(true);
  // No flush runs first, so PlaceObjects must work from the frames' current matrices and not from
  // worlds left by an earlier flush.
  EXPECT_EQ(RwClumpModel::PlaceObjects(clump), clump);

  EXPECT_EQ(hidden->GetLocalTransform().m_Translate.x, 0.0f) << "a hidden object stays put";
  const NiTransform& top = onTop->GetLocalTransform();
  EXPECT_EQ(top.m_Translate.x, 5.0f);
  EXPECT_EQ(top.m_Translate.y, 0.0f);
  EXPECT_EQ(top.m_fScale, 2.0f);
  EXPECT_EQ(top.m_Rotate.m[0][1], -1.0f);
  // Turned with the clump and one unit out along the clump's turned x: the
  // clump's scale, made positive, is not applied to the offset.
  const NiTransform& below = onArm->GetLocalTransform();
  EXPECT_FLOAT_EQ(below.m_Translate.x, 5.0f);
  // (5, 0, 0) plus the turn of (1, 0, 0) gives (5, 1, 0). An offset scaled by 2 would give y = 2.
  EXPECT_FLOAT_EQ(below.m_Translate.y, 1.0f);
  EXPECT_EQ(below.m_fScale, 2.0f);
  EXPECT_EQ(below.m_Rotate.m[1][0], 1.0f);
  EXPECT_EQ(RwClumpModel::PlaceObjects(nullptr), nullptr);
  RwClumpModel::Destroy(clump);
  RwTransformFrame::SyncDirtyFrames();
}
