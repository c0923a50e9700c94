#include "world/entities/safe_ref.h"

#include <gtest/gtest.h>

#include "world/entities/safe_ref_hold.h"

#include <string>

#include "tests/support/log_lines.h"
#include "tests/support/world_fixture.h"
#include "world/collision/col_model.h"

namespace {

using SafeRefTest = WorldTest;

TEST_F(SafeRefTest, SameSlotTwiceKeepsOneNode) {
  CBuilding* b = new CBuilding;
  CEntity* slot = b;
  EXPECT_TRUE(AddEntitySafeReference(b, &slot));
  EXPECT_TRUE(AddEntitySafeReference(b, &slot));
  EXPECT_EQ(b->CountSafeReferences(), 1);
  EXPECT_EQ(CountFreeSafeReferenceNodes(), kSafeRefNodeCount - 1);
  delete b;
  EXPECT_EQ(slot, nullptr);
  EXPECT_EQ(CountFreeSafeReferenceNodes(), kSafeRefNodeCount);
}

TEST_F(SafeRefTest, DestructionNullsOnlySlotsStillPointingAtIt) {
  CBuilding* a = new CBuilding;
  CBuilding* other = new CBuilding;
  CEntity* held = nullptr;
  CEntity* moved = nullptr;
  SetEntitySafeReference(&held, a);
  SetEntitySafeReference(&moved, a);
  moved = other;  // overwritten without removal
  delete a;
  EXPECT_EQ(held, nullptr);
  EXPECT_EQ(moved, other);
  EXPECT_EQ(CountFreeSafeReferenceNodes(), kSafeRefNodeCount);
  delete other;
}

TEST_F(SafeRefTest, SetWithTheSameEntityDoesNothing) {
  CBuilding* a = new CBuilding;
  CBuilding* b = new CBuilding;
  CEntity* slot = nullptr;
  EXPECT_EQ(SetEntitySafeReference(&slot, a), a);
  EXPECT_EQ(SetEntitySafeReference(&slot, a), a);
  EXPECT_EQ(a->CountSafeReferences(), 1);
  SetEntitySafeReference(&slot, b);
  EXPECT_EQ(a->CountSafeReferences(), 0);
  EXPECT_EQ(b->CountSafeReferences(), 1);
  ReleaseSafeReference(&slot);
  EXPECT_EQ(slot, b);
  EXPECT_EQ(b->CountSafeReferences(), 0);
  delete a;
  delete b;
}

TEST_F(SafeRefTest, PurgeDropsStaleRegistrations) {
  CObject* o = new CObject;
  CEntity* slots[3] = {};
  for (CEntity*& s : slots) SetEntitySafeReference(&s, o);
  slots[0] = nullptr;
  slots[2] = nullptr;
  PurgeAllStaleSafeReferences();
  EXPECT_EQ(o->CountSafeReferences(), 1);
  delete o;
  EXPECT_EQ(slots[1], nullptr);
}

TEST_F(SafeRefTest, FullStoreNullsTheSlotInsteadOfDangling) {
  CBuilding* b = new CBuilding;
  static CEntity* slots[kSafeRefNodeCount];
  for (CEntity*& s : slots) SetEntitySafeReference(&s, b);
  EXPECT_EQ(CountFreeSafeReferenceNodes(), 0);
  CEntity* extra = nullptr;
  EXPECT_EQ(SetEntitySafeReference(&extra, b), nullptr);
  EXPECT_EQ(extra, nullptr);
  EXPECT_TRUE(LogMentions("all 1200 nodes in use"));
  delete b;
  for (CEntity* s : slots) EXPECT_EQ(s, nullptr);
}

TEST_F(SafeRefTest, SwapLeavesEachRegistrationWithItsEntity) {
  struct Case {
    bool firstSet, secondSet;
  };
  for (const Case c : {Case{true, true}, Case{true, false}, Case{false, true}}) {
    CBuilding* a = new CBuilding;
    CBuilding* b = new CBuilding;
    SafeEntityRef x, y;
    if (c.firstSet) x.Set(a);
    if (c.secondSet) y.Set(b);
    const int32_t freeBefore = CountFreeSafeReferenceNodes();
    x.SwapWith(y);
    EXPECT_EQ(CountFreeSafeReferenceNodes(), freeBefore);
    EXPECT_EQ(x.Get(), c.secondSet ? b : nullptr);
    EXPECT_EQ(y.Get(), c.firstSet ? a : nullptr);
    EXPECT_EQ(a->CountSafeReferences(), c.firstSet ? 1 : 0);
    delete a;
    EXPECT_EQ(y.Get(), nullptr);
    EXPECT_EQ(x.Get(), c.secondSet ? b : nullptr);
    delete b;
    EXPECT_EQ(x.Get(), nullptr);
  }
}

TEST_F(SafeRefTest, SwapNeedsNoFreeNode) {
  CBuilding* a = new CBuilding;
  CBuilding* b = new CBuilding;
  static CEntity* slots[kSafeRefNodeCount];
  for (int32_t i = 0; i < kSafeRefNodeCount; ++i) SetEntitySafeReference(&slots[i], i % 2 ? b : a);
  ASSERT_EQ(CountFreeSafeReferenceNodes(), 0);
  SwapEntitySafeReferences(&slots[0], &slots[1]);
  EXPECT_EQ(slots[0], b);
  EXPECT_EQ(slots[1], a);
  delete a;
  EXPECT_EQ(slots[1], nullptr);
  EXPECT_EQ(slots[0], b);
  delete b;
  EXPECT_EQ(slots[0], nullptr);
}

TEST_F(SafeRefTest, HolderReleasesItsReferenceWhenItGoes) {
  CBuilding* b = new CBuilding;
  {
    SafeEntityRef ref(b);
    SafeEntityRef copy = ref;
    EXPECT_EQ(copy.Get(), b);
    EXPECT_EQ(b->CountSafeReferences(), 2);
  }
  EXPECT_EQ(b->CountSafeReferences(), 0);
  SafeEntityRef outlives(b);
  delete b;
  EXPECT_EQ(outlives.Get(), nullptr);
}

TEST_F(SafeRefTest, ArrayResizeMovesRegistrations) {
  CBuilding* a = new CBuilding;
  CBuilding* b = new CBuilding;
  SafeEntityArray arr;
  arr.Resize(2, true);
  arr.Set(0, a);
  arr.Set(1, b);
  arr.Resize(1, false);
  EXPECT_EQ(arr.count, 1);
  EXPECT_EQ(arr.Get(0), a);
  EXPECT_EQ(a->CountSafeReferences(), 1);
  EXPECT_EQ(b->CountSafeReferences(), 0);
  delete a;
  EXPECT_EQ(arr.Get(0), nullptr);
  arr.Destroy();
  EXPECT_EQ(CountFreeSafeReferenceNodes(), kSafeRefNodeCount);
  delete b;
}

// Taking a contact answers as the copy and the source's release: each
// holder's entity and registrations, and deleting an entity nulls only the
// contact still naming it.
TEST_F(SafeRefTest, TakingAContactLeavesWhatACopyAndARelease) {
  struct Case {
    int to;    // the taker's entity before: 0 none, 1 x, 2 y
    int from;  // the source's
  };
  const Case cases[] = {{0, 0}, {0, 2}, {1, 2}, {2, 2}, {1, 0}};
  for (const Case& c : cases) {
    CBuilding* x = new CBuilding;
    CBuilding* y = new CBuilding;
    CEntity* const of[] = {nullptr, x, y};
    const int32_t freeBefore = CountFreeSafeReferenceNodes();
    CColContact taker;
    CColContact source;
    taker.SetEntity(of[c.to]);
    source.SetEntity(of[c.from]);
    source.depth = 0.5f;
    source.normal = CVector(0.0f, 0.0f, 1.0f);
    source.surfaceB = 7;
    taker.TakeFrom(source);
    const std::string name = std::to_string(c.to) + "<-" + std::to_string(c.from);
    EXPECT_EQ(taker.entity, of[c.from]) << name;
    EXPECT_EQ(source.entity, nullptr) << name;
    EXPECT_EQ(taker.depth, 0.5f) << name;
    EXPECT_EQ(taker.normal.z, 1.0f) << name;
    EXPECT_EQ(taker.surfaceB, 7) << name;
    EXPECT_EQ(x->CountSafeReferences(), 0) << name;
    EXPECT_EQ(y->CountSafeReferences(), c.from == 2 ? 1 : 0) << name;
    EXPECT_EQ(CountFreeSafeReferenceNodes(), freeBefore - (c.from ? 1 : 0)) << name;
    delete y;
    EXPECT_EQ(taker.entity, c.from == 2 ? nullptr : of[c.from]) << name;
    EXPECT_EQ(CountFreeSafeReferenceNodes(), freeBefore) << name;
    delete x;
  }
}

// A held reference reads as null; ending the hold leaves each entity's
// registrations and the store's free nodes as the plain release and set
// would, whether the slot ends on the held entity, another or none, and
// deleting an entity afterwards nulls the slot only if it names it.
TEST_F(SafeRefTest, AHeldReferenceEndsAsThePlainReleaseAndSet) {
  for (int end = 0; end < 3; ++end) {  // 0 the held entity, 1 another, 2 none
    CBuilding* a = new CBuilding;
    CBuilding* b = new CBuilding;
    CEntity* other = nullptr;  // a second slot on a, as the pass's contacts
    SetEntitySafeReference(&other, a);
    CEntity* slot = nullptr;
    SetEntitySafeReference(&slot, a);
    const int32_t freeBefore = CountFreeSafeReferenceNodes();
    HoldSafeReference(&slot);
    EXPECT_EQ(slot, nullptr) << end;
    CEntity* const to = end == 0 ? a : (end == 1 ? b : nullptr);
    EXPECT_EQ(EndSafeReferenceHold(&slot, to), to) << end;
    EXPECT_EQ(slot, to) << end;
    EXPECT_EQ(a->CountSafeReferences(), end == 0 ? 2 : 1) << end;
    EXPECT_EQ(b->CountSafeReferences(), end == 1 ? 1 : 0) << end;
    EXPECT_EQ(CountFreeSafeReferenceNodes(), freeBefore + (end == 2 ? 1 : 0)) << end;
    delete a;
    EXPECT_EQ(other, nullptr) << end;
    EXPECT_EQ(slot, end == 1 ? b : nullptr) << end;
    delete b;
    EXPECT_EQ(slot, nullptr) << end;
    EXPECT_EQ(CountFreeSafeReferenceNodes(), kSafeRefNodeCount) << end;
  }
}

// What may happen while a reference is held: the slot set again through the
// protocol, the hold let go, the entity deleted or its stale references
// purged. Each leaves the slot registered exactly while it names an entity.
TEST_F(SafeRefTest, AHoldMeetsWhatHappensMeanwhile) {
  for (int meanwhile = 0; meanwhile < 7; ++meanwhile) {
    CObject* a = new CObject;  // the purge walks the object pool
    CBuilding* b = new CBuilding;
    CEntity* slot = nullptr;
    CEntity* other = nullptr;
    SetEntitySafeReference(&slot, a);
    HoldSafeReference(&slot);
    switch (meanwhile) {
      case 0:
        SetEntitySafeReference(&slot, a);
        break;  // set again to the held entity
      case 1:
        SetEntitySafeReference(&slot, b);
        break;
      case 2:
        ReleaseHeldSafeReference();
        break;
      case 3:
        PurgeAllStaleSafeReferences();
        break;
      case 4:  // set again, then cleared: the held node is freed
        SetEntitySafeReference(&slot, a);
        SetEntitySafeReference(&slot, nullptr);
        break;
      case 5:  // set again, then swapped into an empty slot: the held node moves
        SetEntitySafeReference(&slot, a);
        SwapEntitySafeReferences(&slot, &other);
        break;
      default:
        delete a;
        a = nullptr;
        break;
    }
    if (meanwhile == 0) EXPECT_EQ(a->CountSafeReferences(), 1);
    if (meanwhile >= 2 && meanwhile <= 4) EXPECT_EQ(a->CountSafeReferences(), 0) << meanwhile;
    EndSafeReferenceHold(&slot, a);
    EXPECT_EQ(slot, a) << meanwhile;
    if (a) EXPECT_EQ(a->CountSafeReferences(), meanwhile == 5 ? 2 : 1) << meanwhile;
    EXPECT_EQ(b->CountSafeReferences(), 0) << meanwhile;
    delete a;
    // Every slot set to the entity is registered: none is left pointing at it.
    EXPECT_EQ(slot, nullptr) << meanwhile;
    EXPECT_EQ(other, nullptr) << meanwhile;
    delete b;
    EXPECT_EQ(CountFreeSafeReferenceNodes(), kSafeRefNodeCount) << meanwhile;
  }
}

// The held node is the one the plain release would have freed: a store
// that runs dry while it is held still takes one more registration.
TEST_F(SafeRefTest, AStoreRunningDryTakesTheHeldNode) {
  CBuilding* a = new CBuilding;
  CBuilding* b = new CBuilding;
  static CEntity* slots[kSafeRefNodeCount];
  for (CEntity*& s : slots) SetEntitySafeReference(&s, a);
  ASSERT_EQ(CountFreeSafeReferenceNodes(), 0);
  HoldSafeReference(&slots[0]);
  CEntity* extra = nullptr;
  EXPECT_EQ(SetEntitySafeReference(&extra, b), b);
  EXPECT_EQ(a->CountSafeReferences(), kSafeRefNodeCount - 1);
  // The hold is gone: setting the slot again asks for a node, and there is none.
  EXPECT_EQ(EndSafeReferenceHold(&slots[0], a), nullptr);
  EXPECT_EQ(slots[0], nullptr);
  delete b;
  EXPECT_EQ(extra, nullptr);
  EXPECT_EQ(EndSafeReferenceHold(&slots[0], a), a);
  delete a;
  for (CEntity* s : slots) EXPECT_EQ(s, nullptr);
  EXPECT_EQ(CountFreeSafeReferenceNodes(), kSafeRefNodeCount);
}

}  // namespace
