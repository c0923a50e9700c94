// A long deterministic mix of adds, moves, removals, deletions and frames;
// afterwards every list node names a live entity and every entity's own
// records agree with the lists.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "tests/support/world_fixture.h"
#include "world/entities/ptr_node.h"

namespace {

class WorldConsistencyTest : public WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    // Three sizes, from 2 to 120 units across, so that entities hang in different numbers of
    // sectors. Objects get only the first two; buildings and dummies get all three.
    AddSphereModel(1, 1.0f);
    AddSphereModel(2, 30.0f);
    AddModel(3, CVector(-60.0f, -60.0f, 0.0f), CVector(60.0f, 60.0f, 5.0f));
  }

  // Each record names the sector whose list holds its node: collision walks
  // a physical's sectors through these records.
  static void ExpectRecordsInTheirSectors(const CEntity* e, const EntryInfoNode* record) {
    // A failed ASSERT leaves only this helper; the caller goes on with the next entity.
    for (; record; record = record->next) {
      ASSERT_NE(record->sector, nullptr);
      // Compares the addresses of the list heads, so the search below walks the list that the
      // entity's type belongs in.
      ASSERT_EQ(record->listHead, record->sector->ListForType(e->GetType()));
      bool listed = false;
      for (PtrNode* n = *record->listHead; n && !listed; n = GetNextPtrNode(n))
        listed = n == record->node;
      EXPECT_TRUE(listed);
    }
  }

  // Nodes in every sector list resolve to live entities of the right family;
  // the physicals' and dummies' records add up to the sector nodes they own.
  static void ExpectConsistent() {
    int32_t sectorNodes = 0;
    for (int32_t i = 0; i < kSectorCount; ++i) {
      CSector* s = GetSectorByIndex(i);
      for (int32_t l = 0; l < kSectorListCount; ++l)
        for (PtrNode* n = s->lists[l]; n; n = GetNextPtrNode(n)) {
          ++sectorNodes;
          CEntity* e = GetPtrNodeEntity(n);
          ASSERT_NE(e, nullptr);
          // The sector's list for this type must be the very list being walked, or the entity
          // hangs among the wrong family.
          ASSERT_EQ(s->ListForType(e->GetType()), &s->lists[l]);
        }
    }
    int32_t records = 0, staticNodes = 0;
    // The traffic below makes no vehicles, so their pool is not counted. Adding vehicles there
    // would need it here, or the sums would no longer match.
    for (int32_t kind : {kPoolKindObject, kPoolKindPed})
      for (int32_t i = 0; i < CPools::GetPoolOfKind(kind)->GetCapacity(); ++i)
        if (auto* p = static_cast<CPhysical*>(CPools::GetPoolOfKind(kind)->GetAt(i))) {
          records += p->CountSectorNodes();
          ExpectRecordsInTheirSectors(p, p->sectorNodes);
        }
    CPool* dummies = CPools::GetDummyPool();
    for (int32_t i = 0; i < dummies->GetCapacity(); ++i)
      if (auto* d = static_cast<CDummy*>(dummies->GetAt(i))) {
        records += d->CountSectorNodes();
        ExpectRecordsInTheirSectors(d, d->sectorNodes);
      }
    CPool* buildings = CPools::GetBuildingPool();
    for (int32_t i = 0; i < buildings->GetCapacity(); ++i)
      if (auto* b = static_cast<CBuilding*>(buildings->GetAt(i))) {
        // Buildings are counted from their bounds instead of records: one over sectors 3 to 5 in x
        // and 7 to 7 in y owns 3 * 1 nodes. This holds only while each building in the pool is
        // also in the world.
        CRect r;
        b->GetBoundRect(r);
        SectorRange range;
        if (GetSectorRange(r, range))
          staticNodes += (range.x1 - range.x0 + 1) * (range.y1 - range.y0 + 1);
      }
    EXPECT_EQ(sectorNodes, records + staticNodes);
    // Each record takes one pool slot, so a record that outlives its entity shows up as a surplus.
    EXPECT_EQ(Used(CPools::GetEntryInfoNodePool()), records);
    int32_t moving = 0;
    for (PtrNode* n = CWorld::ms_movingList; n; n = GetNextPtrNode(n)) {
      ++moving;
      auto* p = static_cast<CPhysical*>(GetPtrNodeEntity(n));
      ASSERT_NE(p, nullptr);
      // An entity listed twice fails here, since it can name only one of the two nodes.
      EXPECT_EQ(p->movingListNode, n);
    }
    // Sector and moving lists together must account for each used node; one that was unlinked but
    // not given back fails this.
    EXPECT_EQ(Used(CPools::GetPtrNodePool()), sectorNodes + moving);
  }
};

TEST_F(WorldConsistencyTest, RandomTrafficKeepsTheListsSound) {
  // The fixed seed makes a failing run repeatable with the same standard library; the
  // distributions may draw differently in another.
  std::mt19937 rng(12345);
  auto coord = [&rng]() { return std::uniform_real_distribution<float>(-950.0f, 950.0f)(rng); };
  // Gives 0 to n - 1 and needs n of at least 1, hence the checks for an empty list before it picks
  // an entity.
  auto pick = [&rng](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
  std::vector<CEntity*> live;
  for (int step = 0; step < 4000; ++step) {
    // Out of eight draws four add, one deletes, one moves and two run a frame. Adds outnumber
    // deletes, so the world fills up; a new that gives null just ends the step.
    switch (pick(8)) {
      case 0: {
        auto* b = new CBuilding;
        if (!b) break;
        b->SetModelIndexNoCreate(1 + pick(3));
        b->SetPositionXYZ(coord(), coord(), 0.0f);
        CWorld::Add(b);
        live.push_back(b);
        break;
      }
      case 1: {
        auto* d = new CDummyObject;
        if (!d) break;
        d->SetModelIndexNoCreate(1 + pick(3));
        d->SetPositionXYZ(coord(), coord(), 0.0f);
        CWorld::Add(d);
        live.push_back(d);
        break;
      }
      case 2:
      case 3: {
        CObject* o = new CObject;
        if (!o) break;
        o->SetModelIndexNoCreate(1 + pick(2));
        o->SetPositionXYZ(coord(), coord(), 0.0f);
        o->physFlagsA = 0;
        // Up to 19 units either way on each axis, so that objects can change sectors during a
        // frame.
        o->moveSpeed = CVector(coord() / 50.0f, coord() / 50.0f, 0.0f);
        CWorld::Add(o);
        live.push_back(o);
        break;
      }
      case 4:
        if (!live.empty()) {
          const int i = pick(static_cast<int>(live.size()));
          CWorld::RemoveAndDelete(live[i]);
          live.erase(live.begin() + i);
        }
        break;
      case 5:
        if (!live.empty()) {
          CEntity* e = live[pick(static_cast<int>(live.size()))];
          if (e->GetFlag(kEfPhysical)) {
            e->SetPositionXYZ(coord(), coord(), 0.0f);
            // A physical is relinked in place after its move. The others are taken out, moved and
            // added again, in that order, so no list holds them at a place they have left.
            static_cast<CPhysical*>(e)->UpdateSectorLists();
          } else {
            CWorld::Remove(e);
            e->SetPositionXYZ(coord(), coord(), 0.0f);
            CWorld::Add(e);
          }
        }
        break;
      default:
        // The counter follows the step, so work that the world does only on some frames gets its
        // turn too.
        CFrameTimer::m_frameCounter = static_cast<uint32_t>(step);
        CWorld::Process();
        break;
    }
    // Runs at steps 0, 500 and so on up to 3500; the call after the loop covers the rest.
    if (step % 500 == 0) ExpectConsistent();
  }
  ExpectConsistent();
}

}  // namespace
