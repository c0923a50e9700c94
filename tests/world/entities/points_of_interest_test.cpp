/*
 * Covers points of interest: the slots that hold peds, the group a POI belongs to, the lifetime of
 * dynamic ones, their pool of 20, and the links from peds to POIs. Calls that leave a POI go to
 * the AI and ped services, which the fixture replaces with versions that answer from, or record
 * into, globals. The world comes up first, then the world data that owns the dynamic pool, then
 * the POI state, and teardown runs in the opposite order.
 */
#include "world/entities/points_of_interest.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/support/log_lines.h"
#include "tests/support/world_fixture.h"
#include "world/region/dat_manager.h"

namespace {

// The member count reported for any group a test asks about.
int32_t g_members = 0;
std::vector<CEntity*> g_cleared;
std::vector<CPOI*> g_groupReleased;

class POITest : public WorldTest {
 protected:
  // The AI's rules let anyone use a POI; its groups and the peds answer from
  // the globals.
  struct POIRules : AIService {
    bool CanPedUsePOI(const CPOI*, CEntity*) override { return true; }
    int32_t CountPOIGroupMembers(const CPOIGroup*) override { return g_members; }
    void ReleasePOIGroup(CPOIGroup*, CPOI* poi) override { g_groupReleased.push_back(poi); }
  } ai_;
  // Notes each ped it is given, so a test can count how often a slot has let one go.
  struct POIPeds : PedService {
    void ClearPedPOI(CEntity* ped) override { g_cleared.push_back(ped); }
  } peds_;
  // The guards are declared after the services they point at, so they are destroyed first and a
  // service outlives its registration.
  ScopedService<AIService> aiGuard_{&ai_};
  ScopedService<PedService> pedsGuard_{&peds_};
  void SetUp() override {
    WorldTest::SetUp();
    DATManager::Initialise();
    ResetPOIState();
    g_members = 0;
    g_cleared.clear();
    g_groupReleased.clear();
  }
  void TearDown() override {
    // POI state is reset while the dynamic pool still exists, because shutting the world data down
    // takes the pool away.
    ResetPOIState();
    DATManager::Shutdown();
    WorldTest::TearDown();
  }
  // Gives a non-null group pointer that is good only for comparing and passing on. It is the
  // address of an int, so nothing may dereference it, and the service overrides above don't.
  static CPOIGroup* SomeGroup() {
    static int token;
    return reinterpret_cast<CPOIGroup*>(&token);
  }
};

TEST_F(POITest, ConstructionDefaults) {
  CStaticPOI s;
  EXPECT_EQ(s.ipl, 255);
  EXPECT_EQ(s.type, 16);
  EXPECT_EQ(s.pedType, 12);
  EXPECT_EQ(s.exitObjective, 10);
  EXPECT_TRUE(s.slots[3].releaseToPopulation);

  auto* d = new CDynamicPOI;
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->lifetime, 0.0f);
  EXPECT_EQ(d->ipl, 255);
  EXPECT_EQ(d->GetKind(), 2);
  delete d;
  auto* timed = new CDynamicPOI(12.5f);
  EXPECT_EQ(timed->lifetime, 12.5f);
  delete timed;
  EXPECT_EQ(CountDynamicPOIs(), 0);
}

TEST_F(POITest, LifetimeRunsDownOnlyWhileAtMostOneMemberAndStopsAtZero) {
  auto* d = new CDynamicPOI(1.0f);
  d->AgeUnused(0.5f);
  EXPECT_FLOAT_EQ(d->lifetime, 1.0f);  // no group: nothing ages it
  d->group = SomeGroup();
  d->hasGroup = true;

  struct Step {
    int32_t members;
    float elapsed;
    float after;
  };
  // One member takes 1.0 to 0.6, two or five members leave it there, and none takes it to 0.2. The
  // next 0.4 goes past zero to -0.2 without being clamped, and from then on the value stays put
  // even when 3.0 elapses.
  for (const Step& s :
       {Step{1, 0.4f, 0.6f}, Step{2, 0.4f, 0.6f}, Step{5, 1.0f, 0.6f}, Step{0, 0.4f, 0.2f},
        Step{1, 0.4f, -0.2f}, Step{1, 0.4f, -0.2f}, Step{0, 3.0f, -0.2f}}) {
    g_members = s.members;
    d->AgeUnused(s.elapsed);
    EXPECT_NEAR(d->lifetime, s.after, 1e-6f) << s.members << " " << s.elapsed;
  }
  delete d;
}

TEST_F(POITest, ReleasingASlotClearsThePedsLinkAndForgetsThePed) {
  auto* ped = new TestPed;
  auto* d = new CDynamicPOI(3.0f);
  // The slot holds the ped through a safe reference, which is registered with the ped itself. That
  // is why the ped's own count goes from 1 back to 0 on release.
  d->slots[2].ped.Set(ped);
  d->slots[2].releaseToPopulation = false;
  EXPECT_EQ(ped->CountSafeReferences(), 1);

  d->ReleaseSlot(4);  // empty: nothing
  EXPECT_TRUE(g_cleared.empty());

  d->ReleaseSlot(2);
  ASSERT_EQ(g_cleared.size(), 1u);
  EXPECT_EQ(g_cleared[0], ped);
  EXPECT_EQ(d->slots[2].ped.Get(), nullptr);
  EXPECT_EQ(ped->CountSafeReferences(), 0);

  // The slot is empty by now, so a second release must not reach the ped service again.
  d->ReleaseSlot(2);
  EXPECT_EQ(g_cleared.size(), 1u);
  // Clearing the log first ensures that the line matched below comes from these two out-of-range
  // indices.
  plat::ClearLog();
  d->ReleaseSlot(10);
  d->ReleaseSlot(-1);
  EXPECT_TRUE(LogMentions("slot"));
  delete d;
  delete ped;
}

TEST_F(POITest, APedThatGoesEmptiesItsSlot) {
  auto* ped = new TestPed;
  auto* d = new CDynamicPOI;
  d->slots[0].ped.Set(ped);
  // Deleting the ped nulls the slot's reference, so the later release finds an empty slot and
  // passes no dangling pointer to the ped service.
  delete ped;
  EXPECT_EQ(d->slots[0].ped.Get(), nullptr);
  d->ReleaseSlot(0);
  EXPECT_TRUE(g_cleared.empty());
  delete d;
}

TEST_F(POITest, PoolOfTwentyReturnsNullWhenFullAndReusesTheLowestFreedSlot) {
  std::vector<CDynamicPOI*> pois;
  for (int32_t i = 0; i < 20; ++i) {
    pois.push_back(new CDynamicPOI(static_cast<float>(i)));
    ASSERT_NE(pois.back(), nullptr) << i;
  }
  // When the pool is full the allocation yields null and the constructor is skipped, so callers of
  // new must test the result for this class.
  EXPECT_EQ(new CDynamicPOI(1.0f), nullptr);
  EXPECT_EQ(AllocateDynamicPOI(), nullptr);
  EXPECT_EQ(CountDynamicPOIs(), 20);

  CPool* pool = GetDynamicPOIPool();
  // Read before the slot is freed, because reusing the slot moves its generation on by one,
  // wrapping within the mask. This is what tells a new occupant from the old one at the same
  // address.
  const uint8_t generation = pool->GetStatus(5) & kPoolGenerationMask;
  delete pois[5];
  delete pois[9];
  auto* again = new CDynamicPOI(7.0f);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(pool->GetIndex(again), 5);
  EXPECT_EQ(pool->GetStatus(5) & kPoolGenerationMask, (generation + 1) & kPoolGenerationMask);
  EXPECT_EQ(again->lifetime, 7.0f);
  EXPECT_EQ(again->slots[0].ped.Get(), nullptr);  // the record was cleared
  // The list is patched so that the loop deletes each live POI exactly once. Slot 5 has a new
  // owner, and deleting the null in place of 9 does nothing.
  pois[5] = again;
  pois[9] = nullptr;
  for (CDynamicPOI* p : pois) delete p;
  EXPECT_EQ(CountDynamicPOIs(), 0);
}

TEST_F(POITest, StaticRulesRefuseEventTypes) {
  auto* ped = new TestPed;
  CStaticPOI s;
  struct Case {
    int32_t type;
    bool usable;
  };
  // Types 0 to 2 and the default 16 pass, while 3, 9, 15 and the negative type are refused even
  // though the AI service says yes to everyone.
  for (const Case& c : {Case{0, true}, Case{1, true}, Case{2, true}, Case{3, false}, Case{9, false},
                        Case{15, false}, Case{16, true}, Case{-1, false}}) {
    s.type = c.type;
    EXPECT_EQ(s.CanPedUse(ped), c.usable) << c.type;
  }
  s.type = 0;
  EXPECT_FALSE(s.CanPedUse(nullptr));
  struct NoRules : POIRules {
    bool CanPedUsePOI(const CPOI*, CEntity*) override { return false; }
  } noRules;
  // Type 0 passes the static POI's own check, so the refusal here can come only from the service.
  // Both answers are needed before a ped may use the POI.
  ScopedService<AIService> noRulesGuard{&noRules};
  EXPECT_FALSE(s.CanPedUse(ped));  // without the base rules nobody may use it
  delete ped;
}

TEST_F(POITest, ReleaseGroupLetsTheGroupGoOnce) {
  CStaticPOI s;
  // Without a group the call does nothing. With one, it tells the service and then clears both
  // group and hasGroup, which is what makes the repeat below harmless.
  s.ReleaseGroup();
  EXPECT_TRUE(g_groupReleased.empty());
  s.group = SomeGroup();
  s.hasGroup = true;
  s.ReleaseGroup();
  ASSERT_EQ(g_groupReleased.size(), 1u);
  EXPECT_EQ(g_groupReleased[0], &s);
  EXPECT_EQ(s.group, nullptr);
  EXPECT_FALSE(s.hasGroup);
  s.ReleaseGroup();
  EXPECT_EQ(g_groupReleased.size(), 1u);
}

}  // namespace

namespace {

TEST_F(POITest, TheDynamicPoolIsTheWorldDatasAndGoesWithIt) {
  EXPECT_EQ(GetDynamicPOIPool(), DATManager::DynamicPOIPool());
  // This POI is not deleted by the test. The shutdown below destroys it with its pool, and the
  // pointer is dead from then on.
  auto* d = new CDynamicPOI(2.0f);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(CountDynamicPOIs(), 1);
  // Shutting the world data down destroys the live ones with the pool.
  DATManager::Shutdown();
  EXPECT_EQ(GetDynamicPOIPool(), nullptr);
  EXPECT_EQ(CountDynamicPOIs(), 0);
  EXPECT_EQ(new CDynamicPOI(1.0f), nullptr);
  // Brings the world data back with an empty pool, so that TearDown has something to reset and
  // shut down.
  DATManager::Initialise();
  EXPECT_EQ(CountDynamicPOIs(), 0);
}

}  // namespace

// Links are found wherever they were taken: a link taken after earlier ones
// still answers once those are let go, a freed link is taken again first,
// and a POI that goes takes its links with it.
TEST_F(POITest, PedLinksAreFoundAfterEarlierOnesGo) {
  ClearPedPOILinks();
  std::vector<TestPed*> peds;
  for (int i = 0; i < 4; ++i) peds.push_back(new TestPed);
  auto* a = new CDynamicPOI;
  auto* b = new CDynamicPOI;
  // Even peds link to a and odd ones to b, so dropping peds 0 and 1 frees one link of each while 2
  // and 3 must still be found.
  for (int i = 0; i < 4; ++i) ASSERT_TRUE(SetPedPOI(peds[i], i % 2 ? b : a)) << i;
  EXPECT_EQ(CountPedPOILinks(), 4);
  // Setting a null POI is how a single ped's link is dropped, and it counts as success.
  ASSERT_TRUE(SetPedPOI(peds[0], nullptr));
  ASSERT_TRUE(SetPedPOI(peds[1], nullptr));
  EXPECT_EQ(GetPedPOI(peds[0]), nullptr);
  EXPECT_EQ(GetPedPOI(peds[2]), a);
  EXPECT_EQ(GetPedPOI(peds[3]), b);
  EXPECT_EQ(CountPedPOILinks(), 2);
  ASSERT_TRUE(SetPedPOI(peds[1], a));
  EXPECT_EQ(GetPedPOI(peds[1]), a);
  EXPECT_EQ(CountPedPOILinks(), 3);
  // Peds 1 and 2 are linked to a at this point and lose their links with it. Ped 3 belongs to b
  // and is untouched.
  delete a;
  EXPECT_EQ(GetPedPOI(peds[1]), nullptr);
  EXPECT_EQ(GetPedPOI(peds[2]), nullptr);
  EXPECT_EQ(GetPedPOI(peds[3]), b);
  // Clearing the links leaves the POI itself alive, so ped 3 can be linked to b again straight
  // away.
  ClearPedPOILinks();
  EXPECT_EQ(GetPedPOI(peds[3]), nullptr);
  ASSERT_TRUE(SetPedPOI(peds[3], b));
  EXPECT_EQ(GetPedPOI(peds[3]), b);
  ClearPedPOILinks();
  delete b;
  for (TestPed* p : peds) delete p;
}
