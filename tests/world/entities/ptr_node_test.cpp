/*
 * Exercises singly linked lists whose nodes are one 32-bit word each, holding an entity's pool
 * kind and slot together with the pool index of the next node. Nodes come from a fixed pool of
 * 15000, so unlinking a node and freeing it are separate steps. Bad input such as a foreign node,
 * an index past the pool or a loop must be refused or cut short with a log line, and many tests
 * therefore count log lines. The inline steps used by the sector walk are held to the same answers
 * and the same logging as the ordinary list calls.
 */
#include "world/entities/ptr_node.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/log.h"
#include "world/entities/building.h"
#include "world/entities/pools.h"
#include "world/entities/sector_walk.h"
#include "world/entities/sectors.h"
#include "tests/support/log_lines.h"

namespace {

// The log is cleared and the pools are built anew for each test, so log line counts and used node
// counts start from zero.
class PtrNodeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    plat::SetLogMuted(true);
    plat::ClearLog();
    CPools::Initialise();
  }
  void TearDown() override {
    CPools::ShutDown();
    plat::SetLogMuted(false);
  }

  // Pushes a node for (kind, slot) at the front, as the sector lists do.
  static PtrNode* Push(PtrNode*& head, int32_t kind, int32_t slot) {
    PtrNode* node = NewPtrNode();
    // The next field starts as the end marker, so a node pushed on an empty list is already its
    // last. SetNextIndex overwrites the marker when there is an old head to link to.
    node->word = MakeEntityRef(kind, slot) | PtrNode::kEndIndex << PtrNode::kNextShift;
    if (head) node->SetNextIndex(static_cast<uint32_t>(GetPtrNodeIndex(head)));
    head = node;
    return node;
  }
  // Stops only at a null next node, so it must not be given a list that loops.
  static std::vector<int32_t> Slots(PtrNode* head) {
    std::vector<int32_t> slots;
    for (PtrNode* n = head; n; n = GetNextPtrNode(n)) slots.push_back(n->Slot());
    return slots;
  }
};

TEST_F(PtrNodeTest, WordLayout) {
  // Kind takes the low 4 bits, slot the next 14 and next index the top 14. Here 9, 0x3FFF shifted
  // left by 4 and an all-ones next field make 0xFFFFFFF9. The two setters below must each leave
  // the other's bits alone.
  PtrNode node{MakeEntityRef(kPoolKindAccessory, 0x3FFF) | 0xFFFC0000u};
  EXPECT_EQ(node.word, 0xFFFFFFF9u);
  EXPECT_EQ(node.Kind(), 9);
  EXPECT_EQ(node.Slot(), 0x3FFF);
  EXPECT_TRUE(node.IsLast());
  node.SetNextIndex(14999);
  EXPECT_EQ(node.word, (14999u << 18) | 0x3FFF9u);
  EXPECT_FALSE(node.IsLast());
  node.SetEntityRef(MakeEntityRef(kPoolKindBuilding, 2249));
  EXPECT_EQ(node.word, (14999u << 18) | (2249u << 4) | 7u);
  EXPECT_EQ(node.EntityRef(), (2249u << 4) | 7u);
  EXPECT_EQ(node.NextIndex(), 14999u);
}

TEST_F(PtrNodeTest, RemoveUnlinksHeadMiddleAndTail) {
  struct Case {
    int32_t removeSlot;
    std::vector<int32_t> left;
  };
  // Pushing 1 to 4 at the front gives 4, 3, 2, 1, so slot 4 is the head and slot 1 the tail.
  const Case cases[] = {{4, {3, 2, 1}}, {3, {4, 2, 1}}, {2, {4, 3, 1}}, {1, {4, 3, 2}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.removeSlot);
    PtrNode* head = nullptr;
    PtrNode* nodes[5] = {};
    for (int32_t slot = 1; slot <= 4; ++slot) nodes[slot] = Push(head, kPoolKindPed, slot);
    ASSERT_EQ(Slots(head), (std::vector<int32_t>{4, 3, 2, 1}));
    RemovePtrNode(nodes[c.removeSlot], head);
    EXPECT_EQ(Slots(head), c.left);
    EXPECT_EQ(CPools::GetPtrNodePool()->GetNoOfUsedSpaces(), 4);  // unlinked, not freed
    // The unlinked node is no longer reachable from head, so it is freed by hand; ClearPtrNodeList
    // then frees the other three.
    DeletePtrNode(nodes[c.removeSlot]);
    ClearPtrNodeList(head);
    EXPECT_EQ(head, nullptr);
    EXPECT_EQ(CPools::GetPtrNodePool()->GetNoOfUsedSpaces(), 0);
  }
  EXPECT_EQ(plat::LogLineCount(), 0u);
}

TEST_F(PtrNodeTest, RemovingTheOnlyNodeEmptiesTheList) {
  PtrNode* head = nullptr;
  PtrNode* node = Push(head, kPoolKindObject, 7);
  RemovePtrNode(node, head);
  EXPECT_EQ(head, nullptr);
}

TEST_F(PtrNodeTest, RemovingANodeOfAnotherListChangesNothing) {
  PtrNode* a = nullptr;
  PtrNode* b = nullptr;
  Push(a, kPoolKindPed, 1);
  Push(a, kPoolKindPed, 2);
  PtrNode* stranger = Push(b, kPoolKindPed, 9);
  RemovePtrNode(stranger, a);
  EXPECT_TRUE(LogMentions("not in the list"));
  EXPECT_EQ(Slots(a), (std::vector<int32_t>{2, 1}));
  plat::ClearLog();
  // The address of a local int lies outside the node pool. With the null node and the empty list,
  // it makes the three refusals counted below.
  int notANode = 0;
  RemovePtrNode(reinterpret_cast<PtrNode*>(&notANode), a);
  RemovePtrNode(nullptr, a);
  PtrNode* empty = nullptr;
  RemovePtrNode(stranger, empty);
  EXPECT_EQ(plat::LogLineCount(), 3u);  // one line per refusal
  EXPECT_EQ(Slots(a), (std::vector<int32_t>{2, 1}));
  EXPECT_EQ(Slots(b), (std::vector<int32_t>{9}));
}

TEST_F(PtrNodeTest, CorruptLinksEndTheWalk) {
  PtrNode* head = nullptr;
  PtrNode* first = Push(head, kPoolKindPed, 1);
  // Valid indices run from 0 to 14999 and the end marker is 0x3FFF, or 16383. 15000 is neither, so
  // it must be caught by a range check.
  first->SetNextIndex(15000);  // past the pool, below the end marker
  EXPECT_EQ(GetNextPtrNode(first), nullptr);
  EXPECT_TRUE(LogMentions("outside the PtrNode pool"));
  // A list that loops on itself still clears.
  PtrNode* second = Push(head, kPoolKindPed, 2);
  // The list now runs second, first, second and so on without end.
  first->SetNextIndex(static_cast<uint32_t>(GetPtrNodeIndex(second)));
  PtrNode* stranger = nullptr;
  PtrNode* lost = Push(stranger, kPoolKindPed, 3);
  RemovePtrNode(lost, head);  // walks the loop, gives up
  EXPECT_TRUE(LogMentions("not in the list"));
  // Cleared so that the single line expected below can only come from ClearPtrNodeList. The one
  // node still in use afterwards is lost, which belongs to the other list.
  plat::ClearLog();
  ClearPtrNodeList(head);
  EXPECT_EQ(head, nullptr);
  // Both nodes freed, and the loop reported once rather than per node.
  EXPECT_EQ(CPools::GetPtrNodePool()->GetNoOfUsedSpaces(), 1);
  EXPECT_TRUE(LogMentions("links back"));
  EXPECT_EQ(plat::LogLineCount(), 1u);
}

// The list walk's inline steps answer as GetNextPtrNode and GetPtrNodeEntity
// do, bad nodes included, and log the same lines.
TEST_F(PtrNodeTest, TheWalksInlineStepsAnswerAsTheListCalls) {
  CPool* buildings = CPools::GetPool(PoolId::Building);
  void* taken = buildings->New();
  ASSERT_NE(taken, nullptr);
  const int32_t live = buildings->GetIndex(taken);
  const int32_t free = live + 1;
  ASSERT_TRUE(buildings->IsFreeSlot(free));
  PtrNode* head = nullptr;
  PtrNode* end = Push(head, kPoolKindBuilding, live);
  PtrNode* next = Push(head, kPoolKindBuilding, free);
  PtrNode* past = Push(head, kPoolKindBuilding, 0x3FFF);
  past->SetNextIndex(15000);  // past the node pool, below the end marker
  PtrNode* noPool = Push(head, 12, live);
  ASSERT_GT(0x3FFF, buildings->GetCapacity());
  // The nodes cover a live entity at the list's end, a free slot, a slot beyond the building pool
  // with a bad next index, and a kind without a pool. The list calls run first to give the
  // expected answers and line count.
  for (PtrNode* n : {end, next, past, noPool}) {
    plat::ClearLog();
    const CEntity* entity = GetPtrNodeEntity(n);
    const PtrNode* after = GetNextPtrNode(n);
    const size_t lines = plat::LogLineCount();
    plat::ClearLog();
    EXPECT_EQ(WalkPtrNodeEntity(n), entity) << n->word;
    EXPECT_EQ(WalkNextPtrNode(n), after) << n->word;
    EXPECT_EQ(plat::LogLineCount(), lines) << n->word;
  }
  EXPECT_EQ(WalkPtrNodeEntity(end), static_cast<CEntity*>(taken));
  EXPECT_EQ(WalkNextPtrNode(end), nullptr);
  EXPECT_EQ(WalkNextPtrNode(next), end);
  EXPECT_EQ(WalkPtrNodeEntity(next), nullptr);
  buildings->Delete(taken);
  CBuilding building;
  // A stamp call returns true the first time an entity is met in a query and false after that.
  // Both versions share scanStamp, so each sees the other's mark until AdvanceQueryStamp starts a
  // new query.
  const uint16_t stamp = AdvanceQueryStamp();
  EXPECT_TRUE(WalkStampEntity(&building));
  EXPECT_EQ(building.scanStamp, stamp);
  EXPECT_FALSE(WalkStampEntity(&building));
  EXPECT_FALSE(StampEntity(&building));
  AdvanceQueryStamp();
  EXPECT_TRUE(StampEntity(&building));
  EXPECT_FALSE(WalkStampEntity(&building));
}

TEST_F(PtrNodeTest, FullPoolIsLoggedAndRefused) {
  for (int i = 0; i < 15000; ++i) ASSERT_NE(NewPtrNode(), nullptr) << i;
  EXPECT_EQ(plat::LogLineCount(), 0u);
  EXPECT_EQ(NewPtrNode(), nullptr);
  // The second failure must add no line: a full pool is logged once, not per request.
  EXPECT_EQ(NewPtrNode(), nullptr);
  EXPECT_TRUE(LogMentions("PtrNode pool full"));
  EXPECT_EQ(plat::LogLineCount(), 1u);
  PtrNode* last = PtrNodeBase + 14999;
  // Junk is written so that the zero word seen after reuse proves NewPtrNode clears the node. The
  // pool has just this one free slot, so the same node must come back.
  last->word = 0xDEADBEEF;
  DeletePtrNode(last);
  PtrNode* again = NewPtrNode();
  EXPECT_EQ(again, last);
  EXPECT_EQ(again->word, 0u);
  EXPECT_EQ(GetPtrNodeIndex(again), 14999);
}

}  // namespace
