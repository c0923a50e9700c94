/*
 * Checks how placeables borrow matrices from one static list of 750 nodes, and what they fall back
 * to when they have none. A placeable without a node works from a bare position and heading, and
 * the tests follow it across that border in both directions. Because the list is shared state, the
 * fixture runs Init before and after each test, so every count starts from a full free list.
 */
#include "world/entities/placeable.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "platform/log.h"
#include "tests/support/log_lines.h"

namespace {

class MatrixListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    plat::SetLogMuted(true);
    plat::ClearLog();
    CMatrixLinkList::Init();
  }
  // Init runs while the log is still muted, so anything it prints stays out of the test output.
  void TearDown() override {
    CMatrixLinkList::Init();
    plat::SetLogMuted(false);
  }
};

TEST_F(MatrixListTest, AllNodesStartFree) {
  EXPECT_EQ(CMatrixLinkList::CountFree(), 750);
  CPlaceable p;
  ASSERT_TRUE(p.AllocateMatrix());
  EXPECT_EQ(CMatrixLinkList::CountPermanent(), 1);
  EXPECT_EQ(CMatrixLinkList::CountFree(), 749);
  p.RemoveMatrix();
  EXPECT_EQ(CMatrixLinkList::CountFree(), 750);
}

TEST_F(MatrixListTest, FullListReclaimsTheOldestTemporary) {
  std::vector<std::unique_ptr<CPlaceable>> holders(750);
  for (size_t i = 0; i < holders.size(); ++i) {
    holders[i] = std::make_unique<CPlaceable>();
    holders[i]->SetPositionXYZ(static_cast<float>(i), 1.0f, 2.0f);
    holders[i]->SetHeading(0.5f);
    // The first ten are temporary, the rest permanent.
    ASSERT_TRUE(i < 10 ? holders[i]->AllocateStaticMatrix() : holders[i]->AllocateMatrix());
    // The matrix takes the same heading the placeable had, and the position is written again after
    // the rotation. Whichever way the node is given up, the owner should end at heading 0.5 and z
    // 2.
    holders[i]->matrix->matrix.SetRotationZ(0.5f);
    holders[i]->SetPositionXYZ(static_cast<float>(i), 1.0f, 2.0f);
  }
  EXPECT_EQ(CMatrixLinkList::CountFree(), 0);
  CPlaceable late;
  // This is request 751: ten nodes are temporary and 740 permanent, so one temporary node has to
  // change hands. holders[0] asked first and loses its node, while holders[1] keeps its own.
  ASSERT_TRUE(late.AllocateMatrix());
  // The oldest temporary owner fell back to its position and heading.
  EXPECT_FALSE(holders[0]->HasMatrix());
  EXPECT_EQ(holders[0]->GetPosition().x, 0.0f);
  EXPECT_EQ(holders[0]->GetPosition().z, 2.0f);
  EXPECT_NEAR(holders[0]->GetHeading(), 0.5f, 1e-6f);
  EXPECT_TRUE(holders[1]->HasMatrix());
}

TEST_F(MatrixListTest, EveryNodeHeldPermanentlyFailsSoft) {
  std::vector<std::unique_ptr<CPlaceable>> holders(750);
  for (auto& h : holders) {
    h = std::make_unique<CPlaceable>();
    ASSERT_TRUE(h->AllocateMatrix());
  }
  CPlaceable late;
  late.SetPositionXYZ(3.0f, 4.0f, 5.0f);
  // With no temporary node to reclaim, both kinds of request return false and leave the
  // placeable's own position as it was.
  EXPECT_FALSE(late.AllocateMatrix());
  EXPECT_FALSE(late.AllocateStaticMatrix());
  EXPECT_FALSE(late.HasMatrix());
  EXPECT_EQ(late.GetPosition().y, 4.0f);
  EXPECT_TRUE(LogMentions("held permanently"));
  // A tilted SetMatrix keeps the placement only.
  CMatrix tilted;
  tilted.SetRotationX(0.3f);
  tilted.position = CVector(7.0f, 8.0f, 9.0f);
  late.SetMatrix(tilted, false);
  EXPECT_EQ(late.GetPosition().x, 7.0f);
}

TEST_F(MatrixListTest, SetMatrixUprightKeepsPlacementOnly) {
  CPlaceable p;
  CMatrix m;
  m.SetRotationZ(1.0f);
  m.position = CVector(1.0f, 2.0f, 3.0f);
  // A turn about Z alone leaves the up axis vertical, so heading 1 and the position say everything
  // and no node is taken.
  p.SetMatrix(m, false);
  EXPECT_FALSE(p.HasMatrix());
  EXPECT_NEAR(p.GetHeading(), 1.0f, 1e-6f);
  EXPECT_EQ(p.GetPosition().z, 3.0f);

  CMatrix almost = m;
  // An up.z of 0.9999 instead of 1 already counts as tilted, so the upright check has no tolerance
  // this wide. The node taken is a temporary one.
  almost.up.z = 0.9999f;
  p.SetMatrix(almost, false);
  EXPECT_TRUE(p.HasMatrix());
  EXPECT_EQ(CMatrixLinkList::CountTemporary(), 1);
  EXPECT_EQ(p.GetMatrix().up.z, 0.9999f);
}

TEST_F(MatrixListTest, HeadingAndDirections) {
  CPlaceable p;
  // At a quarter turn, forward is (-sin h, cos h) = (-1, 0) and right is (cos h, sin h) = (0, 1).
  p.SetHeading(static_cast<float>(M_PI / 2));
  CVector f, r;
  p.GetForward(f);
  p.GetRight(r);
  EXPECT_NEAR(f.x, -1.0f, 1e-6f);
  EXPECT_NEAR(f.y, 0.0f, 1e-6f);
  EXPECT_NEAR(r.x, 0.0f, 1e-6f);
  EXPECT_NEAR(r.y, 1.0f, 1e-6f);
  // The same from a matrix.
  ASSERT_TRUE(p.AllocateMatrix());
  p.SetOrientation(0.0f, 0.0f, static_cast<float>(M_PI / 2));
  EXPECT_NEAR(p.GetHeading(), static_cast<float>(M_PI / 2), 1e-6f);
  // The corners are given high to low, and the origin still counts as inside. The 3D box fails on
  // height alone, since z 0 lies below its 0.5 to 2 span.
  EXPECT_TRUE(p.IsWithin2D(1.0f, 1.0f, -1.0f, -1.0f));
  EXPECT_FALSE(p.IsWithin3D(-1.0f, -1.0f, 0.5f, 1.0f, 1.0f, 2.0f));
}

TEST_F(MatrixListTest, TransformPointSkipsAZeroHeading) {
  CSimplePlacement place{{10.0f, 0.0f, 0.0f}, 0.0f};
  CVector out;
  // Heading zero is a plain addition, 10 + 1 = 11, so it can be compared exactly. A half turn
  // sends x to -1, giving 9 within rounding error.
  CSimplePlacement::TransformPoint(out, place, CVector(1.0f, 2.0f, 3.0f));
  EXPECT_EQ(out.x, 11.0f);
  EXPECT_EQ(out.y, 2.0f);
  place.heading = static_cast<float>(M_PI);
  CSimplePlacement::TransformPoint(out, place, CVector(1.0f, 0.0f, 0.0f));
  EXPECT_NEAR(out.x, 9.0f, 1e-5f);
}

TEST_F(MatrixListTest, InitAgainReleasesHeldNodes) {
  CPlaceable p;
  ASSERT_TRUE(p.AllocateMatrix());
  p.SetPositionXYZ(1.0f, 2.0f, 3.0f);
  // The owner is still alive and holding a node here, so Init has to detach it and leave it a
  // usable position.
  CMatrixLinkList::Init();
  EXPECT_FALSE(p.HasMatrix());
  EXPECT_EQ(p.GetPosition().z, 3.0f);
  EXPECT_EQ(CMatrixLinkList::CountFree(), 750);
}

}  // namespace
