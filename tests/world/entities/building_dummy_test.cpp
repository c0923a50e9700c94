/*
 * Checks how buildings, treadables, dummies, objects and peds take slots in their pools and nodes
 * in the world's sector lists. The fixture supplies model 50, a box ten units wide, and the tests
 * compare pool usage before and after entities enter and leave the world. Pointer validity is
 * followed along the same path: a dummy counts as valid only between CWorld::Add and
 * CWorld::Remove.
 */
#include <gtest/gtest.h>

#include "render/objects/rw_objects.h"
#include "tests/support/world_fixture.h"

namespace {

class BuildingDummyTest : public WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    AddModel(50, CVector(-5.0f, -5.0f, 0.0f), CVector(5.0f, 5.0f, 3.0f));
  }
};

TEST_F(BuildingDummyTest, BuildingConstruction) {
  auto* b = new CBuilding;
  EXPECT_EQ(b->GetType(), kEntityTypeBuilding);
  EXPECT_EQ(b->GetStatus(), 4);
  for (int32_t w :
       {kEfUsesCollision, kEfCollidable, kEfStatic, kEfFlag11, kEfBuilding41, kEfFlag55})
    EXPECT_TRUE(b->GetFlag(w)) << w;
  EXPECT_EQ(b->modelIndex, -1);
  EXPECT_EQ(b->iplIndex, 255);
  EXPECT_FALSE(b->IsTreadable());
  EXPECT_TRUE(IsValidBuildingPointer(b));
  delete b;
}

// The pool has room for one treadable, and a failed new gives null instead of throwing. Deleting
// the first frees its slot, so the next allocation lands on the same address.
TEST_F(BuildingDummyTest, SecondTreadableCannotBeAllocated) {
  auto* t = new CTreadable;
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(new CTreadable, nullptr);
  EXPECT_TRUE(IsValidBuildingPointer(t));
  int32_t kind = 0, slot = -1;
  CPools::GetEntityPoolSlot(t, kind, slot);
  EXPECT_EQ(kind, kPoolKindTreadable);
  EXPECT_EQ(slot, 0);
  delete t;
  auto* again = new CTreadable;
  EXPECT_EQ(again, t);
  delete again;
}

TEST_F(BuildingDummyTest, DummyInFourSectorsFreesAllEightNodes) {
  const int32_t ptr = Used(CPools::GetPtrNodePool());
  const int32_t info = Used(CPools::GetEntryInfoNodePool());
  auto* d = new CDummyObject;
  d->SetModelIndexNoCreate(50);
  EXPECT_FALSE(CDummy::IsValidPointer(d));  // never added
  // At the origin the box spans -5 to 5 in x and y and so crosses a sector border both ways: 2 x 2
  // sectors, each costing one pointer node and one entry-info node.
  d->SetPositionXYZ(0.0f, 0.0f, 0.0f);
  CWorld::Add(d);
  EXPECT_EQ(d->CountSectorNodes(), 4);
  EXPECT_EQ(Used(CPools::GetPtrNodePool()), ptr + 4);
  EXPECT_EQ(Used(CPools::GetEntryInfoNodePool()), info + 4);
  EXPECT_TRUE(CDummy::IsValidPointer(d));
  EXPECT_TRUE(IsEntityPointerValid(d));
  CWorld::Remove(d);
  EXPECT_EQ(Used(CPools::GetPtrNodePool()), ptr);
  EXPECT_EQ(Used(CPools::GetEntryInfoNodePool()), info);
  EXPECT_FALSE(CDummy::IsValidPointer(d));
  delete d;
}

// The dummy's constructor takes the render object over rather than copying it: the pointer moves
// and the object is left with null. Deleting the object afterwards therefore cannot take the
// dummy's render object along.
TEST_F(BuildingDummyTest, ObjectBecomesADummyDrawingTheSameRenderObject) {
  static_cast<CSimpleModelInfo*>(CModelInfo::GetModelInfo(50))
      ->SetAtomic(RwMeshInstance::Create("m50"));
  CObject* o = MakeObject(50, CVector(100.0f, 120.0f, 1.0f));
  o->SetModelIndex(50, true);
  o->collectibleId = 77;
  o->areaCode = 3;
  RwBaseObject* rw = o->rwObject;
  ASSERT_NE(rw, nullptr);
  auto* d = new CDummyObject(o);
  EXPECT_EQ(o->rwObject, nullptr);
  EXPECT_EQ(d->rwObject, rw);
  EXPECT_EQ(d->modelIndex, 50);
  EXPECT_EQ(d->word, 77);
  EXPECT_EQ(d->areaCode, 3);
  EXPECT_FLOAT_EQ(d->GetPosition().y, 120.0f);
  CWorld::RemoveAndDelete(o);
  CWorld::Add(d);
  EXPECT_TRUE(IsEntityPointerValid(d));
}

TEST_F(BuildingDummyTest, PoolSlotsOfEachType) {
  auto* b = new CBuilding;
  auto* d = new CDummyObject;
  auto* o = new CObject;
  auto* p = new TestPed;
  int32_t kind = 0, slot = 0;
  CPools::GetEntityPoolSlot(b, kind, slot);
  EXPECT_EQ(kind, kPoolKindBuilding);
  CPools::GetEntityPoolSlot(d, kind, slot);
  EXPECT_EQ(kind, kPoolKindDummy);
  CPools::GetEntityPoolSlot(o, kind, slot);
  EXPECT_EQ(kind, kPoolKindObject);
  // The flag alone changes the reported kind. The object's memory still comes from the object
  // pool, so the search in the projectile pool gives slot -1.
  o->SetFlag(kEfProjectile, true);
  CPools::GetEntityPoolSlot(o, kind, slot);
  EXPECT_EQ(kind, kPoolKindProjectile);
  EXPECT_EQ(slot, -1);  // not in the projectile pool
  o->SetFlag(kEfProjectile, false);
  CPools::GetEntityPoolSlot(p, kind, slot);
  EXPECT_EQ(kind, kPoolKindPed);
  EXPECT_EQ(slot, 0);
  // An entity without a type belongs to no pool: kind becomes -1 and slot is not written, which
  // the 5 makes visible. The type is put back before the delete.
  b->SetType(kEntityTypeNone);
  slot = 5;
  CPools::GetEntityPoolSlot(b, kind, slot);
  EXPECT_EQ(kind, -1);
  EXPECT_EQ(slot, 5);
  EXPECT_FALSE(IsEntityPointerValid(b));
  b->SetType(kEntityTypeBuilding);
  for (CEntity* e : std::initializer_list<CEntity*>{b, d, o, p}) delete e;
}

// Nothing is deleted here by hand. MakeEmpty has to unlink the entities as well as free them, or
// the node pools and the moving list would keep entries.
TEST_F(BuildingDummyTest, MakeEmptyTakesEntitiesOutOfTheWorld) {
  MakeBuilding(50, 10.0f, 10.0f);
  MakeObject(50, CVector(200.0f, 0.0f, 0.0f));
  auto* d = new CDummyObject;
  d->SetModelIndexNoCreate(50);
  CWorld::Add(d);
  CPools::MakeEmpty();
  for (int32_t kind = 0; kind < kPoolKindCount; ++kind)
    EXPECT_EQ(Used(CPools::GetPoolOfKind(kind)), 0) << kind;
  EXPECT_EQ(Used(CPools::GetPtrNodePool()), 0);
  EXPECT_EQ(Used(CPools::GetEntryInfoNodePool()), 0);
  EXPECT_EQ(CWorld::ms_movingList, nullptr);
}

}  // namespace
