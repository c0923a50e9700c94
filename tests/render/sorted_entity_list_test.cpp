/*
 * Checks a list that keeps its entries in ascending key order within a fixed pool, and the walk
 * that finds the grid cells a convex polygon touches. The list tests store small integers in place
 * of item pointers and read the order back from the head. The walk tests run a table of polygons
 * through a callback that collects cell codes in a shared global, so that vector has to be emptied
 * before each walk.
 */
#include <gtest/gtest.h>

#include <limits>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "render/sorted_entity_list.h"
#include "render/world_render_lists.h"
#include "world/entities/sectors.h"

namespace {

// Follows the links from First until Next gives null, turning each item pointer back into the
// integer Item made it from.
std::vector<std::pair<int, float>> HeadToTail(const CSortedEntityList& list) {
  std::vector<std::pair<int, float>> out;
  for (auto* n = list.First(); n; n = list.Next(n))
    out.emplace_back(static_cast<int>(reinterpret_cast<intptr_t>(n->item)), n->key);
  return out;
}

// The result points at no object; it only carries the number, so nothing may dereference it.
void* Item(int i) { return reinterpret_cast<void*>(static_cast<intptr_t>(i)); }

TEST(SortedEntityList, EqualKeysGoInFrontOfThoseAlreadyStored) {
  CSortedEntityList list;
  list.Init(4);
  ASSERT_NE(list.Insert(Item(1), 5.0f), nullptr);
  ASSERT_NE(list.Insert(Item(2), 3.0f), nullptr);
  ASSERT_NE(list.Insert(Item(3), 5.0f), nullptr);
  // Item 3 ties with item 1 at 5.0 and comes later, so it lands in front of it, while item 2 with
  // key 3.0 stays at the head.
  const std::vector<std::pair<int, float>> want = {{2, 3.0f}, {3, 5.0f}, {1, 5.0f}};
  EXPECT_EQ(HeadToTail(list), want);
  EXPECT_EQ(static_cast<int>(reinterpret_cast<intptr_t>(list.Last()->item)), 1);
  EXPECT_EQ(list.Previous(list.First()), nullptr);
  EXPECT_EQ(list.Next(list.Last()), nullptr);
}

TEST(SortedEntityList, AFullListRefusesAndAClearedOneTakesAsManyAgain) {
  CSortedEntityList list;
  list.Init(3);
  for (int round = 0; round < 2; ++round) {
    for (int i = 0; i < 3; ++i) EXPECT_NE(list.Insert(Item(i), float(10 - i)), nullptr);
    EXPECT_EQ(list.Insert(Item(9), 0.5f), nullptr);
    EXPECT_EQ(list.Count(), 3);
    // The stored keys are 10, 9 and 8, so item 2 is at the head; the refused key 0.5 would
    // otherwise have come first.
    EXPECT_EQ(HeadToTail(list).front().first, 2);
    list.Clear();
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(list.First(), nullptr);
  }
}

TEST(SortedEntityList, WithoutAPoolEveryInsertionIsRefused) {
  CSortedEntityList list;
  EXPECT_EQ(list.Insert(Item(1), 1.0f), nullptr);
  list.Init(0);
  EXPECT_EQ(list.Insert(Item(1), 1.0f), nullptr);
  list.Init(1);
  EXPECT_NE(list.Insert(Item(1), 1.0f), nullptr);
  list.Release();
  EXPECT_EQ(list.First(), nullptr);
  EXPECT_EQ(list.Insert(Item(1), 1.0f), nullptr);
}

// The cells a convex polygon touches, walked over the 36 x 36 grid.
std::vector<int> g_cells;
// The walk passes only the sector, so its coordinates are found by searching the grid for the same
// pointer; x 18, y 19 becomes 1918.
void Collect(CSector* s) {
  for (int y = 0; y < kSectorsY; ++y)
    for (int x = 0; x < kSectorsX; ++x)
      if (GetSector(x, y) == s) g_cells.push_back(y * 100 + x);
}

// `points` holds x, y pairs in grid units, so 18.2 lies in cell 18.
struct PolygonCase {
  std::string name;
  std::vector<float> points;
  std::set<int> cells;  // y * 100 + x
};
void PrintTo(const PolygonCase& c, std::ostream* os) { *os << c.name; }

class CellWalk : public ::testing::TestWithParam<PolygonCase> {};

TEST_P(CellWalk, VisitsEachTouchedCellOnce) {
  g_cells.clear();
  const PolygonCase& c = GetParam();
  CWorldRenderLists::ForEachCellInPolygon(c.points.data(), int32_t(c.points.size() / 2), &Collect);
  // A set drops repeats, so it is smaller than the vector when a cell came twice.
  const std::set<int> got(g_cells.begin(), g_cells.end());
  EXPECT_EQ(got.size(), g_cells.size()) << "a cell was visited twice";
  EXPECT_EQ(got, c.cells);
}

std::set<int> WholeGrid() {
  std::set<int> all;
  for (int y = 0; y < kSectorsY; ++y)
    for (int x = 0; x < kSectorsX; ++x) all.insert(y * 100 + x);
  return all;
}

INSTANTIATE_TEST_SUITE_P(
    Polygons, CellWalk,
    ::testing::Values(
        // Row 18 spans x 18.2..20.5; row 19 only reaches x 19.08.
        PolygonCase{"SmallTriangle",
                    {18.2f, 18.2f, 20.5f, 18.2f, 18.2f, 19.5f},
                    {1818, 1819, 1820, 1918, 1919}},
        PolygonCase{"InsideOneCell", {5.1f, 7.1f, 5.9f, 7.2f, 5.5f, 7.9f}, {705}},
        // Cells left of and below the grid are skipped.
        PolygonCase{"OverTheCorner", {-2.0f, 0.5f, 1.5f, 0.5f, 1.5f, -3.0f}, {0, 1}},
        PolygonCase{"CoversTheGrid", {-50.0f, -50.0f, 150.0f, -50.0f, 40.0f, 150.0f}, WholeGrid()},
        PolygonCase{"OffTheGrid", {40.0f, 40.0f, 45.0f, 40.0f, 42.0f, 44.0f}, {}},
        PolygonCase{"NotANumber",
                    {18.0f, 18.0f, std::numeric_limits<float>::quiet_NaN(), 19.0f, 19.0f, 20.0f},
                    {}},
        PolygonCase{"FarBeyondTheGrid", {18.0f, 18.0f, 3.0e30f, 19.0f, 19.0f, -3.0e30f}, {}}),
    [](const ::testing::TestParamInfo<PolygonCase>& info) { return info.param.name; });

}  // namespace
