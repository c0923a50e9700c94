/*
 * Exercises the base object layer through small scenes made of TestNode and extra data objects:
 * class ancestry, reference counts, equality, cloning, viewer text, named extra data and
 * controller chains. Objects are held by NiPointer so that they go away at the end of a case, and
 * the shared fixture supplies the baseline for counting live objects. Several cases depend on the
 * order of their steps, since a later expectation reads the state an earlier add, remove or
 * assignment left behind.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/core/ni_extra_data.h"
#include "engine/core/ni_object_net.h"
#include "engine/core/ni_property.h"
#include "engine/core/ni_time_controller.h"
#include "engine/core/ni_value_extra_data.h"
#include "engine/core/ni_viewer_strings.h"
#include "tests/engine/core/test_node.h"
#include "tests/support/engine_scope.h"

namespace {

using ObjectTest = EngineTest;

// Copies each viewer string into a std::string, so the result can be compared as one list and
// stays valid after the engine's own array is gone.
std::vector<std::string> Lines(const NiObject& o) {
  NiViewerStringsArray lines;
  o.AddDescriptionStrings(&lines);
  std::vector<std::string> out;
  for (uint32_t i = 0; i < lines.GetSize(); ++i) out.push_back(lines.GetAt(i));
  return out;
}

TEST_F(ObjectTest, AncestorSetsGiveKindOfTests) {
  EXPECT_TRUE(NiClassRecord::AreAncestorSetsBuilt());
  const NiClassRecord& root = NiObject::ms_RTTI;
  EXPECT_TRUE(root.HasAncestorBit(root.GetIndex()));
  // The root class has no ancestor but itself, so its own bit must be the single one set across
  // the whole index range.
  for (uint32_t i = 0; i < NiClassRecord::kMaxClasses; ++i)
    if (i != root.GetIndex()) {
      EXPECT_FALSE(root.HasAncestorBit(i));
    }

  NiPointer<TestNode> node = new TestNode;
  EXPECT_EQ(NiClassCast(node, &NiObject::ms_RTTI), node.Get());
  EXPECT_EQ(NiClassCast(node, &NiObjectNET::ms_RTTI), node.Get());
  // A cast to a class outside the node's ancestry gives null instead of a wrongly typed pointer,
  // and a null input below gives null as well.
  EXPECT_EQ(NiClassCast(node, &NiExtraData::ms_RTTI), nullptr);
  EXPECT_EQ(NiClassCast(nullptr, &NiObject::ms_RTTI), nullptr);
  EXPECT_TRUE(NiIsExactKindOf(&TestNode::ms_RTTI, node));
  EXPECT_FALSE(NiIsExactKindOf(&NiObjectNET::ms_RTTI, node));
  // Exactly one object more than the fixture's baseline is alive: the casts and kind tests above
  // created nothing and leaked nothing.
  EXPECT_EQ(NiRefObject::GetTotalObjectCount(), liveRunning_ + 1);
}

TEST_F(ObjectTest, SmartPointersCountReferences) {
  NiPointer<NiFloatExtraData> p = new NiFloatExtraData(1.0f);
  // Taking a raw pointer adds no reference, so the counts read through `raw` are those of the
  // smart pointers alone.
  NiFloatExtraData* raw = p;
  EXPECT_EQ(raw->GetRefCount(), 1u);
  p = raw;  // the same object: unchanged
  EXPECT_EQ(raw->GetRefCount(), 1u);
  NiPointer<NiFloatExtraData> q = p;
  EXPECT_EQ(raw->GetRefCount(), 2u);
  // `q` still holds the object, so `raw` may be read after `p` lets go; without `q` this
  // assignment would drop the last reference.
  p = nullptr;
  EXPECT_EQ(raw->GetRefCount(), 1u);
}

TEST_F(ObjectTest, EqualityStopsAtTheClassName) {
  NiPointer<NiFloatExtraData> f = new NiFloatExtraData(0.0f);
  NiPointer<NiIntegerExtraData> i = new NiIntegerExtraData(0);
  f->SetName("same");
  i->SetName("same");
  // Both objects hold zero and are named "same", so only the difference in class can make them
  // unequal.
  EXPECT_FALSE(f->IsEqualTo(i));
  EXPECT_FALSE(f->IsEqualTo(nullptr));
  NiPointer<NiFloatExtraData> g = new NiFloatExtraData(0.0f);
  g->SetName("other");
  EXPECT_TRUE(f->IsEqualTo(g));  // the value kinds do not compare names
}

TEST_F(ObjectTest, SharedObjectsCloneOnceThroughGetOrCreateClone) {
  // The graph is a diamond: root has children a and b, and both of them point to the same `shared`
  // node.
  NiPointer<TestNode> root = new TestNode;
  NiPointer<TestNode> a = new TestNode, b = new TestNode, shared = new TestNode;
  a->children.push_back(shared.Get());
  b->children.push_back(shared.Get());
  root->children = {a.Get(), b.Get()};
  NiObjectPtr copy = root->Clone();
  auto* c = static_cast<TestNode*>(copy.Get());
  auto* ca = static_cast<TestNode*>(c->children[0].Get());
  auto* cb = static_cast<TestNode*>(c->children[1].Get());
  // The first check shows that the shared node was copied and not merely referenced; the second
  // shows that both parents got the same copy, so the diamond did not split into a tree.
  EXPECT_NE(ca->children[0], shared.Get());
  EXPECT_EQ(ca->children[0], cb->children[0]);
  EXPECT_TRUE(root->IsEqualTo(copy));
}

TEST_F(ObjectTest, DescriptionLines) {
  // The NiMakeViewer functions hand back a buffer that the caller owns and releases with
  // NiMemFree.
  char* h = NiMakeViewerHeader("NiLines");
  EXPECT_STREQ(h, "--- NiLines ---");
  NiMemFree(h);
  char* t = NiMakeViewerText("m_pcName", nullptr);
  EXPECT_STREQ(t, "m_pcName = NULL");
  NiMemFree(t);
  char* b = NiMakeViewerBool("Active", false);
  EXPECT_STREQ(b, "Active = false");
  // "Active" is 6 characters, " = " is 3 and "false" is 5, which makes 14.
  EXPECT_EQ(std::strlen(b), 14u);
  NiMemFree(b);

  NiPointer<NiFloatsExtraData> f = new NiFloatsExtraData;
  const float v[2] = {1.5f, -2.0f};
  f->SetArray(2, v);
  f->SetName("weights");
  // Base class lines come before those of the derived class. Each array element gets a line of its
  // own, with the index printed as a literal "[i]" and not as a number.
  const std::vector<std::string> want = {"--- NiExtraData ---",       "m_pcName = weights",
                                         "--- NiFloatsExtraData ---", "m_uiSize = 2",
                                         "m_pfValue[i] = 1.5",        "m_pfValue[i] = -2"};
  EXPECT_EQ(Lines(*f), want);
  NiPointer<NiColorExtraData> c = new NiColorExtraData(1, 0.5f, 0, 1);
  EXPECT_EQ(Lines(*c).back(), "Color = (1.000,0.500,0.000,1.000)");
  NiPointer<NiStringExtraData> s = new NiStringExtraData;
  EXPECT_EQ(Lines(*s).back(), "m_kString = NULL");
  NiPointer<TestNode> n = new TestNode;
  n->SetName("root");
  auto lines = Lines(*n);
  // Stops the case here if lines are missing, because the indexing below would otherwise read past
  // the end of the vector.
  ASSERT_GE(lines.size(), 5u);
  EXPECT_EQ(lines[0], "--- NiObject ---");
  // `n` is the only holder, and collecting the lines takes no lasting reference, hence a count of
  // 1.
  EXPECT_EQ(lines[2], "m_uiRefCount = 1");
  EXPECT_EQ(lines[3], "--- NiObjectNET ---");
  EXPECT_EQ(lines[4], "m_kName = root");
}

// --- Named objects -----------------------------------------------------------------

TEST_F(ObjectTest, ExtraDataStaysSortedAndUnique) {
  NiPointer<TestNode> n = new TestNode;
  // Deliberately out of order: after the three adds the entries must stand as apple, pear, zebra,
  // so index 0 is apple and index 2 is zebra.
  const char* names[] = {"pear", "apple", "zebra"};
  for (const char* name : names) EXPECT_TRUE(n->AddExtraData(name, new NiIntegerExtraData(1)));
  ASSERT_EQ(n->GetExtraDataSize(), 3u);
  EXPECT_TRUE(n->GetExtraDataAt(0)->GetName().Equals("apple"));
  EXPECT_TRUE(n->GetExtraDataAt(2)->GetName().Equals("zebra"));
  for (const char* name : names) EXPECT_NE(n->GetExtraData(name), nullptr);
  EXPECT_EQ(n->GetExtraData("kiwi"), nullptr);
  EXPECT_EQ(n->GetExtraData(NiFixedString()), nullptr);

  // Taken before the refused add, so an equal count afterwards proves that the rejected object was
  // freed and did not leak.
  const uint32_t live = NiRefObject::GetTotalObjectCount();
  EXPECT_FALSE(n->AddExtraData("pear", new NiIntegerExtraData(2)));  // refused and deleted
  EXPECT_EQ(NiRefObject::GetTotalObjectCount(), live);
  EXPECT_EQ(n->GetExtraDataSize(), 3u);
  // This object already carries a name, so adding it under another one is refused. The NiPointer
  // holds its own reference, which keeps the object alive through both refusals.
  NiPointer<NiIntegerExtraData> named = new NiIntegerExtraData;
  named->SetName("own");
  EXPECT_FALSE(n->AddExtraData("different", named));
  EXPECT_FALSE(n->AddExtraData("x", nullptr));
  EXPECT_FALSE(n->AddExtraData(NiFixedString(), named));

  EXPECT_TRUE(n->RemoveExtraData("pear"));
  EXPECT_EQ(n->GetExtraDataSize(), 2u);
  // Removing the middle entry closes the gap: zebra moves from index 2 to 1, and index 2 now gives
  // null.
  EXPECT_TRUE(n->GetExtraDataAt(1)->GetName().Equals("zebra"));
  EXPECT_EQ(n->GetExtraDataAt(2), nullptr);
  EXPECT_FALSE(n->RemoveExtraData("pear"));
}

TEST_F(ObjectTest, ExtraDataCapacityGrowsOneThreeSevenFifteen) {
  NiPointer<TestNode> n = new TestNode;
  std::vector<uint32_t> capacities;
  for (int i = 0; i < 9; ++i) {
    n->AddExtraData(("e" + std::to_string(i)).c_str(), new NiExtraData);
    // Records the capacity only when it changes. Each step is twice the old value plus one,
    // reached at adds 1, 2, 4 and 8, so nine adds are enough to see 15.
    if (capacities.empty() || capacities.back() != n->GetExtraDataCapacity())
      capacities.push_back(n->GetExtraDataCapacity());
  }
  EXPECT_EQ(capacities, (std::vector<uint32_t>{1, 3, 7, 15}));
}

TEST_F(ObjectTest, LinkingUnnamedExtraDataGivesGeneratedNames) {
  NiPointer<TestNode> n = new TestNode;
  EXPECT_TRUE(n->LinkExtraData(new NiFloatExtraData));
  EXPECT_TRUE(n->LinkExtraData(new NiFloatExtraData));
  // The generated name is the class name with "ExtraData" cut to "ED", followed by a three-digit
  // number. The number runs on across classes, which is why the first weights entry below gets
  // 002.
  EXPECT_NE(n->GetExtraData("NiFloatED000"), nullptr);
  EXPECT_NE(n->GetExtraData("NiFloatED001"), nullptr);
  EXPECT_TRUE(n->LinkExtraData(new NiVertWeightsExtraData));  // "NiVertWeights" + the number
  EXPECT_NE(n->GetExtraData("NiVertWeightsED002"), nullptr);
}

TEST_F(ObjectTest, ControllerChain) {
  NiPointer<TestNode> n = new TestNode;
  NiPointer<NiTimeController> a = new NiTimeController, b = new NiTimeController;
  n->PrependController(a);
  n->PrependController(b);  // b -> a
  EXPECT_EQ(n->GetControllers(), b.Get());
  EXPECT_EQ(b->GetNext(), a.Get());
  NiPointer<NiTimeController> stranger = new NiTimeController;
  // Removing a controller that is not in the chain leaves the chain as it was.
  n->RemoveController(stranger);
  EXPECT_EQ(n->GetControllers(), b.Get());
  n->RemoveController(b);
  EXPECT_EQ(n->GetControllers(), a.Get());
  // Removal also clears the link of the removed controller, so `b` no longer leads into the chain
  // it left.
  EXPECT_EQ(b->GetNext(), nullptr);
  EXPECT_EQ(n->GetController(&NiTimeController::ms_RTTI), a.Get());
  EXPECT_FALSE(a->SetNext(a));  // a chain may not close on itself
  n->PrependController(nullptr);
}

TEST_F(ObjectTest, CloneNamesFollowTheCopyMode) {
  NiPointer<TestNode> n = new TestNode;
  n->SetName("door");
  n->AddExtraData("hinge", new NiFloatExtraData(2.0f));
  NiCloningContext exact;
  exact.m_eCopyType = NiCloningContext::COPY_EXACT;
  NiObjectPtr e = n->Clone(exact);
  // EXPECT_EQ on two `const char*` compares addresses, not text: an exact copy shares the very
  // same stored string with its source.
  EXPECT_EQ(static_cast<TestNode*>(e.Get())->GetName().c_str(), n->GetName().c_str());
  EXPECT_TRUE(n->IsEqualTo(e));
  NiCloningContext unique;
  unique.m_eCopyType = NiCloningContext::COPY_UNIQUE;
  unique.m_cAppendChar = '#';
  NiObjectPtr u = n->Clone(unique);
  EXPECT_TRUE(static_cast<TestNode*>(u.Get())->GetName().Equals("door#"));
  NiCloningContext none;
  none.m_eCopyType = NiCloningContext::COPY_NONE;
  NiObjectPtr x = n->Clone(none);
  EXPECT_FALSE(static_cast<TestNode*>(x.Get())->GetName().Exists());
  auto* ex = static_cast<TestNode*>(e.Get())->GetExtraData("hinge");
  ASSERT_NE(ex, nullptr);
  // The extra data is found under its old name on the copy, yet it is a separate object.
  EXPECT_NE(ex, n->GetExtraData("hinge"));
  bool processed = false;
  // GetAt fills in `processed` before the right side of && reads it. The context passed to Clone
  // keeps its map afterwards, with the source node entered as processed.
  EXPECT_TRUE(exact.m_processMap.GetAt(n, processed) && processed);
}

TEST_F(ObjectTest, ArrayExtraDataOwnsItsCopy) {
  NiPointer<NiFloatsExtraData> f = new NiFloatsExtraData;
  // A count without an array is taken as empty, so the size becomes 0 and not 5.
  f->SetArray(5, nullptr);
  EXPECT_EQ(f->GetSize(), 0u);
  EXPECT_EQ(f->GetArray(), nullptr);
  const float v[3] = {1, 2, 3};
  f->SetArray(3, v);
  EXPECT_TRUE(f->SetValue(2, 9.0f));
  // Index 3 is one past the last of three values: the write is refused, and the read below gives 0
  // instead of touching memory outside the array.
  EXPECT_FALSE(f->SetValue(3, 9.0f));
  EXPECT_EQ(f->GetValue(3), 0.0f);
  EXPECT_EQ(v[2], 3.0f);
  NiObjectPtr c = f->Clone();
  EXPECT_TRUE(f->IsEqualTo(c));
  NiPointer<NiIntegersExtraData> empty = new NiIntegersExtraData;
  NiObjectPtr ec = empty->Clone();
  EXPECT_TRUE(empty->IsEqualTo(ec));
}

}  // namespace
