/*
 * Tests the release of chained pool nodes and the turning of a transform to the ground beneath a
 * point. The chain tests link nodes by hand in a newly initialised pool, then compare slot counts
 * and indices around the release. The alignment cases share one parameterised body: it copies the
 * case's ground into two globals, from which a replacement world service answers the line test,
 * and then checks the resulting axes and position.
 */
#include "world/entities/entry_info_nodes.h"

#include <gtest/gtest.h>

#include <cmath>

#include "platform/log.h"
#include "services/world_service.h"
#include "tests/support/case_names.h"
#include "tests/support/scoped_service.h"
#include "world/entities/ground_alignment.h"
#include "app/core/pool.h"
#include "world/entities/pools.h"
#include "world/entities/ptr_node.h"

namespace {

class EntryInfoNodeTest : public ::testing::Test {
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
};

TEST_F(EntryInfoNodeTest, AnEmptyChainReturnsZeroAndLeavesThePool) {
  CPool* pool = CPools::GetEntryInfoNodePool();
  const int32_t used = pool->GetNoOfUsedSpaces();
  EntryInfoNode* head = nullptr;
  EXPECT_EQ(ReleaseEntryInfoNodeList(&head), 0);
  EXPECT_EQ(pool->GetNoOfUsedSpaces(), used);
  DeleteEntryInfoNode(nullptr);
  EXPECT_EQ(pool->GetNoOfUsedSpaces(), used);
}

TEST_F(EntryInfoNodeTest, AChainIsFreedWholeAndTheLastIndexReturned) {
  CPool* pool = CPools::GetEntryInfoNodePool();
  EntryInfoNode* nodes[3];
  for (EntryInfoNode*& n : nodes) ASSERT_NE(n = NewEntryInfoNode(), nullptr);
  for (int i = 0; i < 3; ++i) {
    // Both ends are null, so the walk from nodes[0] has to stop at nodes[2], whose index the
    // release returns.
    nodes[i]->prev = i > 0 ? nodes[i - 1] : nullptr;
    nodes[i]->next = i < 2 ? nodes[i + 1] : nullptr;
  }
  // Read while the node still holds its slot, because the release below gives it back.
  const int32_t lastIndex = pool->GetIndex(nodes[2]);
  EntryInfoNode* head = nodes[0];
  EXPECT_EQ(ReleaseEntryInfoNodeList(&head), lastIndex);
  EXPECT_EQ(head, nullptr);
  EXPECT_EQ(pool->GetNoOfUsedSpaces(), 0);
  // The freed slots come back first.
  EXPECT_LE(pool->GetIndex(NewEntryInfoNode()), lastIndex);
}

struct GroundCase {
  bool ground;
  CVector normal;
  CVector direction;
  CVector right, up, forward, at;
};

CVector g_normal;
bool g_ground = false;

class AlignTest : public ::testing::TestWithParam<GroundCase> {
 protected:
  // The ground the world's line test finds, from g_ground and g_normal.
  struct Ground : WorldService {
    bool TestVerticalLine(const CVector& from, float, CVector& hit, CVector& normal) override {
      if (!g_ground) return false;
      // The hit keeps the x and y of the query and puts the ground at height 2, so a grounded case
      // ends at 2 + 0.5 = 2.5 with the offset passed below.
      hit = CVector(from.x, from.y, 2.0f);
      normal = g_normal;
      return true;
    }
  } ground_;
  // Declared after ground_ and so destroyed before it, which keeps the service alive for as long
  // as it is installed.
  ScopedService<WorldService> groundGuard_{&ground_};
};

TEST_P(AlignTest, AxesAndPosition) {
  const GroundCase& c = GetParam();
  g_ground = c.ground;
  g_normal = c.normal;
  NiTransform t;
  // Starts at height 7, well above the ground at 2. Without a hit the offset is not added either,
  // and the height stays 7.
  AlignMatrixToGround(&t, CVector(5, 6, 7), c.direction, 0.5f);
  const CVector expect[3] = {c.right, c.up, c.forward};
  for (int col = 0; col < 3; ++col) {
    // The axes are the columns of the rotation: right in column 0, up in 1 and forward in 2.
    const float v[3] = {expect[col].x, expect[col].y, expect[col].z};
    for (int row = 0; row < 3; ++row) {
      EXPECT_FALSE(std::isnan(t.m_Rotate.GetEntry(row, col)));
      EXPECT_NEAR(t.m_Rotate.GetEntry(row, col), v[row], 1e-5f) << row << "," << col;
    }
  }
  EXPECT_FLOAT_EQ(t.m_Translate.x, c.at.x);
  EXPECT_FLOAT_EQ(t.m_Translate.z, c.at.z);
}

INSTANTIATE_TEST_SUITE_P(
    Ground, AlignTest,
    ::testing::Values(
        // Flat ground, direction (1, 0, 0).
        GroundCase{true, {0, 0, 1}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 0}, {5, 6, 2.5f}},
        // The direction's height is dropped.
        GroundCase{true, {0, 0, 3}, {2, 0, 5}, {0, 1, 0}, {0, 0, 1}, {1, 0, 0}, {5, 6, 2.5f}},
        // No ground: position kept, up vertical.
        GroundCase{false, {}, {0, 1, 0}, {-1, 0, 0}, {0, 0, 1}, {0, 1, 0}, {5, 6, 7}},
        // A zero direction and a zero normal still give finite axes.
        GroundCase{true, {0, 0, 0}, {0, 0, 0}, {0, -1, 0}, {0, 0, 1}, {-1, 0, 0}, {5, 6, 2.5f}},
        // A direction straight up.
        GroundCase{false, {}, {0, 0, 1}, {0, -1, 0}, {0, 0, 1}, {-1, 0, 0}, {5, 6, 7}}),
    CaseName());

}  // namespace
