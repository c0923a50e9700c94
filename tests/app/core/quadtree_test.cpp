#include "app/core/quadtree.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/log.h"

namespace {

// Items are records that begin with their bounds.
struct Area {
  CRect bounds;
  int id;
};

struct Visit {
  std::vector<int> ids;
};

void Collect(const CVector2D&, void* item, void* context) {
  static_cast<Visit*>(context)->ids.push_back(static_cast<Area*>(item)->id);
}

std::vector<int> IdsAt(const CQuadTreeNode& root, float x, float y) {
  Visit visit;
  root.ForEachItemAt(CVector2D(x, y), Collect, &visit);
  return visit.ids;
}

// The placement store's layout: -900..900, three levels, 225-unit leaves.
class QuadTreeTest : public ::testing::Test {
 protected:
  QuadTreeTest() : pool(256) { root.Init(CRect(-900.0f, 900.0f, 900.0f, -900.0f), 3, &pool); }
  ~QuadTreeTest() override { root.Clear(); }

  int CountStored(const CQuadTreeNode& node, int id) const {
    int n = 0;
    for (const CQuadTreeItemLink* l = node.GetFirstLink(); l; l = l->next)
      if (static_cast<Area*>(l->item)->id == id) ++n;
    for (int i = 0; i < 4; ++i)
      if (node.GetChild(i)) n += CountStored(*node.GetChild(i), id);
    return n;
  }

  CQuadTreeNodePool pool;
  CQuadTreeNode root;
};

}  // namespace

TEST_F(QuadTreeTest, QuadrantsSplitAtTheCentre) {
  struct Case {
    float x, y;
    int quadrant;
  };
  const Case cases[] = {
      {-1, 1, 0}, {1, 1, 1},  {-1, -1, 2},
      {1, -1, 3}, {0, 0, 1},  // the centre lines belong to the right and upper sides
      {0, -1, 3}, {-1, 0, 0}, {-5000, 5000, 0},  // outside the root still follows the centre tests
  };
  for (const Case& c : cases)
    EXPECT_EQ(root.GetQuadrant(CVector2D(c.x, c.y)), c.quadrant) << c.x << "," << c.y;

  CQuadTreeNode leaf;
  leaf.Init(CRect(0, 1, 1, 0), 0, nullptr);
  EXPECT_EQ(leaf.GetQuadrant(CVector2D(0.5f, 0.5f)), -1);
  EXPECT_FALSE(leaf.OverlapsQuadrant(CRect(0, 1, 1, 0), 0));

  // Edges touching a quadrant count as overlap.
  EXPECT_TRUE(root.OverlapsQuadrant(CRect(0, -1, 5, -5), 2));
  EXPECT_FALSE(root.OverlapsQuadrant(CRect(0.001f, -1, 5, -5), 2));
  EXPECT_FALSE(root.OverlapsQuadrant(CRect(0, 1, 1, 0), 4));
}

TEST_F(QuadTreeTest, ItemOnAQuadrantBoundaryIsFoundFromBothSides) {
  // Right edge on x = 0, the root's vertical centre line.
  Area a{CRect(-100.0f, 50.0f, 0.0f, -50.0f), 7};
  root.AddItem(&a);
  EXPECT_EQ(IdsAt(root, -0.001f, 0.0f), std::vector<int>{7});
  EXPECT_EQ(IdsAt(root, 0.0f, 0.0f), std::vector<int>{7});
  EXPECT_EQ(IdsAt(root, 0.0f, -0.001f), std::vector<int>{7});
  EXPECT_TRUE(IdsAt(root, 300.0f, 0.0f).empty());
  // Four leaves: both sides of x = 0 and of y = 0.
  EXPECT_EQ(CountStored(root, 7), 4);

  // An edge on a deeper boundary (x = -225) also lands on both sides.
  Area b{CRect(-300.0f, 10.0f, -225.0f, 5.0f), 8};
  root.AddItem(&b);
  EXPECT_EQ(CountStored(root, 8), 2);
  EXPECT_EQ(IdsAt(root, -224.0f, 6.0f), (std::vector<int>{7, 8}));
  EXPECT_EQ(IdsAt(root, -226.0f, 6.0f), std::vector<int>{8});
}

TEST_F(QuadTreeTest, ItemsKeepInsertionOrderAndSpanLeaves) {
  Area big{CRect(-900.0f, 900.0f, 900.0f, -900.0f), 1};
  Area small{CRect(10.0f, 20.0f, 20.0f, 10.0f), 2};
  Area corner{CRect(800.0f, 850.0f, 850.0f, 800.0f), 3};
  root.AddItem(&big);
  root.AddItem(&small);
  root.AddItem(&corner);
  EXPECT_EQ(CountStored(root, 1), 64);
  EXPECT_EQ(IdsAt(root, 15.0f, 15.0f), (std::vector<int>{1, 2}));
  // Outside the root, the centre tests walk into the top-right corner leaf.
  EXPECT_EQ(IdsAt(root, 5000.0f, 5000.0f), (std::vector<int>{1, 3}));
  EXPECT_EQ(pool.GetUsedCount(), 4u + 16u + 64u);
}

TEST_F(QuadTreeTest, NodesAreCreatedOnlyWhereItemsAre) {
  Area a{CRect(10.0f, 20.0f, 20.0f, 10.0f), 1};
  root.AddItem(&a);
  EXPECT_EQ(pool.GetUsedCount(), 3u);  // one node per level
  EXPECT_EQ(root.GetChild(0), nullptr);
  ASSERT_NE(root.GetChild(1), nullptr);
  EXPECT_EQ(root.GetChild(1)->GetLevels(), 2);
  const CRect& r = root.GetChild(1)->GetRect();
  EXPECT_EQ(r.left, 0.0f);
  EXPECT_EQ(r.top, 900.0f);
  EXPECT_EQ(r.right, 900.0f);
  EXPECT_EQ(r.bottom, 0.0f);
  root.Clear();
  EXPECT_EQ(pool.GetUsedCount(), 0u);
  EXPECT_TRUE(IdsAt(root, 15.0f, 15.0f).empty());
}

TEST(QuadTree, FullPoolRefusesSafely) {
  plat::SetLogMuted(true);
  CQuadTreeNodePool pool(2);
  CQuadTreeNode root;
  root.Init(CRect(-900.0f, 900.0f, 900.0f, -900.0f), 3, &pool);
  Area a{CRect(10.0f, 20.0f, 20.0f, 10.0f), 1};
  const size_t logged = plat::LogLineCount();
  root.AddItem(&a);  // needs three nodes, gets two
  EXPECT_GT(plat::LogLineCount(), logged);
  EXPECT_EQ(pool.GetUsedCount(), 2u);
  EXPECT_TRUE(IdsAt(root, 15.0f, 15.0f).empty());

  // Without a pool nothing is stored below the root.
  CQuadTreeNode lonely;
  lonely.Init(CRect(-1, 1, 1, -1), 2, nullptr);
  lonely.AddItem(&a);
  EXPECT_TRUE(IdsAt(lonely, 0.5f, 0.5f).empty());
  lonely.AddItem(nullptr);

  // A foreign or doubly freed node is refused.
  CQuadTreeNode stranger;
  pool.Free(&stranger);
  root.Clear();
  EXPECT_EQ(pool.GetUsedCount(), 0u);
  plat::SetLogMuted(false);
}

TEST(QuadTree, LeafRootHoldsItsItemsAndLevelsAreBounded) {
  plat::SetLogMuted(true);
  CQuadTreeNode leaf;
  leaf.Init(CRect(-1, 1, 1, -1), 0, nullptr);
  Area a{CRect(0, 0, 0, 0), 4}, b{CRect(5, 5, 5, 5), 5};
  leaf.AddItem(&a);
  leaf.AddItem(&b);  // a leaf keeps whatever it is given
  EXPECT_EQ(leaf.GetItemCount(), 2);
  EXPECT_EQ(IdsAt(leaf, 100.0f, 100.0f), (std::vector<int>{4, 5}));

  CQuadTreeNode deep;
  deep.Init(CRect(-1, 1, 1, -1), 1000, nullptr);
  EXPECT_EQ(deep.GetLevels(), CQuadTreeNode::kMaxLevels);
  deep.Init(CRect(-1, 1, 1, -1), -3, nullptr);
  EXPECT_EQ(deep.GetLevels(), 0);
  plat::SetLogMuted(false);
}
