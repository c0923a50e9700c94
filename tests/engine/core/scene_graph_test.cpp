/*
 * Builds small scene trees in code and checks how they attach, save, load, update, carry
 * properties and cull. Many tests send a tree through SaveScene and LoadScene and then look at the
 * plain nodes that come back. World transforms and bounds are read only after an update pass, and
 * are compared with hand-worked numbers or with a twin tree updated another way. Some node
 * subclasses write child lists or links that an ordinary node would not, under NiNode's own class
 * record, so the loader meets loops, duplicates and misplaced references.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/ni_culling_process.h"
#include "engine/core/ni_node.h"
#include "engine/core/ni_time_controller.h"
#include "engine/core/ni_tri_shape.h"
#include "platform/jobs_control.h"
#include "tests/engine/core/scene_fixtures.h"
#include "tests/support/engine_scope.h"
#include "tests/support/log_lines.h"

namespace {

// Fixture for the tests here; what it adds to EngineTest is the loader for TestProperty.
class SceneGraphTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    // The loader is found by class name, so it has to be registered before LoadScene meets a
    // stored TestProperty.
    TestProperty::Register();
  }
};

// Compares each component within 1e-4, which leaves room for rounding in the rotated and scaled
// positions.
void ExpectNear(const NiPoint3& a, const NiPoint3& b) {
  EXPECT_NEAR(a.x, b.x, 1e-4f);
  EXPECT_NEAR(a.y, b.y, 1e-4f);
  EXPECT_NEAR(a.z, b.z, 1e-4f);
}

// The angle is in radians. With this matrix convention a quarter turn takes +x to -y, which the
// expected positions below depend on.
NiMatrix3 ZRot(float angle) {
  NiMatrix3 m;
  m.MakeZRotation(angle);
  return m;
}

// root (t=(10,0,0), s=2) -> mid (t=(0,5,0), rotated 90 deg about z) -> two
// leaves: box at local (1,0,0) half 1 and box at local (-1,0,0) half 1.
NiNode* BuildTree() {
  // The finished tree is returned as a raw pointer; the callers put it in a NiNodePtr at once,
  // which then owns it.
  auto* root = new NiNode;
  root->SetName("root");
  root->SetTranslate({10, 0, 0});
  root->SetScale(2.0f);
  auto* mid = new NiNode;
  mid->SetName("mid");
  mid->SetTranslate({0, 5, 0});
  mid->SetRotate(ZRot(float(M_PI / 2)));
  root->AttachChild(mid);
  NiTriShape* a = MakeBoxShape({0, 0, 0}, 1.0f);
  a->SetName("a");
  a->SetTranslate({1, 0, 0});
  NiTriShape* b = MakeBoxShape({0, 0, 0}, 1.0f);
  b->SetName("b");
  b->SetTranslate({-1, 0, 0});
  mid->AttachChild(a);
  mid->AttachChild(b);
  return root;
}

// Sends BuildTree through a file and checks that the loaded copy equals the original, then that
// one Update at the top yields the right world values all the way down.
TEST_F(SceneGraphTest, WrittenTreeLoadsAndUpdatesToHandComputedTransformsAndBounds) {
  NiNodePtr original = BuildTree();
  NiObjectPtr loaded = LoadScene(SaveScene(original));
  auto* root = NiDynamicCast<NiNode>(loaded.Get());
  ASSERT_NE(root, nullptr);
  // Compared before Update, while neither tree has been updated.
  EXPECT_TRUE(root->IsEqualTo(original));
  root->Update(0.0f);

  auto* mid = NiDynamicCast<NiNode>(root->GetObjectByName("mid"));
  NiAVObject* a = root->GetObjectByName("a");
  NiAVObject* b = root->GetObjectByName("b");
  ASSERT_TRUE(mid && a && b);
  ExpectNear(root->GetWorldTranslate(), {10, 0, 0});
  // mid: 10 + 2 * (0,5,0).
  ExpectNear(mid->GetWorldTranslate(), {10, 10, 0});
  EXPECT_FLOAT_EQ(mid->GetWorldScale(), 2.0f);
  // MakeZRotation(90 deg) turns +x into -y: a sits at mid + 2 * (0,-1,0).
  ExpectNear(a->GetWorldTranslate(), {10, 8, 0});
  ExpectNear(b->GetWorldTranslate(), {10, 12, 0});
  // Each box has radius sqrt(3), doubled by the scale.
  const float r = 2.0f * std::sqrt(3.0f);
  // r is about 3.464, so the merged radius checked below is about 5.464.
  EXPECT_NEAR(a->GetWorldBound().m_fRadius, r, 1e-4f);
  ExpectNear(a->GetWorldBound().m_kCenter, {10, 8, 0});
  // Two spheres 4 apart with radius r merge to radius 2 + r around mid.
  EXPECT_NEAR(mid->GetWorldBound().m_fRadius, 2.0f + r, 1e-4f);
  ExpectNear(mid->GetWorldBound().m_kCenter, {10, 10, 0});
  // mid is the only child of root, so root's bound must be exactly mid's, with no tolerance.
  EXPECT_EQ(root->GetWorldBound(), mid->GetWorldBound());
}

// Only the leaf is updated after the move, so the new bounds of mid and root must come from that
// call working its way up through the parents.
TEST_F(SceneGraphTest, UpdatingAChildRefreshesEveryAncestorsBound) {
  NiNodePtr root = BuildTree();
  root->Update(0.0f);
  NiAVObject* a = root->GetObjectByName("a");
  auto* mid = a->GetParent();
  a->SetTranslate({101, 0, 0});
  a->Update(0.0f);
  // a moved 200 world units along -y; both ancestors now reach it.
  ExpectNear(a->GetWorldTranslate(), {10, -192, 0});
  for (const NiAVObject* n :
       {static_cast<NiAVObject*>(mid), static_cast<NiAVObject*>(root.Get())}) {
    const NiBound& bound = n->GetWorldBound();
    // Containment test: the distance between centres plus the leaf's radius must not exceed the
    // ancestor's radius. The spheres of a at y -192 and b at y 12 merge to a centre at y -90 with
    // radius 102 + 3.464, so a's far side just touches it and the 1e-3 absorbs rounding.
    EXPECT_GE(bound.m_fRadius + 1e-3f, (a->GetWorldBound().m_kCenter - bound.m_kCenter).Length() +
                                           a->GetWorldBound().m_fRadius);
  }
  EXPECT_EQ(root->GetWorldBound(), mid->GetWorldBound());
}

// Two lookups disagree on purpose: GetProperty returns the first match in the list, while the
// property state keeps the last one applied.
TEST_F(SceneGraphTest, PropertiesLoadInReverseAndTheLaterInTheListWinsTheState) {
  NiNodePtr root = new NiNode;
  NiPointer<TestProperty> pa = new TestProperty, pb = new TestProperty, pc = new TestProperty;
  pa->SetName("A");
  pb->SetName("B");
  // A and C keep the default TEXTURING type and so compete for one slot; B takes a slot of its
  // own.
  pb->type = NiProperty::ALPHA;
  pc->SetName("C");
  // AddProperty puts each at the head: the list C, B, A is written A, B, C.
  root->AddProperty(pa);
  root->AddProperty(pb);
  root->AddProperty(pc);
  NiTriShapePtr leaf = MakeBoxShape({}, 1.0f);
  root->AttachChild(leaf);
  const std::vector<uint8_t> bytes = SaveScene(root);

  NiObjectPtr loaded = LoadScene(bytes);
  auto* node = NiDynamicCast<NiNode>(loaded.Get());
  ASSERT_NE(node, nullptr);
  ASSERT_EQ(node->GetPropertyCount(), 3u);
  // Loading adds A, B, C at the head in turn, which restores the order C, B, A.
  EXPECT_TRUE(node->GetPropertyAt(0)->GetName().Equals("C"));
  EXPECT_TRUE(node->GetPropertyAt(1)->GetName().Equals("B"));
  EXPECT_TRUE(node->GetPropertyAt(2)->GetName().Equals("A"));
  EXPECT_TRUE(node->GetProperty(NiProperty::TEXTURING)->GetName().Equals("C"));

  // The leaf's property state is built by this pass down from the node, so it has to run before
  // the state is read.
  node->UpdateProperties();
  auto* geometry = NiDynamicCast<NiGeometry>(node->GetAt(0));
  ASSERT_NE(geometry, nullptr);
  NiPropertyState* state = geometry->GetPropertyState();
  ASSERT_NE(state, nullptr);
  // Walking C, B, A lets A overwrite C in the TEXTURING slot, although GetProperty above found C.
  EXPECT_TRUE((*state)[NiProperty::TEXTURING]->GetName().Equals("A"));
  EXPECT_TRUE((*state)[NiProperty::ALPHA]->GetName().Equals("B"));
  // A kind that no node sets is filled with the shared default property, so the pointers
  // themselves must match.
  EXPECT_EQ((*state)[NiProperty::FOG], NiPropertyState::GetDefaultProperty(NiProperty::FOG));
  // Saving again writes the same bytes.
  EXPECT_EQ(SaveScene(node), bytes);
}

// Detaching the middle child leaves [a, null, c]. The array count includes the hole and the child
// count does not, and the file has to keep the empty slot or c would move to index 1.
TEST_F(SceneGraphTest, NodeHolesSurviveSaveAndLoadAtTheSameIndex) {
  NiNodePtr root = new NiNode;
  NiTriShapePtr a = MakeBoxShape({}, 1), b = MakeBoxShape({}, 1), c = MakeBoxShape({}, 1);
  root->AttachChild(a);
  root->AttachChild(b);
  root->AttachChild(c);
  root->DetachChild(b);
  EXPECT_EQ(root->GetArrayCount(), 3);
  EXPECT_EQ(root->GetChildCount(), 2);
  NiObjectPtr loaded = LoadScene(SaveScene(root));
  auto* node = NiDynamicCast<NiNode>(loaded.Get());
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(node->GetArrayCount(), 3);
  EXPECT_EQ(node->GetChildCount(), 2);
  EXPECT_NE(node->GetAt(0), nullptr);
  EXPECT_EQ(node->GetAt(1), nullptr);
  EXPECT_NE(node->GetAt(2), nullptr);
  // The parent link must be set again on load, since it is what an update from a child follows
  // upward.
  EXPECT_EQ(node->GetAt(2)->GetParent(), node);
}

// Follows one child array through reuse of a hole, appending, trimming and growth by index.
TEST_F(SceneGraphTest, ChildSlotsFollowTheAttachAndDetachRules) {
  NiNodePtr n = new NiNode;
  NiTriShapePtr a = MakeBoxShape({}, 1), b = MakeBoxShape({}, 1), c = MakeBoxShape({}, 1),
                d = MakeBoxShape({}, 1);
  n->AttachChild(a);
  n->AttachChild(b);
  n->AttachChild(c);
  n->DetachChild(b);
  // With true the child takes the first free slot: [a, null, c] becomes [a, d, c].
  n->AttachChild(d, true);
  EXPECT_EQ(n->GetAt(1), d.Get());
  n->DetachChild(d);
  // With false the hole at index 1 is passed over and d is appended, giving [a, null, c, d].
  n->AttachChild(d, false);
  EXPECT_EQ(n->GetAt(3), d.Get());
  EXPECT_EQ(n->GetArrayCount(), 4);
  // Detaching the last of [a, null, c, d] trims one slot only.
  n->DetachChild(d);
  n->DetachChild(c);
  // Removing d leaves [a, null, c], and removing c leaves [a, null]: the older hole at index 1 is
  // kept, so the count is 2 and not 1.
  EXPECT_EQ(n->GetArrayCount(), 2);

  NiNodePtr empty = new NiNode;
  NiTriShapePtr x = MakeBoxShape({}, 1);
  // Setting an index beyond the end grows the array just far enough to hold it, so index 5 gives
  // six slots, five of them empty.
  empty->SetAt(5, x);
  EXPECT_EQ(empty->GetArrayCount(), 6);
  EXPECT_EQ(empty->GetChildCount(), 1);
  EXPECT_EQ(empty->GetCapacity(), 6);
  // Moving a child to another node leaves a hole in the old one.
  n->AttachChild(x);
  EXPECT_EQ(empty->GetAt(5), nullptr);
  EXPECT_EQ(x->GetParent(), n.Get());
}

// Both a loop through another node and a node attached to itself must be refused, because either
// would make a walk of the tree endless. The counts show that the refused calls changed nothing.
TEST_F(SceneGraphTest, AttachingANodeBelowItselfIsRefused) {
  NiNodePtr top = new NiNode, middle = new NiNode;
  top->AttachChild(middle);
  middle->AttachChild(top);
  top->AttachChild(top);
  EXPECT_EQ(top->GetParent(), nullptr);
  EXPECT_EQ(middle->GetChildCount(), 0);
  EXPECT_EQ(top->GetChildCount(), 1);
  EXPECT_TRUE(LogMentions("below itself"));
}

// Writes its children from a list of its own, so a file can name an
// ancestor as a child.
class LoopNode : public NiNode {
 public:
  // Writes NiNode's class record, so the loader creates a plain NiNode and none of this subclass's
  // behaviour comes back.
  const NiClassRecord* GetStreamableClassRecord() const override { return &NiNode::ms_RTTI; }
  // A raw pointer that takes no reference, so an ancestor named here does not form an ownership
  // cycle in memory.
  NiObject* extra = nullptr;
  bool RegisterForSave(NiStream& s) override { return NiNode::RegisterForSave(s); }
  // Keeps the field order that NiNode's loader reads: the NiAVObject part, a child count, that
  // many links, then a zero.
  void SaveToStream(NiStream& s) override {
    NiAVObject::SaveToStream(s);
    s.SaveValue(uint32_t(1));
    s.SaveLinkID(extra);
    s.SaveValue(uint32_t(0));
  }
};

// The stored links run top to inner and back to top. Loading must keep the first link and drop the
// second, leaving an empty slot and a root without a parent.
TEST_F(SceneGraphTest, AFileWhoseNodesFormALoopLoadsWithTheLoopCut) {
  NiNodePtr top = new NiNode;
  NiPointer<LoopNode> inner = new LoopNode;
  top->AttachChild(inner);
  inner->extra = top;  // inner claims top as its child
  NiObjectPtr loaded = LoadScene(SaveScene(top));
  auto* root = NiDynamicCast<NiNode>(loaded.Get());
  ASSERT_NE(root, nullptr);
  auto* child = NiDynamicCast<NiNode>(root->GetAt(0));
  ASSERT_NE(child, nullptr);
  EXPECT_EQ(child->GetAt(0), nullptr);
  EXPECT_EQ(root->GetParent(), nullptr);
  root->Update(0.0f);  // terminates
  EXPECT_TRUE(LogMentions("below itself"));
}

// Writes the children it is given instead of its own, so a file can list one
// object under two nodes, or twice under one.
class ListingNode : public NiNode {
 public:
  const NiClassRecord* GetStreamableClassRecord() const override { return &NiNode::ms_RTTI; }
  // Holds references to the listed objects without attaching them, so their parent links stay
  // untouched before the save.
  std::vector<NiObjectPtr> listed;
  bool RegisterForSave(NiStream& s) override {
    // The listed objects are not attached children, so the base call does not reach them; they are
    // registered here so that the links written later refer to objects in the stream. If the base
    // call returns false, they are left alone.
    if (!NiNode::RegisterForSave(s)) return false;
    for (NiObjectPtr& o : listed) o->RegisterForSave(s);
    return true;
  }
  void SaveToStream(NiStream& s) override {
    NiAVObject::SaveToStream(s);
    s.SaveValue(uint32_t(listed.size()));
    for (NiObjectPtr& o : listed) s.SaveLinkID(o);
    s.SaveValue(uint32_t(0));
  }
};

// Both parents claim one object in the file, but an object has a single parent. The later claim
// wins, and the first node must let go of the child rather than keep a second reference.
TEST_F(SceneGraphTest, AChildListedUnderTwoNodesEndsUnderTheSecond) {
  NiNodePtr top = new NiNode;
  NiPointer<ListingNode> first = new ListingNode, second = new ListingNode;
  NiNodePtr shared = new NiNode;
  shared->SetName("shared");
  first->listed = {shared.Get()};
  second->listed = {shared.Get()};
  top->AttachChild(first);
  top->AttachChild(second);
  NiObjectPtr loaded = LoadScene(SaveScene(top));
  auto* root = NiDynamicCast<NiNode>(loaded.Get());
  ASSERT_NE(root, nullptr);
  auto* a = NiDynamicCast<NiNode>(root->GetAt(0));
  auto* b = NiDynamicCast<NiNode>(root->GetAt(1));
  ASSERT_TRUE(a && b);
  EXPECT_EQ(a->GetChildCount(), 0u);
  ASSERT_EQ(b->GetChildCount(), 1u);
  EXPECT_TRUE(b->GetAt(0)->GetName().Equals("shared"));
  EXPECT_EQ(b->GetAt(0)->GetParent(), b);
}

// The second listing takes the child out of slot 0 and puts it in slot 1, so the array reads
// [null, child].
TEST_F(SceneGraphTest, AChildListedTwiceUnderOneNodeIsHeldOnceInTheLaterSlot) {
  NiPointer<ListingNode> top = new ListingNode;
  NiNodePtr child = new NiNode;
  child->SetName("twice");
  top->listed = {child.Get(), child.Get()};
  NiObjectPtr loaded = LoadScene(SaveScene(top));
  auto* root = NiDynamicCast<NiNode>(loaded.Get());
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->GetChildCount(), 1u);
  EXPECT_EQ(root->GetAt(0), nullptr);
  ASSERT_NE(root->GetAt(1), nullptr);
  EXPECT_EQ(root->GetAt(1)->GetParent(), root);
  EXPECT_EQ(root->GetAt(1)->GetRefCount(), 1u);  // the node's one reference
  root->DetachChildAt(1);                        // and it goes without a second, dangling holder
  EXPECT_EQ(root->GetChildCount(), 0u);
}

// Runs both child orders, since a merge could treat an empty bound differently when it comes first
// than when it comes last.
TEST_F(SceneGraphTest, AnEmptyChildDoesNotDragItsParentsBound) {
  struct Case {
    const char* what;
    bool emptyFirst;
  };
  for (const Case& c : {Case{"empty child first", true}, Case{"empty child last", false}}) {
    SCOPED_TRACE(c.what);
    NiNodePtr parent = new NiNode;
    NiNodePtr empty = new NiNode;  // no geometry below: radius 0
    empty->SetTranslate({100, 100, 100});
    // Away from the origin, where an empty bound's centre stays: merged in,
    // it would stretch the parent's sphere back to it.
    NiAVObjectPtr box = MakeBoxShape({10, -20, 5}, 1.0f);
    if (c.emptyFirst) parent->AttachChild(empty);
    parent->AttachChild(box);
    if (!c.emptyFirst) parent->AttachChild(empty);
    parent->Update(0.0f);
    EXPECT_EQ(empty->GetWorldBound().m_fRadius, 0.0f);
    // Exact equality: the parent must take over the box's bound unchanged, with the empty child
    // adding nothing to centre or radius.
    EXPECT_EQ(parent->GetWorldBound(), box->GetWorldBound());
  }
}

// Reports itself as a transform controller, which is enough for the object carrying it to count as
// moving.
class MovingController : public NiTimeController {
 public:
  bool IsTransformController() const override { return true; }
};

// One moving child is enough to mark the tree for selective updates and to stop the root from
// being rigid, while the still sibling stays unmarked.
TEST_F(SceneGraphTest, SelectiveFlagsMarkMovingObjectsNotRigid) {
  NiNodePtr root = new NiNode;
  NiTriShapePtr still = MakeBoxShape({}, 1), moving = MakeBoxShape({}, 1);
  moving->SetControllers(new MovingController);
  root->AttachChild(still);
  root->AttachChild(moving);
  // Both start at the opposite of what is expected, so the checks fail if the call leaves either
  // one unwritten.
  bool sel = false, rigid = true;
  root->SetSelectiveUpdateFlags(sel, false, rigid);
  EXPECT_TRUE(sel);
  EXPECT_FALSE(rigid);
  EXPECT_TRUE(moving->GetFlags() & NiAVObject::SELECTIVE_UPDATE_TRANSFORMS);
  EXPECT_FALSE(still->GetFlags() & NiAVObject::SELECTIVE_UPDATE);
  EXPECT_FALSE(root->GetFlags() & NiAVObject::SELECTIVE_UPDATE_RIGID);
}

// A tree of three children a level, five levels deep, turned, moved and
// scaled at every level, with boxes at several depths, a hole and empty
// nodes, so the parallel update opens more than one level before it shares
// the subtrees out.
NiNode* BranchingTree(int depth, int index) {
  // Counting nodes and boxes, a call yields 1 object at depth 0, 5 at depth 1, 11 at depth 2, 35
  // at depth 3, 106 at depth 4, 320 at depth 5, 961 at depth 6 and 2885 at depth 7. The lower
  // limits in the tests below rest on these totals, so a change of shape here has to be carried
  // over to them.
  auto* node = new NiNode;
  NiMatrix3 turn;
  turn.MakeZRotation(0.1f * float(index + depth));
  node->SetRotate(turn);
  node->SetTranslate({float(index) - 1.0f, 0.5f * float(depth), float(index % 2)});
  node->SetScale(1.0f + 0.05f * float(index));
  if (depth == 0) return node;  // an empty leaf node
  for (int i = 0; i < 3; ++i) {
    if (depth == 2 && i == 1) {
      node->SetAt(uint32_t(i), nullptr);  // a hole
      continue;
    }
    node->AttachChild(BranchingTree(depth - 1, i));
  }
  // Boxes go on odd depths only, so real bounds and empty ones are mixed throughout the tree.
  if (depth % 2 == 1) node->AttachChild(MakeBoxShape({0, float(index), 0}, 0.25f));
  return node;
}

// Walks two trees of the same shape in step, holes included, and adds each pair of objects to
// compared. A failed ASSERT ends only the current call and not the calling test, which is why
// callers also check that enough objects were reached.
void ExpectSameWorld(const NiAVObject* a, const NiAVObject* b, int& compared) {
  ASSERT_EQ(a == nullptr, b == nullptr);
  if (!a) return;
  ++compared;
  // Bit for bit: the parallel update does the serial one's arithmetic.
  EXPECT_EQ(std::memcmp(&a->GetWorldTransform(), &b->GetWorldTransform(), sizeof(NiTransform)), 0)
      << "object " << compared;
  EXPECT_EQ(std::memcmp(&a->GetWorldBound(), &b->GetWorldBound(), sizeof(NiBound)), 0)
      << "object " << compared;
  // The const casts serve only to allow NiDynamicCast; nothing is written through the results.
  const auto* na = NiDynamicCast<NiNode>(const_cast<NiAVObject*>(a));
  const auto* nb = NiDynamicCast<NiNode>(const_cast<NiAVObject*>(b));
  ASSERT_EQ(na == nullptr, nb == nullptr);
  if (!na) return;
  ASSERT_EQ(na->GetArrayCount(), nb->GetArrayCount());
  for (uint32_t i = 0; i < na->GetArrayCount(); ++i)
    ExpectSameWorld(na->GetAt(i), nb->GetAt(i), compared);
}

// Identical arguments build identical trees, so the two can differ only through the way they are
// updated.
TEST_F(SceneGraphTest, ParallelUpdateMatchesTheSerialOne) {
  NiNodePtr serial = BranchingTree(5, 0), parallel = BranchingTree(5, 0);
  serial->Update(0.0f);
  parallel->UpdateOnJobThreads(0.0f);
  int compared = 0;
  ExpectSameWorld(serial, parallel, compared);
  // Each tree has 320 objects, so this fails if the walk ended early and compared almost nothing.
  EXPECT_GT(compared, 300);
}

// Every object of a tree that opens several levels before it is shared out,
// on several thread counts, twice: the second update after the top and a
// middle node moved. The update that chooses by size matches as well.
class ParallelUpdateTest : public SceneGraphTest, public testing::WithParamInterface<uint32_t> {
 protected:
  void TearDown() override {
    // The thread count outlives a single test, so it is set back to 0 rather than left at this
    // case's value.
    plat::jobs::SetThreadCount(0);
    SceneGraphTest::TearDown();
  }
};

TEST_P(ParallelUpdateTest, EveryObjectMatchesTheSerialUpdate) {
  plat::jobs::SetThreadCount(GetParam());
  // Stops if the requested count did not take effect, as the cases would otherwise repeat one
  // setup under different names.
  ASSERT_EQ(plat::JobThreadCount(), GetParam());
  NiNodePtr serial = BranchingTree(7, 0), shared = BranchingTree(7, 0),
            chosen = BranchingTree(7, 0);
  // The first pass updates fresh trees at time 0; the second, at time 0.1, updates trees that
  // already hold world values and have since been moved.
  for (int pass = 0; pass < 2; ++pass) {
    const float time = 0.1f * float(pass);
    serial->Update(time);
    shared->UpdateOnJobThreads(time);
    chosen->UpdateParallel(time);
    int compared = 0;
    ExpectSameWorld(serial, shared, compared);
    EXPECT_GT(compared, 2800);
    compared = 0;
    ExpectSameWorld(serial, chosen, compared);
    // All three trees get the same changes, after the comparison, so that the next pass starts
    // from equal input.
    for (NiNode* root : {serial.Get(), shared.Get(), chosen.Get()}) {
      root->SetTranslate({3.0f, -2.0f, 1.0f});
      // Child 2 of the top and then its child 0: a node two levels down with a depth 5 subtree
      // below it, so the change of scale must spread through 320 objects.
      auto* middle = NiDynamicCast<NiNode>(NiDynamicCast<NiNode>(root->GetAt(2))->GetAt(0));
      ASSERT_NE(middle, nullptr);
      middle->SetScale(2.5f);
    }
  }
}

// The update that chooses by size keeps up with a tree that grows past the
// threshold and shrinks back between updates (its count is kept between
// updates of a steady tree).
TEST_P(ParallelUpdateTest, SizeChoiceFollowsATreeThatGrowsAndShrinks) {
  plat::jobs::SetThreadCount(GetParam());
  NiNodePtr serial = BranchingTree(5, 0), chosen = BranchingTree(5, 0);
  auto bulk = [] {
    // The child array is sized for all the leaves at once, and the cast means that the minimum has
    // to fit in 16 bits.
    NiNodePtr holder = new NiNode(uint16_t(NiNode::kParallelUpdateMinimum));
    for (uint32_t i = 0; i < NiNode::kParallelUpdateMinimum; ++i) {
      NiNodePtr leaf = new NiNode;
      leaf->SetTranslate({float(i % 7), float(i % 5), 0.0f});
      holder->AttachChild(leaf);
    }
    return holder;
  };
  // Each tree needs its own holder, as a node has one parent. These pointers also keep the holders
  // alive after the detach in pass 2, so that pass 3 can attach them again.
  NiNodePtr bulks[2] = {bulk(), bulk()};
  for (int pass = 0; pass < 4; ++pass) {
    if (pass == 1 || pass == 3) {
      serial->AttachChild(bulks[0]);
      chosen->AttachChild(bulks[1]);
    }
    if (pass == 2) {
      serial->DetachChild(bulks[0]);
      chosen->DetachChild(bulks[1]);
    }
    // The count stops at the given limit, so equality means at least that many objects. Passes 0
    // and 2 see the 320 objects of the base tree and stay below it; passes 1 and 3 add the holder
    // and its leaves and reach it.
    EXPECT_EQ(
        chosen->CountObjectsUpTo(NiNode::kParallelUpdateMinimum) == NiNode::kParallelUpdateMinimum,
        pass % 2 == 1);
    serial->SetTranslate({float(pass), 1.0f, -1.0f});
    chosen->SetTranslate({float(pass), 1.0f, -1.0f});
    serial->Update(0.1f * float(pass));
    chosen->UpdateParallel(0.1f * float(pass));
    // A second update of the unchanged tree at the same time exercises the kept count and must not
    // alter the result.
    chosen->UpdateParallel(0.1f * float(pass));
    int compared = 0;
    ExpectSameWorld(serial, chosen, compared);
    EXPECT_GT(compared, pass % 2 == 1 ? 24576 : 300);
  }
}

INSTANTIATE_TEST_SUITE_P(Threads, ParallelUpdateTest, testing::Values(1u, 2u, 3u, 8u),
                         [](const testing::TestParamInfo<uint32_t>& info) {
                           // Turns 8 into "8Threads", so a failing case shows its thread count in
                           // the test name.
                           return std::to_string(info.param) + "Threads";
                         });

// Sets the bit before saving and expects the load of a freshly written file to leave it in place.
TEST_F(SceneGraphTest, ACurrentFileKeepsFlagBit6) {
  NiNodePtr n = new NiNode;
  n->SetFlags(n->GetFlags() | NiAVObject::FILE_BIT_6);
  NiObjectPtr same = LoadScene(SaveScene(n));
  ASSERT_NE(same, nullptr);
  EXPECT_TRUE(static_cast<NiNode*>(same.Get())->GetFlags() & NiAVObject::FILE_BIT_6);
}

// The node has a child but no geometry below it, so its radius stays 0 after Update, and both the
// description and the culling pass must treat it as not visible.
TEST_F(SceneGraphTest, ANodeWithoutBoundsIsNotVisualAndHandsNothingToCulling) {
  NiNodePtr n = new NiNode;
  n->AttachChild(new NiNode);
  n->Update(0.0f);
  EXPECT_EQ(n->GetWorldBound().m_fRadius, 0.0f);
  NiViewerStringsArray lines;
  n->AddDescriptionStrings(&lines);
  EXPECT_STREQ(lines.GetAt(lines.GetSize() - 1), "m_bVisual = false");
  NiVisibleArray visible;
  NiCullingProcess process(&visible);
  // With no planes active, no plane test can reject the node, so the empty array has to come from
  // its missing bound.
  process.SetActivePlanes(0);
  n->OnVisible(process);
  EXPECT_EQ(visible.GetCount(), 0u);
}

// The update starts at the leaf, so its state must be gathered from the parent above it for the
// root's property to appear.
TEST_F(SceneGraphTest, AChildOfATexturedNodeGetsACopyWithThatPropertyAndDefaultsElsewhere) {
  NiNodePtr root = new NiNode;
  NiPointer<TestProperty> texturing = new TestProperty;
  root->AddProperty(texturing);
  NiTriShapePtr leaf = MakeBoxShape({}, 1);
  root->AttachChild(leaf);
  leaf->UpdateProperties();
  NiPropertyState* state = leaf->GetPropertyState();
  ASSERT_NE(state, nullptr);
  EXPECT_EQ((*state)[NiProperty::TEXTURING], texturing.Get());
  EXPECT_EQ((*state)[NiProperty::ALPHA], NiPropertyState::GetDefaultProperty(NiProperty::ALPHA));
  // A root alone takes a fresh default state.
  NiTriShapePtr alone = MakeBoxShape({}, 1);
  alone->UpdateProperties();
  ASSERT_NE(alone->GetPropertyState(), nullptr);
  EXPECT_EQ((*alone->GetPropertyState())[NiProperty::TEXTURING],
            NiPropertyState::GetDefaultProperty(NiProperty::TEXTURING));
}

TEST_F(SceneGraphTest, FindingByNameIsDepthFirstAndANullNameMatchesNothing) {
  NiNodePtr root = BuildTree();
  EXPECT_EQ(root->GetObjectByName(NiFixedString()), nullptr);
  // This node is never given a name, so a plain comparison of names could match it with the null
  // name asked for.
  NiNodePtr unnamed = new NiNode;
  EXPECT_EQ(unnamed->GetObjectByName(NiFixedString()), nullptr);
  NiAVObject* b = root->GetObjectByName("b");
  ASSERT_NE(b, nullptr);
  EXPECT_TRUE(b->GetName().Equals("b"));
}

// A selective pass over a subtree marked rigid saves work by moving the top node and its bound
// without visiting the children, whose world values stay as they were.
TEST_F(SceneGraphTest, ARigidSelectiveUpdateMovesOnlyTheTopNodeAndItsBound) {
  NiNodePtr root = BuildTree();
  root->Update(0.0f);
  root->UpdateNodeBound();
  auto* mid = NiDynamicCast<NiNode>(root->GetObjectByName("mid"));
  NiAVObject* a = root->GetObjectByName("a");
  const NiPoint3 before = a->GetWorldTranslate();
  // Only the top node is marked: it moves, its rigid subtree is not walked.
  root->SetFlags(uint16_t(root->GetFlags() | NiAVObject::SELECTIVE_UPDATE |
                          NiAVObject::SELECTIVE_UPDATE_TRANSFORMS |
                          NiAVObject::SELECTIVE_UPDATE_RIGID));
  mid->SetFlags(uint16_t(mid->GetFlags() & ~NiAVObject::SELECTIVE_UPDATE));
  root->SetTranslate({20, 0, 0});
  root->UpdateRigidDownwardPass(0.0f);
  ExpectNear(root->GetWorldTranslate(), {20, 0, 0});
  ExpectNear(a->GetWorldTranslate(), before);
  // The bound's centre moves with the root from (10, 10, 0) by 10 along x. Merging the unvisited
  // children again would have left it at x = 10.
  ExpectNear(root->GetWorldBound().m_kCenter, {20, 10, 0});
}

// Builds a chain of kMaxDepth + 6 nodes, counting the root, and expects the loader to cut it short
// and log the cut.
TEST_F(SceneGraphTest, AFileNestingNodesTooDeeplyIsCutAtTheLimit) {
  NiNodePtr root = new NiNode;
  NiNode* tip = root;
  for (uint32_t i = 0; i < NiNode::kMaxDepth + 5; ++i) {
    auto* next = new NiNode;
    tip->AttachChild(next);
    tip = next;
  }
  NiObjectPtr loaded = LoadScene(SaveScene(root));
  // Releases the original chain, so only the loaded tree is left for the checks below.
  root = nullptr;
  auto* back = NiDynamicCast<NiNode>(loaded.Get());
  ASSERT_NE(back, nullptr);
  uint32_t depth = 1;
  // Follows slot 0 down while there are children, counting the top as 1. The cast holds because
  // the chain consists of nodes only.
  for (NiNode* n = back; n->GetChildCount(); n = static_cast<NiNode*>(n->GetAt(0))) ++depth;
  EXPECT_LT(depth, NiNode::kMaxDepth);
  EXPECT_TRUE(LogMentions("nests deeper"));
  back->Update(0.0f);
}

// Names itself as its own collision object in the file it writes.
class SelfCollidingNode : public NiNode {
 public:
  const NiClassRecord* GetStreamableClassRecord() const override { return &NiNode::ms_RTTI; }
  // Writes the member directly, because SetCollisionObject refuses a scene object, as the end of
  // the test below shows.
  void Arm(bool on) { m_spCollisionObject = on ? this : nullptr; }
};

TEST_F(SceneGraphTest, AFileNamingASceneObjectAsACollisionObjectLoadsWithoutIt) {
  NiPointer<SelfCollidingNode> node = new SelfCollidingNode;
  node->Arm(true);
  const std::vector<uint8_t> bytes = SaveScene(node);
  // The self reference is needed only while the bytes are written, and is cleared so that the node
  // does not go on referring to itself.
  node->Arm(false);
  NiObjectPtr loaded = LoadScene(bytes);
  auto* back = NiDynamicCast<NiNode>(loaded.Get());
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->GetCollisionObject(), nullptr);
  NiObjectPtr copy = back->Clone();  // terminates
  EXPECT_NE(copy, nullptr);
  EXPECT_TRUE(LogMentions("collision object"));
  // The setter must turn down a scene object just as the loader does.
  back->SetCollisionObject(back);
  EXPECT_EQ(back->GetCollisionObject(), nullptr);
}

}  // namespace
