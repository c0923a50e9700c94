/*
 * Checks how entities are linked into the world's sector grid and found again by range and model
 * queries. A typical test registers a model's box with AddModel, places entities of it, then reads
 * the sector lists, the PtrNode pool's use or the query results. An entity takes one node for each
 * sector its box overlaps, so comparing pool use before and after shows whether Remove returned
 * them. Queries mark visited entities with a shared stamp, which keeps one lying in several
 * sectors from being counted more than once.
 */
#include "world/entities/sectors.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "tests/support/case_names.h"
#include "tests/support/log_lines.h"
#include "tests/support/world_fixture.h"

namespace {

// x0 and x1 are inclusive column numbers. They are compared only when any is true, so the zeros in
// the other rows are filler.
struct RangeCase {
  const char* name;
  float left, right;
  bool any;
  int32_t x0, x1;
};

class SectorTableTest : public ::testing::TestWithParam<RangeCase> {};

// The rectangle's y runs from 0 to 10, inside the grid, so the columns alone decide the result.
TEST_P(SectorTableTest, ColumnsOfARectangle) {
  const RangeCase& c = GetParam();
  SectorRange r;
  ASSERT_EQ(GetSectorRange(CRect(c.left, 10.0f, c.right, 0.0f), r), c.any);
  if (!c.any) return;
  EXPECT_EQ(r.x0, c.x0);
  EXPECT_EQ(r.x1, c.x1);
}

// Comparisons with NaN are false, so a check that only rejects values too low or too high would
// let one through. A NaN edge must give no range.
const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kInf = std::numeric_limits<float>::infinity();

// The figures fit 36 columns of 50 units starting at x = -900: 899.9 gives 1799.9 / 50 = 35.998,
// column 35, while 900 gives 36 and is outside. Just below the grid, -925 gives -0.5, which
// truncates to column 0, but -960 gives -1.2 and is rejected. A rectangle that reaches past an
// edge is clamped, as 899 to 901 shows.
INSTANTIATE_TEST_SUITE_P(
    Grid, SectorTableTest,
    ::testing::Values(RangeCase{"minus925", -925.0f, -925.0f, true, 0, 0},
                      RangeCase{"minus900", -900.0f, -900.0f, true, 0, 0},
                      RangeCase{"just_inside_900", 899.9f, 899.9f, true, 35, 35},
                      RangeCase{"x900_zero_width", 900.0f, 900.0f, false, 0, 0},
                      RangeCase{"x900_with_width", 899.0f, 901.0f, true, 35, 35},
                      RangeCase{"x1000", 1000.0f, 1000.0f, false, 0, 0},
                      RangeCase{"spans_two", -10.0f, 10.0f, true, 17, 18},
                      RangeCase{"whole_world", -kInf, kInf, true, 0, 35},
                      RangeCase{"nan", kNaN, kNaN, false, 0, 0},
                      RangeCase{"nan_right", 0.0f, kNaN, false, 0, 0},
                      RangeCase{"below_grid", -1000.0f, -960.0f, false, 0, 0}),
    CaseName());

class SectorsTest : public WorldTest {};

// The box spans -5 to 5 on both axes, so it meets columns and rows 17 and 18. Each of the four
// lists needs a node of its own, because the link to the next node is stored in the node.
TEST_F(SectorsTest, BuildingInFourSectorsHasFourNodesAndIsTestedOnce) {
  AddModel(10, CVector(-5.0f, -5.0f, 0.0f), CVector(5.0f, 5.0f, 10.0f));
  const int32_t before = Used(CPools::GetPtrNodePool());
  CBuilding* b = MakeBuilding(10, 0.0f, 0.0f);  // straddles x = 0 and y = 0
  EXPECT_EQ(Used(CPools::GetPtrNodePool()) - before, 4);
  for (auto [x, y] : {std::pair{17, 17}, {18, 17}, {17, 18}, {18, 18}}) {
    PtrNode* head = GetSector(x, y)->lists[kSectorListBuildings];
    ASSERT_NE(head, nullptr);
    EXPECT_EQ(GetPtrNodeEntity(head), b);
    EXPECT_TRUE(head->IsLast());
  }
  int32_t count = 0;
  CEntity* found[8];
  // A radius of 60 around the origin reaches all four sectors, so the query meets the building
  // four times and must report it once.
  CWorld::CollectEntitiesOfModel(10, CVector(), 60.0f, &count, 8, found, kWorldListBuildings);
  EXPECT_EQ(count, 1);
  CWorld::Remove(b);
  EXPECT_EQ(Used(CPools::GetPtrNodePool()), before);
  delete b;
}

// The stamp has 16 bits. Advancing from 0xFFFF skips 0 and restarts at 1, the very value the
// building already carries. Unless the wrap also clears the entities' stamps, the query would take
// the building as visited and count 0.
TEST_F(SectorsTest, QueryStampWrapsThroughAClear) {
  AddModel(10, CVector(-1.0f, -1.0f, 0.0f), CVector(1.0f, 1.0f, 1.0f));
  CBuilding* b = MakeBuilding(10, 100.0f, 100.0f);
  b->scanStamp = 1;  // as if visited by the last query before the wrap
  SetQueryStamp(0xFFFF);
  int32_t count = 0;
  // Model -1 accepts the building whatever its model, and with a null output array the query only
  // counts.
  CWorld::CollectEntitiesOfModel(-1, CVector(100.0f, 100.0f, 0.0f), 5.0f, &count, 4, nullptr,
                                 kWorldListBuildings);
  EXPECT_EQ(GetQueryStamp(), 1);
  EXPECT_EQ(count, 1);
  EXPECT_EQ(b->scanStamp, 1);
  EXPECT_EQ(AdvanceQueryStamp(), 2);
}

// The box of far spans x = 999 to 1001 and lost has a NaN position, so neither takes a node, yet
// Remove must still accept both. The box of edge runs from 899 to 901 and is linked in column 35
// although its centre lies outside the grid.
TEST_F(SectorsTest, EntitiesBeyondTheGridAreLinkedNowhere) {
  AddModel(10, CVector(-1.0f, -1.0f, 0.0f), CVector(1.0f, 1.0f, 1.0f));
  const int32_t before = Used(CPools::GetPtrNodePool());
  CBuilding* far = MakeBuilding(10, 1000.0f, 0.0f);
  CBuilding* lost = MakeBuilding(10, std::numeric_limits<float>::quiet_NaN(), 0.0f);
  EXPECT_EQ(Used(CPools::GetPtrNodePool()), before);
  CBuilding* edge = MakeBuilding(10, 900.0f, 0.0f);
  EXPECT_EQ(GetPtrNodeEntity(GetSector(35, 18)->lists[kSectorListBuildings]), edge);
  for (CBuilding* b : {far, lost, edge}) {
    CWorld::Remove(b);
    delete b;
  }
  EXPECT_EQ(Used(CPools::GetPtrNodePool()), before);
}

// All three entities stand in sector (18, 18) with the same model, so only their class can decide
// which list holds them.
TEST_F(SectorsTest, FamiliesGoToTheirOwnLists) {
  AddModel(10, CVector(-1.0f, -1.0f, 0.0f), CVector(1.0f, 1.0f, 1.0f));
  CBuilding* b = MakeBuilding(10, 10.0f, 10.0f);
  auto* d = new CDummyObject;
  d->SetModelIndexNoCreate(10);
  d->SetPositionXYZ(10.0f, 10.0f, 0.0f);
  CWorld::Add(d);
  CObject* o = MakeObject(10, CVector(10.0f, 10.0f, 0.0f));
  CSector* s = GetSector(18, 18);
  EXPECT_EQ(GetPtrNodeEntity(s->lists[kSectorListBuildings]), b);
  EXPECT_EQ(GetPtrNodeEntity(s->lists[kSectorListDummies]), d);
  EXPECT_EQ(GetPtrNodeEntity(s->lists[kSectorListObjects]), o);
  EXPECT_EQ(s->lists[kSectorListPeds], nullptr);
}

// A background entity goes on a world list instead of the sectors, and adding it again makes a
// second node. One Remove call must take out both, or a node would outlive the deleted building.
TEST_F(SectorsTest, GlobalEntityAddedTwiceIsRemovedTwice) {
  AddModel(10, CVector(-1.0f, -1.0f, 0.0f), CVector(1.0f, 1.0f, 1.0f));
  auto* b = new CBuilding;
  b->SetModelIndexNoCreate(10);
  b->SetupAsBackground();
  EXPECT_NE(CWorld::Add(b), nullptr);
  EXPECT_NE(CWorld::Add(b), nullptr);
  EXPECT_EQ(CWorld::CountListNodes(), 2);
  CWorld::Remove(b);
  EXPECT_EQ(CWorld::CountListNodes(), 0);
  delete b;
}

// Seven models fit. The eighth, 107, is ignored without disturbing 106 in the last place.
TEST_F(SectorsTest, EighthExcludedModelIsDropped) {
  CWorld::ClearExcludedModels();
  for (int32_t i = 0; i < 8; ++i) CWorld::AddExcludedModel(100 + i);
  EXPECT_EQ(CWorld::ms_excludedModelCount, 7);
  EXPECT_EQ(CWorld::ms_excludedModels[6], 106);
}

// Two nodes are left for four sectors, so the building is linked in two of them and the failure is
// logged. Remove must then cope with the sectors that lack it and return just the two nodes it
// had.
TEST_F(SectorsTest, FullNodePoolLeavesTheEntityOutOfThatSector) {
  AddModel(10, CVector(-5.0f, -5.0f, 0.0f), CVector(5.0f, 5.0f, 10.0f));
  CPool* nodes = CPools::GetPtrNodePool();
  while (Used(nodes) < nodes->GetCapacity() - 2) nodes->New();
  CBuilding* b = MakeBuilding(10, 0.0f, 0.0f);  // four sectors, two nodes left
  EXPECT_EQ(Used(nodes), nodes->GetCapacity());
  EXPECT_TRUE(LogMentions("PtrNode pool full"));
  CWorld::Remove(b);
  EXPECT_EQ(Used(nodes), nodes->GetCapacity() - 2);
  delete b;
}

TEST_F(SectorsTest, ShutDownDeletesEverythingAndReportsLeftovers) {
  AddModel(10, CVector(-1.0f, -1.0f, 0.0f), CVector(1.0f, 1.0f, 1.0f));
  MakeBuilding(10, 0.0f, 0.0f);
  MakeObject(10, CVector(20.0f, 20.0f, 0.0f));
  MakeObject(10, CVector(5000.0f, 0.0f, 0.0f));  // on the moving list only
  // A stray node whose building is gone.
  PtrNode* stray = NewPtrNode();
  // A node's word packs the entity reference in the low bits and the next node's index from
  // kNextShift up. kEndIndex marks the end of the list, and no building was made in slot 100.
  stray->word = MakeEntityRef(kPoolKindBuilding, 100) | (PtrNode::kEndIndex << PtrNode::kNextShift);
  PushPtrNode(stray, GetSector(3, 4)->lists[kSectorListBuildings]);
  CWorld::ShutDown();
  EXPECT_EQ(Used(CPools::GetBuildingPool()), 0);
  EXPECT_EQ(Used(CPools::GetObjectPool()), 0);
  EXPECT_EQ(Used(CPools::GetPtrNodePool()), 0);
  EXPECT_EQ(CWorld::CountListNodes(), 0);
}

// The buildings stand at x = 0 to 5. All six are in range, but max is 3, so the fourth array entry
// stays null as proof that nothing was written past it.
TEST_F(SectorsTest, RangeQueriesNeverWritePastMax) {
  AddModel(10, CVector(-1.0f, -1.0f, 0.0f), CVector(1.0f, 1.0f, 1.0f));
  for (int32_t i = 0; i < 6; ++i) MakeBuilding(10, static_cast<float>(i), 0.0f);
  CEntity* out[4] = {};
  int32_t count = -1;
  CWorld::FindEntitiesInRange(CVector(), 100.0f, true, &count, 3, out, kWorldListBuildings);
  EXPECT_EQ(count, 3);
  EXPECT_EQ(out[3], nullptr);
  // Here max is 4, so a count of 3 comes from the distance test and not from the cap.
  CWorld::FindEntitiesInRange(CVector(2.0f, 0.0f, 0.0f), 0.5f, false, &count, 4, out,
                              kWorldListBuildings);
  // Radius plus bound radius (about 1.73) must exceed the distance.
  EXPECT_EQ(count, 3);
  // The building at x = 4 is 0.2 away and the one at x = 5 is 0.8 away.
  CEntity* near =
      CWorld::FindNearestEntityOfModel(10, CVector(4.2f, 0.0f, 0.0f), 50.0f, kWorldListBuildings);
  ASSERT_NE(near, nullptr);
  EXPECT_EQ(near->GetPosition().x, 4.0f);
  // The closest building is at (5, 0): 5 units away is refused and 3 units is accepted, so the
  // 10.0f is not a plain radius.
  EXPECT_EQ(CWorld::FindNearestBuildingOrObjectOfModel(10, 10.0f, CVector(5.0f, 5.0f, 0.0f)),
            nullptr);
  EXPECT_NE(CWorld::FindNearestBuildingOrObjectOfModel(10, 10.0f, CVector(5.0f, 3.0f, 0.0f)),
            nullptr);
}

}  // namespace
