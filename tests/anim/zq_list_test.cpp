/*
 * Checks a linked list whose nodes can be shared between an owner and a borrower. The Pool helper
 * moves nodes between an in-use list and a free list, so taking and giving back a record needs no
 * new node. The cases check the order of records, the node counts and the links at the ends.
 */
#include "anim/zq_list.h"

#include <gtest/gtest.h>

namespace {

struct Record {
  int id = 0;
};

using RecordList = ZQ::List<Record*>;

// A pool of four records: the in-use list owns the nodes, the free list
// borrows them and starts with every record.
struct Pool {
  Record records[4] = {{0}, {1}, {2}, {3}};
  RecordList used;
  RecordList free;
  Pool() {
    // The owner must have its nodes before the other list can borrow them. The four appends then
    // use up the four nodes, leaving none spare.
    used.Init(4);
    free.Borrow(used);
    for (Record& r : records) free.Append(&r);
  }
  ~Pool() {
    // The borrower hands its nodes back before the owner shuts down.
    free.ReleaseNodes();
    used.Shutdown();
  }
  Record* Take() {
    RecordList::Node* n = free.First();
    if (!n) return nullptr;
    // The destination comes first, and a null position means its end. Taking from the front and
    // giving back to the end makes the pool first in, first out.
    RecordList::MoveNode(used, nullptr, free, n);
    return n->item;
  }
  void Give(Record* r) { RecordList::MoveNode(free, nullptr, used, used.Find(r)); }
};

std::vector<int> Ids(const RecordList& l) {
  std::vector<int> ids;
  for (auto* n = l.First(); n; n = n->next) ids.push_back(n->item->id);
  return ids;
}

TEST(RecordList, TakingAndGivingBackIsFirstInFirstOut) {
  Pool p;
  EXPECT_EQ(p.free.Count(), 4);
  EXPECT_EQ(p.used.SharingCount(), 1);
  EXPECT_EQ(p.used.FreeNodeCount(), 0);
  Record* a = p.Take();
  Record* b = p.Take();
  EXPECT_EQ(a->id, 0);
  EXPECT_EQ(b->id, 1);
  EXPECT_EQ(Ids(p.used), (std::vector<int>{0, 1}));
  p.Give(a);
  EXPECT_EQ(Ids(p.free), (std::vector<int>{2, 3, 0}));
  EXPECT_EQ(p.Take()->id, 2);
}

TEST(RecordList, GivingBackTheLastRecordLeavesTheListEmpty) {
  Pool p;
  Record* a = p.Take();
  p.Give(a);
  EXPECT_EQ(p.used.Count(), 0);
  EXPECT_EQ(p.used.First(), nullptr);
  EXPECT_EQ(p.used.Last(), nullptr);
}

TEST(RecordList, MoveNodeWithoutANodeMovesTheSourcesLast) {
  Pool p;
  // With no node named, the source's last one moves: record 3.
  RecordList::MoveNode(p.used, nullptr, p.free, nullptr);
  EXPECT_EQ(Ids(p.used), (std::vector<int>{3}));
  EXPECT_EQ(Ids(p.free), (std::vector<int>{0, 1, 2}));
  // Ahead of a given node.
  RecordList::MoveNode(p.used, p.used.First(), p.free, p.free.First());
  EXPECT_EQ(Ids(p.used), (std::vector<int>{0, 3}));
  EXPECT_EQ(p.used.First()->prev, nullptr);
  EXPECT_EQ(p.used.Last()->next, nullptr);
}

TEST(RecordList, ReleasingABorrowerReturnsItsNodesToTheOwner) {
  Pool p;
  p.Take();
  p.free.ReleaseNodes();
  // Four nodes exist and one still holds the taken record in the in-use list, so three come back.
  EXPECT_EQ(p.used.FreeNodeCount(), 3);
  EXPECT_EQ(p.used.SharingCount(), 0);
  EXPECT_EQ(p.free.Count(), 0);
  EXPECT_EQ(p.free.Source(), nullptr);
}

TEST(RecordList, AppendWithoutAFreeNodeRefuses) {
  Pool p;
  Record extra{9};
  EXPECT_FALSE(p.free.Append(&extra));
  EXPECT_EQ(p.free.Count(), 4);
}

}  // namespace
