/*
 * Exercises a height-balanced search tree whose nodes are model indices and whose keys live
 * outside it, in the fixture's array, read back through a callback. A test therefore writes a key
 * into the array before it inserts, removes or replaces the index, and leaves that key alone while
 * the index is in the tree. Results are checked three ways: by the tree's own invariant check,
 * against a std::map, and byte for byte against a recursive insertion that fills the same block
 * layout.
 */
#include "world/models/model_name_tree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "platform/log.h"

namespace {

// The context must point to the vector given to Create. The index is not checked, so the vector
// has to cover the tree's whole capacity.
uint32_t KeyFromArray(const void* context, int32_t index) {
  return (*static_cast<const std::vector<uint32_t>*>(context))[static_cast<size_t>(index)];
}

class NameTreeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    plat::SetLogMuted(true);
    // Sized before Create so that each index below the capacity has a key to read. The tree gets
    // the vector's address, so later writes to its elements are what Insert sees.
    keys_.assign(kCapacity, 0);
    ASSERT_TRUE(tree_.Create(kCapacity, KeyFromArray, &keys_));
  }
  void TearDown() override { plat::SetLogMuted(false); }

  // A failed ASSERT here leaves only this helper, not the calling test. The count starts at -1 so
  // that a check which never wrote it could not pass for an empty tree.
  void ExpectValid(int32_t expectedNodes) {
    int32_t nodes = -1;
    std::string why;
    ASSERT_TRUE(tree_.CheckInvariants(&nodes, &why)) << why;
    EXPECT_EQ(nodes, expectedNodes);
  }

  static constexpr int32_t kCapacity = 12200;
  std::vector<uint32_t> keys_;
  CModelNameTree tree_;
};

TEST_F(NameTreeTest, EmptyTreeHasNoRootAndFindsNothing) {
  EXPECT_EQ(tree_.GetRoot(), -1);
  EXPECT_EQ(tree_.Find(0x1234), -1);
  // Two 16-bit links per index and the root.
  EXPECT_EQ(tree_.GetBlockBytes(), static_cast<size_t>(kCapacity) * 4 + 2);
  ExpectValid(0);
}

// In the third order 10, 5, 7 turns left then right, so 7 rises above both; 20, 15 then forces the
// mirrored turn below it. The last order has keys on both sides of 0x80000000, where signed and
// unsigned comparison disagree.
TEST_F(NameTreeTest, AscendingDescendingAndZigZagInsertsStayBalanced) {
  // The orders that need single rotations each way and both double rotations.
  const std::vector<std::vector<uint32_t>> orders = {
      {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15},
      {15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1},
      {10, 5, 7, 20, 15, 17, 3, 4, 30, 25, 27, 1, 2},
      {0xFFFFFFF0u, 0x80000000u, 0x7FFFFFFFu, 1u, 0xC0000000u, 0x40000000u},
  };
  for (const auto& order : orders) {
    SCOPED_TRACE(order.size());
    // Creating again over a live tree has to start empty, or the node counts below, which restart
    // at 1, would not match.
    ASSERT_TRUE(tree_.Create(kCapacity, KeyFromArray, &keys_));
    int32_t n = 0;
    for (uint32_t key : order) {
      keys_[static_cast<size_t>(n)] = key;
      ASSERT_TRUE(tree_.Insert(n));
      ++n;
      ExpectValid(n);
    }
    for (int32_t i = 0; i < n; ++i) EXPECT_EQ(tree_.Find(keys_[static_cast<size_t>(i)]), i);
  }
}

TEST_F(NameTreeTest, InsertingAPresentKeyLeavesTheTreeUnchanged) {
  keys_[3] = 77;
  keys_[9] = 77;
  ASSERT_TRUE(tree_.Insert(3));
  EXPECT_FALSE(tree_.Insert(9));
  EXPECT_EQ(tree_.Find(77), 3);
  ExpectValid(1);
}

TEST_F(NameTreeTest, RemoveTakesOnlyTheIndexThatHoldsTheKey) {
  keys_[3] = 77;
  keys_[9] = 77;
  ASSERT_TRUE(tree_.Insert(3));
  // Key 77 is present, but its node is index 3, so a removal by key alone would wrongly take it
  // out.
  EXPECT_FALSE(tree_.Remove(9));
  EXPECT_EQ(tree_.Find(77), 3);
  EXPECT_TRUE(tree_.Remove(3));
  EXPECT_EQ(tree_.Find(77), -1);
  ExpectValid(0);
}

TEST_F(NameTreeTest, ReplaceHandsTheNodeToAnotherIndexWithTheSameKey) {
  for (int32_t i = 0; i < 40; ++i) {
    keys_[static_cast<size_t>(i)] = static_cast<uint32_t>(i * 10);
    ASSERT_TRUE(tree_.Insert(i));
  }
  keys_[500] = 200;  // the key of index 20
  // The keys are equal, so 500 can take over the place of 20 without any reordering and the count
  // stays at 40.
  ASSERT_TRUE(tree_.Replace(20, 500));
  EXPECT_EQ(tree_.Find(200), 500);
  ExpectValid(40);
  keys_[501] = 999;
  EXPECT_FALSE(tree_.Replace(500, 501));  // keys differ
  EXPECT_FALSE(tree_.Replace(21, 500));   // 500 is not 21's key
  ExpectValid(40);
}

// About two rounds in three insert, so the tree grows while removals keep hitting it. The key
// multiplier is odd, which maps the 3000 small values to 3000 distinct 32-bit keys.
TEST_F(NameTreeTest, RandomInsertsAndRemovesMatchAMap) {
  std::mt19937 random(1234);
  std::map<uint32_t, int32_t> reference;
  std::vector<int32_t> inTree;
  for (int round = 0; round < 6000; ++round) {
    const bool insert = inTree.empty() || random() % 3 != 0;
    if (insert) {
      const int32_t index = static_cast<int32_t>(random() % kCapacity);
      // An index already in the tree is skipped, because overwriting its key would break the order
      // around its node.
      if (std::find(inTree.begin(), inTree.end(), index) != inTree.end()) continue;
      // Few distinct keys so that duplicates are common.
      const uint32_t key = static_cast<uint32_t>(random() % 3000) * 0x9E3779B1u;
      keys_[static_cast<size_t>(index)] = key;
      const bool added = tree_.Insert(index);
      EXPECT_EQ(added, reference.count(key) == 0);
      // A refused index stays out of inTree, so a later round may give it another key.
      if (added) {
        reference[key] = index;
        inTree.push_back(index);
      }
    } else {
      const size_t pick = random() % inTree.size();
      const int32_t index = inTree[pick];
      // Removal comes first and the key stays in the array, since the same key is then needed to
      // erase the map's entry.
      ASSERT_TRUE(tree_.Remove(index));
      reference.erase(keys_[static_cast<size_t>(index)]);
      inTree.erase(inTree.begin() + static_cast<long>(pick));
    }
    if (round % 97 == 0) ExpectValid(static_cast<int32_t>(reference.size()));
  }
  ExpectValid(static_cast<int32_t>(reference.size()));
  for (const auto& [key, index] : reference) EXPECT_EQ(tree_.Find(key), index);
}

TEST_F(NameTreeTest, DestroyedTreeRefusesEverything) {
  tree_.Destroy();
  EXPECT_FALSE(tree_.Exists());
  // Index 1 is within the former capacity, so the refusal comes from the tree being gone and not
  // from a range check.
  EXPECT_FALSE(tree_.Insert(1));
  EXPECT_FALSE(tree_.Remove(1));
  EXPECT_EQ(tree_.Find(0), -1);
  EXPECT_EQ(tree_.GetRoot(), -1);
}

TEST_F(NameTreeTest, OutOfRangeIndicesAndCapacitiesAreRefused) {
  EXPECT_FALSE(tree_.Insert(-1));
  EXPECT_FALSE(tree_.Insert(kCapacity));
  EXPECT_FALSE(tree_.Remove(kCapacity));
  CModelNameTree big;
  // Child indices shifted left by one must fit a signed 16-bit link.
  EXPECT_FALSE(big.Create(16384, KeyFromArray, &keys_));
  EXPECT_FALSE(big.Exists());
  // The highest index is then 16382; shifted and with its low bit set it makes 32765, within the
  // 32767 a signed 16-bit link can hold.
  EXPECT_TRUE(big.Create(16383, KeyFromArray, &keys_));
}

// The tree grown by descending and returning through every level, one call
// a level, over the same block layout: the loop in the tree must leave the
// very same links, balance bits and root.
class RecursiveGrowth {
 public:
  // Unused slots matter too, since the whole block is compared: each starts as an empty link,
  // which is -2, while the root is a plain index and starts as -1.
  RecursiveGrowth(int32_t capacity, const std::vector<uint32_t>* keys)
      : block_(static_cast<size_t>(capacity) * 2 + 1, Link(-1, false)), keys_(keys) {
    block_.back() = -1;  // the root
  }

  bool Insert(int32_t index) {
    bool grew = false, added = false;
    // InsertAt returns the top of the subtree it was given, which differs from the old root after
    // a rotation there or a first insert.
    block_.back() = static_cast<int16_t>(InsertAt(block_.back(), index, Key(index), &grew, &added));
    return added;
  }
  const std::vector<int16_t>& Block() const { return block_; }

 private:
  // Packs the child above a low bit that marks the heavier side: child 5 gives 10, or 11 when
  // heavy, and no child gives -2. The shift is done unsigned because child may be -1; shifting
  // right by one restores it.
  static int16_t Link(int32_t child, bool heavy) {
    return static_cast<int16_t>(static_cast<int32_t>(static_cast<uint32_t>(child) << 1) |
                                (heavy ? 1 : 0));
  }
  uint32_t Key(int32_t index) const { return (*keys_)[static_cast<size_t>(index)]; }
  int16_t& At(int32_t node, int side) { return block_[static_cast<size_t>(2 * node + side)]; }
  int32_t Child(int32_t node, int side) { return At(node, side) >> 1; }
  bool Heavy(int32_t node, int side) { return (At(node, side) & 1) != 0; }
  // Keeps the heavy bit of the slot, so a rotation has to set the balances separately.
  void SetChild(int32_t node, int side, int32_t child) {
    At(node, side) = Link(child, Heavy(node, side));
  }
  int Balance(int32_t node) { return Heavy(node, 0) ? -1 : Heavy(node, 1) ? 1 : 0; }
  void SetBalance(int32_t node, int balance) {
    At(node, 0) = Link(Child(node, 0), balance < 0);
    At(node, 1) = Link(Child(node, 1), balance > 0);
  }

  // Returns the node that now tops this subtree, for the caller to link. grew tells the caller
  // whether the subtree became taller; for a repeated key it stays false, so no level above
  // changes its balance.
  int32_t InsertAt(int32_t node, int32_t index, uint32_t key, bool* grew, bool* added) {
    if (node == -1) {
      At(index, 0) = At(index, 1) = Link(-1, false);
      *grew = *added = true;
      return index;
    }
    const uint32_t nodeKey = Key(node);
    if (key == nodeKey) return node;
    const int side = key < nodeKey ? 0 : 1;
    SetChild(node, side, InsertAt(Child(node, side), index, key, grew, added));
    if (!*grew) return node;
    const int toward = side == 0 ? -1 : 1;
    const int balance = Balance(node);
    // The new node went to the shorter side, so the height is unchanged and the levels above need
    // no update.
    if (balance == -toward) {
      SetBalance(node, 0);
      *grew = false;
      return node;
    }
    // An even node now leans and is one taller, so grew stays true for the parent.
    if (balance == 0) {
      SetBalance(node, toward);
      return node;
    }
    *grew = false;
    const int other = 1 - side;
    const int32_t child = Child(node, side);
    // Single rotation: the child rises and its inner subtree moves to the node, as when 1, 2, 3
    // lifts 2. The child cannot be even here, because it has just grown.
    if (Balance(child) == toward) {
      SetChild(node, side, Child(child, other));
      SetChild(child, other, node);
      SetBalance(node, 0);
      SetBalance(child, 0);
      return child;
    }
    // Double rotation: the grandchild rises between the two. Its subtrees must be handed over
    // before its own links are overwritten.
    const int32_t grand = Child(child, other);
    const int grandBalance = Balance(grand);
    SetChild(child, other, Child(grand, side));
    SetChild(node, side, Child(grand, other));
    SetChild(grand, side, child);
    SetChild(grand, other, node);
    // Whoever receives the grandchild's shorter subtree ends up leaning away from it. If the
    // grandchild is the new leaf, both end up even.
    SetBalance(node, grandBalance == toward ? -toward : 0);
    SetBalance(child, grandBalance == -toward ? toward : 0);
    SetBalance(grand, 0);
    return grand;
  }

  std::vector<int16_t> block_;
  const std::vector<uint32_t>* keys_;
};

TEST_F(NameTreeTest, InsertsLeaveTheBlockARecursiveDescentWould) {
  struct Order {
    const char* what;
    uint32_t (*key)(uint32_t i, std::mt19937& random);
  };
  const Order orders[] = {
      {"ascending", [](uint32_t i, std::mt19937&) { return i + 1; }},
      {"descending", [](uint32_t i, std::mt19937&) { return 100000u - i; }},
      {"zig-zag", [](uint32_t i, std::mt19937&) { return i % 2 ? 50000u + i : 50000u - i; }},
      {"random, many repeats",
       [](uint32_t, std::mt19937& r) { return static_cast<uint32_t>(r() % 2500) * 0x9E3779B1u; }},
      {"random, full width", [](uint32_t, std::mt19937& r) { return static_cast<uint32_t>(r()); }},
  };
  for (const Order& order : orders) {
    SCOPED_TRACE(order.what);
    std::mt19937 random(77);
    std::fill(keys_.begin(), keys_.end(), 0u);
    ASSERT_TRUE(tree_.Create(kCapacity, KeyFromArray, &keys_));
    RecursiveGrowth reference(kCapacity, &keys_);
    std::vector<int32_t> indices(kCapacity);
    for (int32_t i = 0; i < kCapacity; ++i) indices[static_cast<size_t>(i)] = i;
    // Shuffled so that index order says nothing about key order. Each index is used at most once,
    // so no key changes under a node.
    std::shuffle(indices.begin(), indices.end(), random);
    for (uint32_t n = 0; n < 4000; ++n) {
      const int32_t index = indices[n];
      // Both trees read this array, so the key has to be in place before either insert.
      keys_[static_cast<size_t>(index)] = order.key(n, random);
      ASSERT_EQ(tree_.Insert(index), reference.Insert(index)) << n;
      if (n % 250 == 0 || n < 40)
        ASSERT_EQ(0, std::memcmp(tree_.GetBlock(), reference.Block().data(), tree_.GetBlockBytes()))
            << "after insert " << n;
    }
    // The last comparison in the loop falls at n = 3750, so this one covers the remaining inserts.
    ASSERT_EQ(0, std::memcmp(tree_.GetBlock(), reference.Block().data(), tree_.GetBlockBytes()));
  }
}

}  // namespace
