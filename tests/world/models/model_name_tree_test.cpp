#include "world/models/model_name_tree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "platform/log.h"

namespace {

uint32_t KeyFromArray(const void* context, int32_t index) {
  return (*static_cast<const std::vector<uint32_t>*>(context))[static_cast<size_t>(index)];
}

class NameTreeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    plat::SetLogMuted(true);
    keys_.assign(kCapacity, 0);
    ASSERT_TRUE(tree_.Create(kCapacity, KeyFromArray, &keys_));
  }
  void TearDown() override { plat::SetLogMuted(false); }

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
  ASSERT_TRUE(tree_.Replace(20, 500));
  EXPECT_EQ(tree_.Find(200), 500);
  ExpectValid(40);
  keys_[501] = 999;
  EXPECT_FALSE(tree_.Replace(500, 501));  // keys differ
  EXPECT_FALSE(tree_.Replace(21, 500));   // 500 is not 21's key
  ExpectValid(40);
}

TEST_F(NameTreeTest, RandomInsertsAndRemovesMatchAMap) {
  std::mt19937 random(1234);
  std::map<uint32_t, int32_t> reference;
  std::vector<int32_t> inTree;
  for (int round = 0; round < 6000; ++round) {
    const bool insert = inTree.empty() || random() % 3 != 0;
    if (insert) {
      const int32_t index = static_cast<int32_t>(random() % kCapacity);
      if (std::find(inTree.begin(), inTree.end(), index) != inTree.end()) continue;
      // Few distinct keys so that duplicates are common.
      const uint32_t key = static_cast<uint32_t>(random() % 3000) * 0x9E3779B1u;
      keys_[static_cast<size_t>(index)] = key;
      const bool added = tree_.Insert(index);
      EXPECT_EQ(added, reference.count(key) == 0);
      if (added) {
        reference[key] = index;
        inTree.push_back(index);
      }
    } else {
      const size_t pick = random() % inTree.size();
      const int32_t index = inTree[pick];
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
  EXPECT_TRUE(big.Create(16383, KeyFromArray, &keys_));
}

}  // namespace
