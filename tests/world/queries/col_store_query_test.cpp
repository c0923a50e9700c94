// Collecting entities by rectangle from the sector lists.
#include <gtest/gtest.h>

#include <set>

#include "tests/support/world_fixture.h"
#include "world/queries/col_store.h"
#include "world/models/simple_model_info.h"

namespace {

class ColStoreQueryTest : public WorldTest {
 protected:
  // Runs a whole query as one pass: one new stamp, then the building list of each sector in the
  // rectangle's range, with the results gathered in the same q. An entity can sit in several of
  // those lists, so the size check below fails if one was taken twice.
  std::set<CEntity*> Collect(const CRect& rect, uint8_t flags,
                             bool (*accept)(CEntity*, void*) = nullptr) {
    ColEntityQuery q;
    q.rect = rect;
    q.flags = flags;
    q.accept = accept;
    AdvanceQueryStamp();
    SectorRange r;
    if (GetSectorRange(rect, r))
      for (int32_t y = r.y0; y <= r.y1; ++y)
        for (int32_t x = r.x0; x <= r.x1; ++x)
          CColStore::QueryEntitiesInList(q, GetSector(x, y)->lists[kSectorListBuildings]);
    // The items array is the caller's to free, so its pointers are copied out first.
    std::set<CEntity*> out(q.items, q.items + q.count);
    EXPECT_EQ(out.size(), static_cast<size_t>(q.count));  // each entity once
    EXPECT_GE(q.capacity, q.count);
    delete[] q.items;
    return out;
  }
};

TEST_F(ColStoreQueryTest, EdgesCountSkippableModelsAndTheCallbackDecide) {
  AddModel(600, CVector(-1, -1, 0), CVector(1, 1, 2));
  AddModel(601, CVector(-1, -1, 0), CVector(1, 1, 2));
  static_cast<CSimpleModelInfo*>(CModelInfo::GetModelInfo(601))->flags |= 0x80000u;
  CBuilding* left = MakeBuilding(600, 0, 0);   // right edge at x = 1
  CBuilding* right = MakeBuilding(600, 5, 0);  // left edge at x = 4
  CBuilding* far = MakeBuilding(600, 40, 0);
  CBuilding* skippable = MakeBuilding(601, 2.5f, 0);
  // The rectangle runs from x = 1 to 4: left (-1 to 1) and right (4 to 6) just touch it and still
  // count, while far (39 to 41) lies outside.
  const CRect rect(1, 1, 4, -1);
  EXPECT_EQ(Collect(rect, 0), (std::set<CEntity*>{left, right, skippable}));
  EXPECT_EQ(Collect(rect, kColQuerySkipSkippable), (std::set<CEntity*>{left, right}));
  EXPECT_EQ(Collect(rect, 0, [](CEntity* e, void*) { return e->modelIndex == 601; }),
            (std::set<CEntity*>{skippable}));
  (void)far;
}

}  // namespace
